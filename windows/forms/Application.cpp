#include "windows/forms/Application.h"

#include <optional>

#include "core/Content.h"
#include "core/Scaling.h"
#include "windows/forms/Preview.h"
#include "windows/forms/Scaling.h"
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

// The system's size `metric` at `ppi` pixels per inch ("GetSystemMetricsForDpi
// function", Windows 10 version 1607 and later; GetSystemMetrics is for
// programs not aware of each monitor's resolution, which Halora is only
// where the former is missing), `design` pixels at 96 pixels per inch: at a
// resolution no screen has the design's own size, as the strip's height
// does (an icon sized by 100000 pixels per inch is more than the X server
// takes under Wine).
int IconSize(int metric, int design, int ppi) {
    using Function = int(WINAPI*)(int, UINT);
    static const auto forDpi = SystemFunction<Function>(L"user32.dll", "GetSystemMetricsForDpi");
    const int system = forDpi ? forDpi(metric, static_cast<UINT>(ppi)) : GetSystemMetrics(metric);
    return system > 0 && core::ScreenCanHave(double(system) * core::DesignPixelsPerInch / design) ? system : design;
}

TIconSizes IconSizesAt(int ppi) { return {IconSize(SM_CXICON, 32, ppi), IconSize(SM_CXSMICON, 16, ppi)}; }

// Without LR_SHARED: a shared load returns the first image of that name in
// the cache whatever size is asked for, and is not for sizes other than the
// system's standard ones ("LoadImage function").
unique_hicon LoadMainIcon(int size) {
    return unique_hicon(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0)));
}

// The error box's text and look, with the application or before it exists.
std::wstring ErrorBoxText(const std::wstring& message) { return Widen(core::ErrorText(Narrow(message))); }
constexpr UINT ErrorBoxFlags = MB_OK | MB_ICONSTOP;

// A fault before the application's window exists: the error box on its own,
// captioned with the title the application starts with.
void ReportWithoutApplication(const std::wstring& message) {
    MessageBoxW(nullptr, ErrorBoxText(message).c_str(), DefaultTitle().c_str(), ErrorBoxFlags);
}

// A preview that has been handed out is refreshed at most this often while
// the taskbar shows it: the column moves on every tick.
constexpr UINT_PTR PreviewTimerId = 1;
constexpr UINT PreviewRefreshMs = 1000;

// Windows restarts the program at sign-in after an update's restart when
// the user has asked for that ("RegisterApplicationRestart function"): the
// strip is there again. Never after a crash or a hang, so that a program
// that fails at once does not come back again and again.
void RegisterForRestart() {
    const DWORD flags = RESTART_NO_CRASH | RESTART_NO_HANG;
    RegisterApplicationRestart(nullptr, flags);
}

// The show command the launcher gave (STARTF_USESHOWWINDOW), if it gave one.
std::optional<int> ShowCommandOfLauncher() {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    if (!(si.dwFlags & STARTF_USESHOWWINDOW)) return std::nullopt;
    return si.wShowWindow;
}

// A launcher that gives a show command has the system give it to the first
// ShowWindow of the process, whatever window and command that call names
// (ShowWindow's page: the parameter "is ignored the first time an
// application calls ShowWindow, if the program that launched the application
// provides a STARTUPINFO structure"; STARTUPINFO's page: only when its flags
// hold STARTF_USESHOWWINDOW). The program applies the launcher's command
// itself, to the windows it is meant for, so that first call goes to a window
// nobody can see, which is destroyed again at once: a see-through tool window
// of a class of its own (a system class such as STATIC would load the common
// controls, about 3 MB, into every run). Without a show command from the
// launcher no window is spent: none would be shown and gone again just as the
// strip comes up.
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

TApplication::TApplication()
    : TApplicationIcons(IconSizesAt(SystemPixelsPerInch())), Window(), TComponent(nullptr),
      title_(DefaultTitle()) {
    hooks::ApplyDpiAwareness();
    // Until the window exists a fault is reported without this object, which
    // a constructor that fails never finishes.
    SetExceptionReport(&ReportWithoutApplication);
    Params p{L"TApplication"};
    p.style = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
    p.x = GetSystemMetrics(SM_CXSCREEN) / 2;
    p.y = GetSystemMetrics(SM_CYSCREEN) / 2;
    p.icon = Large.get();
    p.smallIcon = Small.get();
    CreateHandle(p);
    Application = this;
    SetExceptionReport([](const std::wstring& message) {
        if (Application) Application->ShowException(message);
    });
    SetWindowTextW(Handle(), title_.c_str());
    UseIconsFor(PixelsPerInchOf(Handle()));
    HandPreviewsFrom(Handle());
}

TApplicationIcons::TApplicationIcons(TIconSizes sizes)
    : Sizes(sizes), Large(LoadMainIcon(sizes.Large)), Small(LoadMainIcon(sizes.Small)) {}

TApplication::~TApplication() {
    SetExceptionReport(nullptr);
    Application = nullptr;
}

// The small icon first, for the window and then for its class: a window or
// class given a large icon while it has no small one gets a small one
// derived from it. The icons they had are given back once replaced.
void TApplication::UseIconsFor(int ppi) {
    const TIconSizes sizes = IconSizesAt(ppi);
    if (!(sizes == Sizes)) {
        TApplicationIcons icons(sizes);
        SetClassLongPtrW(Handle(), GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icons.Small.get()));
        SetClassLongPtrW(Handle(), GCLP_HICON, reinterpret_cast<LONG_PTR>(icons.Large.get()));
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.Small.get()));
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.Large.get()));
        static_cast<TApplicationIcons&>(*this) = std::move(icons);
        return;
    }
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Small.get()));
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(Large.get()));
}

// Windows sends WM_DPICHANGED also to a window aware of one resolution for
// all the screens, which is to ignore it ("WM_DPICHANGED message"). The
// window itself has no size to follow.
void TApplication::ResolutionChanged(int ppi) {
    if (FollowsItsMonitor(Handle())) UseIconsFor(ppi);
}

// The program's awareness of the screen's resolution (the height scales with
// it) is declared once, in its manifest; here it registers for a restart.
void TApplication::Initialize() { RegisterForRestart(); }

void TApplication::AdoptMainForm(TForm* form) {
    if (!mainForm_) mainForm_ = form;
}

void TApplication::FormClosed(TForm* form) {
    if (form == mainForm_) Terminate();
}

void TApplication::SetTitle(const std::wstring& title) {
    title_ = title;
    SetWindowTextW(Handle(), title_.c_str());
}

void TApplication::Run() {
    const std::optional<int> launcher = ShowCommandOfLauncher();
    if (launcher) SpendFirstShowWindow();
    ShowMainForm(launcher.value_or(SW_SHOWNORMAL));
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
    case WM_DWMSENDICONICTHUMBNAIL: SendThumbnail(lp); return 0;
    case WM_TIMER: TimerFired(wp); return 0;
    case WM_DPICHANGED: ResolutionChanged(LOWORD(wp)); return 0;
    default: break;
    }
    if (hooks::IsResolutionChangeRequest(msg))
        return hooks::PlayResolutionChange(Handle(), PixelsPerInchOf(Handle()), static_cast<int>(wp));
    return Window::HandleMessage(msg, wp, lp);
}

// At most as wide as the high word of `largest` and as high as its low word
// ("WM_DWMSENDICONICTHUMBNAIL message").
void TApplication::SendThumbnail(LPARAM largest) {
    const unique_hbitmap picture = PictureOf(mainForm_ ? mainForm_->Handle() : nullptr, HIWORD(largest),
                                             LOWORD(largest));
    if (!picture) return;
    SetThumbnail(Handle(), picture.get());
    SetTimer(Handle(), PreviewTimerId, PreviewRefreshMs, nullptr);
}

void TApplication::TimerFired(WPARAM id) {
    if (id != PreviewTimerId) return;
    KillTimer(Handle(), PreviewTimerId);
    InvalidatePreviews(Handle());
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
    ShowMessageBox(ErrorBoxText(message), title_, ErrorBoxFlags);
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

}  // namespace forms
