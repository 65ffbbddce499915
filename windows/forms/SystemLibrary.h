#pragma once
// A function of a system library that not every Windows has, or that most
// runs never need: looked up when first wanted instead of linked.

#include <windows.h>

#include "windows/forms/TestHooks.h"

namespace forms {

// Whether LoadLibraryExW takes the LOAD_LIBRARY_SEARCH_* flags: Windows 8
// and later, and Windows 7 with update KB2533623, which is told by kernel32
// having AddDllDirectory ("LoadLibraryExW function").
inline bool LoaderTakesSearchFlags() {
    if (hooks::WithoutSearchFlags()) return false;
    using Any = void (*)();  // the one cast a function pointer takes without a warning
    return reinterpret_cast<Any>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory")) != nullptr;
}

// `library` from the system folder only: searched there alone where the
// loader takes the search flags, else loaded by its full path in the system
// folder.
inline HMODULE LoadSystemLibrary(const wchar_t* library) {
    static const bool searchFlags = LoaderTakesSearchFlags();
    if (searchFlags) return hooks::LoadLibraryWith(library, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t path[MAX_PATH];
    const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
    if (folder == 0 || folder + 1 + lstrlenW(library) >= MAX_PATH) return nullptr;
    path[folder] = L'\\';
    lstrcpyW(path + folder + 1, library);
    return hooks::LoadLibraryWith(path, LOAD_WITH_ALTERED_SEARCH_PATH);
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
