#pragma once
// The application object.
//
// It owns a hidden window that carries the taskbar button (its caption is
// the title, its icon MAINICON), the main form, the message loop and the
// standard error box, which shows every exception that escapes a handler.

#include <windows.h>

#include <new>
#include <string>

#include "windows/forms/Classes.h"
#include "windows/forms/Form.h"
#include "windows/forms/Handle.h"
#include "windows/forms/Window.h"

namespace forms {

// The system's two icon sizes, large and small.
struct TIconSizes {
    int Large = 0, Small = 0;
    bool operator==(const TIconSizes& o) const { return Large == o.Large && Small == o.Small; }
};

// MAINICON at the system's two icon sizes for one resolution, each loaded on
// its own: the window and its class use them until the window is gone or
// they are replaced, so they are given back after it (a base made before the
// window's).
struct TApplicationIcons {
    explicit TApplicationIcons(TIconSizes sizes);
    TIconSizes Sizes;
    unique_hicon Large;
    unique_hicon Small;
};

// Its components (the main form first) go before its own window does, and
// the window before the icons.
class TApplication : private TApplicationIcons, private Window, public TComponent, public TFormOwner {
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
    void EndSession(bool ending) override;

private:
    HWND FormOwnerWindow() const override { return Handle(); }
    // Closing the main form ends the program.
    void FormClosed(TForm* form) override;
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

    // The taskbar asks for the picture of the program (its button belongs to
    // this hidden window): the main form's, as the screen shows it, or while
    // it is hidden as it will show when it comes back.
    void SendThumbnail(LPARAM largest);
    void TimerFired(WPARAM id);
    // The icons at the sizes for `ppi` pixels per inch, for the window and
    // its class; loaded again only where the sizes differ.
    void UseIconsFor(int ppi);
    // The resolution of the window's monitor changed to `ppi`.
    void ResolutionChanged(int ppi);

    std::wstring title_;
    TForm* mainForm_ = nullptr;
    bool mainFormShown_ = false;
    int modalDepth_ = 0;
};

// The one application object while it lives.
extern TApplication* Application;

}  // namespace forms
