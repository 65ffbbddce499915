#pragma once
// When the ticks of a timer come, as Windows' default clock delivers them.
//
// Windows checks its timers on a clock that ticks 64 times a second, every
// 15.625 ms. A timer of `interval` ms is due on the first clock tick at or
// after the interval, so a 50 ms timer comes every 62.5 ms. Its ticks stay on
// that grid from the start: tick n is due at start + n x spacing, whatever
// the lateness of earlier ones. Ticks that fall due while the program is
// busy are not queued up: the program gets one late tick, and the next one is
// due on the grid after it.
//
// Time is any monotonic clock, in whole microseconds; the rule reads no
// clock itself.

#include <cstdint>

namespace core {

using Micros = std::int64_t;

// One tick of the clock on which the timers are checked.
constexpr Micros TimerClockTick = 15625;

// The spacing of the ticks of an `intervalMs` timer: the interval rounded up
// to whole ticks of the clock, at least one. A clock of 1000 us gives the
// interval itself.
Micros SpacingFor(std::uint32_t intervalMs, Micros clockTick = TimerClockTick);

class TickSpacing {
public:
    // Starts the grid at `now`: the first tick is due one spacing later.
    void Start(Micros now, std::uint32_t intervalMs, Micros clockTick = TimerClockTick);
    // When the next tick is due.
    Micros Due() const { return due_; }
    // A tick ran at `now` (at or after Due()): the next one is due on the
    // first point of the grid after `now`.
    void Ticked(Micros now);
    Micros Spacing() const { return spacing_; }

private:
    Micros start_ = 0, spacing_ = TimerClockTick, due_ = TimerClockTick;
};

}  // namespace core
