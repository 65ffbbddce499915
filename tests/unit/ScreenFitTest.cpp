// Where the strip goes when the screens change: it stays when wholly inside
// some screen's work area, else moves by the least distance into the work
// area of the screen showing most of it, or of the primary one.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/ScreenFit.h"

namespace core {

bool operator==(const Rect& a, const Rect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "(" << r.Left << ", " << r.Top << ")-(" << r.Right << ", " << r.Bottom << ")";
}

}  // namespace core

namespace {

using core::Rect;
using core::Screen;

// A 14 x 400 strip with its top-left corner at (x, y).
Rect Strip(int x, int y) { return {x, y, x + 14, y + 400}; }

Screen Whole(int x, int y, int w, int h, bool primary = false) {
    return {{x, y, x + w, y + h}, {x, y, x + w, y + h}, primary};
}

// A screen with a panel of `panel` rows along its bottom.
Screen WithPanel(int w, int h, int panel) { return {{0, 0, w, h}, {0, 0, w, h - panel}, true}; }

struct FitCase {
    const char* name;
    Rect window;
    std::vector<Screen> screens;
    Rect expected;
};

void PrintTo(const FitCase& c, std::ostream* o) { *o << c.name; }

class FitOnScreensTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitOnScreensTest, PutsTheWindowWhereItIsWhollyShown) {
    const FitCase& c = GetParam();
    EXPECT_EQ(core::FitOnScreens(c.window, c.screens), c.expected);
}

const Screen Big = Whole(0, 0, 1600, 1200, true);
const Screen Small = Whole(0, 0, 800, 600, true);
const Screen Tiny = Whole(0, 0, 640, 480, true);
// Two screens side by side, the second one to the right of the primary.
const Screen Left = Whole(0, 0, 1920, 1080, true), Right = Whole(1920, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Cases, FitOnScreensTest,
    ::testing::Values(
        FitCase{"InTheMiddleStays", Strip(793, 400), {Big}, Strip(793, 400)},
        FitCase{"AgainstTheEdgesStays", Strip(1586, 800), {Big}, Strip(1586, 800)},
        FitCase{"AfterAShrinkMovesLeftAndUp", Strip(793, 400), {Small}, Strip(786, 200)},
        FitCase{"PartlyLeftOfTheScreenMovesRight", Strip(-5, 100), {Small}, Strip(0, 100)},
        FitCase{"AboveTheScreenMovesDown", Strip(300, -30), {Small}, Strip(300, 0)},
        FitCase{"WhollyOffTheScreenGoesToTheNearestPlaceOfThePrimary", Strip(1000, 700), {Tiny}, Strip(626, 80)},
        FitCase{"OverAPanelMovesAboveIt", Strip(900, 660), {WithPanel(1920, 1080, 40)}, Strip(900, 640)},
        // The screen has shrunk but its work area is still the old one.
        FitCase{"AStaleWorkAreaCountsOnlyOnItsScreen", Strip(793, 400), {{{0, 0, 800, 600}, {0, 0, 1600, 1200}, true}},
                Strip(786, 200)},
        FitCase{"TallerThanTheWorkAreaKeepsItsTopInIt", Strip(100, 50), {Whole(0, 0, 640, 300, true)},
                Strip(100, 0)},
        FitCase{"WhollyOnTheSecondScreenStays", Strip(2500, 600), {Left, Right}, Strip(2500, 600)},
        FitCase{"AcrossTwoScreensGoesToTheOneShowingMore", Strip(1915, 100), {Left, Right}, Strip(1920, 100)},
        FitCase{"AcrossTwoScreensMostlyOnTheFirst", Strip(1910, 100), {Left, Right}, Strip(1906, 100)},
        FitCase{"BelowTheSmallerSecondScreenStaysOnIt", Strip(2500, 800), {Left, Right}, Strip(2500, 624)},
        FitCase{"OnARemovedScreenGoesToThePrimary", Strip(2500, 600), {Left}, Strip(1906, 600)},
        FitCase{"OnNoScreenWithoutAPrimaryGoesToTheFirst", Strip(3000, 0),
                {Whole(0, 0, 800, 600), Whole(800, 0, 800, 600)}, Strip(786, 0)},
        FitCase{"OnNoScreenGoesToThePrimaryEvenWhenNotFirst", Strip(-900, 0),
                {Whole(0, 0, 800, 600), Whole(800, 0, 800, 600, true)}, Strip(800, 0)},
        FitCase{"ScreensLeftOfTheOrigin", Strip(-10, 0), {Whole(-1280, 0, 1280, 1024, true)}, Strip(-14, 0)},
        FitCase{"NoScreensLeavesItAlone", Strip(5000, 5000), {}, Strip(5000, 5000)}),
    [](const ::testing::TestParamInfo<FitCase>& p) { return std::string(p.param.name); });

}  // namespace
