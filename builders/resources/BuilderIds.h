#pragma once

#include "controls/resources/ControlIds.h"
#include "platform/Resources.h"

#include <span>

// Resource ids of the Search Builder and the New Record Builder.
namespace BuilderIds {
// Labels and captions of the form buttons.
inline constexpr ResourceId IDS_FIND_LABEL = 63730;
inline constexpr ResourceId IDS_FIND_CAPTION = 63731;
inline constexpr ResourceId IDS_RESET_LABEL = 63732;
inline constexpr ResourceId IDS_RESET_CAPTION = 63733;
inline constexpr ResourceId IDS_SAVE_LABEL = 63734;
inline constexpr ResourceId IDS_SAVE_CAPTION = 63735;
inline constexpr ResourceId IDS_DELETE_LABEL = 63736;
inline constexpr ResourceId IDS_DELETE_CAPTION = 63737;

// The radio items of a search column of type bool.
inline constexpr ResourceId IDS_BOOL_TRUE_LABEL = 63795;
inline constexpr ResourceId IDS_BOOL_FALSE_LABEL = 63796;
inline constexpr ResourceId IDS_BOOL_IGNORE_LABEL = 63797;
inline constexpr ResourceId IDS_BOOL_TRUE_VALUE = 63798;
inline constexpr ResourceId IDS_BOOL_FALSE_VALUE = 63799;
// The radio items of a form column of type bool.
inline constexpr ResourceId IDS_FORM_BOOL_TRUE = ControlIds::IDS_FLAG_TRUE;
inline constexpr ResourceId IDS_FORM_BOOL_FALSE = ControlIds::IDS_FLAG_FALSE;

inline constexpr ResourceId IDS_TABLE_WITHOUT_KEYS = 61333;

// The Search Builder pages.
inline constexpr ResourceId IDS_CONFIRM_DELETE_COLUMNS = 63610;
inline constexpr ResourceId IDS_SORT_COLUMN_NOT_DISPLAYED = 61324;
inline constexpr ResourceId IDS_SORT_COLUMN_TWICE = ControlIds::IDS_ORDER_BY_NOT_UNIQUE;
inline constexpr ResourceId IDS_FIELD_TYPE_LABEL = 63611;
inline constexpr ResourceId IDS_VALUE_LABEL = 63620;
inline constexpr ResourceId IDS_VESSA_VARIABLE = 63810;

// The values of the _function argument that the record list and the detail page send.
inline constexpr ResourceId IDS_FUNCTION_DETAIL = 63882;
inline constexpr ResourceId IDS_FUNCTION_UPDATE = 63883;

// The texts of the HTML field types, in the order of their codes.
inline constexpr ResourceId IDS_FIELD_TYPE_NAMES[] = {63612, 63614, 63613, 63616, 63615};
// The texts of the fixed-value kinds, in the order of their codes (63628 is not one of them).
inline constexpr ResourceId IDS_FIXED_VALUE_KIND_NAMES[] = {63621, 63622, 63623, 63624, 63625, 63626, 63627,
                                                            63629, 63630, 63631, 63632, 63633, 63634, 63635};

// The New Record Builder: its template (menu and toolbar), window form and commands.
inline constexpr ResourceId IDR_RECORD_BUILDER_MENU = 112;
inline constexpr ResourceId IDR_RECORD_BUILDER_TOOLBAR = 137;
inline constexpr ResourceId IDD_RECORD_BUILDER = 181;
inline constexpr ResourceId ID_BUTTON_TITLES = 32796;
inline constexpr ResourceId ID_FOOTER_HTML = 32797;
inline constexpr ResourceId ID_PAGE_FORMAT = 32798;
inline constexpr ResourceId ID_HEADER_HTML = 32799;
inline constexpr ResourceId ID_RESPONSE_HTML = 32800;
inline constexpr ResourceId ID_FIELD_PROPERTIES = 32807;
inline constexpr ResourceId ID_BUILD_ACTIONS = 64060;
inline constexpr ResourceId IDS_BUILD_ACTIONS = 64061;
inline constexpr ResourceId IDS_RECORD_BUILDER_TOOLBAR = 63655;

inline constexpr ResourceId IDS_NO_COLUMN_TO_INSERT = 61317;
inline constexpr ResourceId IDS_RESPONSE_KEYS_UNKNOWN = 61334;
inline constexpr ResourceId IDS_BUILD_READ_ONLY = 61318;
// What Build Actions did, in the status bar.
inline constexpr ResourceId IDS_ACTIONS_BUILT = 61390;
inline constexpr ResourceId IDS_NOTHING_BUILT = 61391;
inline constexpr ResourceId IDS_INVALID_FUNCTION = 63711;

// The New Record Builder's HTML pages.
inline constexpr int32_t kHeaderPage = 5101;
inline constexpr int32_t kFooterPage = 5102;
inline constexpr int32_t kResponsePage = 5103;

// The Field Properties dialogs and the Page Format dialog.
inline constexpr ResourceId IDD_LIST_WIZARD = 218;
inline constexpr ResourceId IDD_EDIT_WIZARD = 219;
inline constexpr ResourceId IDD_CHECKBOX_WIZARD = 220;
inline constexpr ResourceId IDD_PAGE_FORMAT = 327;
inline constexpr ResourceId IDS_CONFIRM_DELETE_VALUES = 61329;
inline constexpr ResourceId IDS_UNTITLED_VALUE = ControlIds::IDS_UNTITLED_NAME;

// The Search Builder window, its frame and Build Actions.
inline constexpr ResourceId IDR_SEARCH_BUILDER_TOOLBAR = 118;
inline constexpr ResourceId IDD_SEARCH_BUILDER_VIEW = 10008;
inline constexpr ResourceId IDD_SEARCH_BUILDER_PANE = 10029;
inline constexpr ResourceId IDD_JOINS_PAGE = 10021;
inline constexpr ResourceId ID_SEARCH_HEADER_HTML = 600;
inline constexpr ResourceId ID_SEARCH_FOOTER_HTML = 601;
inline constexpr ResourceId ID_SEARCH_PAGE_FORMAT = 602;
inline constexpr ResourceId ID_SEARCH_NO_RESULTS_HTML = 603;
inline constexpr ResourceId ID_SEARCH_BUTTON_TITLES = 604;
inline constexpr ResourceId ID_SEARCH_DELETE_RESPONSE_HTML = 605;
inline constexpr ResourceId ID_SEARCH_UPDATE_RESPONSE_HTML = 606;
inline constexpr ResourceId ID_SEARCH_FIELD_PROPERTIES = 607;
inline constexpr ResourceId IDS_NOT_ENOUGH_TO_BUILD = 61320;
inline constexpr ResourceId IDS_REMOVE_DETAIL_LINKS = 61322;
inline constexpr ResourceId IDS_UPDATE_ACTION_NAME = 63905;
inline constexpr ResourceId IDS_SQL_ACTION_SUFFIX = 63906;
}  // namespace BuilderIds

// Adds the builders' strings, and the New Record Builder's menu (the main menu with its own
// "&Attributes") and toolbar, to the resource table.
void RegisterBuilderResources();
// The Search Builder's strings, its menu (the main menu with its own "&Attributes") and toolbar; part of
// RegisterBuilderResources.
void RegisterSearchBuilderResources();
// Registers a builder's menu: the main menu, with its accelerators, and the builder's "&Attributes" popup
// (the entries, its title first) in place of the main menu's.
void RegisterBuilderMenu(Resources& resources, ResourceId menu, std::span<const MenuEntry> attributes);
