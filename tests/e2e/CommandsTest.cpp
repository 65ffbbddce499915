// The commands of the context menu and the ways the program ends.

// Fixture.h brings in GoogleTest, which must come before the X headers.
#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <X11/Xlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>


namespace e2e {
namespace {

constexpr std::uint32_t WS_EX_TOPMOST = 0x8;

const ExpectedBox About{"information", "Information", AboutText};

class CommandsTest : public AppTest {};

enum class CloseBy { Enter, Escape, OkButton };
std::string NameOf(CloseBy how) {
    constexpr const char* names[] = {"Enter", "Escape", "OkButton"};
    return names[static_cast<int>(how)];
}
// How a case reads in a failure, instead of its bytes.
void PrintTo(CloseBy how, std::ostream* os) { *os << NameOf(how); }

class AboutTest : public CommandsTest, public ::testing::WithParamInterface<CloseBy> {
protected:
    // Whether the strip takes the mouse: a right click on it opens the menu.
    bool StripTakesInput() {
        Click(MenuPoint().x, MenuPoint().y, 3);
        const bool menu = WaitFor([&] { return !app_.Menus().empty(); }, milliseconds(1000), milliseconds(10));
        CloseMenus(AppClass);
        return menu;
    }
};

TEST_P(AboutTest, ShowsTheAboutBoxAboveTheStripWhichTakesNoInputWhileOpen) {
    Start();
    ASSERT_TRUE(TopChosen(MenuPoint(), ItemAbout));
    ASSERT_TRUE(WaitFor([&] { return app_.BoxUp("Information"); }, milliseconds(5000)))
        << "no box captioned \"Information\"";
    const auto boxes = app_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(CheckBox(boxes[0], About), "");

    // The strip takes no input, and the box, centred on the screen, covers
    // it where they meet. (Wine keeps WS_EX_TOPMOST on the strip, whose
    // owner is not topmost, even when the program takes it out of the
    // topmost layer; what shows is that the box is above it.)
    if (Target().win32Side) {
        const auto form = FindWin(ProbeList(), "TMainForm");
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->enabled) << "the strip takes input while the About box is open";
    } else {
        EXPECT_FALSE(StripTakesInput()) << "the strip opened its menu while the About box was open";
    }
    const auto frame = Describe(TopAncestor(boxes[0].id));
    ASSERT_TRUE(frame);
    const int from = std::max(frame->y, StripY()) + 2, to = std::min(frame->y + frame->height, StripY() + StripH) - 2;
    ASSERT_LT(from, to) << "the box does not meet the strip";
    // Looked at until the box has drawn itself there: a box mapped but not
    // yet painted still shows what was under it.
    const Look where = LookFor([&] { return Grab(StripX(), from, StripW, to - from); }, [&](const Image& img) {
        for (int y = 0; y < img.height; ++y)
            if (img.At(0, y) == FrameColor) return "the strip shows over the About box at row " + std::to_string(from + y - StripY());
        return std::string();
    }, RepaintWithin);
    ASSERT_EQ(where.fault, "") << where.picture.Save("about-under-strip");
    // The column goes on behind the box.
    const int top = ReadColumn(app_.GrabStrip()).top;
    EXPECT_TRUE(NextTop(top, milliseconds(1000))) << "the column stood still while the box was open";

    // Keys go to the box once it has the focus.
    if (GetParam() != CloseBy::OkButton) {
        EXPECT_TRUE(WaitFocus(boxes[0].id)) << "the About box does not get the focus";
    }
    switch (GetParam()) {
    case CloseBy::Enter: Key("Return"); break;
    case CloseBy::Escape: Key("Escape"); break;
    case CloseBy::OkButton: {
        const auto ok = OkButton(boxes[0], About);
        ASSERT_TRUE(ok) << "no OK button";
        Click(ok->first, ok->second);
        break;
    }
    }
    ASSERT_TRUE(WaitFor([&] { return !app_.BoxUp("Information"); }, milliseconds(5000)))
        << "the About box did not close";
    if (Target().win32Side) {
        std::optional<WinInfo> after;
        EXPECT_TRUE(WaitFor([&] {
            after = FindWin(ProbeList(), "TMainForm");
            return after && (after->exstyle & WS_EX_TOPMOST) && after->enabled;
        }, milliseconds(5000), milliseconds(50))) << "the strip is not topmost and enabled again";
    } else {
        const auto strip = app_.FindStrip();
        ASSERT_TRUE(strip);
        EXPECT_TRUE(HasAtom(strip->id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) << "the strip left the top layer";
        EXPECT_TRUE(StripTakesInput()) << "the strip takes no input after the About box";
    }
    EXPECT_TRUE(app_.Running());
}

INSTANTIATE_TEST_SUITE_P(CloseBy, AboutTest, ::testing::Values(CloseBy::Enter, CloseBy::Escape, CloseBy::OkButton),
                         [](const ::testing::TestParamInfo<CloseBy>& p) { return NameOf(p.param); });

TEST_F(CommandsTest, SiteCommandHandsTheAddressToTheShell) {
    const OpenerStub opener("opener");
    LaunchOptions o;
    opener.Apply(o);
    Start(o);
    ASSERT_TRUE(TopChosen(MenuPoint(), ItemSite));
    EXPECT_TRUE(WaitFor([&] { return !opener.Calls().empty(); }, milliseconds(15000), milliseconds(20)))
        << "nothing was handed to xdg-open";
    // One argument, the address (with the root path that Wine's shell adds).
    EXPECT_EQ(opener.Calls(), std::string("1\n") + Target().openedAddress + "\n");
    EXPECT_TRUE(app_.Running());
    EXPECT_EQ(FrameFaultOnceRepainted(app_), "");
}

TEST_F(CommandsTest, CloseCommandEndsTheProgramWithCodeZero) {
    Start();
    ASSERT_TRUE(TopChosen(MenuPoint(), ItemClose));
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after the close command";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(WaitFor([] { return WindowsOfClass(AppClass).empty(); }, milliseconds(5000)));
}

TEST_F(CommandsTest, ClosingFromTheTaskbarEndsTheProgramWithCodeZero) {
    Start();
    const auto title = app_.TitleWindow();
    ASSERT_TRUE(title);
    // What a taskbar's close does: ask the window manager to close the window.
    TaskbarClose(*title);
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code) << "still running after the close request";
    EXPECT_EQ(*code, 0);
}

}  // namespace
}  // namespace e2e
