#pragma once
// The strip's picture and its way onto the screen. The core paints on a
// canvas in memory; the rows a tick changed go straight into the X window
// once the toolkit has painted it, where they can, else through the
// toolkit's repaint; a repaint shows the picture as it is, so the column
// survives a window passing over it.

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MemoryCanvas.h"
#include "linux/ShownRows.h"
#include "linux/WindowRows.h"

class QRect;
class QWidget;

namespace halora {

class StripPicture final : public QObject {
public:
    // The picture of `window`, `width` x `height` pixels.
    StripPicture(QWidget& window, int width, int height);
    ~StripPicture() override;

    core::MemoryCanvas& Canvas() { return picture_; }

    // Shows the rows that differ from what the screen has.
    void ShowChanges();
    // Paints `area` of the window from the picture: the window's paint event.
    void Paint(const QRect& area);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget& window_;
    core::MemoryCanvas picture_;
    std::vector<std::uint32_t> xrgb_;  // the picture as the toolkit paints it
    ShownRows shown_;
    // Where a tick's rows go once the toolkit has painted the strip; null
    // where they cannot go straight to the window.
    std::unique_ptr<WindowRows> direct_;
    bool painted_ = false, directTried_ = false;
};

}  // namespace halora
