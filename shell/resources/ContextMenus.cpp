/*
 * Defines the context menus in one flat table, where each level 0 title starts a popup, and
 * registers them together under IDR_CONTEXT_MENUS. RegisterContextMenus first fills the missing
 * labels from the main menu, so the two stay in step. FindContextPopup then picks one popup by its
 * title, which works only after registration.
 */
#include "shell/resources/AppIds.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace AppIds;

// An entry without a text shows the main menu's text of its command, without the shortcut shown there; an
// entry with a text of its own differs from the main menu's on purpose (its mnemonic, "..." or wording).
const MenuEntry kContextMenus[] = {
    {0, 0, kActionsWindowPopup},
    {1, ID_OPEN_ACTION, "&Open"},
    {1, ID_EDIT_CUT, nullptr},
    {1, ID_EDIT_COPY, nullptr},
    {1, ID_EDIT_PASTE, nullptr},
    {1, ID_EDIT_CLEAR, nullptr},
    {1, ID_RENAME_ACTION, "Rena&me"},
    {1, ID_RESULTS_HTML, "&Results HTML"},
    {1, ID_NO_RESULTS_HTML, "&No Results HTML"},
    {1, ID_ERROR_HTML, "&Error HTML"},
    {1, ID_PUSH, "P&ush"},
    {1, ID_DEBUG_APPLICATION_FILE, "De&bug Application File"},
    {1, ID_SQL_QUERY_ACTION, "S&QL Query"},
    {1, ID_GROUP_ACTIONS, "&Group"},
    {1, ID_UNGROUP_ACTIONS, "&Ungroup"},
    {1, ID_VIEW_PROPERTIES, "Propert&ies"},
    {0, 0, kActionWindowPopup},
    {1, ID_RESULTS_HTML, "&Results HTML"},
    {1, ID_NO_RESULTS_HTML, "&No Results HTML"},
    {1, ID_ERROR_HTML, "&Error HTML"},
    {1, ID_PUSH, "P&ush"},
    {1, ID_DATASOURCE_SET, nullptr},
    {1, ID_SQL_QUERY_ACTION, "S&QL Query"},
    {1, ID_VIEW_PROPERTIES, "Propert&ies"},
    {0, 0, kHtmlEditPopup},
    {1, ID_EDIT_UNDO, nullptr},
    {1, ID_EDIT_CUT, nullptr},
    {1, ID_EDIT_COPY, nullptr},
    {1, ID_EDIT_PASTE, nullptr},
    {1, ID_EDIT_CLEAR, nullptr},
    {1, ID_EDIT_SELECT_ALL, "Select &All"},
    {1, ID_INSERT_META_TAG, nullptr},
    {1, ID_INSERT_PLACEHOLDER, "Insert &Placeholder"},
    {0, 0, kDataSourcePopup},
    {1, 0, "&New"},
    {2, ID_DATASOURCE_NEW_DAL, nullptr},
    {2, ID_DATASOURCE_NEW_ODBC, nullptr},
    {2, ID_DATASOURCE_NEW_ORACLE, nullptr},
    {1, ID_DATASOURCE_MODIFY, nullptr},
    {1, ID_DATASOURCE_DELETE, nullptr},
    {1, 0, ""},
    {1, ID_DATASOURCE_SET, nullptr},
    {1, 0, ""},
    {1, ID_DATASOURCE_SELECT_TABLES, nullptr},
    {1, ID_DATASOURCE_RELOAD, nullptr},
    {1, 0, ""},
    {1, ID_DATASOURCE_PRIMARY_KEY, nullptr},
    {1, 0, ""},
    {1, ID_VIEW_PROPERTIES, nullptr},
    {0, 0, kGridListPopup},
    {1, ID_GRID_EDIT, "&Edit"},
    {1, 0, ""},
    {1, ID_EDIT_INSERT, nullptr},
    {1, ID_EDIT_CLEAR, nullptr},
    {0, 0, kExpGridListPopup},
    {1, ID_GRID_EDIT, "&Edit"},
    {1, ID_EDIT_INSERT, "&Insert Criterion"},
    {1, ID_EDIT_CLEAR, "&Delete Criterion"},
    {0, 0, kDragActionsPopup},
    {1, ID_EDIT_COPY, nullptr},
    {1, ID_DRAG_MOVE, "&Move"},
    {1, 0, ""},
    {1, ID_DRAG_CANCEL, "C&ancel"},
};

}  // namespace

// Looks through the top items only, so a submenu such as "&New" is not found. Returns null when
// the menus are not registered or no title matches. The result points into the registry's own
// vector: callers must not delete it.
const MenuItem* AppIds::FindContextPopup(const char* title) {
    const std::vector<MenuItem>* menu = Resources::Instance().Menu(IDR_CONTEXT_MENUS);
    if (menu == nullptr) return nullptr;
    const auto popup = std::find_if(menu->begin(), menu->end(), [title](const MenuItem& item) {
        return item.IsPopup() && item.text == QLatin1String(title);
    });
    return popup == menu->end() ? nullptr : &*popup;
}

void RegisterContextMenus() {
    // Kept until the menu has taken them.
    std::vector<std::string> mainTexts;
    // The entries keep pointers into these strings, and growing the vector would move the strings
    // and leave those pointers dangling. One place per table entry is the most that can be needed.
    mainTexts.reserve(std::size(kContextMenus));
    std::vector<MenuEntry> entries(std::begin(kContextMenus), std::end(kContextMenus));
    for (MenuEntry& entry : entries) {
        // Command 0 marks titles, submenus and separators; looking it up would give them the label
        // "&File".
        if (entry.command == 0 || entry.text != nullptr) continue;
        // A command the main menu lacks keeps no text, which the resources' check reports.
        const std::string_view text = MainMenuText(entry.command) ? MainMenuText(entry.command) : "";
        // "Cu&t", tab, "Ctrl+X" has its tab at index 4, so "Cu&t" remains. Without a tab, as in
        // "&Modify...", find returns npos and the whole label is kept.
        entry.text = mainTexts.emplace_back(text.substr(0, text.find('\t'))).c_str();
    }
    Resources::Instance().AddMenu(IDR_CONTEXT_MENUS, entries);
}
