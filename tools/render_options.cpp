/*
 * Fills RenderOptions from the command line, reading it left to right. -h, --help and --version
 * take no value, every other known option takes the next argument, and numbers are checked against
 * a range. A repeated option keeps its last value. The first bad argument ends parsing with a
 * message in *error, and options not given keep their defaults.
 */
#include "tools/render_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// main prints it for --help and after a parse error.
const char RENDER_USAGE[] =
    "usage: kestrane-render [options]\n"
    "Runs the saver on a memory display with a virtual clock.\n"
    "  --size WxH        screen size in pixels (default 1024x768)\n"
    "  --speed N         speed the saver reads from its settings (default: your settings file)\n"
    "  --time EPOCH      calendar time in seconds since 1970 the saver seeds from (default: now)\n"
    "  --duration MS     virtual milliseconds to run from the window's creation (default 10000)\n"
    "  --trace FILE|-    write the platform call trace\n"
    "  --png FILE        write the last frame as PNG\n"
    "  --gif FILE        write the animation as an animated GIF\n"
    "  --gif-frames N    stop adding GIF frames after N (default: no limit)\n"
    "  --gif-scale N     shrink the GIF N times in each direction, 1 to 16 (default 1)\n"
    "  -h, --help        this text\n"
    "  --version         the version\n"
    "Without --speed the saver reads the speed from your settings file,\n"
    "$XDG_CONFIG_HOME/kestrane/control.ini (~/.config/kestrane/control.ini by default);\n"
    "kestrane-render never writes it.\n";

namespace {

// Whole decimal number, optionally negative, within [min, max].
bool ParseInteger(const char* text, long long min, long long max, long long* out) {
    if (!text || !*text) return false;
    const char* p = text;
    // One leading minus is allowed, so a negative number reaches the range check and fails there:
    // --speed -1 fails on value < 0.
    if (*p == '-') ++p;
    if (!*p) return false;
    // Only digits may follow; strtoll alone would also take leading spaces or a plus sign.
    for (const char* q = p; *q; ++q) {
        if (*q < '0' || *q > '9') return false;
    }
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // ERANGE catches numbers too long for long long.
    if (errno == ERANGE || *end != '\0' || value < min || value > max) return false;
    *out = value;
    return true;
}

bool ParseSize(const char* text, int* width, int* height) {
    // The first x splits the sides: 640x480x2 fails because 480x2 is not all digits, and x480
    // fails on the empty width; a side of 0 passes here.
    const char* x = std::strchr(text, 'x');
    if (!x) return false;
    std::string w(text, x);
    long long wv, hv;
    const long long kMaxSide = 16384;
    if (!ParseInteger(w.c_str(), 0, kMaxSide, &wv) || !ParseInteger(x + 1, 0, kMaxSide, &hv)) return false;
    *width = int(wv);
    *height = int(hv);
    return true;
}

}  // namespace

bool ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            options->help = true;
            continue;
        }
        if (name == "--version") {
            options->version = true;
            continue;
        }
        // Anything not starting with -- and not a flag is rejected; a value, even -, is consumed
        // below and never reaches this test.
        if (name.rfind("--", 0) != 0) {
            *error = "unexpected argument '" + name + "'";
            return false;
        }
        // The name is checked before a value is taken, so an unknown option is reported as unknown
        // rather than as lacking a value.
        if (name != "--size" && name != "--speed" && name != "--time" && name != "--duration" && name != "--trace" &&
            name != "--png" && name != "--gif" && name != "--gif-frames" && name != "--gif-scale") {
            *error = "unknown option '" + name + "'";
            return false;
        }
        if (i + 1 >= argc) {
            *error = "option '" + name + "' needs a value";
            return false;
        }
        // ++i makes the loop skip the value.
        const char* value = argv[++i];
        long long number;
        if (name == "--size") {
            if (!ParseSize(value, &options->width, &options->height)) {
                *error = "--size wants WIDTHxHEIGHT with each side from 0 to 16384, not '" + std::string(value) + "'";
                return false;
            }
        } else if (name == "--speed") {
            if (!ParseInteger(value, 0, 4294967295LL, &number)) {
                *error = "--speed wants a whole number from 0 to 4294967295, not '" + std::string(value) + "'";
                return false;
            }
            // The range ends at the largest uint32_t, so the cast keeps the value.
            options->speed = uint32_t(number);
        } else if (name == "--time") {
            if (!ParseInteger(value, 0, 253402300799LL, &number)) {
                *error = "--time wants seconds since 1970 (0 to 253402300799), not '" + std::string(value) + "'";
                return false;
            }
            options->time = number;
        } else if (name == "--duration") {
            // A year of virtual time is far beyond any use and keeps sums safe.
            if (!ParseInteger(value, 0, 31536000000LL, &number)) {
                *error = "--duration wants milliseconds from 0 to 31536000000, not '" + std::string(value) + "'";
                return false;
            }
            options->durationMs = uint64_t(number);
        } else if (name == "--gif-frames") {
            if (!ParseInteger(value, 0, 1000000, &number)) {
                *error = "--gif-frames wants a whole number from 0 to 1000000, not '" + std::string(value) + "'";
                return false;
            }
            options->gifFrames = int(number);
        } else if (name == "--gif-scale") {
            if (!ParseInteger(value, 1, 16, &number)) {
                *error = "--gif-scale wants a whole number from 1 to 16, not '" + std::string(value) + "'";
                return false;
            }
            options->gifScale = int(number);
        } else if (name == "--gif") {
            // Paths are kept as given; main opens them.
            options->gifPath = value;
        } else if (name == "--trace") {
            options->tracePath = value;
        } else {
            options->pngPath = value;
        }
    }
    // --help and --version do not stop parsing, so a bad argument after them still fails.
    return true;
}
