// The Linux build's pace and its painting straight to the window: a breath
// lasts its ticks at the spacing Windows gives a 50 ms timer (62.5 ms), and
// the strip is whole after another window has passed over it while it
// breathed.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"

#include <X11/Xutil.h>

#include <thread>

#include "tests/support/FakeStrip.h"

namespace e2e {
namespace {

class PaceTest : public AppTest {
protected:
    void SetUp() override {
        E2E_LINUX_ONLY("Halora.exe ticks as the system delivers its timer, under Wine every 50 ms, and Wine's "
                       "repaint brings back no column");
    }

    // Polls the strip until it shows `picture` after having shown another;
    // when it did, or nothing by `deadline`.
    std::optional<Clock::time_point> NextShowing(const std::vector<std::uint32_t>& picture,
                                                 Clock::time_point deadline) {
        const auto strip = app_.FindStrip();
        if (!strip) return std::nullopt;
        bool other = false;
        std::optional<Clock::time_point> at;
        WaitFor([&] {
            const bool shown = Grab(strip->x, strip->y, StripW, StripH).px == picture;
            other = other || !shown;
            if (other && shown) at = Clock::now();
            return at.has_value();
        }, std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds(1));
        return at;
    }
};

// The painter's picture after the first tick of a breath at `period`, and
// the ticks of a breath: the picture comes again at the next breath's first
// tick.
struct BreathStart {
    std::vector<std::uint32_t> picture;
    int ticks = 0;
};

BreathStart PainterBreath(int period) {
    halora_test::FakeStrip strip(period, StripW, StripH);
    strip.Start();
    strip.Tick();
    BreathStart b{strip.canvas.Pixels(), 0};
    for (int tick = 1; tick < 2000 && strip.Tick(); ++tick)
        if (strip.canvas.Pixels() == b.picture) {
            b.ticks = tick;
            break;
        }
    return b;
}

struct Pace {
    int period, ticks;
};

// Tick n of a 50 ms timer comes at n x 62.5 ms: a breath lasts its ticks at
// that spacing, as on Windows, to within a few percent.
TEST_F(PaceTest, ABreathLastsItsTicksAtWindowsSpacing) {
    Start();
    for (const Pace c : {Pace{4, 60}, Pace{10, 159}}) {
        SCOPED_TRACE("period " + std::to_string(c.period));
        const BreathStart breath = PainterBreath(c.period);
        ASSERT_EQ(breath.ticks, c.ticks);
        if (c.period != 4) {
            ASSERT_TRUE(PeriodChosen(MenuPoint(), c.period));
        }
        const double want = c.ticks * 62.5;
        const auto first = NextShowing(breath.picture, Clock::now() + milliseconds(static_cast<int>(want * 3)));
        ASSERT_TRUE(first) << "no breath began";
        const auto next = NextShowing(breath.picture, *first + milliseconds(static_cast<int>(want * 1.5)));
        ASSERT_TRUE(next) << "the next breath did not begin within " << want * 1.5 << " ms";
        const double ms = std::chrono::duration<double, std::milli>(*next - *first).count();
        EXPECT_NEAR(ms, want, want * 0.03) << "a tick every " << ms / c.ticks << " ms";
    }
}

// A window passes over the strip while its column falls: the strip shows the
// picture it keeps afterwards, not an older one.
TEST_F(PaceTest, TheStripIsWholeAfterAWindowPassesOverIt) {
    Start();
    // A slow fall from a full column: it stays tall for many seconds.
    ASSERT_TRUE(PeriodChosen(MenuPoint(), 20));
    ASSERT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top <= 1; }, milliseconds(10000), milliseconds(2)));
    ASSERT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top >= 3; }, milliseconds(3000), milliseconds(2)));

    // Left to right across the strip, taller than it, a pixel at a time over a
    // second or so: the strip is partly and wholly covered while it ticks.
    const int w = 30, from = StripX() - w - 5, to = StripX() + StripW + 5;
    OtherWindow cover(from, StripY() - 20, w, StripH + 40, true, BlackPixel(Dpy(), DefaultScreen(Dpy())));
    const auto start = Clock::now();
    for (int x = from; x <= to; ++x) {
        std::this_thread::sleep_until(start + milliseconds(15) * (x - from));
        cover.Move(x, StripY() - 20);
    }
    cover.Close();

    Image img;
    Column c;
    EXPECT_TRUE(WaitFor([&] {
        img = app_.GrabStrip();
        c = ReadColumn(img);
        return c.frameWhole && c.shaped && c.top < 100;
    }, milliseconds(1000), milliseconds(2))) << "after the window passed: frame "
                                             << (c.frameWhole ? "whole" : FrameFault(img)) << ", column "
                                             << (c.shaped ? "shaped" : "broken") << ", top " << c.top << ": "
                                             << img.Save("passed-over");
}

}  // namespace
}  // namespace e2e
