// Cost of the animation's work per tick, and of simulating whole hours on
// the headless display.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/profile.h"
#include "core/trace.h"
#include "headless/headless_display.h"
#include "host/screen_saver.h"
#include "saver/animation_state.h"
#include "saver/explosion.h"
#include "saver/figure.h"
#include "saver/random.h"
#include "saver/segment_drawing.h"
#include "saver/sort_records.h"
#include "subset/subset.h"

namespace {

// A saver window on a fresh 1920x1080 headless display, with a
// twenty-corner figure generated and fully drawn.
class TwentyCornerScene {
public:
    // The platform is reset and this scene's display installed before anything else, so the class
    // registration and window creation below go to this display.
    TwentyCornerScene() : display_(1920, 1080, 0) {
        kestrane::platform::ResetPlatform();
        kestrane::platform::InstallBackend(&display_);
        // Set here because WinMain, which sets it otherwise, is not run for this scene.
        hMainInstance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = ScreenSaverProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "BenchSaver";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "BenchSaver", "", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr,
                                  hMainInstance, nullptr);
        // Seeds are tried from 1 upward until GenerateFigure yields a twenty-sided figure, so the
        // scene uses the first seed that gives twenty sides.
        for (uint32_t seed = 1;; ++seed) {
            SeedRandomWith(seed);
            animationState.tick = 1;
            GenerateFigure(window_);
            if (animationState.sides == 20) break;
        }
        // Ticks 1 through segmentCount each draw one segment, which leaves the whole figure on the
        // screen.
        for (int t = 1; t <= animationState.segmentCount; ++t) {
            animationState.tick = t;
            DrawNextSegment(window_);
        }
        // The fragments are sorted by CompareFragmentDistances and then copied into fragments_, so
        // RestoreFragments can put back what an explosion step has moved.
        SortRecords(animationState.fragments, animationState.fragmentCount, CompareFragmentDistances);
        std::copy(std::begin(animationState.fragments), std::end(animationState.fragments), fragments_);
    }
    ~TwentyCornerScene() {
        DestroyWindow(window_);
        kestrane::platform::InstallBackend(nullptr);
    }
    HWND window() const { return window_; }
    // Twenty corners give 20 * 19 / 2 = 190 segments, so the count restored here is 380 fragments.
    void RestoreFragments() {
        std::copy(std::begin(fragments_), std::end(fragments_), animationState.fragments);
        animationState.fragmentCount = 2 * animationState.segmentCount;
    }

private:
    kestrane::platform::HeadlessDisplay display_;
    HWND window_ = nullptr;
    Fragment fragments_[MAX_FRAGMENTS];
};

// Draws one tick at a time, cycling t from 2 up to segmentCount and back. fragmentCount is set as
// it stands after t - 1 segments, so t = 2 starts with 2 fragments.
void BM_DrawingTick(benchmark::State& state) {
    TwentyCornerScene scene;
    int t = 2;
    for (auto _ : state) {
        animationState.tick = t;
        animationState.fragmentCount = 2 * (t - 1);
        DrawNextSegment(scene.window());
        // After the last segment (t = 190 here) the cycle wraps back to t = 2.
        t = t == animationState.segmentCount ? 2 : t + 1;
    }
}
BENCHMARK(BM_DrawingTick);

void BM_Flash190Segments(benchmark::State& state) {
    TwentyCornerScene scene;
    for (auto _ : state) FlashFigure(scene.window(), 12);
}
BENCHMARK(BM_Flash190Segments);

// One explosion step of 380 fragments, at step `range(0)` of the explosion
// (later steps have fewer fragments on screen).
void BM_ExplodeStep380Fragments(benchmark::State& state) {
    TwentyCornerScene scene;
    // The tick for step s is segmentCount + 4 + s. For example, step 2 on the 190-segment figure
    // gives tick 196.
    const int step = int(state.range(0));
    const int tick = animationState.segmentCount + 4 + step;
    for (auto _ : state) {
        // Restoring and replaying the earlier steps is left out of the timing; only ExplodeStep is
        // measured.
        state.PauseTiming();
        scene.RestoreFragments();
        // Replays steps 0 to step - 1, where step i moves every fragment by (i + 1) * 30 from the
        // centre. For step 2 that is a move of 30 and then 60.
        for (int i = 0; i < step; ++i) {
            for (int f = 0; f < animationState.fragmentCount; ++f) {
                MoveFragment(animationState.fragments[f], (i + 1) * 30, animationState.centerX,
                             animationState.centerY);
            }
        }
        animationState.explosionStep = step;
        state.ResumeTiming();
        ExplodeStep(scene.window(), tick);
    }
}
BENCHMARK(BM_ExplodeStep380Fragments)->Arg(0)->Arg(2);

// One hour of virtual time at the default speed on 1920x1080, the whole
// program from WinMain on; with the trace written to /dev/null or without.
void BM_HeadlessHour(benchmark::State& state) {
    const bool traced = state.range(0) != 0;
    // The sink is opened once, outside the timed loop, and closed after it.
    std::FILE* sink = traced ? std::fopen("/dev/null", "w") : nullptr;
    for (auto _ : state) {
        kestrane::platform::ResetPlatform();
        // Each iteration builds a new display and resets the platform, so every virtual hour
        // starts from the same state.
        kestrane::platform::HeadlessDisplay display(1920, 1080, 1700000000);
        kestrane::platform::InstallBackend(&display);
        // 3600 * 1000 = 3,600,000, which is one hour in milliseconds of virtual time.
        display.SetEndTime(3600 * 1000);
        // No settings file: the default speed.
        kestrane::platform::SetProfileDirectory("/nonexistent/kestrane-bench");
        kestrane::platform::StartTrace(sink);
        // A writable array, because WinMain takes a non-const LPSTR.
        char line[] = "/s";
        WinMain(GetModuleHandleA(nullptr), nullptr, line, SW_SHOW);
        // Tracing stops and the backend is removed before the display goes out of scope at the end
        // of the iteration.
        kestrane::platform::StartTrace(nullptr);
        kestrane::platform::InstallBackend(nullptr);
    }
    if (sink) std::fclose(sink);
    // Each iteration is 3600 virtual seconds. As a rate over real time, this gives virtual seconds
    // per wall second: 7200 would mean two hours simulated per second.
    state.counters["x_realtime"] =
        benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessHour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
