#pragma once
// One move-only owner for every kind of Win32 handle the program holds, so
// that nothing leaks however long the program runs.

#include <windows.h>

#include <utility>

#include "windows/forms/TestHooks.h"

namespace forms {

template <class H, auto Close, H Invalid = H{}>
class unique_any {
public:
    unique_any() = default;
    explicit unique_any(H h) : h_(h) {
        if (h_ != Invalid) hooks::CountHandle(+1);
    }
    unique_any(unique_any&& o) noexcept : h_(std::exchange(o.h_, Invalid)) {}
    unique_any& operator=(unique_any&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, Invalid);
        }
        return *this;
    }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    ~unique_any() { reset(); }

    H get() const { return h_; }
    explicit operator bool() const { return h_ != Invalid; }
    // Hands the handle over to someone else, who gives it back.
    H release() {
        if (h_ != Invalid) hooks::CountHandle(-1);
        return std::exchange(h_, Invalid);
    }
    void reset(H h = Invalid) {
        if (h_ != Invalid) {
            Close(h_);
            hooks::CountHandle(-1);
        }
        h_ = h;
        if (h_ != Invalid) hooks::CountHandle(+1);
    }

private:
    H h_ = Invalid;
};

using unique_hwnd = unique_any<HWND, &DestroyWindow>;
using unique_hmenu = unique_any<HMENU, &DestroyMenu>;
inline void DeleteFont(HFONT f) { DeleteObject(f); }
using unique_hfont = unique_any<HFONT, &DeleteFont>;
inline void DeleteScreenDC(HDC dc) { ReleaseDC(nullptr, dc); }
using unique_screen_dc = unique_any<HDC, &DeleteScreenDC>;

// A device context borrowed from a window with GetDC.
class WindowDC {
public:
    WindowDC() = default;
    WindowDC(HWND wnd, HDC dc) : wnd_(wnd), dc_(dc) {
        if (dc_) hooks::CountHandle(+1);
    }
    WindowDC(WindowDC&& o) noexcept : wnd_(o.wnd_), dc_(std::exchange(o.dc_, nullptr)) {}
    WindowDC& operator=(WindowDC&& o) noexcept {
        if (this != &o) {
            reset();
            wnd_ = o.wnd_;
            dc_ = std::exchange(o.dc_, nullptr);
        }
        return *this;
    }
    ~WindowDC() { reset(); }

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }
    void reset() {
        if (!dc_) return;
        ReleaseDC(wnd_, std::exchange(dc_, nullptr));
        hooks::CountHandle(-1);
    }

private:
    HWND wnd_ = nullptr;
    HDC dc_ = nullptr;
};

// BeginPaint ... EndPaint.
class PaintDC {
public:
    explicit PaintDC(HWND wnd) : wnd_(wnd) {
        BeginPaint(wnd_, &ps_);
        hooks::CountHandle(+1);
    }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    ~PaintDC() {
        EndPaint(wnd_, &ps_);
        hooks::CountHandle(-1);
    }
    HDC get() const { return ps_.hdc; }

private:
    HWND wnd_;
    PAINTSTRUCT ps_{};
};

// Selects an object into a DC and puts the old one back.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(SelectObject(dc, obj)) {}
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;
    ~SelectGuard() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

}  // namespace forms
