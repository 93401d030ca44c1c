#pragma once

#include "controls/resources/ControlIds.h"
#include "platform/Resources.h"
#include "shell/resources/AppIds.h"

// Resource ids of the action tree and the actions window.
namespace ActionIds {
inline constexpr ResourceId IDS_CONTAINER_PREFIX = 63569;
inline constexpr ResourceId IDS_COLUMN_ACTION = 64068;
inline constexpr ResourceId IDS_COLUMN_ATTRIBUTES = 64069;
inline constexpr ResourceId IDS_COLUMN_DATA_SOURCE = 64070;
inline constexpr ResourceId IDS_COLUMN_COMMENTS = 64071;
inline constexpr ResourceId IDS_ASK_RELOAD = 61341;
inline constexpr ResourceId IDS_GO_TO_DESTINATION = 64062;
// The window of a file being read and its tree being built.
inline constexpr ResourceId IDS_READING_FILE = 64300;
inline constexpr ResourceId IDS_BUILDING_TREE = 64301;
inline constexpr ResourceId IDS_STOP_OPENING = 64302;

// The Search action's editor: Results HTML naming unselected columns, joins of unknown tables, the tag a
// selected column is referred to by.
inline constexpr ResourceId IDS_UNKNOWN_COLUMN_REFERENCES = 61321;
inline constexpr ResourceId IDS_JOIN_TABLE_NOT_FOUND = 61338;
inline constexpr ResourceId IDS_COLUMN_TAG_FORMAT = ControlIds::IDS_COLUMN_TAG_FORMAT;
inline constexpr ResourceId IDD_SEARCH_FORM = 164;
inline constexpr ResourceId IDD_SEARCH_CRITERIA = 168;
inline constexpr ResourceId IDD_SEARCH_JOINS = 178;
inline constexpr ResourceId IDD_SEARCH_RESULTS = 254;

// The context menu of the tree and the commands the actions window handles itself.
inline constexpr ResourceId IDR_ACTIONS_MENU = AppIds::IDR_CONTEXT_MENUS;
using AppIds::ID_OPEN_ACTION;
using AppIds::ID_SQL_QUERY_ACTION;
inline constexpr ResourceId ID_GO_TO_DESTINATION = 32885;
inline constexpr ResourceId ID_ACTION_PROPERTIES = AppIds::ID_VIEW_PROPERTIES;
using AppIds::ID_GROUP_ACTIONS;
using AppIds::ID_RENAME_ACTION;
using AppIds::ID_UNGROUP_ACTIONS;

// Editing the tree.
inline constexpr ResourceId IDS_CONFIRM_DELETE_ACTIONS = 61310;
inline constexpr ResourceId IDS_DELETE_BRANCH_DESTINATION = 61312;
// The menu of a right-button drop: Copy (the shell's Copy command), Move and Cancel.
using AppIds::ID_DRAG_CANCEL;
using AppIds::ID_DRAG_MOVE;

// Renaming, grouping and the action commands of the tree.
inline constexpr ResourceId IDS_GROUP_NAME = 63558;
inline constexpr ResourceId IDS_ACTION_NAME_TAKEN = 61313;
inline constexpr ResourceId IDS_REPLACE_BUILDER_ACTIONS = 61361;
// The commands that insert a fixed action at a point the actions window keeps.
inline constexpr ResourceId ID_INSERT_AT_POINT_FIRST = 32944;
inline constexpr ResourceId ID_INSERT_AT_POINT_LAST = 32956;

// Action editor windows: the commands they hand to the focused grid, list box or edit.
using AppIds::ID_INSERT_CUSTOM_COLUMN;
using AppIds::ID_INSERT_META_TAG;
using ControlIds::ID_INSERT_CRITERIA_SEPARATOR;

// The Search editor's Select page and its column lists.
inline constexpr ResourceId IDD_SEARCH_SELECT = 169;
inline constexpr ResourceId IDS_ORDER_BY_NOT_SELECTED = 61305;
inline constexpr ResourceId IDS_ORDER_BY_NOT_UNIQUE = ControlIds::IDS_ORDER_BY_NOT_UNIQUE;
inline constexpr ResourceId IDS_GROUP_BY_NOT_UNIQUE = 61346;
inline constexpr ResourceId IDS_CONFIRM_DELETE_COLUMNS = 63610;
inline constexpr ResourceId IDS_SHOW_GROUP_CRITERIA = 1142;
inline constexpr ResourceId IDS_HIDE_GROUP_CRITERIA = 1144;

// The Assign editor: the tags it writes and its context menu.
inline constexpr ResourceId ID_INSERT_ASSIGNMENT = AppIds::ID_EDIT_INSERT;
// The External editor.
inline constexpr ResourceId IDS_CANNOT_ADD_CHARACTERS = 61332;
// The Branch editor.
inline constexpr ResourceId IDS_OTHER_FILE_ENTRY = 64045;
inline constexpr ResourceId IDS_CURRENT_FILE_ENTRY = 64046;
inline constexpr ResourceId IDS_FIND_DESTINATION_FILE = 64047;
inline constexpr ResourceId IDS_DESTINATION_NOT_FOUND = 64048;
// Replace in the action editors: why a field did not take a replacement.
inline constexpr ResourceId IDS_REPLACE_NOT_SHOWN = 30210;
inline constexpr ResourceId IDS_REPLACE_READ_ONLY = 30211;
inline constexpr ResourceId IDS_REPLACE_TOO_LONG = 30212;
inline constexpr ResourceId IDS_REPLACE_NOT_TAKEN = 30213;
}  // namespace ActionIds

// Adds the strings of the action types, the tree and the actions window to the resource table.
void RegisterActionResources();
