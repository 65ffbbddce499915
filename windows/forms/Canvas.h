#pragma once
// Drawing on a window: a pen and a brush colour, MoveTo/LineTo and FillRect
// with GDI's own rules (lines stop one pixel short of their end point, fills
// leave out the right and bottom edges, everything is clipped to the window).
//
// Outside a paint request the canvas borrows the window's device context at
// its first drawing call and gives it back when the current message has been
// handled; a window with a DC of its own (CS_OWNDC) keeps it instead, which
// spares the system work on every tick. The stock DC pen and brush are used,
// recoloured, so drawing creates no GDI object at all.

#include <windows.h>

#include "windows/forms/Handle.h"

namespace forms {

using TColor = COLORREF;  // 0x00BBGGRR

struct TRect {
    int Left, Top, Right, Bottom;
};

class TCanvas;

class TPen {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    friend class TCanvas;
    explicit TPen(TCanvas& canvas) : canvas_(canvas) {}
    TCanvas& canvas_;
    TColor color_ = 0x000000;
};

class TBrush {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor c);

private:
    friend class TCanvas;
    explicit TBrush(TCanvas& canvas) : canvas_(canvas) {}
    TCanvas& canvas_;
    TColor color_ = 0xFFFFFF;
};

class TCanvas {
public:
    explicit TCanvas(HWND window);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen{*this};
    TBrush Brush{*this};

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void FillRect(const TRect& r);

    // Draw into the DC of a paint request for the lifetime of the scope.
    class PaintScope {
    public:
        PaintScope(TCanvas& canvas, HDC dc);
        ~PaintScope();
        PaintScope(const PaintScope&) = delete;
        PaintScope& operator=(const PaintScope&) = delete;

    private:
        TCanvas& canvas_;
    };

    // Gives back a borrowed device context, unless the window keeps its own.
    void FreeHandle();

private:
    friend class TPen;
    friend class TBrush;

    // The DC to draw on; borrows the window's if there is none. Throws
    // EOutOfResources when the system cannot give one.
    HDC RequireHandle();
    void Prepare(HDC dc);
    void Release();
    void ApplyPen();
    void ApplyBrush();

    HWND window_;
    bool keep_;         // the window has a DC of its own
    HDC dc_ = nullptr;  // the DC in use: borrowed_ or a paint request's
    unique_window_dc borrowed_;
    unique_select_object penSelection_;
};

// Gives back every device context that a canvas borrowed.
void FreeDeviceContexts();

}  // namespace forms
