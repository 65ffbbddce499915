/*
 * Runs ticks synchronously on a virtual clock that jumps from one due time to the next.
 */
#include "tests/support/FakeTickSource.h"

#include <stdexcept>

#include "core/Content.h"

namespace halora_test {

void FakeTickSource::SetEnabled(bool on) {
    if (on == enabled_) return;
    if (on && failNextStart_) {
        failNextStart_ = false;
        throw std::runtime_error(core::NoTimerText);
    }
    enabled_ = on;
    if (on) due_ = now_ + interval_;
}

bool FakeTickSource::Fire() {
    if (!enabled_) return false;
    now_ = due_;
    // Set before OnTimer, so a restart inside the callback overrides it.
    due_ = now_ + interval_;
    ++ticks_;
    if (OnTimer) OnTimer();
    return true;
}

void FakeTickSource::Advance(std::uint64_t ms) {
    const std::uint64_t end = now_ + ms;
    while (enabled_ && due_ <= end) Fire();
    // Covers the remainder: started at 0 with interval 50, Advance(120) ticks at 50 and 100.
    now_ = end;
}

}  // namespace halora_test
