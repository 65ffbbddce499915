#pragma once
// The screen's resolution as a window sees it, and a height designed at 96
// pixels per inch at another resolution.

#include <windows.h>

namespace forms {

// The client height `designHeight`, designed at 96 pixels per inch, at `ppi`
// pixels per inch: unchanged from 95 to 103; otherwise scaled by the height
// of "0" in the font `fontName` (`fontHeight` pixels high at 96, where "0" is
// `designTextHeight` high) at that resolution (the core's rule).
int ScaledClientHeight(int designHeight, const wchar_t* fontName, int fontHeight, int designTextHeight, int ppi);

// The system's resolution, the one of all the screens for a program aware of
// one resolution: where a window starts before it knows its monitor's.
int SystemPixelsPerInch();

// The resolution of the monitor that `window` is on, as the system scales it
// for a program aware of each monitor's own (Windows 10 version 1607 and
// later); on older systems, the one resolution of all the screens.
int PixelsPerInchOf(HWND window);

// Whether `window` follows its own monitor's resolution (per-monitor aware,
// Windows 10 version 1607 and later). Windows sends WM_DPICHANGED also to a
// window aware of one resolution for all the screens, which is to ignore it
// ("WM_DPICHANGED message"): Windows 8.1 and Windows 10 before version 1703
// make Halora's windows so.
bool FollowsItsMonitor(HWND window);

}  // namespace forms
