#pragma once
// The form: a top-level window with a canvas, a context menu and the events
// of the program's one window. It is sized for the resolution of its monitor.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "windows/forms/Canvas.h"
#include "windows/forms/Classes.h"
#include "windows/forms/Menus.h"
#include "windows/forms/Window.h"

namespace forms {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : unsigned {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32
};
using TShiftState = unsigned;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// What a form is made with, before any of its components. A form is a
// pop-up without caption, frame or system menu, topmost from the moment it is
// created.
struct TFormDesign {
    const wchar_t* ClassName = L"TForm";
    bool ScreenCenter = true;     // centred on the primary display at the first showing
    TColor Color = 0xFFFFFF;      // background of every repainted area
    int ClientHeight = 0;         // at 96 pixels per inch
    int DesignTextHeight = 0;     // height of "0" in the font at that resolution
    int DesignFontHeight = 11;    // character height of the font in pixels
    const wchar_t* FontName = L"MS Sans Serif";
    std::wstring Caption;  // never drawn; what screen readers call the window
};

class TForm;

// What a form asks of the component that owns it, if that component has it
// (the application does): the window that owns the form's window, and what
// is done when the form is closed or told that the session ends.
class TFormOwner {
public:
    virtual HWND FormOwnerWindow() const = 0;
    virtual void FormClosed(TForm* form) = 0;
    // `ending`: the session ends; otherwise it goes on after all.
    virtual void EndSession(bool ending) = 0;

protected:
    ~TFormOwner() = default;
};

class TForm : public TComponent, public Window {
public:
    // A form whose owner is a TFormOwner is owned by its window.
    TForm(TComponent* owner, const TFormDesign& design);
    ~TForm() override;

    // The window's canvas, made with it; while the form paints itself into
    // a DC it is handed (WM_PRINTCLIENT), a canvas on that DC.
    TCanvas* Canvas() { return printing_ ? &*printing_ : &*canvas_; }
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    TNotifyEvent OnShow;
    TNotifyEvent OnPaint;
    // The screens have changed: their resolution, their number or their
    // work area (WM_DISPLAYCHANGE, WM_SETTINGCHANGE for SPI_SETWORKAREA, or
    // the form's own look at the desktop once a second).
    TNotifyEvent OnScreensChange;
    TMouseEvent OnMouseDown;
    TPopupMenu* PopupMenu = nullptr;

    // Runs OnShow, places the window (centred at the first showing) and shows it.
    void Show(int showCommand);
    void PlaceAtScreenCenter();

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The window's size for a client area of that size, with its styles.
    SIZE WindowSizeFor(int clientWidth, int clientHeight) const;
    void SetClientSize(int width, int height);
    void Paint();
    void EraseBackground(HDC dc);
    // The client area painted into `dc` as a paint request paints it on the
    // screen: the background where `what` holds PRF_ERASEBKGND, then OnPaint
    // where it holds PRF_CLIENT.
    void PrintClient(HDC dc, LPARAM what);
    void MouseDown(TMouseButton button, WPARAM keys, LPARAM point);
    void ContextPopup(LPARAM screenPoint);
    // The window's resolution is about to change to `ppi`, or has changed:
    // the size it wants there (WM_GETDPISCALEDSIZE), and the rectangle the
    // system suggests for it (WM_DPICHANGED).
    void SizeForResolution(int ppi, SIZE& size) const;
    void ResolutionChanged(const RECT& suggested);
    // The client height at `ppi` by the design's rule.
    int ScaledHeight(int ppi) const;
    void Closed();
    void SessionEnding(bool ending);
    void ScreensChanged();
    void SettingChanged(WPARAM setting);
    void TimerFired(WPARAM id);
    // Runs OnScreensChange if the desktop window's rectangle is not what it
    // was at the last look, and at the few looks after that. For systems that
    // change the screens without a message (Wine on an X server that changes
    // its size).
    void CheckScreens();

    TFormOwner* formOwner_;  // the owner, if it is one
    TFormDesign design_;
    std::optional<TCanvas> canvas_;  // made once the window exists
    std::optional<TCanvas> printing_;  // while it paints into a DC it is handed
    bool shown_ = false;
    RECT desktop_{};  // the desktop window at the last look
    int looksAfterChange_ = 0;  // looks left that follow the screens after a change
};

}  // namespace forms
