#pragma once
// A Win32 window owned by a C++ object: the object takes the window at its
// first WM_NCCREATE, and one static window procedure finds the object through
// GWLP_USERDATA (set then, cleared at WM_NCDESTROY) and calls its
// HandleMessage. An exception escaping a handler is handed to the report
// that the program installed (the application's error box) and the program
// goes on.

#include <windows.h>

#include <string>

#include "windows/forms/Handle.h"

namespace forms {

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const { return wnd_.get(); }

protected:
    struct Params {
        const wchar_t* className;
        DWORD style = 0;
        DWORD exStyle = 0;
        int x = 0, y = 0, width = 0, height = 0;
        HWND parent = nullptr;
        HBRUSH background = nullptr;
        // The class's icons. A class with a large icon and no small one
        // gets one the system derives at its small icon size, which comes
        // from the screen's resolution unchecked.
        HICON icon = nullptr;
        HICON smallIcon = nullptr;
        UINT classStyle = 0;
    };
    void CreateHandle(const Params& p);

    // Unpacks one message; anything not handled goes to DefWindowProcW.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    unique_hwnd wnd_;
};

// What shows the message of an exception that escaped: installed by the
// layer above (the application, with its error box) while it lives; with
// none installed nothing is shown.
using ExceptionReport = void (*)(const std::wstring& message);
void SetExceptionReport(ExceptionReport report) noexcept;

// Hands the exception in flight (call from a catch block) to the installed
// report: the message of one of the layer's exceptions, an empty text for
// any other.
void HandleCurrentException() noexcept;

}  // namespace forms
