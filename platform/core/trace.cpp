/*
 * Writes the headless run's call trace. StartTrace stores the stream and, when one is given, takes
 * the backend's current time as the origin. Each Trace call prints a line only while a stream is
 * set, stamped with the milliseconds since that origin. Colours are reordered from COLORREF byte
 * order into the rrggbb the trace shows.
 */
#include "core/trace.h"

#include <cinttypes>

#include "core/backend.h"

namespace kestrane::platform {
namespace {

std::FILE* g_out = nullptr;
uint64_t g_originMs = 0;

unsigned long long Elapsed() { return CurrentBackend().NowMs() - g_originMs; }

// COLORREF is 0x00BBGGRR; the trace shows rrggbb.
unsigned Hex(COLORREF c) {
    // For example, COLORREF 0x00123456 (blue 12, green 34, red 56) prints as 563412.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace

void StartTrace(std::FILE* out) {
    g_out = out;
    // The origin moves only when a stream is given, so stopping the trace keeps the old origin.
    if (out) g_originMs = CurrentBackend().NowMs();
}

void TraceSetTimer(UINT_PTR id, UINT period) {
    if (g_out) std::fprintf(g_out, "%llu SetTimer %llu %u\n", Elapsed(), (unsigned long long)id, period);
}

void TraceKillTimer(UINT_PTR id) {
    if (g_out) std::fprintf(g_out, "%llu KillTimer %llu\n", Elapsed(), (unsigned long long)id);
}

void TraceFillRect(const RECT& r, COLORREF color) {
    if (g_out) {
        std::fprintf(g_out, "%llu FillRect %d %d %d %d %06x\n", Elapsed(), (int)r.left, (int)r.top,
                     (int)r.right, (int)r.bottom, Hex(color));
    }
}

void TraceLineTo(POINT from, POINT to, COLORREF color) {
    if (g_out) {
        std::fprintf(g_out, "%llu LineTo %d %d %d %d %06x\n", Elapsed(), (int)from.x, (int)from.y, (int)to.x,
                     (int)to.y, Hex(color));
    }
}

}  // namespace kestrane::platform
