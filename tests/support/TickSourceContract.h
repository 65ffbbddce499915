#pragma once
// The tick source contract (core/TickSource.h) as a typed suite, run on the
// virtual-clock source the core tests use (TickSourceTest.cpp) and on the
// Linux build's timer (tests/linux/TimerTest.cpp). Halora.exe's timer
// (windows/forms/Timer) is not run on it: the suites are built for this
// machine only, not with mingw-w64; the end-to-end tests see its ticks as the
// column they paint (StripTest) and its failed start as the error box
// (FailureTest).
//
// A rig holds one source and its clock, in milliseconds:
//
//   struct Rig {
//       explicit Rig(bool failFirstStart = false);  // the first start throws
//       core::TickSource& Source();
//       void OnTick(std::function<void()> f);
//       double Now();                               // ms, any origin
//       void Run(double ms);                        // lets at least `ms` pass, ticks delivered
//   };
//
// On a real clock the machine may be busy for any time between two steps,
// so a case checks only what holds however late the ticks come: a tick
// never comes early, and one that is due does come.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Content.h"
#include "core/Cycle.h"
#include "core/TickSource.h"

namespace halora_test {

template <class Rig>
class TickSourceContract : public ::testing::Test {
protected:
    TickSourceContract() {
        rig.OnTick([this] {
            ticks.push_back(rig.Now());
            if (onTick) onTick();
        });
    }

    core::TickSource& Source() { return rig.Source(); }
    double Interval() { return Source().Interval(); }
    // Lets time run until there are `n` ticks in all; false if they have not
    // come within 100 intervals.
    bool RunUntilTicks(std::size_t n) {
        const double end = rig.Now() + 100 * Interval();
        while (ticks.size() < n && rig.Now() < end) rig.Run(Interval() / 10);
        return ticks.size() >= n;
    }
    // The first tick at or after `from`, or -1 after 100 intervals without.
    double FirstTickAfter(double from) {
        const auto found = [&]() -> double {
            for (double t : ticks)
                if (t >= from) return t;
            return -1;
        };
        const double end = rig.Now() + 100 * Interval();
        while (found() < 0 && rig.Now() < end) rig.Run(Interval() / 10);
        return found();
    }

    Rig rig;
    std::vector<double> ticks;
    std::function<void()> onTick;
};

TYPED_TEST_SUITE_P(TickSourceContract);

TYPED_TEST_P(TickSourceContract, FirstTickComesOneFullIntervalAfterEnabling) {
    EXPECT_FALSE(this->Source().Enabled());
    this->rig.Run(2 * this->Interval());  // stopped: nothing comes
    EXPECT_TRUE(this->ticks.empty());
    const double enabled = this->rig.Now();
    this->Source().SetEnabled(true);
    EXPECT_TRUE(this->Source().Enabled());
    ASSERT_TRUE(this->RunUntilTicks(3));
    EXPECT_GE(this->ticks[0] - enabled, this->Interval());
}

TYPED_TEST_P(TickSourceContract, RestartDiscardsTheRunningPartOfAnInterval) {
    this->Source().SetEnabled(true);
    this->rig.Run(0.6 * this->Interval());
    this->Source().SetEnabled(false);
    const double restarted = this->rig.Now();
    this->Source().SetEnabled(true);
    const double first = this->FirstTickAfter(restarted);
    ASSERT_GE(first, 0) << "no tick after the restart";
    EXPECT_GE(first - restarted, this->Interval());
}

TYPED_TEST_P(TickSourceContract, SettingTheValueItHasDoesNothing) {
    this->Source().SetEnabled(false);
    this->rig.Run(2 * this->Interval());
    EXPECT_TRUE(this->ticks.empty());
    EXPECT_FALSE(this->Source().Enabled());
    // Enabled again and again: each a restart, the tick would never come.
    this->Source().SetEnabled(true);
    const double end = this->rig.Now() + 100 * this->Interval();
    while (this->ticks.empty() && this->rig.Now() < end) {
        this->Source().SetEnabled(true);
        this->rig.Run(1);
    }
    EXPECT_FALSE(this->ticks.empty()) << "enabling an enabled source restarted it";
}

TYPED_TEST_P(TickSourceContract, DisablingStopsTheTicks) {
    this->Source().SetEnabled(true);
    ASSERT_TRUE(this->RunUntilTicks(2));
    this->Source().SetEnabled(false);
    const std::size_t before = this->ticks.size();
    this->rig.Run(4 * this->Interval());
    EXPECT_EQ(this->ticks.size(), before);
    EXPECT_FALSE(this->Source().Enabled());
}

TYPED_TEST_P(TickSourceContract, StoppingInsideATickGovernsTheNextTick) {
    this->onTick = [this] {
        if (this->ticks.size() == 2) this->Source().SetEnabled(false);
    };
    this->Source().SetEnabled(true);
    ASSERT_TRUE(this->RunUntilTicks(2));
    this->rig.Run(4 * this->Interval());
    EXPECT_EQ(this->ticks.size(), 2u);
    EXPECT_FALSE(this->Source().Enabled());
}

TYPED_TEST_P(TickSourceContract, RestartingInsideATickPutsTheNextTickOneIntervalOn) {
    double restarted = -1;
    this->onTick = [this, &restarted] {
        if (this->ticks.size() != 1) return;
        this->Source().SetEnabled(false);
        restarted = this->rig.Now();
        this->Source().SetEnabled(true);
    };
    this->Source().SetEnabled(true);
    ASSERT_TRUE(this->RunUntilTicks(2));
    EXPECT_GE(this->ticks[1] - restarted, this->Interval());
}

TYPED_TEST_P(TickSourceContract, CycleBeginRestartsTheInterval) {
    core::Cycle cycle;
    cycle.Begin(this->Source());
    EXPECT_TRUE(this->Source().Enabled());
    this->rig.Run(0.6 * this->Interval());
    const double begun = this->rig.Now();
    cycle.Begin(this->Source());  // the part of an interval already run is lost
    const double first = this->FirstTickAfter(begun);
    ASSERT_GE(first, 0) << "no tick after the second Begin";
    EXPECT_GE(first - begun, this->Interval());
}

// A start that fails throws the program's text and leaves the source
// stopped; the next start tries again.
TYPED_TEST_P(TickSourceContract, AFailedStartLeavesItStopped) {
    TypeParam failing(true);
    std::vector<double> failingTicks;
    failing.OnTick([&] { failingTicks.push_back(failing.Now()); });
    try {
        failing.Source().SetEnabled(true);
        ADD_FAILURE() << "the start did not fail";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), core::NoTimerText);
    }
    EXPECT_FALSE(failing.Source().Enabled());
    failing.Run(4 * failing.Source().Interval());
    EXPECT_TRUE(failingTicks.empty()) << "a failed start ticks";
    failing.Source().SetEnabled(true);
    EXPECT_TRUE(failing.Source().Enabled());
    const double end = failing.Now() + 100 * failing.Source().Interval();
    while (failingTicks.empty() && failing.Now() < end) failing.Run(failing.Source().Interval() / 10.0);
    EXPECT_FALSE(failingTicks.empty()) << "the start after a failed one gives no tick";
}

REGISTER_TYPED_TEST_SUITE_P(TickSourceContract, FirstTickComesOneFullIntervalAfterEnabling,
                            RestartDiscardsTheRunningPartOfAnInterval, SettingTheValueItHasDoesNothing,
                            DisablingStopsTheTicks, StoppingInsideATickGovernsTheNextTick,
                            RestartingInsideATickPutsTheNextTickOneIntervalOn, CycleBeginRestartsTheInterval,
                            AFailedStartLeavesItStopped);

}  // namespace halora_test
