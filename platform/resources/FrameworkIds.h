#pragma once

// Ids of the framework's own commands, strings and indicators.

#include "platform/Resources.h"

namespace FrameworkIds {

// Commands.
constexpr ResourceId ID_FILE_NEW = 57600;
constexpr ResourceId ID_FILE_OPEN = 57601;
constexpr ResourceId ID_FILE_CLOSE = 57602;
constexpr ResourceId ID_FILE_SAVE = 57603;
constexpr ResourceId ID_FILE_SAVE_AS = 57604;
// Printing: with the print dialog, straight to the default printer, and previewed.
constexpr ResourceId ID_FILE_PRINT = 57607;
constexpr ResourceId ID_FILE_PRINT_DIRECT = 57608;
constexpr ResourceId ID_FILE_PRINT_PREVIEW = 57609;
constexpr ResourceId ID_FILE_MRU_FILE1 = 57616;  // the recent files are this id and the next 15
constexpr ResourceId ID_FILE_MRU_LAST = 57631;
constexpr ResourceId ID_APP_EXIT = 57665;
constexpr ResourceId ID_WINDOW_CASCADE = 57650;

// Strings.
constexpr ResourceId IDS_OPEN_TITLE = 61440;
constexpr ResourceId IDS_SAVE_AS_TITLE = 61441;
constexpr ResourceId IDS_ALL_FILES_FILTER = 61442;
constexpr ResourceId IDS_UNTITLED = 61443;
constexpr ResourceId IDP_ASK_TO_SAVE = 61444;
constexpr ResourceId IDP_FAILED_TO_OPEN_DOC = 61445;
constexpr ResourceId IDP_FAILED_TO_SAVE_DOC = 61446;
constexpr ResourceId IDP_NO_TEMPLATE = 61447;
constexpr ResourceId IDS_RECENT_FILE_ENTRY = 61448;

// Status-bar indicators.
constexpr ResourceId ID_INDICATOR_CAPS = 59137;
constexpr ResourceId ID_INDICATOR_NUM = 59138;
constexpr ResourceId ID_INDICATOR_SCRL = 59139;
constexpr ResourceId ID_SEPARATOR = 0;

}  // namespace FrameworkIds

// Registers the framework's strings; called once at start-up before any window is made.
void RegisterFrameworkResources();
