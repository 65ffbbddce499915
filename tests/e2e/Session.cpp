// The session: the private X server and its desktop, and what ends with it.
#include "tests/e2e/Harness.h"

#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tests/e2e/Desktop.h"

namespace e2e {

namespace {

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A signal that ends the harness writes its number here; all else happens
// on the thread that reads it.
int signalPipe[2] = {-1, -1};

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

std::string Session::OutputDir(const std::string& run) {
    char cwd[4096];
    std::string dir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
    dir += "/e2e-output-" + run;
    mkdir(dir.c_str(), 0755);
    return dir;
}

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
        if (pipe2(signalPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::thread([this] {
            unsigned char sig = 0;
            while (read(signalPipe[0], &sig, 1) != 1) {
                if (errno != EINTR) return;
            }
            StopProcesses();
            signal(sig, SIG_DFL);
            raise(sig);
        }).detach();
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
    const bool wm = WaitFor([&] {
        const auto check = WindowProperty(Root(), "_NET_SUPPORTING_WM_CHECK");
        return check && WindowProperty(*check, "_NET_SUPPORTING_WM_CHECK") == check;
    }, milliseconds(60000), milliseconds(20));
    if (!wm) throw std::runtime_error("no window manager took the screen within 60 s");
    if (HasAtom(Root(), "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS"))
        windowManager_ = std::make_unique<WindowManagerEcho>(displayName_);
    XWindowAttributes root{};
    XGetWindowAttributes(dpy_, Root(), &root);
    screen_ = {root.width, root.height};
}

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

void Session::AwaitWindowManager() {
    if (windowManager_ && !windowManager_->CaughtUp(milliseconds(5000)))
        throw std::runtime_error("the window manager did not answer a round trip within 5 s");
}

void Session::Stop() {
    // The display first: a compositor's X server goes with its processes.
    windowManager_.reset();
    if (dpy_) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    StopProcesses();
}

}  // namespace e2e
