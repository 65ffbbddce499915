#pragma once
// A function of a system library that not every Windows has, or that most
// runs never need: looked up when first wanted instead of linked.

#include <windows.h>

#include "windows/forms/TestHooks.h"

namespace forms {

// `library` from the system folder only. LOAD_LIBRARY_SEARCH_SYSTEM32 needs
// Windows 8 or Windows 7 with update KB2533623; without it the call fails
// ("LoadLibraryExW function"), and the library is loaded by its full path in
// the system folder instead.
inline HMODULE LoadSystemLibrary(const wchar_t* library) {
    const HMODULE searched =
        hooks::FailSystemFolderSearch() ? nullptr : LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (searched) return searched;
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder + 1 + lstrlenW(library) >= MAX_PATH) return nullptr;
    path[folder] = L'\\';
    lstrcpyW(path + folder + 1, library);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The function `name` of `library`, loaded from the system folder only; null
// if there is no such library or function.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = LoadSystemLibrary(library);
    using Any = void (*)();  // the one cast a function pointer takes without a warning
    return module ? reinterpret_cast<Function>(reinterpret_cast<Any>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace forms
