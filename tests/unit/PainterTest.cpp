// The column painter: rows from levels, one step's pixels, the frame, and the
// strip as a real run of the cycle leaves it after each tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/CoreHarness.h"

namespace halora_test {
namespace {

constexpr core::Phase Rising = core::Phase::Rising;
constexpr core::Phase Falling = core::Phase::Falling;

// Whatever was on the strip before a step; neither white nor a band colour.
constexpr Color kOld = 0x123456;

// Rows of the 27 rising ticks of a breath and of the 33 falling ticks at
// period 4 (interval 50, H 400).
const std::vector<int> kRisingRows = {385, 369, 354, 338, 323, 308, 292, 277, 262, 246, 231, 215, 200, 185,
                                      169, 154, 138, 123, 108, 92,  77,  62,  46,  31,  15,  0,   -15};
const std::vector<int> kFallingRows4 = {-3,  10,  23,  35,  48,  61,  73,  86,  99,  111, 124,
                                        137, 149, 162, 174, 187, 200, 212, 225, 238, 250, 263,
                                        276, 288, 301, 314, 326, 339, 352, 364, 377, 390, 402};

// ---------------------------------------------------------------------------
// Level to row.

struct RowCase {
    double level;
    int height;
    int row;
};

TEST(RowOf, RoundsToNearestWithHalvesToEven) {
    const RowCase cases[] = {
        {0.375, 400, 398},                // 398.5
        {0.625, 400, 398},                // 397.5
        {103.875, 400, -16},              // -15.5
        {50, 400, 200},
        {100, 400, 0},
        {0, 400, 400},
        {103.84615384615378, 400, -15},   // the peak of every rise
        {105, 400, -20},
        {-0.58438818565401, 400, 402},    // the end of a fall at period 4
        {50, 14, 7},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", H " << c.height);
        EXPECT_EQ(core::RowOf(c.level, c.height), c.row);
    }
}

TEST(RowOf, RowsOfOneBreathAtPeriod4) {
    CoreRun run(4);
    run.Start();
    std::vector<int> rising, falling;
    for (const Painted& p : run.Breath())
        (p.phase == Rising ? rising : falling).push_back(core::RowOf(p.level, 400));
    EXPECT_EQ(rising, kRisingRows);
    EXPECT_EQ(falling, kFallingRows4);
}

// ---------------------------------------------------------------------------
// One step on a strip that holds an old picture: a rising band covers rows
// top .. top + 19 of columns 1 .. 12, a falling step whitens rows top - 20 ..
// top - 1 of them, nothing else inside changes, and the border ends framed.

struct StepCase {
    const char* name;
    double level;
    core::Phase phase;
    int width;
    int top;  // the row of `level` at H 400
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class OneStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(OneStep, PaintsItsRowsThenTheFrame) {
    const StepCase& c = GetParam();
    ASSERT_EQ(core::RowOf(c.level, 400), c.top);
    core::MemoryCanvas canvas(c.width, 400, kOld);
    core::BandPaint(canvas, c.level, c.phase);
    EXPECT_TRUE(PictureIs(canvas, [&](int x, int y) -> Color {
        if (OnBorder(canvas, x, y)) return FrameColor;
        if (x > 12) return kOld;
        if (c.phase == Rising && y >= c.top && y < c.top + 20) return BandColor(x);
        if (c.phase == Falling && y >= c.top - 20 && y < c.top) return White;
        return kOld;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OneStep,
    ::testing::Values(StepCase{"RisingFirstStep", 50.0 / 13, Rising, 14, 385},
                      StepCase{"RisingHalf", 50, Rising, 14, 200},
                      StepCase{"RisingFullCoversRow0", 100, Rising, 14, 0},
                      StepCase{"RisingPeakPartlyAbove", 103.84615384615378, Rising, 14, -15},
                      StepCase{"Rising105WhollyAbove", 105, Rising, 14, -20},
                      StepCase{"RisingEmptyWhollyBelow", 0, Rising, 14, 400},
                      StepCase{"RisingCoversRow399", 2.5, Rising, 14, 390},
                      StepCase{"FallingHalf", 50, Falling, 14, 200},
                      StepCase{"FallingAfterPeakWhollyAbove", 100.68, Falling, 14, -3},
                      StepCase{"FallingCoversRow0", 95, Falling, 14, 20},
                      StepCase{"FallingEmptyCoversRow399", 0, Falling, 14, 400},
                      StepCase{"FallingLastOfBreath", -0.58438818565401, Falling, 14, 402},
                      StepCase{"RisingWidth20", 50, Rising, 20, 200},
                      StepCase{"RisingWidth20CoversRow0", 100, Rising, 20, 0},
                      StepCase{"FallingWidth20", 50, Falling, 20, 200},
                      StepCase{"RisingWidth5", 50, Rising, 5, 200},
                      StepCase{"FallingWidth5", 50, Falling, 5, 200}),
    [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.name); });

TEST(BandPaint, AbsurdLevelsAreClippedAway) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double level : {1e9, -1e9, 1e300, -1e300, inf, -inf, std::nan("")})
        for (const core::Phase phase : {Rising, Falling}) {
            SCOPED_TRACE(::testing::Message() << "level " << level << ", phase " << static_cast<int>(phase));
            core::MemoryCanvas canvas(14, 400, kOld);
            core::BandPaint(canvas, level, phase);
            EXPECT_TRUE(PictureIs(canvas, [&](int x, int y) { return OnBorder(canvas, x, y) ? FrameColor : kOld; }));
        }
}

TEST(BandPaint, ACanvasFailingAtTheFirstMoveOrFillLeavesEvenTheFrameUndrawn) {
    for (const core::Phase phase : {Rising, Falling}) {
        SCOPED_TRACE(::testing::Message() << "phase " << static_cast<int>(phase));
        core::MemoryCanvas canvas(14, 400, kOld);
        ThrowingCanvas failing(canvas);
        failing.armed = true;
        EXPECT_THROW(core::BandPaint(failing, 50, phase), std::runtime_error);
        EXPECT_TRUE(PictureIs(canvas, [](int, int) { return kOld; }));
    }
}

// ---------------------------------------------------------------------------
// The frame alone, at several client sizes.

TEST(PaintFrame, CoversEveryBorderPixelAndNothingInside) {
    const std::pair<int, int> sizes[] = {{14, 400}, {20, 400}, {5, 400}, {3, 7}, {2, 2}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        core::MemoryCanvas canvas(w, h, kOld);
        core::PaintFrame(canvas);
        EXPECT_TRUE(PictureIs(canvas, [&](int x, int y) { return OnBorder(canvas, x, y) ? FrameColor : kOld; }));
    }
}

// ---------------------------------------------------------------------------
// A real run at period 4 on the 14 x 400 strip.

TEST(ColumnOnTheStrip, AfterEveryTickOfTwoBreaths) {
    // Green from the step's row down and white above it, rising or falling;
    // the first tick colours rows 385 .. 398, the last falling one (row 402)
    // leaves the whole inside white.
    std::vector<int> tops = kRisingRows;
    tops.insert(tops.end(), kFallingRows4.begin(), kFallingRows4.end());
    CoreRun run(4);
    run.Start();
    for (int breath = 1; breath <= 2; ++breath)
        for (std::size_t i = 0; i < tops.size(); ++i) {
            run.Ticks(1);
            ASSERT_TRUE(ShowsColumn(run.canvas, tops[i])) << "breath " << breath << ", tick " << i + 1;
        }
    EXPECT_EQ(run.cycle.Phase(), Rising);
    EXPECT_EQ(run.cycle.Level(), 0.0);
}

// What runs after painting (where the Linux strip shows the changed rows)
// finds the step on the canvas and the phase that made it, at every tick.
TEST(ColumnOnTheStrip, WhatRunsAfterPaintingSeesTheStepInThePhaseThatMadeIt) {
    halora_test::FakeTickSource timer;
    core::Cycle cycle;
    core::MemoryCanvas canvas(14, 400);
    cycle.Begin(timer);
    std::vector<core::Phase> phases;
    for (int tick = 1; tick <= 60; ++tick) {  // one breath at period 4
        bool shown = false;
        core::TickAndPaint(cycle, timer, 4, canvas, [&] {
            phases.push_back(cycle.Phase());
            shown = ShowsColumn(canvas, core::RowOf(cycle.Level(), 400));
        });
        ASSERT_EQ(phases.size(), static_cast<std::size_t>(tick));
        EXPECT_TRUE(shown) << "tick " << tick;
    }
    EXPECT_EQ(std::count(phases.begin(), phases.end(), Rising), 27);  // the peak's tick included
    EXPECT_EQ(std::count(phases.begin(), phases.end(), Falling), 33);
    EXPECT_EQ(cycle.Phase(), Rising);  // the next breath has begun
}

TEST(ColumnOnTheStrip, ThePeakStepChangesNothingVisible) {
    CoreRun run(4);
    run.Start();
    run.Ticks(26);
    const std::vector<Color> before = run.canvas.Pixels();
    run.Ticks(1);
    ASSERT_EQ(core::RowOf(run.painted.back().level, 400), -15);
    EXPECT_TRUE(run.canvas.Pixels() == before);
}

}  // namespace
}  // namespace halora_test
