// Clocks of the subset; both come from the backend, so a headless run sees
// its virtual time here too.
#include <windows.h>

#include "core/backend.h"

DWORD WINAPI GetTickCount(void) { return DWORD(kestrane::platform::CurrentBackend().NowMs()); }

void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    if (!fileTime) return;
    auto& backend = kestrane::platform::CurrentBackend();
    // FILETIME counts 100 ns units from 1601-01-01; Unix time starts
    // 11644473600 seconds later.
    const int64_t kEpochDifference = 11644473600LL;
    uint64_t units = uint64_t(backend.CalendarSeconds() + kEpochDifference) * 10000000ULL +
                     backend.CalendarFraction100ns();
    fileTime->dwLowDateTime = DWORD(units);
    fileTime->dwHighDateTime = DWORD(units >> 32);
}
