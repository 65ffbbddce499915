/*
 * Draws into an array of colours stored row by row. Lines and rectangles both end in Fill, which
 * clips them, so drawing may run past the edges, while Index throws for a pixel outside.
 */
#include "core/MemoryCanvas.h"

#include <algorithm>
#include <stdexcept>

namespace core {

// A negative size gives no pixels; width_ and height_ keep it, and Fill then finds nothing to
// paint.
MemoryCanvas::MemoryCanvas(int width, int height, Color background)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), background) {}

std::size_t MemoryCanvas::Index(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) throw std::out_of_range("pixel outside the canvas");
    return static_cast<std::size_t>(y) * width_ + x;
}

void MemoryCanvas::MoveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void MemoryCanvas::LineTo(int x, int y) {
    const long long x0 = penX_, y0 = penY_;
    if (x == x0) {
        // Covers the start pixel and stops one short of the end, either way.
        if (y >= y0) Fill(x0, y0, x0 + 1, y, pen_);
        else Fill(x0, static_cast<long long>(y) + 1, x0 + 1, y0 + 1, pen_);
    } else if (y == y0) {
        // Going left from 5 to 2 fills columns 3, 4 and 5.
        if (x >= x0) Fill(x0, y0, x, y0 + 1, pen_);
        else Fill(static_cast<long long>(x) + 1, y0, x0 + 1, y0 + 1, pen_);
    } else {
        // Thrown before the pen moves, so a refused line leaves the position as it was.
        throw std::invalid_argument("MemoryCanvas draws vertical and horizontal lines only");
    }
    penX_ = x;
    penY_ = y;
}

void MemoryCanvas::FillRect(const Rect& r) { Fill(r.Left, r.Top, r.Right, r.Bottom, brush_); }

void MemoryCanvas::Fill(long long x0, long long y0, long long x1, long long y1, Color c) {
    x0 = std::max(x0, 0LL);
    y0 = std::max(y0, 0LL);
    x1 = std::min(x1, static_cast<long long>(width_));
    y1 = std::min(y1, static_cast<long long>(height_));
    // Must come before the casts below: a negative width would turn into a huge unsigned count.
    if (x0 >= x1 || y0 >= y1) return;
    const auto w = static_cast<std::size_t>(x1 - x0);
    Color* row = pixels_.data() + static_cast<std::size_t>(y0 * width_ + x0);
    for (long long y = y0; y < y1; ++y, row += width_) std::fill_n(row, w, c);
}

}  // namespace core
