#pragma once
// Failures that tests can inject into the layer, and what it hands the
// system. Only the test build (HALORA_TEST_HOOKS, library forms_hooks) has
// them; in the shipped program each is an empty inline, every request goes
// straight to the system and nothing is read from the environment. This
// header and its source include nothing of the layer.
//
//   HALORA_FAIL_TIMER=N  the N-th start of a timer in the process fails
//   HALORA_FAIL_DC=N     the N-th drawing call outside a paint request finds
//                        the window without a device context
//   HALORA_FAIL_WINDOW=N the N-th window the layer creates is not created
//   HALORA_NO_SEARCH_SYSTEM32=1  the loader is that of Windows 7 without
//                        update KB2533623: kernel32 has no AddDllDirectory,
//                        and a library loaded with a LOAD_LIBRARY_SEARCH_*
//                        flag fails (ERROR_INVALID_PARAMETER)
//   HALORA_LOADER_LOG=F  every system library the layer loads is written to
//                        the file F (a Windows path), a line each, as the
//                        hook hands it to LoadLibraryExW:  flags=0x.. file=...
//   HALORA_DPI_AWARENESS=system  the program's windows are made aware of
//                        one resolution for all the screens, as Windows 8.1
//                        and Windows 10 before version 1703 make them
//
// What the program hands these system functions is written down as they
// receive it: before the program runs, its import of the first and its
// look-ups of the others are pointed at recorders that pass each call on.
// Each file F (a Windows path) gets a line a call:
//   HALORA_RESTART_LOG=F RegisterApplicationRestart, and what it answered:
//                          restart flags=N command=none|"..." result=0x..
//   HALORA_SHELL_LOG=F   ShellExecuteA:  owner=0x.. show=N file=...
//   HALORA_PREVIEW_LOG=F DwmSetWindowAttribute (the value ? unless it is
//                        as large as a BOOL):
//                          window=0x.. attribute=N size=S value=V
//                        DwmSetIconicThumbnail (kind=thumbnail) and
//                        DwmSetIconicLivePreviewBitmap (kind=live):
//                          kind=... width=W height=H pixels=...
//                        (each pixel 8 hex digits, 0xAARRGGBB, rows top down)
//
// The test build also counts the handles the layer holds, so that a long run
// can show that none leaks; and a form or the application's window that is
// sent ResolutionChangeRequest with a resolution R as wParam goes through
// what Windows does when the resolution of the window's monitor becomes R
// (Wine never does it): it is asked for its size at R (WM_GETDPISCALEDSIZE;
// a window that does not answer is scaled in proportion from the resolution
// it had) and then told of the change (WM_DPICHANGED) with that size about
// its old centre; it answers the request with R once it has been told.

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
bool WithoutSearchFlags();
// Loads `file` with `flags` (LoadLibraryExW), written down as it is handed over.
HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags);
bool FailWindowCreation();
// Before the first window: the awareness that HALORA_DPI_AWARENESS names.
void ApplyDpiAwareness();
// Every handle the layer holds, counted as it is taken and given back.
void CountHandle(int delta);
long LiveHandles();
constexpr UINT ResolutionChangeRequest = WM_APP + 0x100;
constexpr bool IsResolutionChangeRequest(UINT msg) { return msg == ResolutionChangeRequest; }
// `from`: the window's resolution as the form reads it, where the played
// system starts from.
LRESULT PlayResolutionChange(HWND window, int from, int ppi);
#else
constexpr bool FailTimerStart() { return false; }
constexpr bool FailDrawing() { return false; }
struct PaintRequest {};
constexpr bool WithoutSearchFlags() { return false; }
inline HMODULE LoadLibraryWith(const wchar_t* file, DWORD flags) { return LoadLibraryExW(file, nullptr, flags); }
constexpr bool FailWindowCreation() { return false; }
inline void ApplyDpiAwareness() {}
inline void CountHandle(int) {}
constexpr bool IsResolutionChangeRequest(UINT) { return false; }
inline LRESULT PlayResolutionChange(HWND, int, int) { return 0; }
#endif

}  // namespace forms::hooks
