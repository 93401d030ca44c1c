#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"
#include "shell/resources/AppIds.h"

#include <vector>

namespace {

using namespace ActionIds;

const StringResource kStrings[] = {
    {IDS_CONTAINER_PREFIX, "ContainerSpecif_"},
    {IDS_COLUMN_ACTION, " Action"},
    {IDS_COLUMN_ATTRIBUTES, " Attributes"},
    {IDS_COLUMN_DATA_SOURCE, " Data Source"},
    {IDS_COLUMN_COMMENTS, " Comments"},
    {IDS_ASK_RELOAD, "%1\n\nThis application file has been modified. Do you want to reload it?"},
    {IDS_GO_TO_DESTINATION, "Go To Destination "},
    {IDS_CONFIRM_DELETE_ACTIONS, "Are you sure you want to delete the selected action(s)?"},
    {IDS_DELETE_BRANCH_DESTINATION,
     "Couldn't delete the selected action \"%1\" because this action is the destination of a branch action "
     "\"%2\"."},
    {IDS_REPLACE_BUILDER_ACTIONS,
     "The actions in the builder group have been modified. Are you sure you want to replace the actions in "
     "the builder group and lose your changes?"},
};

const MenuEntry kContextMenu[] = {
    {0, 0, "ApplicationFile"},
    {1, ID_OPEN_ACTION, "&Open"},
    {1, AppIds::ID_EDIT_CUT, "Cu&t"},
    {1, AppIds::ID_EDIT_COPY, "&Copy"},
    {1, AppIds::ID_EDIT_PASTE, "&Paste"},
    {1, AppIds::ID_EDIT_CLEAR, "&Delete"},
    {1, ID_RENAME_ACTION, "Rena&me"},
    {1, AppIds::ID_RESULTS_HTML, "&Results HTML"},
    {1, AppIds::ID_NO_RESULTS_HTML, "&No Results HTML"},
    {1, AppIds::ID_ERROR_HTML, "&Error HTML"},
    {1, AppIds::ID_PUSH, "P&ush"},
    {1, AppIds::ID_DEBUG_APPLICATION_FILE, "De&bug Application File"},
    {1, ID_SQL_QUERY_ACTION, "S&QL Query"},
    {1, ID_GROUP_ACTIONS, "&Group"},
    {1, ID_UNGROUP_ACTIONS, "&Ungroup"},
    {1, ID_ACTION_PROPERTIES, "Propert&ies"},
    {0, 0, "Action"},
    {1, AppIds::ID_RESULTS_HTML, "&Results HTML"},
    {1, AppIds::ID_NO_RESULTS_HTML, "&No Results HTML"},
    {1, AppIds::ID_ERROR_HTML, "&Error HTML"},
    {1, AppIds::ID_PUSH, "P&ush"},
    {1, AppIds::ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, ID_SQL_QUERY_ACTION, "S&QL Query"},
    {1, ID_ACTION_PROPERTIES, "Propert&ies"},
    {0, 0, "DragActions"},
    {1, AppIds::ID_EDIT_COPY, "&Copy"},
    {1, ID_DRAG_MOVE, "&Move"},
    {1, 0, ""},
    {1, ID_DRAG_CANCEL, "C&ancel"},
};

}  // namespace

void RegisterActionResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddMenu(IDR_ACTIONS_MENU, kContextMenu);
    std::vector<StringResource> typeNames;
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const ActionTypeInfo* info = FindActionType(type);
        typeNames.push_back({static_cast<ResourceId>(info->nameId), info->name});
    }
    Resources::Instance().AddStrings(typeNames);
}
