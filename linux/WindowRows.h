#pragma once
// Puts the rows a tick changed straight into the strip's X window, with one
// PutImage request on the toolkit's own connection, beside the toolkit's
// paint path (which still serves exposures and the first showing). Only where
// the toolkit runs on X11 and the window's visual takes the picture's pixels
// as they are (32 bits a pixel, 8 bits a channel, least significant byte
// first); elsewhere For() gives nothing and the toolkit paints.

#include <cstdint>
#include <memory>
#include <vector>

#include "linux/ShownRows.h"

class QWindow;

namespace halora {

class WindowRows {
public:
    // Null when `window` cannot be put to directly.
    static std::unique_ptr<WindowRows> For(QWindow* window);
    ~WindowRows();
    WindowRows(const WindowRows&) = delete;
    WindowRows& operator=(const WindowRows&) = delete;

    // Puts `rows` of `picture` (`width` pixels a row, 0x00BBGGRR) at the same
    // rows of the window.
    void Put(const std::vector<std::uint32_t>& picture, int width, RowSpan rows);

private:
    struct Target;
    explicit WindowRows(std::unique_ptr<Target> target);

    std::unique_ptr<Target> target_;
    std::vector<std::uint32_t> buffer_;
};

}  // namespace halora
