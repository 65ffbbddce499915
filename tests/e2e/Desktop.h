#pragma once
// The desktop of a run. By default a private Xvfb with openbox (Session);
// HALORA_E2E_DESKTOP chooses another one for the whole run:
//   xephyr        Xephyr -resizeable at 1600 x 1200 inside an Xvfb of its
//                 own, with openbox: a screen whose size tests change
//   mutter        GNOME's compositor, headless at 1920 x 1080, in a D-Bus
//                 session of its own; X programs go to its XWayland
//   weston        weston on its X11 back end inside an Xvfb of its own (the
//                 host), with XWayland: input on the host reaches the
//                 compositor as a real pointer and keyboard, and the host
//                 shows its output
//   xfwm4         Xfce's window manager on an Xvfb, in a D-Bus session and
//                 a home folder of its own
//   kwin_x11      KDE's window manager on an Xvfb, the same way
//   kwin_wayland  KDE's compositor on its X11 back end inside a host Xvfb,
//                 as weston, with XWayland
//   sway          sway as an unprivileged user on its X11 back end inside a
//                 host Xvfb, with XWayland
// ctest runs these in a mount and network namespace of their own
// (private-x11.sh), so that no two runs share an X or Wayland socket.

#include <string>
#include <vector>

namespace e2e {

enum class DesktopKind { Openbox, Xephyr, Mutter, Weston, Xfwm4, KWinX11, KWinWayland, Sway };

DesktopKind Desktop();
// Its name in HALORA_E2E_DESKTOP.
const char* DesktopName();

// The private X servers the harness runs on, outermost first, as options of
// scripts/with-display.sh (main() runs the harness through it); none for a
// compositor that brings its own XWayland without a host (mutter).
std::vector<std::vector<std::string>> DisplayServers();

// Starts what runs on those servers besides the harness (a window manager,
// a compositor), points DISPLAY, XAUTHORITY and XDG_RUNTIME_DIR of the
// harness and of what it starts at it, and returns the X display's name.
// Throws if it does not come up. Nothing to start for openbox and Xephyr
// (scripts/with-display.sh starts their window manager).
std::string StartDesktop(const std::string& workDir);
void StopDesktop();

// The compositor's Wayland display name (mutter, weston, kwin_wayland, sway).
std::string WaylandDisplay();
// A compositor nested in an X display (weston, kwin_wayland, sway): that
// display, which shows the compositor and takes its input; else "".
std::string HostDisplay();

}  // namespace e2e

// Skips the rest of a test on any other desktop.
#define E2E_DESKTOP_ONLY(kind, name) \
    if (::e2e::Desktop() != (kind)) GTEST_SKIP() << "runs on " name " only (HALORA_E2E_DESKTOP=" name ")"
