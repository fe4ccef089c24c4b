// The saver window's procedure: creation, destruction, the black background
// and the timer tick that drives every phase of a figure.
#include <cmath>

#include "host/screen_saver.h"
#include "saver/animation_state.h"
#include "saver/explosion.h"
#include "saver/figure.h"
#include "saver/palette.h"
#include "saver/random.h"
#include "saver/segment_drawing.h"
#include "saver/sort_records.h"
#include "settings/settings_store.h"

// Being a namespace-scope object it starts zero-filled, and OnCreate then sets its start values.
AnimationState animationState;

namespace {

// Speed 20 gives 50 * 10 = 500 ms per segment; at speed 30 or more the product is 0 or negative,
// so the period becomes MIN_DRAW_INTERVAL.
int DrawIntervalForSpeed(uint16_t speed) {
    int interval = 50 * (30 - int(speed));
    return interval <= 5 ? MIN_DRAW_INTERVAL : interval;
}

// Settings must be read before the interval is derived from them; the sixteen pens are made once
// here and reused for every figure, and the first figure starts after START_INTERVAL.
void OnCreate(HWND window) {
    AnimationState& s = animationState;
    LoadSaverStrings();
    ReadSettings();
    s.drawInterval = DrawIntervalForSpeed(settings.speed);
    SeedRandom();
    s.pi = std::acos(-1.0);
    s.currentColor = 13;
    s.stepDistance = 30;
    RECT rc;
    GetClientRect(window, &rc);
    s.tick = 0;
    s.screenWidth = rc.right - rc.left;
    s.screenHeight = rc.bottom - rc.top;
    for (int i = 0; i < PALETTE_SIZE; ++i) s.pens[i] = CreatePen(PS_SOLID, 1, ColorForIndex(i));
    s.timerActive = uint32_t(SetTimer(window, ANIMATION_TIMER_ID, START_INTERVAL, nullptr));
}

void OnDestroy(HWND window) {
    AnimationState& s = animationState;
    if (s.timerActive) KillTimer(window, ANIMATION_TIMER_ID);
    // The drawing leaves one of our pens selected in the window's own device
    // context; put the context's own pen back so every pen can be deleted.
    HDC dc = GetDC(window);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    ReleaseDC(window, dc);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        DeleteObject(s.pens[i]);
        s.pens[i] = nullptr;
    }
}

// Keeps SetTimer's result so that later phases know whether there is a timer to kill.
void RestartTimer(HWND window, UINT period) {
    animationState.timerActive = uint32_t(SetTimer(window, ANIMATION_TIMER_ID, period, nullptr));
}

// tick counts the phases of one figure: tick 1 builds it, ticks up to segmentCount draw one
// segment each, the next three flash, and later ticks are explosion steps until ExplodeStep sets
// tick back to 0, so the next tick builds a new figure. A triangle has 3 segments: ticks 1 to 3
// draw, 4 to 6 flash, 7 on explode.
void OnTimer(HWND window) {
    AnimationState& s = animationState;
    const int t = ++s.tick;
    if (t == 1) GenerateFigure(window);
    // Read only after GenerateFigure, since tick 1 sets segmentCount.
    const int last = s.segmentCount;
    if (t <= last) {
        DrawNextSegment(window);
    } else if (t == last + 1) {
        // The first flash replaces the drawing period with PHASE_INTERVAL, and sorting the
        // fragments by distance here fixes the order in which ExplodeStep erases and moves them.
        KillTimer(window, ANIMATION_TIMER_ID);
        s.timerActive = 0;
        FlashFigure(window, PEN_FLASH_RED);
        SortRecords(s.fragments, s.fragmentCount, CompareFragmentDistances);
        RestartTimer(window, PHASE_INTERVAL);
    } else if (t == last + 2) {
        FlashFigure(window, PEN_FLASH_YELLOW);
    } else if (t == last + 3) {
        FlashFigure(window, PEN_FLASH_WHITE);
    } else {
        ExplodeStep(window, t);
    }
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            OnCreate(window);
            break;
        case WM_DESTROY:
            OnDestroy(window);
            break;
        // Paints the whole client area black and returns 0 without passing the message on.
        case WM_ERASEBKGND: {
            RECT rc;
            GetClientRect(window, &rc);
            FillRect(reinterpret_cast<HDC>(wParam), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return 0;
        }
        case WM_TIMER:
            OnTimer(window);
            break;
        default:
            break;
    }
    // Create, destroy, timer and all other messages still reach DefScreenSaverProc after any
    // handling above.
    return DefScreenSaverProc(window, message, wParam, lParam);
}
