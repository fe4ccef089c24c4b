// In-place sort of a fixed array of records by a comparison function that
// returns a negative, zero or positive value. Heapsort: no allocation, no
// recursion, the same order on every platform; records that compare equal
// may end in any order.
#ifndef KESTRANE_SAVER_SORT_RECORDS_H
#define KESTRANE_SAVER_SORT_RECORDS_H

#include <cstdint>
#include <utility>

template <typename Record>
using RecordComparison = int32_t (*)(const Record& a, const Record& b);

template <typename Record>
void SortRecords(Record* records, int count, RecordComparison<Record> compare) {
    auto siftDown = [&](int root, int end) {
        for (;;) {
            int child = 2 * root + 1;
            if (child >= end) return;
            if (child + 1 < end && compare(records[child], records[child + 1]) < 0) ++child;
            if (compare(records[root], records[child]) >= 0) return;
            std::swap(records[root], records[child]);
            root = child;
        }
    };
    for (int start = count / 2 - 1; start >= 0; --start) siftDown(start, count);
    for (int end = count - 1; end > 0; --end) {
        std::swap(records[0], records[end]);
        siftDown(0, end);
    }
}

#endif
