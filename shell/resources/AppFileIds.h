#pragma once

// Ids of the strings of application-file documents, their windows and the application's services.

#include "platform/Resources.h"

namespace AppFileIds {

constexpr ResourceId IDS_UNREADABLE_FORMAT = 61319;
constexpr ResourceId IDS_RUN_ONLY_REFUSED = 61323;
constexpr ResourceId IDS_SAVE_NOT_PERMITTED = 61335;
constexpr ResourceId IDS_SAVE_WRITE_FAILED = 61337;
constexpr ResourceId IDS_SAVE_COPY_AS_TITLE = 61460;
constexpr ResourceId IDS_CONVERSION_FAILED = 63721;
constexpr ResourceId IDS_APPLICATION_FILE_FILTER = 63840;
constexpr ResourceId IDS_RUN_ONLY_FILTER_PREFIX = 63841;
constexpr ResourceId IDS_APPLICATION_FILE_EXTENSION = 63842;
constexpr ResourceId IDS_DATA_SOURCE_LABEL = 63940;
constexpr ResourceId IDS_SQL_QUERY_TITLE = 63953;

}  // namespace AppFileIds

// Adds these strings to the resource table.
void RegisterAppFileResources();
