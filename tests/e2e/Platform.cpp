#include "tests/e2e/Platform.h"

#include <cstdlib>
#include <stdexcept>

namespace e2e {

const Platform& Target() {
    static const Platform windows{Build::Windows, "windows", "halora.exe", "probe.exe", false, false,
                                  "https://kolmeta.ru/", true, false};
    static const Platform native{Build::Linux, "linux", "Halora", "Probe", true, true, "https://kolmeta.ru", false, true};
    static const Platform& chosen = [&]() -> const Platform& {
        const char* b = std::getenv("HALORA_E2E_BUILD");
        const std::string build = b ? b : "windows";
        if (build == "windows") return windows;
        if (build == "linux") return native;
        throw std::runtime_error("HALORA_E2E_BUILD must be windows or linux, not " + build);
    }();
    return chosen;
}

}  // namespace e2e
