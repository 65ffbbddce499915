#pragma once
// The strip: Halora's one window, its menu and its handlers.

#include "core/Cycle.h"
#include "windows/forms/Forms.h"
#include "windows/forms/Timer.h"

using forms::TObject;

class TMainForm : public forms::TForm {
public:
    explicit TMainForm(forms::TComponent* Owner);

    forms::TTimer* Timer1;
    forms::TPopupMenu* PopupMenu1;
    forms::TMenuItem* N1;       // closes the program
    forms::TMenuItem* miTrack;  // the submenu of the periods
    forms::TMenuItem* N2;       // separator below the periods' submenu
    forms::TMenuItem* miP4;     // period 4 s
    forms::TMenuItem* miP5;     // period 5 s
    forms::TMenuItem* miP6;     // period 6 s
    forms::TMenuItem* N71;      // period 7 s
    forms::TMenuItem* N81;      // period 8 s
    forms::TMenuItem* N91;      // period 9 s
    forms::TMenuItem* N101;     // period 10 s
    forms::TMenuItem* N121;     // period 12 s
    forms::TMenuItem* N141;     // period 14 s
    forms::TMenuItem* N161;     // period 16 s
    forms::TMenuItem* N181;     // period 18 s
    forms::TMenuItem* N201;     // period 20 s
    forms::TMenuItem* miSite;   // opens the maker's web site
    forms::TMenuItem* N3;       // separator below the close command
    forms::TMenuItem* N4;       // shows the About box
    int Period;

    void Timer1Timer(TObject* Sender);
    void Begin();
    void FormShow(TObject* Sender);
    void N1Click(TObject* Sender);
    void miP4Click(TObject* Sender);
    void miSiteClick(TObject* Sender);
    void N4Click(TObject* Sender);
    void FormMouseDown(TObject* Sender, forms::TMouseButton Button, forms::TShiftState Shift, int X, int Y);
    void FormPaint(TObject* Sender);
    void FormScreensChange(TObject* Sender);

    void PaintFrame();

private:
    void ReadDesign();

    core::Cycle Breath;  // the breath in progress: its level and phase
};

extern TMainForm* MainForm;
