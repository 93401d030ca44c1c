#include "shell/resources/AppIds.h"

#include <algorithm>

namespace {

using namespace AppIds;

const MenuEntry kContextMenus[] = {
    {0, 0, kActionsWindowPopup},
    {1, ID_OPEN_ACTION, "&Open"},
    {1, ID_EDIT_CUT, "Cu&t"},
    {1, ID_EDIT_COPY, "&Copy"},
    {1, ID_EDIT_PASTE, "&Paste"},
    {1, ID_EDIT_CLEAR, "&Delete"},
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
    {1, ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, ID_SQL_QUERY_ACTION, "S&QL Query"},
    {1, ID_VIEW_PROPERTIES, "Propert&ies"},
    {0, 0, kHtmlEditPopup},
    {1, ID_EDIT_UNDO, "&Undo"},
    {1, ID_EDIT_CUT, "Cu&t"},
    {1, ID_EDIT_COPY, "&Copy"},
    {1, ID_EDIT_PASTE, "&Paste"},
    {1, ID_EDIT_CLEAR, "&Delete"},
    {1, ID_EDIT_SELECT_ALL, "Select &All"},
    {1, ID_INSERT_META_TAG, "Insert &Meta Tag..."},
    {1, ID_INSERT_PLACEHOLDER, "Insert &Placeholder"},
    {0, 0, kDataSourcePopup},
    {1, 0, "&New"},
    {2, ID_DATASOURCE_NEW_DAL, "&DAL..."},
    {2, ID_DATASOURCE_NEW_ODBC, "&ODBC..."},
    {2, ID_DATASOURCE_NEW_ORACLE, "O&racle..."},
    {1, ID_DATASOURCE_MODIFY, "&Modify..."},
    {1, ID_DATASOURCE_DELETE, "&Delete"},
    {1, 0, ""},
    {1, ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, 0, ""},
    {1, ID_DATASOURCE_SELECT_TABLES, "Select &Tables..."},
    {1, ID_DATASOURCE_RELOAD, "Re&load"},
    {1, 0, ""},
    {1, ID_DATASOURCE_PRIMARY_KEY, "&Primary Key"},
    {1, 0, ""},
    {1, ID_VIEW_PROPERTIES, "P&roperties"},
    {0, 0, kGridListPopup},
    {1, ID_GRID_EDIT, "&Edit"},
    {1, 0, ""},
    {1, ID_EDIT_INSERT, "&Insert"},
    {1, ID_EDIT_CLEAR, "&Delete"},
    {0, 0, kExpGridListPopup},
    {1, ID_GRID_EDIT, "&Edit"},
    {1, ID_EDIT_INSERT, "&Insert Criterion"},
    {1, ID_EDIT_CLEAR, "&Delete Criterion"},
    {0, 0, kDragActionsPopup},
    {1, ID_EDIT_COPY, "&Copy"},
    {1, ID_DRAG_MOVE, "&Move"},
    {1, 0, ""},
    {1, ID_DRAG_CANCEL, "C&ancel"},
};

}  // namespace

const MenuItem* AppIds::FindContextPopup(const char* title) {
    const std::vector<MenuItem>* menu = Resources::Instance().Menu(IDR_CONTEXT_MENUS);
    if (menu == nullptr) return nullptr;
    const auto popup = std::find_if(menu->begin(), menu->end(), [title](const MenuItem& item) {
        return item.IsPopup() && item.text == QLatin1String(title);
    });
    return popup == menu->end() ? nullptr : &*popup;
}

void RegisterContextMenus() {
    Resources::Instance().AddMenu(IDR_CONTEXT_MENUS, kContextMenus);
}
