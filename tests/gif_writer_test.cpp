// The animated GIF writer: exact palette, delays that add up, merged short
// pictures, shrinking that keeps thin lines.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/gif_writer.h"

namespace {

// Decoded contents of a written GIF, built by giflib for comparison.
struct Decoded {
    std::vector<int> delays;  // hundredths of a second
    std::vector<uint32_t> palette;
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint8_t>> frames;  // whole pictures after each frame
};

// Each image is drawn onto one persistent picture, starting from index 0, before being copied out.
// Every frame therefore holds the whole screen, even when an image covers only part of it.
Decoded Decode(const std::string& path) {
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr);
    if (!gif) return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        d.palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    std::vector<uint8_t> picture(size_t(d.width) * d.height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        // The delay comes from each image's graphics control block, in hundredths of a second.
        DGifSavedExtensionToGCB(gif, i, &gcb);
        d.delays.push_back(gcb.DelayTime);
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                picture[size_t(desc.Top + y) * d.width + desc.Left + x] = image.RasterBits[size_t(y) * desc.Width + x];
            }
        }
        d.frames.push_back(picture);
    }
    DGifCloseFile(gif, &error);
    return d;
}

class GifWriterTest : public ::testing::Test {
protected:
    // The process id in the path keeps parallel test runs from sharing a file.
    void SetUp() override { path_ = "/tmp/kestrane-gif-test-" + std::to_string(getpid()) + ".gif"; }
    void TearDown() override { unlink(path_.c_str()); }
    std::string path_;
};

TEST_F(GifWriterTest, PaletteIsTheSaversSixteenColoursAndDelaysAddUp) {
    GifWriter gif;
    // Open returns an empty string on success and an error text otherwise.
    ASSERT_EQ(gif.Open(path_, 4, 2, GifWriter::Options{}), "");
    std::vector<uint32_t> screen(8, 0);
    uint64_t t = 0;
    // Pictures of 25 ms each: 2.5 hundredths, which a careless writer
    // would round to 2 or 3 every time.
    for (int i = 0; i < 40; ++i, t += 25) {
        screen[i % 8] = i % 2 ? 0xFF0000 : 0x00FFFF;
        gif.Show(screen.data(), t);
    }
    ASSERT_EQ(gif.Close(t), "");
    Decoded d = Decode(path_);
    // The writer's fixed sixteen-colour table, in index order.
    const std::vector<uint32_t> palette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                           0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                           0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    EXPECT_EQ(d.palette, palette);
    int total = 0;
    for (int delay : d.delays) total += delay;
    EXPECT_EQ(total, 100);  // 40 x 25 ms
    // At i = 39, pixel 39 % 8 = 7 is set to red (odd i), and red is palette index 12.
    EXPECT_EQ(d.frames.back()[7], 12) << "the last picture's last pixel is red";
}

// The first picture appears at 0 and eight more at 105..140. Pictures only 5 ms apart must merge
// so no delay falls under 2 hundredths, while the total still reaches the 1000 ms close, that is
// 100.
TEST_F(GifWriterTest, PicturesShorterThanAViewerShowsMergeIntoTheNext) {
    GifWriter gif;
    ASSERT_EQ(gif.Open(path_, 2, 1, GifWriter::Options{}), "");
    std::vector<uint32_t> screen(2, 0);
    gif.Show(screen.data(), 0);
    for (int i = 1; i <= 8; ++i) {  // a new picture every 5 ms
        screen[i % 2] = i % 2 ? 0xFFFFFF : 0xFFFF00;
        gif.Show(screen.data(), uint64_t(100 + 5 * i));
    }
    ASSERT_EQ(gif.Close(1000), "");
    Decoded d = Decode(path_);
    int total = 0;
    for (int delay : d.delays) {
        EXPECT_GE(delay, 2);
        total += delay;
    }
    EXPECT_EQ(total, 100);
}

TEST_F(GifWriterTest, ShrinkingKeepsOnePixelLines) {
    GifWriter gif;
    GifWriter::Options options;
    options.scale = 4;
    // Scale 4 turns 10×8 into 3×2, so a partial column block still yields a pixel.
    ASSERT_EQ(gif.Open(path_, 10, 8, options), "");
    std::vector<uint32_t> screen(80, 0);
    for (int x = 0; x < 10; ++x) screen[5 * 10 + x] = 0x00FF00;  // a horizontal line on row 5
    gif.Show(screen.data(), 0);
    ASSERT_EQ(gif.Close(100), "");
    Decoded d = Decode(path_);
    ASSERT_EQ(d.width, 3);
    ASSERT_EQ(d.height, 2);
    // Row 5 falls in the second output row, covering source rows 4..7. That row turns fully green
    // (index 10) even though the line fills only one of its four source rows.
    const std::vector<uint8_t> expected = {0, 0, 0, 10, 10, 10};
    EXPECT_EQ(d.frames.back(), expected);
}

TEST_F(GifWriterTest, FrameLimitAndBadPaths) {
    GifWriter gif;
    GifWriter::Options options;
    // With a limit of 3, only three of the ten alternating pictures reach the file.
    options.frameLimit = 3;
    ASSERT_EQ(gif.Open(path_, 1, 1, options), "");
    std::vector<uint32_t> screen(1, 0);
    for (int i = 0; i < 10; ++i) {
        screen[0] = i % 2 ? 0xFF0000 : 0x0000FF;
        gif.Show(screen.data(), uint64_t(i) * 100);
    }
    ASSERT_EQ(gif.Close(1000), "");
    EXPECT_EQ(Decode(path_).delays.size(), 3u);

    GifWriter bad;
    EXPECT_NE(bad.Open("/nonexistent-folder/x.gif", 4, 4, GifWriter::Options{}), "");
    GifWriter empty;
    // A zero-sized screen is rejected at Open, as is a path in a folder that does not exist.
    EXPECT_NE(empty.Open(path_, 0, 0, GifWriter::Options{}), "");
}

}  // namespace
