#include "windows/forms/Canvas.h"

#include <algorithm>
#include <vector>

#include "windows/forms/Classes.h"
#include "windows/forms/TestHooks.h"

namespace forms {

namespace {
std::vector<TCanvas*>& Canvases() {
    static std::vector<TCanvas*> all;
    return all;
}
}  // namespace

void FreeDeviceContexts() {
    for (TCanvas* c : Canvases()) c->FreeHandle();
}

void TPen::SetColor(TColor c) {
    color_ = c;
    canvas_.ApplyPen();
}

void TBrush::SetColor(TColor c) {
    color_ = c;
    canvas_.ApplyBrush();
}

TCanvas::TCanvas(HWND window)
    : window_(window), keep_((GetClassLongPtrW(window, GCL_STYLE) & CS_OWNDC) != 0) {
    Canvases().push_back(this);
}

TCanvas::~TCanvas() {
    Release();
    auto& all = Canvases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TCanvas::FreeHandle() {
    if (!keep_) Release();
}

void TCanvas::Release() {
    if (!borrowed_) return;
    penSelection_.reset();
    borrowed_.reset();
    dc_ = nullptr;
}

HDC TCanvas::RequireHandle() {
    if (dc_) return dc_;
    unique_window_dc dc = hooks::FailWindowDC() ? unique_window_dc() : BorrowDC(window_);
    if (!dc) throw EOutOfResources(L"Error creating window device context");
    borrowed_ = std::move(dc);
    Prepare(borrowed_.get());
    return dc_;
}

void TCanvas::Prepare(HDC dc) {
    dc_ = dc;
    // The old selection goes back before the new one is made: with a DC of
    // the window's own, both are the same DC.
    penSelection_.reset();
    penSelection_ = SelectInto(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, Pen.color_);
    SetDCBrushColor(dc, Brush.color_);
}

void TCanvas::ApplyPen() {
    if (dc_) SetDCPenColor(dc_, Pen.color_);
}

void TCanvas::ApplyBrush() {
    if (dc_) SetDCBrushColor(dc_, Brush.color_);
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(RequireHandle(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) { ::LineTo(RequireHandle(), x, y); }

void TCanvas::FillRect(const TRect& r) {
    const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    ::FillRect(RequireHandle(), &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

TCanvas::PaintScope::PaintScope(TCanvas& canvas, HDC dc) : canvas_(canvas) {
    canvas_.FreeHandle();
    canvas_.Prepare(dc);
}

TCanvas::PaintScope::~PaintScope() {
    canvas_.penSelection_.reset();
    canvas_.dc_ = nullptr;
    if (canvas_.borrowed_) canvas_.Prepare(canvas_.borrowed_.get());
}

}  // namespace forms
