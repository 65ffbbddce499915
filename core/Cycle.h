#pragma once
// One breath after another: the column's level rises in equal steps to a
// little over 100 percent, then sinks in smaller steps, fixed by the period,
// to a little under 0, and the next breath starts. One step per tick; no
// clock is read, so a breath lasts a fixed number of ticks.

#include <cstdint>

#include "core/TickSource.h"

namespace core {

enum class Phase : std::uint8_t { Rising, Falling };

class Cycle {
public:
    double Level() const { return level_; }
    core::Phase Phase() const { return phase_; }

    // Starts a breath: the timer is stopped, the level emptied and the timer
    // started again, so the first step comes one full interval from now.
    // Paints nothing.
    void Begin(TickSource& timer);

    // One tick. `paint(level)` is called with the new level while Phase()
    // still tells the phase that made the step; the turn to falling or the
    // new breath follows it. If `paint` throws, the new level stays stored,
    // the turn is skipped for this tick and the exception goes on.
    template <class Paint>
    void Tick(TickSource& timer, std::int32_t period, Paint&& paint) {
        Step(timer.Interval(), period);
        paint(level_);
        Turn(timer);
    }

private:
    void Step(std::uint32_t interval, std::int32_t period);
    void Turn(TickSource& timer);

    double level_ = 0;
    core::Phase phase_ = core::Phase::Rising;
};

}  // namespace core
