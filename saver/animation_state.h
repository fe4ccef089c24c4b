// The whole state of the animation: one record, fixed sizes, no allocation.
#ifndef KESTRANE_SAVER_ANIMATION_STATE_H
#define KESTRANE_SAVER_ANIMATION_STATE_H

#include <windows.h>

#include <cstdint>

constexpr int MAX_SIDES = 20;
constexpr int MAX_SEGMENTS = MAX_SIDES * (MAX_SIDES - 1) / 2;  // 190
constexpr int MAX_FRAGMENTS = 2 * MAX_SEGMENTS;                // 380
constexpr UINT_PTR ANIMATION_TIMER_ID = 200;
constexpr UINT START_INTERVAL = 100;     // ms before the first figure
constexpr UINT PHASE_INTERVAL = 150;     // ms between flashes and explosion steps
constexpr int MIN_DRAW_INTERVAL = 5;     // ms, the fastest segment period
constexpr int PALETTE_SIZE = 16;
// Figures with this many corners or more are drawn in one colour
// (singleColor) instead of a colour per segment.
constexpr int SINGLE_COLOR_SIDES = 17;

struct Vertex {
    int32_t x;
    int32_t y;
};

struct Segment {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t sortKey;
    uint8_t color;
};

struct Fragment {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t distance;
    uint8_t color;
};

struct AnimationState {
    int32_t tick;
    uint32_t timerActive;
    int32_t drawInterval;
    int32_t screenWidth;
    int32_t screenHeight;
    double pi;
    int32_t currentColor;
    int32_t stepDistance;
    HPEN pens[PALETTE_SIZE];
    int32_t sides;
    int32_t centerX;
    int32_t centerY;
    uint8_t singleColor;
    int32_t presorted;
    int32_t segmentCount;
    int32_t fragmentCount;
    int32_t explosionStep;
    int32_t travel;
    Vertex vertexRing[2 * MAX_SIDES];
    Segment segments[MAX_SEGMENTS];
    Fragment fragments[MAX_FRAGMENTS];
};

// The single instance, zero-filled at start-up.
extern AnimationState animationState;

#endif
