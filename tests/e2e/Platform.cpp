/*
 * Picks the build under test from HALORA_E2E_BUILD on the first call and gives later callers the
 * same object. Unset means windows; a value other than the two names, even an empty one, throws.
 */
#include "tests/e2e/Platform.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/e2e/LinuxPlatform.h"
#include "tests/e2e/WindowsPlatform.h"

namespace e2e {

Platform& Target() {
    static const std::unique_ptr<Platform> chosen = []() -> std::unique_ptr<Platform> {
        const char* b = std::getenv("HALORA_E2E_BUILD");
        const std::string build = b ? b : "windows";
        if (build == "windows") return std::make_unique<WindowsPlatform>();
        if (build == "linux") return std::make_unique<LinuxPlatform>();
        throw std::runtime_error("HALORA_E2E_BUILD must be windows or linux, not " + build);
    }();
    return *chosen;
}

}  // namespace e2e
