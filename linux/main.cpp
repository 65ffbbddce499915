// Halora on Linux: the breathing strip, natively on Qt.
#include <QApplication>
#include <QIcon>

#include <memory>

#include "MainForm.h"

int main(int argc, char** argv) {
    // The strip is drawn pixel for pixel: one pixel of the picture is one of
    // the screen, whatever scale the desktop sets.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Halora.ico")));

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
