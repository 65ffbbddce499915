// The test build's hooks in the Linux program's timer, read from the
// environment at the timer's first start:
//
//   HALORA_FAIL_TIMER=N  the N-th start of the timer fails, as when the
//                        system gives no timer.
//   HALORA_FAST_TIMER=N  from the timer's first start after a tick on (the
//                        end of the first breath), the ticks come back to
//                        back, and the process stops itself (SIGSTOP) just
//                        before the StopTick-th tick after that start, and
//                        again after the first start that follows N more
//                        ticks, for a soak to look at it and let it go on
//                        (SIGCONT).

#include "linux/TestHooks.h"

#include <csignal>
#include <cstdlib>

namespace halora::hooks {
namespace {

// Where in a breath the fast timer stops the process: high in the rise,
// which takes the same ticks at every period.
constexpr int StopTick = 20;

struct TimerState {
    TimerState() {
        if (const char* n = std::getenv("HALORA_FAIL_TIMER")) startsToFailure = std::atoi(n);
        if (const char* n = std::getenv("HALORA_FAST_TIMER")) ticksBetweenStops = std::atol(n);
    }
    int startsToFailure = 0;  // 0: no start fails
    long ticksBetweenStops = 0, ticksSinceStop = 0;  // 0: the normal pace
    int ticksSinceStart = 0;
    bool fast = false, stopped = false, stopDue = false;
};

TimerState& Timer() {
    static TimerState state;
    return state;
}

}  // namespace

bool FailTimerStart() {
    TimerState& t = Timer();
    return t.startsToFailure > 0 && --t.startsToFailure == 0;
}

void FailTimerStartAt(int n) { Timer().startsToFailure = n; }

void TimerStarted() {
    TimerState& t = Timer();
    t.ticksSinceStart = 0;
    if (t.ticksBetweenStops <= 0 || (!t.fast && t.ticksSinceStop == 0)) return;
    t.fast = true;
    t.stopDue = !t.stopped || t.ticksSinceStop >= t.ticksBetweenStops;
}

void TimerTicked() {
    TimerState& t = Timer();
    ++t.ticksSinceStart;
    if (t.stopDue && t.ticksSinceStart == StopTick) {
        t.stopDue = false;
        t.stopped = true;
        t.ticksSinceStop = 0;
        std::raise(SIGSTOP);
    }
    ++t.ticksSinceStop;
}

bool TicksBackToBack() { return Timer().fast; }

}  // namespace halora::hooks
