// Halora.exe among the other windows of the system: which window is active
// after its boxes, what it hands the shell to open the site, and the side its
// menu opens on.

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace e2e {
namespace {

// The class of the window that has the keyboard's attention.
std::string ActiveClass() { return ProbeFields({"active"})["class"]; }

// ---- activation after a box ------------------------------------------------------

struct BoxCase {
    const char* name;
    const char* failure;  // a failure injected into the test build, or nullptr
    const char* caption;  // of the box
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

const BoxCase BoxCases[] = {
    {"About", nullptr, "Information"},
    {"ErrorBox", "HALORA_FAIL_DC", "4 сек."},  // the first step finds no device context
};

class ActiveAfterBoxTest : public AppTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ActiveAfterBoxTest, TheStripIsTheActiveWindowAgainOnceTheBoxIsClosed) {
    E2E_WINDOWS_ONLY("the active window is read from the Win32 side");
    const BoxCase& c = GetParam();
    LaunchOptions o;
    if (c.failure) {
        o.testhooks = true;
        o.env[c.failure] = "1";
    }
    if (c.failure) {
        app_.Launch(o);  // the box comes with the first tick, over the strip
    } else {
        Start(o);
        ASSERT_TRUE(TopChosen(MenuPoint(), ItemAbout));
    }
    ASSERT_TRUE(WaitFor([&] { return app_.BoxUp(c.caption); }, milliseconds(15000), milliseconds(20)))
        << "no box captioned \"" << c.caption << "\"";
    const auto boxes = app_.Boxes();
    ASSERT_FALSE(boxes.empty());
    ASSERT_TRUE(WaitFocus(boxes[0].id)) << "the box does not get the focus";
    EXPECT_EQ(ActiveClass(), "#32770") << "the box is not the active window";
    Key("Return");
    ASSERT_TRUE(WaitFor([&] { return !app_.BoxUp(c.caption); }, milliseconds(5000))) << "the box did not close";
    std::string active;
    EXPECT_TRUE(WaitFor([&] { return (active = ActiveClass()) == "TMainForm"; }, milliseconds(5000),
                        milliseconds(100)))
        << "after the box the active window is of class \"" << active << "\", not the strip";
    EXPECT_TRUE(app_.Running());
}

INSTANTIATE_TEST_SUITE_P(Boxes, ActiveAfterBoxTest, ::testing::ValuesIn(BoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& p) { return std::string(p.param.name); });

// ---- the site ---------------------------------------------------------------------

// On a system that loads libraries from the system folder by the search
// flag, and on one without it (Windows 7 without update KB2533623: kernel32
// has no AddDllDirectory, and LoadLibraryExW with LOAD_LIBRARY_SEARCH_SYSTEM32
// fails), the shell gets the site all the same. Which way each library is
// loaded is decided by AddDllDirectory alone: by the flag and the bare name
// where it exists, else by the full path in the system folder and never by
// the flag.
class ShellTest : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellTest, TheSiteIsHandedToTheShellShownAndOwnedByTheStrip) {
    E2E_WINDOWS_ONLY("what the program hands the shell is written down by Halora.exe's test build");
    const OpenerStub opener("shell-opener");
    const std::string log = Session::Get().WorkDir() + "/shell-requests.txt";
    std::remove(log.c_str());
    const std::string windowsLog = WindowsPath(log);
    LaunchOptions o;
    o.testhooks = true;
    o.env["HALORA_SHELL_LOG"] = windowsLog;
    const std::string loaderLog = Session::Get().WorkDir() + "/loader.txt";
    std::remove(loaderLog.c_str());
    o.env["HALORA_LOADER_LOG"] = WindowsPath(loaderLog);
    if (GetParam()) o.env["HALORA_NO_SEARCH_SYSTEM32"] = "1";
    opener.Apply(o);
    Start(o);
    const auto strip = FindWin(ProbeList(), "TMainForm");
    ASSERT_TRUE(strip);

    ASSERT_TRUE(TopChosen(MenuPoint(), ItemSite));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find('\n') != std::string::npos; }, milliseconds(15000),
                        milliseconds(20)))
        << "nothing was handed to the shell";
    const std::string request = ReadFile(log).substr(0, ReadFile(log).find('\n'));
    char owner[32];
    std::snprintf(owner, sizeof owner, "0x%llx", static_cast<unsigned long long>(strip->hwnd));
    EXPECT_EQ(Fields(request)["owner"], owner) << "not owned by the strip: " << request;
    EXPECT_EQ(Fields(request)["show"], "1") << "not shown normally (SW_SHOWNORMAL): " << request;
    // The shell still passes the address on.
    EXPECT_TRUE(WaitFor([&] { return !opener.Calls().empty(); }, milliseconds(15000), milliseconds(20)))
        << "nothing was handed to xdg-open";
    EXPECT_TRUE(app_.Running());

    std::istringstream loads(ReadFile(loaderLog));
    std::set<std::string> libraries;
    for (std::string line; std::getline(loads, line);) {
        auto fields = Fields(line);
        const std::string file = fields["file"];
        const std::string name = file.substr(file.find_last_of('\\') + 1);
        libraries.insert(name);
        if (GetParam()) {
            EXPECT_EQ(fields["flags"], "0x8") << "not by its full path alone: " << line;
            EXPECT_NE(file.find('\\'), std::string::npos) << "not by its full path: " << line;
        } else {
            EXPECT_EQ(fields["flags"], "0x800") << "not by the search flag alone: " << line;
            EXPECT_EQ(file, name) << "not by its name: " << line;
        }
    }
    EXPECT_TRUE(libraries.count("shell32.dll")) << "shell32.dll was not loaded through the layer";
}

INSTANTIATE_TEST_SUITE_P(SystemFolder, ShellTest, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& p) {
    return std::string(p.param ? "WithoutTheSearchFlag" : "ByTheSearchFlag");
});

// ---- the side the menu opens on --------------------------------------------------

// Sets the side menus open on for programs started from now on, and puts the
// setting back at the end.
class MenuSide {
public:
    explicit MenuSide(int right) {
        auto fields = ProbeFields({"menudrop", std::to_string(right)});
        was_ = fields["was"];
        now_ = fields["now"];
    }
    ~MenuSide() {
        if (!was_.empty()) ProbeFields({"menudrop", was_});
    }
    MenuSide(const MenuSide&) = delete;
    MenuSide& operator=(const MenuSide&) = delete;
    const std::string& Now() const { return now_; }

private:
    std::string was_, now_;
};

class MenuSideTest : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(MenuSideTest, TheMenuOpensOnTheSideTheUserSettingsSay) {
    E2E_WINDOWS_ONLY("the side comes from the system's settings (SM_MENUDROPALIGNMENT)");
    const bool right = GetParam() != 0;
    const MenuSide side(GetParam());
    ASSERT_EQ(side.Now(), std::to_string(GetParam())) << "the probe could not set the side";
    Start();
    Click(MenuPoint().x, MenuPoint().y, 3);
    std::vector<XWin> menus;
    ASSERT_TRUE(WaitFor([&] { return !(menus = app_.Menus()).empty(); }, milliseconds(5000), milliseconds(10)))
        << "no menu opened";
    const XWin& menu = menus.front();
    EXPECT_EQ(right ? menu.x + menu.width : menu.x, MenuPoint().x)
        << "the menu spans x " << menu.x << " to " << menu.x + menu.width << "; the click was at " << MenuPoint().x;
    EXPECT_EQ(menu.y, MenuPoint().y);
}

INSTANTIATE_TEST_SUITE_P(Sides, MenuSideTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "Right" : "Left"; });

}  // namespace
}  // namespace e2e
