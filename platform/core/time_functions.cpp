// Clocks of the subset; both come from the backend, so a headless run sees
// its virtual time here too.
#include <windows.h>

#include "core/backend.h"

DWORD WINAPI GetTickCount(void) { return DWORD(kestrane::platform::CurrentBackend().NowMs()); }

void WINAPI GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    if (!fileTime) return;
    const kestrane::platform::CalendarTime now = kestrane::platform::CurrentBackend().Calendar();
    // FILETIME counts 100 ns units from 1601-01-01; Unix time starts
    // 11644473600 seconds later.
    constexpr int64_t kEpochDifference = 11644473600LL;
    const uint64_t units = uint64_t(now.seconds + kEpochDifference) * 10000000ULL + now.fraction100ns;
    fileTime->dwLowDateTime = DWORD(units);
    fileTime->dwHighDateTime = DWORD(units >> 32);
}
