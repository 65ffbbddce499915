// The spacing of a timer's ticks as Windows' default clock delivers them, on
// a fake clock: a loop that runs each tick when it falls due, or later when
// it is busy.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/TickSpacing.h"

namespace halora_test {
namespace {

using core::Micros;
using Times = std::vector<Micros>;

// The program's loop on a fake clock. It runs a tick when the tick is due,
// `late` after that (the time it takes the loop to get to it), and sits
// through a stall without running any.
class FakeLoop {
public:
    explicit FakeLoop(std::uint32_t intervalMs, Micros start = 1'000'003) : now_(start), start_(start) {
        spacing_.Start(now_, intervalMs);
    }

    // Runs every tick that falls due up to `end`.
    void RunUntil(Micros end, Micros late = 0) {
        while (spacing_.Due() + late <= end) {
            now_ = std::max(now_, spacing_.Due() + late);
            ticks.push_back(now_ - start_);
            spacing_.Ticked(now_);
        }
        now_ = end;
    }
    void RunFor(Micros span, Micros late = 0) { RunUntil(now_ + span, late); }
    // Busy for `span`: ticks that fall due meanwhile wait.
    void Stall(Micros span) { now_ += span; }
    Micros Now() const { return now_ - start_; }
    Micros Due() const { return spacing_.Due() - start_; }

    Times ticks;  // from the start

private:
    core::TickSpacing spacing_;
    Micros now_, start_;
};

struct SpacingCase {
    std::uint32_t intervalMs;
    Micros spacing;
};

void PrintTo(const SpacingCase& c, std::ostream* os) { *os << c.intervalMs << " ms -> " << c.spacing << " us"; }

class TickSpacingOf : public ::testing::TestWithParam<SpacingCase> {};

// The first clock tick at or after the interval, and on that grid from the
// start.
TEST_P(TickSpacingOf, TicksComeOnTheFirstClockTickAtOrAfterTheInterval) {
    const SpacingCase c = GetParam();
    EXPECT_EQ(core::SpacingFor(c.intervalMs), c.spacing);
    FakeLoop loop(c.intervalMs);
    loop.RunFor(3 * c.spacing + c.spacing / 2);
    EXPECT_EQ(loop.ticks, (Times{c.spacing, 2 * c.spacing, 3 * c.spacing}));
}

INSTANTIATE_TEST_SUITE_P(Intervals, TickSpacingOf,
                         ::testing::Values(SpacingCase{50, 62'500}, SpacingCase{15, 15'625},
                                           SpacingCase{16, 31'250}, SpacingCase{0, 15'625},
                                           SpacingCase{1, 15'625}, SpacingCase{31, 31'250},
                                           SpacingCase{32, 46'875}, SpacingCase{1000, 1'000'000}),
                         [](const ::testing::TestParamInfo<SpacingCase>& p) {
                             return "ms" + std::to_string(p.param.intervalMs);
                         });

// On a clock of whole milliseconds a timer ticks at its interval.
TEST(TickSpacing, AMillisecondClockGivesTheIntervalItself) {
    EXPECT_EQ(core::SpacingFor(50, 1000), 50'000);
    core::TickSpacing spacing;
    spacing.Start(7, 50, 1000);
    spacing.Ticked(50'007);
    EXPECT_EQ(spacing.Due(), 100'007);
}

TEST(TickSpacing, AStallGivesOneLateTickThenTheSpacingAgain) {
    FakeLoop loop(50);
    loop.RunFor(200'000);
    ASSERT_EQ(loop.ticks, (Times{62'500, 125'000, 187'500}));
    // Busy for a second: sixteen ticks fell due meanwhile.
    loop.Stall(1'000'000);
    loop.ticks.clear();
    loop.RunFor(1);
    EXPECT_EQ(loop.ticks, (Times{1'200'000})) << "one late tick as soon as the loop is free";
    // The rest stay on the grid the timer started with.
    loop.RunFor(200'000);
    EXPECT_EQ(loop.ticks, (Times{1'200'000, 1'250'000, 1'312'500, 1'375'000}));
}

// A tick run a little before its due time (a clock read early) is that tick:
// the next is a whole spacing on, not a second one at once.
TEST(TickSpacing, ATickRunEarlyIsTheDueOne) {
    core::TickSpacing spacing;
    spacing.Start(0, 50);
    spacing.Ticked(62'000);
    EXPECT_EQ(spacing.Due(), 125'000);
}

// Lateness on every tick does not add up: tick n stays near n x 62.5 ms over
// a run of more than an hour.
TEST(TickSpacing, NoDriftOverALongRun) {
    FakeLoop loop(50);
    const Micros late = 3'000;
    for (int i = 0; i < 4000; ++i) loop.RunFor(1'000'000 + 17, late);
    ASSERT_GE(loop.ticks.size(), 60'000u);
    for (std::size_t n = 0; n < loop.ticks.size(); ++n) {
        const Micros grid = static_cast<Micros>(n + 1) * 62'500;
        ASSERT_EQ(loop.ticks[n], grid + late) << "tick " << n + 1;
    }
}

}  // namespace
}  // namespace halora_test
