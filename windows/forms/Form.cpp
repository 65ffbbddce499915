#include "windows/forms/Form.h"

#include <algorithm>

#include "windows/forms/Scaling.h"
#include "windows/forms/TestHooks.h"

namespace forms {

namespace {

// The form's own timer that looks at the desktop, and how often it does.
constexpr UINT_PTR ScreensTimerId = 1;
constexpr UINT ScreensTimerMs = 1000;
// How many looks, the one that saw a change among them, bring the screens up
// to date after the desktop changed its size.
constexpr int ScreensSettleLooks = 4;

RECT DesktopRect() {
    RECT rc{};
    GetWindowRect(GetDesktopWindow(), &rc);
    return rc;
}

}  // namespace

TForm::TForm(TComponent* owner, const TFormDesign& design)
    : TComponent(owner), formOwner_(dynamic_cast<TFormOwner*>(owner)), design_(design) {
    Params p{design.ClassName};
    p.style = WS_CLIPSIBLINGS | WS_POPUP;
    p.exStyle = WS_EX_TOPMOST;
    p.parent = formOwner_ ? formOwner_->FormOwnerWindow() : nullptr;
    // A DC of its own, which the canvas keeps for the window's life.
    p.classStyle = CS_OWNDC;
    CreateHandle(p);
    // No caption is drawn; the text names the window for screen readers.
    SetWindowTextW(Handle(), design.Caption.c_str());
    canvas_.emplace(Handle());
    // At the resolution of the monitor the window is on (the primary one,
    // where it is first shown).
    SetClientHeight(ScaledHeight(PixelsPerInchOf(Handle())));
    desktop_ = DesktopRect();
    SetTimer(Handle(), ScreensTimerId, ScreensTimerMs, nullptr);
}

TForm::~TForm() = default;

int TForm::ClientWidth() const { return canvas_->ClientWidth(); }
int TForm::ClientHeight() const { return canvas_->ClientHeight(); }

void TForm::SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }

SIZE TForm::WindowSizeFor(int clientWidth, int clientHeight) const {
    RECT rc{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    return {rc.right - rc.left, rc.bottom - rc.top};
}

void TForm::SetClientSize(int width, int height) {
    const SIZE size = WindowSizeFor(width, height);
    SetWindowPos(Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show(int showCommand) {
    try {
        if (OnShow) OnShow(this);
    } catch (...) {
        HandleCurrentException();
    }
    if (!shown_ && design_.ScreenCenter) PlaceAtScreenCenter();
    shown_ = true;
    ShowWindow(Handle(), showCommand);
    SetForegroundWindow(Handle());
}

void TForm::PlaceAtScreenCenter() {
    RECT rc{};
    GetWindowRect(Handle(), &rc);
    const int x = std::max<int>((GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2, 0);
    const int y = std::max<int>((GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2, 0);
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: EraseBackground(reinterpret_cast<HDC>(wp)); return 1;
    case WM_PRINTCLIENT: PrintClient(reinterpret_cast<HDC>(wp), lp); return 0;
    case WM_LBUTTONDOWN: MouseDown(TMouseButton::mbLeft, wp, lp); return 0;
    case WM_LBUTTONUP: ReleaseCapture(); return 0;
    case WM_RBUTTONDOWN: MouseDown(TMouseButton::mbRight, wp, lp); return 0;
    case WM_MBUTTONDOWN: MouseDown(TMouseButton::mbMiddle, wp, lp); return 0;
    case WM_CONTEXTMENU: ContextPopup(lp); return 0;
    case WM_CLOSE: Closed(); return 0;
    case WM_DISPLAYCHANGE: ScreensChanged(); return 0;
    case WM_SETTINGCHANGE: SettingChanged(wp); return 0;
    case WM_TIMER: TimerFired(wp); return 0;
    case WM_GETDPISCALEDSIZE: SizeForResolution(LOWORD(wp), *reinterpret_cast<SIZE*>(lp)); return TRUE;
    case WM_DPICHANGED: ResolutionChanged(*reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_ENDSESSION: SessionEnding(wp != FALSE); return 0;
    default: break;
    }
    if (hooks::IsResolutionChangeRequest(msg))
        return hooks::PlayResolutionChange(Handle(), PixelsPerInchOf(Handle()), static_cast<int>(wp));
    return Window::HandleMessage(msg, wp, lp);
}

// The height by the same rule as at the start, at the new resolution; the
// width stays what it is.
void TForm::SizeForResolution(int ppi, SIZE& size) const { size = WindowSizeFor(ClientWidth(), ScaledHeight(ppi)); }

void TForm::ResolutionChanged(const RECT& suggested) {
    if (!FollowsItsMonitor(Handle())) return;
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ScaledHeight(int ppi) const {
    return ScaledClientHeight(design_.ClientHeight, design_.FontName, design_.DesignFontHeight,
                              design_.DesignTextHeight, ppi);
}

void TForm::Closed() {
    if (formOwner_) formOwner_->FormClosed(this);
}

void TForm::SessionEnding(bool ending) {
    if (formOwner_) formOwner_->EndSession(ending);
}

void TForm::ScreensChanged() {
    if (OnScreensChange) OnScreensChange(this);
}

void TForm::SettingChanged(WPARAM setting) {
    if (setting == SPI_SETWORKAREA) ScreensChanged();
}

void TForm::TimerFired(WPARAM id) {
    if (id == ScreensTimerId) CheckScreens();
}

// One call, one request to the system: the desktop window spans the screens.
// The list of monitors can follow the desktop's new size a moment later (Wine
// updates them one after the other), so after a change the screens are looked
// at again at the next few looks too; a strip already on a screen stays put.
void TForm::CheckScreens() {
    const RECT now = DesktopRect();
    if (!EqualRect(&now, &desktop_)) {
        desktop_ = now;
        looksAfterChange_ = ScreensSettleLooks;
    } else if (looksAfterChange_ == 0) {
        return;
    }
    --looksAfterChange_;
    ScreensChanged();
}

// The paint request's DC is the window's own, which the canvas draws on.
void TForm::Paint() {
    const unique_paint_dc request = BeginPaintDC(Handle());
    [[maybe_unused]] const hooks::PaintRequest inPaint;
    if (OnPaint) OnPaint(this);
}

void TForm::PrintClient(HDC dc, LPARAM what) {
    if (what & PRF_ERASEBKGND) EraseBackground(dc);
    if (!(what & PRF_CLIENT) || !OnPaint) return;
    [[maybe_unused]] const hooks::PaintRequest inPaint;
    printing_.emplace(Handle(), dc);
    try {
        OnPaint(this);
    } catch (...) {
        printing_.reset();
        throw;
    }
    printing_.reset();
}

void TForm::EraseBackground(HDC dc) {
    RECT rc{};
    GetClientRect(Handle(), &rc);
    SetDCBrushColor(dc, design_.Color);
    ::FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void TForm::MouseDown(TMouseButton button, WPARAM keys, LPARAM point) {
    if (button == TMouseButton::mbLeft) SetCapture(Handle());
    TShiftState shift = 0;
    if (keys & MK_SHIFT) shift |= ssShift;
    if (keys & MK_CONTROL) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (keys & MK_LBUTTON) shift |= ssLeft;
    if (keys & MK_RBUTTON) shift |= ssRight;
    if (keys & MK_MBUTTON) shift |= ssMiddle;
    const int x = static_cast<short>(LOWORD(point));
    const int y = static_cast<short>(HIWORD(point));
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TForm::ContextPopup(LPARAM screenPoint) {
    if (!PopupMenu) return;
    POINT pt{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
    if (pt.x == -1 && pt.y == -1) {  // from the keyboard: the form's top-left corner
        pt = {0, 0};
        ClientToScreen(Handle(), &pt);
    }
    PopupMenu->Popup(Handle(), pt.x, pt.y);
}

}  // namespace forms
