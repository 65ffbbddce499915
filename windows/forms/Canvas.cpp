/*
 * Draws lines and filled rectangles through GDI for code that knows only core::Canvas. Both
 * constructors select the stock DC pen once, so a new colour needs no new object. Drawing calls
 * fetch the DC through Dc(), which can throw.
 */
#include "windows/forms/Canvas.h"

#include "windows/forms/Classes.h"
#include "windows/forms/TestHooks.h"

namespace forms {

namespace {
const wchar_t NoDc[] = L"Error creating window device context";
}

TCanvas::TCanvas(HWND window) : window_(window), own_(BorrowDC(window)), dc_(own_.get()) {
    if (!dc_) throw EOutOfResources(NoDc);
    pen_ = SelectInto(dc_, GetStockObject(DC_PEN));
}

// Leaves own_ empty: the caller keeps the DC and must hold it for as long as this canvas draws.
TCanvas::TCanvas(HWND window, HDC dc) : window_(window), dc_(dc) {
    pen_ = SelectInto(dc_, GetStockObject(DC_PEN));
}

HDC TCanvas::Dc() const {
    if (hooks::FailDrawing()) throw EOutOfResources(NoDc);
    return dc_;
}

void TCanvas::SetPenColor(TColor c) { SetDCPenColor(dc_, c); }

void TCanvas::SetBrushColor(TColor c) { SetDCBrushColor(dc_, c); }

void TCanvas::MoveTo(int x, int y) { MoveToEx(Dc(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) { ::LineTo(Dc(), x, y); }

void TCanvas::FillRect(const core::Rect& r) {
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ::FillRect(Dc(), &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

int TCanvas::ClientWidth() const {
    RECT rc{};
    GetClientRect(window_, &rc);
    // A client rectangle starts at 0, 0, so its right edge is the width.
    return rc.right;
}

int TCanvas::ClientHeight() const {
    RECT rc{};
    GetClientRect(window_, &rc);
    return rc.bottom;
}

}  // namespace forms
