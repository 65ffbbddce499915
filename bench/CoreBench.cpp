// The cost of one tick of the core: one step of the breathing cycle and its
// painting (the band or the white rectangle, then the frame) on a 14 x 400
// canvas in memory. A tick must cost the same whatever the level, the period
// or the number of breaths already run.
//
//   BM_Tick/falling:<0|1>/period:<p>/level:<l>
//       one tick from a state of the cycle taken at the level (percent),
//       rising (0) or falling (1); the counter level is the level it paints
//   BM_Part/part:<0..3>
//       the parts of a tick apart: the step, the band, the white rows, the frame
//   BM_Breaths/breaths:<n>
//       whole breaths one after another; the counters per_tick (the time of a
//       tick) and ticks_per_breath

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/Cycle.h"
#include "tests/support/FakeTickSource.h"
#include "core/MemoryCanvas.h"
#include "core/Painter.h"
#include "core/Strip.h"

namespace {

constexpr int Width = core::StripWidth;
constexpr int Height = core::StripDesignHeight;

// The breath state just before the tick whose new level crosses `level` in
// `phase`: rising, from below it to at or above it; falling, from above it
// to at or below it (falling near 0, that is the tick that ends the breath).
core::Cycle StateBefore(core::Phase phase, std::int32_t period, double level) {
    halora_test::FakeTickSource timer;
    core::Cycle cycle;
    cycle.Begin(timer);
    for (int tick = 0; tick < 10000; ++tick) {
        const core::Cycle before = cycle;
        double painted = 0;
        cycle.Tick(timer, period, [&](double l) { painted = l; });
        if (before.Phase() != phase) continue;
        if (phase == core::Phase::Rising ? (before.Level() < level && painted >= level)
                                          : (before.Level() > level && painted <= level))
            return before;
    }
    throw std::logic_error("the level is never crossed");
}

void BM_Tick(benchmark::State& state) {
    const auto phase = static_cast<core::Phase>(state.range(0));
    const auto period = static_cast<std::int32_t>(state.range(1));
    const auto target = static_cast<double>(state.range(2));
    const core::Cycle start = StateBefore(phase, period, target);
    halora_test::FakeTickSource timer;
    timer.SetEnabled(true);
    core::MemoryCanvas canvas(Width, Height);
    double painted = 0;  // the level that the tick paints, for the report
    core::Cycle(start).Tick(timer, period, [&](double level) { painted = level; });
    for (auto _ : state) {
        core::Cycle cycle = start;  // 16 bytes: the same tick every time
        core::TickAndPaint(cycle, timer, period, canvas);
        benchmark::DoNotOptimize(cycle);
        benchmark::ClobberMemory();
    }
    state.counters["level"] = painted;
    state.SetLabel(phase == core::Phase::Rising ? "rising" : "falling");
}
BENCHMARK(BM_Tick)
    ->ArgNames({"falling", "period", "level"})
    ->ArgsProduct({{static_cast<std::int64_t>(core::Phase::Rising), static_cast<std::int64_t>(core::Phase::Falling)},
                   {4, 10, 20},
                   {1, 50, 99}});

// The parts of a tick apart: the step of the cycle alone (painting nothing),
// the rising band alone, the falling white rectangle alone, the frame alone.
// One part of a tick, run on its own.
struct Part {
    const char* name;
    void (*run)(const core::Cycle& start, core::TickSource& timer, core::MemoryCanvas& canvas);
};

constexpr Part Parts[] = {
    {"step",
     [](const core::Cycle& start, core::TickSource& timer, core::MemoryCanvas&) {
         core::Cycle cycle = start;
         cycle.Tick(timer, 10, [](double l) { benchmark::DoNotOptimize(l); });
         benchmark::DoNotOptimize(cycle);
     }},
    {"band",
     [](const core::Cycle&, core::TickSource&, core::MemoryCanvas& canvas) {
         for (int x = 1; x <= 12; ++x) {
             canvas.SetPenColor(core::BandColors[static_cast<std::size_t>(x - 1)]);
             canvas.MoveTo(x, 200);
             canvas.LineTo(x, 200 + core::BandRows);
         }
     }},
    {"erase",
     [](const core::Cycle&, core::TickSource&, core::MemoryCanvas& canvas) {
         canvas.SetBrushColor(core::EraseColor);
         canvas.FillRect({1, 200 - core::BandRows, core::BandRight, 200});
     }},
    {"frame", [](const core::Cycle&, core::TickSource&, core::MemoryCanvas& canvas) { core::PaintFrame(canvas); }},
};

void BM_Part(benchmark::State& state) {
    const Part& part = Parts[state.range(0)];
    halora_test::FakeTickSource timer;
    timer.SetEnabled(true);
    core::MemoryCanvas canvas(Width, Height);
    const core::Cycle start = StateBefore(core::Phase::Rising, 10, 50);
    for (auto _ : state) {
        part.run(start, timer, canvas);
        benchmark::ClobberMemory();
    }
    state.SetLabel(part.name);
}
BENCHMARK(BM_Part)->ArgName("part")->DenseRange(0, static_cast<int>(std::size(Parts)) - 1);

// Breaths one after another on the same cycle and canvas, as in a day's run.
// Ticks per breath at period 10 with a 50 ms interval: 159.
void BM_Breaths(benchmark::State& state) {
    const auto breaths = state.range(0);
    constexpr std::int32_t period = 10;
    halora_test::FakeTickSource timer;
    core::Cycle cycle;
    core::MemoryCanvas canvas(Width, Height);
    cycle.Begin(timer);
    std::int64_t ticks = 0;
    for (auto _ : state) {
        for (std::int64_t done = 0; done < breaths;) {
            core::TickAndPaint(cycle, timer, period, canvas);
            ++ticks;
            if (cycle.Phase() == core::Phase::Rising && cycle.Level() == 0) ++done;  // Begin ran
        }
        benchmark::DoNotOptimize(canvas.Pixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["per_tick"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ticks_per_breath"] = static_cast<double>(ticks) / static_cast<double>(breaths * state.iterations());
}
BENCHMARK(BM_Breaths)->ArgName("breaths")->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
