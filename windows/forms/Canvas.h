#pragma once
// Drawing on a window whose class keeps a device context of its own
// (CS_OWNDC): the canvas takes that DC when it is made and draws on it for
// the window's whole life, a paint request included (BeginPaint hands out the
// same DC). Lines and fills follow GDI's own rules (lines stop one pixel
// short of their end point, fills leave out the right and bottom edges,
// everything is clipped to the window). The stock DC pen and brush are used,
// recoloured, so drawing creates no GDI object at all.

#include <windows.h>

#include "core/Canvas.h"
#include "windows/forms/Handle.h"

namespace forms {

using TColor = core::Color;  // 0x00BBGGRR, as COLORREF

class TCanvas final : public core::Canvas {
public:
    // Throws EOutOfResources when the system gives the window no DC.
    explicit TCanvas(HWND window);
    // Drawing on `dc`, which the caller holds, as on the client area of
    // `window` (its size): the window painting itself into another DC.
    TCanvas(HWND window, HDC dc);

    void SetPenColor(TColor c) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetBrushColor(TColor c) override;
    void FillRect(const core::Rect& r) override;
    int ClientWidth() const override;
    int ClientHeight() const override;

private:
    // The DC for one drawing call; in the test build it may be missing, as
    // HALORA_FAIL_DC says.
    HDC Dc() const;

    HWND window_;
    unique_window_dc own_;      // the window's DC, when the canvas took it
    HDC dc_;                    // what it draws on
    unique_select_object pen_;  // the stock DC pen, selected once
};

}  // namespace forms
