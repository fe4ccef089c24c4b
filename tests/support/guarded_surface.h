// A pixel buffer inside a guard frame (a row above and below, padding after
// every row so the stride exceeds the width): a write outside the surface,
// or one that gets the stride wrong, shows up in the guard.
#ifndef KESTRANE_TESTS_GUARDED_SURFACE_H
#define KESTRANE_TESTS_GUARDED_SURFACE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gdi/raster.h"

class GuardedSurface {
public:
    static constexpr uint32_t kGuard = 0xdeadbeef;

    // Guard rows above and below, and `padding` guard pixels past the end
    // of every row (0: the rows are one block, as a display's own are).
    GuardedSurface(int width, int height, uint32_t background, int padding = 3)
        : width_(width), height_(height), stride_(width + padding),
          buffer_(static_cast<size_t>(stride_) * (height + 2), kGuard) {
        for (int y = 0; y < height; ++y) std::fill_n(&buffer_[Index(0, y)], width, background);
    }

    kestrane::gdi::Surface surface() { return kestrane::gdi::Surface{width_, height_, &buffer_[Index(0, 0)], stride_}; }
    uint32_t at(int x, int y) const { return buffer_[Index(x, y)]; }
    int width() const { return width_; }
    int height() const { return height_; }

    bool GuardsIntact() const {
        for (size_t i = 0; i < buffer_.size(); ++i) {
            const int row = static_cast<int>(i / stride_) - 1;
            const int col = static_cast<int>(i % stride_);
            const bool inside = row >= 0 && row < height_ && col < width_;
            if (!inside && buffer_[i] != kGuard) return false;
        }
        return true;
    }

    bool operator==(const GuardedSurface& o) const { return buffer_ == o.buffer_; }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y + 1) * stride_ + static_cast<size_t>(x); }

    int width_, height_, stride_;
    std::vector<uint32_t> buffer_;
};

#endif
