// The displays keep their records of windows in a list they own.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_OWNED_RECORDS_H
#define KESTRANE_PLATFORM_SHARED_UNIX_OWNED_RECORDS_H

#include <algorithm>
#include <memory>
#include <vector>

namespace kestrane::platform {

// Frees `record` and takes it out of `records`; nothing when it is not there.
template <class Record>
void EraseOwned(std::vector<std::unique_ptr<Record>>& records, const Record* record) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const std::unique_ptr<Record>& owned) { return owned.get() == record; }),
                  records.end());
}

}  // namespace kestrane::platform

#endif
