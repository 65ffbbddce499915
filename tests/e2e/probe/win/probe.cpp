// probe.exe: a Windows-side look at what the end-to-end tests cannot read
// from the X server. Output is UTF-8, one record a line, written raw to the
// standard output handle.
//
//   probe list
//     One "WIN" line per top-level window of every process, each followed by
//     "CHILD" lines for its child windows:
//       WIN hwnd=0x.. pid=N class="…" text="…" rect=l,t,r,b style=0x..
//           exstyle=0x.. owner=0x.. visible=0|1 enabled=0|1
//     Texts are escaped: \\ \" \n \r \t and \xNN for other control codes.
//
//   probe menu X Y CHECKED caption... / subcaption...
//     Opens a popup menu at screen point (X, Y) whose first item carries a
//     submenu made of the captions after "/". "-" is a separator. Submenu
//     items are radio items; the one at index CHECKED (0-based, -1 for none)
//     carries the mark. Once the menu is up it prints
//       MENU level=0|1 hwnd=0x.. items=N
//       ITEM level=0|1 index=I rect=l,t,r,b   (screen coordinates)
//     for each level as it opens, then READY, and when the menu closes
//       CHOSEN id   (0 if nothing was chosen; item ids are 100 + index for
//                    the top level and 200 + index for the submenu)
//
//   probe run SHOW program
//     Starts the program with the show command SHOW, as a launcher or a
//     shortcut does, waits for its end and exits with its exit code.
//
//   probe send CLASS MESSAGE WPARAM [LPARAM]
//     Sends the message MESSAGE (a number) with WPARAM and LPARAM (0 if not
//     given; numbers may be negative) to the top-level window of class
//     CLASS, as the system sends display and settings changes, and once the
//     window procedure has returned prints
//       SENT answer=N   (what it returned)
//     Exits with 1 if there is no such window, and with 3, saying why, if
//     the message was not delivered or not answered within 20 s.
//
//   probe endsession CLASS WPARAM LPARAM
//     What the system does at the end of a session, to the top-level window
//     of class CLASS: sends WM_QUERYENDSESSION with LPARAM, then
//     WM_ENDSESSION with WPARAM and LPARAM, and prints
//       ENDSESSION query=N replied=0|1 ended=0|1 code=N
//     query being the answer to the query, replied whether the window
//     answered WM_ENDSESSION, ended whether its process had ended by the time
//     that send returned, code its exit code (259 while it runs on) after
//     up to 5 s more. Exits with 1 if there is no such window.
//
//   probe active
//     The window that has the keyboard's attention (the foreground window)
//     and, within its thread, the one that has the focus:
//       ACTIVE hwnd=0x.. class="…" focus=0x.. focusclass="…"
//     (0x0 and "" for none)
//
//   probe menudrop 0|1
//     Sets the side popup menus open on, as the user's settings do
//     (SPI_SETMENUDROPALIGNMENT, saved for programs started afterwards:
//     1 opens them to the left of the point they are asked at), and prints
//       MENUDROP was=N now=M    (GetSystemMetrics(SM_MENUDROPALIGNMENT))
//
//   probe textheight FONTNAME HEIGHT
//     In a process aware of each screen's resolution (as Halora.exe is, by
//     its manifest), creates the font FONTNAME with a character height of
//     HEIGHT pixels and prints
//       TEXTHEIGHT cy=N ppi=R
//     N being the height of the text "0" in it on the screen, R the primary
//     screen's resolution in pixels per inch as such a process sees it
//     (GetDpiForMonitor; on systems without it, LOGPIXELSY).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void Out(const std::string& s) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), s.data(), static_cast<DWORD>(s.size()), &written, nullptr);
}

std::string Utf8(const std::wstring& w) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::string Quote(const std::string& s) {
    std::string q = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '\\': q += "\\\\"; break;
        case '"': q += "\\\""; break;
        case '\n': q += "\\n"; break;
        case '\r': q += "\\r"; break;
        case '\t': q += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                q += buf;
            } else {
                q += static_cast<char>(c);
            }
        }
    }
    return q + "\"";
}

std::string Hex(unsigned long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx", v);
    return buf;
}

std::string RectText(const RECT& r) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
    return buf;
}

std::string TextOf(HWND h) {
    wchar_t buf[4096];
    const int n = GetWindowTextW(h, buf, 4096);
    return Utf8(std::wstring(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::string ClassOf(HWND h) {
    wchar_t buf[256];
    const int n = GetClassNameW(h, buf, 256);
    return Utf8(std::wstring(buf, static_cast<std::size_t>(n > 0 ? n : 0)));
}

std::string Describe(const char* tag, HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    RECT r{};
    GetWindowRect(h, &r);
    std::string s = tag;
    s += " hwnd=" + Hex(reinterpret_cast<ULONG_PTR>(h));
    s += " pid=" + std::to_string(pid);
    s += " class=" + Quote(ClassOf(h));
    s += " text=" + Quote(TextOf(h));
    s += " rect=" + RectText(r);
    s += " style=" + Hex(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)));
    s += " exstyle=" + Hex(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)));
    s += " owner=" + Hex(reinterpret_cast<ULONG_PTR>(GetWindow(h, GW_OWNER)));
    s += " visible=" + std::to_string(IsWindowVisible(h) ? 1 : 0);
    s += " enabled=" + std::to_string(IsWindowEnabled(h) ? 1 : 0);
    return s + "\n";
}

BOOL CALLBACK ListChild(HWND h, LPARAM) {
    Out(Describe("CHILD", h));
    return TRUE;
}

BOOL CALLBACK ListTop(HWND h, LPARAM) {
    Out(Describe("WIN", h));
    EnumChildWindows(h, ListChild, 0);
    return TRUE;
}

int List() {
    EnumWindows(ListTop, 0);
    Out("END\n");
    return 0;
}

// --- the reference menu ---------------------------------------------------

HMENU g_top = nullptr, g_sub = nullptr;
bool g_shown[2] = {false, false};
bool g_ready = false;

void ReportLevel(int level, HMENU menu) {
    const int n = GetMenuItemCount(menu);
    std::string s;
    bool all = true;
    for (int i = 0; i < n; ++i) {
        // With no window given, the rectangle is on the screen of the menu's
        // own window; an empty one means the menu is not up yet.
        RECT r{};
        if (!GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r) || r.right <= r.left) { all = false; break; }
        s += "ITEM level=" + std::to_string(level) + " index=" + std::to_string(i) + " rect=" + RectText(r) + "\n";
    }
    if (!all) return;
    g_shown[level] = true;
    Out("MENU level=" + std::to_string(level) + " items=" + std::to_string(n) + "\n" + s);
}

LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ENTERIDLE:
        if (wp == MSGF_MENU) {
            if (!g_shown[0]) ReportLevel(0, g_top);
            if (g_shown[0] && !g_ready) { g_ready = true; Out("READY\n"); }
            // The submenu reports once it is on the screen.
            if (!g_shown[1] && g_sub && GetMenuItemCount(g_sub) > 0) ReportLevel(1, g_sub);
        }
        return 0;
    default:
        return DefWindowProcW(h, msg, wp, lp);
    }
}

int Menu(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    const int x = _wtoi(argv[2]);
    const int y = _wtoi(argv[3]);
    const int checked = _wtoi(argv[4]);
    std::vector<std::wstring> top, sub;
    bool inSub = false;
    for (int i = 5; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (!inSub && a == L"/") { inSub = true; continue; }
        (inSub ? sub : top).push_back(a);
    }
    if (top.empty()) return 2;

    g_sub = CreatePopupMenu();
    for (std::size_t i = 0; i < sub.size(); ++i) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
        mii.fType = sub[i] == L"-" ? MFT_SEPARATOR : MFT_STRING | MFT_RADIOCHECK;
        mii.wID = static_cast<UINT>(200 + i);
        mii.fState = static_cast<int>(i) == checked ? MFS_CHECKED : 0u;
        mii.dwTypeData = const_cast<wchar_t*>(sub[i].c_str());
        InsertMenuItemW(g_sub, static_cast<UINT>(i), TRUE, &mii);
    }
    g_top = CreatePopupMenu();
    for (std::size_t i = 0; i < top.size(); ++i) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        mii.fType = top[i] == L"-" ? MFT_SEPARATOR : MFT_STRING;
        mii.wID = static_cast<UINT>(100 + i);
        mii.dwTypeData = const_cast<wchar_t*>(top[i].c_str());
        if (i == 0 && !sub.empty()) {
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = g_sub;
        }
        InsertMenuItemW(g_top, static_cast<UINT>(i), TRUE, &mii);
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HaloraProbeOwner";
    RegisterClassW(&wc);
    // A tiny active owner in the corner of the screen, away from the menu.
    HWND owner = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"probe", WS_POPUP,
                                 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(owner, SW_SHOWNORMAL);
    SetForegroundWindow(owner);
    const UINT id = static_cast<UINT>(TrackPopupMenuEx(g_top, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                       x, y, owner, nullptr));
    Out("CHOSEN " + std::to_string(id) + "\n");
    DestroyWindow(owner);
    return 0;
}

int RunProgram(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(_wtoi(argv[2]));
    PROCESS_INFORMATION pi{};
    std::wstring cmd = L"\"" + std::wstring(argv[3]) + L"\"";
    if (!CreateProcessW(argv[3], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        Out("cannot start the program: " + std::to_string(GetLastError()) + "\n");
        return 125;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

// The primary screen's resolution as this process sees it: what
// GetDpiForMonitor says (Windows 8.1 and later), else LOGPIXELSY of `screen`.
int PrimaryScreenPpi(HDC screen) {
    using Function = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    const auto dpiForMonitor = shcore ? reinterpret_cast<Function>(
                                            reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")))
                                      : nullptr;
    UINT x = 0, y = 0;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    const int ppi = dpiForMonitor && dpiForMonitor(primary, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK
                        ? static_cast<int>(y)
                        : GetDeviceCaps(screen, LOGPIXELSY);
    if (shcore) FreeLibrary(shcore);
    return ppi;
}

int TextHeight(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    using Function = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto perMonitor = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (!perMonitor || !perMonitor(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) SetProcessDPIAware();
    const int height = _wtoi(argv[3]);
    HDC screen = GetDC(nullptr);
    if (!screen) return 3;
    HFONT font = CreateFontW(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, argv[2]);
    if (!font) {
        ReleaseDC(nullptr, screen);
        return 3;
    }
    HGDIOBJ old = SelectObject(screen, font);
    SIZE zero{};
    const BOOL measured = GetTextExtentPoint32W(screen, L"0", 1, &zero);
    const int ppi = PrimaryScreenPpi(screen);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    if (!measured) return 3;
    Out("TEXTHEIGHT cy=" + std::to_string(zero.cy) + " ppi=" + std::to_string(ppi) + "\n");
    return 0;
}

int Active() {
    const HWND h = GetForegroundWindow();
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const HWND focus = h && GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &thread) ? thread.hwndFocus : nullptr;
    Out("ACTIVE hwnd=" + Hex(reinterpret_cast<ULONG_PTR>(h)) + " class=" + Quote(h ? ClassOf(h) : std::string()) +
        " focus=" + Hex(reinterpret_cast<ULONG_PTR>(focus)) +
        " focusclass=" + Quote(focus ? ClassOf(focus) : std::string()) + "\n");
    return 0;
}

int MenuDrop(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    const int was = GetSystemMetrics(SM_MENUDROPALIGNMENT);
    if (!SystemParametersInfoW(SPI_SETMENUDROPALIGNMENT, static_cast<UINT>(_wtoi(argv[2])), nullptr,
                               SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return 1;
    Out("MENUDROP was=" + std::to_string(was) + " now=" + std::to_string(GetSystemMetrics(SM_MENUDROPALIGNMENT)) + "\n");
    return 0;
}

int Send(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    HWND target = FindWindowW(argv[2], nullptr);
    if (!target) {
        Out("NOT SENT: no window of that class\n");
        return 1;
    }
    DWORD_PTR result = 0;
    const LPARAM lp = argc > 5 ? static_cast<LPARAM>(_wtoi(argv[5])) : 0;
    SetLastError(ERROR_SUCCESS);
    if (!SendMessageTimeoutW(target, static_cast<UINT>(_wtoi(argv[3])), static_cast<WPARAM>(_wtoi(argv[4])), lp,
                             SMTO_ABORTIFHUNG, 20000, &result)) {
        const DWORD error = GetLastError();
        Out(error == ERROR_TIMEOUT ? std::string("NOT SENT: the window did not answer within 20 s\n")
                                   : "NOT SENT: the send failed, error " + std::to_string(error) + "\n");
        return 3;
    }
    Out("SENT answer=" + std::to_string(static_cast<long long>(result)) + "\n");
    return 0;
}

int EndSession(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    HWND target = FindWindowW(argv[2], nullptr);
    if (!target) {
        Out("NOT SENT: no window of class " + Utf8(argv[2]) + "\n");
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(target, &pid);
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) {
        Out("NOT SENT: the window's process cannot be opened, error " + std::to_string(GetLastError()) + "\n");
        return 1;
    }
    const WPARAM wp = static_cast<WPARAM>(_wtoi(argv[3]));
    const LPARAM lp = static_cast<LPARAM>(wcstoul(argv[4], nullptr, 0));
    DWORD_PTR query = 0, result = 0;
    SendMessageTimeoutW(target, WM_QUERYENDSESSION, 0, lp, SMTO_ABORTIFHUNG, 5000, &query);
    const bool replied = SendMessageTimeoutW(target, WM_ENDSESSION, wp, lp, SMTO_ABORTIFHUNG, 5000, &result) != 0;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    if (!replied) WaitForSingleObject(process, 5000);
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    Out("ENDSESSION query=" + std::to_string(query) + " replied=" + std::to_string(replied ? 1 : 0) +
        " ended=" + std::to_string(ended ? 1 : 0) + " code=" + std::to_string(code) + "\n");
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && std::wstring(argv[1]) == L"list") return List();
    if (argc >= 2 && std::wstring(argv[1]) == L"menu") return Menu(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"run") return RunProgram(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"textheight") return TextHeight(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"send") return Send(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"endsession") return EndSession(argc, argv);
    if (argc >= 2 && std::wstring(argv[1]) == L"active") return Active();
    if (argc >= 2 && std::wstring(argv[1]) == L"menudrop") return MenuDrop(argc, argv);
    Out("usage: probe list | probe menu X Y CHECKED caption... / subcaption... | probe run SHOW program"
        " | probe textheight FONTNAME HEIGHT | probe send CLASS MESSAGE WPARAM [LPARAM]"
        " | probe endsession CLASS WPARAM LPARAM | probe active"
        " | probe menudrop 0|1\n");
    return 2;
}
