// The Win32 subset as a whole, above its layers: the start-up that connects
// them (see subset.cpp) and the one reset between tests.
#ifndef KESTRANE_PLATFORM_SUBSET_H
#define KESTRANE_PLATFORM_SUBSET_H

namespace kestrane::platform {

// Back to the subset of a program that has made no Win32 call yet: no
// window, class or device context, no posted message, timer or pending
// quit, no focus, capture or held key, no pen or brush of the program's.
// No message is sent on the way. What the caller set up around the
// subset stays as it is: the installed backend, the trace's stream, the
// profile folder and overrides.
void ResetPlatform();

}  // namespace kestrane::platform

#endif
