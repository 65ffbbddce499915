// Halora: a breathing pacer at the edge of the screen.

#include <windows.h>

#include <cstdlib>
#include <optional>

#include "windows/MainForm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::optional<forms::TApplication> application;
    try {
        application.emplace();
        forms::Application->Initialize();
        forms::Application->CreateForm(MainForm);
        forms::Application->Run();
    } catch (...) {
        forms::HandleCurrentException();
    }
    return 0;
}

// Termination needs no demangled report of the exception: keeping the
// library's verbose handler out saves a demangler in the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
