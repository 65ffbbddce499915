// The breathing cycle run tick by tick on a virtual clock, painted on a memory
// canvas the way the window paints it.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/CoreHarness.h"

namespace halora_test {
namespace {

constexpr core::Phase Rising = core::Phase::Rising;
constexpr core::Phase Falling = core::Phase::Falling;

// ---------------------------------------------------------------------------
// One breath per period, interval 50.

struct BreathCase {
    std::int32_t period;
    double fallingStep;    // percent per falling tick, to 4 decimals
    std::size_t rising;    // ticks
    std::size_t falling;   // ticks
    std::size_t total;     // ticks per breath
    double lastLevel;      // level painted at the last falling tick, to 3 decimals
    std::size_t fullHeld;  // first falling ticks whose row at H 400 is still <= 1
};

void PrintTo(const BreathCase& c, std::ostream* os) { *os << "period " << c.period; }

class BreathTable : public ::testing::TestWithParam<BreathCase> {};

TEST_P(BreathTable, TwoBreathsFromBegin) {
    const BreathCase& c = GetParam();
    CoreRun run(c.period);
    EXPECT_EQ(run.cycle.Level(), 0.0);
    EXPECT_EQ(run.cycle.Phase(), Rising);
    run.Start();

    std::uint64_t begunAt = run.timer.Now();
    for (int b = 1; b <= 2; ++b) {
        SCOPED_TRACE("breath " + std::to_string(b));
        const std::vector<Painted> breath = run.Breath();
        ASSERT_EQ(breath.size(), c.total);

        const auto firstFalling = std::find_if(breath.begin(), breath.end(),
                                               [](const Painted& p) { return p.phase != Rising; });
        const auto rising = static_cast<std::size_t>(firstFalling - breath.begin());
        EXPECT_EQ(rising, c.rising);
        EXPECT_TRUE(std::all_of(firstFalling, breath.end(), [](const Painted& p) { return p.phase == Falling; }));
        EXPECT_EQ(breath.size() - rising, c.falling);
        ASSERT_GE(breath.size(), rising + 2);

        EXPECT_EQ(breath.front().level, kRisingStep);
        EXPECT_NEAR(breath[rising].level - breath[rising + 1].level, c.fallingStep, 0.00005);
        EXPECT_NEAR(breath.back().level, c.lastLevel, 0.0005);

        std::size_t held = 0;
        while (rising + held < breath.size() && core::RowOf(breath[rising + held].level, 400) <= 1) ++held;
        EXPECT_EQ(held, c.fullHeld);

        // One tick per interval, the first one a full interval after Begin,
        // also when Begin ran inside the previous breath's last tick.
        for (std::size_t i = 0; i < breath.size(); ++i)
            ASSERT_EQ(breath[i].at, begunAt + 50 * (i + 1)) << "tick " << i + 1;
        begunAt = breath.back().at;

        // Begin followed within the last tick.
        EXPECT_EQ(run.cycle.Level(), 0.0);
        EXPECT_EQ(run.cycle.Phase(), Rising);
        EXPECT_TRUE(run.timer.Enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllPeriods, BreathTable,
    ::testing::Values(BreathCase{4, 3.1646, 27, 33, 60, -0.584, 1}, BreathCase{5, 2.1097, 27, 50, 77, -1.639, 2},
                      BreathCase{6, 1.5823, 27, 66, 93, -0.584, 2}, BreathCase{7, 1.2658, 27, 83, 110, -1.217, 3},
                      BreathCase{8, 1.0549, 27, 99, 126, -0.584, 4}, BreathCase{9, 0.9042, 27, 115, 142, -0.132, 4},
                      BreathCase{10, 0.7911, 27, 132, 159, -0.584, 5},
                      BreathCase{12, 0.6329, 27, 165, 192, -0.584, 6},
                      BreathCase{14, 0.5274, 27, 197, 224, -0.057, 8},
                      BreathCase{16, 0.4521, 27, 230, 257, -0.132, 9},
                      BreathCase{18, 0.3956, 27, 263, 290, -0.189, 10},
                      BreathCase{20, 0.3516, 27, 296, 323, -0.233, 12}),
    [](const ::testing::TestParamInfo<BreathCase>& p) { return "Period" + std::to_string(p.param.period); });

// ---------------------------------------------------------------------------
// The rise, value by value, and which phase the painter sees.

TEST(CycleRise, AccumulatedLevelsAndThePhaseEachStepIsPaintedIn) {
    CoreRun run(4);
    run.Start();

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().level, 50.0 / 13);
    EXPECT_EQ(run.painted.back().phase, Rising);

    run.Ticks(25);
    EXPECT_EQ(run.cycle.Level(), 99.99999999999994);  // just under 100: no turn yet
    EXPECT_EQ(run.cycle.Phase(), Rising);

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().level, 103.84615384615378);
    EXPECT_EQ(run.painted.back().phase, Rising);  // painted before the turn
    EXPECT_EQ(run.cycle.Phase(), Falling);

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().phase, Falling);
    EXPECT_EQ(run.painted.back().level, 100.68159688412847);
}

// ---------------------------------------------------------------------------
// A change of period neither restarts the breath nor moves the level.

TEST(CyclePeriodChange, MidFallTheNextTickTakesTheNewStep) {
    CoreRun run(20);
    run.Start();
    run.Ticks(27 + 40);
    ASSERT_EQ(run.cycle.Phase(), Falling);
    const double before = run.cycle.Level();
    EXPECT_NEAR(run.painted[65].level - before, 0.3516, 0.00005);

    run.period = 4;
    run.Ticks(1);
    EXPECT_EQ(run.painted.back().phase, Falling);
    EXPECT_EQ(run.cycle.Level(), before - kFallingStep4);
    EXPECT_NEAR(before - run.cycle.Level(), 3.1646, 0.00005);
    EXPECT_EQ(run.cycle.Phase(), Falling);

    run.Breath();  // the rest of this fall
    const std::vector<Painted> next = run.Breath();
    EXPECT_EQ(std::count_if(next.begin(), next.end(), [](const Painted& p) { return p.phase == Rising; }), 27);
    EXPECT_EQ(next.size(), 60u);
}

TEST(CyclePeriodChange, DuringARiseOnlyTheFallShowsIt) {
    CoreRun steady(4);
    steady.Start();
    steady.Breath();

    CoreRun changed(20);
    changed.Start();
    changed.Ticks(10);
    changed.period = 4;
    changed.Breath();

    ASSERT_EQ(changed.painted.size(), steady.painted.size());
    for (std::size_t i = 0; i < steady.painted.size(); ++i) {
        EXPECT_EQ(changed.painted[i].level, steady.painted[i].level) << "tick " << i + 1;
        EXPECT_EQ(changed.painted[i].phase, steady.painted[i].phase) << "tick " << i + 1;
    }
}

// ---------------------------------------------------------------------------
// The boundary values belong to the turns. Intervals chosen so that the steps
// land exactly on 100 and on 0.

class CycleBoundary : public ::testing::Test {
protected:
    void SetUp() override { cycle.Begin(timer); }
    void Tick(std::uint32_t interval) {
        timer.interval = interval;
        cycle.Tick(timer, 4, [this](double level) { seen.push_back({level, cycle.Phase(), 0}); });
    }
    ManualTickSource timer;
    core::Cycle cycle;
    std::vector<Painted> seen;
};

TEST_F(CycleBoundary, ExactlyHundredTurnsToFalling) {
    Tick(1300);  // 1300 / 13
    ASSERT_EQ(seen.back().level, 100.0);
    EXPECT_EQ(seen.back().phase, Rising);
    EXPECT_EQ(cycle.Phase(), Falling);
}

TEST_F(CycleBoundary, ExactlyZeroStartsANewBreath) {
    Tick(1300);
    ASSERT_EQ(cycle.Phase(), Falling);
    timer.setEnabledCalls.clear();
    Tick(1580);  // 1580 / ((4 - 2) * 7.9) is exactly 100
    ASSERT_EQ(seen.back().level, 0.0);
    EXPECT_EQ(seen.back().phase, Falling);
    EXPECT_EQ(cycle.Phase(), Rising);
    EXPECT_EQ(timer.setEnabledCalls, (std::vector<bool>{false, true}));  // the timer was restarted
    EXPECT_TRUE(timer.Enabled());
}

// ---------------------------------------------------------------------------
// A painter that throws: the level stays stored, the turn waits a tick.

class CyclePainterFailure : public ::testing::Test {
protected:
    void SetUp() override {
        run.target = &failing;
        run.Start();
    }
    CoreRun run{4};
    ThrowingCanvas failing{run.canvas};
};

TEST_F(CyclePainterFailure, AtThePeakTheTurnComesOneTickLater) {
    run.Ticks(26);
    failing.armed = true;
    EXPECT_THROW(run.timer.Fire(), std::runtime_error);
    EXPECT_EQ(run.cycle.Level(), 103.84615384615378);
    EXPECT_EQ(run.cycle.Phase(), Rising);

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().level, 107.69230769230762);
    EXPECT_EQ(run.painted.back().phase, Rising);
    EXPECT_EQ(run.cycle.Phase(), Falling);
}

TEST_F(CyclePainterFailure, AtTheEndOfTheFallBeginComesOneTickLater) {
    run.Ticks(59);
    failing.armed = true;
    EXPECT_THROW(run.timer.Fire(), std::runtime_error);
    const double stored = run.cycle.Level();
    EXPECT_NEAR(stored, -0.584, 0.0005);
    EXPECT_EQ(run.cycle.Phase(), Falling);

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().level, stored - kFallingStep4);
    EXPECT_EQ(run.painted.back().phase, Falling);
    EXPECT_EQ(run.cycle.Level(), 0.0);
    EXPECT_EQ(run.cycle.Phase(), Rising);

    run.Ticks(1);
    EXPECT_EQ(run.painted.back().level, kRisingStep);
    EXPECT_EQ(run.painted.back().phase, Rising);
}

TEST_F(CyclePainterFailure, AFailedFirstStepDrawsNothingNotEvenTheFrame) {
    failing.armed = true;
    EXPECT_THROW(run.timer.Fire(), std::runtime_error);
    EXPECT_EQ(run.cycle.Level(), kRisingStep);
    EXPECT_TRUE(PictureIs(run.canvas, [](int, int) { return White; }));

    run.Ticks(1);  // the next step draws again, from the stored level
    EXPECT_EQ(run.painted.back().level, 7.6923076923076925);
    EXPECT_EQ(run.canvas.Pixel(0, 0), FrameColor);
    EXPECT_EQ(run.canvas.Pixel(1, 369), BandColor(1));  // its band: rows 369 .. 388
    EXPECT_EQ(run.canvas.Pixel(1, 389), White);    // the lost step's rows stay white
}

// ---------------------------------------------------------------------------
// No timer left: Begin fails after emptying the cycle, and nothing ticks again.

TEST(CycleTimerFailure, BeginLeavesAnEmptyRisingCycleAndNoTicks) {
    CoreRun run(4);
    run.Start();
    run.Ticks(30);
    ASSERT_EQ(run.cycle.Phase(), Falling);

    run.timer.FailNextStart();
    EXPECT_THROW(run.cycle.Begin(run.timer), std::runtime_error);
    EXPECT_EQ(run.cycle.Level(), 0.0);
    EXPECT_EQ(run.cycle.Phase(), Rising);
    EXPECT_FALSE(run.timer.Enabled());
    run.timer.Advance(10000);
    EXPECT_EQ(run.painted.size(), 30u);
}

TEST(CycleTimerFailure, AtTheEndOfABreathTheErrorLeavesTheTick) {
    CoreRun run(4);
    run.Start();
    run.Ticks(59);

    run.timer.FailNextStart();
    try {
        run.timer.Fire();
        ADD_FAILURE() << "the tick did not throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not enough timers available");
    }
    EXPECT_EQ(run.painted.back().phase, Falling);
    EXPECT_EQ(run.cycle.Level(), 0.0);
    EXPECT_EQ(run.cycle.Phase(), Rising);
    run.timer.Advance(10000);
    EXPECT_EQ(run.painted.size(), 60u);
}

}  // namespace
}  // namespace halora_test
