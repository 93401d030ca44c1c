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
inline constexpr ResourceId IDS_DIFFERENT_DATA_SOURCES = 61336;
inline constexpr ResourceId IDS_INSERT_EXPRESSION_AS_ABOVE = 64055;
inline constexpr ResourceId IDS_INSERT_CUSTOM_COLUMN = 64056;
inline constexpr ResourceId IDS_INSERT_META_TAG = 64058;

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
}  // namespace ControlIds

// Adds the strings, menus and dialogs of the controls to the resource table.
void RegisterControlResources();

// An item bitmap of the owner-drawn lists, 16 by 16 pixels on white; a null pixmap for an unknown id.
QPixmap LoadItemBitmap(ResourceId id);
