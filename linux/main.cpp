// Halora on Linux: the breathing strip, natively on Qt.
#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "linux/Dialogs.h"
#include "linux/MainForm.h"

namespace {

constexpr char Usage[] =
    "Usage: halora [--help] [--version] [toolkit options]\n";
constexpr char Help[] =
    "Shows a narrow strip on top of every window, whose green column rises and\n"
    "falls one breath at a time: breathe in while it rises, out while it falls.\n"
    "Right-click the strip for its menu.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The options of the Qt toolkit are handed to it, among them\n"
    "  -platform NAME     the platform plugin: xcb (X11, the default under X) or wayland\n"
    "  -display DISPLAY   the X display to show the strip on\n";

// The options the toolkit reads itself (Qt, and its X11 plugin), written
// with one dash or two: flags, options followed by their value, and
// options given as name=value.
constexpr std::string_view ToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
constexpr std::string_view ToolkitOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "display", "name", "visual", "style", "stylesheet"};
constexpr std::string_view ToolkitOptionsWithEquals[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N>
bool Among(std::string_view name, const std::string_view (&names)[N]) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

// Answers --help and --version, and names on standard error an argument
// that is neither these nor the toolkit's, all before anything starts: the
// exit code then, or nullopt when the strip is to start.
std::optional<int> AnswerCommandLine(int argc, char** argv) {
    const auto wrong = [](const char* what, const char* arg) {
        std::fprintf(stderr, "halora: %s '%s'\n%sTry 'halora --help' for more.\n", what, arg, Usage);
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::printf("%s\n%s", Usage, Help) < 0 ? 1 : 0;
        if (arg == "--version") return std::printf("Halora %s\n", HALORA_VERSION) < 0 ? 1 : 0;
        if (arg.size() < 2 || arg[0] != '-') return wrong("unexpected argument", argv[i]);
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        const auto equals = name.find('=');
        if (equals != std::string_view::npos) {
            if (!Among(name.substr(0, equals), ToolkitOptionsWithEquals)) return wrong("unknown option", argv[i]);
        } else if (Among(name, ToolkitOptionsWithValue)) {
            if (++i == argc) return wrong("no value after", argv[i - 1]);
        } else if (!Among(name, ToolkitFlags)) {
            return wrong("unknown option", argv[i]);
        }
    }
    return std::nullopt;
}

// Logging off or shutting down ends a program with SIGTERM or SIGHUP: Halora
// then leaves every message loop, a box's or a menu's included, and exits
// with 0. The handler only writes a byte; the loop reads it.
int quitPipe[2] = {-1, -1};
bool quitRequested = false;

void OnQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = write(quitPipe[1], &byte, 1);
}

// Installed before the toolkit starts: a signal from then on waits in the
// pipe until the first message loop, whichever that is, reads it.
void CatchQuitSignals() {
    if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
}

void QuitOnSignals() {
    if (quitPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(quitPipe[0], bytes, sizeof bytes) > 0) {
        }
        quitRequested = true;
        // Ends the loop of an open box or menu as well as the main one; quit()
        // alone does nothing before the main loop has started.
        QCoreApplication::exit(0);
    });
}

// The platform: X11 whenever there is an X display and the user has not
// chosen one (QT_QPA_PLATFORM), also inside a Wayland session, where the
// strip then goes through XWayland: only there is it centred and kept on top.
// Given on the command line, the choice is not handed to programs started
// from the menu.
std::vector<char*> WithPlatform(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((!chosen || !*chosen) && display && *display) {
        static char option[] = "-platform", xcb[] = "xcb";
        args.insert(args.begin() + 1, {option, xcb});
    }
    args.push_back(nullptr);
    return args;
}

bool NativeOnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

void SayWhenNativeOnWayland() {
    if (!NativeOnWayland()) return;
    std::fputs("Halora: running natively on Wayland, where the compositor decides where the strip goes and whether "
               "it stays on top\n",
               stderr);
}

// The exit code, 0 on every path. Natively on Wayland the process ends
// here: Qt's Wayland client can hang for good while it tears its connection
// down (its event thread left waiting on a read that is never made). Nothing
// is kept between runs, and the compositor closes the window with the
// connection.
int Finish() {
    if (NativeOnWayland()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv)) return *answered;
    CatchQuitSignals();
    // The strip is drawn pixel for pixel: one pixel of the picture is one of
    // the screen, whatever scale the desktop sets.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    std::vector<char*> args = WithPlatform(argc, argv);
    int count = static_cast<int>(args.size()) - 1;
    QApplication app(count, args.data());
    QuitOnSignals();
    SayWhenNativeOnWayland();
    QApplication::setApplicationName(QStringLiteral("Halora"));

    std::unique_ptr<TMainForm> form;
    try {
        form = std::make_unique<TMainForm>();
        form->ShowFirst();
    } catch (const std::exception& e) {
        MainForm = nullptr;  // a window whose construction failed is gone
        ShowException(&e, nullptr);
        return Finish();
    } catch (...) {
        MainForm = nullptr;
        ShowException(nullptr, nullptr);
        return Finish();
    }
    // A signal during the first showing's box has already ended it.
    if (quitRequested) return Finish();
    QApplication::exec();
    return Finish();
}
