#include "linux/StripPicture.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "linux/Pixels.h"

namespace halora {

StripPicture::StripPicture(QWidget& window, int width, int height)
    : window_(window), picture_(width, height), shown_(width) {}

StripPicture::~StripPicture() = default;

// Straight in the window once the toolkit has painted it, where that can be
// done; else through the toolkit's repaint.
void StripPicture::ShowChanges() {
    const RowSpan rows = shown_.Take(picture_.Pixels());
    if (rows.Empty()) return;
    QWindow* window = window_.windowHandle();
    if (painted_ && !directTried_ && window) {
        directTried_ = true;
        direct_ = WindowRows::For(window);
        if (direct_) window->installEventFilter(this);
    }
    if (direct_ && window->isExposed())
        direct_->Put(picture_.Pixels(), picture_.ClientWidth(), rows);
    else
        window_.update(0, rows.First, window_.width(), rows.End - rows.First);
}

// The toolkit answers an exposure from the picture it painted last, which
// the rows put straight to the window have outdated: it paints the strip
// afresh instead.
bool StripPicture::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && watched == window_.windowHandle()) window_.update();
    return QObject::eventFilter(watched, e);
}

void StripPicture::Paint(const QRect& area) {
    painted_ = true;
    // The area's rows in the toolkit's own 32-bit RGB, which it copies as
    // they are (other formats it converts, spreading big areas over threads).
    const int w = picture_.ClientWidth(), h = picture_.ClientHeight();
    const QRect rows = area.intersected(window_.rect());
    xrgb_.resize(picture_.Pixels().size());
    const auto width = static_cast<std::size_t>(w), first = static_cast<std::size_t>(rows.top()) * width;
    ToXrgb(picture_.Pixels().data() + first, static_cast<std::size_t>(rows.height()) * width, xrgb_.data() + first);
    const QImage image(reinterpret_cast<const uchar*>(xrgb_.data()), w, h, static_cast<qsizetype>(w) * 4,
                       QImage::Format_RGB32);
    QPainter painter(&window_);
    painter.drawImage(rows, image, rows);
}

}  // namespace halora
