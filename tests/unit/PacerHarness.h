#pragma once
// Shared pieces of the pacer tests: the strip's colours written out on their
// own (so that a wrong value in the painter shows), a pacer wired up the way
// the window wires it, a tick source whose interval can be changed between
// ticks, and a canvas that fails on demand.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/Canvas.h"
#include "core/Cycle.h"
#include "tests/support/FakeTickSource.h"
#include "core/MemoryCanvas.h"
#include "core/Painter.h"
#include "core/TickSource.h"

namespace halora_test {

using pacer::Color;

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kFrame = 0x30D3D5;
// Columns 1 .. 12 of the band, left to right.
constexpr std::array<Color, 12> kBand = {
    0x78B83C, 0x78B83C, 0x74B337, 0x6DAC32, 0x64A42A, 0x5C9922,
    0x53901A, 0x4A8712, 0x417E0B, 0x3B7704, 0x377200, 0x367200,
};

// 50/13 as the cycle forms it: the interval times one thirteenth.
inline double RisingStep(std::uint32_t interval = 50) { return interval * (1.0 / 13); }

// Compares every pixel with `expected(x, y)`; reports the first mismatch and
// how many there are.
inline ::testing::AssertionResult PictureIs(const pacer::MemoryCanvas& canvas,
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

inline bool OnBorder(const pacer::Canvas& c, int x, int y) {
    return x == 0 || y == 0 || x == c.ClientWidth() - 1 || y == c.ClientHeight() - 1;
}

// The strip as the cycle leaves it at W 14: the frame on the border, inside it
// white above row `top` and the band's colours from `top` down.
inline ::testing::AssertionResult ShowsColumn(const pacer::MemoryCanvas& canvas, int top) {
    return PictureIs(canvas, [&](int x, int y) -> Color {
        if (OnBorder(canvas, x, y)) return kFrame;
        return y < top ? kWhite : kBand.at(static_cast<std::size_t>(x - 1));
    });
}

// What the painter was handed at one tick.
struct Painted {
    double level;
    pacer::Phase phase;  // the cycle's phase while the step was painted
    std::uint64_t at;    // virtual time of the tick
};

// The cycle on a virtual-clock timer, each tick run by TickAndPaint onto
// `target` (a memory canvas of W x H unless a test swaps it), the way the
// window runs it, and every step that was painted noted in `painted`.
class PacerRun {
public:
    explicit PacerRun(std::int32_t startPeriod = 4, int width = 14, int height = 400)
        : period(startPeriod), canvas(width, height) {
        timer.OnTimer = [this] {
            pacer::TickAndPaint(cycle, timer, this->period, *target,
                                [this] { painted.push_back({cycle.Level(), cycle.Phase(), timer.Now()}); });
        };
    }
    PacerRun(const PacerRun&) = delete;
    PacerRun& operator=(const PacerRun&) = delete;

    void Start() { cycle.Begin(timer); }

    // Runs `n` ticks.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(timer.Fire()) << "the timer stopped at tick " << i;
    }

    // Runs ticks up to and including the one that starts the next breath and
    // returns what was painted during them.
    std::vector<Painted> Breath() {
        const std::size_t first = painted.size();
        for (int i = 0; i < 2000 && timer.Fire(); ++i)
            if (painted.back().phase == pacer::Falling && cycle.Phase() == pacer::Rising)
                return {painted.begin() + static_cast<std::ptrdiff_t>(first), painted.end()};
        ADD_FAILURE() << "no breath ended";
        return {};
    }

    std::int32_t period;
    halora_test::FakeTickSource timer;
    pacer::Cycle cycle;
    pacer::MemoryCanvas canvas;
    pacer::Canvas* target = &canvas;
    std::vector<Painted> painted;
};

// A tick source driven by hand: any interval, changeable between ticks; it
// records every SetEnabled call.
class ManualTickSource final : public pacer::TickSource {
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
class ThrowingCanvas final : public pacer::Canvas {
public:
    explicit ThrowingCanvas(pacer::Canvas& inner) : inner_(inner) {}

    bool armed = false;

    void SetPenColor(Color c) override { inner_.SetPenColor(c); }
    void MoveTo(int x, int y) override {
        FailIfArmed();
        inner_.MoveTo(x, y);
    }
    void LineTo(int x, int y) override { inner_.LineTo(x, y); }
    void SetBrushColor(Color c) override { inner_.SetBrushColor(c); }
    void FillRect(const pacer::Rect& r) override {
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
    pacer::Canvas& inner_;
};

}  // namespace halora_test
