#pragma once
// The end-to-end harness: child processes; the session on the private X
// server that scripts/with-display.sh starts (Xvfb with openbox), with the
// screen's size read once; X window lookup and properties, pixel reads and
// synthetic input (XTest). What differs between the builds under test is
// in Platform.h. Each section below has a source file of its own:
// Processes.cpp, Session.cpp, XWindows.cpp, Pixels.cpp and Input.cpp.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Runs a command to its end and returns its standard output; its standard
// error goes to `errors` if given, else where the harness's goes.
std::string RunCapture(const std::vector<std::string>& argv, milliseconds timeout, int* exitCode = nullptr,
                       const std::map<std::string, std::string>& env = {}, std::string* errors = nullptr);

// The value of the environment variable `var`; throws if it is unset or empty.
std::string NeedEnv(const char* var);
// The whole of a file, or "" if there is none (yet).
std::string ReadFile(const std::string& path);

// ---- the session: the X server --------------------------------------------------------

struct Size {
    int width = 0, height = 0;
};

// A round trip through the window manager: it answers a request for the
// frame of a window of our own (_NET_REQUEST_FRAME_EXTENTS) only once it has
// handled everything the X server gave it before, the last input included.
// A press sent while it is still busy with a press before it can be taken
// for a press on the desktop and never reach the window under the pointer.
class WindowManagerEcho {
public:
    explicit WindowManagerEcho(const std::string& displayName);
    ~WindowManagerEcho();
    WindowManagerEcho(const WindowManagerEcho&) = delete;
    WindowManagerEcho& operator=(const WindowManagerEcho&) = delete;
    // False if the answer did not come within `timeout`.
    bool CaughtUp(milliseconds timeout);

private:
    Display* dpy_;
    Window window_;
    Atom extents_, request_;
};

class Session {
public:
    static Session& Get();
    // Where the run's pictures and logs go: e2e-output-<run> in the current
    // folder, made if need be.
    static std::string OutputDir(const std::string& run);
    // Opens the display of DISPLAY, which must be a private one with its
    // window manager (a compositor's is started first), and reads the
    // screen's size. `run` names the output folder. `onStop` runs at Stop,
    // also when a signal ends the harness.
    void Start(const std::string& run, std::function<void()> onStop);
    // Closes the display, runs `onStop` and stops the compositor.
    void Stop();

    Display* Dpy() const { return dpy_; }
    Window Root() const { return DefaultRootWindow(dpy_); }
    const std::string& DisplayName() const { return displayName_; }
    const std::string& WorkDir() const { return workDir_; }
    // The screen's size as the session started (a test that changes it
    // changes it back).
    const Size& ScreenSize() const { return screen_; }
    // Returns once the window manager has handled all input sent so far
    // (at once if it offers no round trip); throws if it has not in 5 s.
    // Every press of a pointer button waits for it.
    void AwaitWindowManager();

private:
    // What must not outlive the harness: what `onStop` ends, the
    // compositor's processes. Safe on the thread that a signal wakes.
    void StopProcesses();

    Display* dpy_ = nullptr;
    std::unique_ptr<WindowManagerEcho> windowManager_;
    std::string displayName_, workDir_;
    Size screen_;
    std::function<void()> onStop_;
};

inline Display* Dpy() { return Session::Get().Dpy(); }
inline const Size& Screen() { return Session::Get().ScreenSize(); }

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

Atom AtomNamed(const char* name);
// Hands `use` the items of the property `name` of `w` (format 8: bytes, 32:
// longs) when the window has it, of `type` (AnyPropertyType: any), up to
// `length` items; false when it has none.
bool ReadProperty(Window w, const char* name, Atom type, long length,
                  const std::function<void(int format, unsigned long n, const unsigned char* data)>& use);
// A text property (UTF8_STRING or STRING), e.g. _NET_WM_NAME; "" if none.
std::string Utf8Property(Window w, const char* name);
// The items of a format-32 property of `type`, e.g. _NET_WORKAREA
// (XA_CARDINAL) or _NET_CLIENT_LIST_STACKING (XA_WINDOW).
std::vector<unsigned long> ListProperty(Window w, const char* name, Atom type, long length = 1 << 20);
std::vector<Atom> AtomListProperty(Window w, const char* name);
std::optional<Window> WindowProperty(Window w, const char* name);
std::optional<Window> TransientFor(Window w);
bool HasAtom(Window w, const char* prop, const char* atomName);

// A plain window of another program (class "other"), asked for at its place
// and size, mapped on top. An override-redirect one is placed exactly and
// stacked over everything the window manager manages.
class OtherWindow {
public:
    OtherWindow(int x, int y, int width, int height, bool overrideRedirect = false,
                unsigned long colour = 0x808080);
    ~OtherWindow() { Close(); }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    Window Id() const { return id_; }
    void Move(int x, int y);
    void Close();

private:
    Window id_ = 0;
};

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
// A look at the screen that waits for meaning: grabs with `grab` until
// `fault` finds nothing wrong with a picture ("") and returns that one. A
// wrong picture is returned only when wrong ones last, over at least
// `grabs` grabs and `span` (a few ticks): one caught in the middle of a
// paint, or late on a busy machine, is looked at again.
struct Look {
    Image picture;
    std::string fault;  // "" when the picture is right
};
Look LookFor(const std::function<Image()>& grab, const std::function<std::string(const Image&)>& fault,
             milliseconds span = milliseconds(200), int grabs = 3);
// The picture of a rectangle once it has stopped changing (the same in
// three grabs running), or nullopt if it keeps changing for `timeout`.
std::optional<Image> Settled(int x, int y, int width, int height, milliseconds timeout = milliseconds(3000));
// Whether a picture of a window shows it drawn: mapped but not yet painted,
// a window is one colour (black on Xvfb), with perhaps a line of its frame,
// for as long as a busy machine keeps its program; text, an icon or a
// menu's edges bring at least three.
bool Drawn(const Image& img);
// The picture of a rectangle once it is drawn and has stopped changing, or
// nullopt if it is not so within `timeout`.
std::optional<Image> SettledDrawn(int x, int y, int width, int height, milliseconds timeout = milliseconds(10000));
// "" when `got` is `want` pixel for pixel; else how they differ, with both
// saved as <name>-program and <name>-expected for a look.
std::string Compare(const Image& got, const Image& want, const std::string& name);
// The same from another X display (e.g. the one a compositor runs on).
Image Grab(Display* dpy, int x, int y, int width, int height);
// The one 16 x 16 image of res/Halora.ico as 0xAARRGGBB, top row first.
std::vector<std::uint32_t> IconFilePixels();

// ---- input (XTest) -----------------------------------------------------------------

// On the session's display, or on `dpy` (e.g. the one a compositor takes
// its input from). A press on the session's display goes out once its
// window manager has caught up (Session::AwaitWindowManager).
void MoveMouse(Display* dpy, int x, int y);
void Button(Display* dpy, unsigned button, bool down);
void Click(Display* dpy, int x, int y, unsigned button = 1);
void Key(Display* dpy, const char* keysymName);
// The pointer moved from (x, y) by (dx, dy) as a hand drags: in ten steps,
// 10 ms apart. The button is the caller's to press and let go.
void DragPath(Display* dpy, int x, int y, int dx, int dy);
inline void MoveMouse(int x, int y) { MoveMouse(Dpy(), x, y); }
inline void Button(unsigned button, bool down) { Button(Dpy(), button, down); }
inline void Click(int x, int y, unsigned button = 1) { Click(Dpy(), x, y, button); }
inline void Key(const char* keysymName) { Key(Dpy(), keysymName); }
inline void DragPath(int x, int y, int dx, int dy) { DragPath(Dpy(), x, y, dx, dy); }
// Waits until the keyboard focus is in the top-level window of `w`, so that
// keys go to it; false if it is not after `timeout`.
bool WaitFocus(Window w, milliseconds timeout = milliseconds(3000));
std::pair<int, int> Pointer();
// Where input would go now, for a failure's text: the pointer, the buttons
// held, the top-level window under the pointer and the one with the
// keyboard focus, each with its class and place.
std::string InputState();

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

// A rectangle as the probes report it (menu items, boxes, buttons).
struct WinRect {
    long left = 0, top = 0, right = 0, bottom = 0;
    long Width() const { return right - left; }
    long Height() const { return bottom - top; }
};

}  // namespace e2e
