/*
 * Runs programs as child processes, brings up the X session they show themselves in, and then
 * watches and drives that screen through Xlib and XTest. Session::Start has to come first, because
 * the window, pixel and input helpers work on the display it opens and search from its root
 * window. Children are started by Spawn, each in its own process group, so that ending one also
 * ends what it started. Nearly all waiting goes through WaitFor, which polls a condition against a
 * deadline. Session::Stop and the thread that reads signalPipe both end in StopProcesses, which
 * therefore holds a lock.
 */
#include "tests/e2e/Harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <mutex>
#include <thread>

#include "tests/e2e/Desktop.h"

namespace e2e {

// The condition is tested before the clock, and once more after the deadline, so something that
// came true during the last sleep still counts. A timeout of 0 with a false condition therefore
// calls cond twice. The time spent inside cond is part of the timeout, and a slow cond can overrun
// it.
bool WaitFor(const std::function<bool()>& cond, milliseconds timeout, milliseconds poll) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (cond()) return true;
        if (Clock::now() >= end) return cond();
        std::this_thread::sleep_for(poll);
    }
}

// ---- processes --------------------------------------------------------------

Process& Process::operator=(Process&& o) noexcept {
    // The child held so far is ended before its pid is overwritten, since nothing else could reach
    // it afterwards. The source gives up its pid, so only one object signals the group. Without
    // the self-check, a move onto itself would kill the child.
    if (this != &o) {
        Kill();
        pid_ = o.pid_;
        code_ = o.code_;
        o.pid_ = -1;
        o.code_.reset();
    }
    return *this;
}

namespace {

// Called in the child after the fork, so the harness's own environment stays as it was. The last
// argument, 1, lets these values replace inherited ones.
void ApplyEnv(const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
}

[[noreturn]] void Exec(const std::vector<std::string>& argv) {
    // The pointers lead into the strings of argv, which must stay alive until execvp; execvp needs
    // the closing null pointer. argv must hold at least the program's name.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp comes back only when it fails. The child then ends with 127, as a shell does for a
    // command not found, and uses _exit so that exit handlers and buffered output copied from the
    // harness by fork do not run or print twice.
    execvp(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

// Folds both ways of ending into one number: an exit code stays as it is, and a signal becomes 128
// plus its number, so SIGTERM (15) gives 143 and SIGKILL (9) gives 137.
int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts argv in a child in a process group of its own that dies with the
// harness, with `env` added, standard input from /dev/null and `redirect`
// run in the child to set up its output. Throws if there is no child.
pid_t Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::function<void()>& redirect) {
    // Taken before the fork, because the child compares it with its parent to notice that the
    // harness is already gone.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        // Die with the harness, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only what happens after prctl. If the harness ended between fork
        // and prctl, the child has a new parent by now and has to leave by itself. Linux ties the
        // signal to the thread that forked, so that thread must live as long as the child is
        // needed.
        if (getppid() != parent) _exit(126);
        ApplyEnv(env);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        redirect();
        Exec(argv);
    }
    // Parent and child both set the group, because either may run first. Whichever wins, the group
    // exists before Spawn returns, and a kill of -pid finds it. Once the child has called exec
    // this call fails without harm, as the child has set its group already.
    setpgid(pid, pid);
    return pid;
}

}  // namespace

// Standard output and error share one open file, so their lines keep their order. The file is
// appended to, which lets several runs use one log; an empty outFile discards the output.
Process Process::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       const std::string& outFile) {
    Process p;
    p.pid_ = Spawn(argv, env, [&] {
        const int out = outFile.empty() ? open("/dev/null", O_WRONLY)
                                        : open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(out, 1);
        dup2(out, 2);
    });
    return p;
}

// This is where the child is reaped. waitpid hands out a status only once, so it is kept in code_,
// and later calls return before asking about a pid the system may have given to another process.
// An error from waitpid counts as not running and leaves code_ empty.
bool Process::Running() {
    if (pid_ <= 0 || code_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        code_ = DecodeStatus(status);
        return false;
    }
    return r == 0;
}

// Empty means that the time ran out with the child still running. Running() fills code_ during the
// polling, and the code outlives Kill(), so it can still be asked for afterwards.
std::optional<int> Process::Wait(milliseconds timeout) {
    if (pid_ <= 0) return code_;
    WaitFor([&] { return !Running(); }, timeout, milliseconds(5));
    return code_;
}

// Asks the whole group to end, gives it up to 3 s, then forces it and waits up to 3 s more to reap
// the child. The guard matters: with a pid_ of 0, kill(-pid_) would hit the harness's own group.
void Process::Kill() {
    if (pid_ <= 0) return;
    if (Running()) {
        kill(-pid_, SIGTERM);
        if (!Wait(milliseconds(3000))) {
            kill(-pid_, SIGKILL);
            Wait(milliseconds(3000));
        }
    }
    // Whatever is left of the group (children of wine) goes too.
    kill(-pid_, SIGKILL);
    // Makes a second Kill() do nothing, so a reused group number is not signalled.
    pid_ = -1;
}

// Gives the command's decoded exit code, 127 if it could not be executed, or -1 when the time ran
// out.
int Run(const std::vector<std::string>& argv, milliseconds timeout, const std::string& log) {
    Process p = Process::Start(argv, {}, log);
    const auto code = p.Wait(timeout);
    if (code) p.Release();
    return code ? *code : -1;
}

// Returns what the command wrote to standard output; its standard error stays the harness's. After
// a time-out the text read so far is still returned and *exitCode is -1. exitCode may be null.
std::string RunCapture(const std::vector<std::string>& argv, milliseconds timeout, int* exitCode,
                       const std::map<std::string, std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = -1;
    try {
        pid = Spawn(argv, env, [&] {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        });
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // The parent must drop its writing end, or read would never report the end of the output.
    close(fds[1]);
    // Without this, read would block on a silent command, and neither its exit nor the deadline
    // would be noticed.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string out;
    const auto end = Clock::now() + timeout;
    int status = 0;
    bool exited = false;
    // The command's own exit ends the reading: a daemon that it started may
    // hold the pipe open for ever.
    for (;;) {
        char buf[65536];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // A read of 0 means every writer has closed the pipe. After the exit was seen, an empty
        // pipe is enough: text written between the last read and waitpid has been picked up by the
        // extra pass.
        if (exited || n == 0) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;  // one more pass drains what is left
            continue;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    close(fds[0]);
    // A command may close its output and go on working, so it gets the rest of the time to exit.
    // After that its group is killed and the child reaped, so that no zombie stays.
    if (!exited) {
        // Either the output ended first or time is up.
        while (!exited && Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) exited = true;
            else std::this_thread::sleep_for(milliseconds(2));
        }
        if (!exited) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    if (exitCode) *exitCode = exited ? DecodeStatus(status) : -1;
    return out;
}

// A variable that is set but empty is treated like one that is not set.
std::string NeedEnv(const char* var) {
    const char* v = std::getenv(var);
    if (!v || !*v) throw std::runtime_error(std::string(var) + " is not set");
    return v;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// ---- the session ------------------------------------------------------------------

namespace {

// Xlib's default handler ends the process on a protocol error. Windows may vanish between being
// listed and being queried, so errors are dropped here and callers go by the return values of the
// calls.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A signal that ends the harness writes its number here; all else happens
// on the thread that reads it.
int signalPipe[2] = {-1, -1};

// Only write is used, as it may be called from a signal handler. errno is put back because the
// interrupted code may be about to read it.
void OnSignal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    const int saved = errno;
    if (write(signalPipe[1], &b, 1) < 0) {
        // Nothing to do: the pipe is full only when a signal is already on its way.
    }
    errno = saved;
}

}  // namespace

Session& Session::Get() {
    static Session s;
    return s;
}

// The directory lies under the current one, or under /tmp if that cannot be read. One that exists
// is used again with its contents: run "a" started in /work gives /work/e2e-output-a.
std::string Session::OutputDir(const std::string& run) {
    char cwd[4096];
    std::string dir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    dir += "/e2e-output-" + run;
    mkdir(dir.c_str(), 0755);
    return dir;
}

// onStop runs at most once, before the desktop is stopped, either from Stop() or on the signal
// thread.
void Session::Start(const std::string& run, std::function<void()> onStop) {
    workDir_ = OutputDir(run);
    onStop_ = std::move(onStop);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // A desktop session has one; Qt programs warn without it.
        const std::string runtime = workDir_ + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }

    // Every run is on an X server of its own: a caller's Wayland session or
    // platform choice must not take the program elsewhere.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    // A signal that ends the harness first ends what would outlive it (the
    // wineserver, a compositor), then the harness, by the same signal.
    if (signalPipe[0] < 0) {
        // Close-on-exec keeps the pipe out of the programs started later. The check on
        // signalPipe[0] gives a process one pipe and one reading thread, however often Start is
        // called.
        if (pipe2(signalPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::thread([this] {
            unsigned char sig = 0;
            while (read(signalPipe[0], &sig, 1) != 1) {
                if (errno != EINTR) return;
            }
            StopProcesses();
            // With the default action back in place, raise ends the process, and whoever waits for
            // the harness sees the real signal instead of an ordinary exit.
            signal(sig, SIG_DFL);
            raise(sig);
        }).detach();
        // Installed last, when the pipe the handler writes to exists.
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) signal(sig, OnSignal);
    }
    XSetErrorHandler(IgnoreXErrors);

    // scripts/with-display.sh started the X server (main() runs the harness
    // through it), and for openbox its window manager; other window managers
    // and a compositor's XWayland are started here.
    StartDesktop(workDir_);
    displayName_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    dpy_ = XOpenDisplay(displayName_.c_str());
    if (!dpy_) throw std::runtime_error("no X server at DISPLAY=" + displayName_);
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) throw std::runtime_error("no XTEST on the X server");
    // A running window manager names a check window on the root, and that window names itself.
    // Following the property twice rules out a leftover from a manager that has ended, whose
    // window is gone and cannot answer.
    const bool wm = WaitFor([&] {
        const auto check = WindowProperty(Root(), "_NET_SUPPORTING_WM_CHECK");
        return check && WindowProperty(*check, "_NET_SUPPORTING_WM_CHECK") == check;
    }, milliseconds(60000), milliseconds(20));
    if (!wm) throw std::runtime_error("no window manager took the screen within 60 s");
    XWindowAttributes root{};
    XGetWindowAttributes(dpy_, Root(), &root);
    screen_ = {root.width, root.height};
}

// Stop() and the signal thread may arrive together; the second waits until the first is done and
// then finds onStop_ empty. It is cleared before the call, so it cannot run again. The callback
// must not call StopProcesses itself, as the mutex is not recursive.
void Session::StopProcesses() {
    static std::mutex once;
    const std::lock_guard<std::mutex> lock(once);
    if (onStop_) {
        const auto stop = std::move(onStop_);
        onStop_ = nullptr;
        stop();
    }
    StopDesktop();
}

void Session::Stop() {
    // The display first: a compositor's X server goes with its processes.
    if (dpy_) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    StopProcesses();
}

// ---- X windows ---------------------------------------------------------------------

namespace {

// Depth first, each window before those inside it, siblings from the bottom of the stack up; w
// itself is not added. A window that vanishes meanwhile only cuts off its own branch.
void Walk(Window w, std::vector<XWin>& out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        if (auto d = Describe(kids[i])) out.push_back(*d);
        Walk(kids[i], out);
    }
    if (kids) XFree(kids);
}

// Like Walk, but only into viewable windows: a window that is not viewable
// has nothing viewable below it. (x, y) is the absolute place of w's inside.
void WalkViewable(Window w, int x, int y, std::vector<XWin>& out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(Dpy(), kids[i], &a) || a.map_state != IsViewable) continue;
        XWin d;
        d.id = kids[i];
        // a.x and a.y give the outer corner relative to the parent's inside, so the border is
        // added to reach the window's own inside. With the parent's inside at (100, 50), a child
        // at (10, 20) with a border of 2 lands at (112, 72). Adding up on the way down saves a
        // translation request for each window.
        d.x = x + a.x + a.border_width;
        d.y = y + a.y + a.border_width;
        d.width = a.width;
        d.height = a.height;
        d.viewable = true;
        d.overrideRedirect = a.override_redirect;
        XClassHint hint{};
        if (XGetClassHint(Dpy(), kids[i], &hint)) {
            if (hint.res_class) d.resClass = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        out.push_back(d);
        WalkViewable(kids[i], d.x, d.y, out);
    }
    if (kids) XFree(kids);
}

// tolower is defined only for unsigned char values and EOF, hence the cast for bytes above 127.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Empty if the window no longer exists. The place is that of the window's inside in root
// coordinates, without its border, which agrees with WalkViewable.
std::optional<XWin> Describe(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(Dpy(), w, &a)) return std::nullopt;
    XWin d;
    d.id = w;
    d.width = a.width;
    d.height = a.height;
    d.viewable = a.map_state == IsViewable;
    d.overrideRedirect = a.override_redirect;
    Window child;
    XTranslateCoordinates(Dpy(), w, a.root, 0, 0, &d.x, &d.y, &child);
    XClassHint hint{};
    if (XGetClassHint(Dpy(), w, &hint)) {
        if (hint.res_class) d.resClass = hint.res_class;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return d;
}

std::vector<XWin> AllWindows() {
    std::vector<XWin> out;
    Walk(Session::Get().Root(), out);
    return out;
}

// Includes windows that are not mapped, so an empty result means that none exists at all, not
// merely that none is seen. Case is ignored in the class name.
std::vector<XWin> WindowsOfClass(const std::string& resClass) {
    std::vector<XWin> out;
    for (auto& w : AllWindows())
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

// The root's inside is the screen's origin, hence the start at (0, 0).
std::vector<XWin> ViewableWindowsOfClass(const std::string& resClass) {
    std::vector<XWin> all, out;
    WalkViewable(Session::Get().Root(), 0, 0, all);
    for (auto& w : all)
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

OtherWindow::OtherWindow(int x, int y, int width, int height, bool overrideRedirect, unsigned long colour) {
    XSetWindowAttributes a{};
    a.override_redirect = overrideRedirect ? True : False;
    a.background_pixel = colour;
    id_ = XCreateWindow(Dpy(), Session::Get().Root(), x, y, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect | CWBackPixel, &a);
    // Class and size hints are set before mapping, because a window manager reads them when it
    // takes the window over. The position flags ask it to keep the given place.
    XClassHint hint{const_cast<char*>("other"), const_cast<char*>("Other")};
    XSetClassHint(Dpy(), id_, &hint);
    XSizeHints size{};
    size.flags = USPosition | USSize | PPosition | PSize;
    size.x = x, size.y = y, size.width = width, size.height = height;
    XSetWMNormalHints(Dpy(), id_, &size);
    XMapRaised(Dpy(), id_);
    // Waits until the server has handled the requests. A managed window may still appear later, as
    // its mapping is passed to the window manager; an override-redirect one is mapped by now.
    XSync(Dpy(), False);
}

void OtherWindow::Move(int x, int y) {
    XMoveWindow(Dpy(), id_, x, y);
    XSync(Dpy(), False);
}

void OtherWindow::Close() {
    if (!id_) return;
    XDestroyWindow(Dpy(), id_);
    XSync(Dpy(), False);
    id_ = 0;
}

// Climbs to the window directly below the root, which for a managed window is usually the frame
// the window manager put around it, and for others the window itself. If a window on the way
// vanishes, the last one reached is returned.
Window TopAncestor(Window w) {
    const Window rootWin = Session::Get().Root();
    for (;;) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return w;
        if (kids) XFree(kids);
        if (parent == rootWin || parent == 0) return w;
        w = parent;
    }
}

Atom AtomNamed(const char* name) { return XInternAtom(Dpy(), name, False); }

// length counts 32-bit units, so 4096 allows 16384 bytes. The data belongs to Xlib and is freed
// after `use` returns, so `use` must copy what it wants to keep. A property that does not exist
// gives null data and false.
bool ReadProperty(Window w, const char* name, Atom type, long length,
                  const std::function<void(int format, unsigned long n, const unsigned char* data)>& use) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Dpy(), w, AtomNamed(name), 0, length, False, type, &actual, &format, &n, &after, &data) !=
            Success || !data)
        return false;
    use(format, n, data);
    XFree(data);
    return true;
}

// Any property type is accepted as long as its items are bytes; a missing property gives an empty
// string.
std::string Utf8Property(Window w, const char* name) {
    std::string s;
    ReadProperty(w, name, AnyPropertyType, 4096, [&](int format, unsigned long n, const unsigned char* data) {
        if (format == 8) s.assign(reinterpret_cast<const char*>(data), n);
    });
    return s;
}

// A missing property, another type or another item size all give an empty list. Items are 32 bits
// wide, so length is also the largest number of items returned.
std::vector<unsigned long> ListProperty(Window w, const char* name, Atom type, long length) {
    std::vector<unsigned long> out;
    // Xlib hands format-32 items as longs.
    ReadProperty(w, name, type, length, [&](int format, unsigned long n, const unsigned char* data) {
        if (format != 32) return;
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + n);
    });
    return out;
}

std::vector<Atom> AtomListProperty(Window w, const char* name) { return ListProperty(w, name, XA_ATOM, 1024); }

std::optional<Window> WindowProperty(Window w, const char* name) {
    const auto list = ListProperty(w, name, XA_WINDOW, 1);
    if (list.size() != 1) return std::nullopt;
    return list[0];
}

std::optional<Window> TransientFor(Window w) {
    Window t = 0;
    if (XGetTransientForHint(Dpy(), w, &t) && t) return t;
    return std::nullopt;
}

bool HasAtom(Window w, const char* prop, const char* atomName) {
    const auto list = AtomListProperty(w, prop);
    return std::find(list.begin(), list.end(), AtomNamed(atomName)) != list.end();
}

// ---- pixels ----------------------------------------------------------------------

Image Grab(int x, int y, int width, int height) { return Grab(Dpy(), x, y, width, height); }

// Reads from the root window, so the picture holds whatever is on the screen there, including
// windows that cover the one of interest. The rectangle must lie wholly on the screen; otherwise
// the server refuses and this throws.
Image Grab(Display* dpy, int x, int y, int width, int height) {
    Image img;
    img.x = x;
    img.y = y;
    img.width = width;
    img.height = height;
    img.px.assign(static_cast<std::size_t>(width * height), 0);
    XImage* xi = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!xi) throw std::runtime_error("XGetImage failed");
    // Rows are stored one after another: in a picture 14 wide, pixel (3, 2) is at 2 * 14 + 3 = 31.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) img.px[static_cast<std::size_t>(j * width + i)] = FromX(XGetPixel(xi, i, j));
    XDestroyImage(xi);
    return img;
}

// Returns the first picture without a fault. A wrong one is returned only after at least `grabs`
// pictures were wrong and `span` has passed: with 3 and 200 ms, a third wrong picture at 10 ms
// leads to another try. This lets a half-done repaint pass while a lasting fault is reported.
Look LookFor(const std::function<Image()>& grab, const std::function<std::string(const Image&)>& fault,
             milliseconds span, int grabs) {
    const auto first = Clock::now();
    for (int wrong = 1;; ++wrong) {
        Look look;
        look.picture = grab();
        look.fault = fault(look.picture);
        if (look.fault.empty() || (wrong >= grabs && Clock::now() - first >= span)) return look;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

// Two repeats in a row are needed, that is three equal pictures about 30 ms apart. For the
// pictures A, A, B, B, B the count goes 1, 0, 1, 2, and B is returned. Empty if the area keeps
// changing until the timeout.
std::optional<Image> Settled(int x, int y, int width, int height, milliseconds timeout) {
    Image last = Grab(x, y, width, height);
    int same = 0;
    const bool ok = WaitFor([&] {
        Image now = Grab(x, y, width, height);
        same = now == last ? same + 1 : 0;
        last = std::move(now);
        return same >= 2;
    }, timeout, milliseconds(30));
    if (!ok) return std::nullopt;
    return last;
}

// An empty result means equal. Otherwise both pictures are saved and their paths put in the
// message; pixels are counted only for equal sizes, where the same index means the same place.
std::string Compare(const Image& got, const Image& want, const std::string& name) {
    if (got == want) return {};
    std::string s = name + ": " + std::to_string(got.width) + "x" + std::to_string(got.height) + " against " +
                    std::to_string(want.width) + "x" + std::to_string(want.height);
    if (got.width == want.width && got.height == want.height) {
        int n = 0;
        for (std::size_t i = 0; i < got.px.size(); ++i) n += got.px[i] != want.px[i];
        s += ", " + std::to_string(n) + " pixels differ";
    }
    return s + " (" + got.Save(name + "-program") + ", " + want.Save(name + "-expected") + ")";
}

// Writes a binary PPM, red first, with red taken from the lowest byte of a pixel: 0x112233 is
// written as 33 22 11. An earlier picture of the same name is overwritten.
std::string Image::Save(const std::string& name) const {
    const std::string path = Session::Get().WorkDir() + "/" + name + ".ppm";
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    for (auto p : px) {
        const char rgb[3] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                             static_cast<char>((p >> 16) & 0xFF)};
        f.write(rgb, 3);
    }
    return path;
}

// ---- input ------------------------------------------------------------------------

void MoveMouse(Display* dpy, int x, int y) {
    // The -1 means the screen the pointer is on. XSync ensures that the server has handled the
    // motion on return, not that the program has reacted to it.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
}

void Button(Display* dpy, unsigned button, bool down) {
    XTestFakeButtonEvent(dpy, button, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

// The move comes first because XTest button events carry no position of their own.
void Click(Display* dpy, int x, int y, unsigned button) {
    MoveMouse(dpy, x, y);
    Button(dpy, button, true);
    Button(dpy, button, false);
}

// Presses the bare key without modifiers, so a name that needs Shift gives the unshifted
// character. Throws if the keyboard has no such key.
void Key(Display* dpy, const char* keysymName) {
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysymName));
    if (!code) throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

// The focus may sit on a child or on the frame, so the topmost windows are compared. That of w is
// taken once, before the wait. No focus and PointerRoot are special values, not windows, and are
// sorted out first.
bool WaitFocus(Window w, milliseconds timeout) {
    const Window top = TopAncestor(w);
    return WaitFor([&] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(Dpy(), &f, &revert);
        return f != 0 && f != PointerRoot && TopAncestor(f) == top;
    }, timeout);
}

std::pair<int, int> Pointer() {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(Dpy(), Session::Get().Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

// ---- what a taskbar does ------------------------------------------------------------

namespace {

// A request to the window manager about `w`, as pagers and taskbars send it.
void SendToWindowManager(Window w, const char* message, long l0, long l1) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(Dpy(), message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    // Sent to the root with these masks, the message reaches the window manager, which is the
    // client that selects redirection there.
    XSendEvent(Dpy(), Session::Get().Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(Dpy(), False);
}

constexpr long FromTaskbar = 2;

}  // namespace

// The two messages carry their data in opposite order: activation has the source first and then
// the time, closing has the time first.
void TaskbarActivate(Window w) { SendToWindowManager(w, "_NET_ACTIVE_WINDOW", FromTaskbar, CurrentTime); }
void TaskbarClose(Window w) { SendToWindowManager(w, "_NET_CLOSE_WINDOW", CurrentTime, FromTaskbar); }

// A connection of its own keeps the watched events apart from the harness's main queue. Watching
// begins here, so the object must exist before the action that sends the request; XSync makes the
// selection take effect before the constructor returns.
MoveRequestWatch::MoveRequestWatch() : dpy_(XOpenDisplay(Session::Get().DisplayName().c_str())) {
    if (!dpy_) throw std::runtime_error("no second connection to the X server");
    atom_ = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
}

MoveRequestWatch::~MoveRequestWatch() { XCloseDisplay(dpy_); }

// A request that arrived before the call is still in the queue and counts. Other events are thrown
// away, and reading stops at the first match, so a further request is left for the next Wait.
bool MoveRequestWatch::Wait(milliseconds timeout) {
    return WaitFor([&] {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == atom_) return true;
        }
        return false;
    }, timeout, milliseconds(1));
}

}  // namespace e2e
