#pragma once
// A function of a system library that not every Windows has, or that most
// runs never need: looked up when first wanted instead of linked.

#include <windows.h>

namespace forms {

// The function `name` of `library`, loaded from the system folder only; null
// if there is no such library or function.
template <class Function>
Function SystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    using Any = void (*)();  // the one cast a function pointer takes without a warning
    return module ? reinterpret_cast<Function>(reinterpret_cast<Any>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace forms
