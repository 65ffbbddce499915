#include "core/Cycle.h"

namespace core {

void Cycle::Begin(TickSource& timer) {
    timer.SetEnabled(false);
    level_ = 0;
    phase_ = core::Phase::Rising;
    timer.SetEnabled(true);
}

void Cycle::Step(std::uint32_t interval, std::int32_t period) {
    // The level is accumulated, never recomputed from a tick count: 26 rising
    // steps of 50/13 leave it just under 100, so a rise takes 27 ticks.
    if (phase_ == core::Phase::Rising) {
        level_ = level_ + interval * (1.0 / 13);
    } else {
        const double divisor = (period - 2) * 7.9;
        level_ = level_ - interval / divisor;
    }
}

void Cycle::Turn(TickSource& timer) {
    if (level_ >= 100)
        phase_ = core::Phase::Falling;
    else if (level_ <= 0)
        Begin(timer);
}

}  // namespace core
