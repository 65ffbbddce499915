// The screen changes its size under the strip (Xephyr with xrandr, from the
// size it had at the start): a strip no longer wholly on the screen moves by the
// least distance back onto it; one wholly on it stays where it is. And the
// messages by which Windows tells of such changes.

#include "tests/e2e/Fixture.h"

#include "tests/e2e/Desktop.h"
#include "tests/e2e/WindowsPlatform.h"

#include <ostream>

namespace e2e {
namespace {

class ScreenTest : public AppTest {
protected:

    // Sets the screen's size and waits until the window manager has taken
    // the new work area.
    static void Resize(int w, int h) {
        ASSERT_EQ(e2e::Run({"xrandr", "-s", std::to_string(w) + "x" + std::to_string(h)}, milliseconds(10000)), 0);
        ASSERT_TRUE(WaitFor([&] {
            XWindowAttributes a{};
            XGetWindowAttributes(Dpy(), Session::Get().Root(), &a);
            const auto area = WorkArea();
            return a.width == w && a.height == h && area.size() >= 4 && area[2] == static_cast<unsigned long>(w) &&
                   area[3] == static_cast<unsigned long>(h);
        }, milliseconds(10000))) << "the screen did not become " << w << " x " << h;
    }

    static std::vector<unsigned long> WorkArea() {
        return ListProperty(Session::Get().Root(), "_NET_WORKAREA", AnyPropertyType, 4);
    }

    // Asks the window manager to move the strip, as a pager does.
    static void MoveStrip(const XWin& strip, int x, int y) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = strip.id;
        e.xclient.message_type = XInternAtom(Dpy(), "_NET_MOVERESIZE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = StaticGravity | 1 << 8 | 1 << 9 | 2 << 12;  // x and y, from a pager
        e.xclient.data.l[1] = x;
        e.xclient.data.l[2] = y;
        XSendEvent(Dpy(), Session::Get().Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(Dpy(), False);
    }

    // Waits for the strip at (x, y); says where it is otherwise.
    ::testing::AssertionResult StripAt(int x, int y, milliseconds timeout = milliseconds(10000)) {
        std::optional<XWin> s;
        if (WaitFor([&] { return (s = app_.FindStrip()) && s->x == x && s->y == y; }, timeout, milliseconds(10)))
            return ::testing::AssertionSuccess();
        if (!s) return ::testing::AssertionFailure() << "no strip";
        return ::testing::AssertionFailure() << "the strip is at (" << s->x << ", " << s->y << "), not (" << x << ", "
                                             << y << ")";
    }

    // That the strip stays at (x, y) for `span` after a change that should
    // leave it alone.
    ::testing::AssertionResult StaysAt(int x, int y, milliseconds span) {
        std::optional<XWin> s;
        if (WaitFor([&] { return (s = app_.FindStrip()) && (s->x != x || s->y != y); }, span, milliseconds(10))) {
            if (!s) return ::testing::AssertionFailure() << "the strip went";
            return ::testing::AssertionFailure() << "the strip moved to (" << s->x << ", " << s->y << ")";
        }
        return ::testing::AssertionSuccess();
    }
};

class ScreenChangeTest : public ScreenTest {
protected:
    void SetUp() override { E2E_DESKTOP_ONLY(DesktopKind::Xephyr, "xephyr"); }
    void TearDown() override {
        ScreenTest::TearDown();
        if (Desktop() == DesktopKind::Xephyr) Resize(Screen().width, Screen().height);
    }
};

TEST_F(ScreenChangeTest, ShrunkUnderTheStripItComesWhollyBackAndStaysWhenTheScreenGrows) {
    const XWin strip = Start();
    ASSERT_TRUE(StripAt(StripX(), StripY()));
    // The centred strip is at the right edge of the smaller screen, half of
    // it below the bottom.
    Resize(800, 600);
    ASSERT_TRUE(StripAt(800 - StripW, 600 - StripH));
    // Still breathing, and drawn whole where it now is.
    const auto moved = app_.FindStrip();
    ASSERT_TRUE(moved);
    Image img;
    EXPECT_TRUE(WaitFor([&] {
        img = Grab(moved->x, moved->y, StripW, StripH);
        const Column c = ReadColumn(img);
        return c.frameWhole && c.shaped;
    }, milliseconds(3000), milliseconds(5))) << img.Save("after-shrink");
    EXPECT_TRUE(NextTop(ReadColumn(img).top, milliseconds(1000))) << "the column stood still after the move";

    Resize(Screen().width, Screen().height);
    EXPECT_TRUE(StaysAt(800 - StripW, 600 - StripH, milliseconds(1500)));
}

TEST_F(ScreenChangeTest, AStripWhollyOnTheSmallerScreenStaysWhereItWasPut) {
    const XWin strip = Start();
    MoveStrip(strip, 300, 100);
    ASSERT_TRUE(StripAt(300, 100));
    Resize(800, 600);
    EXPECT_TRUE(StaysAt(300, 100, milliseconds(1500)));
}

// What Windows sends when the screens or the work area change, sent by hand
// to a strip half off the right edge: Wine sends neither message for a
// change of the X server (the cases above show what Halora.exe does there).
struct MessageCase {
    const char* name;
    unsigned message, wparam;
    bool moves;
};

void PrintTo(const MessageCase& c, std::ostream* o) { *o << c.name; }

class DisplayMessageTest : public ScreenTest, public ::testing::WithParamInterface<MessageCase> {
protected:
    void SetUp() override {
        E2E_DESKTOP_ONLY(DesktopKind::Openbox, "openbox");
        E2E_WINDOWS_ONLY("Windows' display and settings messages");
    }
};

TEST_P(DisplayMessageTest, BringsAStripOffTheScreenBackOntoIt) {
    const MessageCase c = GetParam();
    const int ScreenW = Screen().width;
    const XWin strip = Start();
    MoveStrip(strip, ScreenW - StripW / 2, StripY());
    ASSERT_TRUE(StripAt(ScreenW - StripW / 2, StripY()));
    // Handled when the form has answered (0, "processed").
    const SendAnswer sent = ProbeSend("TMainForm", c.message, c.wparam);
    ASSERT_EQ(sent.answer, 0) << sent.said;
    if (c.moves) EXPECT_TRUE(StripAt(ScreenW - StripW, StripY()));
    else EXPECT_TRUE(StaysAt(ScreenW - StripW / 2, StripY(), milliseconds(1500)));
}

constexpr unsigned WmDisplayChange = 0x7E, WmSettingChange = 0x1A;
constexpr unsigned SpiSetWorkArea = 0x2F, SpiSetDeskWallpaper = 0x14;

INSTANTIATE_TEST_SUITE_P(Messages, DisplayMessageTest,
                         ::testing::Values(
                             MessageCase{"DisplayChange", WmDisplayChange, 32, true},
                             MessageCase{"WorkAreaChange", WmSettingChange, SpiSetWorkArea, true},
                             MessageCase{"OtherSettingChange", WmSettingChange, SpiSetDeskWallpaper, false}),
                         [](const ::testing::TestParamInfo<MessageCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
