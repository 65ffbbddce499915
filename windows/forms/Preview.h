#pragma once
// The picture the taskbar shows for a window: its thumbnail, when the
// pointer rests on the taskbar button or in the task switcher, and its live
// preview. Through the Desktop Window Manager (dwmapi, loaded when first
// wanted); where it is missing nothing is done.

#include <windows.h>

#include "windows/forms/Handle.h"

namespace forms {

// Tells the system that `window` hands it the pictures itself ("DwmSetIconic
// Thumbnail function": DWMWA_FORCE_ICONIC_REPRESENTATION and
// DWMWA_HAS_ICONIC_BITMAP), so that it sends WM_DWMSENDICONICTHUMBNAIL and
// WM_DWMSENDICONICLIVEPREVIEWBITMAP.
void HandPreviewsFrom(HWND window);

// The client area of `source` as the screen shows it, as a 32-bit
// top-down bitmap with opaque pixels, at most `maxWidth` by `maxHeight`
// (scaled down keeping its proportions, never up); empty where it cannot be
// read.
unique_hbitmap PictureOf(HWND source, int maxWidth, int maxHeight);

// The picture for `window`'s thumbnail, and for its live preview, shown
// `at` that offset from the window's top-left corner.
void SetThumbnail(HWND window, HBITMAP picture);
void SetLivePreview(HWND window, HBITMAP picture, POINT at);
// The pictures handed out are out of date: the system asks again when it
// next shows one.
void InvalidatePreviews(HWND window);

}  // namespace forms
