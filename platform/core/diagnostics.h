// The subset's one way to speak on stderr, in three kinds:
//
// - Unsupported: a call, flag or message outside the subset. Going on would
//   mean a silent no-op that draws or stores the wrong thing, so it stops.
// - BrokenInvariant: the subset used against its own rules (a window run by
//   two control classes, no resources registered). A fault of the program,
//   not a gap in the subset; it stops too.
// - Warn, WarnOnce: something the program survives (an X error, a frame that
//   could not be sent, a font library missing). WarnOnce says it only the
//   first time for each cause, so a fault that repeats on every frame does
//   not flood the log.
//
// Every line starts with "kestrane: ".
#ifndef KESTRANE_PLATFORM_DIAGNOSTICS_H
#define KESTRANE_PLATFORM_DIAGNOSTICS_H

#include <string>

namespace kestrane::platform {

// "kestrane: <function>: not implemented in this build's Win32 subset (<detail>)", then abort.
[[noreturn]] void Unsupported(const char* function, const char* detail);

// "kestrane: <where>: <what>", then abort.
[[noreturn]] void BrokenInvariant(const char* where, const std::string& what);

// "kestrane: <message>".
void Warn(const std::string& message);
// As Warn, the first time `cause` is given; later calls with the same cause
// say nothing. True when this call said it.
bool WarnOnce(const char* cause, const std::string& message);

}  // namespace kestrane::platform

#endif
