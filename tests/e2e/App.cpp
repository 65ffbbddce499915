// GoogleTest before X11's headers, whose macros (None, Bool) it would meet.
#include <gtest/gtest.h>

#include "tests/e2e/App.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/Desktop.h"

namespace e2e {

// The options are taken by value, so the caller's own set stays untouched. On a Wayland desktop
// any WAYLAND_DISPLAY already in `env` is replaced; elsewhere the options come back as they were
// given.
LaunchOptions InSession(LaunchOptions o) {
    const DesktopKind d = Desktop();
    const bool wayland = d == DesktopKind::Mutter || d == DesktopKind::Weston || d == DesktopKind::KWinWayland ||
                         d == DesktopKind::Sway;
    if (wayland) o.env["WAYLAND_DISPLAY"] = WaylandDisplay();
    return o;
}

// `record_` is built from `dir_`, which relies on `dir_` being declared first in the class.
// Removing the record makes Calls() start afresh even when an earlier stub had the same name.
OpenerStub::OpenerStub(const std::string& name)
    : dir_(Session::Get().WorkDir() + "/" + name), record_(dir_ + "/opened.txt") {
    // The result is not looked at, so a directory left by an earlier stub of this name is simply
    // used again.
    mkdir(dir_.c_str(), 0755);
    std::remove(record_.c_str());
    {
        // The inner scope closes the stream, so the script is completely written before it is made
        // executable and could be run.
        std::ofstream s(dir_ + "/xdg-open");
        // printf repeats its format for each argument, and >> adds to what earlier calls left. A
        // call with one address therefore appends two lines: "1", then the address.
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << record_ << "'\n";
    }
    chmod((dir_ + "/xdg-open").c_str(), 0755);
}

void OpenerStub::Apply(LaunchOptions& o) const {
    // The stub's directory comes first so that a lookup of xdg-open meets the stub before the
    // system's own. This replaces a PATH already set in `o.env`.
    o.env["PATH"] = dir_ + ":" + std::getenv("PATH");
    // A new network namespace may need rights the user lacks, so it is tried on the harmless
    // `true` first. If that fails, the wrapper stays as it was and the program keeps its network;
    // if it works, a wrapper set earlier is replaced.
    if (e2e::Run({"unshare", "-n", "true"}, milliseconds(5000)) == 0) o.wrapper = {"unshare", "-n"};
}

std::string OpenerStub::Calls() const { return ReadFile(record_); }

// Set during static initialisation, so Target() has to work before main() begins.
const char* const AppClass = Target().appClass;
namespace {
std::string OutputFile() { return Session::Get().WorkDir() + "/halora.log"; }
const char* const ProbeClass = Target().referenceClass;
}

// ---- the program ------------------------------------------------------------------

void App::Launch(const LaunchOptions& o) {
    // Windows are found by class, not by process, so a former run's strip must be gone before this
    // one starts or FindStrip() could return it.
    Stop();
    // The words run wrapper, time limit, program, arguments, for example: unshare -n timeout 120
    // <program> <args>. `timeout` ends a hung program even when the test does not.
    std::vector<std::string> argv = o.wrapper;
    argv.insert(argv.end(), {"timeout", std::to_string(o.timeoutSeconds)});
    const auto program = Target().ProgramCommand(o.testhooks, o.show);
    argv.insert(argv.end(), program.begin(), program.end());
    argv.insert(argv.end(), o.args.begin(), o.args.end());
    {
        // Opened for appending, to keep the earlier runs, and closed at the end of this scope, so
        // the heading is in the file before the new process can write its own output there.
        std::ofstream log(OutputFile(), std::ios::app);
        // GoogleTest gives null here when no test is running; the heading then holds just the
        // command.
        if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
            log << "---- " << test->test_suite_name() << "." << test->name() << ":";
        for (const std::string& word : argv) log << " " << word;
        log << "\n";
        // Taken after the heading is written, this is the offset just behind it, so Output()
        // returns neither the heading nor earlier runs.
        outputFrom_ = static_cast<std::size_t>(log.tellp());
    }
    proc_ = Process::Start(argv, o.env, OutputFile());
}

// Read from this run's start only: the file holds every run of the session.
std::string App::Output() const {
    std::ifstream f(OutputFile(), std::ios::binary);
    f.seekg(static_cast<std::streamoff>(outputFrom_));
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void App::Signal(int sig) {
    // A negative pid addresses the process group. The guard matters: with a pid of 0, kill() would
    // signal the caller's own group, the tests included.
    if (proc_.Pid() > 0) kill(-proc_.Pid(), sig);
}

// Runs at the start of Launch() and from the destructor, so it must also do for an App that was
// never launched. The wait's result is dropped: after 10 seconds the caller goes on even if a
// window remains.
void App::Stop() {
    proc_.Kill();
    // The windows go with the process; wait so that the next test starts clean.
    WaitFor([] { return WindowsOfClass(AppClass).empty(); }, milliseconds(10000), milliseconds(20));
}

// The strip's exact size is tested before override-redirect, so a 14 x 400 window is the strip
// whichever way it is managed. Otherwise the limits are exclusive: an override-redirect window of
// 3 x 3 is a menu and one of 2 x 2 is not; a managed window of 41 x 41 is a box and one of 40 x 40
// is not.
WinKind KindOf(const XWin& w) {
    if (w.width == StripW && w.height == StripH) return WinKind::Strip;
    if (w.overrideRedirect) return w.width > 2 && w.height > 2 ? WinKind::Menu : WinKind::Other;
    return w.width > 40 && w.height > 40 ? WinKind::Box : WinKind::Other;
}

std::vector<XWin> Shown(const std::string& cls, WinKind kind) {
    std::vector<XWin> out;
    for (const auto& w : ViewableWindowsOfClass(cls))
        if (KindOf(w) == kind) out.push_back(w);
    return out;
}

std::optional<XWin> App::FindStrip() const {
    const auto strips = Shown(AppClass, WinKind::Strip);
    if (strips.empty()) return std::nullopt;
    // Where it is now, from the X server in one request: the walk adds up
    // the places of its ancestors one by one, and the window manager may
    // move the frame in between as it takes a new window on.
    const auto strip = Describe(strips.front().id);
    // The window may have been closed or unmapped since the walk found it.
    if (!strip || !strip->viewable) return std::nullopt;
    return strip;
}

std::optional<XWin> App::FindStripOfAnyHeight() const {
    for (const auto& w : ViewableWindowsOfClass(AppClass))
        if (!w.overrideRedirect && w.width == StripW && w.height > 40) return w;
    return std::nullopt;
}

std::optional<XWin> App::WaitStrip(milliseconds timeout) const {
    std::optional<XWin> strip;
    // Each poll looks the strip up again, so a window that moves or is replaced while starting is
    // photographed where it is now. A strip on the screen is not enough: its border must be fully
    // painted.
    WaitFor([&] {
        strip = FindStrip();
        if (!strip) return false;
        return ReadColumn(Grab(strip->x, strip->y, StripW, StripH)).frameWhole;
    }, timeout, milliseconds(10));
    // After a timeout `strip` may still hold a window whose frame was never whole, so one last
    // look decides. It is also taken after success, and a strip covered in between gives nullopt.
    if (strip && !ReadColumn(Grab(strip->x, strip->y, StripW, StripH)).frameWhole) return std::nullopt;
    return strip;
}

std::optional<Window> App::TitleWindow() const {
    const auto strip = FindStrip();
    if (!strip) return std::nullopt;
    return TitleWindowOf(strip->id);
}

std::optional<Window> TitleWindowOf(Window strip) {
    if (Target().titleOnStrip) return strip;
    return TransientFor(strip);
}

std::string App::Title() const {
    const auto w = TitleWindow();
    // The placeholder lets a failed comparison show that the window was missing rather than its
    // title wrong.
    return w ? Utf8Property(*w, "_NET_WM_NAME") : std::string("<no title window>");
}

std::vector<XWin> App::Menus() const { return Shown(AppClass, WinKind::Menu); }

std::vector<XWin> App::Boxes() const { return Shown(AppClass, WinKind::Box); }

bool App::BoxUp(const std::string& caption) const {
    for (const auto& w : Boxes())
        if (Utf8Property(w.id, "_NET_WM_NAME") == caption) return true;
    return false;
}

Image App::GrabStrip() const {
    const auto strip = FindStrip();
    if (!strip) throw std::runtime_error("the strip is not on the screen");
    return Grab(strip->x, strip->y, StripW, StripH);
}

// ---- the column ---------------------------------------------------------------------

Column ReadColumn(const Image& s) {
    // Expects a picture of StripW x StripH. Rows 1 to 398 and columns 1 to 12 are the inside; the
    // border around them is left to FrameFault(). With white in rows 1 to 100 and band from 101
    // down, `top` is 101 and `shaped` holds.
    Column c;
    c.frameWhole = FrameFault(s).empty();
    c.shaped = true;
    int first = -1;
    for (int y = 1; y < StripH - 1; ++y) {
        bool white = true, band = true;
        // A row counts as white or band only if all twelve pixels agree. The band's colour depends
        // on x, so each pixel is compared with the colour of its own column.
        for (int x = 1; x <= 12; ++x) {
            white = white && s.At(x, y) == White;
            band = band && s.At(x, y) == BandColor(x);
        }
        if (!white && !band) c.shaped = false;
        if (band && first < 0) first = y;
        // White below a band row breaks the order, though each row alone is well formed.
        if (white && first >= 0) c.shaped = false;
    }
    // With no band row, `top` is 399, the bottom border's row; a column that fills the inside
    // gives 1.
    c.top = first < 0 ? StripH - 1 : first;
    return c;
}

std::string FrameFaultOnceRepainted(const App& app, milliseconds within) {
    // The strip is looked up anew for each picture, so one that moves meanwhile is still followed.
    return FrameFaultOnceRepainted([&] { return app.GrabStrip(); }, within);
}

std::string FrameFaultOnceRepainted(const std::function<Image()>& grab, milliseconds within) {
    const Look look = LookFor(grab, FrameFault, within);
    if (look.fault.empty()) return {};
    return look.fault + " " + std::to_string(within.count()) + " ms on: " + look.picture.Save("frame-not-repainted");
}

// Uses the picture's own size, so it also fits a strip of another height. The side columns are
// searched from the top before the top and bottom rows, which settles which fault is named when
// there are several.
std::string FrameFault(const Image& s) {
    auto bad = [&](int x, int y) -> std::string {
        if (s.At(x, y) == FrameColor) return {};
        char buf[96];
        std::snprintf(buf, sizeof buf, "border pixel (%d, %d) is 0x%06X, not 0x%06X", x, y, s.At(x, y), FrameColor);
        return buf;
    };
    for (int y = 0; y < s.height; ++y)
        for (int x : {0, s.width - 1})
            if (auto f = bad(x, y); !f.empty()) return f;
    for (int x = 0; x < s.width; ++x)
        for (int y : {0, s.height - 1})
            if (auto f = bad(x, y); !f.empty()) return f;
    return {};
}

// ---- menus ------------------------------------------------------------------------------

const std::vector<std::string> TopCaptions = {
    "&Установить период", "-", "&Закрыть тренажёр", "-", "&О программе", "Открыть &kolmeta.ru",
};

// Stored as "  4 c" … "20 c" with the Latin c; when the submenu opens each
// takes the first free digit or Latin letter of its caption as accelerator,
// in display order. "16 c" and "18 c" find none free.
const std::vector<std::string> PeriodCaptions = {
    "  &4 c", "  &5 c", "  &6 c", "  &7 c", "  &8 c", "  &9 c", "&10 c", "1&2 c", "14 &c", "16 c", "18 c", "2&0 c",
};

// Runs parallel to PeriodCaptions and to the submenu's rectangles in MenuLayout::sub, so one index
// serves all three: 10 is at index 6. A change to one must be made in the others.
const int Periods[12] = {4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20};

int PeriodIndex(int seconds) {
    for (int i = 0; i < 12; ++i)
        if (Periods[i] == seconds) return i;
    throw std::invalid_argument("no such period");
}

namespace {

// A negative `x` means a menu anywhere, and `y` is then ignored; otherwise the corner must match
// exactly. `not_` leaves out a known window, which is how the submenu is told from the top menu.
std::optional<XWin> MenuAt(const std::string& cls, int x, int y, const std::optional<Window>& not_ = std::nullopt) {
    for (const auto& w : Shown(cls, WinKind::Menu))
        if ((x < 0 || (w.x == x && w.y == y)) && (!not_ || w.id != *not_)) return w;
    return std::nullopt;
}

std::vector<XWin> MenusOf(const std::string& cls) { return Shown(cls, WinKind::Menu); }

// The picture of a window once it is drawn and has stopped changing.
std::optional<Image> Settled(const XWin& w) { return SettledDrawn(w.x, w.y, w.width, w.height); }

// Returns a point in a rectangle's clothes: the middle is in `left` and `top`, the rest is zero.
// {0, 20, 100, 40} gives {50, 30, 0, 0}.
WinRect Mid(const WinRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0}; }

// Opens the submenu by a click on its item and takes both pictures.
bool ShootLevels(const std::string& cls, int x, int y, const MenuLayout& layout, MenuShots& shots,
                 std::string* error = nullptr) {
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    // On failure the pictures taken up to then stay in `shots`, and whatever menus opened stay
    // open.
    const auto top = MenuAt(cls, x, y);
    if (!top) return fail("no menu at the point");
    shots.topWin = *top;
    auto img = Settled(*top);
    if (!img) return fail("the menu does not settle");
    shots.top = *img;
    // Uses `layout.top` alone, so a layout whose submenu has not been measured will do.
    const WinRect m = Mid(layout.top[ItemTrack]);
    Click(x + static_cast<int>(m.left), y + static_cast<int>(m.top));
    std::optional<XWin> sub;
    if (!WaitFor([&] { return (sub = MenuAt(cls, -1, -1, top->id)).has_value(); }, milliseconds(5000)))
        return fail("no submenu");
    shots.subWin = *sub;
    img = Settled(*sub);
    if (!img) return fail("the submenu does not settle");
    shots.sub = *img;
    // The top menu is photographed a second time because the pointer has moved to its item and the
    // submenu is open, so it may look different from the first picture.
    img = Settled(*top);
    if (!img) return fail("the menu does not settle with its submenu open");
    shots.topWithSub = *img;
    return true;
}

}  // namespace

bool CloseMenus(const std::string& cls) {
    // With nothing to close there is no click, so the desktop gets no stray one.
    if (MenusOf(cls).empty()) return true;
    Click(EmptyPlace().x, EmptyPlace().y);
    return WaitFor([&] { return MenusOf(cls).empty(); }, milliseconds(5000), milliseconds(10));
}

Reference ReferenceMenu(Point at, int checked) {
    const int x = at.x, y = at.y;
    Reference ref;
    const std::string out = Session::Get().WorkDir() + "/reference-menu.txt";
    // Empties the file, or a READY line from an earlier call would end the wait below before this
    // menu is up.
    std::ofstream(out, std::ios::trunc).close();
    // The pointer goes to the menu's corner first, where a right click leaves it for the program's
    // menu, so that both are photographed alike.
    MoveMouse(x, y);
    std::vector<std::string> argv = Target().ProbeCommand({"menu", std::to_string(x), std::to_string(y), std::to_string(checked)});
    argv.insert(argv.end(), TopCaptions.begin(), TopCaptions.end());
    // Separates the top-level captions from those of the submenu.
    argv.push_back("/");
    argv.insert(argv.end(), PeriodCaptions.begin(), PeriodCaptions.end());
    Process probe = Process::Start(argv, {}, out);

    auto read = [&] { return ReadFile(out); };
    // Reads the file again on each call, so it can be polled while the probe is still writing.
    auto parse = [&](int level) {
        std::vector<WinRect> rects;
        std::istringstream in(read());
        std::string line;
        const std::string tag = "ITEM level=" + std::to_string(level) + " ";
        while (std::getline(in, line)) {
            if (line.rfind(tag, 0) != 0) continue;
            WinRect r;
            int idx = 0;
            std::sscanf(line.c_str() + tag.size(), "index=%d rect=%ld,%ld,%ld,%ld", &idx, &r.left, &r.top, &r.right,
                        &r.bottom);
            // Makes the probe's screen coordinates relative to the top menu's corner, for both
            // levels. With the menu at 300,200, a rect of 310,240,480,262 becomes 10,40,180,62.
            r.left -= x, r.right -= x, r.top -= y, r.bottom -= y;
            // Takes an item only when its index is the next one due. A repeated line is skipped,
            // and a gap leaves the list short, which the size checks then notice.
            if (idx == static_cast<int>(rects.size())) rects.push_back(r);
        }
        return rects;
    };
    if (!WaitFor([&] { return read().find("READY") != std::string::npos; }, milliseconds(30000), milliseconds(10)))
        throw std::runtime_error("the reference menu did not open: " + read());
    ref.layout.top = parse(0);
    // Separators count as items, which keeps these indexes in step with TopItem, where ItemClose
    // is 2.
    if (ref.layout.top.size() != TopCaptions.size()) throw std::runtime_error("reference layout: " + read());
    // The submenu's items are measured once it is up; the shots need only
    // the top level for that.
    MenuLayout partial = ref.layout;
    std::string error;
    if (!ShootLevels(ProbeClass, x, y, partial, ref.shots, &error))
        throw std::runtime_error("reference menu pictures: " + error);
    // A timeout is not reported here: the valid() check below catches a short list, after the menu
    // has been closed.
    WaitFor([&] { return parse(1).size() == PeriodCaptions.size(); }, milliseconds(5000), milliseconds(10));
    ref.layout.sub = parse(1);
    CloseMenus(ProbeClass);
    probe.Wait(milliseconds(10000));
    if (!ref.layout.valid()) throw std::runtime_error("reference layout incomplete: " + read());
    return ref;
}

const MenuLayout& Layout() {
    static MenuLayout layout;
    // The first call moves the pointer and shows the probe's menu on the screen; later ones return
    // the stored layout. If ReferenceMenu() throws, the layout stays empty and the next call
    // measures again.
    if (!layout.valid()) layout = ReferenceMenu(ReferencePoint, 0).layout;
    return layout;
}

// Drawn, for before that it may not take a click yet. A busy machine can
// keep Wine's menu a few seconds.
bool RightClickOpensMenu(Point at) {
    // Button 3 is the right button in X.
    Click(at.x, at.y, 3);
    return WaitFor([&] {
        const auto menu = MenuAt(AppClass, at.x, at.y);
        return menu && Drawn(Grab(menu->x, menu->y, menu->width, menu->height));
    }, milliseconds(10000), milliseconds(10));
}

std::optional<MenuShots> OpenAppMenu(Point at, const MenuLayout& layout) {
    const int x = at.x, y = at.y;
    if (!RightClickOpensMenu(at)) return std::nullopt;
    MenuShots shots;
    // A failure here may leave menus open; CloseMenus() clears them.
    if (!ShootLevels(AppClass, x, y, layout, shots)) return std::nullopt;
    return shots;
}

namespace {

// Returns false so that callers can report and fail in one statement. The screen is queried only
// when `why` is given, and at once, while it still shows what went wrong.
bool Failed(std::string* why, const std::string& what) {
    if (why) {
        *why = what + "; menus on the screen:";
        for (const XWin& m : MenusOf(AppClass))
            *why += " " + std::to_string(m.width) + " x " + std::to_string(m.height) + " at " + std::to_string(m.x) +
                    "," + std::to_string(m.y);
        *why += "; strips:";
        for (const XWin& s : Shown(AppClass, WinKind::Strip))
            *why += " at " + std::to_string(s.x) + "," + std::to_string(s.y);
        *why += "; " + InputState();
    }
    return false;
}

// Clicks the item whose middle is `mid` in a menu whose corner is at `at`,
// and waits for every menu to close.
bool ClickClosingItem(Point at, const WinRect& mid, std::string* why) {
    Click(at.x + static_cast<int>(mid.left), at.y + static_cast<int>(mid.top));
    // Waits until no menu of the program is left, so the submenu has to go as well as the top
    // level.
    if (!WaitFor([&] { return MenusOf(AppClass).empty(); }, milliseconds(5000), milliseconds(10)))
        return Failed(why, "the menu stayed open after the click on its item");
    return true;
}

}  // namespace

bool ChooseTop(Point at, const MenuLayout& layout, TopItem item, std::string* why) {
    if (!RightClickOpensMenu(at)) return Failed(why, "no menu drawn at the pointer after the right click");
    return ClickClosingItem(at, Mid(layout.top[item]), why);
}

bool ChoosePeriod(Point at, const MenuLayout& layout, int seconds, std::string* why) {
    if (!RightClickOpensMenu(at)) return Failed(why, "no menu drawn at the pointer after the right click");
    // The top menu's id is needed to tell the submenu from it; the menu can have closed since it
    // was seen drawn.
    const auto top = MenuAt(AppClass, at.x, at.y);
    if (!top) return Failed(why, "the menu went before its periods' item was clicked");
    const WinRect t = Mid(layout.top[ItemTrack]);
    Click(at.x + static_cast<int>(t.left), at.y + static_cast<int>(t.top));
    if (!WaitFor([&] {
            const auto sub = MenuAt(AppClass, -1, -1, top->id);
            return sub && Drawn(Grab(sub->x, sub->y, sub->width, sub->height));
        }, milliseconds(5000), milliseconds(10)))
        return Failed(why, "no submenu drawn after the click on the periods' item");
    // `at` is right for the submenu too, as its rectangles are measured from the top menu's
    // corner. The submenu must therefore open at the same offset as in the reference. `seconds`
    // has to be one of Periods, or PeriodIndex() throws.
    return ClickClosingItem(at, Mid(layout.sub[static_cast<std::size_t>(PeriodIndex(seconds))]), why);
}

// ---- message boxes ---------------------------------------------------------------------

const char* const AboutText = "Программа \"Halora\"\nВсе права защищены © Kolmeta, 2026.\nАвтор: команда Kolmeta.";

std::string CheckBox(const XWin& box, const ExpectedBox& want) {
    // The caption is compared here, the same way on each platform; the rest of the box is left to
    // the platform's own check.
    if (const std::string caption = Utf8Property(box.id, "_NET_WM_NAME"); caption != want.caption)
        return "the box is captioned \"" + caption + "\", not \"" + want.caption + "\"";
    return Target().CheckBoxContent(box, want);
}

// Gives the middle as "x,y" in whole numbers: {10, 20, 30, 60} becomes "20,40".
std::string Center(const WinRect& r) {
    return std::to_string((r.left + r.right) / 2) + "," + std::to_string((r.top + r.bottom) / 2);
}

}  // namespace e2e
