// The strip's menu as the front ends build it: each item gets the field and
// the handler bound to its command, wherever the item stands in the menu.

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "core/Strip.h"

namespace {

using core::MenuCommand;

// What a front end binds: a command and a name for its field and handler.
struct Binding {
    MenuCommand Command;
    const char* Name;
};

// As both front ends list them: the menu's order of today.
constexpr std::array<Binding, 6> FrontEnd = {{
    {MenuCommand::Periods, "periods"},
    {MenuCommand::Separator, "first line"},
    {MenuCommand::Close, "close"},
    {MenuCommand::Separator, "second line"},
    {MenuCommand::About, "about"},
    {MenuCommand::OpenSite, "site"},
}};

constexpr core::MenuEntry Item(MenuCommand command) { return {command, nullptr}; }

TEST(StripMenu, EachItemGetsTheBindingOfItsOwnCommandWhereverItStands) {
    const struct {
        const char* what;
        std::array<core::MenuEntry, 6> menu;
        std::vector<const char*> bound;  // item by item
    } cases[] = {
        {"the strip's menu", core::StripMenu, {"periods", "first line", "close", "second line", "about", "site"}},
        {"About first, close below it",
         {{Item(MenuCommand::About), Item(MenuCommand::Close), Item(MenuCommand::Separator),
           Item(MenuCommand::OpenSite), Item(MenuCommand::Separator), Item(MenuCommand::Periods)}},
         {"about", "close", "first line", "site", "second line", "periods"}},
        {"upside down",
         {{Item(MenuCommand::OpenSite), Item(MenuCommand::About), Item(MenuCommand::Separator),
           Item(MenuCommand::Close), Item(MenuCommand::Separator), Item(MenuCommand::Periods)}},
         {"site", "about", "first line", "close", "second line", "periods"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto paired = core::PairByCommand(c.menu, FrontEnd);
        for (std::size_t i = 0; i < c.menu.size(); ++i)
            EXPECT_STREQ(FrontEnd[paired[i]].Name, c.bound[i]) << "item " << i;
    }
}

TEST(StripMenu, AnItemWithoutABindingOrABindingWithoutAnItemIsAFault) {
    // The site's item dropped from the menu; then a second About item.
    const std::array<core::MenuEntry, 5> fewer = {{Item(MenuCommand::Periods), Item(MenuCommand::Separator),
                                                    Item(MenuCommand::Close), Item(MenuCommand::Separator),
                                                    Item(MenuCommand::About)}};
    EXPECT_THROW(core::PairByCommand(fewer, FrontEnd), std::logic_error);
    std::array<core::MenuEntry, 6> twice = core::StripMenu;
    twice[5] = Item(MenuCommand::About);
    EXPECT_THROW(core::PairByCommand(twice, FrontEnd), std::logic_error);
}

}  // namespace
