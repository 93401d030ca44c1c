#pragma once

// Ids of the program's commands, templates, bars, dialogs and strings of the main window and the start-up.

#include "platform/Resources.h"

#include <span>
#include <string_view>
#include <vector>

namespace AppIds {

// The main window's menu, accelerators, toolbar images, icon and title.
constexpr ResourceId IDR_MAINFRAME = 100;

// Document templates: the application file, the text files, the action windows, the HTML window and the
// SQL Query window.
constexpr ResourceId IDR_APPLICATION_FILE = 102;
constexpr ResourceId IDR_SEARCH_BUILDER = 105;
constexpr ResourceId IDR_HTML_WINDOW = 106;
constexpr ResourceId IDR_BRANCH_ACTION = 107;
constexpr ResourceId IDR_SEARCH_ACTION = 108;
constexpr ResourceId IDR_DELETE_ACTION = 109;
constexpr ResourceId IDR_INSERT_ACTION = 110;
constexpr ResourceId IDR_UPDATE_ACTION = 111;
constexpr ResourceId IDR_RECORD_BUILDER = 112;
constexpr ResourceId IDR_DIRECT_DBMS_ACTION = 113;
constexpr ResourceId IDR_EXTERNAL_ACTION = 115;
constexpr ResourceId IDR_SQL_QUERY = 116;
constexpr ResourceId IDR_BEGIN_TRANSACTION_ACTION = 141;
constexpr ResourceId IDR_END_TRANSACTION_ACTION = 142;
constexpr ResourceId IDR_FILE_ACTION = 143;
constexpr ResourceId IDR_IF_ELSE_ACTION = 144;
constexpr ResourceId IDR_ASSIGN_ACTION = 146;
constexpr ResourceId IDR_MAIL_ACTION = 400;
constexpr ResourceId IDR_SCRIPT_ACTION = 401;
constexpr ResourceId IDR_WHILE_LOOP_ACTION = 402;
constexpr ResourceId IDR_FOR_LOOP_ACTION = 403;
constexpr ResourceId IDR_TEXT_TXT = 404;
constexpr ResourceId IDR_TEXT_HTML = 407;
constexpr ResourceId IDR_TEXT_HTM = 409;
constexpr ResourceId IDR_TEXT_HTX = 410;
constexpr ResourceId IDR_TEXT_CSS = 411;
constexpr ResourceId IDR_TEXT_INC = 412;
constexpr ResourceId IDR_TEXT_LOG = 413;
constexpr ResourceId IDR_TEXT_XML = 414;
constexpr ResourceId IDR_TEXT_XSL = 415;
constexpr ResourceId IDR_TEXT_DTD = 416;
constexpr ResourceId IDR_TEXT_SQL = 417;
constexpr ResourceId IDR_TEXT_JAVA = 418;

// File menu.
constexpr ResourceId ID_FILE_NEW_TEXT = 33125;
constexpr ResourceId ID_FILE_SAVE_RUN_ONLY = 32808;
constexpr ResourceId ID_FILE_CONVERT_TEXT = 33106;

// Edit menu.
constexpr ResourceId ID_EDIT_CLEAR = 57632;
constexpr ResourceId ID_EDIT_COPY = 57634;
constexpr ResourceId ID_EDIT_CUT = 57635;
constexpr ResourceId ID_EDIT_FIND = 57636;
constexpr ResourceId ID_EDIT_PASTE = 57637;
constexpr ResourceId ID_EDIT_REPLACE = 57641;
constexpr ResourceId ID_EDIT_UNDO = 57643;
constexpr ResourceId ID_EDIT_REDO = 57644;
constexpr ResourceId ID_EDIT_SELECT_ALL = 24634;
constexpr ResourceId ID_EDIT_INSERT = 33064;
constexpr ResourceId ID_SNIPPET_NEW = 32940;
constexpr ResourceId ID_SNIPPET_NEW_FOLDER = 32941;
constexpr ResourceId ID_PREFERENCES = 32783;

// View menu.
constexpr ResourceId ID_VIEW_TOOLBAR = 59392;
constexpr ResourceId ID_VIEW_ACTIONS_BAR = 32805;
constexpr ResourceId ID_VIEW_ATTRIBUTES_BAR = 32802;
constexpr ResourceId ID_VIEW_WORKSPACE = 32909;
constexpr ResourceId ID_VIEW_PROPERTIES = 32888;
constexpr ResourceId ID_VIEW_WORD_WRAP = 32936;

// Attributes menu and toolbar.
constexpr ResourceId ID_RESULTS_HTML = 32772;
constexpr ResourceId ID_ERROR_HTML = 32773;
constexpr ResourceId ID_NO_RESULTS_HTML = 32774;
constexpr ResourceId ID_PUSH = 32775;
constexpr ResourceId ID_DEBUG_APPLICATION_FILE = 33134;

// DataSource menu.
constexpr ResourceId ID_DATASOURCE_NEW_DAL = 33041;
constexpr ResourceId ID_DATASOURCE_NEW_ODBC = 33042;
constexpr ResourceId ID_DATASOURCE_NEW_ORACLE = 33043;
constexpr ResourceId ID_DATASOURCE_MODIFY = 33044;
constexpr ResourceId ID_DATASOURCE_DELETE = 33045;
constexpr ResourceId ID_DATASOURCE_SET = 33046;
constexpr ResourceId ID_DATASOURCE_SELECT_TABLES = 33047;
constexpr ResourceId ID_DATASOURCE_RELOAD = 33048;
constexpr ResourceId ID_DATASOURCE_PRIMARY_KEY = 33050;
constexpr ResourceId ID_SQL_QUERY = 32863;

// Project menu and its Source Control submenu.
constexpr ResourceId ID_PROJECT_NEW = 33126;
constexpr ResourceId ID_PROJECT_OPEN = 33127;
constexpr ResourceId ID_PROJECT_CLOSE = 33128;
constexpr ResourceId ID_PROJECT_NEW_FOLDER = 33129;
constexpr ResourceId ID_PROJECT_ADD_FILES = 33130;
constexpr ResourceId ID_SCC_GET_LATEST = 33137;
constexpr ResourceId ID_SCC_CHECK_OUT = 33138;
constexpr ResourceId ID_SCC_CHECK_IN = 33139;
constexpr ResourceId ID_SCC_UNDO_CHECK_OUT = 33140;
constexpr ResourceId ID_SCC_ADD = 33141;
constexpr ResourceId ID_SCC_REMOVE = 33142;
constexpr ResourceId ID_SCC_REFRESH_STATUS = 33143;
constexpr ResourceId ID_SCC_BROWSER = 33144;

// Help menu.
constexpr ResourceId ID_HELP_HOME_PAGE = 57670;
constexpr ResourceId ID_HELP_INDEX = 57666;
constexpr ResourceId ID_HELP_CONTENTS = 33101;
constexpr ResourceId ID_HELP_BASICS = 33102;
constexpr ResourceId ID_HELP_ACTIONS = 33103;
constexpr ResourceId ID_HELP_BUILDERS = 33104;
constexpr ResourceId ID_HELP_SETTINGS = 33105;
constexpr ResourceId ID_HELP_META_TAGS = 33108;
constexpr ResourceId ID_HELP_CONFIGURATION_VARIABLES = 33110;
constexpr ResourceId ID_HELP_JAVASCRIPT = 33114;
constexpr ResourceId ID_HELP_LINKS_PLACEHOLDER = 33112;
constexpr ResourceId ID_APP_ABOUT = 57664;

// Actions palette: the selection tool, then one tool per action type (1 to 24) in type order.
constexpr ResourceId ID_TOOL_SELECT = 32820;
constexpr ResourceId ID_TOOL_LAST = 32844;
constexpr int kActionTypeCount = 24;

// Bars and the status bar.
constexpr ResourceId ID_ACTIONS_BAR = 59396;
constexpr ResourceId ID_ATTRIBUTES_BAR = 59397;
constexpr ResourceId ID_WORKSPACE_BAR = 59140;
constexpr ResourceId ID_PROPERTIES_BAR = 387;
constexpr ResourceId ID_STATUS_BAR = 59393;

// Strings.
constexpr ResourceId IDS_TOOLBAR_TITLE = 63672;
constexpr ResourceId IDS_ACTIONS_TITLE = 63651;
constexpr ResourceId IDS_ATTRIBUTES_TITLE = 63650;
constexpr ResourceId IDS_WORKSPACE_TITLE = 30103;
constexpr ResourceId IDS_PROPERTIES_TITLE = 64031;
constexpr ResourceId IDS_APPLICATION_AND_QUERY_FILTER = 63716;
constexpr ResourceId IDS_APPLICATION_AND_QUERY_PATTERNS = 63720;
constexpr ResourceId IDS_TEXT_FILTER = 63722;
constexpr ResourceId IDS_TEXT_PATTERNS = 63723;
constexpr ResourceId IDS_PROJECT_EXTENSION = 63845;
constexpr ResourceId IDS_OPEN_UNKNOWN_AS_TEXT = 64173;
constexpr ResourceId IDS_PROJECT_FILTER = 63846;
constexpr ResourceId IDS_TOO_MANY_FILES = 64112;
constexpr ResourceId IDS_CHANGED_OUTSIDE = 32776;
constexpr ResourceId IDS_SAVE_OVER_CHANGED = 32777;
constexpr ResourceId IDS_RELOAD_DISCARDS_EDITS = 32791;
constexpr ResourceId IDS_RELOAD_DISCARDS_PROJECT_CHANGES = 32792;
constexpr ResourceId IDS_ADD_OPEN_FILES = 61366;
constexpr ResourceId IDS_CHECK_OUT_QUESTION = 12203;
constexpr ResourceId IDS_READ_ONLY_FILE = 12204;
constexpr ResourceId IDS_CANNOT_OPEN_YET = 30101;
constexpr ResourceId IDS_PROJECTS_NOT_YET = 30102;

// Dialogs.
constexpr ResourceId IDD_ABOUT = 160;
constexpr ResourceId IDD_SPLASH = 182;
constexpr ResourceId IDD_CONVERT = 470;
constexpr ResourceId IDD_EXCEPTION = 653;

// Properties bar: captions and the templates of its pages.
constexpr ResourceId IDS_ACTION_PROPERTIES = 64032;
constexpr ResourceId IDS_APPLICATION_FILE_PROPERTIES = 64034;
constexpr ResourceId IDS_DRIVER_LABEL = 64043;
constexpr ResourceId IDS_HTML_OR_TEXT_FILE_PROPERTIES = 64044;
constexpr ResourceId IDS_FILE_PROPERTIES = 64050;
constexpr ResourceId IDS_PROJECT_FOLDER_PROPERTIES = 64030;
constexpr ResourceId IDS_PROJECT_ROOT_PROPERTIES = 64029;
constexpr ResourceId IDD_NO_PROPERTIES = 388;

// The context menus of the actions window, the editors, their lists and grids and the data-source pane,
// one popup each, found by name.
constexpr ResourceId IDR_CONTEXT_MENUS = 388;
constexpr char kActionsWindowPopup[] = "ApplicationFile";
constexpr char kActionWindowPopup[] = "Action";
constexpr char kHtmlEditPopup[] = "HTMLEdit";
constexpr char kDataSourcePopup[] = "DataSource";
constexpr char kGridListPopup[] = "GridList";
constexpr char kExpGridListPopup[] = "ExpGridList";
constexpr char kDragActionsPopup[] = "DragActions";
// The popup of the menu with the title; null when the menu or the popup is missing.
const MenuItem* FindContextPopup(const char* title);

// Commands of the context menus that the editors' controls take.
constexpr ResourceId ID_GRID_EDIT = 33088;
constexpr ResourceId ID_INSERT_META_TAG = 32937;
constexpr ResourceId ID_INSERT_EXPRESSION = 32935;
constexpr ResourceId ID_INSERT_CUSTOM_COLUMN = 33089;
constexpr ResourceId ID_INSERT_PLACEHOLDER = 33092;
constexpr ResourceId ID_DRAG_MOVE = 33115;
constexpr ResourceId ID_DRAG_CANCEL = 33116;
constexpr ResourceId ID_OPEN_ACTION = 32882;
constexpr ResourceId ID_SQL_QUERY_ACTION = 32883;
constexpr ResourceId ID_RENAME_ACTION = 32929;
constexpr ResourceId ID_GROUP_ACTIONS = 32930;
constexpr ResourceId ID_UNGROUP_ACTIONS = 32931;
constexpr ResourceId IDD_ACTION_GENERAL = 10004;
constexpr ResourceId IDD_FILE_GENERAL = 10006;
constexpr ResourceId IDD_FILE_COMMENTS = 10007;
constexpr ResourceId IDD_ACTION_DATA_SOURCE = 10013;
constexpr ResourceId IDD_ACTION_DEPLOYMENT_LOGON = 10014;
constexpr ResourceId IDD_FILE_ADVANCED = 10020;
constexpr ResourceId IDD_OTHER_FILE_GENERAL = 10025;
constexpr ResourceId IDD_FOLDER_ITEM_GENERAL = 10026;
constexpr ResourceId IDD_ROOT_ITEM_GENERAL = 10027;

}  // namespace AppIds

// Registers the strings, menus, accelerators, toolbars, icons and dialogs of the main window and the
// start-up; called once at start-up after the framework's.
void RegisterAppResources();
// Registers the context menus (part of RegisterAppResources).
void RegisterContextMenus();
// The main menu with its top-level menu TITLE ("&Attributes") replaced by REPLACEMENT, whose entries start at
// level 0: the menu bar of a window that has a menu of its own in that place shares every other command.
std::vector<MenuEntry> MainMenuReplacing(std::string_view title, std::span<const MenuEntry> replacement);
// The main menu's text of the command ("&Open...\tCtrl+O"); null when the main menu has no such command.
const char* MainMenuText(ResourceId command);
// The main window's accelerators of the commands MENU holds, then OWN (the window's own keys).
std::vector<AcceleratorEntry> MainAcceleratorsOf(std::span<const MenuEntry> menu,
                                                 std::span<const AcceleratorEntry> own);
