#pragma once
// The base of every end-to-end case: one program run, stopped at the end.

#include <gtest/gtest.h>

#include "tests/e2e/App.h"

namespace e2e {

class AppTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseMenus(AppClass);
        app_.Stop();
    }

    // Launches the program and waits for its strip.
    XWin Start(const LaunchOptions& o = {}) {
        app_.Launch(o);
        const auto strip = app_.WaitStrip();
        if (!strip) {
            ADD_FAILURE() << "the strip did not come up with its frame";
            return {};
        }
        return *strip;
    }

    // The column's top row, sampled until it changes or `timeout` passes.
    std::optional<int> NextTop(int from, milliseconds timeout) {
        std::optional<int> top;
        WaitFor([&] {
            const auto strip = app_.FindStrip();
            if (!strip) return false;
            const int t = ReadColumn(Grab(strip->x, strip->y, StripW, StripH)).top;
            if (t == from) return false;
            top = t;
            return true;
        }, timeout, milliseconds(2));
        return top;
    }

    App app_;
};

// A menu command chosen through the strip's menu at `at`, or why not.
inline ::testing::AssertionResult TopChosen(Point at, TopItem item) {
    std::string why;
    if (ChooseTop(at, Layout(), item, &why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}
inline ::testing::AssertionResult PeriodChosen(Point at, int seconds) {
    std::string why;
    if (ChoosePeriod(at, Layout(), seconds, &why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "choosing " << seconds << " s: " << why;
}

}  // namespace e2e
