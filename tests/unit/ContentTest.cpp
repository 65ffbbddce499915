// The program's content: the periods of its menu, the title and error-text
// rules, the site's menu caption and the automatic accelerators of a menu.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/Content.h"

namespace {

TEST(Periods, TwelveFrom4To20WithCaptionsOfTwoCharactersBeforeALatinC) {
    const std::vector<int> seconds = {4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20};
    ASSERT_EQ(core::PeriodChoices.size(), seconds.size());
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        const core::PeriodChoice& p = core::PeriodChoices[i];
        SCOPED_TRACE(::testing::Message() << "item " << i);
        EXPECT_EQ(p.Seconds, seconds[i]);
        // One-digit periods padded with two spaces; the "c" is Latin.
        const std::string digits = std::to_string(seconds[i]);
        EXPECT_EQ(std::string(p.Caption), (digits.size() == 1 ? "  " : "") + digits + " c");
    }
    EXPECT_EQ(core::StartPeriod, 4);
}

TEST(Title, IsTheDecimalPeriodAndSekForEveryPeriodOfTheMenu) {
    const char* const titles[] = {"4 сек.",  "5 сек.",  "6 сек.",  "7 сек.",  "8 сек.",  "9 сек.",
                                  "10 сек.", "12 сек.", "14 сек.", "16 сек.", "18 сек.", "20 сек."};
    ASSERT_EQ(std::size(titles), core::PeriodChoices.size());
    for (std::size_t i = 0; i < core::PeriodChoices.size(); ++i)
        EXPECT_EQ(core::TitleFor(core::PeriodChoices[i].Seconds), titles[i]) << "item " << i;
}

TEST(ErrorText, AFullStopFollowsALastCharacterAfterTheStop) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Not enough timers available", "Not enough timers available."},
        {"Error creating window device context", "Error creating window device context."},
        {"", ""},                          // nothing to end
        {"Ends.", "Ends."},                // '.' itself
        {"Over!", "Over!"},                // '!' 0x21
        {"(broken)", "(broken)"},          // ')' 0x29
        {"Trailing ", "Trailing "},        // space
        {"Dash -", "Dash -"},              // '-' 0x2D, just before '.'
        {"Slash /", "Slash /."},           // '/' 0x2F, just after '.'
        {"Why?", "Why?."},                 // '?' 0x3F
        {"Code 7", "Code 7."},             // a digit
        {"Нет таймера", "Нет таймера."},   // beyond ASCII
        {"Ёлка…", "Ёлка…."},               // an ellipsis is not a full stop
    };
    for (const auto& c : cases) EXPECT_EQ(core::ErrorText(c.message), c.shown) << "message \"" << c.message << '"';
}

TEST(Site, TheMenuShowsTheHostWithItsFirstLetterUnderlined) {
    EXPECT_EQ(core::SiteHost(), "kolmeta.ru");
    EXPECT_EQ(core::SiteCaption(), "Открыть &kolmeta.ru");
}

// ---------------------------------------------------------------------------
// Automatic accelerators: one menu level in, its captions as shown out.

struct HotkeyCase {
    const char* name;
    std::vector<std::string> captions, shown;
};

void PrintTo(const HotkeyCase& c, std::ostream* os) { *os << c.name; }

class AutoHotkeys : public ::testing::TestWithParam<HotkeyCase> {};

TEST_P(AutoHotkeys, GiveEachItemWithoutOneTheFirstFreeLatinLetterOrDigit) {
    EXPECT_EQ(core::WithAutoHotkeys(GetParam().captions), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AutoHotkeys,
    ::testing::Values(
        // The period submenu: "1", "4", "6", "8" and "C" are taken by the time
        // "16 c" and "18 c" come, so they get none.
        HotkeyCase{"PeriodSubmenu",
                   {"  4 c", "  5 c", "  6 c", "  7 c", "  8 c", "  9 c", "10 c", "12 c", "14 c", "16 c", "18 c", "20 c"},
                   {"  &4 c", "  &5 c", "  &6 c", "  &7 c", "  &8 c", "  &9 c", "&10 c", "1&2 c", "14 &c", "16 c",
                    "18 c", "2&0 c"}},
        // The top level: every item has its own, separators stay lines.
        HotkeyCase{"OwnAcceleratorsKept",
                   {"&Установить период", "-", "&Закрыть тренажёр", "-", "&О программе", "Открыть &kolmeta.ru"},
                   {"&Установить период", "-", "&Закрыть тренажёр", "-", "&О программе", "Открыть &kolmeta.ru"}},
        // An item's own accelerator is taken for the whole level, also for
        // the items before it.
        HotkeyCase{"OwnLatinTakenForItemsBefore", {"kite", "ink", "&Kit"}, {"k&ite", "i&nk", "&Kit"}},
        HotkeyCase{"LettersComparedInUpperCase", {"a", "A", "Ab"}, {"&a", "A", "A&b"}},
        HotkeyCase{"DigitsCount", {"11", "1 2"}, {"&11", "1 &2"}},
        // "&&" is a plain ampersand: it marks nothing and is skipped.
        HotkeyCase{"DoubleAmpersandMarksNothing", {"&&Go", "&&&Run"}, {"&&&Go", "&&&Run"}},
        HotkeyCase{"LoneAmpersandAtTheEnd", {"Go&"}, {"&Go&"}},
        // Only Latin letters and digits are given out; a Cyrillic own
        // accelerator takes no Latin letter that looks like it.
        HotkeyCase{"CyrillicNeverGivenNorTaken", {"Пуск 2", "Выход", "&Сон", "C"}, {"Пуск &2", "Выход", "&Сон", "&C"}},
        HotkeyCase{"NothingFreeLeavesTheCaption", {"ab", "ba", "a b"}, {"&ab", "&ba", "a b"}},
        HotkeyCase{"EmptyCaptionsAndLevels", {"", "-", "-x"}, {"", "-", "-&x"}},
        HotkeyCase{"NoItems", {}, {}}),
    [](const ::testing::TestParamInfo<HotkeyCase>& p) { return std::string(p.param.name); });

}  // namespace
