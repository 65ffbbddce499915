#include "windows/forms/TestHooks.h"

#ifdef HALORA_TEST_HOOKS

#include <windows.h>

#include <cwchar>

namespace forms::hooks {

namespace {

// Counts the calls of one kind and answers true at the one the variable names.
class Countdown {
public:
    explicit Countdown(const wchar_t* variable) {
        wchar_t text[16] = {};
        if (GetEnvironmentVariableW(variable, text, 16) > 0) failAt_ = std::wcstol(text, nullptr, 10);
    }
    bool Next() { return ++calls_ == failAt_; }

private:
    long failAt_ = 0;
    long calls_ = 0;
};

}  // namespace

bool FailTimerStart() {
    static Countdown countdown(L"HALORA_FAIL_TIMER");
    return countdown.Next();
}

bool FailWindowDC() {
    static Countdown countdown(L"HALORA_FAIL_DC");
    return countdown.Next();
}

namespace {
long live = 0;
}

void CountHandle(int delta) { live += delta; }
long LiveHandles() { return live; }

}  // namespace forms::hooks

#endif
