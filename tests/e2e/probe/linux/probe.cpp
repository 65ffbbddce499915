// The end-to-end tests' helper on the Qt side: draws with Qt what the Linux
// build should show, so that the tests can compare pictures.
//
//   probe menu X Y CHECKED caption... / subcaption...
//     Opens a popup menu at screen point (X, Y) whose first item carries a
//     submenu made of the captions after "/"; "-" is a separator. Submenu
//     items are radio items, item CHECKED carries the mark. As each level
//     shows it prints
//       ITEM level=0|1 index=I rect=l,t,r,b   (screen coordinates, end-exclusive)
//     then READY after the first level. Exits when the menu closes.
//
//   probe box information|critical CAPTION TEXT [X Y]
//     Shows a message box with one OK button, at (X, Y) if given, and prints
//       BOX rect=l,t,r,b      its client area on the screen
//       BUTTON rect=l,t,r,b   its OK button on the screen
//       READY
//     Exits when it is closed.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void Out(const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fflush(stdout);
}

std::string RectText(const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.left() + r.width()) +
           "," + std::to_string(r.top() + r.height());
}

// Calls `f` once `w` is on the screen with its final geometry.
class OnShown : public QObject {
public:
    OnShown(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) QTimer::singleShot(50, this, [this] { f_(); });
        return false;
    }

private:
    std::function<void()> f_;
};

void PrintItems(QMenu& menu, int level) {
    std::string s;
    int i = 0;
    for (QAction* a : menu.actions()) {
        const QRect r(menu.mapToGlobal(menu.actionGeometry(a).topLeft()), menu.actionGeometry(a).size());
        s += "ITEM level=" + std::to_string(level) + " index=" + std::to_string(i++) + " rect=" + RectText(r) + "\n";
    }
    Out(s);
}

int Menu(int argc, char** argv) {
    if (argc < 5) return 2;
    const QPoint at(std::atoi(argv[2]), std::atoi(argv[3]));
    const int checked = std::atoi(argv[4]);
    std::vector<std::string> top, sub;
    bool inSub = false;
    for (int i = 5; i < argc; ++i) {
        if (!inSub && std::strcmp(argv[i], "/") == 0) inSub = true;
        else (inSub ? sub : top).push_back(argv[i]);
    }
    if (top.empty()) return 2;
    QMenu menu;
    QMenu* submenu = nullptr;
    auto* group = new QActionGroup(&menu);
    for (std::size_t i = 0; i < top.size(); ++i) {
        const QString caption = QString::fromStdString(top[i]);
        if (i == 0) {
            submenu = menu.addMenu(caption);
            for (std::size_t j = 0; j < sub.size(); ++j) {
                if (sub[j] == "-") {
                    submenu->addSeparator();
                    continue;
                }
                QAction* a = submenu->addAction(QString::fromStdString(sub[j]));
                a->setCheckable(true);
                group->addAction(a);
                a->setChecked(static_cast<int>(j) == checked);
            }
        } else if (top[i] == "-") {
            menu.addSeparator();
        } else {
            menu.addAction(caption);
        }
    }
    new OnShown(&menu, [&] {
        PrintItems(menu, 0);
        Out("READY\n");
    });
    new OnShown(submenu, [&] { PrintItems(*submenu, 1); });
    menu.exec(at);
    return 0;
}

int Box(int argc, char** argv) {
    if (argc < 5) return 2;
    const QMessageBox::Icon icon =
        std::strcmp(argv[2], "critical") == 0 ? QMessageBox::Critical : QMessageBox::Information;
    QMessageBox box(icon, QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    if (argc >= 7) box.move(std::atoi(argv[5]), std::atoi(argv[6]));
    new OnShown(&box, [&] {
        const QRect client(box.mapToGlobal(QPoint(0, 0)), box.size());
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        Out("BOX rect=" + RectText(client) + "\nBUTTON rect=" + RectText(button) + "\nREADY\n");
    });
    box.exec();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Probe"));
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "menu") return Menu(argc, argv);
    if (command == "box") return Box(argc, argv);
    std::fputs("usage: probe menu X Y CHECKED caption... / subcaption... | probe box ICON CAPTION TEXT\n", stderr);
    return 2;
}
