// The launcher's show command: 7 starts minimised with the strip first shown
// at the first restore, 3 starts maximised.

#include "tests/e2e/Fixture.h"

#include <set>
#include <thread>


namespace e2e {
namespace {

constexpr int SW_SHOWMAXIMIZED = 3, SW_SHOWMINNOACTIVE = 7;

class ShowCommandTest : public AppTest {
protected:
    void SetUp() override { E2E_WINDOWS_ONLY("a show command is what a Windows launcher hands the program"); }
};

TEST_F(ShowCommandTest, MinimisedStartShowsTheStripOnlyAtTheFirstRestore) {
    LaunchOptions o;
    o.show = SW_SHOWMINNOACTIVE;
    app_.Launch(o);
    // The title window is there, iconic; the strip is not shown.
    std::optional<Window> title;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& w : WindowsOfClass(AppClass))
            if (Utf8Property(w.id, "_NET_WM_NAME") == "4 сек.") {
                title = w.id;
                return true;
            }
        return false;
    }, milliseconds(20000), milliseconds(10)));
    EXPECT_FALSE(WaitFor([&] { return app_.FindStrip().has_value(); }, milliseconds(1000)))
        << "the strip is shown before the first restore";

    // Restore it as a taskbar does: ask the window manager to activate it.
    TaskbarActivate(*title);

    const auto strip = app_.WaitStrip();
    ASSERT_TRUE(strip) << "the strip did not come up at the restore";
    EXPECT_EQ(strip->x, StripX());
    EXPECT_EQ(strip->y, StripY());
    // The breath starts afresh with the showing: the first band is the first
    // tick's, at row 385, or the second's, at row 369 (while the showing holds
    // the program, the first tick comes late and the second on time, so
    // closely that the first's picture may be gone before a grab: seen
    // under both Wines). A breath that ran while the program was minimised
    // is seconds on.
    Image first;
    ASSERT_TRUE(WaitFor([&] {
        first = app_.GrabStrip();
        return ReadColumn(first).top != StripH - 1;
    }, milliseconds(3000), milliseconds(2)));
    const int top = ReadColumn(first).top;
    EXPECT_TRUE(top == 385 || top == 369) << "the first band at row " << top << " "
                                          << first.Save("first-after-restore");
    const Look look = LookFor([&] { return app_.GrabStrip(); },
                              [](const Image& img) { return ReadColumn(img).shaped ? "" : "not white over bands"; });
    EXPECT_EQ(look.fault, "") << look.picture.Save("after-restore");
    EXPECT_EQ(app_.Title(), "4 сек.");

    ASSERT_TRUE(TopChosen(MenuPoint(), ItemClose));
    const auto code = app_.WaitExit(milliseconds(10000));
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
}

TEST_F(ShowCommandTest, MaximisedStartFillsTheScreenAndPaintsToItsHeight) {
    if (Target().maximisedUndrawn) GTEST_SKIP() << Target().maximisedUndrawn;
    LaunchOptions o;
    o.show = SW_SHOWMAXIMIZED;
    app_.Launch(o);
    const int ScreenW = Screen().width, ScreenH = Screen().height;
    std::optional<XWin> big;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& w : WindowsOfClass(AppClass))
            if (w.viewable && w.width == ScreenW && w.height == ScreenH) big = w;
        return big.has_value() && FrameFault(Grab(0, 0, ScreenW, ScreenH)).empty();
    }, milliseconds(20000), milliseconds(20))) << "no whole-screen window with its frame";
    EXPECT_EQ(big->x, 0);
    EXPECT_EQ(big->y, 0);

    // The column is painted to the full height, in the band colours of
    // columns 1 to 12: at 1080 rows the 20-row bands of successive ticks lie
    // 41 rows apart and leave white between them. (How much of it a repaint
    // after the maximising has whitened again depends on Wine's timing, so
    // the rows are not compared with the painter's.)
    std::set<int> bandRows;
    auto fault = [&](const Image& img) -> std::string {
        for (int y = 0; y < ScreenH; ++y) {
            if (img.At(0, y) != FrameColor) return "frame missing at row " + std::to_string(y);
            if (y == 0 || y == ScreenH - 1) continue;
            bool white = true, band = true;
            for (int x = 1; x <= 12; ++x) {
                white = white && img.At(x, y) == White;
                band = band && img.At(x, y) == BandColor(x);
            }
            if (!white && !band) return "row " + std::to_string(y) + " is neither white nor a band row";
            if (img.At(13, y) != White) return "column 13 is not white at row " + std::to_string(y);
        }
        return {};
    };
    // Watched until more than 100 band rows have been seen, some below row
    // 800; a busy machine only takes longer.
    const auto end = Clock::now() + milliseconds(20000);
    while ((bandRows.size() <= 100 || *bandRows.rbegin() <= 800) && Clock::now() < end) {
        const Look look = LookFor([&] { return Grab(0, 0, 14, ScreenH); }, fault);
        ASSERT_EQ(look.fault, "") << look.picture.Save("maximised");
        for (int y = 1; y < ScreenH - 1; ++y)
            if (look.picture.At(1, y) == BandColor(1)) bandRows.insert(y);
    }
    ASSERT_GT(bandRows.size(), 100u);
    // Bands below row 399 show that the painter used the new height.
    EXPECT_GT(*bandRows.rbegin(), 800);
    EXPECT_EQ(FrameFault(Grab(0, 0, ScreenW, ScreenH)), "");
}

}  // namespace
}  // namespace e2e
