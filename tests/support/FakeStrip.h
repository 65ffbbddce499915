#pragma once
// The strip on a virtual clock: the breathing cycle ticked by a
// FakeTickSource and each tick painted on a canvas in memory, the way the
// window runs it, so that a test knows what the window should show.

#include <cstdint>
#include <functional>

#include "core/Canvas.h"
#include "core/Cycle.h"
#include "core/MemoryCanvas.h"
#include "core/Strip.h"
#include "tests/support/FakeTickSource.h"

namespace halora_test {

class FakeStrip {
public:
    explicit FakeStrip(std::int32_t startPeriod = core::StartPeriod, int width = core::StripWidth,
                       int height = core::StripDesignHeight);
    FakeStrip(const FakeStrip&) = delete;
    FakeStrip& operator=(const FakeStrip&) = delete;

    // Begins the cycle, as the window does when it is shown. Paints nothing:
    // the window's first paint is core::PaintFrame on the white canvas.
    void Start() { cycle.Begin(timer); }
    // Moves the clock to the next tick and paints it; false when the timer
    // is stopped. An exception from painting goes on.
    bool Tick() { return timer.Fire(); }

    std::int32_t period;
    FakeTickSource timer;
    core::Cycle cycle;
    core::MemoryCanvas canvas;
    // Where the ticks paint: the canvas, unless a test puts another before it.
    core::Canvas* target = &canvas;
    // Runs after each step is painted, before the cycle turns.
    std::function<void()> afterPaint;
};

}  // namespace halora_test
