/*
 * Builds and removes the headless platform around each test. SetUp resets the global platform
 * state, installs a 1024x768 memory display, points settings at a new temporary folder, and sends
 * the trace into an in-memory stream. TearDown detaches the trace, resets the platform, removes
 * the folder and uninstalls the backend.
 */
#include "support/headless_test.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/backend.h"
#include "core/profile.h"
#include "core/trace.h"
#include "core/window.h"
#include "subset/subset.h"

void HeadlessTest::SetUp() {
    // The reset comes first, so the new display is installed on an empty registry and message
    // queue.
    kestrane::platform::ResetPlatform();
    UseDisplay(1024, 768, 0);
    char pattern[] = "/tmp/kestrane-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    kestrane::platform::SetProfileDirectory(folder_.c_str());
    // open_memstream grows traceBuffer_ as the trace writes, and updates traceBuffer_ and
    // traceSize_ on each flush or close.
    trace_ = open_memstream(&traceBuffer_, &traceSize_);
    kestrane::platform::StartTrace(trace_);
}

void HeadlessTest::TearDown() {
    // The trace is detached before its stream closes, so nothing writes to a closed FILE.
    kestrane::platform::StartTrace(nullptr);
    if (trace_) std::fclose(trace_);
    std::free(traceBuffer_);
    kestrane::platform::ResetPlatform();
    kestrane::platform::SetProfileDirectory(nullptr);
    std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder_;
    kestrane::platform::InstallBackend(nullptr);
}

void HeadlessTest::UseDisplay(int width, int height, int64_t calendarSeconds) {
    auto display = std::make_unique<kestrane::platform::HeadlessDisplay>(width, height, calendarSeconds);
    // The new display is installed before the move releases the old one, so the backend never
    // points at a freed display.
    kestrane::platform::InstallBackend(display.get());
    display_ = std::move(display);
}

std::string HeadlessTest::SettingsPath() const { return folder_ + "/control.ini"; }

void HeadlessTest::WriteSettingsFile(const std::string& text) {
    std::ofstream(SettingsPath(), std::ios::binary) << text;
}

std::string HeadlessTest::ReadSettingsFile() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> HeadlessTest::TraceLines() {
    // Flushing makes open_memstream publish the current buffer and size. Without it, recent lines
    // may be missing.
    std::fflush(trace_);
    std::vector<std::string> lines;
    std::istringstream in(std::string(traceBuffer_ ? traceBuffer_ : "", traceSize_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void HeadlessTest::ClearTrace() {
    // Tracing stops while the stream is replaced, and the buffer is freed only after fclose has
    // finished with it.
    kestrane::platform::StartTrace(nullptr);
    std::fclose(trace_);
    std::free(traceBuffer_);
    traceBuffer_ = nullptr;
    traceSize_ = 0;
    trace_ = open_memstream(&traceBuffer_, &traceSize_);
    kestrane::platform::StartTrace(trace_);
}

uint32_t HeadlessTest::PixelAt(HWND topLevel, int x, int y) {
    kestrane::platform::WindowRecord* w = kestrane::platform::FindWindowRecord(topLevel);
    // Returns 0xDEADBEEF for an unknown window, a window without a surface, or a point outside the
    // surface.
    if (!w || !w->surface || x < 0 || y < 0 || x >= w->surface->width || y >= w->surface->height) return 0xDEADBEEF;
    // Rows are indexed at the surface width, with no separate stride.
    return w->surface->pixels[size_t(y) * w->surface->width + x];
}
