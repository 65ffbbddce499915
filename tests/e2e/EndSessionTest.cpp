// The end of the session (sign-out, shutdown, restart, an installer that
// closes programs): the system asks every top-level window
// (WM_QUERYENDSESSION) and then tells it (WM_ENDSESSION); once all have
// returned from the telling, it may end any process itself, with a code of
// its own. So the program has ended, with code 0, by the time it returns;
// told that the session goes on after all, it goes on breathing. Whatever
// is open (the About box, the menu) runs a loop of its own that gets the
// messages.

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <ostream>

namespace e2e {
namespace {

enum class Open { Nothing, AboutBox, Menu };

struct EndCase {
    Open open;
    const char* window;  // the class of the window told first
    const char* lparam;  // why the session ends
    bool ending;         // WM_ENDSESSION's wParam
};

std::string NameOf(const EndCase& c) {
    const char* open = c.open == Open::Nothing ? "Nothing" : c.open == Open::AboutBox ? "AboutBox" : "Menu";
    const std::string why = c.lparam == std::string("0")            ? "ShutDown"
                            : c.lparam == std::string("0x80000000") ? "LogOff"
                            : c.lparam == std::string("0x1")        ? "CloseApp"
                                                                    : "Critical";
    return std::string(c.ending ? "Ends" : "GoesOn") + open + why + "To" + c.window;
}
void PrintTo(const EndCase& c, std::ostream* os) { *os << NameOf(c); }

class EndSessionTest : public AppTest, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("the session's end messages are Windows'"); }

    bool OpenIt(Open open) {
        switch (open) {
        case Open::Nothing: return true;
        case Open::AboutBox:
            return ChooseTop(MenuPoint(), Layout(), ItemAbout) &&
                   WaitFor([&] { return app_.BoxUp("Information"); }, milliseconds(5000), milliseconds(20));
        case Open::Menu: return RightClickOpensMenu(MenuPoint());
        }
        return false;
    }
};

constexpr const char* StillActive = "259";

TEST_P(EndSessionTest, EndsWithCodeZeroBeforeItReturnsOrGoesOnBreathing) {
    const EndCase c = GetParam();
    Start();
    ASSERT_TRUE(OpenIt(c.open)) << "what the end should find open did not come up";
    std::string said;
    auto reply = ProbeFields({"endsession", c.window, c.ending ? "1" : "0", c.lparam}, &said);
    ASSERT_FALSE(reply.empty()) << "the probe sent nothing: " << said;
    EXPECT_EQ(reply["query"], "1") << "the program refused the end of the session";
    if (c.ending) {
        EXPECT_EQ(reply["ended"], "1") << "the process still ran when the window returned from WM_ENDSESSION";
        EXPECT_EQ(reply["code"], "0");
        const auto code = app_.WaitExit(milliseconds(10000));
        ASSERT_TRUE(code) << "still running";
        EXPECT_EQ(*code, 0);
    } else {
        EXPECT_EQ(reply["replied"], "1");
        EXPECT_EQ(reply["code"], StillActive) << "it ended, though the session goes on";
        ASSERT_TRUE(app_.Running());
        const auto strip = app_.FindStrip();
        ASSERT_TRUE(strip);
        const int top = ReadColumn(app_.GrabStrip()).top;
        EXPECT_TRUE(NextTop(top, milliseconds(2000))) << "the column stood still";
    }
}

constexpr const char* ShutDown = "0";
constexpr const char* LogOff = "0x80000000";    // ENDSESSION_LOGOFF
constexpr const char* CloseApp = "0x1";         // ENDSESSION_CLOSEAPP
constexpr const char* Critical = "0x40000000";  // ENDSESSION_CRITICAL

// Each reason reaches each window first with something open.
INSTANTIATE_TEST_SUITE_P(
    Sessions, EndSessionTest,
    ::testing::Values(EndCase{Open::Nothing, "TApplication", ShutDown, true},
                      EndCase{Open::Nothing, "TMainForm", LogOff, true},
                      EndCase{Open::Nothing, "TApplication", CloseApp, true},
                      EndCase{Open::Nothing, "TMainForm", Critical, true},
                      EndCase{Open::AboutBox, "TMainForm", ShutDown, true},
                      EndCase{Open::AboutBox, "TApplication", LogOff, true},
                      EndCase{Open::AboutBox, "TMainForm", CloseApp, true},
                      EndCase{Open::AboutBox, "TApplication", Critical, true},
                      EndCase{Open::Menu, "TApplication", ShutDown, true},
                      EndCase{Open::Menu, "TMainForm", LogOff, true},
                      EndCase{Open::Menu, "TApplication", CloseApp, true},
                      EndCase{Open::Menu, "TMainForm", Critical, true},
                      EndCase{Open::Nothing, "TApplication", LogOff, false},
                      EndCase{Open::AboutBox, "TMainForm", ShutDown, false},
                      EndCase{Open::Menu, "TApplication", Critical, false}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return NameOf(p.param); });

}  // namespace
}  // namespace e2e
