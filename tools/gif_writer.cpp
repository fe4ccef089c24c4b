/*
 * Turns a stream of screen snapshots into GIF frames. Open writes the header with a fixed
 * sixteen-colour global table. Show reduces each snapshot to palette indices and keeps it pending
 * until a different picture arrives. Emit writes the pending picture with the time it was on
 * screen, holding only the rectangle that differs from written_, the picture a viewer already
 * shows. Frames are never disposed, so each one draws over the last. Close writes the last pending
 * picture, and the destructor closes a file that Close never reached.
 */
#include "tools/gif_writer.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The saver's palette, in its own order, so index i is palette colour i.
const uint32_t kPalette[16] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// Maps a 0x00RRGGBB pixel to a palette index: an exact match if there is one, otherwise the entry
// with the smallest squared distance over red, green and blue; the strict comparison keeps the
// lower index on a tie.
uint8_t IndexOf(uint32_t pixel) {
    // Exact colours first: the saver draws nothing else.
    for (uint8_t i = 0; i < 16; ++i) {
        if (kPalette[i] == pixel) return i;
    }
    uint8_t best = 0;
    long bestDistance = -1;
    for (uint8_t i = 0; i < 16; ++i) {
        long dr = long((pixel >> 16) & 0xFF) - long((kPalette[i] >> 16) & 0xFF);
        long dg = long((pixel >> 8) & 0xFF) - long((kPalette[i] >> 8) & 0xFF);
        long db = long(pixel & 0xFF) - long(kPalette[i] & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

GifWriter::~GifWriter() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

std::string GifWriter::Open(const std::string& path, int screenWidth, int screenHeight, const Options& options) {
    options_ = options;
    // A scale below 1 would divide by zero or give negative sizes, so it counts as 1.
    if (options_.scale < 1) options_.scale = 1;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    // Rounded up, so a partial block at the edge still gets a pixel: 1024 wide at scale 3 gives
    // (1024 + 2) / 3 = 342.
    width_ = (screenWidth + options_.scale - 1) / options_.scale;
    height_ = (screenHeight + options_.scale - 1) / options_.scale;
    if (width_ <= 0 || height_ <= 0) return "the screen has no pixels";
    if (width_ > 65535 || height_ > 65535) return "the picture is too large for a GIF";
    // Opened here rather than by giflib, which would make the file private
    // to its owner; the umask decides as for any other file we write.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    int error = 0;
    gif_ = EGifOpenFileHandle(fd, &error);
    if (!gif_) {
        close(fd);
        return GifErrorString(error) ? GifErrorString(error) : "cannot open the file";
    }
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i) {
        colors[i].Red = GifByteType(kPalette[i] >> 16);
        colors[i].Green = GifByteType(kPalette[i] >> 8);
        colors[i].Blue = GifByteType(kPalette[i]);
    }
    ColorMapObject* map = GifMakeMapObject(16, colors);
    // true selects GIF89, which the graphics control and application extensions written here and
    // in Emit need.
    EGifSetGifVersion(gif_, true);
    bool ok = EGifPutScreenDesc(gif_, width_, height_, 4, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever.
    const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, sizeof netscape, netscape) == GIF_OK &&
         EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) return GifErrorString(gif_->Error) ? GifErrorString(gif_->Error) : "cannot write the header";
    // 0xFF is no palette index (those run 0 to 15), so every pixel of the first frame differs from
    // it.
    written_.assign(size_t(width_) * height_, 0xFF);  // nothing shown yet: the first frame is whole
    return {};
}

void GifWriter::Reduce(const uint32_t* screen, std::vector<uint8_t>* out) const {
    out->resize(size_t(width_) * height_);
    const int s = options_.scale;
    if (s == 1) {
        for (size_t i = 0; i < out->size(); ++i) (*out)[i] = IndexOf(screen[i]);
        return;
    }
    // A block shows its first lit pixel, so one-pixel lines stay visible
    // when the picture shrinks.
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            uint32_t lit = 0;
            // Both loops stop at the screen's edge, so the last row and column of blocks may cover
            // fewer pixels; the outer loop also stops at the first non-zero pixel, and a block
            // with none stays 0.
            for (int dy = 0; dy < s && !lit && y * s + dy < screenHeight_; ++dy) {
                const uint32_t* row = screen + size_t(y * s + dy) * screenWidth_;
                for (int dx = 0; dx < s && x * s + dx < screenWidth_; ++dx) {
                    if (row[x * s + dx]) {
                        lit = row[x * s + dx];
                        break;
                    }
                }
            }
            (*out)[size_t(y) * width_ + x] = IndexOf(lit);
        }
    }
}

void GifWriter::Show(const uint32_t* screen, uint64_t atMs) {
    if (!gif_ || Full()) return;
    Reduce(screen, &scratch_);
    // The same picture again only lengthens the pending one.
    if (havePending_ && scratch_ == pending_) return;
    // With minFrameMs 20: A at 0, then B at 10 replaces A but keeps start 0; C at 30 writes B for
    // 30 ms and leaves C pending from 30.
    if (havePending_ && atMs - pendingStartMs_ >= uint64_t(options_.minFrameMs)) {
        Emit(atMs);
        pendingStartMs_ = atMs;
    } else if (!havePending_) {
        pendingStartMs_ = atMs;
    }
    // A picture shorter than a viewer can show gives way to the next one.
    pending_.swap(scratch_);
    havePending_ = true;
}

void GifWriter::Emit(uint64_t endMs) {
    if (Full() || !error_.empty()) return;
    // Delays from absolute times: the remainders carry over.
    const uint64_t delay = endMs / 10 - pendingStartMs_ / 10;
    // Bounding box of the pixels where pending_ differs from written_; rows equal by memcmp are
    // skipped, and right stays -1 when nothing differs.
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        const uint8_t* a = &pending_[size_t(y) * width_];
        const uint8_t* b = &written_[size_t(y) * width_];
        if (std::memcmp(a, b, size_t(width_)) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        for (int x = 0; x < width_; ++x) {
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    if (right < 0) {  // unchanged picture: a one-pixel frame carries the delay
        left = top = right = bottom = 0;
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    // The delay field holds 16 bits, so longer stays are capped at 65535 hundredths.
    gcb.DelayTime = int(std::min<uint64_t>(delay, 65535));
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    const int w = right - left + 1, h = bottom - top + 1;
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) == GIF_OK;
    for (int y = top; ok && y <= bottom; ++y) {
        ok = EGifPutLine(gif_, &pending_[size_t(y) * width_ + left], w) == GIF_OK;
    }
    // written_ is left as it was, and error_ makes every later Emit return at once; Close reports
    // it.
    if (!ok) {
        error_ = GifErrorString(gif_->Error) ? GifErrorString(gif_->Error) : "write failed";
        return;
    }
    for (int y = top; y <= bottom; ++y) {
        std::copy_n(&pending_[size_t(y) * width_ + left], w, &written_[size_t(y) * width_ + left]);
    }
    ++framesWritten_;
}

std::string GifWriter::Close(uint64_t atMs) {
    if (!gif_) return error_.empty() ? "not open" : error_;
    // A picture that started at atMs or later would get no time on screen, so it is not written.
    if (havePending_ && atMs > pendingStartMs_) Emit(atMs);
    int error = 0;
    bool ok = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    if (!error_.empty()) return error_;
    if (!ok) return GifErrorString(error) ? GifErrorString(error) : "cannot close the file";
    return {};
}
