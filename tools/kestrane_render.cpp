// kestrane-render: runs the real saver code, framework included, on the
// headless display with a virtual clock, and writes what it did (a trace of
// platform calls) and what it showed (the last frame).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "core/profile.h"
#include "core/trace.h"
#include "headless/headless_display.h"
#include "tools/png_writer.h"
#include "tools/render_options.h"

namespace {

struct LastFrame {
    kestrane::platform::HeadlessDisplay* display = nullptr;
    std::vector<uint32_t> pixels;
    bool taken = false;
};

void TakeLastFrame(void* context) {
    auto* frame = static_cast<LastFrame*>(context);
    frame->pixels = frame->display->Snapshot();
    frame->taken = true;
}

// A private folder holding a settings file with the requested speed, so the
// run never touches the user's own settings.
class PrivateSettings {
public:
    bool Create(uint32_t speed, std::string* error) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrane-render-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            *error = "cannot create a private settings folder in " + pattern;
            return false;
        }
        folder_ = pattern;
        kestrane::platform::SetProfileDirectory(folder_.c_str());
        std::string text = std::to_string(speed);
        if (!WritePrivateProfileStringA("", "Speed", text.c_str(), "control.ini")) {
            *error = "cannot write the private settings file in " + folder_;
            return false;
        }
        return true;
    }
    ~PrivateSettings() {
        if (folder_.empty()) return;
        std::remove(kestrane::platform::ProfilePath("control.ini").c_str());
        rmdir(folder_.c_str());
        kestrane::platform::SetProfileDirectory(nullptr);
    }

private:
    std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kestrane-render: %s\n%s", error.c_str(), RENDER_USAGE);
        return 2;
    }
    if (options.help) {
        std::fputs(RENDER_USAGE, stdout);
        return 0;
    }

    std::FILE* trace = nullptr;
    if (!options.tracePath.empty()) {
        trace = options.tracePath == "-" ? stdout : std::fopen(options.tracePath.c_str(), "w");
        if (!trace) {
            std::fprintf(stderr, "kestrane-render: cannot write the trace to '%s'\n", options.tracePath.c_str());
            return 1;
        }
    }

    const int64_t now = options.time ? *options.time : int64_t(std::time(nullptr));
    kestrane::platform::HeadlessDisplay display(options.width, options.height, now);
    kestrane::platform::InstallBackend(&display);
    display.SetEndTime(options.durationMs);
    LastFrame frame;
    frame.display = &display;
    display.SetCloseHook(TakeLastFrame, &frame);

    PrivateSettings privateSettings;
    if (options.speed && !privateSettings.Create(*options.speed, &error)) {
        std::fprintf(stderr, "kestrane-render: %s\n", error.c_str());
        return 1;
    }

    kestrane::platform::StartTrace(trace);
    char commandLine[] = "/s";
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    kestrane::platform::StartTrace(nullptr);
    if (trace && trace != stdout) std::fclose(trace);
    std::fflush(stdout);

    if (!options.tracePath.empty() && options.tracePath != "-") {
        std::fprintf(stderr, "kestrane-render: wrote the trace to %s\n", options.tracePath.c_str());
    }
    if (!options.pngPath.empty()) {
        if (!frame.taken) frame.pixels = display.Snapshot();
        std::string pngError = WritePng(options.pngPath, options.width, options.height, frame.pixels);
        if (!pngError.empty()) {
            std::fprintf(stderr, "kestrane-render: cannot write '%s': %s\n", options.pngPath.c_str(),
                         pngError.c_str());
            return 1;
        }
        std::fprintf(stderr, "kestrane-render: wrote the last frame to %s\n", options.pngPath.c_str());
    }
    return status;
}
