// The strip on the screen: place, style, title, the breathing column, dragging
// and repainting.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/Xutil.h>

#include <set>

#include "core/Painter.h"
#include "tests/support/FakeStrip.h"

namespace e2e {
namespace {

constexpr std::uint32_t WS_POPUP = 0x80000000, WS_CAPTION = 0x00C00000, WS_THICKFRAME = 0x00040000,
                        WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_SYSMENU = 0x00080000,
                        WS_EX_TOPMOST = 0x8;

class StripTest : public AppTest {};

TEST_F(StripTest, ComesUpCentredTopmostBorderlessWithItsTitle) {
    app_.Launch();
    // Watch closely from the start: the title must be there when the strip
    // is first seen.
    std::optional<XWin> strip;
    std::string firstTitle = "<no title window>";
    ASSERT_TRUE(WaitFor([&] {
        strip = app_.FindStrip();
        if (!strip) return false;
        if (const auto t = TitleWindowOf(strip->id)) {
            const auto d = Describe(*t);
            firstTitle = d && d->viewable ? Utf8Property(*t, "_NET_WM_NAME") : "<title window not mapped>";
        }
        return true;
    }, milliseconds(20000), milliseconds(1)));
    EXPECT_EQ(firstTitle, "4 сек.");

    EXPECT_EQ(strip->x, StripX());
    EXPECT_EQ(strip->y, StripY());
    EXPECT_EQ(strip->width, StripW);
    EXPECT_EQ(strip->height, StripH);
    // No decorations: whatever holds the window on the root is no larger.
    const auto outer = Describe(TopAncestor(strip->id));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->x, StripX());
    EXPECT_EQ(outer->y, StripY());
    EXPECT_EQ(outer->width, StripW);
    EXPECT_EQ(outer->height, StripH);
    EXPECT_TRUE(HasAtom(strip->id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    ASSERT_TRUE(app_.WaitStrip());
    EXPECT_EQ(app_.Title(), "4 сек.");

    if (Target().win32Side) {
        // The Windows side of the same.
        const auto all = ProbeList();
        const auto form = FindWin(all, "TMainForm");
        const auto appWin = FindWin(all, "TApplication");
        ASSERT_TRUE(form);
        ASSERT_TRUE(appWin);
        EXPECT_EQ(form->rect.left, StripX());
        EXPECT_EQ(form->rect.top, StripY());
        EXPECT_EQ(form->rect.Width(), StripW);
        EXPECT_EQ(form->rect.Height(), StripH);
        EXPECT_EQ(form->style & WS_POPUP, WS_POPUP);
        EXPECT_EQ(form->style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME | WS_SYSMENU), 0u)
            << std::hex << form->style;
        EXPECT_EQ(form->exstyle & WS_EX_TOPMOST, WS_EX_TOPMOST);
        EXPECT_EQ(form->owner, appWin->hwnd);
        EXPECT_EQ(form->pid, appWin->pid);
        EXPECT_EQ(appWin->text, "4 сек.");
    }

    // Above a normal window that is put over it.
    OtherWindow cover(StripX() - 50, StripY() - 50, 200, 500, false, BlackPixel(Dpy(), DefaultScreen(Dpy())));
    ASSERT_TRUE(WaitFor([&] {
        const auto d = Describe(cover.Id());
        return d && d->viewable && Grab(StripX() - 20, StripY() + 10, 1, 1).px[0] == 0;
    }, milliseconds(5000)));
    const Image seen = Grab(StripX(), StripY(), StripW, StripH);
    EXPECT_EQ(FrameFault(seen), "") << "the strip went under a normal window: " << seen.Save("strip-under-window");
}

// Every picture that the painter makes in a breath at `period`, from the
// first paint (white with the frame) on, two breaths long.
std::vector<std::vector<std::uint32_t>> PainterStates(int period) {
    halora_test::FakeStrip strip(period, StripW, StripH);
    core::PaintFrame(strip.canvas);
    std::vector<std::vector<std::uint32_t>> states{strip.canvas.Pixels()};
    strip.Start();
    for (int i = 0; i < 400 && strip.Tick(); ++i) states.push_back(strip.canvas.Pixels());
    return states;
}

TEST_F(StripTest, ColumnRisesAndFallsAsThePainterDrawsIt) {
    const auto states = PainterStates(4);
    // Picture -> the ticks of a breath that show it (0 to 59; tick 60 is the
    // next breath's 0). A few ticks change nothing that shows (the peak, the
    // first falling step, the last one that whitens the column as the first
    // paint left it), and a falling picture may be a rising one too.
    constexpr int TicksPerBreath = 60;
    std::map<std::vector<std::uint32_t>, std::vector<int>> index;
    for (int i = 0; i < TicksPerBreath; ++i) index[states[static_cast<std::size_t>(i)]].push_back(i);
    ASSERT_GE(index.size(), 55u);
    Start();
    const auto strip = app_.FindStrip();
    ASSERT_TRUE(strip);
    const auto grab = [&] { return Grab(strip->x, strip->y, StripW, StripH); };
    const auto fault = [&](const Image& img) -> std::string {
        if (index.count(img.px)) return {};
        const Column c = ReadColumn(img);
        return std::string("frame ") + (c.frameWhole ? "whole" : FrameFault(img)) + ", column " +
               (c.shaped ? "shaped" : "broken") + ", top " + std::to_string(c.top);
    };

    // Watched until two whole breaths have gone by and most pictures of a
    // breath have been seen; a busy machine only takes longer.
    std::set<int> seen;
    int breath = 0, lastTick = -1;
    // The first and last sightings of a picture that only one tick shows,
    // with that tick counted from the first breath seen.
    std::optional<std::pair<Clock::time_point, int>> firstSeen, lastSeen;
    auto enough = [&] {
        return firstSeen && lastSeen->second - firstSeen->second >= 2 * TicksPerBreath &&
               seen.size() >= index.size() * 3 / 4;
    };
    const auto deadline = Clock::now() + milliseconds(60000);
    while (!enough() && Clock::now() < deadline) {
        const Look look = LookFor(grab, fault);
        ASSERT_EQ(look.fault, "") << "the strip shows a picture the painter never makes: "
                                  << look.picture.Save("column-unexpected");
        const auto at = Clock::now();
        const std::vector<int>& ticks = index.at(look.picture.px);
        // The ticks of a breath only go forward: the first one at or after
        // the last seen, else one of the next breath.
        const auto next = std::lower_bound(ticks.begin(), ticks.end(), lastTick);
        if (next != ticks.end() && *next == lastTick) continue;
        if (next == ticks.end() && lastTick >= 0) ++breath;
        lastTick = next == ticks.end() ? ticks.front() : *next;
        seen.insert(lastTick);
        if (ticks.size() != 1) continue;
        const int count = breath * TicksPerBreath + lastTick;
        if (!firstSeen) firstSeen.emplace(at, count);
        lastSeen.emplace(at, count);
    }
    // Both directions, nearly every step: a breath is 60 ticks, 27 up, 33 down.
    EXPECT_GE(seen.size(), index.size() * 3 / 4) << "too few of the " << index.size() << " pictures of a breath were seen";
    int up = 0, down = 0;
    for (int t : seen) (t >= 1 && t <= 27 ? up : down)++;
    EXPECT_GE(up, 20);
    EXPECT_GE(down, 25);
    ASSERT_TRUE(firstSeen);
    const int ticks = lastSeen->second - firstSeen->second;
    ASSERT_GE(ticks, 2 * TicksPerBreath) << "fewer than two breaths went by in a minute";
    // A breath at 4 s is 60 ticks, each as the system spaces them: the time
    // between the first sightings of ticks two breaths or more apart, per
    // tick, is that spacing, within a fifth below and 30 % above it (a
    // sighting is late by the time a grab takes; a busy machine delays ticks).
    const double msPerTick =
        std::chrono::duration<double, std::milli>(lastSeen->first - firstSeen->first).count() / ticks;
    const double tick = Target().tickMs;
    EXPECT_GE(msPerTick, tick * 0.8) << "the breath is shorter than 60 ticks of " << tick << " ms";
    EXPECT_LE(msPerTick, tick * 1.3) << "the breath is longer than 60 ticks of " << tick << " ms";
    RecordProperty("ms_per_tick", std::to_string(msPerTick));
}

TEST_F(StripTest, LeftDragMovesItOtherButtonsDoNot) {
    Start();
    auto at = [&] {
        const auto s = app_.FindStrip();
        return s ? std::make_pair(s->x, s->y) : std::make_pair(-1, -1);
    };
    constexpr int dx = 200, dy = 100;
    auto drag = [&](unsigned button) {
        MoveMouse(StripX() + 7, StripY() + 150);
        std::optional<MoveRequestWatch> watch;
        if (button == 1 && Target().moveByWindowManager) watch.emplace();
        Button(button, true);
        if (watch) {
            EXPECT_TRUE(watch->Wait(milliseconds(3000))) << "the move was not handed to the window manager";
        }
        DragPath(StripX() + 7, StripY() + 150, dx, dy);
    };
    // A hand on the mouse is never quite still: a window manager that takes
    // the move over after the press follows the next motion, not the
    // ones it missed.
    auto nudge = [&] {
        MoveMouse(StripX() + 7 + dx + 1, StripY() + 150 + dy);
        MoveMouse(StripX() + 7 + dx, StripY() + 150 + dy);
    };
    auto stays = [&](const char* what) {
        EXPECT_FALSE(WaitFor([&] {
            nudge();
            return at() != std::make_pair(StripX(), StripY());
        }, milliseconds(500), milliseconds(20)))
            << what << " moved the strip to " << at().first << "," << at().second;
    };

    drag(2);
    Button(2, false);
    stays("a middle-button drag");

    drag(3);
    Button(3, false);
    stays("a right-button drag");
    CloseMenus(AppClass);

    drag(1);
    // The column goes on while the strip is held.
    ASSERT_TRUE(WaitFor([&] {
        nudge();
        return at() == std::make_pair(StripX() + dx, StripY() + dy);
    }, milliseconds(5000), milliseconds(20)))
        << "the strip is at " << at().first << "," << at().second << " during a left drag";
    const int top = ReadColumn(app_.GrabStrip()).top;
    EXPECT_TRUE(NextTop(top, milliseconds(1000))) << "the column stood still during the drag";
    Button(1, false);
    EXPECT_FALSE(WaitFor([&] { return at() != std::make_pair(StripX() + dx, StripY() + dy); }, milliseconds(500)))
        << "the strip went on moving after the release";
    EXPECT_EQ(FrameFaultOnceRepainted(app_), "");
}

TEST_F(StripTest, RepaintOfAnAreaKeepsTheFrameWhole) {
    Start();
    // At 20 s the column drains slowly: the fall reaches the area seconds
    // after the rise has passed it, time enough on a busy machine.
    ASSERT_TRUE(PeriodChosen(MenuPoint(), 20));
    // Wait for a rise that has passed the area: rows 300 to 379 are green and
    // stay so until the fall reaches them.
    constexpr int areaTop = 300, areaBottom = 380;
    int prev = ReadColumn(app_.GrabStrip()).top;
    bool rising = false;
    ASSERT_TRUE(WaitFor([&] {
        const int t = ReadColumn(app_.GrabStrip()).top;
        if (t != prev) {
            rising = t < prev;
            prev = t;
        }
        return rising && t >= 150 && t < 290;
    }, milliseconds(25000), milliseconds(2)));
    const auto passed = Clock::now();

    // Part of the strip off the screen and back: Wine keeps no pixels for
    // what was off the screen, so the program is asked to repaint it.
    const auto strip = app_.FindStrip();
    ASSERT_TRUE(strip);
    const Window frame = TopAncestor(strip->id);
    // Rows from 240 down go off the screen; Wine keeps a margin of pixels
    // past the edge, so the area starts lower.
    const int offY = Screen().height - 240;
    XMoveWindow(Dpy(), frame, StripX(), offY);
    XSync(Dpy(), False);
    ASSERT_TRUE(WaitFor([&] { const auto s = app_.FindStrip(); return s && s->y == offY; }, milliseconds(3000)));
    // Back only once the program itself has seen the move; moved back before
    // that, Wine repaints the whole strip rather than the part that was off.
    if (Target().win32Side) {
        ASSERT_TRUE(WaitFor([&] {
            const auto w = FindWin(ProbeList(), "TMainForm");
            return w && w->rect.top == offY;
        }, milliseconds(5000), milliseconds(20)));
    }
    XMoveWindow(Dpy(), frame, StripX(), StripY());
    XSync(Dpy(), False);
    ASSERT_TRUE(WaitFor([&] { const auto s = app_.FindStrip(); return s && s->y == StripY(); }, milliseconds(3000)));
    Image img;
    if (Target().repaintKeepsColumn) {
        // The repaint shows the picture the program keeps: the column is
        // whole, the area still green.
        EXPECT_TRUE(WaitFor([&] {
            img = app_.GrabStrip();
            const Column c = ReadColumn(img);
            return c.frameWhole && c.shaped && c.top < areaTop;
        }, milliseconds(1500), milliseconds(2))) << "the column did not survive the repaint: " << img.Save("repaint");
        return;
    }
    auto areaRepainted = [&] {
        img = app_.GrabStrip();
        for (int y = areaTop; y < areaBottom; ++y) {
            if (img.At(0, y) != FrameColor || img.At(StripW - 1, y) != FrameColor) return false;
            for (int x = 1; x <= 12; ++x)
                if (img.At(x, y) != White) return false;
        }
        return true;
    };
    EXPECT_TRUE(WaitFor(areaRepainted, milliseconds(1500), milliseconds(2)))
        << "after the repaint the area is not white inside a whole frame: " << img.Save("repaint");
    EXPECT_EQ(FrameFault(img), "");
    // White through the repaint, not through the fall: at 20 s the fall
    // reaches the area some 10 s after the rise passed it. (Whether Wine
    // has the rest of the strip repainted too is its own choice.)
    EXPECT_LT(Clock::now() - passed, milliseconds(8000)) << "too slow to tell the repaint from the fall";
}

}  // namespace
}  // namespace e2e
