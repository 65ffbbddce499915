#include "linux/Timer.h"

#include <chrono>

namespace halora {
namespace {

pacer::Micros Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TTimer::TTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Fire(); });
}

bool TTimer::SetEnabled(bool on) {
    if (on == enabled_) return true;
    enabled_ = false;
    timer_.stop();
    if (!on) return true;
    spacing_.Start(Now(), interval_);
    Arm();
    enabled_ = timer_.isActive();
    return enabled_;
}

// Wakes on the whole millisecond at or after the due time.
void TTimer::Arm() {
    const pacer::Micros wait = spacing_.Due() - Now();
    timer_.start(std::chrono::milliseconds(wait > 0 ? (wait + 999) / 1000 : 0));
}

void TTimer::Fire() {
    if (!enabled_) return;
    spacing_.Ticked(Now());
    Arm();
    if (OnTimer) OnTimer();
}

}  // namespace halora
