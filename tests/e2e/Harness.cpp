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
#include <thread>

#include "tests/e2e/Desktop.h"

namespace e2e {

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

void ApplyEnv(const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
}

[[noreturn]] void Exec(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    std::fprintf(stderr, "exec %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
}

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
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        // Die with the harness, whatever ends it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(126);
        ApplyEnv(env);
        const int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        redirect();
        Exec(argv);
    }
    setpgid(pid, pid);
    return pid;
}

}  // namespace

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

std::optional<int> Process::Wait(milliseconds timeout) {
    if (pid_ <= 0) return code_;
    WaitFor([&] { return !Running(); }, timeout, milliseconds(5));
    return code_;
}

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
    pid_ = -1;
}

int Run(const std::vector<std::string>& argv, milliseconds timeout, const std::string& log) {
    Process p = Process::Start(argv, {}, log);
    const auto code = p.Wait(timeout);
    if (code) p.Release();
    return code ? *code : -1;
}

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
    close(fds[1]);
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
        if (exited || n == 0) break;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;  // one more pass drains what is left
            continue;
        }
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(milliseconds(2));
    }
    close(fds[0]);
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

// ---- the session ------------------------------------------------------------------

namespace {

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

void StopOnSignal(int sig) {
    Session::Get().Stop();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

Session& Session::Get() {
    static Session s;
    return s;
}

std::string Session::OutputDir() {
    char cwd[4096];
    std::string dir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    dir += std::string("/e2e-output-") + Target().name;
    mkdir(dir.c_str(), 0755);
    return dir;
}

void Session::Start() {
    auto need = [](const char* var) -> std::string {
        const char* v = std::getenv(var);
        if (!v || !*v) throw std::runtime_error(std::string(var) + " is not set");
        return v;
    };
    if (OnWindows()) {
        buildDir_ = need("HALORA_WIN_BUILD_DIR");
        probe_ = buildDir_ + "/tests/probe.exe";
        need("WINEPREFIX");
    } else {
        buildDir_ = need("HALORA_LINUX_BUILD_DIR");
        probe_ = need("HALORA_LINUX_PROBE");
    }
    workDir_ = OutputDir();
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
    if (!std::getenv("WINEDEBUG")) setenv("WINEDEBUG", "-all", 1);
    if (!std::getenv("WINEDLLOVERRIDES")) setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);

    signal(SIGTERM, StopOnSignal);
    signal(SIGINT, StopOnSignal);
    signal(SIGHUP, StopOnSignal);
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
    const bool wm = WaitFor([&] {
        const auto check = WindowProperty(Root(), "_NET_SUPPORTING_WM_CHECK");
        return check && WindowProperty(*check, "_NET_SUPPORTING_WM_CHECK") == check;
    }, milliseconds(15000), milliseconds(20));
    if (!wm) throw std::runtime_error("no window manager took the screen");

    if (!OnWindows()) return;

    // A server left from an earlier run may be talking to another display.
    const std::string log = workDir_ + "/wineserver.log";
    Run({"wineserver", "-k"}, milliseconds(15000), log);
    Run({"wineserver", "-w"}, milliseconds(15000), log);
    if (Run({"wineserver", "-p"}, milliseconds(15000), log) != 0) throw std::runtime_error("wineserver -p failed");
    wineserverStarted_ = true;

    // The first Windows process of the session starts Wine's desktop process;
    // start it here so that it belongs to no test's process group.
    if (Run(ProbeCommand({"list"}), milliseconds(70000), workDir_ + "/warmup.log") != 0)
        throw std::runtime_error("probe.exe did not run under Wine (" + Probe() + ")");
    // Programs start at the default screen resolution, also when a run that
    // set another one was cut short before it could put it back.
    Run({"timeout", "30", "wine", "reg", "delete", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/f"},
        milliseconds(40000), workDir_ + "/warmup.log");
}

std::vector<std::string> Session::ProbeCommand(const std::vector<std::string>& args, int timeoutSeconds) const {
    std::vector<std::string> argv = {"timeout", std::to_string(timeoutSeconds)};
    if (OnWindows()) argv.push_back("wine");
    argv.push_back(probe_);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

void Session::Stop() {
    if (wineserverStarted_) {
        wineserverStarted_ = false;
        Run({"wineserver", "-k"}, milliseconds(15000), workDir_ + "/wineserver.log");
    }
    if (dpy_) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    StopDesktop();
}

// ---- X windows ---------------------------------------------------------------------

namespace {

Atom A(const char* name) { return XInternAtom(Dpy(), name, False); }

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

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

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

std::vector<XWin> WindowsOfClass(const std::string& resClass) {
    std::vector<XWin> out;
    for (auto& w : AllWindows())
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

std::vector<XWin> ViewableWindowsOfClass(const std::string& resClass) {
    std::vector<XWin> all, out;
    WalkViewable(Session::Get().Root(), 0, 0, all);
    for (auto& w : all)
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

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

namespace {

// Hands `use` the items of a property (format 8: bytes, 32: longs) when the
// window has it, of `type`, up to `length` items.
template <typename Use>
void ReadProperty(Window w, const char* name, Atom type, long length, Use&& use) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(Dpy(), w, A(name), 0, length, False, type, &actual, &format, &n, &after, &data) ==
            Success && data) {
        use(format, n, data);
        XFree(data);
    }
}

}  // namespace

std::string Utf8Property(Window w, const char* name) {
    std::string s;
    ReadProperty(w, name, AnyPropertyType, 4096, [&](int format, unsigned long n, unsigned char* data) {
        if (format == 8) s.assign(reinterpret_cast<char*>(data), n);
    });
    return s;
}

std::vector<Atom> AtomListProperty(Window w, const char* name) {
    std::vector<Atom> out;
    ReadProperty(w, name, XA_ATOM, 1024, [&](int format, unsigned long n, unsigned char* data) {
        if (format != 32) return;
        auto* atoms = reinterpret_cast<Atom*>(data);
        out.assign(atoms, atoms + n);
    });
    return out;
}

std::optional<Window> WindowProperty(Window w, const char* name) {
    std::optional<Window> out;
    ReadProperty(w, name, XA_WINDOW, 1, [&](int format, unsigned long n, unsigned char* data) {
        if (format == 32 && n == 1) out = *reinterpret_cast<Window*>(data);
    });
    return out;
}

std::optional<Window> TransientFor(Window w) {
    Window t = 0;
    if (XGetTransientForHint(Dpy(), w, &t) && t) return t;
    return std::nullopt;
}

bool HasAtom(Window w, const char* prop, const char* atomName) {
    const auto list = AtomListProperty(w, prop);
    return std::find(list.begin(), list.end(), A(atomName)) != list.end();
}

// ---- pixels ----------------------------------------------------------------------

Image Grab(int x, int y, int width, int height) { return Grab(Dpy(), x, y, width, height); }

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
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) img.px[static_cast<std::size_t>(j * width + i)] = FromX(XGetPixel(xi, i, j));
    XDestroyImage(xi);
    return img;
}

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

void MoveMouse(int x, int y) {
    XTestFakeMotionEvent(Dpy(), -1, x, y, CurrentTime);
    XSync(Dpy(), False);
}

void Button(unsigned button, bool down) {
    XTestFakeButtonEvent(Dpy(), button, down ? True : False, CurrentTime);
    XSync(Dpy(), False);
}

void Click(int x, int y, unsigned button) {
    MoveMouse(x, y);
    Button(button, true);
    Button(button, false);
}

void Key(const char* keysymName) {
    const KeyCode code = XKeysymToKeycode(Dpy(), XStringToKeysym(keysymName));
    if (!code) throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(Dpy(), code, True, CurrentTime);
    XTestFakeKeyEvent(Dpy(), code, False, CurrentTime);
    XSync(Dpy(), False);
}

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

// ---- the probe ---------------------------------------------------------------------

std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// key=value pairs of a probe line; values may be quoted.
std::map<std::string, std::string> Fields(const std::string& line) {
    std::map<std::string, std::string> f;
    std::size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        const std::string key = line.substr(i, eq - i);
        std::size_t j = eq + 1;
        std::string value;
        if (j < line.size() && line[j] == '"') {
            ++j;
            std::string raw;
            while (j < line.size() && line[j] != '"') {
                if (line[j] == '\\' && j + 1 < line.size()) raw += line[j++];
                raw += line[j++];
            }
            value = Unescape(raw);
            ++j;
        } else {
            const std::size_t end = line.find(' ', j);
            value = line.substr(j, end == std::string::npos ? std::string::npos : end - j);
            j = end == std::string::npos ? line.size() : end;
        }
        f[key] = value;
        i = j;
    }
    return f;
}

WinInfo ParseWin(const std::string& line) {
    auto f = Fields(line);
    WinInfo w;
    w.hwnd = std::stoull(f["hwnd"], nullptr, 16);
    w.owner = std::stoull(f["owner"], nullptr, 16);
    w.pid = static_cast<unsigned>(std::stoul(f["pid"]));
    w.cls = f["class"];
    w.text = f["text"];
    std::sscanf(f["rect"].c_str(), "%ld,%ld,%ld,%ld", &w.rect.left, &w.rect.top, &w.rect.right, &w.rect.bottom);
    w.style = static_cast<std::uint32_t>(std::stoul(f["style"], nullptr, 16));
    w.exstyle = static_cast<std::uint32_t>(std::stoul(f["exstyle"], nullptr, 16));
    w.visible = f["visible"] == "1";
    w.enabled = f["enabled"] == "1";
    return w;
}

}  // namespace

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
    XSendEvent(Dpy(), Session::Get().Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(Dpy(), False);
}

constexpr long FromTaskbar = 2;

}  // namespace

void TaskbarActivate(Window w) { SendToWindowManager(w, "_NET_ACTIVE_WINDOW", FromTaskbar, CurrentTime); }
void TaskbarClose(Window w) { SendToWindowManager(w, "_NET_CLOSE_WINDOW", CurrentTime, FromTaskbar); }

MoveRequestWatch::MoveRequestWatch() : dpy_(XOpenDisplay(Session::Get().DisplayName().c_str())) {
    if (!dpy_) throw std::runtime_error("no second connection to the X server");
    atom_ = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
}

MoveRequestWatch::~MoveRequestWatch() { XCloseDisplay(dpy_); }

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

std::vector<WinInfo> ProbeList() {
    int code = -1;
    const std::string out =
        RunCapture(Session::Get().ProbeCommand({"list"}, 30), milliseconds(40000), &code);
    if (code != 0 || out.find("END\n") == std::string::npos)
        throw std::runtime_error("probe list failed (" + std::to_string(code) + "): " + out);
    std::vector<WinInfo> all;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("WIN ", 0) == 0) all.push_back(ParseWin(line));
        else if (line.rfind("CHILD ", 0) == 0 && !all.empty()) all.back().children.push_back(ParseWin(line));
    }
    return all;
}

std::optional<WinInfo> FindWin(const std::vector<WinInfo>& all, const std::string& cls, bool visibleOnly) {
    for (const auto& w : all)
        if (w.cls == cls && (!visibleOnly || w.visible)) return w;
    return std::nullopt;
}

}  // namespace e2e
