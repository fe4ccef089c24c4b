// The stored speed: reading, writing, and the texts that name the files.
#include <gtest/gtest.h>

#include <fstream>

#include "core/profile.h"
#include "engine/fake_framework.h"
#include "host/screen_saver.h"
#include "settings/settings_store.h"
#include "support/headless_test.h"

namespace {

class SettingsStoreTest : public HeadlessTest {
protected:
    // `hMainInstance` is set before LoadSaverStrings, so the texts test sees strings loaded for
    // this module.
    void SetUp() override {
        HeadlessTest::SetUp();
        hMainInstance = GetModuleHandleA(nullptr);
        LoadSaverStrings();
    }
};

TEST_F(SettingsStoreTest, TextsComeFromTheStringTable) {
    EXPECT_STREQ(settings.iniFileName, "control.ini");
    EXPECT_STREQ(settings.helpFileName, "control.hlp");
    EXPECT_STREQ(settings.helpFailedText,
                 "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, "
                 "and then try again.");
}

// Only a `Speed` key before any section header counts, and the first one wins. Values are not
// clamped: 70000 keeps its low 16 bits, 70000 − 65536 = 4464.
TEST_F(SettingsStoreTest, ReadTakesTheEmptySectionsSpeedCutTo16Bits) {
    struct Case {
        const char* file;
        uint16_t speed;
    };
    const Case cases[] = {
        {nullptr, 26},                          // no file
        {"", 26},                               // no key
        {"Other=3\n", 26},                      // no key
        {"Speed=12\n", 12},                     //
        {"[Saver]\nSpeed=12\n", 26},            // a named section does not count
        {"Speed=12\n[Saver]\nSpeed=14\n", 12},  //
        {"Speed=5\n", 5},                       // outside 10..30: kept as it is
        {"Speed=100\n", 100},                   //
        {"Speed=65536\n", 0},                   // low 16 bits
        {"Speed=70000\n", 4464},                //
    };
    for (const Case& c : cases) {
        // The old file is removed so cases without a file really start without one.
        std::remove(SettingsPath().c_str());
        if (c.file) WriteSettingsFile(c.file);
        // The value 999 shows that ReadSettings always overwrites the speed, even when it falls
        // back to 26.
        settings.speed = 999;
        ReadSettings();
        EXPECT_EQ(settings.speed, c.speed) << (c.file ? c.file : "(no file)");
    }
}

// Writing replaces only the unsectioned Speed value. The comment line, the CRLF line ends and the
// other section come through byte for byte.
TEST_F(SettingsStoreTest, WriteStoresDecimalTextAndKeepsTheRest) {
    WriteSettingsFile("; mine\r\nSpeed=12\r\n[Other]\r\nSpeed=3\r\n");
    settings.speed = 30;
    EXPECT_TRUE(WriteSettings());
    EXPECT_EQ(ReadSettingsFile(), "; mine\r\nSpeed=30\r\n[Other]\r\nSpeed=3\r\n");
    settings.speed = 0;
    ReadSettings();
    EXPECT_EQ(settings.speed, 30);
}

// A plain file sits where a folder is needed, so the profile directory cannot be created and
// WriteSettings reports failure.
TEST_F(SettingsStoreTest, WriteReportsAFolderThatCannotExist) {
    WriteSettingsFile("Speed=12\n");
    const std::string blocker = SettingsPath() + ".file";
    std::ofstream(blocker) << "x";
    kestrane::platform::SetProfileDirectory((blocker + "/sub").c_str());
    settings.speed = 20;
    EXPECT_FALSE(WriteSettings());
}

}  // namespace
