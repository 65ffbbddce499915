// The context menu: where it opens, what it shows, and the period choice.

#include <algorithm>
#include <map>
#include <thread>

#include "tests/e2e/Fixture.h"
#include "tests/e2e/WindowsPlatform.h"

namespace e2e {
namespace {

// The program's menu opens on the strip (MenuPoint), the reference at
// another place; the pictures are compared, not the places.

class MenuTest : public AppTest {
protected:
    // The expected pictures with period `seconds` marked, made once a run.
    const Reference& Expected(int seconds) {
        static std::map<int, Reference> cache;
        auto it = cache.find(seconds);
        if (it == cache.end()) it = cache.emplace(seconds, ReferenceMenu(ReferencePoint, PeriodIndex(seconds))).first;
        return it->second;
    }

    // Opens the program's menu and compares both levels with the reference.
    void ExpectMenuShows(int checkedSeconds) {
        const Reference& ref = Expected(checkedSeconds);
        const auto shots = OpenAppMenu(MenuPoint(), ref.layout);
        ASSERT_TRUE(shots) << "the menu did not open at the pointer with its submenu";
        EXPECT_EQ(shots->topWin.x, MenuPoint().x);
        EXPECT_EQ(shots->topWin.y, MenuPoint().y);
        EXPECT_EQ(shots->subWin.x - shots->topWin.x, ref.shots.subWin.x - ref.shots.topWin.x);
        EXPECT_EQ(shots->subWin.y - shots->topWin.y, ref.shots.subWin.y - ref.shots.topWin.y);
        const std::string tag = "menu-" + std::to_string(checkedSeconds);
        EXPECT_EQ(Compare(shots->top, ref.shots.top, tag + "-top"), "");
        EXPECT_EQ(Compare(shots->topWithSub, ref.shots.topWithSub, tag + "-top-open"), "");
        EXPECT_EQ(Compare(shots->sub, ref.shots.sub, tag + "-periods"), "") << "period " << checkedSeconds
                                                                              << " should carry the bullet";
        EXPECT_TRUE(CloseMenus(AppClass));
    }
};

TEST_F(MenuTest, RightClickOpensTheMenuAtThePointerWithEveryCaption) {
    Start();
    ExpectMenuShows(4);
    // The breath went on meanwhile, and the strip is whole again.
    EXPECT_EQ(FrameFaultOnceRepainted(app_), "");
}

TEST_F(MenuTest, ChoosingAPeriodMovesTheMarkAndSetsTheTitle) {
    Start();
    struct Case {
        int seconds;
        const char* title;
    };
    // A two-digit period, a one-digit one, the one already marked, the last
    // and back to the first.
    for (const Case& c : {Case{10, "10 сек."}, Case{7, "7 сек."}, Case{7, "7 сек."}, Case{20, "20 сек."},
                          Case{4, "4 сек."}}) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(PeriodChosen(MenuPoint(), c.seconds));
        EXPECT_TRUE(WaitFor([&] { return app_.Title() == c.title; }, milliseconds(3000)))
            << "title is \"" << app_.Title() << "\"";
        ExpectMenuShows(c.seconds);
        EXPECT_TRUE(app_.Running());
    }
    if (Target().win32Side) {
        const auto appWin = FindWin(ProbeList(), "TApplication");
        ASSERT_TRUE(appWin);
        EXPECT_EQ(appWin->text, "4 сек.");
    }
}

// The smallest step between successive tops: one tick's step, since a
// sample that misses a tick can only make a step larger.
int MinStep(const std::vector<int>& tops) {
    int step = 1 << 30;
    for (std::size_t i = 1; i < tops.size(); ++i) step = std::min(step, tops[i] - tops[i - 1]);
    return step;
}

// Distinct tops of the column as it falls, as they come, until five of
// them show a step of at most `step` rows (two ticks caught one after the
// other). A busy machine only takes longer to catch them, so the fall
// itself is the limit: it ends at the first top that is not lower down
// (kept as the last one when fewer than two were seen, to show it).
std::vector<int> FallingTops(App& app, int step) {
    std::vector<int> tops;
    WaitFor([&] {
        const int t = ReadColumn(app.GrabStrip()).top;
        if (!tops.empty() && t == tops.back()) return false;
        if (!tops.empty() && t < tops.back()) {
            if (tops.size() < 2) tops.push_back(t);
            return true;
        }
        tops.push_back(t);
        return tops.size() >= 5 && MinStep(tops) <= step;
    }, milliseconds(30000), milliseconds(2));
    return tops;
}

std::string Listed(const std::vector<int>& tops) {
    std::string s = "tops";
    for (const int t : tops) s += " " + std::to_string(t);
    return s;
}

TEST_F(MenuTest, ChangingThePeriodMidFallKeepsTheBreathGoing) {
    if (Target().closedMenuRepaints) GTEST_SKIP() << Target().closedMenuRepaints;
    Start();
    ASSERT_TRUE(PeriodChosen(MenuPoint(), 20));
    ASSERT_TRUE(WaitFor([&] { return app_.Title() == "20 сек."; }, milliseconds(3000)));
    // Into the slow fall of 20 s: 1.41 rows a tick, after a full column (a
    // whole fall at 20 s may come first).
    ASSERT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top <= 1; }, milliseconds(25000), milliseconds(2)));
    ASSERT_TRUE(WaitFor([&] { return ReadColumn(app_.GrabStrip()).top >= 40; }, milliseconds(20000)));
    const auto before = FallingTops(app_, 2);
    for (std::size_t i = 1; i < before.size(); ++i) ASSERT_GT(before[i], before[i - 1]) << "not falling";
    ASSERT_GE(before.size(), 5u);
    EXPECT_GE(before.front(), 40);
    EXPECT_LE(MinStep(before), 2) << Listed(before);

    ASSERT_TRUE(PeriodChosen(MenuPoint(), 10));
    const int atChange = ReadColumn(app_.GrabStrip()).top;
    // Falls on from where it was, 3.16 rows a tick now; a new breath would
    // hold the top still while its rise climbs up from the bottom.
    EXPECT_GE(atChange, before.back());
    EXPECT_LT(atChange, 300) << "the column jumped";
    const auto after = FallingTops(app_, 3);
    for (std::size_t i = 1; i < after.size(); ++i) ASSERT_GT(after[i], after[i - 1]) << "not falling after the change";
    ASSERT_GE(after.size(), 5u) << "the column stood still after the change";
    EXPECT_EQ(MinStep(after), 3) << "a fall at 10 s moves 3.16 rows a tick; " << Listed(after);
    EXPECT_EQ(app_.Title(), "10 сек.");
}

}  // namespace
}  // namespace e2e
