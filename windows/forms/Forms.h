#pragma once
// The application object and the form.
//
// The application owns a hidden window that carries the taskbar button (its
// caption is the title, its icon MAINICON), the main form, the message loop
// and the standard error box. A form is a top-level window owned by it.

#include <windows.h>

#include <functional>
#include <memory>
#include <new>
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

class TForm : public TComponent, public Window {
public:
    TForm(TComponent* owner, const TFormDesign& design);
    ~TForm() override;

    // The window's canvas, made with it.
    TCanvas* Canvas() { return &*canvas_; }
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
    void SetClientSize(int width, int height);
    void Paint();
    void EraseBackground(HDC dc);
    void MouseDown(TMouseButton button, WPARAM keys, LPARAM point);
    void ContextPopup(LPARAM screenPoint);
    // The window's resolution is about to change to `ppi`, or has changed:
    // the size it wants there (WM_GETDPISCALEDSIZE), and the rectangle the
    // system suggests for it (WM_DPICHANGED).
    void SizeForResolution(int ppi, SIZE& size) const;
    void ResolutionChanged(const RECT& suggested);
    void ScreensChanged();
    void SettingChanged(WPARAM setting);
    void TimerFired(WPARAM id);
    // Runs OnScreensChange if the desktop window's rectangle is not what it
    // was at the last look, and at the few looks after that. For systems that
    // change the screens without a message (Wine on an X server that changes
    // its size).
    void CheckScreens();

    TFormDesign design_;
    std::optional<TCanvas> canvas_;  // made once the window exists
    bool shown_ = false;
    RECT desktop_{};  // the desktop window at the last look
    int looksAfterChange_ = 0;  // looks left that follow the screens after a change
};

// The client height of a design made at 96 pixels per inch, at `ppi` pixels
// per inch: unchanged from 95 to 103; otherwise scaled by the height of "0"
// in the design's font at that resolution (the core's rule).
int ScaledClientHeight(const TFormDesign& design, int ppi);

// The resolution of the monitor that `window` is on, as the system scales it
// for a program aware of each monitor's own (Windows 10 version 1607 and
// later); on older systems, the one resolution of all the screens.
int PixelsPerInchOf(HWND window);

enum TMsgDlgType { mtInformation };
enum TMsgDlgBtn : unsigned { mbOK = 1 };
using TMsgDlgButtons = unsigned;

// Its components (the main form first) go before its own window does.
class TApplication : private Window, public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();

    // Creates the main form: `ref` points to it before its constructor runs
    // and is emptied again if the constructor fails.
    template <class T>
    void CreateForm(T*& ref) {
        void* memory = ::operator new(sizeof(T));
        ref = static_cast<T*>(memory);
        try {
            AdoptMainForm(new (memory) T(this));
        } catch (...) {
            ref = nullptr;
            ::operator delete(memory);
            throw;
        }
    }

    // Shows the main form, then runs the message loop until Terminate.
    void Run();
    void Terminate();

    const std::wstring& Title() const { return title_; }
    void SetTitle(const std::wstring& title);
    HWND Handle() const { return Window::Handle(); }

    // The standard error box: stop icon, OK, the title as caption, and a full
    // stop added to a message that ends after "." in character order.
    void ShowException(const std::wstring& message);
    // A modal message box while the main form is disabled and out of the
    // topmost layer. The box is owned by the form while the form shows, so
    // that the box disables it and enables it again before it is destroyed:
    // the form is then the active window again.
    int ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);
    // The session ends (`ending`: the process ends here, with code 0) or
    // goes on after all; whichever of the program's windows is told first.
    void EndSession(bool ending);

private:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void AdoptMainForm(TForm* form);
    void ShowMainForm(int showCommand);
    void Minimize();
    void Restore();
    // The main form, when it is shown and takes input, or null.
    HWND ActiveFormWindow() const;
    // The focus reaching the application's own window goes on to the main
    // form, as does a context-menu request from the keyboard.
    void HandFocusToMainForm();
    void ContextMenuRequest(LPARAM screenPoint);

    std::wstring title_;
    TForm* mainForm_ = nullptr;
    bool mainFormShown_ = false;
    int modalDepth_ = 0;
};

extern TApplication* Application;

int MessageDlg(const std::wstring& text, TMsgDlgType type, TMsgDlgButtons buttons);

}  // namespace forms
