#pragma once
// The strip as it is designed, written once for both front ends and for the
// tests that run it: its size at 96 pixels per inch, the interval of its
// timer, its menu, top to bottom, and which field and handler of the form
// each item gets (the periods, the captions and the period it starts with
// are in core/Content.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Pairs each item of `menu` with what a front end binds to its command (a
// field, a handler; `Binding` has a `Command`), by the command and wherever
// the item stands: the n-th item of a command gets the n-th binding of that
// command. Gives, item by item, the index of its binding. Throws, and
// evaluated as a constant does not compile, when an item has no binding or a
// binding has no item.
template <class Binding, std::size_t Items, std::size_t Bindings>
constexpr std::array<std::size_t, Items> PairByCommand(const std::array<MenuEntry, Items>& menu,
                                                       const std::array<Binding, Bindings>& bindings) {
    std::array<std::size_t, Items> paired{};
    std::array<bool, Bindings> taken{};
    for (std::size_t i = 0; i < Items; ++i) {
        std::size_t b = 0;
        while (b < Bindings && (taken[b] || bindings[b].Command != menu[i].Command)) ++b;
        if (b == Bindings) throw std::logic_error("an item of the menu has nothing bound to its command");
        taken[b] = true;
        paired[i] = b;
    }
    for (const bool t : taken)
        if (!t) throw std::logic_error("something is bound to a command that no item of the menu has");
    return paired;
}

// What the strip's form (TMainForm, whose fields and handlers have the same
// names in both front ends) binds to each command: the field that holds the
// item, null where the front end keeps it its own way (the periods' submenu
// is miTrack), and the handler that runs it, null for none.
template <class Form>
struct FormMenuField {
    MenuCommand Command;
    decltype(&Form::N1) Item;
    decltype(&Form::N1Click) OnClick;
};

template <class Form>
constexpr std::array<FormMenuField<Form>, 6> FormMenuFields = {{
    {MenuCommand::Periods, nullptr, nullptr},
    {MenuCommand::Separator, &Form::N2, nullptr},
    {MenuCommand::Close, &Form::N1, &Form::N1Click},
    {MenuCommand::Separator, &Form::N3, nullptr},
    {MenuCommand::About, &Form::N4, &Form::N4Click},
    {MenuCommand::OpenSite, &Form::miSite, &Form::miSiteClick},
}};

// Calls `visit(item, field)` for each item of StripMenu, top to bottom, with
// the field of its command among FormMenuFields<Form>.
template <class Form, class Visit>
void ForEachMenuItem(Visit&& visit) {
    static constexpr auto fields = FormMenuFields<Form>;
    static constexpr auto paired = PairByCommand(StripMenu, fields);
    for (std::size_t i = 0; i < StripMenu.size(); ++i) visit(StripMenu[i], fields[paired[i]]);
}

}  // namespace core
