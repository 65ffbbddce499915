// Which rows the Linux strip repaints after a change of its picture.
#include <gtest/gtest.h>

#include "tests/support/FakeTickSource.h"
#include "core/MemoryCanvas.h"
#include "core/Painter.h"
#include "linux/ShownRows.h"

namespace {

using Picture = std::vector<std::uint32_t>;
constexpr int W = 3, H = 6;

Picture With(const std::vector<int>& changedRows) {
    Picture p(W * H, 0xFFFFFF);
    for (int y : changedRows) p[static_cast<std::size_t>(y * W + 1)] = 0x123456;
    return p;
}

struct Case {
    const char* name;
    std::vector<int> before, after;
    int first, end;  // the span Take reports for `after`; first == end for none
};

// Names the case in test listings (the default would dump its bytes).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ShownRowsCase : public ::testing::TestWithParam<Case> {};

TEST_P(ShownRowsCase, ReportsTheSpanOfChangedRows) {
    const Case& c = GetParam();
    halora::ShownRows shown(W);
    shown.Take(With(c.before));
    const halora::RowSpan span = shown.Take(With(c.after));
    if (c.first == c.end) {
        EXPECT_TRUE(span.Empty()) << span.First << ".." << span.End;
        return;
    }
    EXPECT_EQ(span.First, c.first);
    EXPECT_EQ(span.End, c.end);
    // What was taken is remembered: the same picture again changes nothing.
    EXPECT_TRUE(shown.Take(With(c.after)).Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ShownRowsCase,
    ::testing::Values(Case{"Nothing", {2}, {2}, 0, 0}, Case{"OneRow", {}, {2}, 2, 3},
                      Case{"FirstRow", {}, {0}, 0, 1}, Case{"LastRow", {}, {5}, 5, 6},
                      Case{"TwoApart", {}, {1, 4}, 1, 5}, Case{"Cleared", {3}, {}, 3, 4}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(ShownRows, TheFirstPictureAndANewSizeShowEveryRow) {
    halora::ShownRows shown(W);
    const auto first = shown.Take(With({}));
    EXPECT_EQ(first.First, 0);
    EXPECT_EQ(first.End, H);
    const auto taller = shown.Take(Picture(W * (H + 2), 0xFFFFFF));
    EXPECT_EQ(taller.First, 0);
    EXPECT_EQ(taller.End, H + 2);
}

// Over a breath, each tick repaints exactly the rows its step changed: the
// screen, given those rows only, always equals the picture.
TEST(ShownRows, ABreathOfStepsKeepsTheScreenEqualToThePicture) {
    core::MemoryCanvas picture(14, 400);
    core::PaintFrame(picture);
    halora::ShownRows shown(14);
    Picture screen = picture.Pixels();
    shown.Take(screen);
    halora_test::FakeTickSource timer(50);
    core::Cycle cycle;
    int most = 0;
    timer.OnTimer = [&] {
        core::TickAndPaint(cycle, timer, 4, picture);
        const halora::RowSpan rows = shown.Take(picture.Pixels());
        for (int y = rows.First; y < rows.End; ++y)
            for (int x = 0; x < 14; ++x)
                screen[static_cast<std::size_t>(y * 14 + x)] = picture.Pixel(x, y);
        most = std::max(most, rows.End - rows.First);
    };
    cycle.Begin(timer);
    for (int i = 0; i < 120; ++i) {
        timer.Fire();
        ASSERT_EQ(screen, picture.Pixels()) << "after tick " << i + 1;
    }
    // A step never changes more than its band of 20 rows.
    EXPECT_LE(most, core::BandRows);
    EXPECT_GT(most, 0);
}

}  // namespace
