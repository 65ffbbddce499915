// The strip for a user without a mouse: the context menu from the keyboard,
// also after the focus has been elsewhere, and the name a screen reader
// announces.

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/extensions/XTest.h>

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

// The strip's top-left corner where the program itself has it. Under Wine
// that can differ from where the X server shows the strip: on a busy
// machine Wine has been seen to keep the strip at (0, 0) after the window
// manager had placed it in the middle, and the keyboard's menu then opens
// at Wine's corner, which is the program's own.
Point CornerOf(const XWin& strip) {
    if (!Target().win32Side) return {strip.x, strip.y};
    const auto form = FindWin(ProbeList(), "TMainForm");
    if (!form) throw std::runtime_error("the probe does not see the strip");
    return {static_cast<int>(form->rect.left), static_cast<int>(form->rect.top)};
}

// Waits for the program's menu with its top-left corner at the strip's;
// "" when it came, else where it is.
std::string MenuAtCornerOf(const App& app, const XWin& strip) {
    const Point corner = CornerOf(strip);
    std::vector<XWin> menus;
    if (WaitFor([&] {
            menus = app.Menus();
            return !menus.empty() && menus.front().x == corner.x && menus.front().y == corner.y;
        }, milliseconds(5000), milliseconds(10)))
        return "";
    if (menus.empty()) return "no menu came up";
    return "the menu is at (" + std::to_string(menus.front().x) + ", " + std::to_string(menus.front().y) +
           "), not at the strip's corner (" + std::to_string(corner.x) + ", " + std::to_string(corner.y) + ")";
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
    if (c.request == Request::ShiftF10) Chord({"Shift_L", "F10"});
    else Chord({"Menu"});
    EXPECT_EQ(MenuAtCornerOf(app_, strip), "");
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
    ASSERT_EQ(e2e::Run(Target().ProbeCommand({"send", "TApplication", std::to_string(WmActivate),
                                              std::to_string(WaActive)}), milliseconds(40000)), 0);
    std::string focus;
    // Handed on at once: the focus does not rest on the application window.
    EXPECT_FALSE(WaitFor([&] { return (focus = FocusedClass()) != "TMainForm"; }, milliseconds(1000),
                         milliseconds(50)))
        << "the focus stays in \"" << focus << "\"";
}

TEST_F(Win32SideTest, AKeyboardMenuRequestOpensTheMenuAtTheStripsCorner) {
    const XWin strip = Start();
    // The send returns only when the menu closes: the probe runs alongside.
    Process probe = Process::Start(
        Target().ProbeCommand({"send", "TApplication", std::to_string(WmContextMenu), "0", "-1"}));
    EXPECT_EQ(MenuAtCornerOf(app_, strip), "");
    EXPECT_TRUE(CloseMenus(AppClass));
    EXPECT_TRUE(probe.Wait(milliseconds(20000))) << "the probe's send did not return once the menu closed";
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
