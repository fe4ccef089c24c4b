// The settings dialog natively on a real KWin: a fixed-size toplevel titled
// "Kestrane Screen Saver" with our own caption and frame, exactly as the
// headless display draws it at scale 1, and at 1.5 drawn at 2 and shown at
// its logical size; it keeps what the mouse and the keyboard do with it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "kwin_test.h"
#include "support/e2e/headless_dialog.h"

namespace kdetest {
namespace {

constexpr char kTitle[] = "Kestrane Screen Saver";

class KWinDialog : public KWinTest {
protected:
    // The dialog's window once KWin has placed it and it shows the same
    // picture twice in a row, its blue caption among it.
    KWinWindow OpenDialog(Process& program) {
        EXPECT_TRUE(WaitForWindows(program, 1, milliseconds(5000))) << "no dialog; stderr:\n" << program.Stderr();
        KWinWindow last{};
        Image lastPicture;
        for (int i = 0; i < 40; ++i) {
            const std::vector<KWinWindow> windows = WindowsOf(program);
            if (windows.size() != 1) break;
            const KWinWindow w = windows[0];
            Image picture = ScreenshotOf(w.x, w.y, w.width, w.height);
            if (w.x == last.x && w.y == last.y && w.width == last.width && picture == lastPicture &&
                e2e::CountColoured(picture) > 0) {
                return w;
            }
            last = w;
            lastPicture = std::move(picture);
            std::this_thread::sleep_for(milliseconds(100));
        }
        ADD_FAILURE() << "the dialog did not settle";
        return last;
    }
    // A click at x,y of the window, in logical units.
    void ClickAt(const KWinWindow& w, int x, int y) {
        MovePointerTo(w.x + x, w.y + y);
        Click();
    }
};

TEST_F(KWinDialog, IsAFixedSizeToplevelLookingAsTheHeadlessDisplayDrawsIt) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(26);
    auto program = Launch({"/c"});
    const KWinWindow w = OpenDialog(*program);
    const e2e::DialogPicture expected = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    EXPECT_EQ(w.caption, kTitle);
    EXPECT_EQ(w.width, expected.width);
    EXPECT_EQ(w.height, expected.height);
    EXPECT_FALSE(w.fullScreen);
    EXPECT_TRUE(w.active);
    EXPECT_EQ(w.minWidth, w.width);
    EXPECT_EQ(w.maxWidth, w.width);
    EXPECT_EQ(w.minHeight, w.height);
    EXPECT_EQ(w.maxHeight, w.height);
    const Image picture = ScreenshotOf(w.x, w.y, w.width, w.height);
    SaveScreenshot("kde-dialog-scale1.png", picture);
    EXPECT_TRUE(picture == (Image{expected.width, expected.height, expected.pixels}))
        << "the dialog on KWin differs from the headless one";
    Keys({"Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

// How far a picture of the dialog at 1.5 is, on average per colour channel,
// from the headless dialog drawn `texels` times over (each of its pixels
// `texels` x `texels` texels) and shown at 1.5 device pixels a logical unit
// with bilinear filtering, as a compositor shows a scaled buffer; texels 0
// stands for a nearest-neighbour enlargement instead. The window can sit
// between device pixels: the nearest of a few sub-pixel offsets counts.
double DistanceFromModel(const Image& shot, const e2e::DialogPicture& d, int texels) {
    const auto channel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, d.width - 1);
        y = std::clamp(y, 0, d.height - 1);
        return int((d.pixels[size_t(y) * size_t(d.width) + size_t(x)] >> (16 - 8 * c)) & 0xFF);
    };
    double best = 1e9;
    for (double ox = -0.5; ox <= 0.5; ox += 0.25) {
        for (double oy = -0.5; oy <= 0.5; oy += 0.25) {
            double sum = 0;
            for (int y = 0; y < shot.height; ++y) {
                for (int x = 0; x < shot.width; ++x) {
                    // The device pixel's centre in the dialog's logical units.
                    const double lx = (x + 0.5 + ox) / 1.5, ly = (y + 0.5 + oy) / 1.5;
                    for (int c = 0; c < 3; ++c) {
                        double model;
                        if (texels == 0) {
                            model = channel(int(std::floor(lx)), int(std::floor(ly)), c);
                        } else {
                            const double u = lx * texels - 0.5, v = ly * texels - 0.5;
                            const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                            const double fu = u - u0, fv = v - v0;
                            const auto texel = [&](int tu, int tv) {
                                return channel(int(std::floor(double(tu) / texels)), int(std::floor(double(tv) / texels)), c);
                            };
                            model = (1 - fu) * (1 - fv) * texel(u0, v0) + fu * (1 - fv) * texel(u0 + 1, v0) +
                                    (1 - fu) * fv * texel(u0, v0 + 1) + fu * fv * texel(u0 + 1, v0 + 1);
                        }
                        sum += std::abs(int((shot.At(x, y) >> (16 - 8 * c)) & 0xFF) - model);
                    }
                }
            }
            best = std::min(best, sum / (3.0 * shot.width * shot.height));
        }
    }
    return best;
}

// At 1.5 the dialog keeps its logical size (1.5 times its pixels on the
// screen), its buffer twice its size shown through a viewport: KWin shrinks
// that to the output, and the picture is nearer that than the blocky
// nearest-neighbour enlargement or the blur of a buffer at scale 1 enlarged.
TEST_F(KWinDialog, AtScale1_5ItIsDrawnAtTwoAndShownAtItsLogicalSize) {
    ASSERT_NO_FATAL_FAILURE(StartKWin(1, 1.5));
    WriteSpeed(26);
    auto program = Launch({"/c"}, {"WAYLAND_DEBUG=1"});
    const KWinWindow w = OpenDialog(*program);
    const e2e::DialogPicture d = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    EXPECT_EQ(w.width, d.width);
    EXPECT_EQ(w.height, d.height);
    const Image shot = ScreenshotOf(w.x, w.y, w.width, w.height);
    SaveScreenshot("kde-dialog-scale1.5.png", shot);
    EXPECT_EQ(shot.width, int(std::ceil(d.width * 1.5)));
    EXPECT_EQ(shot.height, int(std::ceil(d.height * 1.5)));
    const std::string log = program->Stderr();
    const std::string size = std::to_string(d.width * 2) + ", " + std::to_string(d.height * 2) + ", ";
    EXPECT_NE(log.find("create_buffer(new id wl_buffer@"), std::string::npos);
    EXPECT_NE(log.find(", 0, " + size), std::string::npos) << "no buffer of twice the dialog's size";
    EXPECT_NE(log.find("set_destination(" + std::to_string(d.width) + ", " + std::to_string(d.height) + ")"),
              std::string::npos)
        << "the viewport does not show it at its logical size";
    const double drawnAtTwo = DistanceFromModel(shot, d, 2);
    const double drawnAtOne = DistanceFromModel(shot, d, 1);
    const double nearest = DistanceFromModel(shot, d, 0);
    EXPECT_LT(drawnAtTwo, drawnAtOne) << "drawn at 2: " << drawnAtTwo << ", at 1: " << drawnAtOne;
    EXPECT_LT(drawnAtTwo, nearest) << "drawn at 2: " << drawnAtTwo << ", nearest neighbour: " << nearest;
    Keys({"Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

// The clicks land where the arrow is at 1.5 too: pointer positions come in
// logical units, the dialog's own.
class KWinDialogScaled : public KWinDialog, public ::testing::WithParamInterface<double> {};

TEST_P(KWinDialogScaled, ThreeClicksOnTheRightArrowAndEnterStore29) {
    ASSERT_NO_FATAL_FAILURE(StartKWin(1, GetParam()));
    WriteSpeed(26);
    auto program = Launch({});
    const KWinWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    for (int i = 0; i < 3; ++i) {
        ClickAt(w, layout.rightArrowX, layout.rightArrowY);
        std::this_thread::sleep_for(milliseconds(100));
    }
    Keys({"Return"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status) << "Enter did not close the dialog";
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), "Speed=29\n");
}

INSTANTIATE_TEST_SUITE_P(KWin, KWinDialogScaled, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("Scale1") : std::string("Scale1_5");
                         });

TEST_F(KWinDialog, EscapeLeavesTheFileAsItWas) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(12);
    const std::string before = SettingsText();
    auto program = Launch({"/c"});
    const KWinWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 12);
    ClickAt(w, layout.rightArrowX, layout.rightArrowY);
    Keys({"Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
    EXPECT_EQ(SettingsText(), before);
}

// The About button opens the About box, a toplevel of its own with the
// dialog its parent; it goes with Enter and the dialog stays.
TEST_F(KWinDialog, TheAboutBoxOpensAndCloses) {
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    WriteSpeed(26);
    auto program = Launch({});
    const KWinWindow w = OpenDialog(*program);
    const e2e::DialogPicture layout = e2e::HeadlessSettingsDialog(kWidth, kHeight, 26);
    ClickAt(w, layout.aboutX, layout.aboutY);
    ASSERT_TRUE(WaitForWindows(*program, 2, milliseconds(3000))) << "no About box";
    bool about = false;
    for (const KWinWindow& box : WindowsOf(*program)) about = about || box.caption == "Kestrane";
    EXPECT_TRUE(about) << "the second window is not the About box";
    std::this_thread::sleep_for(milliseconds(300));  // its first picture
    SaveScreenshot("kde-about.png", Screenshot());
    Keys({"Return"});
    EXPECT_TRUE(WaitForWindows(*program, 1, milliseconds(3000))) << "the About box stays";
    EXPECT_TRUE(program->Running());
    Keys({"Escape"});
    auto status = program->WaitForExit(milliseconds(3000));
    ASSERT_TRUE(status);
    EXPECT_TRUE(e2e::ExitedWith(*status, 0)) << e2e::DescribeStatus(*status);
}

}  // namespace
}  // namespace kdetest

