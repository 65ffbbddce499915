/*
 * Turns a tree of TMenuItem into a Win32 popup menu, shows it and runs the handler of the chosen
 * item. Popup builds the menu afresh with a Builder, which recurses into submenus and numbers the
 * leaves as it goes. The number TrackPopupMenuEx returns is looked up in that same Builder, so the
 * two must come from one call. The root handle owns the submenus inserted into it and takes them
 * along when it is destroyed.
 */
#include "windows/forms/Menus.h"

#include "core/Content.h"

namespace forms {

namespace {

struct Builder {
    std::vector<TMenuItem*> byId;  // command id - 1 -> item

    unique_hmenu Build(const TMenuItem& parent) {
        unique_hmenu menu(CreatePopupMenu());
        if (!menu) throw EOutOfResources(L"Out of system resources");
        std::vector<std::string> captions;
        for (const TMenuItem* item : parent.Items()) captions.push_back(Narrow(item->Caption));
        // One list per menu level goes in, so letters are shared out among siblings only; the
        // result is matched to the items by index.
        const std::vector<std::string> shown = core::WithAutoHotkeys(captions);
        for (std::size_t i = 0; i < shown.size(); ++i) Append(menu.get(), *parent.Items()[i], Widen(shown[i]));
        return menu;
    }

    void Append(HMENU menu, TMenuItem& item, const std::wstring& text) {
        if (item.IsLine()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            return;
        }
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID;
        info.fType = item.RadioItem ? MFT_RADIOCHECK : 0;
        info.fState = item.Checked() ? MFS_CHECKED : 0;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        if (!item.Items().empty()) {
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = Build(item).release();  // owned by `menu` from here on
        } else {
            // Pushing before taking the size makes the first leaf 1, which leaves 0 to mean that
            // nothing was chosen.
            byId.push_back(&item);
            info.wID = static_cast<UINT>(byId.size());
        }
        InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
    }
};

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

void TMenuItem::Add(TMenuItem* item) {
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::SetChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    // Switching a radio item off chooses no other, so a group may have none checked.
    if (!on || !RadioItem || !parent_) return;
    for (TMenuItem* other : parent_->items_)
        if (other != this && other->RadioItem && other->GroupIndex == GroupIndex) other->checked_ = false;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {}

void TPopupMenu::Popup(HWND owner, int x, int y) {
    Builder builder;
    const unique_hmenu menu = builder.Build(*items_);
    SetForegroundWindow(owner);  // so that a click elsewhere closes the menu
    // The side the user's settings open menus on (right-handed tablets open
    // them to the left of the pointer).
    const UINT side = GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const UINT flags = side | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    const auto id = static_cast<std::size_t>(TrackPopupMenuEx(menu.get(), flags, x, y, owner, nullptr));
    // An empty message after the tracking makes the owner's queue turn over, without which the
    // next menu may close at once.
    PostMessageW(owner, WM_NULL, 0, 0);
    if (id >= 1 && id <= builder.byId.size()) builder.byId[id - 1]->Click();
}

}  // namespace forms

