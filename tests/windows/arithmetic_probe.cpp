// Prints digests of the floating-point results the figure geometry depends
// on, so builds for different platforms can be compared. Plain C++17: the
// Windows suite runs it from both MinGW builds under Wine and from a
// native build, and compares the lines.
//
//   angles  <hex>   every corner angle of every figure the random source can
//                   make (2 to 20 corners, all 32768 start offsets), with its
//                   cosine and sine, bit for bit
//   corners <hex>   the whole-pixel corner offsets, truncated radius * cosine
//                   and radius * sine, for every radius of a 1080-line screen
//
// "angles" must agree between the 32-bit and the 64-bit Windows builds: they
// share one C library, so any difference comes from intermediate results
// kept in x87's 80 bits instead of being rounded to double. It may differ
// from the Linux build's in the last bit of a few cosines, since the C
// libraries differ; "corners", what the saver draws, must not.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The angle arithmetic of the figure's corner ring, step for step.
constexpr double ANGLE_SPREAD = 3.051850947599719e-05;
constexpr int MIN_SIDES = 2;
constexpr int MAX_SIDES = 20;
constexpr int RANDOM_VALUES = 32768;
// FigureRadius for a screen height of 1080: 2 * 529 / 3 up to that plus 176.
constexpr int MIN_RADIUS = 352;
constexpr int MAX_RADIUS = 528;

struct Digest {
    uint64_t value = 1469598103934665603ull;  // FNV-1a
    void Add(uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
    void Add(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Add(bits);
    }
};

}  // namespace

int main() {
    // volatile: the compiler must not fold the arithmetic at build time,
    // where it would be the build machine's, not the target's.
    volatile double minusOne = -1.0;
    const double pi = std::acos(minusOne);
    const double fullTurn = pi + pi;
    Digest angles;
    Digest corners;
    angles.Add(pi);
    for (int sides = MIN_SIDES; sides <= MAX_SIDES; ++sides) {
        const double angleStep = (pi + pi) / sides;
        for (int r = 0; r < RANDOM_VALUES; ++r) {
            const double startAngle = (r * angleStep) * ANGLE_SPREAD;
            for (int i = 0; i < sides; ++i) {
                double angle = i * angleStep + startAngle;
                while (angle > fullTurn) angle = angle - fullTurn;
                const double c = std::cos(angle);
                const double s = std::sin(angle);
                angles.Add(angle);
                angles.Add(c);
                angles.Add(s);
                uint64_t offsets = 0;
                for (int radius = MIN_RADIUS; radius <= MAX_RADIUS; ++radius) {
                    offsets = offsets * 31 + uint32_t(int32_t(radius * c));
                    offsets = offsets * 31 + uint32_t(int32_t(radius * s));
                }
                corners.Add(offsets);
            }
        }
    }
    std::printf("angles %016llx\n", static_cast<unsigned long long>(angles.value));
    std::printf("corners %016llx\n", static_cast<unsigned long long>(corners.value));
    return 0;
}
