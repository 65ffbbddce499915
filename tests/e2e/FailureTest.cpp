// Failures injected into the test-hook build: no timer left, no device
// context, no window. Each shows the platform's error box, and the program
// goes on or, at start-up, ends with code 0.

#include "tests/e2e/Fixture.h"

#include <utility>

namespace e2e {
namespace {

const char* const NoTimer = "Not enough timers available.";
const char* const NoDc = "Error creating window device context.";
const char* const NoWindow = "Error creating window.";

class FailureTest : public AppTest {
protected:
    void Launch(const char* var, int n) {
        LaunchOptions o;
        o.testhooks = true;
        o.env[var] = std::to_string(n);
        app_.Launch(o);
    }

    // Waits for the error box with `caption` and checks its icon, text and
    // button.
    bool ExpectBox(const std::string& caption, const std::string& text, milliseconds timeout = milliseconds(15000)) {
        const bool up = WaitFor([&] { return app_.BoxUp(caption); }, timeout, milliseconds(20));
        if (!up) {
            ADD_FAILURE() << "no box captioned \"" << caption << "\"";
            return false;
        }
        for (const auto& box : app_.Boxes()) {
            if (Utf8Property(box.id, "_NET_WM_NAME") != caption) continue;
            const std::string fault = CheckBox(box, {"critical", caption, text});
            EXPECT_EQ(fault, "");
            return fault.empty();
        }
        return false;
    }

    void CloseBox(const std::string& caption) {
        for (const auto& box : app_.Boxes()) {
            if (Utf8Property(box.id, "_NET_WM_NAME") != caption) continue;
            EXPECT_TRUE(WaitFocus(box.id)) << "the box \"" << caption << "\" does not get the focus";
        }
        Key("Return");
        EXPECT_TRUE(WaitFor([&] { return !app_.BoxUp(caption); }, milliseconds(5000)))
            << "the box \"" << caption << "\" did not close";
    }

    // Rows of the strip that no box covers: a box is centred on the screen
    // and stands above the strip while it is open.
    std::vector<int> UncoveredRows() const {
        std::vector<bool> covered(StripH, false);
        for (const auto& b : app_.Boxes()) {
            const auto f = Describe(TopAncestor(b.id));
            if (!f || f->x >= StripX() + StripW || f->x + f->width <= StripX()) continue;
            for (int y = f->y - StripY(); y < f->y + f->height - StripY(); ++y)
                if (y >= 0 && y < StripH) covered[static_cast<std::size_t>(y)] = true;
        }
        std::vector<int> rows;
        for (int y = 0; y < StripH; ++y)
            if (!covered[static_cast<std::size_t>(y)]) rows.push_back(y);
        return rows;
    }

    // Where no box covers it, the strip shows its frame and an empty column,
    // and keeps so for `span`. The rows are those no box covers as the
    // picture is taken (a box may still be on its way to the middle), and a
    // wrong picture counts when it lasts, as a column that moves does; the
    // first look waits `repaint` for the rows a closed box left to be
    // repainted.
    void ExpectStillWhite(milliseconds span, milliseconds repaint = milliseconds(200)) {
        auto fault = [&](const Image& img) -> std::string {
            const auto rows = UncoveredRows();
            if (rows.size() <= 100) return "boxes cover all but " + std::to_string(rows.size()) + " rows of the strip";
            for (int y : rows)
                for (int x = 0; x < StripW; ++x) {
                    const bool border = x == 0 || x == StripW - 1 || y == 0 || y == StripH - 1;
                    if (img.At(x, y) != (border ? FrameColor : White))
                        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            return {};
        };
        const auto end = Clock::now() + span;
        do {
            const Look look = LookFor([&] { return app_.GrabStrip(); }, fault, std::exchange(repaint, milliseconds(200)));
            ASSERT_EQ(look.fault, "") << "the strip is not white inside its frame, or its column moved: "
                                      << look.picture.Save("not-white");
        } while (Clock::now() < end);
    }

    // A failure at start-up: the box captioned with the program's name, no
    // strip, and once the box is closed the program ends with code 0 and
    // leaves no window.
    void ExpectStartUpFailure(const char* var, int n, const char* text) {
        Launch(var, n);
        ASSERT_TRUE(ExpectBox("Halora", text));
        EXPECT_FALSE(app_.FindStrip()) << "the strip is on the screen";
        CloseBox("Halora");
        const auto code = app_.WaitExit(milliseconds(10000));
        ASSERT_TRUE(code) << "still running after the start-up failure";
        EXPECT_EQ(*code, 0);
        EXPECT_TRUE(WaitFor([] { return WindowsOfClass(AppClass).empty(); }, milliseconds(5000)))
            << "a window remains";
    }
};

TEST_F(FailureTest, NoTimerAtStartUpShowsTheBoxAndEndsWithCodeZero) {
    ExpectStartUpFailure("HALORA_FAIL_TIMER", 1, NoTimer);
}

// The application's window (the first) or the strip's (the second) is not
// created: the box says so before any window of the program exists, or
// with the application's window alone.
class WindowFailureTest : public FailureTest, public ::testing::WithParamInterface<int> {};

TEST_P(WindowFailureTest, ShowsTheBoxAndEndsWithCodeZero) {
    E2E_WINDOWS_ONLY("the Linux build's windows are Qt's");
    ExpectStartUpFailure("HALORA_FAIL_WINDOW", GetParam(), NoWindow);
}

INSTANTIATE_TEST_SUITE_P(NoWindowAtStartUp, WindowFailureTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::string(p.param == 1 ? "TheApplications" : "TheStrips");
                         });

TEST_F(FailureTest, NoTimerAtTheFirstShowingLeavesAStillStrip) {
    Launch("HALORA_FAIL_TIMER", 2);
    ASSERT_TRUE(ExpectBox("4 сек.", NoTimer));
    CloseBox("4 сек.");
    const auto strip = app_.WaitStrip();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->x, StripX());
    EXPECT_EQ(strip->y, StripY());
    ExpectStillWhite(milliseconds(1000));
    EXPECT_TRUE(app_.Running());
    EXPECT_EQ(app_.Title(), "4 сек.");
}

TEST_F(FailureTest, NoTimerAtTheEndOfTheFirstBreathStopsTheColumn) {
    Launch("HALORA_FAIL_TIMER", 3);
    ASSERT_TRUE(app_.WaitStrip());
    // The first breath runs: the column is seen full.
    EXPECT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top <= 1; }, milliseconds(10000), milliseconds(2)));
    ASSERT_TRUE(ExpectBox("4 сек.", NoTimer));
    ExpectStillWhite(milliseconds(500));
    CloseBox("4 сек.");
    ExpectStillWhite(milliseconds(1000), RepaintWithin);
    EXPECT_TRUE(app_.Running());
}

TEST_F(FailureTest, NoDeviceContextSkipsOneStepOnly) {
    E2E_WINDOWS_ONLY("the Linux build paints into a picture of its own and borrows no device context");
    // The first tick's step, rows 385 to 398, is lost; the second paints
    // rows 369 to 388, so rows 389 to 398 stay white through this rise.
    Launch("HALORA_FAIL_DC", 1);
    // Ticks go on behind the box; look before the first fall ends.
    Image img;
    EXPECT_TRUE(WaitFor([&] {
        const auto strip = app_.FindStrip();
        if (!strip) return false;
        img = Grab(strip->x, strip->y, StripW, StripH);
        return ReadColumn(img).top <= 300;
    }, milliseconds(5000), milliseconds(2))) << "the column did not rise behind the box";
    for (int y = 300; y < StripH; ++y) {
        EXPECT_EQ(img.At(0, y), FrameColor);
        EXPECT_EQ(img.At(StripW - 1, y), FrameColor);
    }
    for (int y = 389; y <= 398; ++y)
        for (int x = 1; x <= 12; ++x)
            ASSERT_EQ(img.At(x, y), White) << "(" << x << ", " << y << ") " << img.Save("dc-skipped");
    for (int x = 1; x <= 12; ++x) EXPECT_EQ(img.At(x, 388), BandColor(x)) << img.Save("dc-next");
    ASSERT_TRUE(ExpectBox("4 сек.", NoDc));
    CloseBox("4 сек.");
    // The next breath paints the bottom again.
    EXPECT_TRUE(WaitFor([&] {
        const Image now = app_.GrabStrip();
        const Column c = ReadColumn(now);
        return c.shaped && c.top < 380 && now.At(1, 398) == BandColor(1);
    }, milliseconds(8000), milliseconds(2))) << "the column did not come back whole";
    EXPECT_TRUE(app_.Running());
}

}  // namespace
}  // namespace e2e
