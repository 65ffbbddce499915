#pragma once
// Where a window belongs after the screens have changed (a new resolution, a
// screen added or removed, a panel that takes another part of the screen).

#include <vector>

#include "core/Canvas.h"

namespace core {

struct Screen {
    Rect Bounds;    // the whole screen, in desktop coordinates
    Rect WorkArea;  // what panels and docks leave of it (only its part on the screen counts)
    bool Primary = false;
};

// A window wholly inside the work area of some screen stays where it is.
// Any other moves by the least distance into the work area of the screen
// that shows most of it, or of the primary screen when none shows any of it;
// a window larger than that work area keeps its top-left corner in it.
// With no screens at all the window stays.
Rect FitOnScreens(const Rect& window, const std::vector<Screen>& screens);

}  // namespace core
