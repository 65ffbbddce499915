#pragma once
// The column and the strip's frame. Each tick paints one step only: a
// 20-row band of twelve green lines while rising, or 20 white rows above the
// new level while falling, then the frame. Nothing remembers the picture; the
// column grows and shrinks because successive steps overlap.

#include <array>
#include <cstdint>

#include "core/Canvas.h"
#include "core/Cycle.h"

namespace core {

constexpr int BandRows = 20;
// The strip's white: its background, and what a falling step paints back.
constexpr Color EraseColor = 0xFFFFFF;
constexpr Color FrameColor = 0x30D3D5;

// One colour per column x = 1 .. 12, darker to the right.
constexpr std::array<Color, 12> BandColors = {
    0x78B83C, 0x78B83C, 0x74B337, 0x6DAC32, 0x64A42A, 0x5C9922,
    0x53901A, 0x4A8712, 0x417E0B, 0x3B7704, 0x377200, 0x367200,
};
// The band's width plus one: the right edge, exclusive, of what a step paints.
constexpr int BandRight = static_cast<int>(BandColors.size()) + 1;

// Top row of the column for `level` percent of a client area `height` rows
// high: height - height * level * 0.01, worked in extended precision, rounded
// to double, then to the nearest whole number with halves going to the even
// one. May lie above 0 or below height.
std::int32_t RowOf(double level, int height);

// One step: the band under `level` while rising, the white rows above it
// while falling, then the frame.
void BandPaint(Canvas& canvas, double level, Phase phase);
void PaintFrame(Canvas& canvas);

// Does nothing; what TickAndPaint runs after painting unless told otherwise.
struct NothingMore {
    void operator()() const {}
};

// One tick of the strip, as its window runs it: the cycle's step, the new
// level painted on `canvas` in the phase that made the step, `painted()`
// (where a front end that paints off screen shows what changed), then the
// turn. An exception from painting leaves the turn for the next tick.
template <class Painted = NothingMore>
void TickAndPaint(Cycle& cycle, TickSource& timer, std::int32_t period, Canvas& canvas, Painted&& painted = {}) {
    cycle.Tick(timer, period, [&](double level) {
        BandPaint(canvas, level, cycle.Phase());
        painted();
    });
}

}  // namespace core
