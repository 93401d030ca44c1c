#include "builders/resources/BuilderIds.h"

namespace {

using namespace BuilderIds;

const StringResource kStrings[] = {
    {IDS_FIND_LABEL, "&Find:"},
    {IDS_FIND_CAPTION, "Find"},
    {IDS_RESET_LABEL, "&Reset Values:"},
    {IDS_RESET_CAPTION, "Reset Values"},
    {IDS_SAVE_LABEL, "&Save:"},
    {IDS_SAVE_CAPTION, "Save"},
    {IDS_DELETE_LABEL, "&Delete:"},
    {IDS_DELETE_CAPTION, "Delete"},
    {IDS_BOOL_TRUE_LABEL, "True"},
    {IDS_BOOL_FALSE_LABEL, "False"},
    {IDS_BOOL_IGNORE_LABEL, "Ignore"},
    {IDS_BOOL_TRUE_VALUE, "1"},
    {IDS_BOOL_FALSE_VALUE, "0"},
    {IDS_FORM_BOOL_TRUE, "true"},
    {IDS_FORM_BOOL_FALSE, "false"},
    {IDS_TABLE_WITHOUT_KEYS, "Can't build actions because the table \"%1\" has no primary keys."},
    {IDS_NOT_ENOUGH_TO_BUILD,
     "There is not enough information to build actions.\nYou must specify at least one Record List or Detail "
     "column.\n"},
    {IDS_REMOVE_DETAIL_LINKS,
     "Some of your Record List columns specify link to a detail record, but you have not supplied any Detail "
     "columns. Do you want to remove the links now?"},
    {IDS_INVALID_FUNCTION, "<B>Error: Invalid function value specified in CGI call.</B>"},
    {IDS_UPDATE_ACTION_NAME, "Update%1"},
    {IDS_SQL_ACTION_SUFFIX, "_SQL"},
    {IDS_FUNCTION_DETAIL, "detail"},
    {IDS_FUNCTION_UPDATE, "update"},
    {63612, "Text"},
    {63613, "List Box"},
    {63614, "Drop-down List"},
    {63615, "Radio Buttons"},
    {63616, "Check Box"},
    {63621, "Value Entered"},
    {63622, "SQL Expression"},
    {63623, "SQL Statement"},
    {63624, "Current TimeStamp"},
    {63625, "Current Date"},
    {63626, "Current Time"},
};

}  // namespace

void RegisterBuilderResources() {
    Resources::Instance().AddStrings(kStrings);
}
