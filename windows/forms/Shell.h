#pragma once
// The shell's "open" action, for an address that the default browser shows.

#include <windows.h>

namespace forms {

// Hands `url` (UTF-8, ASCII in practice) to the shell's "open" action with
// `owner` as the window that anything the shell has to say belongs to, and
// `showCommand` for the window of a program the shell starts. The shell and
// COM are loaded the first time: linked at start they would cost every run
// about 1 MB of memory for a command most runs never use.
void OpenUrl(HWND owner, const char* url, int showCommand = SW_SHOWNORMAL);

}  // namespace forms
