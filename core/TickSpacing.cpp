#include "core/TickSpacing.h"

#include <algorithm>

namespace core {

Micros SpacingFor(std::uint32_t intervalMs, Micros clockTick) {
    const Micros wanted = static_cast<Micros>(intervalMs) * 1000;
    const Micros ticks = std::max<Micros>(1, (wanted + clockTick - 1) / clockTick);
    return ticks * clockTick;
}

void TickSpacing::Start(Micros now, std::uint32_t intervalMs, Micros clockTick) {
    start_ = now;
    spacing_ = SpacingFor(intervalMs, clockTick);
    due_ = start_ + spacing_;
}

void TickSpacing::Ticked(Micros now) {
    // Every point of the grid passed by is the tick that just ran: a stall
    // leaves one late tick, not a burst. A tick run a little early (a clock
    // read before the due time) still counts as the due one.
    const Micros passed = (std::max(now, due_) - start_) / spacing_;
    due_ = start_ + (passed + 1) * spacing_;
}

}  // namespace core
