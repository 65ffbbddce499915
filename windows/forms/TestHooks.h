#pragma once
// Failures that tests can inject into the layer, and what it hands the shell.
// Only the test build (HALORA_TEST_HOOKS, library forms_hooks) has them; in
// the shipped program each is an empty inline, every request goes straight
// to the system and nothing is read from the environment. This header and
// its source include nothing of the layer.
//
//   HALORA_FAIL_TIMER=N  the N-th start of a timer in the process fails
//   HALORA_FAIL_DC=N     the N-th drawing call outside a paint request finds
//                        the window without a device context
//   HALORA_SHELL_LOG=F   every request to the shell is written to the file F
//                        (a Windows path), a line each:
//                          owner=0x.. show=N file=...
//   HALORA_NO_SEARCH_SYSTEM32=1  the loader is that of Windows 7 without
//                        update KB2533623: kernel32 has no AddDllDirectory,
//                        and a library loaded with a LOAD_LIBRARY_SEARCH_*
//                        flag fails (ERROR_INVALID_PARAMETER)
//   HALORA_LOADER_LOG=F  every system library the layer loads is written to
//                        the file F, a line each:  flags=0x.. file=...
//   HALORA_FAIL_WINDOW=N the N-th window the layer creates is not created
//   HALORA_RESTART_LOG=F the program's registration for a restart is written
//                        to the file F, a line:  restart flags=N command=...
//   HALORA_PREVIEW_LOG=F every window attribute set for the taskbar's
//                        pictures and every picture handed to it is written
//                        to the file F, a line each:
//                          attribute=N value=V
//                          kind=thumbnail width=W height=H pixels=...
//                        (each pixel 8 hex digits, 0xAARRGGBB, rows top down)
//   HALORA_DPI_AWARENESS=system  the program's windows are made aware of
//                        one resolution for all the screens, as Windows 8.1
//                        and Windows 10 before version 1703 make them
//
// The test build also counts the handles the layer holds, so that a long run
// can show that none leaks; and a form or the application's window that is
// sent ResolutionChangeRequest with a resolution R as wParam goes through what Windows does when the
// resolution of the window's monitor becomes R (Wine never does it): it is
// asked for its size at R (WM_GETDPISCALEDSIZE; a window that does not answer
// is scaled in proportion from the resolution it had) and then told of the
// change (WM_DPICHANGED) with that size about its old centre.

#include <windows.h>

namespace forms::hooks {

#ifdef HALORA_TEST_HOOKS
bool FailTimerStart();
bool FailDrawing();
// Drawing calls while one lives belong to a paint request.
struct PaintRequest {
    PaintRequest();
    ~PaintRequest();
    PaintRequest(const PaintRequest&) = delete;
    PaintRequest& operator=(const PaintRequest&) = delete;
};
void RecordShellRequest(HWND owner, const char* file, int showCommand);
bool WithoutSearchFlags();
HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags);
bool FailWindowCreation();
void RecordRestartRegistration(const wchar_t* commandLine, DWORD flags);
void RecordPreview(const char* kind, HBITMAP picture);
void RecordWindowAttribute(DWORD attribute, BOOL value);
// Before the first window: the awareness that HALORA_DPI_AWARENESS names.
void ApplyDpiAwareness();
// Every handle the layer holds, counted as it is taken and given back.
void CountHandle(int delta);
long LiveHandles();
constexpr UINT ResolutionChangeRequest = WM_APP + 0x100;
constexpr bool IsResolutionChangeRequest(UINT msg) { return msg == ResolutionChangeRequest; }
// `from`: the window's resolution as the form reads it, where the played
// system starts from.
void PlayResolutionChange(HWND window, int from, int ppi);
#else
constexpr bool FailTimerStart() { return false; }
constexpr bool FailDrawing() { return false; }
struct PaintRequest {};
inline void RecordShellRequest(HWND, const char*, int) {}
constexpr bool WithoutSearchFlags() { return false; }
inline HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags) { return LoadLibraryExW(file, nullptr, flags); }
constexpr bool FailWindowCreation() { return false; }
inline void RecordRestartRegistration(const wchar_t*, DWORD) {}
inline void RecordPreview(const char*, HBITMAP) {}
inline void RecordWindowAttribute(DWORD, BOOL) {}
inline void ApplyDpiAwareness() {}
inline void CountHandle(int) {}
constexpr bool IsResolutionChangeRequest(UINT) { return false; }
inline void PlayResolutionChange(HWND, int, int) {}
#endif

}  // namespace forms::hooks
