// The memory canvas draws by the window's rules: end-exclusive lines and
// fills, clipped to the client area for any int coordinates.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>

#include "tests/unit/CoreHarness.h"

namespace halora_test {
namespace {

// Checks a memory canvas by its pixels. Each case in the table draws one line or fill on a fresh
// 10 x 8 canvas, and every pixel is then compared with a rectangle of expected ink, with white
// required everywhere else. A second test covers the calls that must throw. The ink colour only
// has to differ from white, so that a drawn pixel can be told from an untouched one.
constexpr Color kInk = 0x010203;

struct DrawCase {
    const char* what;
    std::function<void(core::Canvas&)> draw;
    // Already clipped to the canvas, so it can be smaller than the shape drawn.
    core::Rect inked;  // the pixels expected in ink: [Left, Right) x [Top, Bottom)
};

// The pixel at (x0, y0) is inked and the one at (x1, y1) is not, so swapping the ends shifts the
// result by one pixel: rows 1 to 5 downwards ink 1 .. 4, but 5 to 1 upwards ink 5 .. 2.
void Line(core::Canvas& c, int x0, int y0, int x1, int y1) {
    c.SetPenColor(kInk);
    c.MoveTo(x0, y0);
    c.LineTo(x1, y1);
}

void Fill(core::Canvas& c, core::Rect r) {
    c.SetBrushColor(kInk);
    c.FillRect(r);
}

TEST(MemoryCanvas, EndExclusiveAndClippedForAnyCoordinates) {
    // Left equals Right, so no x passes the test below and the whole canvas must stay white.
    const core::Rect none{0, 0, 0, 0};
    const DrawCase cases[] = {
        {"line down", [](core::Canvas& c) { Line(c, 2, 1, 2, 5); }, {2, 1, 3, 5}},
        {"line up", [](core::Canvas& c) { Line(c, 2, 5, 2, 1); }, {2, 2, 3, 6}},
        {"line right", [](core::Canvas& c) { Line(c, 1, 2, 6, 2); }, {1, 2, 6, 3}},
        {"line left", [](core::Canvas& c) { Line(c, 6, 2, 1, 2); }, {2, 2, 7, 3}},
        {"line of no length", [](core::Canvas& c) { Line(c, 3, 3, 3, 3); }, none},
        {"row from INT_MIN to INT_MAX", [](core::Canvas& c) { Line(c, INT_MIN, 3, INT_MAX, 3); }, {0, 3, 10, 4}},
        {"row from INT_MAX to INT_MIN", [](core::Canvas& c) { Line(c, INT_MAX, 3, INT_MIN, 3); }, {0, 3, 10, 4}},
        {"column from INT_MIN to INT_MAX", [](core::Canvas& c) { Line(c, 4, INT_MIN, 4, INT_MAX); }, {4, 0, 5, 8}},
        {"column from INT_MAX to INT_MIN", [](core::Canvas& c) { Line(c, 4, INT_MAX, 4, INT_MIN); }, {4, 0, 5, 8}},
        {"column left of the area", [](core::Canvas& c) { Line(c, -1, 0, -1, 8); }, none},
        {"column right of the area", [](core::Canvas& c) { Line(c, 10, 0, 10, 8); }, none},
        {"column ending above the area", [](core::Canvas& c) { Line(c, 3, INT_MIN, 3, 0); }, none},
        {"column starting below the area", [](core::Canvas& c) { Line(c, 3, 8, 3, INT_MAX); }, none},
        {"fill everything", [](core::Canvas& c) { Fill(c, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}); }, {0, 0, 10, 8}},
        {"fill over the top-left corner", [](core::Canvas& c) { Fill(c, {-5, -5, 3, 2}); }, {0, 0, 3, 2}},
        {"fill over the bottom-right corner", [](core::Canvas& c) { Fill(c, {8, 6, INT_MAX, INT_MAX}); },
         {8, 6, 10, 8}},
        {"fill far right", [](core::Canvas& c) { Fill(c, {INT_MAX - 1, 0, INT_MAX, 8}); }, none},
        {"fill far left", [](core::Canvas& c) { Fill(c, {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1}); }, none},
        {"fill inverted", [](core::Canvas& c) { Fill(c, {5, 5, 2, 2}); }, none},
        {"fill from INT_MAX to INT_MIN", [](core::Canvas& c) { Fill(c, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}); },
         none},
        {"fill at the width and height", [](core::Canvas& c) { Fill(c, {10, 8, 20, 20}); }, none},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new canvas for each case keeps earlier ink out of the comparison. The table relies on
        // this size: column 10 and row 8 are the first ones outside.
        core::MemoryCanvas canvas(10, 8);
        c.draw(canvas);
        EXPECT_TRUE(PictureIs(canvas, [&](int x, int y) {
            const bool in = x >= c.inked.Left && x < c.inked.Right && y >= c.inked.Top && y < c.inked.Bottom;
            return in ? kInk : White;
        }));
    }
}

TEST(MemoryCanvas, RefusesSlantedLinesAndPixelsOutside) {
    core::MemoryCanvas canvas(10, 8);
    canvas.MoveTo(1, 1);
    // Both x and y change from (1, 1), so the line is neither a row nor a column.
    EXPECT_THROW(canvas.LineTo(3, 4), std::invalid_argument);
    EXPECT_THROW(canvas.Pixel(10, 0), std::out_of_range);
    EXPECT_THROW(canvas.Pixel(0, -1), std::out_of_range);
    // The last pixel inside, next to the limits refused above.
    EXPECT_EQ(canvas.Pixel(9, 7), White);
}

}  // namespace
}  // namespace halora_test
