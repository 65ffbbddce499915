#pragma once
// The strip as it is designed, written once for both front ends and for the
// tests that run it: its size at 96 pixels per inch, the interval of its
// timer, the period it starts with and its menu, top to bottom.

#include <array>
#include <cstdint>
#include <string>

#include "core/Content.h"

namespace core {

// The client area at 96 pixels per inch; the height scales with the screen
// (core/Scaling.h), the width never does.
constexpr int StripWidth = 14;
constexpr int StripDesignHeight = 400;
// The height of "0" in the strip's font at 96 pixels per inch: what the
// height scales by.
constexpr int StripDesignTextHeight = 13;

// The timer's interval in milliseconds: one step of the breath a tick.
constexpr std::uint32_t TickInterval = 50;

// What an item of the strip's menu does.
enum class MenuCommand : std::uint8_t {
    Periods,    // the submenu of PeriodChoices, one checked, StartPeriod at start
    Separator,  // a line between items
    Close,      // closes the program
    About,      // shows the About box
    OpenSite,   // opens SiteAddress
};

// One item of the menu; captions with "&" before their accelerator.
struct MenuEntry {
    MenuCommand Command;
    const char* Caption;  // null for a separator and for the site's item

    // What the item reads: its caption, the site's for the site's item, ""
    // for a separator.
    std::string Text() const { return Caption ? Caption : Command == MenuCommand::OpenSite ? SiteCaption() : ""; }
};

// The menu, top to bottom.

constexpr std::array<MenuEntry, 6> StripMenu = {{
    {MenuCommand::Periods, PeriodMenuCaption},
    {MenuCommand::Separator, nullptr},
    {MenuCommand::Close, CloseCaption},
    {MenuCommand::Separator, nullptr},
    {MenuCommand::About, AboutCaption},
    {MenuCommand::OpenSite, nullptr},
}};

}  // namespace core
