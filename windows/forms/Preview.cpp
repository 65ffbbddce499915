/*
 * Makes a window's taskbar thumbnail by copying its client area into a 32-bit bitmap, and talks to
 * the Desktop Window Manager through functions looked up at run time. A window is first announced
 * with HandPreviewsFrom; PictureOf then yields a bitmap, which SetThumbnail passes on, and
 * InvalidatePreviews discards what the system has kept. PictureOf takes its pixels from the screen
 * or from the window's own painting, and both ways end in ScaledCopy.
 */
#include "windows/forms/Preview.h"

#include <dwmapi.h>

#include <algorithm>
#include <utility>

#include "windows/forms/SystemLibrary.h"

namespace forms {

namespace {

template <class Function>
Function Dwm(const char* name) {
    return SystemFunction<Function>(L"dwmapi.dll", name);
}

}  // namespace

void HandPreviewsFrom(HWND window) {
    using Function = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    // A static, so the lookup happens once and a null result is remembered as well.
    static const auto setAttribute = Dwm<Function>("DwmSetWindowAttribute");
    if (!setAttribute) return;
    const BOOL on = TRUE;
    for (const DWORD attribute : {DWMWA_FORCE_ICONIC_REPRESENTATION, DWMWA_HAS_ICONIC_BITMAP, DWMWA_DISALLOW_PEEK})
        setAttribute(window, attribute, &on, sizeof on);
}

namespace {

// A 32-bit top-down bitmap of that size, and its pixels.
unique_hbitmap Bitmap(int width, int height, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    unique_hbitmap picture(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
    return picture && *bits ? std::move(picture) : unique_hbitmap{};
}

// The `w` by `h` pixels at the top left of `from`, at most `maxWidth` by
// `maxHeight`: scaled by the smaller of the two ratios, at most 1.
unique_hbitmap ScaledCopy(HDC from, int w, int h, int maxWidth, int maxHeight) {
    int width = w, height = h;
    if (w > maxWidth || h > maxHeight) {
        // Compares the two ratios by cross-multiplying in 64 bits, which avoids rounding and
        // overflow. For 800 by 600 into 200 by 100, 120000 exceeds 80000, so the height rules: 100
        // high and 800 * 100 / 600 = 133 wide.
        if (static_cast<long long>(maxWidth) * h <= static_cast<long long>(maxHeight) * w) {
            width = maxWidth;
            // A very flat picture could round to 0, and a bitmap needs at least one row.
            height = std::max(1, MulDiv(h, maxWidth, w));
        } else {
            height = maxHeight;
            width = std::max(1, MulDiv(w, maxHeight, h));
        }
    }
    void* bits = nullptr;
    unique_hbitmap picture = Bitmap(width, height, &bits);
    const unique_memory_dc to(CreateCompatibleDC(from));
    if (!picture || !to) return {};
    {
        // The inner scope selects the bitmap out again before it is handed to the caller.
        const unique_select_object select = SelectInto(to.get(), picture.get());
        SetStretchBltMode(to.get(), HALFTONE);
        // HALFTONE mode requires the brush origin to be set again afterwards, or the pattern may
        // be misaligned.
        SetBrushOrgEx(to.get(), 0, 0, nullptr);
        if (!StretchBlt(to.get(), 0, 0, width, height, from, 0, 0, w, h, SRCCOPY)) return {};
    }
    // GDI may still hold drawing calls in a batch; they must be finished before the pixels are
    // touched directly.
    GdiFlush();
    // GDI leaves the alpha byte 0, which the system would show as see-through.
    auto* pixel = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) pixel[i] |= 0xFF000000u;
    return picture;
}

}  // namespace

unique_hbitmap PictureOf(HWND source, int maxWidth, int maxHeight) {
    RECT client{};
    if (!source || !GetClientRect(source, &client)) return {};
    // A client rectangle starts at 0, 0, so right and bottom are the size.
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0 || maxWidth <= 0 || maxHeight <= 0) return {};
    if (IsWindowVisible(source)) {
        const unique_window_dc screen = BorrowDC(source);
        return screen ? ScaledCopy(screen.get(), w, h, maxWidth, maxHeight) : unique_hbitmap{};
    }
    void* bits = nullptr;
    const unique_hbitmap painted = Bitmap(w, h, &bits);
    const unique_memory_dc dc(CreateCompatibleDC(nullptr));
    if (!painted || !dc) return {};
    // Declared last so that it is undone first, before the DC and the bitmap are deleted.
    const unique_select_object select = SelectInto(dc.get(), painted.get());
    SendMessageW(source, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT | PRF_ERASEBKGND);
    return ScaledCopy(dc.get(), w, h, maxWidth, maxHeight);
}

void SetThumbnail(HWND window, HBITMAP picture) {
    using Function = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
    static const auto set = Dwm<Function>("DwmSetIconicThumbnail");
    if (set) set(window, picture, 0);
}

void InvalidatePreviews(HWND window) {
    using Function = HRESULT(WINAPI*)(HWND);
    static const auto invalidate = Dwm<Function>("DwmInvalidateIconicBitmaps");
    if (invalidate) invalidate(window);
}

}  // namespace forms
