// Built only into the test build's library (forms_hooks).
#include "windows/forms/TestHooks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace forms::hooks {

namespace {

// Counts the calls of one kind and answers true at the one the variable names.
class Countdown {
public:
    // Without the variable failAt_ stays 0, a number the count does not meet, since Next raises it
    // to 1 before the first comparison.
    explicit Countdown(const wchar_t* variable) {
        wchar_t text[16] = {};
        if (GetEnvironmentVariableW(variable, text, 16) > 0) failAt_ = std::wcstol(text, nullptr, 10);
    }
    // With 3 in the variable, the first two calls answer false, the third true and the fourth
    // false again: one failure, after which the program's recovery can be watched.
    bool Next() { return ++calls_ == failAt_; }

private:
    long failAt_ = 0;
    long calls_ = 0;
};

}  // namespace

bool FailTimerStart() {
    // Being static, the countdown reads its variable at the first call and keeps counting for the
    // rest of the run. The other Fail functions work the same way, each with its own count.
    static Countdown countdown(L"HALORA_FAIL_TIMER");
    return countdown.Next();
}

namespace {
// How many PaintRequest objects are alive at the moment. It is a count and not a flag, so nested
// requests end correctly.
int paintRequests = 0;
}

PaintRequest::PaintRequest() { ++paintRequests; }
PaintRequest::~PaintRequest() { --paintRequests; }

bool FailDrawing() {
    static Countdown countdown(L"HALORA_FAIL_DC");
    // The order of the two tests matters: during a paint request the countdown is not even
    // advanced. With 2 in the variable, it is the second call outside paint requests that fails,
    // however many came within them.
    return paintRequests == 0 && countdown.Next();
}

namespace {

// Appends `line` to the file that `variable` names, if it names one.
void AppendToLog(const wchar_t* variable, const std::string& line) {
    wchar_t path[MAX_PATH] = {};
    if (GetEnvironmentVariableW(variable, path, MAX_PATH) == 0) return;
    // Access to append only makes the write land at the end of the file, and OPEN_ALWAYS creates
    // it when needed. Opening and closing for each line leaves nothing buffered here if the
    // program ends abruptly, and the sharing flags let another process read along.
    const HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

bool EnvironmentSays(const wchar_t* variable, const wchar_t* value) {
    wchar_t text[32] = {};
    // The comparison ignores case, so "System" counts as "system". An unset or empty variable
    // matches nothing, because the length is then 0.
    return GetEnvironmentVariableW(variable, text, 32) > 0 && lstrcmpiW(text, value) == 0;
}

}  // namespace

bool WithoutSearchFlags() {
    static const bool without = EnvironmentSays(L"HALORA_NO_SEARCH_SYSTEM32", L"1");
    return without;
}

HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags) {
    char head[32];
    std::snprintf(head, sizeof head, "flags=0x%lx file=", static_cast<unsigned long>(flags));
    std::string line = head;
    for (const wchar_t* c = file; *c; ++c) line += static_cast<char>(*c < 0x80 ? *c : '?');
    // Logged before the refusal below, so that a refused attempt shows up in the log too.
    AppendToLog(L"HALORA_LOADER_LOG", line + "\n");
    constexpr DWORD searchFlags = 0xFF00;  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR and the flags above it
    // Plays a loader that knows no search flags. LOAD_LIBRARY_SEARCH_SYSTEM32 (0x800) lies within
    // the mask and is refused; LOAD_WITH_ALTERED_SEARCH_PATH (0x8) lies outside it and goes
    // through.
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

namespace {

// ---- what the program hands the system, as the system's functions receive it

// Points the program's import of `function` at `replacement`; the function
// it pointed at, or 0 if the program does not import it.
ULONG_PTR ReplaceImport(const char* function, ULONG_PTR replacement) {
    // A module handle is the address the module is loaded at, and the offsets in its headers count
    // from there.
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return 0;
    for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        // The names are read from this table. The loader has overwritten the other one with
        // addresses, so without it there is nothing to compare.
        if (library->OriginalFirstThunk == 0) continue;
        const auto* name = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The two tables run in parallel: entry n of one names the function whose address is in
        // entry n of the other. Both pointers must therefore advance together, also past the
        // entries skipped below.
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            // An import by ordinal carries a number where the others have the offset of a name, so
            // it must not be followed.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            // The page with the import addresses is usually read-only once the program is loaded,
            // so it is opened for the write and then given its former protection back.
            if (!VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection))
                return 0;
            const ULONG_PTR was = slot->u1.Function;
            slot->u1.Function = replacement;
            VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
            return was;
        }
    }
    return 0;
}

using Any = void (*)();  // the one cast a function pointer takes without a warning

template <class Function>
Function As(ULONG_PTR address) {
    return reinterpret_cast<Function>(reinterpret_cast<Any>(address));
}

template <class Function>
ULONG_PTR AddressOf(Function function) {
    return reinterpret_cast<ULONG_PTR>(reinterpret_cast<Any>(function));
}

// Each recorder writes down what it is handed and passes the call on to the
// system's function, which it keeps here.
struct Recorded {
    const char* function;
    ULONG_PTR recorder;
    // 0 until the function is found: ReplaceImport supplies it for the imported one,
    // LookUpRecorded for the others.
    ULONG_PTR system;
};

using RegisterRestart = HRESULT(WINAPI*)(PCWSTR, DWORD);
using ShellExecute = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using SetThumbnail = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
using SetLivePreview = HRESULT(WINAPI*)(HWND, HBITMAP, POINT*, DWORD);

// Declared ahead because the table below needs their addresses, while their bodies in turn search
// the table.
HRESULT WINAPI RecordRestartRegistration(PCWSTR commandLine, DWORD flags);
HINSTANCE WINAPI RecordShellRequest(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                    INT showCommand);
HRESULT WINAPI RecordWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size);
HRESULT WINAPI RecordThumbnail(HWND window, HBITMAP picture, DWORD flags);
HRESULT WINAPI RecordLivePreview(HWND window, HBITMAP picture, POINT* at, DWORD flags);

// The program imports the first; it looks the others up (GetProcAddress).
Recorded recorded[] = {
    {"RegisterApplicationRestart", AddressOf(&RecordRestartRegistration), 0},
    {"ShellExecuteA", AddressOf(&RecordShellRequest), 0},
    {"DwmSetWindowAttribute", AddressOf(&RecordWindowAttribute), 0},
    {"DwmSetIconicThumbnail", AddressOf(&RecordThumbnail), 0},
    {"DwmSetIconicLivePreviewBitmap", AddressOf(&RecordLivePreview), 0},
};

template <class Function>
Function SystemsOwn(ULONG_PTR recorder) {
    // The recorder's own address is the key, so a recorder needs to know neither its row nor its
    // name.
    for (const Recorded& r : recorded)
        if (r.recorder == recorder) return As<Function>(r.system);
    return nullptr;
}

HRESULT WINAPI RecordRestartRegistration(PCWSTR commandLine, DWORD flags) {
    // Called first, unlike in the other recorders, because the line also reports the result.
    const HRESULT result = SystemsOwn<RegisterRestart>(AddressOf(&RecordRestartRegistration))(commandLine, flags);
    std::string line = "restart flags=" + std::to_string(flags) + " command=";
    if (!commandLine) line += "none";
    else {
        line += '"';
        for (const wchar_t* c = commandLine; *c; ++c) line += static_cast<char>(*c < 0x80 ? *c : '?');
        line += '"';
    }
    char answer[16];
    std::snprintf(answer, sizeof answer, "0x%lx", static_cast<unsigned long>(result));
    AppendToLog(L"HALORA_RESTART_LOG", line + " result=" + answer + "\n");
    return result;
}

HINSTANCE WINAPI RecordShellRequest(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                    INT showCommand) {
    char line[512];
    const int n = std::snprintf(line, sizeof line, "owner=0x%llx show=%d file=%s\n",
                                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(owner)), showCommand,
                                file ? file : "");
    // snprintf returns the length the whole line would have had, which may exceed the buffer. The
    // smaller of that and 511 is what was really written; the shell still receives the full
    // address.
    if (n > 0) AppendToLog(L"HALORA_SHELL_LOG", std::string(line, std::min<std::size_t>(n, sizeof line - 1)));
    return SystemsOwn<ShellExecute>(AddressOf(&RecordShellRequest))(owner, operation, file, parameters, folder,
                                                                   showCommand);
}

void RecordPreview(const char* kind, HBITMAP picture) {
    BITMAP bm{};
    // Only a 32-bit DIB section offers its pixels in memory. A null picture or another kind of
    // bitmap is logged with size 0, so the call itself still leaves a trace.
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
            // Rows are stepped by bmWidthBytes, the stored length of a row, and pixels by 4 bytes.
            const auto* p = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(bm.bmWidthBytes) +
                            static_cast<std::size_t>(x) * 4;
            // The bytes lie in memory as blue, green, red, alpha and are printed backwards, so
            // opaque red reads FFFF0000. Eight digits and the terminator fill the 9 characters.
            std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", p[3], p[2], p[1], p[0]);
            line += hex;
        }
    AppendToLog(L"HALORA_PREVIEW_LOG", line + "\n");
}

HRESULT WINAPI RecordWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    BOOL flag = FALSE;
    // The value is read only when its size is that of a BOOL; otherwise the log shows "?", and the
    // call is passed on unchanged either way.
    const bool aBool = value && size == sizeof flag;
    if (aBool) std::memcpy(&flag, value, sizeof flag);
    char line[128];
    const int n = std::snprintf(line, sizeof line, "window=0x%llx attribute=%lu size=%lu value=%s\n",
                                static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)),
                                static_cast<unsigned long>(attribute), static_cast<unsigned long>(size),
                                aBool ? std::to_string(flag).c_str() : "?");
    if (n > 0) AppendToLog(L"HALORA_PREVIEW_LOG", std::string(line, std::min<std::size_t>(n, sizeof line - 1)));
    return SystemsOwn<SetAttribute>(AddressOf(&RecordWindowAttribute))(window, attribute, value, size);
}

HRESULT WINAPI RecordThumbnail(HWND window, HBITMAP picture, DWORD flags) {
    RecordPreview("thumbnail", picture);
    return SystemsOwn<SetThumbnail>(AddressOf(&RecordThumbnail))(window, picture, flags);
}

HRESULT WINAPI RecordLivePreview(HWND window, HBITMAP picture, POINT* at, DWORD flags) {
    RecordPreview("live", picture);
    return SystemsOwn<SetLivePreview>(AddressOf(&RecordLivePreview))(window, picture, at, flags);
}

using LookUp = FARPROC(WINAPI*)(HMODULE, LPCSTR);
LookUp systemLookUp = nullptr;

// The program's look-ups: a recorded function is answered with its recorder.
FARPROC WINAPI LookUpRecorded(HMODULE module, LPCSTR name) {
    const FARPROC found = systemLookUp(module, name);
    // A name may really be an ordinal in pointer form, which strcmp must not follow. A function
    // the system lacks stays null, so the caller still takes its path for older systems.
    if (!found || IS_INTRESOURCE(name)) return found;
    for (Recorded& r : recorded)
        if (std::strcmp(name, r.function) == 0) {
            // Stored before the recorder is given out, so the recorder has a function to pass its
            // first call on to.
            r.system = AddressOf(found);
            return As<FARPROC>(r.recorder);
        }
    return found;
}

// Before the program runs: from then on what it hands these functions goes
// through the recorders, whatever part of it calls them.
const bool callsRecorded = [] {
    // Row 0 must stay the imported function, since it is the one patched here by index. This
    // initializer has to come after the table and systemLookUp, as variables in one source file
    // are initialized in the order they are defined.
    recorded[0].system = ReplaceImport(recorded[0].function, recorded[0].recorder);
    systemLookUp = As<LookUp>(ReplaceImport("GetProcAddress", AddressOf(&LookUpRecorded)));
    return recorded[0].system != 0 && systemLookUp != nullptr;
}();

}  // namespace

void ApplyDpiAwareness() {
    if (!EnvironmentSays(L"HALORA_DPI_AWARENESS", L"system")) return;
    using Function = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using Any = void (*)();
    // Looked up because older Windows versions lack it; there the call does nothing.
    const auto set = reinterpret_cast<Function>(
        reinterpret_cast<Any>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
    // Windows take the awareness their thread has when they are created, so this affects only
    // those made afterwards.
    if (set) set(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
}

namespace {
long live = 0;
}

// unique_any reports +1 when it takes a handle and -1 when it closes or releases one. Moves report
// nothing, so a handle counts once however often its owner changes.
void CountHandle(int delta) { live += delta; }
long LiveHandles() { return live; }

LRESULT PlayResolutionChange(HWND window, int from, int ppi) {
    // `from` matters at the first call only; later calls scale from the resolution the previous
    // one set.
    static int current = from;  // what the played system last gave the window
    RECT was{};
    GetWindowRect(window, &was);
    SIZE size{was.right - was.left, was.bottom - was.top};
    // The window may fill in its own size and answer nonzero. If it answers 0, the size is scaled
    // in proportion: 400 wide at 96 becomes 600 at 144.
    if (!SendMessageW(window, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(ppi), reinterpret_cast<LPARAM>(&size)))
        size = {MulDiv(was.right - was.left, ppi, current), MulDiv(was.bottom - was.top, ppi, current)};
    current = ppi;
    // Keeps the centre in place. From 100 to 500 the centre is 300, so a new width of 600 puts the
    // left edge at 0.
    const LONG x = (was.left + was.right) / 2 - size.cx / 2, y = (was.top + was.bottom) / 2 - size.cy / 2;
    RECT suggested{x, y, x + size.cx, y + size.cy};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(ppi, ppi), reinterpret_cast<LPARAM>(&suggested));
    return ppi;
}

}  // namespace forms::hooks
