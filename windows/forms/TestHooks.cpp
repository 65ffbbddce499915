// Built only into the test build's library (forms_hooks).
#include "windows/forms/TestHooks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace forms::hooks {

namespace {

// Counts the calls of one kind and answers true at the one the variable names.
class Countdown {
public:
    explicit Countdown(const wchar_t* variable) {
        wchar_t text[16] = {};
        if (GetEnvironmentVariableW(variable, text, 16) > 0) failAt_ = std::wcstol(text, nullptr, 10);
    }
    bool Next() { return ++calls_ == failAt_; }

private:
    long failAt_ = 0;
    long calls_ = 0;
};

}  // namespace

bool FailTimerStart() {
    static Countdown countdown(L"HALORA_FAIL_TIMER");
    return countdown.Next();
}

namespace {
int paintRequests = 0;
}

PaintRequest::PaintRequest() { ++paintRequests; }
PaintRequest::~PaintRequest() { --paintRequests; }

bool FailDrawing() {
    static Countdown countdown(L"HALORA_FAIL_DC");
    return paintRequests == 0 && countdown.Next();
}

namespace {

// Appends `line` to the file that `variable` names, if it names one.
void AppendToLog(const wchar_t* variable, const std::string& line) {
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(variable, path, MAX_PATH) == 0) return;
    const HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

bool EnvironmentSays(const wchar_t* variable, const wchar_t* value) {
    wchar_t text[32] = {};
    return GetEnvironmentVariableW(variable, text, 32) > 0 && lstrcmpiW(text, value) == 0;
}

}  // namespace

void RecordShellRequest(HWND owner, const char* file, int showCommand) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "owner=0x%llx show=%d file=%s\n",
                                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(owner)), showCommand, file);
    if (n > 0) AppendToLog(L"HALORA_SHELL_LOG", std::string(line, std::min<std::size_t>(n, sizeof line - 1)));
}

bool WithoutSearchFlags() {
    static const bool without = EnvironmentSays(L"HALORA_NO_SEARCH_SYSTEM32", L"1");
    return without;
}

HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags) {
    char head[32];
    std::snprintf(head, sizeof head, "flags=0x%lx file=", static_cast<unsigned long>(flags));
    std::string line = head;
    for (const wchar_t* c = file; *c; ++c) line += static_cast<char>(*c < 0x80 ? *c : '?');
    AppendToLog(L"HALORA_LOADER_LOG", line + "\n");
    constexpr DWORD searchFlags = 0xFF00;  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR and the flags above it
    if (WithoutSearchFlags() && (flags & searchFlags)) {
        SetLastError(ERROR_INVALID_PARAMETER);  // what such a loader answers
        return nullptr;
    }
    return LoadLibraryExW(file, nullptr, flags);
}

bool FailWindowCreation() {
    static Countdown countdown(L"HALORA_FAIL_WINDOW");
    return countdown.Next();
}

void RecordRestartRegistration(const wchar_t* commandLine, DWORD flags) {
    std::string line = "restart flags=" + std::to_string(flags) + " command=";
    for (const wchar_t* c = commandLine; c && *c; ++c) line += static_cast<char>(*c < 0x80 ? *c : '?');
    AppendToLog(L"HALORA_RESTART_LOG", line + "\n");
}

void RecordPreview(const char* kind, HBITMAP picture) {
    BITMAP bm{};
    if (!GetObjectW(picture, sizeof bm, &bm) || bm.bmBitsPixel != 32 || !bm.bmBits) {
        AppendToLog(L"HALORA_PREVIEW_LOG", std::string("kind=") + kind + " width=0 height=0 pixels=\n");
        return;
    }
    std::string line = std::string("kind=") + kind + " width=" + std::to_string(bm.bmWidth) +
                       " height=" + std::to_string(bm.bmHeight) + " pixels=";
    const auto* bits = static_cast<const unsigned char*>(bm.bmBits);
    char hex[9];
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x) {
            const auto* p = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.bmWidthBytes) +
                            static_cast<std::size_t>(x) * 4;
            std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", p[3], p[2], p[1], p[0]);
            line += hex;
        }
    AppendToLog(L"HALORA_PREVIEW_LOG", line + "\n");
}

void RecordWindowAttribute(DWORD attribute, BOOL value) {
    AppendToLog(L"HALORA_PREVIEW_LOG",
                "attribute=" + std::to_string(attribute) + " value=" + std::to_string(value) + "\n");
}

void ApplyDpiAwareness() {
    if (!EnvironmentSays(L"HALORA_DPI_AWARENESS", L"system")) return;
    using Function = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using Any = void (*)();
    const auto set = reinterpret_cast<Function>(
        reinterpret_cast<Any>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    if (set) set(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
}

namespace {
long live = 0;
}

void CountHandle(int delta) { live += delta; }
long LiveHandles() { return live; }

void PlayResolutionChange(HWND window, int from, int ppi) {
    static int current = from;  // what the played system last gave the window
    RECT was{};
    GetWindowRect(window, &was);
    SIZE size{was.right - was.left, was.bottom - was.top};
    if (!SendMessageW(window, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(ppi), reinterpret_cast<LPARAM>(&size)))
        size = {MulDiv(was.right - was.left, ppi, current), MulDiv(was.bottom - was.top, ppi, current)};
    current = ppi;
    const LONG x = (was.left + was.right) / 2 - size.cx / 2, y = (was.top + was.bottom) / 2 - size.cy / 2;
    RECT suggested{x, y, x + size.cx, y + size.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&suggested));
}

}  // namespace forms::hooks
