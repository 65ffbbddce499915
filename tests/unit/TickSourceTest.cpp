// The tick source contract, on the virtual-clock source the pacer tests run on
// and through Cycle::Begin.

#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/PacerHarness.h"

namespace halora_test {
namespace {

using Times = std::vector<std::uint64_t>;

// Records the virtual time of every tick.
class FakeTimer : public ::testing::Test {
protected:
    FakeTimer() {
        timer.OnTimer = [this] {
            ticks.push_back(timer.Now());
            if (onTick) onTick();
        };
    }
    halora_test::FakeTickSource timer{50};
    std::function<void()> onTick;
    Times ticks;
};

TEST_F(FakeTimer, FirstTickComesOneFullIntervalAfterEnabling) {
    timer.Advance(20);  // stopped: nothing runs
    timer.SetEnabled(true);
    timer.Advance(49);
    EXPECT_TRUE(ticks.empty());
    timer.Advance(101);
    EXPECT_EQ(ticks, (Times{70, 120, 170}));
}

TEST_F(FakeTimer, RestartDiscardsTheRunningPartOfAnInterval) {
    timer.SetEnabled(true);
    timer.Advance(30);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    timer.Advance(49);
    EXPECT_TRUE(ticks.empty());
    timer.Advance(1);
    EXPECT_EQ(ticks, (Times{80}));
}

TEST_F(FakeTimer, SettingTheCurrentValueDoesNothing) {
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    timer.Advance(30);
    timer.SetEnabled(true);  // no restart
    timer.Advance(20);
    EXPECT_EQ(ticks, (Times{50}));
}

TEST_F(FakeTimer, DisablingStopsTheTicks) {
    timer.SetEnabled(true);
    timer.Advance(120);
    EXPECT_EQ(ticks, (Times{50, 100}));
    timer.SetEnabled(false);
    timer.Advance(1000);
    EXPECT_FALSE(timer.Fire());
    EXPECT_EQ(ticks, (Times{50, 100}));
}

TEST_F(FakeTimer, StoppingInsideATickGovernsTheNextTick) {
    onTick = [this] {
        if (ticks.size() == 2) timer.SetEnabled(false);
    };
    timer.SetEnabled(true);
    timer.Advance(1000);
    EXPECT_EQ(ticks, (Times{50, 100}));
    EXPECT_FALSE(timer.Enabled());
}

TEST_F(FakeTimer, CycleBeginRestartsTheInterval) {
    pacer::Cycle cycle;
    cycle.Begin(timer);
    EXPECT_TRUE(timer.Enabled());
    timer.Advance(30);
    cycle.Begin(timer);  // the 30 ms already run are lost
    timer.Advance(49);
    EXPECT_TRUE(ticks.empty());
    timer.Advance(1);
    EXPECT_EQ(ticks, (Times{80}));
}

}  // namespace
}  // namespace halora_test
