/*
 * Supplies the action editors' texts and the sizes of the Search action's pages to the program's
 * shared resource tables. Two constant tables hold the fixed strings and the pages, and the
 * function at the end hands both over. It then walks the range of action types and adds one more
 * string for each, the type's name under the type's own name id. It has to run before a string or
 * page listed here is looked up.
 */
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
    {IDS_UNKNOWN_COLUMN_REFERENCES,
     "There were unknown column references in the Results HTML for this action.  Before the query will "
     "function, these must be resolved."},
    {IDS_JOIN_TABLE_NOT_FOUND,
     "Cannot make a join  because  the table \" %1\"  is not found in the current database."},
    {IDS_ASK_RELOAD, "%1\n\nThis application file has been modified. Do you want to reload it?"},
    {IDS_GO_TO_DESTINATION, "Go To Destination "},
    {IDS_READING_FILE, "Reading %1..."},
    {IDS_BUILDING_TREE, "Building the actions of %1..."},
    {IDS_STOP_OPENING, "Stop"},
    {IDS_CONFIRM_DELETE_ACTIONS, "Are you sure you want to delete the selected action(s)?"},
    {IDS_DELETE_BRANCH_DESTINATION,
     "Couldn't delete the selected action \"%1\" because this action is the destination of a branch action "
     "\"%2\"."},
    {IDS_ACTION_NAME_TAKEN,
     "This application file already has an action named \"%1\". Action names must differ in more than "
     "the case of their letters."},
    {IDS_CANNOT_ADD_CHARACTERS, "Cannot add any more characters here."},
    {IDS_ORDER_BY_NOT_SELECTED,
     "Columns dragged into the \"Order By\" list must\nalready be in the \"Select Columns\" list."},
    {IDS_GROUP_BY_NOT_UNIQUE,
     "Columns dragged into the \"Group By\" list must be\nunique in the \"Group By\" list."},
    {IDS_CONFIRM_DELETE_COLUMNS, "Do you want to delete all of the selected columns?"},
    {IDS_SHOW_GROUP_CRITERIA, "&Show Group Criteria >>"},
    {IDS_HIDE_GROUP_CRITERIA, "H&ide Group Criteria <<"},
    {IDS_OTHER_FILE_ENTRY, "Other..."},
    {IDS_CURRENT_FILE_ENTRY, "(Current)"},
    {IDS_FIND_DESTINATION_FILE,
     "This action's destination application file, %1, cannot be found. Do you want to look for it now?"},
    {IDS_DESTINATION_NOT_FOUND,
     "The destination action, %1, cannot be found in the application file. Please select a new destination."},
    {IDS_REPLACE_NOT_SHOWN, "The text was not replaced: the window does not show the field that holds it."},
    {IDS_REPLACE_READ_ONLY, "The text was not replaced: the field that holds it cannot be changed."},
    {IDS_REPLACE_TOO_LONG, "The text was not replaced: the new text would pass the field's limit."},
    {IDS_REPLACE_NOT_TAKEN, "The text was not replaced: the field does not accept the new text."},
    {IDS_REPLACE_BUILDER_ACTIONS,
     "The actions in the builder group have been modified. Are you sure you want to replace the actions in "
     "the builder group and lose your changes?"},
};

// The pages of the Search action's editor; their tabs show the captions.
const DialogResource kDialogs[] = {
    {IDD_SEARCH_CRITERIA, "Criteria", 292, 85},
    {IDD_SEARCH_JOINS, "Joins", 271, 119},
    {IDD_SEARCH_RESULTS, "Results", 292, 98},
    {IDD_SEARCH_SELECT, "Select", 292, 142},
};

}  // namespace

void RegisterActionResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
    std::vector<StringResource> typeNames;
    // Both ends of the range are included. Each number between them needs an entry in the
    // action-type table, because the entry found is used directly, so a new type needs its entry
    // as well as a place in the range.
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const ActionTypeInfo* info = FindActionType(type);
        typeNames.push_back({static_cast<ResourceId>(info->nameId), info->name});
    }
    // The vector ends with this function, so the string table must not hold on to its elements by
    // address, unlike those of the constant tables above, which last for the whole run.
    Resources::Instance().AddStrings(typeNames);
}
