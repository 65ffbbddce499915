/*
 * Turns a level into a pixel row and paints one step there. The phase decides whether that step
 * draws the band downward from the row or erases upward from it.
 */
#include "core/Painter.h"

#include <cmath>
#include <limits>

namespace core {

std::int32_t RowOf(double level, int height) {
    const long double h = height;
    const auto exact = static_cast<double>(h - h * level * 0.01L);
    // nearbyint uses the default rounding mode: to nearest, halves to even.
    const double row = std::nearbyint(exact);
    // Levels stay within a few percent of 0..100; keep absurd ones defined.
    constexpr double limit = std::numeric_limits<std::int32_t>::max() / 2;
    // The negated test also catches NaN, which must not reach the cast. Half the integer range
    // leaves room to add or subtract BandRows.
    if (!(row > -limit)) return static_cast<std::int32_t>(-limit);
    if (row > limit) return static_cast<std::int32_t>(limit);
    return static_cast<std::int32_t>(row);
}

void BandPaint(Canvas& canvas, double level, Phase phase) {
    const int y = RowOf(level, canvas.ClientHeight());
    if (phase == Phase::Rising) {
        for (int x = 1; x < BandRight; ++x) {
            canvas.SetPenColor(BandColors[x - 1]);
            canvas.MoveTo(x, y);
            canvas.LineTo(x, y + BandRows);
        }
    } else {
        canvas.SetBrushColor(EraseColor);
        // With y = 200 this whitens rows 180 to 199.
        canvas.FillRect({1, y - BandRows, BandRight, y});
    }
    // Last, because a step near either end can paint over the frame's top or bottom row.
    PaintFrame(canvas);
}

void PaintFrame(Canvas& canvas) {
    const int w = canvas.ClientWidth();
    const int h = canvas.ClientHeight();
    canvas.SetPenColor(FrameColor);
    canvas.MoveTo(0, 0);
    // Each line omits its end pixel, which the next one starts on; the last ends on the first
    // one's start.
    canvas.LineTo(0, h - 1);
    canvas.LineTo(w - 1, h - 1);
    canvas.LineTo(w - 1, 0);
    canvas.LineTo(0, 0);
}

}  // namespace core
