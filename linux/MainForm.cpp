#include "linux/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "core/Content.h"
#include "core/Painter.h"
#include "core/Scaling.h"
#include "core/ScreenFit.h"
#include "core/Strip.h"
#include "linux/Dialogs.h"
#include "linux/Pixels.h"

TMainForm* MainForm = nullptr;

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QString TitleFor(unsigned period) { return Utf8(core::TitleFor(period)); }

// The client height for a screen of `dpi` logical dots per inch: the
// design's from 95 to 103, else scaled with the resolution, as a text line of
// the strip's design scales. A resolution no screen has counts as 96, and is
// named on standard error.
int ClientHeightFor(double dpi) {
    constexpr double DesignTextHeight = core::StripDesignTextHeight;
    if (!core::ScreenCanHave(dpi))
        std::fprintf(stderr,
                     "halora: the desktop gives a resolution of %.10g dots per inch, which no screen has; the strip is "
                     "sized for %d\n",
                     dpi, core::DesignPixelsPerInch);
    return core::ScaledClientHeight(core::StripDesignHeight, dpi, DesignTextHeight * dpi / core::DesignPixelsPerInch,
                                     DesignTextHeight);
}

// Runs `handler`; an exception that escapes it goes to the error box and the
// program goes on.
template <class F>
void Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(&e, MainForm);
    } catch (...) {
        ShowException(nullptr, MainForm);
    }
}

}  // namespace

TMainForm::TMainForm()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(*this, core::StripWidth, ClientHeightFor(QGuiApplication::primaryScreen()->logicalDotsPerInchY())) {
    MainForm = this;
    ReadDesign();
    Period = core::StartPeriod;
    setWindowTitle(TitleFor(Period));
    setFixedSize(core::StripWidth, picture_.Canvas().ClientHeight());
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

// Components, their settings and the bindings of the handlers.
void TMainForm::ReadDesign() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(halora::ToXrgb(core::EraseColor)));
    setPalette(white);

    timer1_ = std::make_unique<halora::TTimer>();
    Timer1 = timer1_.get();
    Timer1->SetInterval(core::TickInterval);
    Timer1->OnTimer = [this] { Guarded([this] { Timer1Timer(); }); };
    Timer1->SetEnabled(true);
}

// The menu and its handlers, made the first time it opens: the strip shows
// sooner, and a run in which the menu never opens never pays for it.
void TMainForm::MakeMenu() {
    PopupMenu1 = new QMenu(this);
    periods_ = new QActionGroup(this);
    periods_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    auto period = [this](const core::PeriodChoice& choice) {
        QAction* a = miTrack->addAction(Utf8(choice.Caption));
        a->setData(choice.Seconds);
        a->setCheckable(true);
        a->setChecked(choice.Seconds == Period);
        periods_->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([this, a] { miP4Click(a); }); });
        return a;
    };
    // The items in the core's order, each with the field and the handler of
    // its command; the periods' submenu is miTrack.
    core::ForEachMenuItem<TMainForm>([&](const core::MenuEntry& entry, const auto& field) {
        if (entry.Command == core::MenuCommand::Separator) {
            this->*field.Item = PopupMenu1->addSeparator();
        } else if (entry.Command == core::MenuCommand::Periods) {
            miTrack = PopupMenu1->addMenu(Utf8(entry.Text()));
        } else {
            QAction* a = this->*field.Item = PopupMenu1->addAction(Utf8(entry.Text()));
            const auto onClick = field.OnClick;
            connect(a, &QAction::triggered, this, [this, onClick] { Guarded([this, onClick] { (this->*onClick)(); }); });
        }
    });
    QAction** const periodItems[] = {&miP4, &miP5, &miP6, &N71,  &N81,  &N91,
                                     &N101, &N121, &N141, &N161, &N181, &N201};
    static_assert(std::size(periodItems) == core::PeriodChoices.size());
    for (std::size_t i = 0; i < core::PeriodChoices.size(); ++i) *periodItems[i] = period(core::PeriodChoices[i]);

    // The period items get their accelerators now; the other items have their own.
    std::vector<std::string> captions;
    for (const QAction* a : miTrack->actions()) captions.push_back(a->text().toStdString());
    const std::vector<std::string> shown = core::WithAutoHotkeys(captions);
    for (std::size_t i = 0; i < shown.size(); ++i) miTrack->actions()[static_cast<qsizetype>(i)]->setText(Utf8(shown[i]));
}

void TMainForm::ShowFirst() {
    Guarded([this] { FormShow(); });
    // The icon is read once the breath has started: the first band comes a
    // tick from then, whatever reading it costs.
    UseHaloraIcon();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + std::max(0, (screen.height() - height()) / 2));
    show();
    FollowScreens();
}

// When the screens change (size, a screen added or removed, the work area),
// the strip is brought back onto one if it is no longer wholly on one. The
// check runs once the change has settled: a removed screen is still listed
// while its signal is delivered.
void TMainForm::FollowScreens() {
    const auto changed = [this] { QTimer::singleShot(0, this, [this] { KeepOnScreens(); }); };
    const auto watch = [this, changed](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, changed);
        connect(s, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* s : QGuiApplication::screens()) watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* s) {
        watch(s);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, changed);
}

namespace {

core::Rect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

void TMainForm::KeepOnScreens() {
    std::vector<core::Screen> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens.push_back(
            {ToRect(s->geometry()), ToRect(s->availableGeometry()), s == QGuiApplication::primaryScreen()});
    const QRect frame = frameGeometry();
    const core::Rect fit = core::FitOnScreens(ToRect(frame), screens);
    if (fit.Left != frame.left() || fit.Top != frame.top())
        move(pos() + QPoint(fit.Left - frame.left(), fit.Top - frame.top()));
}

void TMainForm::Timer1Timer() {
    core::TickAndPaint(Breath, *Timer1, Period, picture_.Canvas(), [this] { picture_.ShowChanges(); });
}

void TMainForm::Begin() { Breath.Begin(*Timer1); }

void TMainForm::FormShow() {
    PaintFrame();
    Begin();
}

void TMainForm::PaintFrame() {
    core::PaintFrame(picture_.Canvas());
    picture_.ShowChanges();
}

// A repaint shows the picture: the column survives it.
void TMainForm::FormPaint(const QRect& Area) { picture_.Paint(Area); }

void TMainForm::FormMouseDown(Qt::MouseButton Button) {
    if (Button != Qt::LeftButton) return;
    // The window manager moves the strip as if by its caption.
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

void TMainForm::miP4Click(QAction* Sender) {
    Period = Sender->data().toInt();
    setWindowTitle(TitleFor(Period));
    Sender->setChecked(true);
}

void TMainForm::N1Click() { QApplication::quit(); }

void TMainForm::N4Click() { MessageDlg(Utf8(core::AboutText), Utf8(core::AboutBoxCaption), this); }

void TMainForm::miSiteClick() { QDesktopServices::openUrl(QUrl(Utf8(core::SiteAddress))); }

void TMainForm::paintEvent(QPaintEvent* e) {
    const QRect area = e->rect();
    Guarded([&] { FormPaint(area); });
}

void TMainForm::mousePressEvent(QMouseEvent* e) {
    const Qt::MouseButton button = e->button();
    Guarded([&] { FormMouseDown(button); });
}

// The menu opens where the right button is released, with its corner at the
// pointer; from the keyboard (the Menu key, or Shift+F10 as the desktops ask
// for the same), at the strip's top-left corner.
void TMainForm::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) Popup(e->globalPosition().toPoint());
}

void TMainForm::contextMenuEvent(QContextMenuEvent* e) {
    if (e->reason() == QContextMenuEvent::Keyboard) Popup(mapToGlobal(QPoint(0, 0)));
}

void TMainForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier) Popup(mapToGlobal(QPoint(0, 0)));
    else QWidget::keyPressEvent(e);
}

void TMainForm::Popup(const QPoint& at) {
    Guarded([&] {
        if (!PopupMenu1) MakeMenu();
        PopupMenu1->exec(at);
    });
}

void TMainForm::closeEvent(QCloseEvent*) { QApplication::quit(); }
