/*
 * Sends rows of the picture to an X window over the toolkit's connection. For() checks once that
 * the window's pixel layout is one the picture can be copied or swapped into, and creates the
 * graphics context that the object keeps for its lifetime. Put() then needs no further checks: it
 * fills a reused buffer and sends one image request.
 */
#include "linux/WindowRows.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

#include "linux/Pixels.h"

namespace halora {

struct WindowRows::Target {
    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_gcontext_t gc;
    std::uint8_t depth;
    bool swapRedBlue;  // the visual keeps red in the third byte, the picture in the first
};

namespace {

// Walks the screens, their depths and the visuals of each. The result points into the connection's
// setup data, so it is not freed and lives as long as the connection.
const xcb_visualtype_t* VisualOf(const xcb_setup_t* setup, xcb_visualid_t id, std::uint8_t depth) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != depth) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == id) return v.data;
        }
    return nullptr;
}

// Bits a pixel takes in an image, padding included, so it can exceed the depth: 24-bit pixels may
// take 32. An unlisted depth gives 0, which fails the caller's test.
std::uint8_t BitsPerPixel(const xcb_setup_t* setup, std::uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
}

}  // namespace

std::unique_ptr<WindowRows> WindowRows::For(QWindow* window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The X11 interface is null when the toolkit runs on another platform, such as Wayland.
    if (!x11 || !window) return nullptr;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    // One round trip, once: the window's depth and visual.
    const auto geometryCookie = xcb_get_geometry(c, id);
    const auto attributesCookie = xcb_get_window_attributes(c, id);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    std::unique_ptr<Target> target;
    if (geometry && attributes) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const xcb_visualtype_t* v = VisualOf(setup, attributes->visual, geometry->depth);
        const bool bytes = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                           BitsPerPixel(setup, geometry->depth) == 32 && v &&
                           v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->green_mask == 0x00FF00;
        const bool rgb = bytes && v->red_mask == 0xFF0000 && v->blue_mask == 0x0000FF;
        const bool bgr = bytes && v->red_mask == 0x0000FF && v->blue_mask == 0xFF0000;
        // The context id stays 0 until the window is accepted, so a refused window leaves nothing
        // to release on the server.
        if (rgb || bgr) target.reset(new Target{c, id, 0, geometry->depth, rgb});
    }
    // xcb hands replies over to the caller to free; a failed request gives null, which free
    // accepts.
    std::free(geometry);
    std::free(attributes);
    if (!target) return nullptr;
    target->gc = xcb_generate_id(c);
    xcb_create_gc(c, target->gc, id, 0, nullptr);
    return std::unique_ptr<WindowRows>(new WindowRows(std::move(target)));
}

WindowRows::WindowRows(std::unique_ptr<Target> target) : target_(std::move(target)) {}

WindowRows::~WindowRows() {
    // Without the application object its connection can no longer be used.
    if (qGuiApp) xcb_free_gc(target_->connection, target_->gc);
}

void WindowRows::Put(const std::vector<std::uint32_t>& picture, int width, RowSpan rows) {
    const auto from = static_cast<std::size_t>(rows.First) * static_cast<std::size_t>(width);
    const auto count = static_cast<std::size_t>(rows.End - rows.First) * static_cast<std::size_t>(width);
    // Only grows, to a whole picture's size, so later calls with that picture size do not
    // allocate.
    if (buffer_.size() < picture.size()) buffer_.resize(picture.size());
    // Swapping turns 0x00332211 into 0x00112233. The rows land at the buffer's start, not at their
    // place in the picture.
    if (target_->swapRedBlue)
        ToXrgb(picture.data() + from, count, buffer_.data());
    else
        std::copy_n(picture.data() + from, count, buffer_.data());
    // Rows {3, 8} at width 10 start at pixel 30 and send 50 pixels, 200 bytes, to y = 3.
    xcb_put_image(target_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, target_->window, target_->gc,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows.End - rows.First), 0,
                  static_cast<std::int16_t>(rows.First), 0, target_->depth, static_cast<std::uint32_t>(count * 4),
                  reinterpret_cast<const std::uint8_t*>(buffer_.data()));
    // xcb queues requests; without the flush the rows could wait for later traffic.
    xcb_flush(target_->connection);
}

}  // namespace halora
