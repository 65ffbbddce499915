#pragma once
// A canvas in memory: W x H colours, white to start with, drawn with the same
// rules as the window (end-exclusive lines and fills, clipping, no blending),
// so that it holds the same pixels as the window after the same calls.

#include <vector>

#include "core/Canvas.h"

namespace core {

class MemoryCanvas final : public Canvas {
public:
    MemoryCanvas(int width, int height, Color background = 0xFFFFFF);

    void SetPenColor(Color c) override { pen_ = c; }
    void MoveTo(int x, int y) override;
    // Throws std::invalid_argument for a slanted line; the painter draws none.
    void LineTo(int x, int y) override;
    void SetBrushColor(Color c) override { brush_ = c; }
    void FillRect(const Rect& r) override;
    int ClientWidth() const override { return width_; }
    int ClientHeight() const override { return height_; }

    Color Pixel(int x, int y) const { return pixels_.at(Index(x, y)); }
    const std::vector<Color>& Pixels() const { return pixels_; }

private:
    std::size_t Index(int x, int y) const;
    // Fills [x0, x1) x [y0, y1), clipped, in 64-bit so any int is safe.
    void Fill(long long x0, long long y0, long long x1, long long y1, Color c);

    int width_, height_;
    std::vector<Color> pixels_;
    Color pen_ = 0, brush_ = 0xFFFFFF;
    int penX_ = 0, penY_ = 0;
};

}  // namespace core
