// What changed in a window's pixels since they were last sent, kept per
// strip of kDamageStripRows rows as the x range of each: a slanted line
// becomes a narrow column of small rectangles, not its bounding box. The
// displays that send pixels (X11, Wayland) keep one per picture or buffer.
#ifndef KESTRANE_PLATFORM_SHARED_UNIX_DAMAGE_STRIPS_H
#define KESTRANE_PLATFORM_SHARED_UNIX_DAMAGE_STRIPS_H

#include <algorithm>
#include <vector>

#include "core/backend.h"

namespace kestrane::platform {

struct DamageStrips {
    struct Strip {
        int left = 0;
        int right = 0;  // left >= right: nothing changed
    };
    std::vector<Strip> strips;
    bool any = false;

    // Marks a rectangle of a surface `height` rows high as changed.
    void Add(int left, int top, int right, int bottom, int height);
    void Clear();
    // Calls visit(left, top, right, bottom) for every changed strip, cut to
    // a width x height surface, and forgets each as it goes.
    template <typename Visit>
    void Take(int width, int height, Visit&& visit) {
        for (size_t i = 0; i < strips.size(); ++i) {
            const int left = std::max(strips[i].left, 0), right = std::min(strips[i].right, width);
            strips[i] = Strip{};
            const int top = int(i) * kDamageStripRows, bottom = std::min(top + kDamageStripRows, height);
            if (left < right && top < bottom) visit(left, top, right, bottom);
        }
        any = false;
    }
};

}  // namespace kestrane::platform

#endif
