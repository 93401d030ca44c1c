#pragma once

// Ids of the Workspace bar, the Help menu's pages and links, Convert Text File and the Preferences dialog.

#include "platform/Resources.h"

namespace FrameCommandIds {

// Workspace bar: tab labels and icons, and the bar's own context-menu commands.
constexpr ResourceId IDS_PROJECT_TAB = 64036;
constexpr ResourceId IDS_DATA_SOURCES_TAB = 64037;
constexpr ResourceId IDS_SNIPPETS_TAB = 64038;
constexpr ResourceId IDI_PROJECT_TAB = 101;
constexpr ResourceId IDI_DATA_SOURCES_TAB = 390;
constexpr ResourceId IDI_SNIPPETS_TAB = 391;
constexpr ResourceId ID_BAR_ALLOW_DOCKING = 45097;
constexpr ResourceId ID_BAR_HIDE = 45098;

// Help pages and links beside the program.
// F1: the help page of the window in front.
constexpr ResourceId ID_HELP_WINDOW = 57671;
constexpr ResourceId IDS_HELP_FOLDER = 2128;
constexpr ResourceId IDS_LINKS_FOLDER = 2129;
constexpr ResourceId IDS_HELP_HOME = 4256;
constexpr ResourceId IDS_HELP_INDEX = 4257;
constexpr ResourceId IDS_HELP_CONTENTS = 4258;
constexpr ResourceId IDS_HELP_BASICS = 4259;
constexpr ResourceId IDS_HELP_ACTIONS = 4260;
constexpr ResourceId IDS_HELP_BUILDERS = 4261;
constexpr ResourceId IDS_HELP_SETTINGS = 4262;
constexpr ResourceId IDS_HELP_META_TAGS = 4263;
constexpr ResourceId IDS_HELP_CONFIGURATION_VARIABLES = 4264;
constexpr ResourceId IDS_HELP_JAVASCRIPT = 4265;
constexpr ResourceId IDS_HELP_FAILED = 64017;
constexpr ResourceId IDS_LINK_FAILED = 64018;
// The reason shown when the desktop has no program for a page or link.
constexpr ResourceId IDS_NO_ASSOCIATION = 64019;
// The reason shown for a link file that names no web address.
constexpr ResourceId IDS_NO_WEB_ADDRESS = 64020;
constexpr ResourceId IDS_HELP_INFO_TEXT = 2102;
constexpr ResourceId IDD_HELP_INFO = 443;
constexpr int IDC_HELP_INFO_TEXT = 1637;
constexpr int IDC_HELP_INFO_SKIP = 1636;
constexpr ResourceId ID_LINK_FIRST = 5000;
constexpr ResourceId ID_LINK_LAST = 5025;

// Convert Text File.
constexpr ResourceId IDS_CONVERT_TEXT_TITLE = 64100;
constexpr ResourceId IDS_CONVERT_TEXT_FILTER = 64101;
constexpr ResourceId IDS_CONVERT_BACKUP_EXISTS = 64103;
constexpr ResourceId IDS_CONVERT_UNKNOWN_ERROR = 64104;
constexpr ResourceId IDS_CONVERT_DONE = 64105;
constexpr ResourceId IDS_CONVERT_NO_MEMORY = 64106;
constexpr ResourceId IDS_CONVERT_CANNOT_OPEN_SOURCE = 64107;
constexpr ResourceId IDS_CONVERT_CANNOT_WRITE = 64109;
constexpr ResourceId IDS_CONVERT_NOT_TEXT = 64110;

// Preferences dialog and its pages.
constexpr ResourceId IDS_PREFERENCES = 63847;
constexpr ResourceId IDD_OPTIONS_GENERAL = 10023;
constexpr ResourceId IDD_OPTIONS_TEXT = 10024;
constexpr ResourceId IDD_OPTIONS_SOURCE_CONTROL = 10028;
constexpr ResourceId IDS_SCC_ERROR = 12004;
constexpr ResourceId IDS_SCC_ASK_PROVIDER = 12104;
constexpr ResourceId IDS_SCC_DONT_ADD = 12105;
constexpr ResourceId IDS_SCC_NOT_LOGGED_IN = 12107;
constexpr ResourceId IDS_CATEGORY_HTML_TAG = 64128;
constexpr ResourceId IDS_CATEGORY_META_TAG = 64129;
constexpr ResourceId IDS_CATEGORY_ATTRIBUTE_NAME = 64130;
constexpr ResourceId IDS_CATEGORY_ATTRIBUTE_VALUE = 64131;
constexpr ResourceId IDS_CATEGORY_COMMENT = 64132;
constexpr ResourceId IDS_CATEGORY_TEXT = 64133;

// General page controls.
constexpr int IDC_USE_BUILT_IN_EDITOR = 1669;
constexpr int IDC_INCLUDE_SYSTEM_TABLES = 1288;
constexpr int IDC_MAXIMUM_TABLES = 1644;
constexpr int IDC_SHOW_HELP_DIALOG = 1639;
// Source Control page controls.
constexpr int IDC_SCC_PROVIDER = 1675;
constexpr int IDC_SCC_PROMPT_ON_INSERT = 1670;
constexpr int IDC_SCC_CHECKOUT_PROMPT = 1672;
constexpr int IDC_SCC_ONLY_SELECTED = 1673;
constexpr int IDC_SCC_LOGIN = 1644;
constexpr int IDC_SCC_LOGGED_IN = 1700;
constexpr int IDC_SCC_ADVANCED = 1674;
// Text page controls.
constexpr int IDC_TEXT_FONT = 1198;
constexpr int IDC_TEXT_SIZE = 1210;
constexpr int IDC_TEXT_TAB_SIZE = 1470;
constexpr int IDC_TEXT_AUTO_INDENT = 1471;
constexpr int IDC_TEXT_BACKGROUND = 1663;
constexpr int IDC_TEXT_CATEGORIES = 1660;
constexpr int IDC_TEXT_CATEGORY_COLOR = 1662;
constexpr int IDC_TEXT_SYNTAX_COLORING = 1677;
constexpr int IDC_TEXT_USE_DEFAULTS = 1678;

}  // namespace FrameCommandIds

// Registers these resources (part of RegisterAppResources).
void RegisterFrameCommandResources();
