#pragma once
// The two builds the end-to-end tests run against, and everything in which
// they differ, in this one place. HALORA_E2E_BUILD chooses the build:
// "windows" (the default) runs Halora.exe under Wine, "linux" the native
// Qt build. Every test runs against both unless it says otherwise below.
//
//                      Windows (Halora.exe, Wine)      Linux (Qt)
//  X class             halora.exe                      Halora
//  title, taskbar      a hidden owner window that      the strip itself
//                      the strip is transient for
//  repaint             white with the frame; the       shows the kept picture;
//                      column comes back with ticks    the column stays
//  URL opener gets     https://kolmeta.ru/ (Wine's     https://kolmeta.ru
//                      shell adds the root path)
//  left drag           Wine's move loop follows the    the window manager moves
//                      pointer from the press          it from where the
//                                                      pointer is when it is
//                                                      asked (_NET_WM_MOVERESIZE);
//                                                      tests move the pointer
//                                                      once it has been asked
//  reference menus     probe.exe (Win32 menus)         tests/linux/probe (Qt)
//  box texts           read from the Win32 side        compared as pictures
//                                                      with the reference's box
//  Windows only        launcher show commands 3 and 7, the Win32 side (class
//                      names, styles, owner, enabled state), device-context
//                      failures, resolution from Wine's registry
//  Linux only          the icon on the strip, resolution from Xft.dpi,
//                      minimise and restore with the column kept

#include <string>
#include <vector>

namespace e2e {

enum class Build { Windows, Linux };

struct Platform {
    Build build;
    const char* name;
    const char* appClass;        // WM_CLASS class of the program's windows
    const char* referenceClass;  // ... and of the tool that draws the references
    bool titleOnStrip;
    bool repaintKeepsColumn;
    const char* openedAddress;
    bool win32Side;
    bool moveByWindowManager;
};

const Platform& Target();
inline bool OnWindows() { return Target().build == Build::Windows; }
inline bool OnLinux() { return Target().build == Build::Linux; }

}  // namespace e2e

// Skips the rest of a test on the other build, saying why.
#define E2E_WINDOWS_ONLY(why) \
    if (!::e2e::OnWindows()) GTEST_SKIP() << "Windows build only: " << why
#define E2E_LINUX_ONLY(why) \
    if (!::e2e::OnLinux()) GTEST_SKIP() << "Linux build only: " << why
