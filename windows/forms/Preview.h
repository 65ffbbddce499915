#pragma once
// The picture the taskbar shows for a window: its thumbnail, when the
// pointer rests on the taskbar button or in the task switcher. Through the
// Desktop Window Manager (dwmapi, loaded when first wanted); where it is
// missing nothing is done.

#include <windows.h>

#include "windows/forms/Handle.h"

namespace forms {

// Tells the system that `window` hands it its thumbnail itself
// ("DwmSetIconicThumbnail function": DWMWA_FORCE_ICONIC_REPRESENTATION and
// DWMWA_HAS_ICONIC_BITMAP), so that it sends WM_DWMSENDICONICTHUMBNAIL, and
// that it has no live preview (DWMWA_DISALLOW_PEEK, "DWMWINDOWATTRIBUTE
// enumeration"): a live preview may be no larger than the window's client
// area ("DwmSetIconicLivePreviewBitmap function"), and the window that
// carries the taskbar button has none.
void HandPreviewsFrom(HWND window);

// The client area of `source` as a 32-bit top-down bitmap with opaque
// pixels, at most `maxWidth` by `maxHeight` (scaled down keeping its
// proportions, never up): as the screen shows it, or, while `source` is
// hidden, as the window paints it (WM_PRINTCLIENT), which is what it shows
// when it comes back. Empty where it cannot be had.
unique_hbitmap PictureOf(HWND source, int maxWidth, int maxHeight);

// The picture for `window`'s thumbnail.
void SetThumbnail(HWND window, HBITMAP picture);
// The pictures handed out are out of date: the system asks again when it
// next shows one.
void InvalidatePreviews(HWND window);

}  // namespace forms
