/*
 * Turns the TMenuItem tree into a fresh Windows popup menu on each Popup, tracks it modally, and
 * maps the returned command ID back to the item whose Click then runs. Items link to their parents
 * through Add and Remove; destroying an item only unlinks it.
 */
#include "win32/menus.h"

#include <windows.h>

#include <algorithm>

#include "win32/application.h"
#include "win32/handles.h"
#include "win32/wide_text.h"

namespace pogoda {

namespace {

// Appends the items of parent to menu; command n + 1 stands for commands[n].
void BuildMenu(HMENU menu, const TMenuItem& parent, std::vector<TMenuItem*>& commands) {
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (item->IsSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        if (!item->Enabled()) flags |= MF_GRAYED;
        if (item->Checked()) flags |= MF_CHECKED;
        const std::wstring text = Wide(item->Caption());
        if (item->Count() > 0) {
            TMenuHandle sub(CreatePopupMenu());
            BuildMenu(sub.Get(), *item, commands);
            // Once appended, the submenu goes with the menu that holds it.
            if (AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Get()),
                            text.c_str())) {
                // If AppendMenuW fails, the wrapper still owns the submenu and destroys it at the
                // end of the block.
                sub.Detach();
            }
        } else {
            commands.push_back(item);
            // The ID is the new size, so the first command is 1 and 0, which TrackPopupMenuEx
            // returns when nothing is chosen, matches no item; nested submenus share the vector,
            // so IDs stay unique across the whole tree.
            AppendMenuW(menu, flags, commands.size(), text.c_str());
        }
    }
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    if (m_parent != nullptr) m_parent->Remove(this);
    // Children are not deleted, only unlinked so they do not point at a destroyed item.
    for (TMenuItem* item : m_items) item->m_parent = nullptr;
}

void TMenuItem::Add(TMenuItem* item) {
    // Adding an item twice to the same parent moves it to the end rather than listing it twice.
    if (item->m_parent != nullptr) item->m_parent->Remove(item);
    item->m_parent = this;
    m_items.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
    std::erase(m_items, item);
    if (item->m_parent == this) item->m_parent = nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

void TPopupMenu::Popup(int x, int y) {
    std::vector<TMenuItem*> commands;
    TMenuHandle menu(CreatePopupMenu());
    BuildMenu(menu.Get(), m_items, commands);
    HWND owner = Application != nullptr ? Application->Handle() : nullptr;
    const int command = static_cast<int>(TrackPopupMenuEx(
        menu.Get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner, nullptr));
    // Lets the menu close properly the next time the user clicks elsewhere.
    if (owner != nullptr) PostMessageW(owner, WM_NULL, 0, 0);
    if (command > 0 && static_cast<size_t>(command) <= commands.size()) {
        commands[static_cast<size_t>(command) - 1]->Click();
    }
}

}  // namespace pogoda
