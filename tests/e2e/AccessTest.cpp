// The strip for a user without a mouse: the context menu from the keyboard,
// also after the focus has been elsewhere, and the name a screen reader
// announces.

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/extensions/XTest.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace e2e {
namespace {

// Holds the keys down in order and lets them go in reverse, as a hand does.
void Chord(const std::vector<const char*>& keysyms) {
    std::vector<KeyCode> codes;
    for (const char* name : keysyms) {
        const KeyCode code = XKeysymToKeycode(Dpy(), XStringToKeysym(name));
        if (!code) throw std::runtime_error(std::string("no key for ") + name);
        codes.push_back(code);
    }
    for (KeyCode c : codes) XTestFakeKeyEvent(Dpy(), c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c) XTestFakeKeyEvent(Dpy(), *c, False, CurrentTime);
    XSync(Dpy(), False);
}

// The Win32 window with the keyboard focus, as probe.exe reads it.
std::string FocusedClass() { return ProbeFields({"active"})["focusclass"]; }

std::string RectText(long left, long top, long right, long bottom) {
    return "(" + std::to_string(left) + ", " + std::to_string(top) + ")-(" + std::to_string(right) + ", " +
           std::to_string(bottom) + ")";
}

// Waits until the program has the strip where the X server shows it, as a
// user sees it: on Windows, Wine's rectangle of the strip is the X window's.
// Whatever the program places by its own rectangle (the keyboard's menu, a
// click's point) lands there only then. "" when they agree, else both.
std::string ProgramAgreesOnTheStrip(const App& app) {
    if (!Target().win32Side) return "";
    std::optional<XWin> shown;
    std::optional<WinInfo> form;
    const bool agree = WaitFor([&] {
        shown = app.FindStrip();
        form = FindWin(ProbeList(), "TMainForm");
        return shown && form && form->rect.left == shown->x && form->rect.top == shown->y &&
               form->rect.Width() == shown->width && form->rect.Height() == shown->height;
    }, milliseconds(10000), milliseconds(50));
    if (agree) return "";
    if (!shown) return "the X server shows no strip";
    if (!form) return "the probe does not see the strip";
    return "Wine has the strip at " + RectText(form->rect.left, form->rect.top, form->rect.right, form->rect.bottom) +
           ", the X server shows it at " +
           RectText(shown->x, shown->y, shown->x + shown->width, shown->y + shown->height);
}

// Waits for the program's menu with its top-left corner at the strip's as
// the X server shows it; "" when it came, else where it is.
std::string MenuAtTheStripsCorner(const App& app) {
    std::optional<XWin> strip;
    std::vector<XWin> menus;
    if (WaitFor([&] {
            strip = app.FindStrip();
            menus = app.Menus();
            return strip && !menus.empty() && menus.front().x == strip->x && menus.front().y == strip->y;
        }, milliseconds(5000), milliseconds(10)))
        return "";
    if (!strip) return "the X server shows no strip";
    if (menus.empty()) return "no menu came up";
    return "the menu is at (" + std::to_string(menus.front().x) + ", " + std::to_string(menus.front().y) +
           "), not at the strip's corner (" + std::to_string(strip->x) + ", " + std::to_string(strip->y) + ")";
}

enum class Before { JustStarted, TaskbarAfterOther };
enum class Request { ShiftF10, MenuKey };

struct KeyCase {
    Before before;
    Request request;
};

std::string NameOf(const KeyCase& c) {
    return std::string(c.before == Before::JustStarted ? "JustStarted" : "TaskbarAfterOther") +
           (c.request == Request::ShiftF10 ? "ShiftF10" : "MenuKey");
}
void PrintTo(const KeyCase& c, std::ostream* os) { *os << NameOf(c); }

class KeyboardMenuTest : public AppTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Another program takes the focus, then the program is activated from
    // its taskbar entry, as after Alt+Tab or a click on its button.
    void ActivateFromTheTaskbarAfterAnother(const XWin& strip) {
        OtherWindow other(40, 40, 200, 200);
        // Asked again until the window manager, which may not have taken the
        // new window on yet, gives it the keyboard.
        ASSERT_TRUE(WaitFor([&] {
            TaskbarActivate(other.Id());
            return WaitFocus(other.Id(), milliseconds(250));
        }, milliseconds(5000))) << "the other program did not get the keyboard";
        const auto title = app_.TitleWindow();
        ASSERT_TRUE(title);
        TaskbarActivate(*title);
        if (Target().win32Side) {
            std::string focus;
            ASSERT_TRUE(WaitFor([&] { return (focus = FocusedClass()) == "TMainForm"; }, milliseconds(5000),
                                milliseconds(50)))
                << "the focus is in \"" << focus << "\", not on the strip";
        }
        ASSERT_TRUE(WaitFocus(strip.id, milliseconds(5000))) << "the strip did not get the keyboard back";
    }
};

TEST_P(KeyboardMenuTest, OpensTheMenuAtTheStripsTopLeftCorner) {
    const KeyCase c = GetParam();
    const XWin strip = Start();
    if (c.before == Before::TaskbarAfterOther) {
        ActivateFromTheTaskbarAfterAnother(strip);
        if (HasFatalFailure()) return;
    } else {
        ASSERT_TRUE(WaitFocus(strip.id, milliseconds(5000))) << "the strip did not get the keyboard at its start";
    }
    ASSERT_EQ(ProgramAgreesOnTheStrip(app_), "");
    if (c.request == Request::ShiftF10) Chord({"Shift_L", "F10"});
    else Chord({"Menu"});
    EXPECT_EQ(MenuAtTheStripsCorner(app_), "");
    EXPECT_TRUE(app_.Running());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMenuTest,
                         ::testing::Values(KeyCase{Before::JustStarted, Request::ShiftF10},
                                           KeyCase{Before::JustStarted, Request::MenuKey},
                                           KeyCase{Before::TaskbarAfterOther, Request::ShiftF10},
                                           KeyCase{Before::TaskbarAfterOther, Request::MenuKey}),
                         [](const ::testing::TestParamInfo<KeyCase>& p) { return NameOf(p.param); });

// What Windows does and Wine does not: the activated window is the
// application's hidden one, which has the focus until it hands it on, and a
// keyboard request that reaches it must open the strip's menu. Sent here as
// the system sends them.
class Win32SideTest : public AppTest {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("the application's hidden window is Windows' own"); }
};

constexpr int WmActivate = 0x0006, WaActive = 1, WmContextMenu = 0x007B;

TEST_F(Win32SideTest, HandsTheFocusToTheStripWhenActivated) {
    Start();
    ASSERT_TRUE(WaitFor([] { return FocusedClass() == "TMainForm"; }, milliseconds(5000), milliseconds(50)));
    const SendAnswer sent = ProbeSend("TApplication", WmActivate, WaActive);
    ASSERT_EQ(sent.answer, 0) << sent.said;
    std::string focus;
    // Handed on at once: the focus does not rest on the application window.
    EXPECT_FALSE(WaitFor([&] { return (focus = FocusedClass()) != "TMainForm"; }, milliseconds(1000),
                         milliseconds(50)))
        << "the focus stays in \"" << focus << "\"";
}

TEST_F(Win32SideTest, AKeyboardMenuRequestOpensTheMenuAtTheStripsCorner) {
    Start();
    ASSERT_EQ(ProgramAgreesOnTheStrip(app_), "");
    // The send returns only when the menu closes: the probe runs alongside.
    const std::string said = Session::Get().WorkDir() + "/send.txt";
    std::remove(said.c_str());
    Process probe = Process::Start(
        Target().ProbeCommand({"send", "TApplication", std::to_string(WmContextMenu), "0", "-1"}), {}, said);
    EXPECT_EQ(MenuAtTheStripsCorner(app_), "");
    EXPECT_TRUE(probe.Running()) << "the send returned while the menu was up: " << ReadFile(said);
    EXPECT_TRUE(CloseMenus(AppClass));
    EXPECT_EQ(probe.Wait(milliseconds(20000)), 0) << "the send did not return once the menu closed";
    EXPECT_NE(ReadFile(said).find("SENT answer=0\n"), std::string::npos) << ReadFile(said);
}

// Narrator and other screen readers announce a window by its text; the strip
// draws none.
TEST_F(Win32SideTest, TheStripIsNamedHalora) {
    Start();
    const auto strip = FindWin(ProbeList(), "TMainForm");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->text, "Halora");
    const auto application = FindWin(ProbeList(), "TApplication");
    ASSERT_TRUE(application);
    EXPECT_EQ(application->text, "4 сек.") << "the title is the taskbar's";
}

}  // namespace
}  // namespace e2e
