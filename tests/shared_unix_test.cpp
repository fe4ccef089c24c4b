// What the X11 and Wayland displays share: the keysym table, the sleep on a
// socket and the wake pipe until a deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "shared_unix/keysyms.h"
#include "shared_unix/sleep_until.h"
#include "shared_unix/system_clock.h"
#include "shared_unix/wake_pipe.h"

namespace {

using kestrane::platform::kUnnamedVirtualKey;
using kestrane::platform::VirtualKeyFromKeysym;

struct KeyCase {
    const char* name;
    uint32_t keysym;
    WPARAM virtualKey;
};

// Keysym numbers as X servers and xkbcommon send them.
const KeyCase kKeys[] = {
    {"a", 0x61, 'A'},           {"Z", 0x5a, 'Z'},           {"digit 7", 0x37, '7'},
    {"F1", 0xffbe, VK_F1},      {"F12", 0xffc9, VK_F1 + 11}, {"F13", 0xffca, kUnnamedVirtualKey},
    {"Tab", 0xff09, VK_TAB},    {"Shift+Tab", 0xfe20, VK_TAB}, {"Return", 0xff0d, VK_RETURN},
    {"keypad Enter", 0xff8d, VK_RETURN}, {"Escape", 0xff1b, VK_ESCAPE}, {"space", 0x20, VK_SPACE},
    {"BackSpace", 0xff08, VK_BACK}, {"Alt_R", 0xffea, VK_MENU}, {"Control_L", 0xffe3, VK_CONTROL},
    {"Shift_R", 0xffe2, VK_SHIFT}, {"Page Up", 0xff55, VK_PRIOR}, {"Page Down", 0xff56, VK_NEXT},
    {"Home", 0xff50, VK_HOME},   {"End", 0xff57, VK_END},    {"Left", 0xff51, VK_LEFT},
    {"Up", 0xff52, VK_UP},       {"Right", 0xff53, VK_RIGHT}, {"Down", 0xff54, VK_DOWN},
    {"eacute", 0xe9, kUnnamedVirtualKey},  // still a key press: it ends the saver
};

TEST(Keysyms, EveryKeyTheProgramLooksAtHasItsVirtualKey) {
    for (const KeyCase& key : kKeys) {
        EXPECT_EQ(VirtualKeyFromKeysym(key.keysym), key.virtualKey) << key.name;
    }
}

using kestrane::platform::MonotonicNs;
using kestrane::platform::SleepEnd;
using kestrane::platform::SleepUntil;

class SleepUntilTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kestrane::platform::OpenWakePipe());
        kestrane::platform::DrainWakePipe();
        ASSERT_EQ(pipe(socket_), 0);
    }
    void TearDown() override {
        close(socket_[0]);
        close(socket_[1]);
    }
    int socket_[2] = {-1, -1};
};

TEST_F(SleepUntilTest, EndsAtTheDeadlineWhenNothingHappens) {
    const int64_t deadline = MonotonicNs() + 20'000'000;
    EXPECT_EQ(SleepUntil(socket_[0], deadline), SleepEnd::TimedOut);
    EXPECT_GE(MonotonicNs(), deadline);
    // A deadline already past ends it at once.
    EXPECT_EQ(SleepUntil(socket_[0], MonotonicNs() - 1), SleepEnd::TimedOut);
}

TEST_F(SleepUntilTest, EndsWhenTheSocketHasSomethingToRead) {
    ASSERT_EQ(write(socket_[1], "x", 1), 1);
    EXPECT_EQ(SleepUntil(socket_[0], kestrane::platform::kSleepWithoutDeadline), SleepEnd::Readable);
}

TEST_F(SleepUntilTest, AWakeRequestWinsOverTheSocketAndWakesOneSleepOnly) {
    ASSERT_EQ(write(socket_[1], "x", 1), 1);
    kestrane::platform::RequestWakeFromSignal();
    kestrane::platform::RequestWakeFromSignal();
    EXPECT_EQ(SleepUntil(socket_[0], kestrane::platform::kSleepWithoutDeadline), SleepEnd::Woken);
    // The requests were drained: the next sleep sees the socket.
    EXPECT_EQ(SleepUntil(socket_[0], kestrane::platform::kSleepWithoutDeadline), SleepEnd::Readable);
}

}  // namespace
