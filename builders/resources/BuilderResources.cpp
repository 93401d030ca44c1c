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
    {IDS_FUNCTION_DETAIL, "detail"},
    {IDS_FUNCTION_UPDATE, "update"},
    {IDS_CONFIRM_DELETE_COLUMNS, "Do you want to delete all of the selected columns?"},
    {IDS_SORT_COLUMN_NOT_DISPLAYED,
     "Columns dragged into the \"Order By\" list must\nalready be in the \"Display Columns\" list."},
    {IDS_SORT_COLUMN_TWICE,
     "Columns dragged into the \"Order By\" list must be\nunique in the \"Order By\" list."},
    {IDS_FIELD_TYPE_LABEL, "Field T&ype:"},
    {IDS_VALUE_LABEL, "Va&lue:"},
    {IDS_VESSA_VARIABLE, "Vessa Variable"},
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
    {IDS_CONFIRM_DELETE_VALUES, "Delete the selected values?"},
    {IDS_UNTITLED_VALUE, "Untitled"},
};

const DialogResource kDialogs[] = {
    {IDD_LIST_WIZARD, "Field Properties", 0, 0},
    {IDD_EDIT_WIZARD, "Field Properties", 0, 0},
    {IDD_CHECKBOX_WIZARD, "Field Properties", 0, 0},
    {IDD_PAGE_FORMAT, "Page Format", 202, 105},
};

}  // namespace

void RegisterBuilderResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
    RegisterSearchBuilderResources();
}
