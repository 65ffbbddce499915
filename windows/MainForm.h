#pragma once
// The strip: Halora's one window, its menu and its handlers.

#include "windows/forms/Forms.h"
#include "windows/forms/Timer.h"

using forms::TObject;

class TMainForm : public forms::TForm {
public:
    explicit TMainForm(forms::TComponent* Owner);

    forms::TTimer* Timer1;
    forms::TPopupMenu* PopupMenu1;
    forms::TMenuItem* N1;
    forms::TMenuItem* miTrack;
    forms::TMenuItem* N2;
    forms::TMenuItem* miP4;
    forms::TMenuItem* miP5;
    forms::TMenuItem* miP6;
    forms::TMenuItem* N71;
    forms::TMenuItem* N81;
    forms::TMenuItem* N91;
    forms::TMenuItem* N101;
    forms::TMenuItem* N121;
    forms::TMenuItem* N141;
    forms::TMenuItem* N161;
    forms::TMenuItem* N181;
    forms::TMenuItem* N201;
    forms::TMenuItem* miSite;
    forms::TMenuItem* N3;
    forms::TMenuItem* N4;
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
    static HINSTANCE ShellExecuteA(HWND Owner, LPCSTR Verb, LPCSTR File, LPCSTR Parameters, LPCSTR Directory,
                                   INT ShowCommand);
};

extern TMainForm* MainForm;
