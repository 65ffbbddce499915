#pragma once
// The desktop of a run. By default a private Xvfb with openbox (Session);
// HALORA_E2E_DESKTOP chooses another one for the whole run:
//   xephyr  Xephyr -resizeable at 1600 x 1200 inside an Xvfb of its own, with
//           openbox: a screen whose size tests change with xrandr
//   mutter  GNOME's compositor, headless at 1920 x 1080, in a D-Bus session
//           of its own; X programs go to its XWayland
//   weston  weston on its X11 back end inside an Xvfb of its own (the host),
//           with XWayland: input on the host reaches the compositor as a
//           real pointer and keyboard, and the host shows its output
// ctest runs these in a mount and network namespace of their own
// (private-x11.sh), so that no two runs share an X or Wayland socket.

#include <string>

namespace e2e {

enum class DesktopKind { Openbox, Xephyr, Mutter, Weston };

DesktopKind Desktop();

// The harness runs on the X server that scripts/with-display.sh starts for
// it (main() asks for the one each desktop needs). StartDesktop starts a
// compositor (mutter, weston), points DISPLAY, XAUTHORITY and
// XDG_RUNTIME_DIR of the harness and of what it starts at it, and returns
// the X display's name. Throws if it does not come up.
std::string StartDesktop(const std::string& workDir);
void StopDesktop();

// The compositor's Wayland display name (mutter, weston).
std::string WaylandDisplay();
// weston: the X display that shows the compositor and takes its input.
std::string HostDisplay();

}  // namespace e2e

// Skips the rest of a test on any other desktop.
#define E2E_DESKTOP_ONLY(kind, name) \
    if (::e2e::Desktop() != (kind)) GTEST_SKIP() << "runs on " name " only (HALORA_E2E_DESKTOP=" name ")"
