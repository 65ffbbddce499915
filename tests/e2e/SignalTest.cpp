// The signals that end a desktop session or a terminal's program (SIGTERM,
// SIGHUP, SIGINT) end the Linux build with code 0 whatever it shows: the
// start-up error box, the About box or the menu, each running a loop of its
// own. (With nothing open: LinuxTest.)

#include "tests/e2e/Fixture.h"

#include <csignal>

namespace e2e {
namespace {

enum class Open { StartUpBox, AboutBox, Menu };

struct SignalCase {
    Open open;
    int signal;
};

class SignalTest : public AppTest, public ::testing::WithParamInterface<SignalCase> {
protected:
    void SetUp() override { E2E_LINUX_ONLY("signals end a Linux program; Windows programs get no such signals"); }

    // Brings up what the case keeps open while the signal comes.
    bool OpenIt(Open open) {
        switch (open) {
        case Open::StartUpBox: return StartUpBox();
        case Open::AboutBox: return AboutBox();
        case Open::Menu: return Menu();
        }
        return false;
    }

    // The test build fails to start its timer while making the window.
    bool StartUpBox() {
        LaunchOptions o;
        o.testhooks = true;
        o.env["HALORA_FAIL_TIMER"] = "1";
        app_.Launch(o);
        return WaitFor([&] { return app_.BoxUp("Halora"); }, milliseconds(15000), milliseconds(20));
    }

    bool AboutBox() {
        Start();
        return ChooseTop(MenuPoint(), Layout(), ItemAbout) &&
               WaitFor([&] { return app_.BoxUp("Information"); }, milliseconds(5000), milliseconds(20));
    }

    bool Menu() {
        Start();
        Click(MenuPoint().x, MenuPoint().y, 3);
        return WaitFor([&] { return !app_.Menus().empty(); }, milliseconds(5000), milliseconds(10));
    }
};

TEST_P(SignalTest, EndsTheProgramWithCodeZero) {
    const SignalCase c = GetParam();
    ASSERT_TRUE(OpenIt(c.open)) << "what the signal should find open did not come up";
    ASSERT_TRUE(app_.Running());
    app_.Signal(c.signal);
    // A program that leaves the signal's byte unread instead spins a core
    // until the box or menu is closed by hand.
    const auto code = app_.WaitExit(milliseconds(2000));
    ASSERT_TRUE(code) << "still running 2 s after the signal";
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(WaitFor([] { return WindowsOfClass(AppClass).empty(); }, milliseconds(5000))) << "a window remains";
}

std::string CaseName(const ::testing::TestParamInfo<SignalCase>& p) {
    const char* open = p.param.open == Open::StartUpBox ? "StartUpBox" : p.param.open == Open::AboutBox ? "AboutBox"
                                                                                                       : "Menu";
    const char* sig = p.param.signal == SIGTERM ? "Term" : p.param.signal == SIGHUP ? "Hup" : "Int";
    return std::string(open) + sig;
}

INSTANTIATE_TEST_SUITE_P(
    WhileOpen, SignalTest,
    ::testing::Values(SignalCase{Open::StartUpBox, SIGTERM}, SignalCase{Open::StartUpBox, SIGINT},
                      SignalCase{Open::StartUpBox, SIGHUP}, SignalCase{Open::AboutBox, SIGTERM},
                      SignalCase{Open::AboutBox, SIGINT}, SignalCase{Open::AboutBox, SIGHUP},
                      SignalCase{Open::Menu, SIGTERM}, SignalCase{Open::Menu, SIGINT}, SignalCase{Open::Menu, SIGHUP}),
    CaseName);

}  // namespace
}  // namespace e2e
