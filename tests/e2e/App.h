#pragma once
// The program under test, Halora.exe under Wine or the Linux build: starting
// it, finding its windows on the X server, reading its column, and working
// its context menu next to a reference menu that the probe (probe.exe or the
// Qt probe) draws with the captions the program should show.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"
#include "tests/e2e/Platform.h"
#include "tests/support/StripColors.h"

namespace e2e {

constexpr int StripW = 14, StripH = 400;
// Where the strip comes up: centred on the screen.
inline int StripX() { return (Screen().width - StripW) / 2; }
inline int StripY() { return (Screen().height - StripH) / 2; }
using halora_test::BandColor;
using halora_test::FrameColor;
using halora_test::White;

extern const char* const AppClass;  // WM_CLASS of the program's X windows

struct LaunchOptions {
    bool testhooks = false;
    std::map<std::string, std::string> env;
    std::vector<std::string> wrapper;  // e.g. {"unshare", "-n"}
    int show = -1;  // a show command to start with (through the probe), -1 for none
    std::vector<std::string> args;  // the program's command line
    int timeoutSeconds = 120;
};

// `o` for a program of the desktop's session: on a Wayland desktop it also
// has WAYLAND_DISPLAY beside DISPLAY (the Linux build then still goes
// through XWayland).
LaunchOptions InSession(LaunchOptions o = {});

// A stand-in for the desktop's URL opener, first on PATH for the program,
// that only records the arguments it is handed; the program runs with no
// network at all when the system lets us.
class OpenerStub {
public:
    explicit OpenerStub(const std::string& name);
    void Apply(LaunchOptions& o) const;
    // Every call so far: the number of arguments, then each, a line each.
    std::string Calls() const;

private:
    std::string dir_, record_;
};

// What a viewable window of a program is, by its shape: the strip, a menu
// (override-redirect, more than a sliver), a message box (managed, larger
// than the tiny window that carries the title on Windows), or something else.
enum class WinKind { Strip, Menu, Box, Other };
WinKind KindOf(const XWin& w);
// The viewable windows of class `cls` of that kind, bottom to top. Only the
// viewable part of the window tree is walked, which keeps it quick.
std::vector<XWin> Shown(const std::string& cls, WinKind kind);

class App {
public:
    ~App() { Stop(); }
    void Launch(const LaunchOptions& o = {});
    // Kills the program if it still runs and waits until its windows are gone.
    void Stop();
    std::optional<int> WaitExit(milliseconds timeout) { return proc_.Wait(timeout); }
    bool Running() { return proc_.Running(); }
    // Sends `sig` to the program and what runs it (its process group), as
    // the end of a desktop session does.
    void Signal(int sig);
    // What this run has written so far to its standard output and error.
    // Every run of the session writes them to one file (Wine's traces too,
    // when WINEDEBUG asks for them), each after a line that names its case
    // and its command, so that a failed case's are there to read.
    std::string Output() const;

    // The strip: the program's viewable StripW x StripH window.
    std::optional<XWin> FindStrip() const;
    // The strip at whatever height the screen's resolution gives it: the
    // program's viewable managed window StripW wide and more than 40 high.
    std::optional<XWin> FindStripOfAnyHeight() const;
    // Waits for the strip to be on the screen with its frame drawn.
    std::optional<XWin> WaitStrip(milliseconds timeout = milliseconds(20000)) const;
    // The window that carries the title and the taskbar entry.
    std::optional<Window> TitleWindow() const;
    std::string Title() const;
    // The program's viewable override-redirect windows other than the strip
    // (its open menus), bottom to top.
    std::vector<XWin> Menus() const;
    // The program's message boxes on the screen: viewable managed windows
    // larger than the tiny one that carries the title.
    std::vector<XWin> Boxes() const;
    // Whether a box with this caption is on the screen.
    bool BoxUp(const std::string& caption) const;

    Image GrabStrip() const;

private:
    Process proc_;
    std::size_t outputFrom_ = 0;
};

// The window that carries the title of the program whose strip is `strip`:
// the strip itself, or on Windows the owner it is transient for.
std::optional<Window> TitleWindowOf(Window strip);

// ---- message boxes --------------------------------------------------------------

extern const char* const AboutText;

// The program's box `box` (as App::Boxes finds it) against what `want` says:
// "" when it shows that caption, icon, text and one OK button, else what
// differs. On Windows the texts are read from the Win32 side; on Linux the
// picture is compared with the probe's own box.
std::string CheckBox(const XWin& box, const ExpectedBox& want);
// The middle of the OK button of the program's box `box` on the screen.
inline std::optional<std::pair<int, int>> OkButton(const XWin& box, const ExpectedBox& want) {
    return Target().OkButton(box, want);
}

// ---- the column -----------------------------------------------------------------

struct Column {
    bool frameWhole = false;  // every border pixel has the frame colour
    bool shaped = false;      // inside: white rows over band rows, nothing else
    int top = StripH - 1;     // first band row, StripH - 1 when there is none
};
Column ReadColumn(const Image& strip);
// The first wrong border pixel, for messages.
std::string FrameFault(const Image& strip);
// How long the program may take to repaint what covered the strip (a menu,
// a box, another window) before the user would call it left unrepainted.
constexpr milliseconds RepaintWithin{5000};
// The strip's frame as the user sees it once what covered it is gone: ""
// as soon as a look shows it whole; else the fault it still showed after
// `within`, with where its picture is saved. `grab` photographs the strip
// (by default where the program's strip is).
std::string FrameFaultOnceRepainted(const App& app, milliseconds within = RepaintWithin);
std::string FrameFaultOnceRepainted(const std::function<Image()>& grab, milliseconds within = RepaintWithin);

// ---- menus ------------------------------------------------------------------------

// The places the tests click for menus, all in one place: on the strip at
// (stripX, stripY) for its menu, where the probe opens its reference menu
// (away from the strip), and an empty place of the desktop that closes menus.
struct Point {
    int x = 0, y = 0;
};
inline Point MenuPoint(int stripX, int stripY) { return {stripX + 7, stripY + 60}; }
inline Point MenuPoint() { return MenuPoint(StripX(), StripY()); }
constexpr Point ReferencePoint{300, 200};
inline Point EmptyPlace() { return {40, Screen().height - 40}; }

// Captions as the program should show them, the automatic accelerators of the
// period items included.
extern const std::vector<std::string> TopCaptions;
extern const std::vector<std::string> PeriodCaptions;
extern const int Periods[12];
int PeriodIndex(int seconds);

enum TopItem { ItemTrack = 0, ItemClose = 2, ItemAbout = 4, ItemSite = 5 };

struct MenuLayout {
    // Item rectangles relative to the top-left corner of the top menu.
    std::vector<WinRect> top, sub;
    bool valid() const { return top.size() == TopCaptions.size() && sub.size() == PeriodCaptions.size(); }
};

struct MenuShots {
    Image top;  // the menu as it opens, pointer on its corner
    Image sub;  // the submenu, opened by a click on its item
    Image topWithSub;
    XWin topWin, subWin;
};

// The reference: the probe's own menu with the expected captions at `at`,
// period `checked` marked. Returns its layout and pictures; the menu is
// closed again.
struct Reference {
    MenuLayout layout;
    MenuShots shots;
};
Reference ReferenceMenu(Point at, int checked);

// A right click at `at` and the program's menu there, its corner at the
// pointer, drawn; false if it did not come so.
bool RightClickOpensMenu(Point at);
// Right-clicks the strip at `at` and returns the program's menu pictures,
// taken the same way as the reference. Leaves both levels open.
std::optional<MenuShots> OpenAppMenu(Point at, const MenuLayout& layout);
// Closes open menus of `resClass` by clicking an empty place of the desktop.
bool CloseMenus(const std::string& resClass);

// Opens the program's menu at `at` and chooses a top-level item, or a period,
// each clicked once it is drawn, as a user clicks what shows; false, with the
// step that failed in `why`, when the menu did not come or did not close.
bool ChooseTop(Point at, const MenuLayout& layout, TopItem item, std::string* why = nullptr);
bool ChoosePeriod(Point at, const MenuLayout& layout, int seconds, std::string* why = nullptr);

// The layout of the expected menu, measured once per run from the reference.
const MenuLayout& Layout();

std::string Center(const WinRect& r);

}  // namespace e2e
