#include "windows/forms/Window.h"

#include "windows/forms/Classes.h"

namespace forms {

namespace {
ExceptionReport installedReport = nullptr;
}

void SetExceptionReport(ExceptionReport report) noexcept { installedReport = report; }

Window::~Window() {
    // Messages sent while the window goes away must not reach a half-destroyed object.
    if (wnd_) SetWindowLongPtrW(wnd_.get(), GWLP_USERDATA, 0);
}

void Window::CreateHandle(const Params& p) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(instance, p.className, &wc)) {
        wc = {};
        wc.cbSize = sizeof wc;
        wc.style = p.classStyle;
        wc.lpfnWndProc = &Window::WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = p.background;
        wc.hIcon = p.icon;
        wc.hIconSm = p.smallIcon;
        wc.lpszClassName = p.className;
        if (!RegisterClassExW(&wc)) throw Exception(L"Cannot register window class");
    }
    const HWND wnd = hooks::FailWindowCreation() ? nullptr
                                                 : CreateWindowExW(p.exStyle, p.className, L"", p.style, p.x, p.y,
                                                                   p.width, p.height, p.parent, nullptr, instance, this);
    if (!wnd) throw EOutOfResources(L"Error creating window");
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(Handle(), msg, wp, lp);
}

LRESULT CALLBACK Window::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // The object takes the window here, once: from now on every message
        // of it, also those sent during CreateWindowEx, finds the object.
        auto* created = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        created->wnd_ = unique_hwnd(wnd);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(wnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        self->wnd_.release();  // the system has destroyed it
        return DefWindowProcW(wnd, msg, wp, lp);
    }

    LRESULT result = 0;
    try {
        result = self->HandleMessage(msg, wp, lp);
    } catch (...) {
        HandleCurrentException();
    }
    return result;
}

void HandleCurrentException() noexcept {
    std::wstring message;
    try {
        throw;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (...) {
        // not one of ours: reported with an empty text
    }
    try {
        if (installedReport) installedReport(message);
    } catch (...) {
    }
}

}  // namespace forms
