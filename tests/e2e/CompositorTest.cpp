// Wayland desktops, headless: GNOME's compositor (mutter) and weston, each
// with its XWayland. The program is started as in a Wayland session, with
// WAYLAND_DISPLAY set beside DISPLAY: the Linux build then goes through
// XWayland, is centred and asks to stay on top; mutter keeps it there,
// weston cannot (it offers no _NET_WM_STATE_ABOVE). With no DISPLAY at all
// the Linux build runs natively on weston and says that the compositor
// places it.

#include "tests/e2e/Fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "tests/e2e/Desktop.h"

namespace e2e {
namespace {

std::vector<Window> Stacking() { return ListProperty(Session::Get().Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW); }

// The strip where the compositor put it: its geometry from the X server (no
// picture of mutter's screen can be read back here).
std::optional<XWin> WaitStripWindow(App& app) {
    std::optional<XWin> strip;
    WaitFor([&] { return (strip = app.FindStrip()).has_value(); }, milliseconds(30000), milliseconds(20));
    return strip;
}

class MutterTest : public AppTest {
protected:
    void SetUp() override { E2E_DESKTOP_ONLY(DesktopKind::Mutter, "mutter"); }
};

TEST_F(MutterTest, CentredAndAboveAWindowActivatedAfterIt) {
    app_.Launch(InSession());
    const auto strip = WaitStripWindow(app_);
    ASSERT_TRUE(strip) << "no 14 x 400 strip on mutter's XWayland";
    EXPECT_EQ(strip->x, StripX());
    EXPECT_EQ(strip->y, StripY());
    EXPECT_TRUE(WaitFor([&] { return HasAtom(strip->id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); },
                        milliseconds(5000)))
        << "the strip does not ask to stay on top";

    const OtherWindow other(StripX() - 200, StripY(), 400, 400);
    ASSERT_TRUE(WaitFor([&] {
        const auto s = Stacking();
        return std::find(s.begin(), s.end(), other.Id()) != s.end();
    }, milliseconds(5000))) << "mutter did not take the other window";
    TaskbarActivate(other.Id());
    ASSERT_TRUE(WaitFor([&] { return WindowProperty(Session::Get().Root(), "_NET_ACTIVE_WINDOW") == other.Id(); },
                        milliseconds(5000)))
        << "the other window did not become active";
    const auto s = Stacking();
    const auto at = [&](Window w) { return std::find(s.begin(), s.end(), w) - s.begin(); };
    ASSERT_LT(at(strip->id), static_cast<long>(s.size())) << "the strip is not in _NET_CLIENT_LIST_STACKING";
    EXPECT_GT(at(strip->id), at(other.Id())) << "the activated window went above the strip";
}

TEST_F(MutterTest, TheMenuChangesThePeriodAndTheTitleAndClosesWithCodeZero) {
    E2E_LINUX_ONLY("one case of Halora.exe on mutter is enough: where it is and what it stays above");
    app_.Launch(InSession());
    const auto strip = WaitStripWindow(app_);
    ASSERT_TRUE(strip);
    auto openMenu = [&] {
        const Point at = MenuPoint(strip->x, strip->y);
        Click(at.x, at.y, 3);
        return WaitFor([&] { return !app_.Menus().empty(); }, milliseconds(5000), milliseconds(10));
    };
    ASSERT_TRUE(openMenu()) << "no menu";
    // Into the periods, then "&10 c" by its accelerator.
    Key("Down");
    Key("Right");
    ASSERT_TRUE(WaitFor([&] { return app_.Menus().size() == 2; }, milliseconds(5000), milliseconds(10)))
        << "no submenu";
    Key("1");
    EXPECT_TRUE(WaitFor([&] { return app_.Title() == "10 сек."; }, milliseconds(5000))) << app_.Title();
    ASSERT_TRUE(WaitFor([&] { return app_.Menus().empty(); }, milliseconds(5000))) << "the menu stayed open";

    ASSERT_TRUE(openMenu()) << "no menu the second time";
    Key("Down");
    Key("Down");  // past the separator to "&Закрыть тренажёр"
    Key("Return");
    const auto code = app_.WaitExit(milliseconds(5000));
    ASSERT_TRUE(code) << "still running after the menu's close";
    EXPECT_EQ(*code, 0);
}

// ---- weston -------------------------------------------------------------------

// weston's own input and output: the X display it runs on. A pointer or key
// there is what a user's would be.
class Host {
public:
    Host() : dpy_(XOpenDisplay(HostDisplay().c_str())) {
        if (!dpy_) throw std::runtime_error("no connection to the host display " + HostDisplay());
    }
    ~Host() { XCloseDisplay(dpy_); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Display* Dpy() const { return dpy_; }
    // Brings the pointer into weston's output from below it. weston now and
    // then stops following a pointer that has never left its output (its
    // clicks then land where the pointer was); coming in anew sets it right.
    void Enter(int x, int y) {
        MoveMouse(dpy_, x, Screen().height + 70);
        MoveMouse(dpy_, x, y);
    }
    // Right-clicks at `at` until `open` holds: up to three clicks, each
    // given 3 s.
    bool OpenMenu(Point at, const std::function<bool()>& open) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Enter(at.x - 1, at.y);
            Click(dpy_, at.x, at.y, 3);
            if (WaitFor(open, milliseconds(3000), milliseconds(10))) return true;
        }
        return false;
    }
    void Key(const char* name) { e2e::Key(dpy_, name); }
    Image Grab(int x, int y, int w, int h) { return e2e::Grab(dpy_, x, y, w, h); }
    // weston's output, as wide and high as its XWayland's screen.
    Image Output() { return Grab(0, 0, Screen().width, Screen().height); }

    // The strip on weston's screen: the top-left corner of a 14 x 400 frame.
    std::optional<std::pair<int, int>> FindStrip() {
        const Image s = Output();
        for (int y = 0; y + StripH <= s.height; ++y)
            for (int x = 0; x + StripW <= s.width; ++x)
                if (s.At(x, y) == FrameColor && s.At(x + StripW - 1, y) == FrameColor &&
                    s.At(x, y + StripH - 1) == FrameColor && s.At(x + StripW - 1, y + StripH - 1) == FrameColor &&
                    s.At(x + 1, y + 1) != FrameColor && s.At(x + 1, y) == FrameColor)
                    return std::make_pair(x, y);
        return std::nullopt;
    }

private:
    Display* dpy_;
};

class WestonTest : public AppTest {
protected:
    void SetUp() override {
        E2E_DESKTOP_ONLY(DesktopKind::Weston, "weston");
        E2E_LINUX_ONLY("Halora.exe on weston is not tested: choosing About there has crashed weston itself");
        host_.emplace();
    }
    void TearDown() override {
        AppTest::TearDown();
        host_.reset();
    }

    // Opens the menu with the host's right button at `at` and closes the
    // program with its "&Закрыть тренажёр".
    void CloseFromTheMenu(Point at, const std::function<bool()>& menuOpen) {
        ASSERT_TRUE(host_->OpenMenu(at, menuOpen)) << "no menu";
        host_->Key("Down");
        host_->Key("Down");
        host_->Key("Return");
        const auto code = app_.WaitExit(milliseconds(5000));
        ASSERT_TRUE(code) << "still running after the menu's close: " << host_->Output().Save("weston");
        EXPECT_EQ(*code, 0);
    }

    std::optional<Host> host_;
};

TEST_F(WestonTest, WithoutDisplayNativelyOnWaylandSaysSoAndItsMenuWorks) {
    LaunchOptions o = InSession();
    o.env["DISPLAY"] = "";
    app_.Launch(o);
    std::optional<std::pair<int, int>> at;
    ASSERT_TRUE(WaitFor([&] { return (at = host_->FindStrip()).has_value(); }, milliseconds(20000), milliseconds(50)))
        << "no strip on weston's screen";
    EXPECT_TRUE(WindowsOfClass(AppClass).empty()) << "the strip went through XWayland";
    std::string said;
    EXPECT_TRUE(WaitFor([&] { return (said = app_.Output()).find('\n') != std::string::npos; }, milliseconds(5000)));
    EXPECT_EQ(said, "Halora: running natively on Wayland, where the compositor decides where the strip goes and "
                    "whether it stays on top\n");

    // The menu opens with its corner at the pointer; the pointer's own
    // picture stays clear of the place looked at.
    const Point menu = MenuPoint(at->first, at->second);
    host_->Enter(menu.x - 1, menu.y);
    const Image quiet = host_->Grab(menu.x + 40, menu.y + 30, 60, 30);
    CloseFromTheMenu(menu, [&] { return host_->Grab(menu.x + 40, menu.y + 30, 60, 30) != quiet; });
}

TEST_F(WestonTest, ThroughXWaylandCentredWithMenuDragAndClose) {
    app_.Launch(InSession());
    ASSERT_TRUE(WaitStripWindow(app_)) << "no 14 x 400 strip on weston's XWayland";
    // weston keeps the places of X windows to itself (XWayland has them at
    // the corner of their frames): where the strip is shows on the screen.
    std::optional<std::pair<int, int>> at;
    ASSERT_TRUE(WaitFor([&] { return (at = host_->FindStrip()) == std::make_pair(StripX(), StripY()); },
                        milliseconds(5000)))
        << "the strip is not in the middle of weston's screen: "
        << (at ? std::to_string(at->first) + ", " + std::to_string(at->second) : std::string("nowhere"));

    // The menu, worked through weston's pointer and keyboard.
    ASSERT_TRUE(host_->OpenMenu(MenuPoint(), [&] { return !app_.Menus().empty(); })) << "no menu";
    host_->Key("Down");
    host_->Key("Right");
    ASSERT_TRUE(WaitFor([&] { return app_.Menus().size() == 2; }, milliseconds(5000), milliseconds(10)))
        << "no submenu";
    host_->Key("1");
    EXPECT_TRUE(WaitFor([&] { return app_.Title() == "10 сек."; }, milliseconds(5000))) << app_.Title();
    ASSERT_TRUE(WaitFor([&] { return app_.Menus().empty(); }, milliseconds(5000))) << "the menu stayed open";

    // A left drag hands the move to weston, which follows its pointer.
    {
        MoveRequestWatch asked;
        host_->Enter(StripX() + 7, StripY() + 200);
        Button(host_->Dpy(), 1, true);
        ASSERT_TRUE(asked.Wait(milliseconds(5000))) << "the strip did not hand the drag to weston";
    }
    for (int step = 1; step <= 10; ++step) MoveMouse(host_->Dpy(), StripX() + 7 - 30 * step, StripY() + 200 - 10 * step);
    Button(host_->Dpy(), 1, false);
    EXPECT_TRUE(WaitFor([&] { return (at = host_->FindStrip()) == std::make_pair(StripX() - 300, StripY() - 100); },
                        milliseconds(5000)))
        << "after the drag the strip is at "
        << (at ? std::to_string(at->first) + ", " + std::to_string(at->second) : std::string("nowhere"));

    CloseFromTheMenu(MenuPoint(StripX() - 300, StripY() - 100), [&] { return !app_.Menus().empty(); });
}

}  // namespace
}  // namespace e2e
