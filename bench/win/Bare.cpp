// The least a program like Halora can be: one borderless topmost window,
// 14 x 400 in the middle of the screen, with a 50 ms timer whose ticks do
// nothing and a paint handler that fills the client area with one colour
// (so that a reader of the screen sees when it first paints). Halora's
// footprint is measured against it.
//
// Three variants tell where Halora's extra cost goes:
//   Bare.exe dc     each tick borrows the window's DC and gives it back
//   Bare.exe paint  each tick draws what a tick of Halora draws: twelve
//                   20-pixel lines in the band colours and the four lines of
//                   the frame, with the DC pen, on a borrowed DC
//   Bare.exe owndc  the same drawing on the window's own DC (class style
//                   CS_OWNDC), taken once and kept: no borrowing per tick

#include <windows.h>

namespace {

constexpr int Width = 14;
constexpr int Height = 400;
constexpr UINT_PTR TimerId = 1;
constexpr UINT Interval = 50;
constexpr COLORREF PaintColor = RGB(255, 0, 255);

enum class Mode { Idle, Dc, Paint, OwnDc };
Mode TickMode = Mode::Idle;
int Ticks = 0;

constexpr COLORREF BandColors[12] = {0x78B83C, 0x78B83C, 0x74B337, 0x6DAC32, 0x64A42A, 0x5C9922,
                                     0x53901A, 0x4A8712, 0x417E0B, 0x3B7704, 0x377200, 0x367200};

HDC OwnDc = nullptr;

void PaintTick(HWND wnd) {
    HDC dc = TickMode == Mode::OwnDc ? OwnDc : GetDC(wnd);
    if (!dc) return;
    if (TickMode != Mode::Dc) {
        const HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
        const int y = 385 - 15 * (Ticks++ % 26);  // rises like a breath
        for (int x = 1; x <= 12; ++x) {
            SetDCPenColor(dc, BandColors[x - 1]);
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, x, y + 20);
        }
        SetDCPenColor(dc, 0x30D3D5);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, Height - 1);
        LineTo(dc, Width - 1, Height - 1);
        LineTo(dc, Width - 1, 0);
        LineTo(dc, 0, 0);
        SelectObject(dc, old);
    }
    if (TickMode != Mode::OwnDc) ReleaseDC(wnd, dc);
}

LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER:
        if (TickMode != Mode::Idle) PaintTick(wnd);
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

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
    if (args && lstrcmpiW(args, L"dc") == 0) TickMode = Mode::Dc;
    if (args && lstrcmpiW(args, L"paint") == 0) TickMode = Mode::Paint;
    if (args && lstrcmpiW(args, L"owndc") == 0) TickMode = Mode::OwnDc;
    WNDCLASSW wc = {};
    wc.style = TickMode == Mode::OwnDc ? CS_OWNDC : 0;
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
    if (TickMode == Mode::OwnDc) OwnDc = GetDC(wnd);
    if (!SetTimer(wnd, TimerId, Interval, nullptr)) return 1;
    ShowWindow(wnd, SW_SHOWNORMAL);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
