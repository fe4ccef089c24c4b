// What dialog text costs once its font is open: a repaint of the settings
// dialog's labels, measuring for layout, wrapping a message box's text, and
// asking for the dialog font again (every dialog does).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi/raster.h"
#include "gdi/text.h"

namespace {

using kestrane::gdi::Font;
using kestrane::gdi::Surface;
using kestrane::gdi::SurfaceBounds;
using kestrane::gdi::WrapText;

const char* const kLabels[] = {"Speed", "Slow", "Fast", "OK", "Cancel", "About"};
const char kHelpText[] =
    "Not enough memory to start Help.\n\n"
    "Quit one or more applications to increase available memory, and then try again.";

// Draws every label onto a 320x200 surface filled with 0xc0c0c0, one label every 16 pixels down
// from y = 20.
void BM_DrawDialogLabels(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Open("MS Sans Serif", 8);
    std::vector<uint32_t> pixels(320 * 200, 0xc0c0c0);
    const Surface s{320, 200, pixels.data(), 320};
    int64_t characters = 0;
    for (auto _ : state) {
        int y = 20;
        for (const char* label : kLabels) {
            font->Draw(s, SurfaceBounds(s), 12, y, label, 0);
            // The character count adds up over all iterations, so SetItemsProcessed gets the
            // total. One pass is 5 + 4 + 4 + 2 + 6 + 5 = 26 characters.
            characters += static_cast<int64_t>(std::char_traits<char>::length(label));
            y += 16;
        }
        // Keeps the pixel writes from being optimised away.
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_DrawDialogLabels);

// Sums the widths of all six labels on each pass.
void BM_WidthOfLabels(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Open("MS Sans Serif", 8);
    for (auto _ : state) {
        int total = 0;
        for (const char* label : kLabels) total += font->Width(label);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_WidthOfLabels);

// Wraps the two-paragraph help text to a width of 240.
void BM_WrapHelpText(benchmark::State& state) {
    const std::shared_ptr<Font> font = Font::Open("MS Sans Serif", 8);
    for (auto _ : state) benchmark::DoNotOptimize(WrapText(*font, kHelpText, 240));
}
BENCHMARK(BM_WrapHelpText);

// The first Open happens before timing, so the loop measures only the repeated requests, made
// under the name "MS Shell Dlg".
void BM_OpenDialogFontAgain(benchmark::State& state) {
    Font::Open("MS Sans Serif", 8);
    for (auto _ : state) benchmark::DoNotOptimize(Font::Open("MS Shell Dlg", 8));
}
BENCHMARK(BM_OpenDialogFontAgain);

}  // namespace
