#pragma once
// A context menu: a tree of items, turned into a Win32 popup menu each time
// it opens. Checking a radio item clears the other radio items of its group
// under the same parent. Items without an accelerator of their own get the
// first free letter or digit of their caption when their menu opens.

#include <windows.h>

#include <string>
#include <vector>

#include "windows/forms/Classes.h"
#include "windows/forms/Handle.h"

namespace forms {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);

    std::wstring Caption;  // "&" marks the accelerator; "-" is a separator
    bool RadioItem = false;
    int GroupIndex = 0;
    TNotifyEvent OnClick;

    bool Checked() const { return checked_; }
    void SetChecked(bool on);

    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }

    bool IsLine() const { return Caption == L"-"; }
    void Click();

private:
    bool checked_ = false;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* owner);

    TMenuItem* Items() const { return items_; }
    // Opens the menu with its top-left corner at (x, y) on the screen (its
    // top-right corner where the system opens menus to the left) and runs
    // the OnClick of the item chosen, if any, once the menu has closed.
    void Popup(HWND owner, int x, int y);

private:
    TMenuItem* items_;  // the invisible root; owned like the other items
};

}  // namespace forms
