#pragma once
// Shared pieces of the core tests: the steps of a breath as numbers, a
// core wired up the way the window wires it that notes what it painted, a
// tick source whose interval can be changed between ticks, and a canvas that
// fails on demand.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/Canvas.h"
#include "core/Cycle.h"
#include "core/MemoryCanvas.h"
#include "core/Painter.h"
#include "core/TickSource.h"
#include "tests/support/FakeStrip.h"
#include "tests/support/StripColors.h"

namespace halora_test {

// At an interval of 50 ms: a rising step (50/13), and a falling one at
// period 4 (50/15.8), as doubles.
constexpr double kRisingStep = 3.8461538461538463;
constexpr double kFallingStep4 = 3.1645569620253164;

// Compares every pixel with `expected(x, y)`; reports the first mismatch and
// how many there are.
inline ::testing::AssertionResult PictureIs(const core::MemoryCanvas& canvas,
                                            const std::function<Color(int, int)>& expected) {
    const int w = canvas.ClientWidth(), h = canvas.ClientHeight();
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color want = expected(x, y), got = canvas.Pixel(x, y);
            if (want != got && wrong++ == 0)
                first << std::hex << "pixel (" << std::dec << x << ", " << y << ") is 0x" << std::hex
                      << got << ", expected 0x" << want;
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " wrong pixels; first: " << first.str();
}

inline bool OnBorder(const core::Canvas& c, int x, int y) {
    return x == 0 || y == 0 || x == c.ClientWidth() - 1 || y == c.ClientHeight() - 1;
}

// The strip as the cycle leaves it at W 14: the frame on the border, inside it
// white above row `top` and the band's colours from `top` down.
inline ::testing::AssertionResult ShowsColumn(const core::MemoryCanvas& canvas, int top) {
    return PictureIs(canvas, [&](int x, int y) -> Color {
        if (OnBorder(canvas, x, y)) return FrameColor;
        return y < top ? White : BandColor(x);
    });
}

// What the painter was handed at one tick.
struct Painted {
    double level;
    core::Phase phase;  // the cycle's phase while the step was painted
    std::uint64_t at;    // virtual time of the tick
};

// The strip on a virtual clock (a memory canvas of W x H unless a test puts
// another before it), every step that was painted noted in `painted`.
class CoreRun : public FakeStrip {
public:
    explicit CoreRun(std::int32_t startPeriod = core::StartPeriod, int width = core::StripWidth,
                     int height = core::StripDesignHeight)
        : FakeStrip(startPeriod, width, height) {
        afterPaint = [this] { painted.push_back({cycle.Level(), cycle.Phase(), timer.Now()}); };
    }

    // Runs `n` ticks.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(Tick()) << "the timer stopped at tick " << i;
    }

    // Runs ticks up to and including the one that starts the next breath and
    // returns what was painted during them.
    std::vector<Painted> Breath() {
        const std::size_t first = painted.size();
        for (int i = 0; i < 2000 && Tick(); ++i)
            if (painted.back().phase == core::Phase::Falling && cycle.Phase() == core::Phase::Rising)
                return {painted.begin() + static_cast<std::ptrdiff_t>(first), painted.end()};
        ADD_FAILURE() << "no breath ended";
        return {};
    }

    std::vector<Painted> painted;
};

// A tick source driven by hand: any interval, changeable between ticks; it
// records every SetEnabled call.
class ManualTickSource final : public core::TickSource {
public:
    std::uint32_t interval = 50;
    std::vector<bool> setEnabledCalls;

    std::uint32_t Interval() const override { return interval; }
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool on) override {
        setEnabledCalls.push_back(on);
        enabled_ = on;
    }

private:
    bool enabled_ = false;
};

// Passes everything on to a real canvas; when armed, its next MoveTo or
// FillRect throws instead (as a window without a device context does) and the
// canvas disarms.
class ThrowingCanvas final : public core::Canvas {
public:
    explicit ThrowingCanvas(core::Canvas& inner) : inner_(inner) {}

    bool armed = false;

    void SetPenColor(Color c) override { inner_.SetPenColor(c); }
    void MoveTo(int x, int y) override {
        FailIfArmed();
        inner_.MoveTo(x, y);
    }
    void LineTo(int x, int y) override { inner_.LineTo(x, y); }
    void SetBrushColor(Color c) override { inner_.SetBrushColor(c); }
    void FillRect(const core::Rect& r) override {
        FailIfArmed();
        inner_.FillRect(r);
    }
    int ClientWidth() const override { return inner_.ClientWidth(); }
    int ClientHeight() const override { return inner_.ClientHeight(); }

private:
    void FailIfArmed() {
        if (!armed) return;
        armed = false;
        throw std::runtime_error("Error creating window device context");
    }
    core::Canvas& inner_;
};

}  // namespace halora_test
