// The floor: the strip's visible job done by hand on bare xcb, to measure the
// Linux build against. A 14 x 400 window at the middle of the screen, placed
// by the window manager without decorations and above the others, the same
// pictures from the same core, a tick at the same spacing (Windows' spacing
// of a 50 ms timer, 62.5 ms; --plain: every 50 ms), and only the rows a tick
// changed put with one xcb_put_image. Exposures put the whole picture.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Content.h"
#include "core/Cycle.h"
#include "core/MemoryCanvas.h"
#include "core/Painter.h"
#include "core/TickSpacing.h"
#include "linux/Pixels.h"
#include "linux/ShownRows.h"

namespace {

core::Micros Now() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The timer the core sees: restarting it starts the grid afresh.
struct GridTicks final : core::TickSource {
    core::TickSpacing grid;
    core::Micros clockTick = core::TimerClockTick;
    bool on = false;
    std::uint32_t Interval() const override { return 50; }
    bool Enabled() const override { return on; }
    void SetEnabled(bool enable) override {
        if (enable && !on) grid.Start(Now(), 50, clockTick);
        on = enable;
    }
};

}  // namespace

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

int main(int argc, char** argv) {
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    constexpr int W = 14, H = 400;
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {s->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    const auto x = static_cast<std::int16_t>((s->width_in_pixels - W) / 2),
               y = static_cast<std::int16_t>((s->height_in_pixels - H) / 2);
    xcb_create_window(c, s->root_depth, w, s->root, x, y, W, H, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_NORMAL_HINTS: where, and that size only; no decorations; above.
    const std::uint32_t hints[18] = {1 | 2 | 16 | 32, 0, 0, 0, 0, W, H, W, H};
    const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
    const xcb_atom_t above = Atom(c, "_NET_WM_STATE_ABOVE");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_MOTIF_WM_HINTS"), Atom(c, "_MOTIF_WM_HINTS"), 32, 5,
                        motif);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &above);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, w, 0, nullptr);
    xcb_map_window(c, w);

    core::MemoryCanvas picture(W, H);
    halora::ShownRows shown(W);
    std::vector<std::uint32_t> out(picture.Pixels().size());
    // Rows [first, end) to the window, as 0x00RRGGBB (the root visual of a
    // 24-bit TrueColor screen).
    auto put = [&](halora::RowSpan rows) {
        const auto& px = picture.Pixels();
        const std::size_t from = static_cast<std::size_t>(rows.First) * W;
        const std::size_t n = static_cast<std::size_t>(rows.End - rows.First) * W;
        halora::ToXrgb(px.data() + from, n, out.data());
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, gc, W, static_cast<std::uint16_t>(rows.End - rows.First), 0,
                      static_cast<std::int16_t>(rows.First), 0, s->root_depth, static_cast<std::uint32_t>(n * 4),
                      reinterpret_cast<const std::uint8_t*>(out.data()));
        xcb_flush(c);
    };
    core::PaintFrame(picture);
    shown.Take(picture.Pixels());
    GridTicks ticks;
    if (plain) ticks.clockTick = 1000;
    core::Cycle breath;
    breath.Begin(ticks);
    xcb_flush(c);

    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_EXPOSE) put({0, H});
            std::free(e);
        }
        if (xcb_connection_has_error(c)) return 0;
        const core::Micros wait = ticks.grid.Due() - Now();
        if (wait > 0 && poll(&fd, 1, static_cast<int>((wait + 999) / 1000)) != 0) continue;
        if (ticks.grid.Due() > Now()) continue;
        ticks.grid.Ticked(Now());
        core::TickAndPaint(breath, ticks, core::StartPeriod, picture, [&] {
            const halora::RowSpan rows = shown.Take(picture.Pixels());
            if (!rows.Empty()) put(rows);
        });
    }
}
