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
#include "tools/gif_writer.h"
#include "tools/png_writer.h"
#include "tools/render_options.h"

namespace {

// What the screen showed: the animation as it goes, the last frame at the end.
struct Recording {
    // The hooks take snapshots and the time from it.
    kestrane::platform::HeadlessDisplay* display = nullptr;
    GifWriter* gif = nullptr;
    // Shared by the GIF frames and the final PNG.
    std::vector<uint32_t> screen;
    // Set when --png was given; the close hook then snapshots the screen as the saver closes, and
    // lastFrameTaken tells main not to take another.
    bool wantLastFrame = false;
    bool lastFrameTaken = false;
    // Stays 0 if the close hook never ran; main then falls back to the display's time.
    uint64_t endMs = 0;
};

// The clock is about to leave `fromMs`: the screen as it is now is what a
// viewer sees until the clock arrives.
void OnClock(void* context, uint64_t fromMs, uint64_t) {
    auto* r = static_cast<Recording*>(context);
    // Without a GIF, or once its frame limit is reached, no snapshot is taken.
    if (!r->gif || r->gif->Full()) return;
    r->display->SnapshotInto(&r->screen);
    // fromMs is the start of the picture, as Show reads its time; the next Show or Close ends it.
    r->gif->Show(r->screen.data(), fromMs);
}

void OnClose(void* context) {
    auto* r = static_cast<Recording*>(context);
    r->endMs = r->display->NowMs();
    if (r->wantLastFrame) {
        r->display->SnapshotInto(&r->screen);
        r->lastFrameTaken = true;
    }
}

// A private folder holding a settings file with the requested speed, so the
// run never touches the user's own settings.
class PrivateSettings {
public:
    bool Create(uint32_t speed, std::string* error) {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the XXXXXX in the string itself, which is why the buffer must be
        // writable.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrane-render-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            *error = "cannot create a private settings folder in " + pattern;
            return false;
        }
        folder_ = pattern;
        // Set before writing, so that the file written next and the one removed in the destructor
        // are taken from this folder.
        kestrane::platform::SetProfileDirectory(folder_.c_str());
        std::string text = std::to_string(speed);
        if (!WritePrivateProfileStringA("", "Speed", text.c_str(), "control.ini")) {
            *error = "cannot write the private settings file in " + folder_;
            return false;
        }
        return true;
    }
    // folder_ is set once mkdtemp succeeds, so a failed write still gets the folder removed; the
    // file goes first because rmdir removes only an empty folder.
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
    // 2 for a bad command line, 1 for a failure while running.
    if (!ParseRenderOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "kestrane-render: %s\n%s", error.c_str(), RENDER_USAGE);
        return 2;
    }
    if (options.help) {
        std::fputs(RENDER_USAGE, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("kestrane-render from kestrane " KESTRANE_VERSION);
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

    // --time fixes the calendar time the saver seeds from, so runs can be repeated.
    const int64_t now = options.time ? *options.time : int64_t(std::time(nullptr));
    kestrane::platform::HeadlessDisplay display(options.width, options.height, now);
    // Installed before WinMain so the saver's platform calls go to the headless display.
    kestrane::platform::InstallBackend(&display);
    display.SetEndTime(options.durationMs);
    GifWriter gif;
    Recording recording;
    recording.display = &display;
    recording.wantLastFrame = !options.pngPath.empty();
    // Opened before the run, so a bad path ends the program before any virtual time passes.
    if (!options.gifPath.empty()) {
        GifWriter::Options gifOptions;
        gifOptions.scale = options.gifScale;
        gifOptions.frameLimit = options.gifFrames;
        std::string gifError = gif.Open(options.gifPath, options.width, options.height, gifOptions);
        if (!gifError.empty()) {
            std::fprintf(stderr, "kestrane-render: cannot write '%s': %s\n", options.gifPath.c_str(),
                         gifError.c_str());
            return 1;
        }
        recording.gif = &gif;
    }
    display.SetClockHook(OnClock, &recording);
    display.SetCloseHook(OnClose, &recording);

    PrivateSettings privateSettings;
    // Without --speed, Create is never called, the destructor does nothing, and the saver reads
    // the user's own settings.
    if (options.speed && !privateSettings.Create(*options.speed, &error)) {
        std::fprintf(stderr, "kestrane-render: %s\n", error.c_str());
        return 1;
    }

    kestrane::platform::StartTrace(trace);
    // WinMain takes a writable command line; /s asks the saver to run.
    char commandLine[] = "/s";
    int status = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    // Tracing stops before the file is closed.
    kestrane::platform::StartTrace(nullptr);
    if (trace && trace != stdout) std::fclose(trace);
    std::fflush(stdout);

    if (!options.tracePath.empty() && options.tracePath != "-") {
        std::fprintf(stderr, "kestrane-render: wrote the trace to %s\n", options.tracePath.c_str());
    }
    if (recording.gif) {
        std::string gifError = gif.Close(recording.endMs ? recording.endMs : display.NowMs());
        if (!gifError.empty()) {
            std::fprintf(stderr, "kestrane-render: cannot write '%s': %s\n", options.gifPath.c_str(),
                         gifError.c_str());
            return 1;
        }
        std::fprintf(stderr, "kestrane-render: wrote %d frames to %s\n", gif.FramesWritten(), options.gifPath.c_str());
    }
    if (!options.pngPath.empty()) {
        // If the close hook did not take the last frame, the screen as it is now is used.
        if (!recording.lastFrameTaken) display.SnapshotInto(&recording.screen);
        std::string pngError = WritePng(options.pngPath, options.width, options.height, recording.screen);
        if (!pngError.empty()) {
            std::fprintf(stderr, "kestrane-render: cannot write '%s': %s\n", options.pngPath.c_str(),
                         pngError.c_str());
            return 1;
        }
        std::fprintf(stderr, "kestrane-render: wrote the last frame to %s\n", options.pngPath.c_str());
    }
    // With every output written, the saver's own status is the exit code.
    return status;
}
