#include "windows/forms/Forms.h"

#include <algorithm>

#include "core/Content.h"
#include "core/Scaling.h"
#include "windows/forms/SystemLibrary.h"
#include "windows/forms/TestHooks.h"

namespace forms {

TApplication* Application = nullptr;

namespace {

// The executable's name without its folder and extension, lower case after
// the first letter: "Halora" for HALORA.EXE.
std::wstring DefaultTitle() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
    return name;
}

HICON LoadMainIcon(int size) {
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_SHARED));
}

int ShowCommandOfLauncher() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
}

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

// The system gives the launcher's show command to the first ShowWindow of
// the process, whatever window and command that call names (ShowWindow's
// page: the parameter "is ignored the first time an application calls
// ShowWindow, if the program that launched the application provides a
// STARTUPINFO structure"). The program applies the launcher's command itself,
// to the windows it is meant for, so that first call goes to a window nobody
// can see, which is destroyed again at once: a see-through tool window of a
// class of its own (a system class such as STATIC would load the common
// controls, about 3 MB, into every run).
void SpendFirstShowWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"HaloraSpare";
    RegisterClassW(&wc);
    const unique_hwnd spare(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE,
                                            wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                            nullptr));
    if (!spare) return;
    SetLayeredWindowAttributes(spare.get(), 0, 0, LWA_ALPHA);
    ShowWindow(spare.get(), SW_SHOWNORMAL);
}

}  // namespace

// ---------------------------------------------------------------- scaling

int ScaledClientHeight(const TFormDesign& design, int ppi) {
    const unique_window_dc screen = BorrowDC(nullptr);
    if (!screen) return design.ClientHeight;
    const unique_hfont font(CreateFontW(-core::FontHeightAt(design.DesignFontHeight, ppi), 0, 0, 0, FW_NORMAL, 0, 0,
                                        0, DEFAULT_CHARSET, 0, 0, 0, 0, design.FontName));
    if (!font) return design.ClientHeight;
    SIZE zero{};
    {
        const unique_select_object select = SelectInto(screen.get(), font.get());
        GetTextExtentPoint32W(screen.get(), L"0", 1, &zero);
    }
    return core::ScaledClientHeight(design.ClientHeight, ppi, zero.cy, design.DesignTextHeight);
}

int PixelsPerInchOf(HWND window) {
    using Function = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = SystemFunction<Function>(L"user32.dll", "GetDpiForWindow");
    if (const UINT ppi = dpiForWindow ? dpiForWindow(window) : 0) return static_cast<int>(ppi);
    const unique_window_dc screen = BorrowDC(nullptr);
    return screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : core::DesignPixelsPerInch;
}

// ---------------------------------------------------------------- form

TForm::TForm(TComponent* owner, const TFormDesign& design)
    : TComponent(owner), design_(design) {
    Params p{design.ClassName};
    p.style = WS_CLIPSIBLINGS | WS_POPUP;
    p.exStyle = WS_EX_TOPMOST;
    p.parent = Application ? Application->Handle() : nullptr;
    // A DC of its own, which the canvas keeps for the window's life.
    p.classStyle = CS_OWNDC;
    CreateHandle(p);
    // No caption is drawn; the text names the window for screen readers.
    SetWindowTextW(Handle(), design.Caption.c_str());
    canvas_.emplace(Handle());
    // At the resolution of the monitor the window is on (the primary one,
    // where it is first shown).
    SetClientHeight(ScaledClientHeight(design, PixelsPerInchOf(Handle())));
    desktop_ = DesktopRect();
    SetTimer(Handle(), ScreensTimerId, ScreensTimerMs, nullptr);
}

TForm::~TForm() = default;

int TForm::ClientWidth() const { return canvas_->ClientWidth(); }
int TForm::ClientHeight() const { return canvas_->ClientHeight(); }

void TForm::SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
void TForm::SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }

void TForm::SetClientSize(int width, int height) {
    RECT rc{0, 0, width, height};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    case WM_LBUTTONDOWN: MouseDown(TMouseButton::mbLeft, wp, lp); return 0;
    case WM_LBUTTONUP: ReleaseCapture(); return 0;
    case WM_RBUTTONDOWN: MouseDown(TMouseButton::mbRight, wp, lp); return 0;
    case WM_MBUTTONDOWN: MouseDown(TMouseButton::mbMiddle, wp, lp); return 0;
    case WM_CONTEXTMENU: ContextPopup(lp); return 0;
    case WM_CLOSE: Application->Terminate(); return 0;
    case WM_DISPLAYCHANGE: ScreensChanged(); return 0;
    case WM_SETTINGCHANGE: SettingChanged(wp); return 0;
    case WM_TIMER: TimerFired(wp); return 0;
    case WM_GETDPISCALEDSIZE: SizeForResolution(LOWORD(wp), *reinterpret_cast<SIZE*>(lp)); return TRUE;
    case WM_DPICHANGED: ResolutionChanged(*reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_ENDSESSION: Application->EndSession(wp != FALSE); return 0;
    default: break;
    }
    if (hooks::IsResolutionChangeRequest(msg)) {
        hooks::PlayResolutionChange(Handle(), static_cast<int>(wp));
        return 0;
    }
    return Window::HandleMessage(msg, wp, lp);
}

// The height by the same rule as at the start, at the new resolution; the
// width stays what it is.
void TForm::SizeForResolution(int ppi, SIZE& size) const {
    RECT rc{0, 0, ClientWidth(), ScaledClientHeight(design_, ppi)};
    AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    size = {rc.right - rc.left, rc.bottom - rc.top};
}

void TForm::ResolutionChanged(const RECT& suggested) {
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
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

// ---------------------------------------------------------------- application

TApplication::TApplication() : Window(), TComponent(nullptr), title_(DefaultTitle()) {
    Application = this;
    Params p{L"TApplication"};
    p.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    p.x = GetSystemMetrics(SM_CXSCREEN) / 2;
    p.y = GetSystemMetrics(SM_CYSCREEN) / 2;
    p.icon = LoadMainIcon(32);
    p.smallIcon = LoadMainIcon(16);
    CreateHandle(p);
    SetWindowTextW(Handle(), title_.c_str());
    // The small icon first: a window given a large icon while it has no
    // small one gets a small one derived like the class's.
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadMainIcon(16)));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadMainIcon(32)));
}

TApplication::~TApplication() {
    Application = nullptr;
}

// Nothing to do: the program's awareness of the screen's resolution (the
// height scales with it) is declared once, in its manifest.
void TApplication::Initialize() {}

void TApplication::AdoptMainForm(TForm* form) {
    if (!mainForm_) mainForm_ = form;
}

void TApplication::SetTitle(const std::wstring& title) {
    title_ = title;
    SetWindowTextW(Handle(), title_.c_str());
}

void TApplication::Run() {
    SpendFirstShowWindow();
    ShowMainForm(ShowCommandOfLauncher());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::ShowMainForm(int showCommand) {
    if (!mainForm_) return;
    if (showCommand == SW_SHOWMINNOACTIVE) {
        // Started minimised: the form first shows at the first restore.
        ShowWindow(Handle(), SW_SHOWMINNOACTIVE);
        return;
    }
    ShowWindow(Handle(), SW_SHOWNORMAL);
    mainFormShown_ = true;
    mainForm_->Show(showCommand == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void TApplication::Minimize() {
    if (mainForm_) ShowWindow(mainForm_->Handle(), SW_HIDE);
    ShowWindow(Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
    ShowWindow(Handle(), SW_RESTORE);
    if (!mainForm_) return;
    if (!mainFormShown_) {
        mainFormShown_ = true;
        mainForm_->Show(SW_SHOWNORMAL);
    } else {
        ShowWindow(mainForm_->Handle(), SW_SHOWNA);
    }
}

LRESULT TApplication::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        default: break;
        }
        break;
    case WM_CLOSE: Terminate(); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION: EndSession(wp != FALSE); return 0;
    // Activated (by the task switcher, the taskbar button or a restore),
    // the window takes the focus (DefWindowProc's WM_ACTIVATE) and hands it
    // on here.
    case WM_SETFOCUS: HandFocusToMainForm(); return 0;
    case WM_CONTEXTMENU: ContextMenuRequest(lp); return 0;
    default: break;
    }
    return Window::HandleMessage(msg, wp, lp);
}

HWND TApplication::ActiveFormWindow() const {
    if (!mainForm_) return nullptr;
    const HWND form = mainForm_->Handle();
    return IsWindowVisible(form) && IsWindowEnabled(form) ? form : nullptr;
}

void TApplication::HandFocusToMainForm() {
    if (const HWND form = ActiveFormWindow()) SetFocus(form);
}

// A request from the keyboard (no point given) opens the form's menu where
// the form itself opens it; the mouse never reaches this hidden window.
void TApplication::ContextMenuRequest(LPARAM screenPoint) {
    const HWND form = ActiveFormWindow();
    if (form && LOWORD(screenPoint) == 0xFFFF && HIWORD(screenPoint) == 0xFFFF)
        SendMessageW(form, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(form), screenPoint);
}

// Nothing is saved: at the end of the session the process ends here, with
// code 0, before the system may end it with a code of its own once every
// program has returned from the message.
void TApplication::EndSession(bool ending) {
    if (ending) ExitProcess(0);
}

void TApplication::ShowException(const std::wstring& message) {
    ShowMessageBox(Widen(core::ErrorText(Narrow(message))), title_, MB_OK | MB_ICONSTOP);
}

int TApplication::ShowMessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
    const HWND form = mainForm_ ? mainForm_->Handle() : nullptr;
    const bool outermost = modalDepth_++ == 0;
    // Owned by the form while it shows, so that the box stays above it also
    // where the form cannot leave the topmost layer (Wine keeps an owned
    // window topmost while it is the only one above its owner). The box
    // disables its owner and, as modal dialogs must, enables it again before
    // it is destroyed, so that activation comes back to it; a form that is not
    // shown is disabled by hand.
    const HWND owner = form && IsWindowVisible(form) ? form : Handle();
    const bool byHand = form && outermost && owner != form;
    if (form && outermost)
        SetWindowPos(form, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (byHand) EnableWindow(form, FALSE);
    const int result = ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
    if (byHand) EnableWindow(form, TRUE);
    if (form && outermost)
        SetWindowPos(form, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    --modalDepth_;
    return result;
}

// ---------------------------------------------------------------- dialogs

// The one kind of box the program shows: information, with one OK button.
int MessageDlg(const std::wstring& text, TMsgDlgType /*type*/, TMsgDlgButtons /*buttons*/) {
    return Application->ShowMessageBox(text, Widen(core::AboutBoxCaption), MB_OK | MB_ICONINFORMATION);
}

}  // namespace forms
