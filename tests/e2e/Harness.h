#pragma once
// The end-to-end harness: the session on the private X server that
// scripts/with-display.sh starts (Xvfb with openbox), with a persistent
// wineserver for the Windows build; child processes; X window lookup, pixel reads and synthetic input
// (XTest); and the probe.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Platform.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polls `cond` until it holds or `timeout` has passed; true if it held.
bool WaitFor(const std::function<bool()>& cond, milliseconds timeout, milliseconds poll = milliseconds(5));

// ---- processes --------------------------------------------------------------

class Process {
public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& o) noexcept { *this = std::move(o); }
    Process& operator=(Process&& o) noexcept;
    ~Process() { Kill(); }

    // Starts argv[0] from PATH in a process group of its own, with `env`
    // added to (or replacing in) the harness's environment. Output goes to
    // `outFile` (appended) or to /dev/null.
    static Process Start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         const std::string& outFile = {});

    pid_t Pid() const { return pid_; }
    bool Running();
    // The exit code (128 + signal for a signal), or nullopt if the process is
    // still running after `timeout`.
    std::optional<int> Wait(milliseconds timeout);
    // Ends the whole process group (TERM, then KILL) and reaps the process.
    void Kill();
    // Forgets the process without touching it or its group (for daemons that
    // it started, such as the wineserver).
    void Release() { pid_ = -1; }

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
};

// Runs a command to its end (output to `log`); its exit code, or -1 if it is
// still running after `timeout`. Daemons it leaves behind are not touched.
int Run(const std::vector<std::string>& argv, milliseconds timeout, const std::string& log = {});

// Runs a command to its end and returns its standard output.
std::string RunCapture(const std::vector<std::string>& argv, milliseconds timeout, int* exitCode = nullptr,
                       const std::map<std::string, std::string>& env = {});

// ---- the session: the X server, the wineserver ---------------------------------------

class Session {
public:
    static Session& Get();
    // Where the run's pictures and logs go: e2e-output-<build> in the
    // current folder, made if need be.
    static std::string OutputDir();
    // Opens the display of DISPLAY, which must be a private one with its
    // window manager, and starts the wineserver for the Windows build.
    void Start();
    void Stop();

    Display* Dpy() const { return dpy_; }
    Window Root() const { return DefaultRootWindow(dpy_); }
    const std::string& DisplayName() const { return displayName_; }
    // Where the program under test is: build/mingw for Halora.exe,
    // build/native/linux for the Linux build.
    const std::string& BuildDir() const { return buildDir_; }
    const std::string& WorkDir() const { return workDir_; }
    // The tool that draws reference menus and boxes (and, on Windows, lists
    // the Win32 windows).
    const std::string& Probe() const { return probe_; }
    // The command that runs the probe with `args`.
    std::vector<std::string> ProbeCommand(const std::vector<std::string>& args, int timeoutSeconds = 60) const;

private:
    Display* dpy_ = nullptr;
    std::string displayName_, buildDir_, probe_, workDir_;
    bool wineserverStarted_ = false;
};

inline Display* Dpy() { return Session::Get().Dpy(); }

// ---- X windows ------------------------------------------------------------------

struct XWin {
    Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // absolute, on the root
    bool viewable = false;
    bool overrideRedirect = false;
    std::string resClass;  // WM_CLASS class part ("halora.exe" for Wine windows of Halora.exe)
};

// Every window of the tree below the root (frames included), in stacking
// order bottom to top within each parent.
std::vector<XWin> AllWindows();
// Windows of the tree whose WM_CLASS class is `resClass` (case-insensitive).
std::vector<XWin> WindowsOfClass(const std::string& resClass);
// The same, viewable ones only. Unmapped windows and all below them are
// skipped, which makes it many times faster than filtering the whole tree.
std::vector<XWin> ViewableWindowsOfClass(const std::string& resClass);
std::optional<XWin> Describe(Window w);
// The ancestor of `w` that is a direct child of the root (the WM frame, or the
// window itself when it is not managed).
Window TopAncestor(Window w);

std::string Utf8Property(Window w, const char* name);  // UTF8_STRING property, e.g. _NET_WM_NAME
std::vector<Atom> AtomListProperty(Window w, const char* name);
std::optional<Window> WindowProperty(Window w, const char* name);
std::optional<Window> TransientFor(Window w);
bool HasAtom(Window w, const char* prop, const char* atomName);

// ---- pixels ---------------------------------------------------------------------

// A rectangle of the screen, pixels as 0x00BBGGRR like the program's colours.
struct Image {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t At(int cx, int cy) const { return px[static_cast<std::size_t>(cy * width + cx)]; }
    bool operator==(const Image& o) const {
        return width == o.width && height == o.height && px == o.px;
    }
    bool operator!=(const Image& o) const { return !(*this == o); }
    // Writes a PPM next to the test outputs, for looking at a failure.
    std::string Save(const std::string& name) const;
};

Image Grab(int x, int y, int width, int height);
// "" when `got` is `want` pixel for pixel; else how they differ, with both
// saved as <name>-program and <name>-expected for a look.
std::string Compare(const Image& got, const Image& want, const std::string& name);
// The same from another X display (e.g. the one a compositor runs on).
Image Grab(Display* dpy, int x, int y, int width, int height);
inline std::uint32_t FromX(unsigned long p) {
    return static_cast<std::uint32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

// ---- input (XTest) -----------------------------------------------------------------

void MoveMouse(int x, int y);
void Button(unsigned button, bool down);
void Click(int x, int y, unsigned button = 1);
void Key(const char* keysymName);
// Waits until the keyboard focus is in the top-level window of `w`, so that
// keys go to it; false if it is not after `timeout`.
bool WaitFocus(Window w, milliseconds timeout = milliseconds(3000));
std::pair<int, int> Pointer();

// What a taskbar does: asks the window manager to activate (restore) or to
// close the window `w`.
void TaskbarActivate(Window w);
void TaskbarClose(Window w);

// Sees a program ask the window manager to move one of its windows
// (_NET_WM_MOVERESIZE), as it does when it hands a drag over. Watches from
// its construction on, on a connection of its own.
class MoveRequestWatch {
public:
    MoveRequestWatch();
    ~MoveRequestWatch();
    MoveRequestWatch(const MoveRequestWatch&) = delete;
    MoveRequestWatch& operator=(const MoveRequestWatch&) = delete;
    bool Wait(milliseconds timeout);

private:
    Display* dpy_;
    Atom atom_;
};

// ---- the Windows-side probe ------------------------------------------------------------

struct WinRect {
    long left = 0, top = 0, right = 0, bottom = 0;
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
};

struct WinInfo {
    std::uint64_t hwnd = 0, owner = 0;
    unsigned pid = 0;
    std::string cls, text;
    WinRect rect;
    std::uint32_t style = 0, exstyle = 0;
    bool visible = false, enabled = false;
    std::vector<WinInfo> children;
};

// Every top-level window of every Windows process of the session.
std::vector<WinInfo> ProbeList();
std::optional<WinInfo> FindWin(const std::vector<WinInfo>& all, const std::string& cls, bool visibleOnly = true);
std::string Unescape(const std::string& s);

}  // namespace e2e
