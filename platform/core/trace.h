// The call trace of a headless run: one line per platform call of interest,
// "<ms> <Call> <arguments>", ms counted from when tracing started (the
// renderer starts it at the saver window's creation time, virtual 0).
// Readers ignore kinds of lines they do not know.
#ifndef KESTRANE_PLATFORM_TRACE_H
#define KESTRANE_PLATFORM_TRACE_H

#include <windows.h>

#include <cstdio>

namespace kestrane::platform {

// Start writing the trace to `out` (nullptr stops it). The stream stays the
// caller's.
void StartTrace(std::FILE* out);

void TraceSetTimer(UINT_PTR id, UINT period);
void TraceKillTimer(UINT_PTR id);
void TraceFillRect(const RECT& rect, COLORREF color);
void TraceLineTo(POINT from, POINT to, COLORREF color);

}  // namespace kestrane::platform

#endif
