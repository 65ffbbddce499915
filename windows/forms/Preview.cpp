#include "windows/forms/Preview.h"

#include <dwmapi.h>

#include <algorithm>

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
    static const auto setAttribute = Dwm<Function>("DwmSetWindowAttribute");
    if (!setAttribute) return;
    const BOOL on = TRUE;
    setAttribute(window, DWMWA_FORCE_ICONIC_REPRESENTATION, &on, sizeof on);
    setAttribute(window, DWMWA_HAS_ICONIC_BITMAP, &on, sizeof on);
}

unique_hbitmap PictureOf(HWND source, int maxWidth, int maxHeight) {
    RECT client{};
    if (!source || !IsWindowVisible(source) || !GetClientRect(source, &client)) return {};
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0 || maxWidth <= 0 || maxHeight <= 0) return {};
    // Scaled by the smaller of the two ratios, at most 1.
    int width = w, height = h;
    if (w > maxWidth || h > maxHeight) {
        if (static_cast<long long>(maxWidth) * h <= static_cast<long long>(maxHeight) * w) {
            width = maxWidth;
            height = std::max(1, MulDiv(h, maxWidth, w));
        } else {
            height = maxHeight;
            width = std::max(1, MulDiv(w, maxHeight, h));
        }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    unique_hbitmap picture(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!picture || !bits) return {};
    const unique_window_dc from = BorrowDC(source);
    const unique_memory_dc to(CreateCompatibleDC(from.get()));
    if (!from || !to) return {};
    {
        const unique_select_object select = SelectInto(to.get(), picture.get());
        SetStretchBltMode(to.get(), HALFTONE);
        SetBrushOrgEx(to.get(), 0, 0, nullptr);
        if (!StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, w, h, SRCCOPY)) return {};
    }
    GdiFlush();
    // GDI leaves the alpha byte 0, which the system would show as see-through.
    auto* pixel = static_cast<DWORD*>(bits);
    for (int i = 0; i < width * height; ++i) pixel[i] |= 0xFF000000u;
    return picture;
}

void SetThumbnail(HWND window, HBITMAP picture) {
    using Function = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
    static const auto set = Dwm<Function>("DwmSetIconicThumbnail");
    if (set) set(window, picture, 0);
}

void SetLivePreview(HWND window, HBITMAP picture, POINT at) {
    using Function = HRESULT(WINAPI*)(HWND, HBITMAP, POINT*, DWORD);
    static const auto set = Dwm<Function>("DwmSetIconicLivePreviewBitmap");
    if (set) set(window, picture, &at, 0);
}

void InvalidatePreviews(HWND window) {
    using Function = HRESULT(WINAPI*)(HWND);
    static const auto invalidate = Dwm<Function>("DwmInvalidateIconicBitmaps");
    if (invalidate) invalidate(window);
}

}  // namespace forms
