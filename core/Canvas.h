#pragma once
// What the painter needs of a drawing surface. Coordinates are client pixels,
// origin top-left; lines and rectangles stop one pixel short of their end
// point, and anything outside 0 <= x < width, 0 <= y < height is clipped.

#include <cstdint>

namespace core {

// 0x00BBGGRR: red in the low byte, blue in the high one.
using Color = std::uint32_t;

constexpr Color Rgb(unsigned r, unsigned g, unsigned b) {
    return static_cast<Color>(r | (g << 8) | (b << 16));
}

struct Rect {
    int Left, Top, Right, Bottom;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void SetPenColor(Color c) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;  // vertical or horizontal only
    virtual void SetBrushColor(Color c) = 0;
    virtual void FillRect(const Rect& r) = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
};

}  // namespace core
