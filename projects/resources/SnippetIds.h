#pragma once

#include "controls/resources/ControlIds.h"
#include "platform/Resources.h"

#include <cstdint>

// Resource ids of the Snippets pane, its dialog and property pages, and the built-in snippets.
namespace SnippetIds {
// Folder and item names.
inline constexpr ResourceId IDS_COLUMN_SNIPPETS = 2061;
inline constexpr ResourceId IDS_MY_SNIPPETS = 2062;
inline constexpr ResourceId IDS_STANDARD_SNIPPETS = 2063;
inline constexpr ResourceId IDS_PREVIOUS_SNIPPETS = 2064;
inline constexpr ResourceId IDS_BUILDER_SNIPPETS = 2065;
inline constexpr ResourceId IDS_SEARCH_FOLDER = 2070;
inline constexpr ResourceId IDS_NEW_RECORD_FOLDER = 2071;
inline constexpr ResourceId IDS_CONFIGURATION_VARIABLES = 2072;
inline constexpr ResourceId IDS_BY_CATEGORY = 2073;
inline constexpr ResourceId IDS_BY_SCOPE = 2074;
// The configuration-variable categories and their variables, tab-terminated lists.
inline constexpr ResourceId IDS_VARIABLE_CATEGORIES = 2075;
inline constexpr ResourceId IDS_SCOPE_LOCAL_VARIABLES = 2086;
inline constexpr ResourceId IDS_SCOPE_USER_VARIABLES = 2087;
inline constexpr ResourceId IDS_SCOPE_DOMAIN_VARIABLES = 2088;
inline constexpr ResourceId IDS_SCOPE_SYSTEM_VARIABLES = 2089;
// Messages.
inline constexpr ResourceId IDS_NAME_IN_USE = 2096;
inline constexpr ResourceId IDS_UNKNOWN_ERROR = 2097;
inline constexpr ResourceId IDS_CANNOT_CREATE_DIRECTORY = 2098;
inline constexpr ResourceId IDS_OLD_DIRECTORY_GONE = 2099;
inline constexpr ResourceId IDS_CANNOT_DELETE_FOLDER = 2100;
inline constexpr ResourceId IDS_CONFIRM_RECURSIVE_DELETE = 2101;
inline constexpr ResourceId IDS_BUILT_IN = 2103;
inline constexpr ResourceId IDS_CONFIRM_DELETE_SNIPPETS = 2104;
// Generated texts.
inline constexpr ResourceId IDS_UNTITLED = 4096;
inline constexpr ResourceId IDS_COLUMN_SNIPPET_FORMAT = ControlIds::IDS_COLUMN_TAG_FORMAT;
inline constexpr ResourceId IDS_ASSIGN_FORMAT = 4103;
inline constexpr ResourceId IDS_ASSIGN_SCOPE_FORMAT = 4104;
using ControlIds::IDS_SCOPE_COOKIE;
using ControlIds::IDS_SCOPE_DOMAIN;
using ControlIds::IDS_SCOPE_LOCAL;
using ControlIds::IDS_SCOPE_SYSTEM;
using ControlIds::IDS_SCOPE_USER;
// Captions of the property pages in the Properties bar.
inline constexpr ResourceId IDS_SNIPPET_PROPERTIES = 63689;
inline constexpr ResourceId IDS_SNIPPET_FOLDER_PROPERTIES = 63705;

// Dialogs and pages, with their controls.
inline constexpr ResourceId IDD_NEW_SNIPPET = 411;
inline constexpr ResourceId IDD_SNIPPET_FOLDER_PAGE = 413;
inline constexpr ResourceId IDD_SNIPPET_PAGE = 415;
inline constexpr int IDC_SNIPPET_NAME_EDIT = 1274;
inline constexpr int IDC_SNIPPET_FOLDER_TREE = 1453;
inline constexpr int IDC_PROPERTY_NAME = 1259;
inline constexpr int IDC_PROPERTY_SIZE = 1645;
inline constexpr int IDC_PROPERTY_LOCATION = 1646;

// The built-in snippets: standard ones, then the New Record and the Search Builder templates.
inline constexpr int32_t kFirstStandardSnippet = 6000;
inline constexpr int32_t kLastStandardSnippet = 6227;
inline constexpr int32_t kFirstNewRecordTemplate = 6300;
inline constexpr int32_t kLastNewRecordTemplate = 6302;
inline constexpr int32_t kFirstSearchTemplate = 6400;
inline constexpr int32_t kLastSearchTemplate = 6409;
}  // namespace SnippetIds

// The text of a built-in snippet resource ("category~name~text"); null when there is none of that id.
const char* FindSnippetResource(int32_t id);

// Adds the pane's strings and dialogs to the resource table.
void RegisterSnippetResources();

// The pane's own commands (the others are the program's Edit and View commands).
namespace SnippetIds {
inline constexpr ResourceId ID_SNIPPET_EDIT = 154;
inline constexpr ResourceId ID_SNIPPET_DELETE = 32785;
inline constexpr ResourceId ID_SNIPPET_PROPERTIES = 32942;
}  // namespace SnippetIds
