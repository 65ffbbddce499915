// How the strip's height follows the screen's resolution: the 95 to 103 band
// where nothing changes, the text-height rule outside it, and resolutions no
// screen has, which must neither overflow nor give a window nobody can see.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Scaling.h"

namespace {

TEST(ScaledClientHeight, FollowsTheTextHeightOutsideTheBandAroundTheDesign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double ppi, textHeight;
        int height;
    } cases[] = {
        {96, 13, 400},
        {95, 20, 400},      // the band's edges: unchanged whatever the text
        {103, 20, 400},
        {94, 12, 369},      // just outside it: 4800 / 13 = 369.2
        {104, 14, 431},     // 5600 / 13 = 430.8
        {120, 16, 492},     // 6400 / 13 = 492.3
        {144, 20, 615},     // 8000 / 13 = 615.4
        {144, 19.5, 600},   // a text height in fractions of a pixel
        {192, 26, 800},
        {72, 9.75, 300},
        {480, 65, 2000},
        {960, 130, 4000},   // the most a screen is taken to have
        {144, 13, 400},     // a text as high as the design's
        {144, 0, 400},      // no text height measured
        {144, -5, 400},
        {144, nan, 400},
        {960.5, 130, 400},  // resolutions no screen has count as 96
        {1e9, 1.35e8, 400},
        {100000, 13541, 400},
        {0, 0, 400},
        {-50, -6.8, 400},
        {nan, 13, 400},
        {inf, inf, 400},
        {500, 1e9, 400},    // more rows than a window can have
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ScaledClientHeight(400, c.ppi, c.textHeight, 13), c.height)
            << "ppi " << c.ppi << ", text " << c.textHeight;
}

TEST(ScaledClientHeight, TheTallestWindowIs32767Rows) {
    EXPECT_EQ(core::ScaledClientHeight(32767, 144, 2, 1), 32767);
    EXPECT_EQ(core::ScaledClientHeight(16384, 144, 2, 1), 16384);
    EXPECT_EQ(core::ScaledClientHeight(16383, 144, 2, 1), 32766);
}

TEST(ScreenResolution, APlausibleOneIsKeptAndAnyOtherIs96) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double ppi;
        bool plausible;
        double usable;
        int fontHeight;  // of an 11-pixel design font
    } cases[] = {
        {96, true, 96, 11},      {144, true, 144, 17},  // 16.5 rounds up
        {120, true, 120, 14},    {72, true, 72, 8},     // 13.75, 8.25
        {960, true, 960, 110},   {1, true, 1, 0},
        {961, false, 96, 11},    {0, false, 96, 11},    {-50, false, 96, 11},
        {1e9, false, 96, 11},    {nan, false, 96, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ppi " << c.ppi);
        EXPECT_EQ(core::ScreenCanHave(c.ppi), c.plausible);
        EXPECT_EQ(core::UsablePixelsPerInch(c.ppi), c.usable);
        EXPECT_EQ(core::FontHeightAt(11, c.ppi), c.fontHeight);
    }
}

}  // namespace
