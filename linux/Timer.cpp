#include "linux/Timer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include "core/Content.h"

namespace halora {
namespace {

// Where in a breath the fast timer stops the process: high in the rise,
// which takes the same ticks at every period.
constexpr int StopTick = 20;

// Whether this build has the test hooks; the program's ticks skip them.
#ifdef HALORA_TEST_HOOKS
constexpr bool TestHooks = true;
#else
constexpr bool TestHooks = false;
#endif

core::Micros Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TTimer::TTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Fire(); });
    if constexpr (TestHooks) {
        if (const char* n = std::getenv("HALORA_FAIL_TIMER")) startsToFailure_ = std::atoi(n);
        if (const char* n = std::getenv("HALORA_FAST_TIMER")) ticksBetweenStops_ = std::atol(n);
    }
}

bool TTimer::FailThisStart() { return startsToFailure_ > 0 && --startsToFailure_ == 0; }

void TTimer::HookStart() {
    ticksSinceStart_ = 0;
    if (ticksBetweenStops_ <= 0 || (!fast_ && ticksSinceStop_ == 0)) return;
    fast_ = true;
    stopDue_ = !stopped_ || ticksSinceStop_ >= ticksBetweenStops_;
}

void TTimer::HookTick() {
    ++ticksSinceStart_;
    if (stopDue_ && ticksSinceStart_ == StopTick) {
        stopDue_ = false;
        stopped_ = true;
        ticksSinceStop_ = 0;
        std::raise(SIGSTOP);
    }
    ++ticksSinceStop_;
}

void TTimer::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = false;
    timer_.stop();
    if (!on) return;
    if constexpr (TestHooks) {
        if (FailThisStart()) throw std::runtime_error(core::NoTimerText);
        HookStart();
    }
    spacing_.Start(Now(), interval_);
    Arm();
    enabled_ = timer_.isActive();
    if (!enabled_) throw std::runtime_error(core::NoTimerText);
}

// Wakes on the whole millisecond at or after the due time.
void TTimer::Arm() {
    const core::Micros wait = fast_ ? 0 : spacing_.Due() - Now();
    timer_.start(std::chrono::milliseconds(wait > 0 ? (wait + 999) / 1000 : 0));
}

void TTimer::Fire() {
    if (!enabled_) return;
    if constexpr (TestHooks) HookTick();
    spacing_.Ticked(Now());
    Arm();
    if (OnTimer) OnTimer();
}

}  // namespace halora
