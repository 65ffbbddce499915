// Halora: a breathing pacer at the edge of the screen.

#include <windows.h>

#include <optional>

#include "Main.h"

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
