// Halora on Linux: the breathing strip, natively on Qt.
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "linux/MainForm.h"

namespace {

// Logging off or shutting down ends a program with SIGTERM or SIGHUP: Halora
// then leaves its message loop as from the menu and exits with 0. The
// handler only writes a byte; the loop reads it.
int quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = write(quitPipe[1], &byte, 1);
}

void QuitOnSignals() {
    if (pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { QApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) sigaction(sig, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The strip is drawn pixel for pixel: one pixel of the picture is one of
    // the screen, whatever scale the desktop sets.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Halora.ico")));
    QuitOnSignals();

    std::unique_ptr<TMainForm> form;
    try {
        form = std::make_unique<TMainForm>();
        form->ShowFirst();
    } catch (const std::exception& e) {
        MainForm = nullptr;  // a window whose construction failed is gone
        ShowException(&e);
        return 0;
    } catch (...) {
        MainForm = nullptr;
        ShowException(nullptr);
        return 0;
    }
    QApplication::exec();
    return 0;
}
