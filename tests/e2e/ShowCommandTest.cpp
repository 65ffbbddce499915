// The launcher's show command: 7 starts minimised with the strip first shown
// at the first restore, 3 starts maximised.

#include "Fixture.h"

#include <set>
#include <thread>

#include "FakeTickSource.h"
#include "MemoryCanvas.h"
#include "Painter.h"

namespace e2e {
namespace {

constexpr int SW_SHOWMAXIMIZED = 3, SW_SHOWMINNOACTIVE = 7;
constexpr int ScreenW = 1920, ScreenH = 1080;

class ShowCommandTest : public AppTest {};

TEST_F(ShowCommandTest, MinimisedStartShowsTheStripOnlyAtTheFirstRestore) {
    LaunchOptions o;
    o.show = SW_SHOWMINNOACTIVE;
    app_.Launch(o);
    // The title window is there, iconic; the strip is not shown.
    std::optional<Window> title;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& w : WindowsOfClass(AppClass))
            if (Utf8Property(w.id, "_NET_WM_NAME") == "4 сек.") {
                title = w.id;
                return true;
            }
        return false;
    }, milliseconds(20000), milliseconds(10)));
    EXPECT_FALSE(WaitFor([&] { return app_.FindStrip().has_value(); }, milliseconds(1000)))
        << "the strip is shown before the first restore";

    // Restore it as a taskbar does: ask the window manager to activate it.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = *title;
    e.xclient.message_type = XInternAtom(Dpy(), "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager or taskbar
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(Dpy(), Session::Get().Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(Dpy(), False);

    const auto strip = app_.WaitStrip();
    ASSERT_TRUE(strip) << "the strip did not come up at the restore";
    EXPECT_EQ(strip->x, StripX);
    EXPECT_EQ(strip->y, StripY);
    // The breath starts afresh with the showing: the first band is the
    // first tick's, at row 385.
    Image first;
    ASSERT_TRUE(WaitFor([&] {
        first = app_.GrabStrip();
        return ReadColumn(first).top != StripH - 1;
    }, milliseconds(3000), milliseconds(2)));
    EXPECT_EQ(ReadColumn(first).top, 385) << first.Save("first-after-restore");
    EXPECT_TRUE(ReadColumn(first).shaped);
    EXPECT_EQ(app_.Title(), "4 сек.");

    ASSERT_TRUE(ChooseTop(app_, StripX + 7, StripY + 60, Layout(), ItemClose));
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

TEST_F(ShowCommandTest, MaximisedStartFillsTheScreenAndPaintsToItsHeight) {
    // What the painter makes on a client area of the whole screen, in the
    // columns 0 to 13 that the column and the left frame use.
    pacer::FakeTickSource timer(50);
    pacer::Cycle cycle;
    pacer::MemoryCanvas canvas(ScreenW, ScreenH);
    std::set<std::vector<std::uint32_t>> pictures;
    auto keep = [&] {
        std::vector<std::uint32_t> part;
        part.reserve(14 * ScreenH);
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < 14; ++x) part.push_back(canvas.Pixel(x, y));
        pictures.insert(std::move(part));
    };
    pacer::PaintFrame(canvas);
    keep();
    timer.OnTimer = [&] {
        cycle.Tick(timer, 4, [&](double level) { pacer::BandPaint(canvas, level, cycle.Phase()); });
        keep();
    };
    cycle.Begin(timer);
    for (int i = 0; i < 60; ++i) timer.Fire();

    LaunchOptions o;
    o.show = SW_SHOWMAXIMIZED;
    app_.Launch(o);
    std::optional<XWin> big;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& w : WindowsOfClass(AppClass))
            if (w.viewable && w.width == ScreenW && w.height == ScreenH) big = w;
        return big.has_value() && FrameFault(Grab(0, 0, ScreenW, ScreenH)).empty();
    }, milliseconds(20000), milliseconds(20))) << "no whole-screen window with its frame";
    EXPECT_EQ(big->x, 0);
    EXPECT_EQ(big->y, 0);

    int matched = 0;
    const auto end = Clock::now() + milliseconds(2000);
    while (Clock::now() < end) {
        Image img = Grab(0, 0, 14, ScreenH);
        if (!pictures.count(img.px)) img = Grab(0, 0, 14, ScreenH);
        ASSERT_TRUE(pictures.count(img.px)) << "a picture the painter never makes: " << img.Save("maximised");
        ++matched;
        std::this_thread::sleep_for(milliseconds(5));
    }
    EXPECT_GT(matched, 10);
    EXPECT_EQ(FrameFault(Grab(0, 0, ScreenW, ScreenH)), "");
}

}  // namespace
}  // namespace e2e
