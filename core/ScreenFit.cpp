#include "core/ScreenFit.h"

#include <algorithm>

namespace core {

namespace {

bool Inside(const Rect& r, const Rect& area) {
    return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right && r.Bottom <= area.Bottom;
}

long long Overlap(const Rect& a, const Rect& b) {
    const long long w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const long long h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The least shift along one axis that puts [from, to) inside [low, high);
// a span longer than the range starts at its low end.
int Shift(int from, int to, int low, int high) {
    if (to - from > high - low || from < low) return low - from;
    if (to > high) return high - to;
    return 0;
}

// The work area as far as it lies on its screen: a desktop may report a work
// area that it has not yet shrunk with the screen.
Rect UsableArea(const Screen& s) {
    const Rect r{std::max(s.WorkArea.Left, s.Bounds.Left), std::max(s.WorkArea.Top, s.Bounds.Top),
                 std::min(s.WorkArea.Right, s.Bounds.Right), std::min(s.WorkArea.Bottom, s.Bounds.Bottom)};
    return r.Left < r.Right && r.Top < r.Bottom ? r : s.Bounds;
}

}  // namespace

Rect FitOnScreens(const Rect& window, const std::vector<Screen>& screens) {
    if (screens.empty()) return window;
    for (const Screen& s : screens)
        if (Inside(window, UsableArea(s))) return window;
    const Screen* target = nullptr;
    long long most = 0;
    for (const Screen& s : screens) {
        const long long shown = Overlap(window, s.Bounds);
        if (shown > most) {
            most = shown;
            target = &s;
        }
    }
    if (!target) {
        const auto primary = std::find_if(screens.begin(), screens.end(), [](const Screen& s) { return s.Primary; });
        target = primary != screens.end() ? &*primary : &screens.front();
    }
    const Rect area = UsableArea(*target);
    const int dx = Shift(window.Left, window.Right, area.Left, area.Right);
    const int dy = Shift(window.Top, window.Bottom, area.Top, area.Bottom);
    return {window.Left + dx, window.Top + dy, window.Right + dx, window.Bottom + dy};
}

}  // namespace core
