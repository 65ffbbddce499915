#pragma once
// The strip on Linux: Halora's one window, its menu and its handlers, on Qt
// Widgets around the same core as the Windows program.

#include <QWidget>

#include <memory>

#include "core/Cycle.h"
#include "linux/StripPicture.h"
#include "linux/Timer.h"

class QAction;
class QActionGroup;
class QMenu;

class TMainForm final : public QWidget {
public:
    TMainForm();
    ~TMainForm() override;

    // Shows the strip the first time: the breath starts, and the strip is
    // centred on the primary screen. From then on it follows the screens.
    void ShowFirst();

    halora::TTimer* Timer1;
    // The menu and its items: null until the menu first opens.
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;
    QMenu* miTrack = nullptr;
    QAction* N2 = nullptr;
    QAction* miP4 = nullptr;
    QAction* miP5 = nullptr;
    QAction* miP6 = nullptr;
    QAction* N71 = nullptr;
    QAction* N81 = nullptr;
    QAction* N91 = nullptr;
    QAction* N101 = nullptr;
    QAction* N121 = nullptr;
    QAction* N141 = nullptr;
    QAction* N161 = nullptr;
    QAction* N181 = nullptr;
    QAction* N201 = nullptr;
    QAction* miSite = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    int Period;
    core::Cycle Breath;  // the breath in progress: its level and phase

    void Timer1Timer();
    void Begin();
    void FormShow();
    void N1Click();
    void miP4Click(QAction* Sender);
    void miSiteClick();
    void N4Click();
    void FormMouseDown(Qt::MouseButton Button);
    void FormPaint(const QRect& Area);

    void PaintFrame();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ReadDesign();
    void MakeMenu();
    void Popup(const QPoint& at);
    void FollowScreens();
    void KeepOnScreens();

    QActionGroup* periods_ = nullptr;
    std::unique_ptr<halora::TTimer> timer1_;
    halora::StripPicture picture_;  // the strip's picture and its way onto the screen
};

extern TMainForm* MainForm;
