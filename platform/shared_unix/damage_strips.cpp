/*
 * Keeps, per strip of kDamageStripRows rows, the union of the x ranges marked changed; Add sizes
 * the vector from its first call's height and widens strips, Clear empties them in place.
 */
#include "shared_unix/damage_strips.h"

namespace kestrane::platform {

void DamageStrips::Add(int left, int top, int right, int bottom, int height) {
    if (left >= right) return;
    if (strips.empty()) strips.resize(size_t((height + kDamageStripRows - 1) / kDamageStripRows));
    top = std::max(top, 0);
    bottom = std::min(bottom, height);
    // Rows are clipped to the surface first, so a rectangle reaching past `height` touches only
    // existing strips.
    for (int i = top / kDamageStripRows; i * kDamageStripRows < bottom; ++i) {
        Strip& s = strips[size_t(i)];
        if (s.left >= s.right) {
            s.left = left;
            s.right = right;
        } else {
            s.left = std::min(s.left, left);
            s.right = std::max(s.right, right);
        }
        any = true;
    }
}

void DamageStrips::Clear() {
    for (Strip& s : strips) s = Strip{};
    any = false;
}

}  // namespace kestrane::platform
