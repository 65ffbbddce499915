#pragma once
// What Halora says and offers, written once for both front ends: the periods
// of its menu, the captions and texts, and the rules that make a title, an
// error box's text and a menu's automatic accelerators. Texts are UTF-8; a
// front end converts them to its own strings.

#include <array>
#include <string>
#include <vector>

namespace core {

// One item of the period submenu: the period in seconds (the item's tag) and
// its caption, one-digit periods with two leading spaces.
struct PeriodChoice {
    int Seconds;
    const char* Caption;
};

constexpr std::array<PeriodChoice, 12> PeriodChoices = {{
    {4, "  4 c"},
    {5, "  5 c"},
    {6, "  6 c"},
    {7, "  7 c"},
    {8, "  8 c"},
    {9, "  9 c"},
    {10, "10 c"},
    {12, "12 c"},
    {14, "14 c"},
    {16, "16 c"},
    {18, "18 c"},
    {20, "20 c"},
}};

// The period at start; its item is the checked one.
constexpr int StartPeriod = 4;

// The strip's name, which screen readers announce; no caption shows it.
constexpr char StripName[] = "Halora";

// The captions of the menu's items ("&" marks an item's accelerator); the
// menu itself, its items in their order, is core/Strip.h's StripMenu.
constexpr char PeriodMenuCaption[] = "&Установить период";
constexpr char CloseCaption[] = "&Закрыть тренажёр";
constexpr char AboutCaption[] = "&О программе";
// The maker's home page; the menu's item for it opens it and shows its host.
constexpr char SiteAddress[] = "https://kolmeta.ru";

// The About box: its caption and its text.
constexpr char AboutBoxCaption[] = "Information";
constexpr char AboutText[] =
    "Программа \"Halora\"\n"
    "Все права защищены © Kolmeta, 2026.\n"
    "Автор: команда Kolmeta.";

// What a failure says when the system has no timer left to start.
constexpr char NoTimerText[] = "Not enough timers available";

// "kolmeta.ru": the site's address without its scheme.
std::string SiteHost();
// "Открыть &kolmeta.ru".
std::string SiteCaption();

// The application title for a period in seconds: its decimal digits and
// " сек.".
std::string TitleFor(unsigned seconds);

// What the error box says for an exception's message: the message, with a
// full stop added when it ends in a character that comes after "." in the
// order of character codes.
std::string ErrorText(std::string message);

// The captions of one menu level as the menu shows them. "&" marks the
// character after it as an item's accelerator ("&&" is a plain ampersand). A
// caption without an accelerator of its own gets one on its first Latin
// letter or digit that no item before it, nor any item's own accelerator,
// already has (letters compared in upper case); a caption with no such
// character (a separator's "-", say) stays as it is.
std::vector<std::string> WithAutoHotkeys(const std::vector<std::string>& captions);

}  // namespace core
