#pragma once
// What the test build of the Linux program adds to its timer, so that tests
// can make a start fail and run the strip fast (TestHooks.cpp says how).
// Only the test build (HALORA_TEST_HOOKS, library linux_testhooks) has
// them; in the shipped program each is empty, nothing is read from the
// environment and nothing is kept.

namespace halora::hooks {

#ifdef HALORA_TEST_HOOKS
// Whether this start of the timer fails.
bool FailTimerStart();
// The timer has started, or has ticked.
void TimerStarted();
void TimerTicked();
// Whether the ticks come back to back instead of at their spacing.
bool TicksBackToBack();
// From now on the n-th start of the timer fails (0: none does).
void FailTimerStartAt(int n);
#else
constexpr bool FailTimerStart() { return false; }
inline void TimerStarted() {}
inline void TimerTicked() {}
constexpr bool TicksBackToBack() { return false; }
#endif

}  // namespace halora::hooks
