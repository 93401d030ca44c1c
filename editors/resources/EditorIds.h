#pragma once

#include "platform/Resources.h"
#include "platform/resources/FrameworkIds.h"

// Resource ids of the text editor, the HTML edit control and the HTML window.
namespace EditorIds {
// The HTML window's form and the control that fills it.
inline constexpr ResourceId IDD_HTML_VIEW = 10022;
inline constexpr ResourceId IDC_HTML_EDIT = 1165;

// Tab titles of the HTML window's pages, and the last part of its window title.
inline constexpr ResourceId IDS_PAGE_HEADER = 63640;
inline constexpr ResourceId IDS_PAGE_FOOTER = 63641;
inline constexpr ResourceId IDS_PAGE_NEW_RECORD_RESPONSE = 63642;
inline constexpr ResourceId IDS_PAGE_NO_RESULTS = 63643;
inline constexpr ResourceId IDS_PAGE_DELETE_RESPONSE = 63644;
inline constexpr ResourceId IDS_PAGE_UPDATE_RESPONSE = 63645;
inline constexpr ResourceId IDS_PAGE_RESULTS = 63646;
inline constexpr ResourceId IDS_PAGE_ERROR = 63647;
inline constexpr ResourceId IDS_HTML_TITLE_SUFFIX = 2116;

// Tab icons of the HTML window's pages.
inline constexpr ResourceId IDI_PAGE_RESULTS = 335;
inline constexpr ResourceId IDI_PAGE_NO_RESULTS = 336;
inline constexpr ResourceId IDI_PAGE_ERROR = 337;
inline constexpr ResourceId IDI_PAGE_HEADER = 338;
inline constexpr ResourceId IDI_PAGE_FOOTER = 339;
inline constexpr ResourceId IDI_PAGE_NEW_RECORD_RESPONSE = 340;
inline constexpr ResourceId IDI_PAGE_DELETE_RESPONSE = 341;
inline constexpr ResourceId IDI_PAGE_UPDATE_RESPONSE = 342;

// Names of the Search Builder's page sets in the HTML window's title.
inline constexpr ResourceId IDS_PAGE_SET_SEARCH = 30123;
inline constexpr ResourceId IDS_PAGE_SET_RECORD_LIST = 30124;
inline constexpr ResourceId IDS_PAGE_SET_RECORD_DETAIL = 30125;

// Messages of the editors.
inline constexpr ResourceId IDS_SAVE_COPY_AS_TITLE = 30120;
inline constexpr ResourceId IDS_CHARACTER_NOT_IN_ENCODING = 30121;
inline constexpr ResourceId IDS_TEXT_FILES_FILTER = 30122;
inline constexpr ResourceId IDS_PRINTING_FAILED = 30126;
inline constexpr ResourceId IDS_PAGE_NOT_STORED = 30127;
inline constexpr ResourceId IDS_TEXT_EDITORS_NOT_LOADED = 30130;

// Printing of the text view.
using FrameworkIds::ID_FILE_PRINT;
using FrameworkIds::ID_FILE_PRINT_DIRECT;
using FrameworkIds::ID_FILE_PRINT_PREVIEW;

// The Find and Replace dialogs and their messages.
inline constexpr ResourceId IDD_FIND = 429;
inline constexpr ResourceId IDD_REPLACE = 10019;
inline constexpr ResourceId IDS_FINISHED_SEARCHING = 61362;
inline constexpr ResourceId IDS_REPLACED_ALL = 61363;
inline constexpr ResourceId IDS_ASK_REPLACE_ALL = 61364;
inline constexpr ResourceId IDS_REPLACED_NONE = 61369;
inline constexpr ResourceId IDS_REPLACED_PART = 61365;
inline constexpr ResourceId IDS_REPLACE_SKIPPED_REMOVED = 30128;
inline constexpr ResourceId IDS_REPLACE_STOPPED = 30129;
inline constexpr ResourceId IDS_PATTERN_REFUSED = 30131;
}  // namespace EditorIds

// Adds the editors' strings and the HTML window's form to the resource table.
void RegisterEditorResources();
// The icon of an HTML window tab (IDI_PAGE_...); a null icon for any other id.
QIcon EditorIcon(ResourceId id);
