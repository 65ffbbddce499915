/*
 * Runs a single-shot QTimer as a repeating one: each tick asks the spacing for the next due time
 * and arms again before calling the handler.
 */
#include "linux/Timer.h"

#include <chrono>
#include <stdexcept>

#include "core/Content.h"
#include "linux/TestHooks.h"

namespace halora {
namespace {

core::Micros Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TTimer::TTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Fire(); });
}

void TTimer::SetEnabled(bool on) {
    if (on == enabled_) return;
    // Cleared before anything can throw, so a failed start leaves the timer disabled.
    enabled_ = false;
    timer_.stop();
    if (!on) return;
    if (hooks::FailTimerStart()) throw std::runtime_error(core::NoTimerText);
    hooks::TimerStarted();
    spacing_.Start(Now(), interval_);
    Arm();
    enabled_ = timer_.isActive();
    if (!enabled_) throw std::runtime_error(core::NoTimerText);
}

// Wakes on the whole millisecond at or after the due time.
void TTimer::Arm() {
    const core::Micros wait = hooks::TicksBackToBack() ? 0 : spacing_.Due() - Now();
    // Rounds up so as not to wake early: 62500 us gives 63 ms; a due time already past gives 0.
    timer_.start(std::chrono::milliseconds(wait > 0 ? (wait + 999) / 1000 : 0));
}

void TTimer::Fire() {
    if (!enabled_) return;
    hooks::TimerTicked();
    spacing_.Ticked(Now());
    Arm();
    // Called last, so a handler that disables the timer also stops the wakeup just armed.
    if (OnTimer) OnTimer();
}

}  // namespace halora
