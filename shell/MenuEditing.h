#pragma once

// Changes to menu trees before they are shown. Items are found by what they are (their command, the
// commands they hold), never by their position, so a change to the menu's layout cannot hit a wrong item.

#include "platform/Resources.h"

#include <vector>

// Removes every item with the command, anywhere in the tree, and with it a separator that stands directly
// before it. True when something was removed.
bool RemoveCommandAndSeparatorBefore(std::vector<MenuItem>& menu, ResourceId command);
// Removes every item with the command, anywhere in the tree.
bool RemoveCommand(std::vector<MenuItem>& menu, ResourceId command);
// Removes the submenu that holds the command as one of its own items (looking into submenus at any depth),
// and a separator that stands directly after it. True when something was removed.
bool RemoveSubmenuHolding(std::vector<MenuItem>& menu, ResourceId command);
// The item with the command anywhere in the tree; null when there is none.
const MenuItem* FindMenuCommand(const std::vector<MenuItem>& menu, ResourceId command);
