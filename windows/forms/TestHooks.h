#pragma once
// Failures that tests can inject into the layer. Only the test build
// (HALORA_TEST_HOOKS) has them; in the shipped program every request goes
// straight to the system and nothing is read from the environment.
//
//   HALORA_FAIL_TIMER=N  the N-th start of a timer in the process fails
//   HALORA_FAIL_DC=N     the N-th borrowing of a window's device context fails
//
// The test build also counts the handles the layer holds, so that a long run
// can show that none leaks.

namespace forms::hooks {

#ifdef HALORA_TEST_HOOKS
bool FailTimerStart();
bool FailWindowDC();
// Every handle the layer holds, counted as it is taken and given back.
void CountHandle(int delta);
long LiveHandles();
#else
constexpr bool FailTimerStart() { return false; }
constexpr bool FailWindowDC() { return false; }
inline void CountHandle(int) {}
#endif

}  // namespace forms::hooks
