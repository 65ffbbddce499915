#pragma once
// The strip on Linux: Halora's one window, its menu and its handlers, on Qt
// Widgets around the same core as the Windows program.

#include <QWidget>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/Cycle.h"
#include "core/MemoryCanvas.h"
#include "linux/ShownRows.h"
#include "linux/Timer.h"
#include "linux/WindowRows.h"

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
    QMenu* PopupMenu1;
    QAction* N1;
    QMenu* miTrack;
    QAction* N2;
    QAction* miP4;
    QAction* miP5;
    QAction* miP6;
    QAction* N71;
    QAction* N81;
    QAction* N91;
    QAction* N101;
    QAction* N121;
    QAction* N141;
    QAction* N161;
    QAction* N181;
    QAction* N201;
    QAction* miSite;
    QAction* N3;
    QAction* N4;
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
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ReadDesign();
    void Popup(const QPoint& at);
    void ShowChanges();
    void FollowScreens();
    void KeepOnScreens();

    QActionGroup* periods_ = nullptr;
    std::unique_ptr<halora::TTimer> timer1_;
    core::MemoryCanvas picture_;
    std::vector<std::uint32_t> xrgb_;  // the picture as the toolkit paints it
    halora::ShownRows shown_;
    // Where a tick's rows go once the toolkit has painted the strip; null
    // where they cannot go straight to the window.
    std::unique_ptr<halora::WindowRows> direct_;
    bool painted_ = false, directTried_ = false;
};

// Shows an exception in the error box, captioned with the title.
void ShowException(const std::exception* e);

extern TMainForm* MainForm;
