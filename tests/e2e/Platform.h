#pragma once
// The two builds the end-to-end tests run against, and everything in which
// they differ, behind one interface: the facts below and what the harness
// asks of a build (how the program and the probe start, the session's
// set-up, how a box is read). WindowsPlatform.cpp holds Halora.exe under
// Wine, LinuxPlatform.cpp the native Qt build. HALORA_E2E_BUILD chooses:
// "windows" (the default) or "linux". Every test runs against both unless
// it says otherwise below.
//
//                      Windows (Halora.exe, Wine)      Linux (Qt)
//  X class             halora.exe                      Halora
//  title, taskbar      a hidden owner window that      the strip itself
//                      the strip is transient for
//  repaint             white with the frame; the       shows the kept picture;
//                      column comes back with ticks    the column stays
//  URL opener gets     https://kolmeta.ru/ (Wine's     https://kolmeta.ru
//                      shell adds the root path)
//  left drag           Wine's move loop follows the    the window manager moves
//                      pointer from the press          it from where the
//                                                      pointer is when it is
//                                                      asked (_NET_WM_MOVERESIZE);
//                                                      tests move the pointer
//                                                      once it has been asked
//  ticks of 50 ms      every 50 ms (Wine)              every 62.5 ms, as Windows
//                                                      delivers a 50 ms timer
//  session             a persistent wineserver and     nothing
//                      Wine's desktop process
//  reference menus     probe.exe (Win32 menus)         tests/e2e/probe/linux (Qt)
//  box texts           read from the Win32 side        compared as pictures
//                                                      with the reference's box
//  Windows only        launcher show commands 3 and 7, the Win32 side (class
//                      names, styles, owner, enabled state), device-context
//                      failures, resolution from Wine's registry
//  Linux only          the icon on the strip, resolution from Xft.dpi,
//                      minimise and restore with the column kept
//
// Under Debian 13's Wine 10 (HALORA_WINE=10) Halora.exe meets two departures
// from what Microsoft documents, each shown with a minimal program of its own;
// the checks they would fail say so and skip, or wait for what follows:
//  a closed menu       has the windows it covered repaint that part (Windows
//                      restores it from the menu's saved bits, sending no
//                      WM_PAINT: "Window Class Styles", CS_SAVEBITS), and the
//                      repaint whitens the column there until the next rise
//  shown maximised     a window shows nothing it draws ("ShowWindow function":
//                      SW_SHOWMAXIMIZED displays it maximised)

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/Harness.h"

namespace e2e {

enum class Build { Windows, Linux };

// A message box as the program should show it.
struct ExpectedBox {
    std::string icon;  // "information" or "critical"
    std::string caption, text;
};

// What a build is, as facts the tests look at.
struct Traits {
    Build build;
    const char* name;
    const char* appClass;        // WM_CLASS class of the program's windows
    const char* referenceClass;  // ... and of the tool that draws the references
    bool titleOnStrip;
    bool repaintKeepsColumn;
    const char* openedAddress;
    bool win32Side;
    bool moveByWindowManager;
    double tickMs;  // the spacing at which the 50 ms timer's ticks come
    // The Wine departures above: why a check cannot be made, or nullptr.
    const char* closedMenuRepaints = nullptr;
    const char* maximisedUndrawn = nullptr;
};

class Platform : public Traits {
public:
    virtual ~Platform() = default;
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // Sets up what the build needs on the session's X server (where the
    // program and its probe are, from the environment; under Wine the
    // wineserver and Wine's desktop process); throws if it cannot.
    virtual void StartSession(const std::string& workDir) = 0;
    // Ends what StartSession started; safe to call more than once, and from
    // the thread that a signal wakes.
    virtual void StopSession() = 0;

    // The command that starts the program (the test-hook build with
    // `testhooks`), with the launcher's show command `show` unless it is -1.
    virtual std::vector<std::string> ProgramCommand(bool testhooks, int show) const = 0;
    // The command that runs the probe with `args`.
    virtual std::vector<std::string> ProbeCommand(const std::vector<std::string>& args,
                                                  int timeoutSeconds = 60) const = 0;

    // The program's box `box`, whose caption is right, against `want`: ""
    // when it shows that icon, text and one OK button, else what differs.
    virtual std::string CheckBoxContent(const XWin& box, const ExpectedBox& want) const = 0;
    // The middle of the OK button of the program's box `box` on the screen.
    virtual std::optional<std::pair<int, int>> OkButton(const XWin& box, const ExpectedBox& want) const = 0;

protected:
    explicit Platform(const Traits& t) : Traits(t) {}
};

// The build this run tests.
Platform& Target();
inline bool OnWindows() { return Target().build == Build::Windows; }
inline bool OnLinux() { return Target().build == Build::Linux; }

}  // namespace e2e

// Skips the rest of a test on the other build, saying why.
#define E2E_WINDOWS_ONLY(why) \
    if (!::e2e::OnWindows()) GTEST_SKIP() << "Windows build only: " << why
#define E2E_LINUX_ONLY(why) \
    if (!::e2e::OnLinux()) GTEST_SKIP() << "Linux build only: " << why
