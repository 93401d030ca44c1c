/*
 * Holds the texts, the context menu and the dialog entries of the reusable controls as constant
 * tables keyed by resource id, and hands them to the one shared resource table.
 * RegisterControlResources has to run before a control looks these ids up there. LoadItemBitmap
 * stands apart: it builds the two sort bitmaps from XPM data compiled into the program and turns
 * to the resource table for other ids. The ids come from the header, so a new text needs a
 * constant or a place in a range there and an entry here.
 */
#include "controls/resources/ControlIds.h"

#include "controls/resources/bitmaps/sort_ascending.xpm"
#include "controls/resources/bitmaps/sort_descending.xpm"
#include "platform/XpmImage.h"
#include "shell/resources/AppIds.h"

namespace {

using namespace ControlIds;

// The edge in pixels asked of an icon from the resource table. The two XPM bitmaps are not scaled
// to it; they keep the size of their own data.
constexpr int kItemBitmapSize = 16;

// Ids written as numbers belong to ranges or arrays of the header, where order matters: the eighth
// request parameter name, 63635 "Method", goes with the eighth tag, 517 "CGIPARAM METHOD". In the
// colour names the position is the key: Custom is token 0 and Black token 2, so a name inserted in
// the middle renumbers those after it. %1 and %2 are places for values, while the percent letters
// of 520 to 548 are part of the date and time patterns. The two conjunctions are padded to four
// characters each.
const StringResource kStrings[] = {
    {IDS_SCOPE_DEFAULT, "Default"},
    {IDS_SCOPE_LOCAL, "Local"},
    {IDS_SCOPE_USER, "User"},
    {IDS_SCOPE_COOKIE, "Cookie"},
    {IDS_SCOPE_DOMAIN, "Domain"},
    {IDS_SCOPE_SYSTEM, "System"},
    {IDS_ASSIGN_PROPERTIES, "Assign Properties"},
    {IDS_COLUMN_NAME, "Name"},
    {IDS_COLUMN_PARAMETER_VALUE, "Value"},
    {IDS_COLUMN_KEYWORD, "Keyword"},
    {IDS_COLUMN_NUMBER, "Num"},
    {IDS_COLUMN_SCOPE, "Scope"},
    {IDS_COLOR_NAMES,
     "Custom,Default,Black,Maroon,Green,Olive,Navy,Purple,Teal,Gray,Silver,Red,Lime,Yellow,Blue,Fuschia,Aqua,"
     "White"},
    {IDS_CONFIRM_DELETE_ROWS, "Do you want to delete all of the selected rows?"},
    {IDS_CHARACTER_NOT_STORABLE,
     "The character \"%1\" cannot be stored in the encoding of this text (windows-1252). The text was not "
     "changed."},
    {IDS_COLUMN_TABLE, "Table"},
    {IDS_JOIN_STANDARD, " ="},
    {IDS_JOIN_LEFT_OUTER, "*=(Left Outer)"},
    {IDS_JOIN_RIGHT_OUTER, "=*(Right Outer)"},
    {IDS_JOIN_STANDARD_CHOSEN,
     "Standard join chosen. Only records matching the join criterion will be returned."},
    {IDS_NO_JOIN_DEFINED,
     "There is no join defined for the table \"%1\". You will need to define one before the query will work "
     "properly. "},
    {IDS_DIFFERENT_DATA_SOURCES, "Cannot make a join from the two different data sources \"%1\" and \"%2\"."},
    {IDS_INSERT_EXPRESSION_AS_ABOVE, "Insert Expression As Above"},
    {IDS_INSERT_CUSTOM_COLUMN, "Insert Custom Column..."},
    {IDS_INSERT_META_TAG, "Insert Meta Tag..."},
    {IDS_INSERT_CRITERIA_SEPARATOR, "Insert Criteria Separator"},
    {IDS_ONE_TABLE_ONLY, "This action may be performed on only one table at a time."},
    {IDS_OPERATOR_EQUAL, "="},
    {IDS_OPERATOR_NOT_EQUAL, "!="},
    {IDS_OPERATOR_LESS, "<"},
    {IDS_OPERATOR_GREATER, ">"},
    {IDS_OPERATOR_LESS_EQUAL, "<="},
    {IDS_OPERATOR_GREATER_EQUAL, ">="},
    {IDS_OPERATOR_CONTAINS, "Contains"},
    {IDS_OPERATOR_BEGINS_WITH, "Begins with"},
    {IDS_OPERATOR_ENDS_WITH, "Ends with"},
    {IDS_OPERATOR_USER_ENTERS, "User Enters"},
    {IDS_OPERATOR_IS_NULL, "Is Null"},
    {IDS_OPERATOR_IS_NOT_NULL, "Is Not Null"},
    {IDS_OPERATOR_IS_EMPTY, "Is empty"},
    {IDS_OPERATOR_IS_NOT_EMPTY, "Is not empty"},
    {IDS_OPERATOR_IS_IN, "Is In"},
    {IDS_CONJUNCTION_AND, "and "},
    {IDS_CONJUNCTION_OR, "or  "},
    {IDS_COLUMN_CONJUNCTION, " "},
    {IDS_COLUMN_OPERATOR, "Oper."},
    {IDS_COLUMN_VALUE, "Value"},
    {IDS_COLUMN_COLUMN, "Column"},
    {IDS_COLUMN_INCLUDE_EMPTY, "Incl. Empty"},
    {IDS_COLUMN_QUOTE_VALUE, "Quote Value"},
    {63445, "MAX"},
    {63446, "MIN"},
    {63447, "AVG"},
    {63448, "SUM"},
    {63449, "COUNT"},
    {63450, "NONE"},
    {IDS_COLUMN_FUNCTION_SHORT, "Func."},
    {IDS_COLUMN_FUNCTION, "Function"},
    {IDS_FLAG_FALSE, "false"},
    {IDS_FLAG_TRUE, "true"},
    {IDS_COLUMN_TAG_FORMAT, "<@COLUMN \"%1\">"},
    {IDS_ORDER_BY_NOT_UNIQUE,
     "Columns dragged into the \"Order By\" list must be\nunique in the \"Order By\" list."},
    {IDS_UNTITLED_NAME, "Untitled"},
    {IDS_VALUE_COLUMNS_UNIQUE, "Columns dragged into the list must be unique in the list."},
    {IDS_VALUE_COLUMN_REFUSED, "Columns of this type may not be dragged into the values list."},
    {IDS_TAG_ARG, "ARG"},
    {IDS_TAG_POSTARG, "POSTARG"},
    {IDS_TAG_SEARCHARG, "SEARCHARG"},
    {IDS_TAG_VAR, "VAR"},
    {IDS_TAG_SCOPE, "SCOPE="},
    {IDS_TAG_TYPE_ARRAY, "TYPE=ARRAY"},
    {IDS_TAG_CURRENTDATE, "CURRENTDATE"},
    {IDS_TAG_CURRENTTIME, "CURRENTTIME"},
    {IDS_TAG_CURRENTTIMESTAMP, "CURRENTTIMESTAMP"},
    {IDS_TAG_FORMAT, "FORMAT="},
    {510, "CGIPARAM USERNAME"},
    {511, "CGIPARAM CLIENT_ADDRESS"},
    {512, "CGIPARAM CLIENT_IP"},
    {513, "CGIPARAM USER_AGENT"},
    {514, "CGIPARAM SERVER_NAME"},
    {515, "CGIPARAM SERVER_PORT"},
    {516, "CGIPARAM REFERER"},
    {517, "CGIPARAM METHOD"},
    {IDS_TAG_ACTIONRESULT, "ACTIONRESULT NAME=%1 NUM=%2"},
    {520, "%m/%d/%Y"},
    {521, "%d/%m/%Y"},
    {522, "%m/%d/%y"},
    {523, "%d/%m/%y"},
    {524, "%d %B %Y"},
    {525, "%A, %B %d, %Y"},
    {526, "%m-%d-%Y"},
    {527, "%m-%d-%y"},
    {528, "%d-%m-%Y"},
    {529, "%d-%m-%y"},
    {530, "%d-%b-%Y"},
    {531, "%d-%b-%y"},
    {532, "%Y-%m-%d"},
    {533, "%y-%m-%d"},
    {534, "%I:%M:%S %p"},
    {535, "%I:%M %p"},
    {536, "%H:%M:%S"},
    {537, "%H:%M"},
    {538, "%m/%d/%Y %I:%M:%S %p"},
    {539, "%m/%d/%Y %I:%M %p"},
    {540, "%m/%d/%y %I:%M:%S %p"},
    {541, "%m/%d/%y %I:%M %p"},
    {542, "%d/%m/%Y %I:%M:%S %p"},
    {543, "%d/%m/%Y %I:%M %p"},
    {544, "%d-%b-%Y %I:%M:%S %p"},
    {545, "%d-%b-%Y %I:%M %p"},
    {546, "%d-%b-%Y %H:%M:%S"},
    {547, "%d-%b-%Y %H:%M"},
    {548, "%Y-%m-%d %H:%M:%S"},
    {63627, "Client Name"},
    {63629, "Client Domain"},
    {63630, "Client IP Address"},
    {63631, "Client Browser"},
    {63632, "Server Address"},
    {63633, "Server Port"},
    {63634, "Referer Page URL"},
    {63635, "Method"},
};

// The entry of level 0 names the menu and those of level 1 stand under it; entries with id 0 and
// no text divide the groups. The commands use the application's own ids, so a handler for one of
// them can serve this menu too. An ampersand marks the access key, which has to differ between the
// entries: Cu&t takes T because &Copy has C.
const MenuEntry kSmartEditMenu[] = {
    {0, 0, "SmartEdit"},
    {1, AppIds::ID_EDIT_UNDO, "&Undo"},
    {1, 0, ""},
    {1, AppIds::ID_EDIT_CUT, "Cu&t"},
    {1, AppIds::ID_EDIT_COPY, "&Copy"},
    {1, AppIds::ID_EDIT_PASTE, "&Paste"},
    {1, AppIds::ID_EDIT_CLEAR, "&Delete"},
    {1, 0, ""},
    {1, AppIds::ID_EDIT_SELECT_ALL, "Select &All"},
    {1, 0, ""},
    {1, AppIds::ID_INSERT_META_TAG, "Insert &Meta Tag..."},
};

// Two of the dialogs share one title, so a dialog has to be found by its id and not by its title.
const DialogResource kDialogs[] = {
    {IDD_BUTTON_TITLES, "Button Titles", 190, 86},
    {IDD_CUSTOM_COLUMN_TEXT, "Custom Column Entry", 185, 86},
    {IDD_NOT_JOINED_TABLES, "Vessa Editor", 200, 120},
    {IDD_PROMPT_JOIN, "Vessa Editor", 240, 70},
    {IDD_INSERT_META_TAG, "Insert Meta Tag", 205, 173},
    {IDD_ASSIGN_GENERAL, "General", 200, 110},
    {IDD_ASSIGN_COOKIE, "Cookie", 200, 150},
};

}  // namespace

void RegisterControlResources() {
    Resources& resources = Resources::Instance();
    // The three tables have static storage, so pointers into them stay valid until the program
    // ends.
    resources.AddStrings(kStrings);
    resources.AddMenu(IDR_SMART_EDIT_MENU, kSmartEditMenu);
    resources.AddDialogs(kDialogs);
}

QPixmap LoadItemBitmap(ResourceId id) {
    // The XPM cases come first because these two images are not registered by
    // RegisterControlResources. The pixmap is built anew at each call, so code that paints often
    // does better to keep it. A QPixmap also needs the GUI application object to exist, which
    // rules out calls during static initialisation.
    switch (id) {
        case IDB_SORT_ASCENDING:
            return QPixmap::fromImage(ReadXpmImage(sort_ascending_xpm));
        case IDB_SORT_DESCENDING:
            return QPixmap::fromImage(ReadXpmImage(sort_descending_xpm));
        default:
            // QIcon::pixmap may give a smaller image than asked for, and gives a null pixmap for
            // an icon without images.
            return Resources::Instance().Icon(id).pixmap(kItemBitmapSize);
    }
}
