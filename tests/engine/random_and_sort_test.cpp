// The random source and the in-place record sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "saver/random.h"
#include "saver/sort_records.h"
#include "support/headless_test.h"

namespace {

// Seeding with 1 pins the first five outputs, so any change to how NextRandom steps or scales its
// state fails here.
TEST(RandomSource, FirstValuesFromStateOne) {
    SeedRandomWith(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(NextRandom(), value);
}

// Starting from the largest 32-bit state, each of 100000 draws must stay within 0..RANDOM_MAX,
// including draws after the state wraps past its 32-bit limit.
TEST(RandomSource, StaysWithinRangeAcrossTheWholeStateWrap) {
    SeedRandomWith(0xFFFFFFFFu);
    for (int i = 0; i < 100000; ++i) {
        int v = NextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RANDOM_MAX);
    }
}

class SeedFromCalendarTest : public HeadlessTest {};

// SeedRandom is checked indirectly: its first output must equal the first output after seeding the
// expected state by hand.
TEST_F(SeedFromCalendarTest, SeedIsTheCalendarSecondsCutTo32Bits) {
    struct Case {
        int64_t seconds;
        uint32_t state;
    };
    // The third case is 2^32 + 5 seconds, which keeps only its low 32 bits and gives state 5. Zero
    // seconds gives state 0.
    for (Case c : {Case{0, 0u}, Case{1700000000, 1700000000u}, Case{4294967296LL + 5, 5u}}) {
        UseDisplay(10, 10, c.seconds);
        SeedRandom();
        int fromCalendar = NextRandom();
        SeedRandomWith(c.state);
        EXPECT_EQ(fromCalendar, NextRandom()) << c.seconds;
    }
}

struct Keyed {
    int32_t key;
    int32_t payload;
};
// Subtraction is enough here because keys stay in 0..49, so the difference cannot overflow.
int32_t CompareKeys(const Keyed& a, const Keyed& b) { return a.key - b.key; }

TEST(SortRecords, OrdersAscendingAndKeepsEveryRecord) {
    SeedRandomWith(7);
    // Counts 0 to 3 cover the empty and tiny edges. The larger counts force many equal keys to
    // meet.
    for (int count : {0, 1, 2, 3, 190, 380}) {
        std::vector<Keyed> records;
        // The payload records each record's original index, so every payload is unique even where
        // keys repeat.
        for (int i = 0; i < count; ++i) records.push_back({NextRandom() % 50, i});  // many equal keys
        std::vector<Keyed> sorted = records;
        SortRecords(sorted.data(), count, CompareKeys);
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](const Keyed& a, const Keyed& b) { return a.key < b.key; }));
        auto byPayload = [](const Keyed& a, const Keyed& b) { return a.payload < b.payload; };
        // Sorting back by the unique payload restores the original order. A lost or doubled record
        // then shows as a mismatch against `records`. Stability is not checked.
        std::sort(sorted.begin(), sorted.end(), byPayload);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(sorted[i].payload, records[i].payload);
            EXPECT_EQ(sorted[i].key, records[i].key);
        }
    }
}

}  // namespace
