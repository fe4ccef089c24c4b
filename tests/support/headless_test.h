// A fresh headless platform for every test: an empty window registry and
// message queue, a memory display with a virtual clock, a private folder for
// settings files, and the trace captured as text.
#ifndef KESTRANE_TESTS_HEADLESS_TEST_H
#define KESTRANE_TESTS_HEADLESS_TEST_H

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless_display.h"

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replace the display (the default is 1024x768 at calendar time 0).
    void UseDisplay(int width, int height, int64_t calendarSeconds = 0);
    kestrane::platform::HeadlessDisplay& Display() { return *display_; }

    // control.ini in this test's private settings folder.
    void WriteSettingsFile(const std::string& text);
    std::string ReadSettingsFile() const;
    std::string SettingsPath() const;

    // Everything traced since SetUp (or since the last ClearTrace), as lines.
    std::vector<std::string> TraceLines();
    void ClearTrace();

    // Pixel of a window's surface at surface coordinates, 0x00RRGGBB.
    static uint32_t PixelAt(HWND topLevel, int x, int y);

private:
    std::unique_ptr<kestrane::platform::HeadlessDisplay> display_;
    std::string folder_;
    char* traceBuffer_ = nullptr;
    size_t traceSize_ = 0;
    std::FILE* trace_ = nullptr;
};

#endif
