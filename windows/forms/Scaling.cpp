/*
 * Answers what resolution a window or the system has, and scales a designed client height by
 * measuring real text. The newer DPI functions are looked up at run time; where they are missing,
 * the answer falls back to the screen's LOGPIXELSY, and to the design resolution if no DC can be
 * had.
 */
#include "windows/forms/Scaling.h"

#include "core/Scaling.h"
#include "windows/forms/Handle.h"
#include "windows/forms/SystemLibrary.h"

namespace forms {

int ScaledClientHeight(int designHeight, const wchar_t* fontName, int fontHeight, int designTextHeight, int ppi) {
    const unique_window_dc screen = BorrowDC(nullptr);
    if (!screen) return designHeight;
    // A negative height asks for the height of the characters themselves, without the internal
    // leading that a positive one would include.
    const unique_hfont font(CreateFontW(-core::FontHeightAt(fontHeight, ppi), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                        DEFAULT_CHARSET, 0, 0, 0, 0, fontName));
    if (!font) return designHeight;
    SIZE zero{};
    {
        const unique_select_object select = SelectInto(screen.get(), font.get());
        GetTextExtentPoint32W(screen.get(), L"0", 1, &zero);
    }
    return core::ScaledClientHeight(designHeight, ppi, zero.cy, designTextHeight);
}

int PixelsPerInchOf(HWND window) {
    using Function = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = SystemFunction<Function>(L"user32.dll", "GetDpiForWindow");
    // GetDpiForWindow answers 0 for an invalid window, which takes the same fallback as a missing
    // function.
    if (const UINT ppi = dpiForWindow ? dpiForWindow(window) : 0) return static_cast<int>(ppi);
    return SystemPixelsPerInch();
}

int SystemPixelsPerInch() {
    const unique_window_dc screen = BorrowDC(nullptr);
    return screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : core::DesignPixelsPerInch;
}

bool FollowsItsMonitor(HWND window) {
    using ContextOf = DPI_AWARENESS_CONTEXT(WINAPI*)(HWND);
    using AwarenessOf = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    static const auto contextOf = SystemFunction<ContextOf>(L"user32.dll", "GetWindowDpiAwarenessContext");
    static const auto awarenessOf = SystemFunction<AwarenessOf>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (!contextOf || !awarenessOf) return false;
    const DPI_AWARENESS_CONTEXT context = contextOf(window);
    // Compares the awareness, not the context handle, so both versions of per-monitor awareness
    // match.
    return context && awarenessOf(context) == DPI_AWARENESS_PER_MONITOR_AWARE;
}

}  // namespace forms
