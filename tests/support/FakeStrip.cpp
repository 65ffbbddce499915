/*
 * Wires the timer so that firing it steps the cycle and paints the result.
 */
#include "tests/support/FakeStrip.h"

#include "core/Painter.h"

namespace halora_test {

// The handler reads period, target and afterPaint through this, so changes between ticks take
// effect.
FakeStrip::FakeStrip(std::int32_t startPeriod, int width, int height) : period(startPeriod), canvas(width, height) {
    timer.OnTimer = [this] {
        core::TickAndPaint(cycle, timer, period, *target, [this] {
            if (afterPaint) afterPaint();
        });
    };
}

}  // namespace halora_test
