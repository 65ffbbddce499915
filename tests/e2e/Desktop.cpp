#include "tests/e2e/Desktop.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/e2e/Harness.h"

namespace e2e {

namespace {

constexpr char WaylandName[] = "halora-e2e";

struct Running {
    std::vector<Process> processes;  // stopped last to first
    // A connection to each X server for the whole run: an X server that
    // loses its last client starts afresh, and refuses connections meanwhile.
    std::vector<Display*> connections;
    std::string host;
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

// The whole of a file, or "" while there is none.
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string Match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// mutter runs a command of ours in its session, with DISPLAY and XAUTHORITY
// of its XWayland in the environment: it writes them down and waits.
std::string StartMutter(const std::string& workDir) {
    const std::string envFile = workDir + "/mutter.env";
    std::remove(envFile.c_str());
    State().processes.push_back(Process::Start(
        {"dbus-run-session", "--", "mutter", "--headless", "--wayland", "--virtual-monitor", "1920x1080",
         std::string("--wayland-display=") + WaylandName, "--", "sh", "-c",
         "env > '" + envFile + ".new' && mv '" + envFile + ".new' '" + envFile + "' && exec sleep infinity"},
        {}, workDir + "/mutter.log"));
    Process& mutter = State().processes.back();
    std::string env;
    WaitFor([&] { return !mutter.Running() || !(env = Slurp(envFile)).empty(); }, milliseconds(30000),
            milliseconds(50));
    const std::string display = Match(env, "(?:^|\n)DISPLAY=([^\n]*)");
    const std::string auth = Match(env, "(?:^|\n)XAUTHORITY=([^\n]*)");
    if (display.empty()) throw std::runtime_error("mutter did not start its XWayland (see mutter.log)");
    if (!auth.empty()) setenv("XAUTHORITY", auth.c_str(), 1);
    WaitDisplay(display, mutter, "mutter's XWayland");
    return display;
}

// weston's XWayland takes a display number of its choosing and starts when
// the first X program connects; its log says which number.
std::string StartWeston(const std::string& workDir) {
    // weston draws its output as a window on the harness's own X server
    // (main() makes it taller than the output: the rows below let the
    // pointer leave the output and come back).
    const char* hostName = std::getenv("DISPLAY");
    const std::string host = hostName ? hostName : "";
    State().host = host;
    const std::string log = workDir + "/weston.log";
    std::remove(log.c_str());
    State().processes.push_back(Process::Start(
        {"weston", "--backend=x11-backend.so", "--xwayland", std::string("--socket=") + WaylandName, "--width=1920",
         "--height=1080", "--use-pixman", "--idle-time=0", "--log=" + log},
        {{"DISPLAY", host}}, workDir + "/weston.out"));
    Process& weston = State().processes.back();
    std::string display;
    WaitFor([&] {
        return !weston.Running() || !(display = Match(Slurp(log), "listening on display (:[0-9]+)")).empty();
    }, milliseconds(30000), milliseconds(50));
    if (display.empty()) throw std::runtime_error("weston did not start with XWayland (see weston.log)");
    WaitDisplay(display, weston, "weston's XWayland");
    return display;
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
        throw std::runtime_error("HALORA_E2E_DESKTOP must be openbox, xephyr, mutter or weston, not " + name);
    }();
    return kind;
}

std::string StartDesktop(const std::string& workDir) {
    if (Desktop() == DesktopKind::Mutter || Desktop() == DesktopKind::Weston) {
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
    case DesktopKind::Xephyr: throw std::logic_error("scripts/with-display.sh starts this desktop");
    case DesktopKind::Mutter: display = StartMutter(workDir); break;
    case DesktopKind::Weston: display = StartWeston(workDir); break;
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
    if (!State().runtime.empty()) Run({"rm", "-rf", State().runtime}, milliseconds(10000));
    State().runtime.clear();
}

std::string WaylandDisplay() { return WaylandName; }
std::string HostDisplay() { return State().host; }

}  // namespace e2e
