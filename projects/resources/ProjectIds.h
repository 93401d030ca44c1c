#pragma once

// Resource ids of the Project pane: its commands, texts, dialogs' filters and questions.

#include "platform/Resources.h"

namespace ProjectIds {

// Commands of the pane's context menu (the others are the main frame's).
inline constexpr ResourceId ID_PROJECT_REMOVE = 33131;
inline constexpr ResourceId ID_PROJECT_OPEN_ITEM = 33132;
inline constexpr ResourceId ID_PROJECT_RENAME = 32929;

inline constexpr ResourceId IDS_PROJECT_SAVE_FAILED = 32932;
inline constexpr ResourceId IDS_ITEMS_ALREADY_IN_PROJECT = 61353;
inline constexpr ResourceId IDS_ITEMS_ALREADY_HERE = 61355;
inline constexpr ResourceId IDS_CLOSE_OPEN_FILES = 61357;
inline constexpr ResourceId IDS_ADD_FILE_QUESTION = 61358;
inline constexpr ResourceId IDS_NOT_A_PROJECT_FILE = 61359;
inline constexpr ResourceId IDS_REMOVE_SELECTED = 61360;
inline constexpr ResourceId IDS_PROJECT_FILTER = 63843;
inline constexpr ResourceId IDS_ADD_FILES_FILTER = 63844;
inline constexpr ResourceId IDS_MISSING_FILE = 64049;
inline constexpr ResourceId IDS_REFUSED_FILE = 64051;
inline constexpr ResourceId IDS_OPEN_PROJECT_TITLE = 64065;
inline constexpr ResourceId IDS_CREATE_PROJECT_TITLE = 64066;
inline constexpr ResourceId IDS_ADD_FILES_TITLE = 64067;
inline constexpr ResourceId IDS_NEW_FOLDER = 64079;
inline constexpr ResourceId IDS_ROOT_LABEL = 30180;
inline constexpr ResourceId IDS_FILE_SIZE = 30181;
// A project file read only up to a damaged entry.
inline constexpr ResourceId IDS_DAMAGED_PROJECT = 30182;
// A loaded application file that another program changed after the project read it.
inline constexpr ResourceId IDS_PROPERTIES_NOT_WRITTEN = 30183;
inline constexpr ResourceId IDS_PROPERTIES_WRITE_FAILED = 30184;
// A folder label that the project file cannot store.
inline constexpr ResourceId IDS_BAD_FOLDER_LABEL = 30185;
// An item handed to the desktop's program that did not open.
inline constexpr ResourceId IDS_DESKTOP_OPEN_FAILED = 30186;
// Closing a project whose last changes could not be written.
inline constexpr ResourceId IDS_CLOSE_LOSES_CHANGES = 30187;
// Another project asked for while the open one's close waits for its last write.
inline constexpr ResourceId IDS_PROJECT_STILL_CLOSING = 30188;

// Source control of the project and its files.
inline constexpr ResourceId IDS_SCC_MENU_ADD = 12100;
inline constexpr ResourceId IDS_SCC_MENU_CHECK_OUT = 12101;
inline constexpr ResourceId IDS_SCC_MENU_CHECK_IN = 12102;
inline constexpr ResourceId IDS_SCC_MENU_UNDO = 12103;
inline constexpr ResourceId IDS_SCC_MENU_GET_LATEST = 12106;
inline constexpr ResourceId IDS_SCC_ADD_NEW_PROJECT = 12200;
inline constexpr ResourceId IDS_SCC_ADD_NEW_FILES = 12201;
inline constexpr ResourceId IDS_SCC_REMOVE_QUESTION = 12202;
inline constexpr ResourceId IDS_SCC_RECONNECT_QUESTION = 12205;
inline constexpr ResourceId IDS_SCC_PROJECT_NOT_FOUND = 12206;
inline constexpr ResourceId IDS_SCC_PROJECT_READ_ONLY = 12207;
inline constexpr ResourceId IDS_SCC_RECONNECT_FAILED = 12208;

}  // namespace ProjectIds

// Adds the pane's strings to the resource table.
void RegisterProjectResources();
