// What a display is told to send again after drawing: every pixel a line
// changed lies inside the damage reported for it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "shared_unix/damage_strips.h"
#include "core/window.h"
#include "headless/headless_display.h"
#include "saver/random.h"
#include "subset/subset.h"

namespace {

class RecordingDisplay : public kestrane::platform::HeadlessDisplay {
public:
    RecordingDisplay(int w, int h) : HeadlessDisplay(w, h, 0), width_(w), covered_(size_t(w) * h, false) {}
    void Damage(kestrane::platform::WindowRecord&, int left, int top, int right, int bottom) override {
        for (int y = std::max(top, 0); y < bottom; ++y) {
            for (int x = std::max(left, 0); x < right && x < width_; ++x) covered_[size_t(y) * width_ + x] = true;
        }
    }
    bool WantsDamage() const override { return true; }
    void Clear() { covered_.assign(covered_.size(), false); }
    bool Covered(int x, int y) const { return covered_[size_t(y) * width_ + x]; }
    bool AnyCovered() const { return std::find(covered_.begin(), covered_.end(), true) != covered_.end(); }

private:
    int width_;
    std::vector<bool> covered_;
};

// A 400x300 window with a DC of its own on a display that records damage.
class DamageReport : public testing::Test {
protected:
    static constexpr int w = 400, h = 300;

    void SetUp() override {
        kestrane::platform::ResetPlatform();
        kestrane::platform::InstallBackend(&display);
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DamageTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "DamageTest", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                                 nullptr);
        dc = GetDC(window);
        record = kestrane::platform::FindWindowRecord(window);
    }
    void TearDown() override {
        ReleaseDC(window, dc);
        DestroyWindow(window);
        kestrane::platform::InstallBackend(nullptr);
    }

    // Runs one drawing; every pixel it changed must have been reported.
    template <typename Draw>
    void ExpectChangesReported(const char* what, int x0, int y0, int x1, int y1, Draw&& draw) {
        const std::vector<uint32_t> before = record->surface->pixels;
        display.Clear();
        draw();
        const std::vector<uint32_t>& after = record->surface->pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (before[size_t(y) * w + x] != after[size_t(y) * w + x]) {
                    ASSERT_TRUE(display.Covered(x, y)) << what << " " << x0 << "," << y0 << " - " << x1 << ","
                                                       << y1 << ": pixel " << x << "," << y << " not reported";
                }
            }
        }
    }

    RecordingDisplay display{w, h};
    HWND window = nullptr;
    HDC dc = nullptr;
    kestrane::platform::WindowRecord* record = nullptr;
};

TEST_F(DamageReport, EveryPixelALineChangesIsReported) {
    HPEN pens[2] = {CreatePen(PS_SOLID, 1, RGB(255, 255, 0)), CreatePen(PS_SOLID, 1, RGB(0, 0, 255))};
    SeedRandomWith(12345);
    for (int i = 0; i < 3000; ++i) {
        // Shallow, steep and clipped lines, some far outside the window.
        const int spread = i % 3 == 0 ? 4000 : 700;
        const int x0 = NextRandom() % spread - spread / 2 + w / 2, y0 = NextRandom() % spread - spread / 2 + h / 2;
        const int x1 = NextRandom() % spread - spread / 2 + w / 2, y1 = NextRandom() % spread - spread / 2 + h / 2;
        ExpectChangesReported("line", x0, y0, x1, y1, [&] {
            SelectObject(dc, pens[i % 2]);
            MoveToEx(dc, x0, y0, nullptr);
            LineTo(dc, x1, y1);
        });
        if (HasFatalFailure()) return;
    }
}

// Fills report only what they changed, strip by strip: whatever they
// leave out must really have kept its colour.
TEST_F(DamageReport, EveryPixelAFillChangesIsReported) {
    HBRUSH brushes[2] = {CreateSolidBrush(RGB(255, 255, 0)), CreateSolidBrush(RGB(0, 0, 255))};
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(dc, pen);
    SeedRandomWith(54321);
    for (int i = 0; i < 600; ++i) {
        // Rectangles inside, across the edges and off the window, over
        // ground that is partly their colour already and crossed by lines.
        const int x0 = NextRandom() % 600 - 100, y0 = NextRandom() % 500 - 100;
        const int x1 = x0 + NextRandom() % 300, y1 = y0 + NextRandom() % 200;
        if (i % 5 == 0) {
            MoveToEx(dc, NextRandom() % w, NextRandom() % h, nullptr);
            LineTo(dc, NextRandom() % w, NextRandom() % h);
        }
        const RECT rect{x0, y0, x1, y1};
        ExpectChangesReported("fill", x0, y0, x1, y1, [&] { FillRect(dc, &rect, brushes[(i / 3) % 2]); });
        if (HasFatalFailure()) return;
    }
}

// A fill of the whole window with the colour it has all over already
// changes nothing and sends nothing; once anything else has drawn, the next
// fill is a real one again.
TEST(Damage, AFillOfWhatIsAlreadyThereSendsNothing) {
    kestrane::platform::ResetPlatform();
    const int w = 64, h = 48;
    RecordingDisplay display(w, h);
    kestrane::platform::InstallBackend(&display);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DamageSameFillTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "DamageSameFillTest", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                  nullptr, nullptr);
    auto* record = kestrane::platform::FindWindowRecord(window);
    const RECT all{0, 0, w, h}, beyond{-5, -5, w + 5, h + 5}, part{0, 0, w, h - 1};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    auto fill = [&](const RECT& rect, HBRUSH brush) {
        HDC dc = GetDC(window);
        display.Clear();
        FillRect(dc, &rect, brush);
        ReleaseDC(window, dc);
    };
    auto line = [&](int x0, int y0, int x1, int y1) {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    };
    auto allOf = [&](uint32_t pixel) {
        return std::count(record->surface->pixels.begin(), record->surface->pixels.end(), pixel) == w * h;
    };

    fill(all, black);  // a new window is black
    EXPECT_FALSE(display.AnyCovered());
    line(3, 4, 60, 40);
    fill(beyond, black);
    EXPECT_TRUE(display.Covered(3, 4));
    EXPECT_TRUE(allOf(0));
    fill(all, black);
    EXPECT_FALSE(display.AnyCovered());
    fill(all, white);
    EXPECT_TRUE(display.Covered(0, 0) && display.Covered(w - 1, h - 1));
    EXPECT_TRUE(allOf(0xFFFFFF));
    line(10, 2, 10, 30);
    fill(all, white);
    EXPECT_TRUE(allOf(0xFFFFFF));
    // Less than all of it is no whole fill: the row left out keeps its line.
    line(0, h - 1, w, h - 1);
    fill(part, white);
    fill(all, white);
    EXPECT_TRUE(allOf(0xFFFFFF));

    DestroyWindow(window);
    DeleteObject(pen);
    kestrane::platform::InstallBackend(nullptr);
}

}  // namespace

namespace {

// What a display takes to send: each strip of 16 rows once, as the widest
// range of everything marked in it, cut to the surface.
TEST(DamageStrips, KeepsOneRangePerStripCutToTheSurface) {
    using Rect = std::vector<int>;
    kestrane::platform::DamageStrips damage;
    const int width = 100, height = 40;  // strips: rows 0-15, 16-31, 32-39
    damage.Add(10, 2, 20, 5, height);
    damage.Add(30, 14, 40, 18, height);   // the first two strips
    damage.Add(50, 50, 60, 70, height);   // below the surface
    damage.Add(70, 20, 70, 30, height);   // empty
    damage.Add(-5, 35, 500, 90, height);  // over the last strip's edges
    EXPECT_TRUE(damage.any);
    std::vector<Rect> taken;
    damage.Take(width, height, [&](int l, int t, int r, int b) { taken.push_back({l, t, r, b}); });
    EXPECT_EQ(taken, (std::vector<Rect>{{10, 0, 40, 16}, {30, 16, 40, 32}, {0, 32, 100, 40}}));
    EXPECT_FALSE(damage.any);
    taken.clear();
    damage.Take(width, height, [&](int l, int t, int r, int b) { taken.push_back({l, t, r, b}); });
    EXPECT_TRUE(taken.empty());
}

}  // namespace
