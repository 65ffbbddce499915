#pragma once
// One move-only owner for every kind of Win32 handle the program holds, so
// that nothing leaks however long the program runs. A handle that needs a
// partner to be given back (the window a DC was borrowed from, the paint
// request of a paint DC, the DC an object was selected into) is stored
// together with it, and the owner keeps and closes that storage whole.
//
// What a storage holds and when it holds something are told by two functions
// found by argument-dependent lookup: HandleOf(storage) and Held(storage). A
// plain handle is its own storage and is held when not null.

#include <windows.h>

#include <utility>

#include "windows/forms/TestHooks.h"

namespace forms {

template <class H>
H HandleOf(H h) {
    return h;
}

template <class H>
bool Held(H h) {
    return h != nullptr;
}

template <class Storage, auto Close>
class unique_any {
public:
    unique_any() = default;
    // Takes over what `s` holds; empty when it holds nothing, as the result
    // of a failed call does. Only what is held is counted.
    explicit unique_any(Storage s) : s_(s) {
        if (Held(s_)) hooks::CountHandle(+1);
    }
    unique_any(unique_any&& o) noexcept : s_(std::exchange(o.s_, Storage{})) {}
    unique_any& operator=(unique_any&& o) noexcept {
        if (this != &o) {
            reset();
            s_ = std::exchange(o.s_, Storage{});
        }
        return *this;
    }
    unique_any(const unique_any&) = delete;
    unique_any& operator=(const unique_any&) = delete;
    ~unique_any() { reset(); }

    auto get() const { return HandleOf(s_); }
    explicit operator bool() const { return Held(s_); }
    // Hands the handle over for good: this owner forgets it without closing
    // it, and whoever takes it (or the system, which has destroyed it
    // already) is responsible from now on.
    Storage release() {
        if (Held(s_)) hooks::CountHandle(-1);
        return std::exchange(s_, Storage{});
    }
    // Closes what is held, if anything, and takes over `s`.
    void reset(Storage s = Storage{}) {
        if (Held(s_)) {
            Close(s_);
            hooks::CountHandle(-1);
        }
        s_ = s;
        if (Held(s_)) hooks::CountHandle(+1);
    }

private:
    Storage s_{};
};

using unique_hwnd = unique_any<HWND, &DestroyWindow>;
using unique_hmenu = unique_any<HMENU, &DestroyMenu>;
using unique_hfont = unique_any<HFONT, &DeleteObject>;
using unique_hbitmap = unique_any<HBITMAP, &DeleteObject>;
using unique_hicon = unique_any<HICON, &DestroyIcon>;
using unique_memory_dc = unique_any<HDC, &DeleteDC>;

// A device context borrowed with GetDC from a window (or from the screen,
// when the window is null), given back with ReleaseDC.
struct window_dc {
    HWND wnd;
    HDC dc;
};
inline HDC HandleOf(const window_dc& s) { return s.dc; }
inline bool Held(const window_dc& s) { return s.dc != nullptr; }
inline void ReleaseWindowDC(const window_dc& s) { ReleaseDC(s.wnd, s.dc); }
using unique_window_dc = unique_any<window_dc, &ReleaseWindowDC>;

inline unique_window_dc BorrowDC(HWND wnd) { return unique_window_dc(window_dc{wnd, GetDC(wnd)}); }

// The device context of a paint request, BeginPaint ... EndPaint.
struct paint_dc {
    HWND wnd;
    PAINTSTRUCT ps;
};
inline HDC HandleOf(const paint_dc& s) { return s.ps.hdc; }
inline bool Held(const paint_dc& s) { return s.ps.hdc != nullptr; }
inline void EndPaintDC(const paint_dc& s) { EndPaint(s.wnd, &s.ps); }
using unique_paint_dc = unique_any<paint_dc, &EndPaintDC>;

inline unique_paint_dc BeginPaintDC(HWND wnd) {
    paint_dc s{wnd, {}};
    s.ps.hdc = BeginPaint(wnd, &s.ps);
    return unique_paint_dc(s);
}

// An object selected into a device context; closing it selects the one it
// replaced back in.
struct selected_object {
    HDC dc;
    HGDIOBJ old;
};
inline HGDIOBJ HandleOf(const selected_object& s) { return s.old; }
inline bool Held(const selected_object& s) { return s.old != nullptr && s.old != HGDI_ERROR; }
inline void SelectBack(const selected_object& s) { SelectObject(s.dc, s.old); }
using unique_select_object = unique_any<selected_object, &SelectBack>;

inline unique_select_object SelectInto(HDC dc, HGDIOBJ obj) {
    return unique_select_object(selected_object{dc, SelectObject(dc, obj)});
}

}  // namespace forms
