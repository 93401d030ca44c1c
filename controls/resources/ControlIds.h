#pragma once

#include "platform/Resources.h"

#include <QPixmap>

// Resource ids of the reusable controls and their small dialogs.
namespace ControlIds {
// The colour names of the colour picker, separated by commas; token 0 names a colour outside the table.
inline constexpr ResourceId IDS_COLOR_NAMES = 32845;

inline constexpr ResourceId IDD_BUTTON_TITLES = 216;
inline constexpr ResourceId IDD_CUSTOM_COLUMN_TEXT = 217;

// Lists and grids: deleting rows, dropping columns of another data source, their context-menu entries.
inline constexpr ResourceId IDS_CONFIRM_DELETE_ROWS = 63541;
// A typed character the edited text's encoding cannot hold.
inline constexpr ResourceId IDS_CHARACTER_NOT_STORABLE = 64390;
inline constexpr ResourceId IDS_DIFFERENT_DATA_SOURCES = 61336;
inline constexpr ResourceId IDS_INSERT_EXPRESSION_AS_ABOVE = 64055;
inline constexpr ResourceId IDS_INSERT_CUSTOM_COLUMN = 64056;
inline constexpr ResourceId IDS_INSERT_META_TAG = 64058;
inline constexpr ResourceId IDS_INSERT_CRITERIA_SEPARATOR = 64057;
inline constexpr ResourceId ID_INSERT_CRITERIA_SEPARATOR = 33090;
inline constexpr ResourceId IDS_ONE_TABLE_ONLY = 61304;

// Operators of criteria and conditions, and the conjunctions that join them.
inline constexpr ResourceId IDS_OPERATOR_EQUAL = 63521;
inline constexpr ResourceId IDS_OPERATOR_NOT_EQUAL = 63522;
inline constexpr ResourceId IDS_OPERATOR_LESS = 63523;
inline constexpr ResourceId IDS_OPERATOR_GREATER = 63524;
inline constexpr ResourceId IDS_OPERATOR_LESS_EQUAL = 63525;
inline constexpr ResourceId IDS_OPERATOR_GREATER_EQUAL = 63526;
inline constexpr ResourceId IDS_OPERATOR_CONTAINS = 63527;
inline constexpr ResourceId IDS_OPERATOR_BEGINS_WITH = 63528;
inline constexpr ResourceId IDS_OPERATOR_ENDS_WITH = 63529;
inline constexpr ResourceId IDS_OPERATOR_USER_ENTERS = 63530;
inline constexpr ResourceId IDS_OPERATOR_IS_NULL = 63531;
inline constexpr ResourceId IDS_OPERATOR_IS_NOT_NULL = 63532;
inline constexpr ResourceId IDS_OPERATOR_IS_EMPTY = 63533;
inline constexpr ResourceId IDS_OPERATOR_IS_NOT_EMPTY = 63534;
inline constexpr ResourceId IDS_OPERATOR_IS_IN = 63535;
inline constexpr ResourceId IDS_CONJUNCTION_AND = 63452;
inline constexpr ResourceId IDS_CONJUNCTION_OR = 63453;

// Column titles of the condition grid.
inline constexpr ResourceId IDS_COLUMN_CONJUNCTION = 63740;
inline constexpr ResourceId IDS_COLUMN_OPERATOR = 63743;
inline constexpr ResourceId IDS_COLUMN_VALUE = 63744;
// Column titles of the criteria and value grids, their flag choices and the value grid's refusals.
inline constexpr ResourceId IDS_COLUMN_COLUMN = 63742;
inline constexpr ResourceId IDS_COLUMN_INCLUDE_EMPTY = 63745;
inline constexpr ResourceId IDS_COLUMN_QUOTE_VALUE = 63746;
inline constexpr ResourceId IDS_FLAG_FALSE = 63454;
inline constexpr ResourceId IDS_FLAG_TRUE = 63455;
// Texts several editors show: one definition each, whatever the subsystem that shows it.
inline constexpr ResourceId IDS_COLUMN_TAG_FORMAT = 4097;
inline constexpr ResourceId IDS_ORDER_BY_NOT_UNIQUE = 61306;
inline constexpr ResourceId IDS_UNTITLED_NAME = 63458;
inline constexpr ResourceId IDS_VALUE_COLUMNS_UNIQUE = 61347;
inline constexpr ResourceId IDS_VALUE_COLUMN_REFUSED = 61331;

// The summary functions of the Search action's columns ("MAX" to "NONE") and its summary grids' titles.
inline constexpr ResourceId IDS_SUMMARY_FUNCTIONS[] = {63445, 63446, 63447, 63448, 63449, 63450};
inline constexpr ResourceId IDS_SUMMARY_MAX = 63445;
inline constexpr ResourceId IDS_SUMMARY_COUNT = 63449;
inline constexpr ResourceId IDS_SUMMARY_NONE = 63450;
inline constexpr ResourceId IDS_COLUMN_FUNCTION_SHORT = 63741;
inline constexpr ResourceId IDS_COLUMN_FUNCTION = 63747;

// The in-place editors of the grids.
inline constexpr ResourceId IDC_CELL_COMBO = 1236;
inline constexpr ResourceId IDC_CELL_EDITOR = 1238;

// The smart edit's context menu.
inline constexpr ResourceId IDR_SMART_EDIT_MENU = 117;

// Item bitmaps of the sort-column list.
inline constexpr ResourceId IDB_SORT_ASCENDING = 128;
inline constexpr ResourceId IDB_SORT_DESCENDING = 129;

// The Insert Meta Tag dialog: the tag words, the request parameters and the date and time patterns.
inline constexpr ResourceId IDD_INSERT_META_TAG = 166;
inline constexpr ResourceId IDS_TAG_ARG = 500;
inline constexpr ResourceId IDS_TAG_POSTARG = 501;
inline constexpr ResourceId IDS_TAG_SEARCHARG = 502;
inline constexpr ResourceId IDS_TAG_VAR = 503;
inline constexpr ResourceId IDS_TAG_SCOPE = 504;
inline constexpr ResourceId IDS_TAG_TYPE_ARRAY = 505;
inline constexpr ResourceId IDS_TAG_CURRENTDATE = 506;
inline constexpr ResourceId IDS_TAG_CURRENTTIME = 507;
inline constexpr ResourceId IDS_TAG_CURRENTTIMESTAMP = 508;
inline constexpr ResourceId IDS_TAG_FORMAT = 509;
inline constexpr ResourceId IDS_TAG_FIRST_CGIPARAM = 510;  // 510 to 517, one per request parameter
inline constexpr ResourceId IDS_TAG_ACTIONRESULT = 518;
inline constexpr ResourceId IDS_FIRST_DATE_PATTERN = 520;  // 520 to 533
inline constexpr ResourceId IDS_LAST_DATE_PATTERN = 533;
inline constexpr ResourceId IDS_FIRST_TIME_PATTERN = 534;  // 534 to 537
inline constexpr ResourceId IDS_LAST_TIME_PATTERN = 537;
inline constexpr ResourceId IDS_FIRST_TIMESTAMP_PATTERN = 538;  // 538 to 548
inline constexpr ResourceId IDS_LAST_TIMESTAMP_PATTERN = 548;
// The displayed names of the request parameters; 63628 is not one of them.
inline constexpr ResourceId IDS_REQUEST_PARAMETER_NAMES[] = {63627, 63629, 63630, 63631,
                                                             63632, 63633, 63634, 63635};

// The assignment grid and its pages, and the External action's parameter grid.
inline constexpr ResourceId IDS_SCOPE_DEFAULT = 4144;
inline constexpr ResourceId IDS_SCOPE_LOCAL = 4145;
inline constexpr ResourceId IDS_SCOPE_USER = 4146;
inline constexpr ResourceId IDS_SCOPE_COOKIE = 4147;
inline constexpr ResourceId IDS_SCOPE_DOMAIN = 4148;
inline constexpr ResourceId IDS_SCOPE_SYSTEM = 4149;
inline constexpr ResourceId IDS_ASSIGN_PROPERTIES = 64042;
inline constexpr ResourceId IDS_COLUMN_NAME = 63684;
inline constexpr ResourceId IDS_COLUMN_PARAMETER_VALUE = 63685;
inline constexpr ResourceId IDS_COLUMN_KEYWORD = 63686;
inline constexpr ResourceId IDS_COLUMN_NUMBER = 63687;
inline constexpr ResourceId IDS_COLUMN_SCOPE = 63688;
inline constexpr ResourceId IDD_ASSIGN_GENERAL = 151;
inline constexpr ResourceId IDD_ASSIGN_COOKIE = 152;

// The joins grid, the join prompt and the list of tables still lacking a join.
inline constexpr ResourceId IDS_COLUMN_TABLE = 63748;
inline constexpr ResourceId IDS_JOIN_STANDARD = 64121;
inline constexpr ResourceId IDS_JOIN_LEFT_OUTER = 64122;
inline constexpr ResourceId IDS_JOIN_RIGHT_OUTER = 64123;
inline constexpr ResourceId IDS_JOIN_STANDARD_CHOSEN = 63941;
inline constexpr ResourceId IDS_NO_JOIN_DEFINED = 61307;
inline constexpr ResourceId IDD_NOT_JOINED_TABLES = 332;
inline constexpr ResourceId IDD_PROMPT_JOIN = 333;
}  // namespace ControlIds

// Adds the strings, menus and dialogs of the controls to the resource table.
void RegisterControlResources();

// An item bitmap of the owner-drawn lists, 16 by 16 pixels on white; a null pixmap for an unknown id.
QPixmap LoadItemBitmap(ResourceId id);
