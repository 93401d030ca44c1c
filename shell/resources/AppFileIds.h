#pragma once

// Ids of the strings of application-file documents, their windows and the application's services.

#include "platform/Resources.h"

namespace AppFileIds {

constexpr ResourceId IDS_UNREADABLE_FORMAT = 61319;
constexpr ResourceId IDS_RUN_ONLY_REFUSED = 61323;
constexpr ResourceId IDS_SAVE_NOT_PERMITTED = 61335;
constexpr ResourceId IDS_SAVE_WRITE_FAILED = 61337;
constexpr ResourceId IDS_SAVE_COPY_AS_TITLE = 61460;
// A file that cannot be read whole, with what is wrong with it.
constexpr ResourceId IDS_DAMAGED_FILE = 61370;
constexpr ResourceId IDS_DAMAGED_IN_ACTION = 61371;
constexpr ResourceId IDS_FAULT_EMPTY = 61372;
constexpr ResourceId IDS_FAULT_TOO_SHORT = 61373;
constexpr ResourceId IDS_FAULT_MAP_OUTSIDE_FILE = 61374;
constexpr ResourceId IDS_FAULT_MAP_COUNT = 61375;
constexpr ResourceId IDS_FAULT_ITEM_OUTSIDE_FILE = 61376;
constexpr ResourceId IDS_FAULT_ITEM_UNREADABLE = 61377;
constexpr ResourceId IDS_FAULT_PARENT_NOT_FOUND = 61378;
constexpr ResourceId IDS_FAULT_NEWER_ACTION = 61379;
// A file opened whose action tree the structure check refuses.
constexpr ResourceId IDS_TREE_CHECK_WARNING = 61380;
// A save stopped because the actions could not be written back into the document.
constexpr ResourceId IDS_SAVE_TREE_NOT_WRITTEN = 61381;
// A path that the project and application files cannot store (":" and "\\" are separators there).
constexpr ResourceId IDS_PATH_NOT_STORABLE = 30170;
constexpr ResourceId IDS_CONVERSION_FAILED = 63721;
constexpr ResourceId IDS_APPLICATION_FILE_FILTER = 63840;
constexpr ResourceId IDS_RUN_ONLY_FILTER_PREFIX = 63841;
constexpr ResourceId IDS_APPLICATION_FILE_EXTENSION = 63842;
constexpr ResourceId IDS_DATA_SOURCE_LABEL = 63940;
constexpr ResourceId IDS_SQL_QUERY_TITLE = 63953;

}  // namespace AppFileIds

// Adds these strings to the resource table.
void RegisterAppFileResources();
