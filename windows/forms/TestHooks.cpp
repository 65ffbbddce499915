// Built only into the test build's library (forms_hooks).
#include "windows/forms/TestHooks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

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

void RecordShellRequest(HWND owner, const char* file, int showCommand) {
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"HALORA_SHELL_LOG", path, MAX_PATH) == 0) return;
    char line[512];
    const int n = std::snprintf(line, sizeof line, "owner=0x%llx show=%d file=%s\n",
                                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(owner)), showCommand, file);
    const HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (n > 0) WriteFile(log, line, static_cast<DWORD>(std::min<std::size_t>(n, sizeof line - 1)), &written, nullptr);
    CloseHandle(log);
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
