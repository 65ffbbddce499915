// Xfce's and KDE's window managers on X11 (xfwm4, kwin_x11), KDE's
// compositor through its XWayland (kwin_wayland) and sway through its
// XWayland, both builds. On each: where the strip comes up and how large,
// whether it stays above a window the user activates after it, the menu
// and the title, the drag and the close, worked with input where a user's
// would come from: the X server for the window managers, the host display
// of a nested compositor.

#include "tests/e2e/Fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>


#include "tests/e2e/Desktop.h"
#include "tests/e2e/WindowsPlatform.h"

namespace e2e {
namespace {

// What a desktop gives the strip, measured on Debian 12: it centres it on
// the screen, this wide and StripH high.
struct Gives {
    DesktopKind desktop;
    int width;
    // It keeps a window that asks (_NET_WM_STATE_ABOVE) above the others.
    bool keepsAbove;
    int X() const { return (Screen().width - width) / 2; }
    int Y() const { return StripY(); }
};

constexpr Gives Measured[] = {
    {DesktopKind::Xfwm4, StripW, true},
    {DesktopKind::KWinX11, StripW, true},
    {DesktopKind::KWinWayland, StripW, true},
    // sway makes a floating window at least 75 pixels wide (its
    // floating_minimum_size) and offers no _NET_WM_STATE_ABOVE: it draws
    // floating windows over tiled ones.
    {DesktopKind::Sway, 75, false},
};

const Gives* ThisDesktop() {
    for (const auto& g : Measured)
        if (g.desktop == Desktop()) return &g;
    return nullptr;
}

// Where input comes from and what the user sees: the host display of a
// nested compositor, else the X server itself.
class UserSide {
public:
    UserSide() : own_(HostDisplay().empty() ? nullptr : XOpenDisplay(HostDisplay().c_str())) {
        if (!HostDisplay().empty() && !own_) throw std::runtime_error("no connection to " + HostDisplay());
    }
    ~UserSide() {
        if (own_) XCloseDisplay(own_);
    }
    UserSide(const UserSide&) = delete;
    UserSide& operator=(const UserSide&) = delete;

    void Move(int x, int y) { MoveMouse(D(), x, y); }
    void Press(unsigned button, bool down) { Button(D(), button, down); }
    void Drag(int x, int y, int dx, int dy) { DragPath(D(), x, y, dx, dy); }
    // A click as a hand makes it: the pointer comes from beside the place
    // and moves a pixel onto it before the button goes down.
    void Click(int x, int y, unsigned button) {
        Move(x - 40, y);
        Move(x - 1, y);
        e2e::Click(D(), x, y, button);
    }
    void Key(const char* name) { e2e::Key(D(), name); }
    Image Grab(int x, int y, int w, int h) { return e2e::Grab(D(), x, y, w, h); }

private:
    Display* D() { return own_ ? own_ : Dpy(); }
    Display* own_;
};

// The strip as the desktop made it: the program's viewable managed window
// of the strip's height (sway makes it wider than the strip).
std::optional<XWin> Placed() {
    for (const auto& w : ViewableWindowsOfClass(AppClass))
        if (!w.overrideRedirect && w.height == StripH && w.width < 100) return Describe(w.id);
    return std::nullopt;
}

std::string Where(const std::optional<XWin>& w) {
    if (!w) return "nowhere";
    return std::to_string(w->width) + " x " + std::to_string(w->height) + " at " + std::to_string(w->x) + "," +
           std::to_string(w->y);
}

// The program's windows on the screen, for a failure's message.
std::string ProgramWindows() {
    std::string out;
    for (const auto& w : ViewableWindowsOfClass(AppClass))
        out += "\n  \"" + Utf8Property(w.id, "_NET_WM_NAME") + "\" " + Where(w) + (w.overrideRedirect ? " (menu)" : "");
    return out.empty() ? " none" : out;
}

class DesktopsTest : public AppTest {
protected:
    void SetUp() override {
        gives_ = ThisDesktop();
        if (!gives_) GTEST_SKIP() << "runs on xfwm4, kwin_x11, kwin_wayland and sway only (HALORA_E2E_DESKTOP)";
        screen_.emplace();
    }
    void TearDown() override {
        AppTest::TearDown();
        screen_.reset();
    }

    // Starts the program and waits until the desktop has placed the strip
    // and shows it there.
    std::optional<XWin> StartPlaced() {
        app_.Launch(InSession());
        std::optional<XWin> strip;
        WaitFor([&] {
            strip = Placed();
            return strip && strip->x == gives_->X() && strip->y == gives_->Y() && strip->width == gives_->width;
        }, milliseconds(20000), milliseconds(20));
        if (strip && !Shows(strip->x, strip->y)) ADD_FAILURE() << "the strip is not drawn at its place";
        return strip;
    }

    // Whether the strip's own picture (its 14 columns at the left of what
    // the desktop gave it) shows on the screen at (x, y).
    bool Shows(int x, int y) {
        return WaitFor([&] { return ReadColumn(screen_->Grab(x, y, StripW, StripH)).frameWhole; },
                       milliseconds(5000), milliseconds(20));
    }

    // Right-clicks the strip at (x, y); true once a menu is up and keys
    // reach it: the desktop gives the program the keyboard when it has
    // taken the click, which may come after the menu shows.
    ::testing::AssertionResult OpenMenu(int x, int y) {
        const auto strip = Placed();
        screen_->Click(x, y, 3);
        if (!WaitFor([&] { return !app_.Menus().empty(); }, milliseconds(5000), milliseconds(10)))
            return ::testing::AssertionFailure() << "no menu at " << x << "," << y << "; the program's windows:" << ProgramWindows();
        if (!strip || !WaitFocus(strip->id, milliseconds(5000)))
            return ::testing::AssertionFailure() << "the menu is up but the strip has not got the keyboard";
        return ::testing::AssertionSuccess();
    }

    // Closes the program with the menu's "&Закрыть тренажёр".
    void CloseFromTheMenu(int x, int y) {
        ASSERT_TRUE(OpenMenu(x, y));
        screen_->Key("Down");
        screen_->Key("Down");  // past the separator
        screen_->Key("Return");
        const auto code = app_.WaitExit(milliseconds(10000));
        ASSERT_TRUE(code) << "still running after the menu's close; its windows:" << ProgramWindows() << "\n  "
                          << screen_->Grab(0, 0, Screen().width, Screen().height)
                                 .Save(std::string(DesktopName()) + "-close");
        EXPECT_EQ(*code, 0);
    }

    const Gives* gives_ = nullptr;
    std::optional<UserSide> screen_;
};

TEST_F(DesktopsTest, PlacedAndAboveAWindowActivatedAfterIt) {
    const auto strip = StartPlaced();
    ASSERT_TRUE(strip && strip->x == gives_->X() && strip->y == gives_->Y() && strip->width == gives_->width &&
                strip->height == StripH)
        << "the strip is " << Where(strip) << " on " << DesktopName() << ", not " << gives_->width << " x "
        << StripH << " at " << gives_->X() << "," << gives_->Y();
    const bool offered = HasAtom(Session::Get().Root(), "_NET_SUPPORTED", "_NET_WM_STATE_ABOVE");
    EXPECT_EQ(offered, gives_->keepsAbove) << "what " << DesktopName() << " offers (_NET_WM_STATE_ABOVE)";
    if (offered) {
        EXPECT_TRUE(WaitFor([&] { return HasAtom(strip->id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); },
                            milliseconds(5000)))
            << "the strip does not ask to stay on top";
    }

    // The user clicks another window over the middle of the screen, the
    // strip's place included.
    const OtherWindow other(Screen().width / 12, Screen().height / 12, Screen().width * 5 / 6,
                            Screen().height * 5 / 6);
    ASSERT_TRUE(WaitFor([&] { return Describe(other.Id()) && Describe(other.Id())->viewable; }, milliseconds(5000)))
        << "the other window did not come up";
    ASSERT_TRUE(WaitFor([&] {
        screen_->Click(Screen().width / 5, Screen().height / 4, 1);
        return WindowProperty(Session::Get().Root(), "_NET_ACTIVE_WINDOW") == other.Id();
    }, milliseconds(5000), milliseconds(200)))
        << "a click did not activate the other window";
    EXPECT_TRUE(Shows(strip->x, strip->y)) << "the activated window covers the strip: "
                                           << screen_->Grab(0, 0, Screen().width, Screen().height).Save(DesktopName());
}

TEST_F(DesktopsTest, TheMenuChangesThePeriodAndTheTitle) {
    const auto strip = StartPlaced();
    ASSERT_TRUE(strip) << "no strip";
    const int x = strip->x + 7, y = strip->y + 60;

    // Into the periods, then "&10 c" by its accelerator: the title follows.
    ASSERT_TRUE(OpenMenu(x, y));
    screen_->Key("Down");
    screen_->Key("Right");
    ASSERT_TRUE(WaitFor([&] { return app_.Menus().size() == 2; }, milliseconds(5000), milliseconds(10)))
        << "no submenu";
    screen_->Key("1");
    const auto title = [&] { return Utf8Property(*TitleWindowOf(strip->id), "_NET_WM_NAME"); };
    EXPECT_TRUE(WaitFor([&] { return title() == "10 сек."; }, milliseconds(5000))) << title();
    EXPECT_TRUE(WaitFor([&] { return app_.Menus().empty(); }, milliseconds(5000))) << "the menu stayed open";
}

TEST_F(DesktopsTest, ALeftDragMovesItAndTheMenuClosesItThereWithCodeZero) {
    if (OnWindows() && !HostDisplay().empty())
        GTEST_SKIP() << "Halora.exe's own move loop through XWayland: on sway the strip stops one pointer step short, "
                        "on KWin a menu opened right after the drag closes again";
    const auto strip = StartPlaced();
    ASSERT_TRUE(strip) << "no strip";
    int x = strip->x + 7, y = strip->y + 60;

    // A left drag moves the strip with the pointer.
    constexpr int dx = -300, dy = -100;
    screen_->Move(x - 1, y + 140);
    screen_->Move(x, y + 140);
    {
        std::optional<MoveRequestWatch> asked;
        if (Target().moveByWindowManager) asked.emplace();
        screen_->Press(1, true);
        if (asked) {
            ASSERT_TRUE(asked->Wait(milliseconds(5000))) << "the strip did not hand the drag over";
        }
    }
    screen_->Drag(x, y + 140, dx, dy);
    std::optional<XWin> moved;
    // The desktop follows the pointer's last move, also when it took the
    // move over after the first ones.
    EXPECT_TRUE(WaitFor([&] {
        screen_->Move(x + dx + 1, y + 140 + dy);
        screen_->Move(x + dx, y + 140 + dy);
        moved = Placed();
        return moved && moved->x == strip->x + dx && moved->y == strip->y + dy;
    }, milliseconds(5000), milliseconds(50)))
        << "after the drag the strip is " << Where(moved);
    screen_->Press(1, false);
    // The move ends when the one who moved it (the desktop, or Wine's own
    // move loop) lets the pointer go.
    EXPECT_TRUE(WaitFor([] {
        const bool free = XGrabPointer(Dpy(), Session::Get().Root(), False, 0, GrabModeAsync, GrabModeAsync, None,
                                       None, CurrentTime) == GrabSuccess;
        if (free) XUngrabPointer(Dpy(), CurrentTime);
        XSync(Dpy(), False);
        return free;
    }, milliseconds(5000), milliseconds(20)))
        << "the pointer stays held after the drag";
    // The dragged strip has the keyboard: a menu opened before the program
    // knows would close as it learns it.
    EXPECT_TRUE(moved && WaitFocus(moved->id, milliseconds(5000))) << "the strip did not get the keyboard";
    // Wine hands that on to Halora.exe when it reads it from the X server,
    // a moment later on a busy machine.
    if (OnWindows()) {
        EXPECT_TRUE(WaitFor([] { return ProbeFields({"active"})["focusclass"] == "TMainForm"; }, milliseconds(5000),
                            milliseconds(50)))
            << "Halora.exe does not know that the strip has the keyboard";
    }
    if (moved) x = moved->x + 7, y = moved->y + 60;

    CloseFromTheMenu(x, y);
}

TEST_F(DesktopsTest, AboutBoxComesAndGoes) {
    const auto strip = StartPlaced();
    ASSERT_TRUE(strip) << "no strip";
    ASSERT_TRUE(OpenMenu(strip->x + 7, strip->y + 60));
    for (int i = 0; i < 3; ++i) screen_->Key("Down");  // the periods, close, About
    screen_->Key("Return");
    std::optional<XWin> box;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& w : app_.Boxes())
            if (Utf8Property(w.id, "_NET_WM_NAME") == "Information") box = w;
        return box.has_value();
    }, milliseconds(10000)))
        << "no About box; the program's windows:" << ProgramWindows();
    // The desktop gives a new window the keyboard when it has taken it on.
    ASSERT_TRUE(WaitFocus(box->id, milliseconds(5000))) << "the About box did not get the keyboard";
    // A compositor can move its own keyboard focus a moment after X's: a
    // Return that went elsewhere is pressed again.
    EXPECT_TRUE(WaitFor([&] {
        screen_->Key("Return");
        return WaitFor([&] { return !app_.BoxUp("Information"); }, milliseconds(2000));
    }, milliseconds(8000), milliseconds(0))) << "the box stayed";
    EXPECT_TRUE(app_.Running()) << "the program ended with the box";
    EXPECT_TRUE(Placed()) << "the strip went with the box";
    CloseFromTheMenu(strip->x + 7, strip->y + 60);
}

}  // namespace
}  // namespace e2e
