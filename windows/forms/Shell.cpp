#include "windows/forms/Shell.h"

#include <objbase.h>

#include "windows/forms/SystemLibrary.h"

namespace forms {

namespace {

// COM as the shell's pages ask of a caller, once for the thread: the shell
// may hand the address to a program that it reaches through COM.
void InitializeComOnce() {
    using Function = HRESULT(WINAPI*)(LPVOID, DWORD);
    [[maybe_unused]] static const HRESULT result = [] {
        const auto initialize = SystemFunction<Function>(L"ole32.dll", "CoInitializeEx");
        return initialize ? initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) : E_NOTIMPL;
    }();
}

}  // namespace

void OpenUrl(HWND owner, const char* url, int showCommand) {
    using Function = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    InitializeComOnce();
    static const auto shellExecute = SystemFunction<Function>(L"shell32.dll", "ShellExecuteA");
    if (shellExecute) shellExecute(owner, "open", url, nullptr, nullptr, showCommand);
}

}  // namespace forms
