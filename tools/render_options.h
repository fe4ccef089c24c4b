// Command line of kestrane-render.
#ifndef KESTRANE_TOOLS_RENDER_OPTIONS_H
#define KESTRANE_TOOLS_RENDER_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>

struct RenderOptions {
    int width = 1024;
    int height = 768;
    std::optional<uint32_t> speed;   // stored in a private settings file for this run
    std::optional<int64_t> time;     // calendar seconds the saver seeds from; now if absent
    uint64_t durationMs = 10000;     // virtual time from the window's creation
    std::string tracePath;           // "-" is standard output
    std::string pngPath;
    std::string gifPath;
    int gifFrames = 0;  // 0: no limit
    int gifScale = 1;   // shrink by this factor
    bool help = false;
    bool version = false;
};

extern const char RENDER_USAGE[];

// Parses argv[1..]; on a bad argument returns false and a message that names it.
bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options, std::string* error);

#endif
