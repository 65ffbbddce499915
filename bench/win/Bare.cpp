// The least a program like Halora can be: one borderless topmost window,
// 14 x 400 in the middle of the screen, with a 50 ms timer whose ticks do
// nothing and a paint handler that fills the client area with one colour
// (so that a reader of the screen sees when it first paints). Halora's
// footprint is measured against it.

#include <windows.h>

namespace {

constexpr int Width = 14;
constexpr int Height = 400;
constexpr UINT_PTR TimerId = 1;
constexpr UINT Interval = 50;
constexpr COLORREF PaintColor = RGB(255, 0, 255);

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint handler covers everything
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        HBRUSH brush = CreateSolidBrush(PaintColor);
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(wnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(wnd, TimerId);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(wnd, msg, wp, lp);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = L"HaloraBare";
    if (!RegisterClassW(&wc)) return 1;

    const int x = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
    HWND wnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Bare", WS_POPUP, x < 0 ? 0 : x, y < 0 ? 0 : y,
                               Width, Height, nullptr, nullptr, instance, nullptr);
    if (!wnd) return 1;
    if (!SetTimer(wnd, TimerId, Interval, nullptr)) return 1;
    ShowWindow(wnd, SW_SHOWNORMAL);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
