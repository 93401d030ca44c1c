/*
 * Edits a menu held as nested item vectors in place and looks commands up in it. The two command
 * removals share one recursive pass and differ only in whether a separator before the item goes
 * too. Removing a submenu instead takes out the popup around a command.
 */
#include "shell/MenuEditing.h"

#include <algorithm>

namespace {

bool Holds(const MenuItem& item, ResourceId command) {
    return std::any_of(item.children.begin(), item.children.end(), [command](const MenuItem& child) {
        return child.command == command || Holds(child, command);
    });
}

enum class Separator { None, Before };

// Removes the items with the command, each with the separator before it when asked; then looks into the
// submenus that are left.
bool RemoveItems(std::vector<MenuItem>& menu, ResourceId command, Separator separator) {
    bool removed = false;
    for (size_t index = 0; index < menu.size();) {
        // A separator is passed over even when its command value equals the one sought.
        if (menu[index].command != command || menu[index].IsSeparator()) {
            ++index;
            continue;
        }
        bool withSeparator = separator == Separator::Before && index > 0 && menu[index - 1].IsSeparator();
        size_t first = withSeparator ? index - 1 : index;
        menu.erase(menu.begin() + first, menu.begin() + first + (withSeparator ? 2 : 1));
        // The next item has moved into the gap: with a separator at 1 and a match at 2, old item 3
        // is checked next, at 1.
        index = first;
        removed = true;
    }
    // The recursive call stands left of || so that it still runs after an earlier removal.
    for (MenuItem& item : menu)
        if (item.IsPopup()) removed = RemoveItems(item.children, command, separator) || removed;
    return removed;
}

}  // namespace

bool RemoveCommandAndSeparatorBefore(std::vector<MenuItem>& menu, ResourceId command) {
    return RemoveItems(menu, command, Separator::Before);
}

bool RemoveCommand(std::vector<MenuItem>& menu, ResourceId command) {
    return RemoveItems(menu, command, Separator::None);
}

bool RemoveSubmenuHolding(std::vector<MenuItem>& menu, ResourceId command) {
    for (size_t index = 0; index < menu.size(); ++index) {
        MenuItem& item = menu[index];
        if (!item.IsPopup() || !Holds(item, command)) continue;
        bool direct = std::any_of(item.children.begin(), item.children.end(),
                                  [command](const MenuItem& child) { return child.command == command; });
        // Only the command's direct parent goes; the submenus around that parent stay.
        if (!direct) return RemoveSubmenuHolding(item.children, command);
        bool withSeparator = index + 1 < menu.size() && menu[index + 1].IsSeparator();
        menu.erase(menu.begin() + index, menu.begin() + index + (withSeparator ? 2 : 1));
        return true;
    }
    return false;
}

// Searches depth first. The result points into the menu's own vectors, so a later edit can leave
// it dangling.
const MenuItem* FindMenuCommand(const std::vector<MenuItem>& menu, ResourceId command) {
    for (const MenuItem& item : menu) {
        if (item.command == command && !item.IsPopup() && !item.IsSeparator()) return &item;
        if (const MenuItem* found = FindMenuCommand(item.children, command)) return found;
    }
    return nullptr;
}
