#include "tests/e2e/Desktop.h"

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <vector>

#include "tests/e2e/Harness.h"

namespace e2e {

namespace {

constexpr char WaylandName[] = "halora-e2e";
// sway refuses to run as root: it runs as this user (nobody).
constexpr uid_t SwayUser = 65534;

struct Running {
    std::vector<Process> processes;  // stopped last to first
    // A connection to each X server for the whole run: an X server that
    // loses its last client starts afresh, and refuses connections meanwhile.
    std::vector<Display*> connections;
    std::string host;
    std::string wayland = WaylandName;  // the socket's name, as the compositor chose it
    std::string runtime;  // removed at the end
};

Running& State() {
    static Running r;
    return r;
}

void WaitDisplay(const std::string& name, Process& server, const char* what) {
    Display* d = nullptr;
    const bool up = WaitFor([&] { return !server.Running() || (d = XOpenDisplay(name.c_str())) != nullptr; },
                            milliseconds(30000), milliseconds(50));
    if (d) State().connections.push_back(d);
    if (!up || !server.Running()) throw std::runtime_error(std::string(what) + " did not start on " + name);
}

std::string Match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// A command that writes the environment of a compositor's session down
// (DISPLAY, XAUTHORITY, WAYLAND_DISPLAY) to `envFile`, all at once.
std::string WriteEnvironment(const std::string& envFile) {
    return "env > '" + envFile + ".new' && mv '" + envFile + ".new' '" + envFile + "'";
}
// The same, then waiting: for a compositor whose session ends with the
// command (mutter, kwin_wayland).
std::string WriteEnvironmentAndWait(const std::string& envFile) {
    return WriteEnvironment(envFile) + " && exec sleep infinity";
}

// The last 15 lines of a compositor's log, for a message that says why it
// failed.
std::string LogTail(const std::string& log) {
    const std::string text = ReadFile(log);
    std::size_t end = text.size() - (!text.empty() && text.back() == '\n' ? 1 : 0);
    for (int lines = 0; lines < 15; ++lines) {
        const std::size_t nl = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
        if (nl == std::string::npos) return text;
        end = nl;
    }
    return text.substr(end + 1);
}

// What the session's command wrote down: the compositor's X display (and
// its authority file) for the harness. Throws if it does not come, with
// the end of the compositor's `log`.
std::string SessionDisplay(const std::string& envFile, const std::string& log, Process& compositor,
                           const char* what) {
    std::string env;
    WaitFor([&] { return !compositor.Running() || !(env = ReadFile(envFile)).empty(); }, milliseconds(30000),
            milliseconds(50));
    const std::string display = Match(env, "(?:^|\n)DISPLAY=([^\n]*)");
    const std::string auth = Match(env, "(?:^|\n)XAUTHORITY=([^\n]*)");
    const std::string wayland = Match(env, "(?:^|\n)WAYLAND_DISPLAY=([^\n]*)");
    if (display.empty())
        throw std::runtime_error(std::string(what) + " did not start; " + log + " ends:\n" + LogTail(log));
    if (!auth.empty()) setenv("XAUTHORITY", auth.c_str(), 1);
    if (!wayland.empty()) State().wayland = wayland;
    WaitDisplay(display, compositor, what);
    return display;
}

// The nested compositors draw their output as a window on the harness's
// own X server, which takes their input (main() makes it taller than the
// output: the rows below let the pointer leave the output and come back).
std::string TakeHost() {
    const char* hostName = std::getenv("DISPLAY");
    State().host = hostName ? hostName : "";
    return State().host;
}

// mutter runs a command of ours in its session, with DISPLAY and XAUTHORITY
// of its XWayland in the environment: it writes them down and waits.
std::string StartMutter(const std::string& workDir) {
    const std::string envFile = workDir + "/mutter.env";
    std::remove(envFile.c_str());
    State().processes.push_back(Process::Start(
        {"dbus-run-session", "--", "mutter", "--headless", "--wayland", "--virtual-monitor", "1920x1080",
         std::string("--wayland-display=") + WaylandName, "--", "sh", "-c", WriteEnvironmentAndWait(envFile)},
        {}, workDir + "/mutter.log"));
    return SessionDisplay(envFile, workDir + "/mutter.log", State().processes.back(), "mutter's XWayland");
}

// weston's XWayland takes a display number of its choosing and starts when
// the first X program connects; its log says which number.
std::string StartWeston(const std::string& workDir) {
    const std::string host = TakeHost();
    const std::string log = workDir + "/weston.log";
    std::remove(log.c_str());
    State().processes.push_back(Process::Start(
        {"weston", "--backend=x11-backend.so", "--xwayland", std::string("--socket=") + WaylandName, "--width=1920",
         "--height=1080", "--use-pixman", "--idle-time=0", "--log=" + log},
        {{"DISPLAY", host}}, workDir + "/weston.out"));
    Process& weston = State().processes.back();
    std::string display;
    WaitFor([&] {
        return !weston.Running() || !(display = Match(ReadFile(log), "listening on display (:[0-9]+)")).empty();
    }, milliseconds(30000), milliseconds(50));
    if (display.empty()) throw std::runtime_error("weston did not start with XWayland (see weston.log)");
    WaitDisplay(display, weston, "weston's XWayland");
    return display;
}

// xfwm4 and kwin_x11 on the harness's X server, each in a D-Bus session of
// its own (xfwm4 without one waits 21 s and gives up) and a home folder of
// its own, where they write their settings. Session::Start waits until the
// window manager has taken the screen.
std::string StartWindowManager(const std::string& workDir, const std::vector<std::string>& wm) {
    const std::string home = workDir + "/home";
    mkdir(home.c_str(), 0700);
    std::vector<std::string> argv = {"dbus-run-session", "--"};
    argv.insert(argv.end(), wm.begin(), wm.end());
    // NO_AT_BRIDGE: no accessibility daemons that outlive the session;
    // KWIN_COMPOSE=N: kwin_x11 draws without compositing, which on Xvfb
    // would cost a core.
    State().processes.push_back(Process::Start(argv, {{"HOME", home}, {"NO_AT_BRIDGE", "1"}, {"KWIN_COMPOSE", "N"}},
                                               workDir + "/" + wm.front() + ".log"));
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// KWin on Wayland, on its X11 back end on the host. Debian's binary carries
// a file capability (cap_sys_resource) that a container may refuse to
// grant; a copy of it carries none. It runs a command of ours in its session.
std::string StartKWinWayland(const std::string& workDir) {
    const std::string host = TakeHost();
    const std::string kwin = workDir + "/kwin_wayland";
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin, std::filesystem::copy_options::overwrite_existing);
    const std::string envFile = workDir + "/kwin.env";
    std::remove(envFile.c_str());
    const std::string session = workDir + "/kwin-session.sh";
    {
        std::ofstream f(session);
        f << "#!/bin/sh\n" << WriteEnvironmentAndWait(envFile) << "\n";
    }
    chmod(session.c_str(), 0755);
    const std::string home = workDir + "/home";
    mkdir(home.c_str(), 0700);
    State().processes.push_back(Process::Start(
        {"dbus-run-session", "--", kwin, "--xwayland", "--x11-display", host, "--width", "1920", "--height", "1080",
         "--socket", WaylandName, "--exit-with-session", session},
        {{"HOME", home}, {"NO_AT_BRIDGE", "1"}}, workDir + "/kwin_wayland.log"));
    return SessionDisplay(envFile, workDir + "/kwin_wayland.log", State().processes.back(),
                          "kwin_wayland's XWayland");
}

// sway refuses to run as root: it runs as SwayUser, on its X11 back end on
// the host, with what it reads and writes in a runtime folder that user
// owns, and starts in it: the folders above the build may be closed to
// that user. Its configuration lets root's X programs in and writes the
// session's environment down. (What sway starts runs in a session of its
// own, which ending sway's process group does not reach: it must not wait.)
// Its log is written through a file the harness opens.
std::string StartSway(const std::string& workDir) {
    const std::string host = TakeHost();
    const std::string runtime = State().runtime;
    if (chown(runtime.c_str(), SwayUser, SwayUser) != 0) throw std::runtime_error("cannot hand " + runtime + " to sway");
    const std::string envFile = runtime + "/sway.env";
    const std::string config = runtime + "/sway.conf";
    const std::string log = workDir + "/sway.log";
    std::remove(log.c_str());
    {
        std::ofstream f(config);
        f << "xwayland force\n"
             "output * resolution 1920x1080 position 0,0\n"
             "exec sh -c \"xhost +si:localuser:root && " << WriteEnvironment(envFile) << "\"\n";
    }
    State().processes.push_back(Process::Start(
        {"setpriv", "--reuid", std::to_string(SwayUser), "--regid", std::to_string(SwayUser), "--clear-groups", "env",
         "-C", runtime, "sway", "-c", config},
        {{"HOME", runtime},
         {"WLR_BACKENDS", "x11"},
         {"WLR_X11_OUTPUTS", "1"},
         {"WLR_LIBINPUT_NO_DEVICES", "1"},
         {"WLR_RENDERER", "pixman"},
         {"DISPLAY", host}},
        log));
    return SessionDisplay(envFile, log, State().processes.back(), "sway");
}

}  // namespace

DesktopKind Desktop() {
    static const DesktopKind kind = [] {
        const char* d = std::getenv("HALORA_E2E_DESKTOP");
        const std::string name = d ? d : "";
        if (name.empty() || name == "openbox") return DesktopKind::Openbox;
        if (name == "xephyr") return DesktopKind::Xephyr;
        if (name == "mutter") return DesktopKind::Mutter;
        if (name == "weston") return DesktopKind::Weston;
        if (name == "xfwm4") return DesktopKind::Xfwm4;
        if (name == "kwin_x11") return DesktopKind::KWinX11;
        if (name == "kwin_wayland") return DesktopKind::KWinWayland;
        if (name == "sway") return DesktopKind::Sway;
        throw std::runtime_error(
            "HALORA_E2E_DESKTOP must be openbox, xephyr, mutter, weston, xfwm4, kwin_x11, kwin_wayland or sway, not " +
            name);
    }();
    return kind;
}

const char* DesktopName() {
    constexpr const char* names[] = {"openbox", "xephyr", "mutter", "weston", "xfwm4", "kwin_x11", "kwin_wayland", "sway"};
    return names[static_cast<int>(Desktop())];
}

std::vector<std::vector<std::string>> DisplayServers() {
    switch (Desktop()) {
    case DesktopKind::Openbox: return {{}};
    // Xephyr, whose size tests change, shown on an Xvfb of its own.
    case DesktopKind::Xephyr:
        return {{"--size", "1920x1200x24", "--wm", "none"}, {"--server", "Xephyr", "--size", "1600x1200x24"}};
    // A nested compositor's output (1920 x 1080) on an Xvfb with rows to
    // spare below it.
    case DesktopKind::Weston:
    case DesktopKind::KWinWayland:
    case DesktopKind::Sway: return {{"--size", "1920x1200x24", "--wm", "none"}};
    // The window manager is started in a D-Bus session of its own.
    case DesktopKind::Xfwm4:
    case DesktopKind::KWinX11: return {{"--wm", "none"}};
    // mutter is headless: it brings its own XWayland.
    case DesktopKind::Mutter: return {};
    }
    return {{}};
}

std::string StartDesktop(const std::string& workDir) {
    const DesktopKind kind = Desktop();
    if (kind == DesktopKind::Openbox || kind == DesktopKind::Xephyr) {
        const char* display = std::getenv("DISPLAY");
        return display ? display : "";
    }
    if (kind != DesktopKind::Xfwm4 && kind != DesktopKind::KWinX11) {
        // A runtime folder of its own for the compositor's socket, with a
        // short path: a socket's path has at most 107 bytes.
        char runtime[] = "/tmp/halora-e2e-XXXXXX";
        if (!mkdtemp(runtime)) throw std::runtime_error("no runtime folder for the compositor");
        State().runtime = runtime;
        setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    std::string display;
    switch (Desktop()) {
    case DesktopKind::Openbox:
    case DesktopKind::Xephyr: break;
    case DesktopKind::Mutter: display = StartMutter(workDir); break;
    case DesktopKind::Weston: display = StartWeston(workDir); break;
    case DesktopKind::Xfwm4: display = StartWindowManager(workDir, {"xfwm4", "--compositor=off"}); break;
    case DesktopKind::KWinX11: display = StartWindowManager(workDir, {"kwin_x11"}); break;
    case DesktopKind::KWinWayland: display = StartKWinWayland(workDir); break;
    case DesktopKind::Sway: display = StartSway(workDir); break;
    }
    setenv("DISPLAY", display.c_str(), 1);
    return display;
}

void StopDesktop() {
    for (Display* d : State().connections) XCloseDisplay(d);
    State().connections.clear();
    auto& p = State().processes;
    while (!p.empty()) p.pop_back();
    State().host.clear();
    State().wayland = WaylandName;
    if (!State().runtime.empty()) Run({"rm", "-rf", State().runtime}, milliseconds(10000));
    State().runtime.clear();
}

std::string WaylandDisplay() { return State().wayland; }
std::string HostDisplay() { return State().host; }

}  // namespace e2e
