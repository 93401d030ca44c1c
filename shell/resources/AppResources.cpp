/*
 * Holds the editor's tables of strings, main menu, shortcuts, toolbar images, theme icons and
 * dialogs, and hands them to the shared Resources registry under their ids. RegisterAppResources
 * does this and also runs the registration of the context menus and the frame commands. Three
 * functions read the constant tables directly, so they work before anything is registered:
 * MainMenuReplacing copies the main menu with one top-level menu exchanged, MainAcceleratorsOf
 * picks the shortcuts whose commands a given menu holds, and MainMenuText finds a command's label,
 * which the context menus borrow.
 */
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"

#include <algorithm>

namespace {

using namespace FrameworkIds;
using namespace AppIds;

// The text templates share one document string but for the extension in its fifth field.
#define VESSA_TEXT_TEMPLATE(extension)                                                      \
    "\nUntitled\nText File\nText Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)\n" extension \
    "\nText File\n"                                                                         \
    "Text File"

// Newlines separate fields in the document and command strings, so their order and number matter.
// A text template splits into an empty first field, "Untitled", "Text File", the filter, ".txt"
// and "Text File" twice. A command has its prompt first and its tool tip second, as in "Saves the
// active document" and "Save". In the messages a newline is a plain line break, and %1 and %2 mark
// places for values. The action tools have no ids of their own but offsets from ID_TOOL_SELECT, so
// renumbering one means changing kToolBarImages too.
const StringResource kStrings[] = {
    {IDR_MAINFRAME, "Vessa Editor"},
    {IDR_APPLICATION_FILE,
     "\nUntitled\nVessa Application File\nVessa Application Files (*.vaf)\n.vaf\nVessaApplicationFile\n"
     "Vessa Application File"},
    {IDR_TEXT_TXT, VESSA_TEXT_TEMPLATE(".txt")},
    {IDR_TEXT_HTM, VESSA_TEXT_TEMPLATE(".htm")},
    {IDR_TEXT_HTML, VESSA_TEXT_TEMPLATE(".html")},
    {IDR_TEXT_HTX, VESSA_TEXT_TEMPLATE(".htx")},
    {IDR_TEXT_CSS, VESSA_TEXT_TEMPLATE(".css")},
    {IDR_TEXT_INC, VESSA_TEXT_TEMPLATE(".inc")},
    {IDR_TEXT_LOG, VESSA_TEXT_TEMPLATE(".log")},
    {IDR_TEXT_XML, VESSA_TEXT_TEMPLATE(".xml")},
    {IDR_TEXT_XSL, VESSA_TEXT_TEMPLATE(".xsl")},
    {IDR_TEXT_DTD, VESSA_TEXT_TEMPLATE(".dtd")},
    {IDR_TEXT_SQL, VESSA_TEXT_TEMPLATE(".sql")},
    {IDR_TEXT_JAVA, VESSA_TEXT_TEMPLATE(".java")},
    {IDR_BRANCH_ACTION, "\nBranch To Action\nBranch To Action"},
    {IDR_SEARCH_ACTION, "\nSearch Action\nSearch Action"},
    {IDR_DELETE_ACTION, "\nDelete Action\nDelete Action"},
    {IDR_INSERT_ACTION, "\nInsert Action\nInsert Action"},
    {IDR_UPDATE_ACTION, "\nUpdate Action\nUpdate Action"},
    {IDR_DIRECT_DBMS_ACTION, "\nDirect DBMS\nDirect DBMS"},
    {IDR_EXTERNAL_ACTION, "\nExternal Action\nExternal Action"},
    {IDR_MAIL_ACTION, "\nMail Action \nMail Action"},
    {IDR_SEARCH_BUILDER, "\nSearch Builder\nSearch Builder"},
    {IDR_RECORD_BUILDER, "\nNew Record Builder\nNew Record Builder"},
    {IDR_SCRIPT_ACTION, "\nScript Action \nScript Action"},
    {IDR_BEGIN_TRANSACTION_ACTION, "\nBegin Transaction\nBegin Transaction"},
    {IDR_END_TRANSACTION_ACTION, "\nEnd Transaction\nEnd Transaction"},
    {IDR_FILE_ACTION, "\nFile Action\nFile Action"},
    {IDR_WHILE_LOOP_ACTION, "\nWhile Loop Action\nWhile Loop Action"},
    {IDR_FOR_LOOP_ACTION, "\nFor Loop Action\nFor Loop Action"},
    {IDR_IF_ELSE_ACTION, "\nIf / Else If / Else Actions\nIf / Else If / Else Actions"},
    {IDR_ASSIGN_ACTION, "\nAssign Action\nAssign Action"},
    {IDR_HTML_WINDOW, "\nHTML Window\nHTML Window"},
    {IDR_SQL_QUERY, "\nSQL Query"},

    {IDS_TOOLBAR_TITLE, "Toolbar"},
    {IDS_ACTIONS_TITLE, "Actions"},
    {IDS_ATTRIBUTES_TITLE, "Attributes"},
    {IDS_WORKSPACE_TITLE, "Workspace"},
    {IDS_PROPERTIES_TITLE, "Properties"},
    {IDS_APPLICATION_AND_QUERY_FILTER, "Vessa Application and Query Files (*.vaf; *.qry)"},
    {IDS_APPLICATION_AND_QUERY_PATTERNS, "*.vaf;*.qry"},
    {IDS_TEXT_FILTER, "Text Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)"},
    {IDS_TEXT_PATTERNS, "*.html;*.htm;*.htx;*.txt;*.css;*.inc;*.log;*.xml;*.XSL;*.dtd;*.sql;*.java"},
    {IDS_PROJECT_EXTENSION, "vep"},
    {IDS_PROJECT_FILTER, "Vessa Editor Projects (*.vep)"},
    {IDS_OPEN_UNKNOWN_AS_TEXT,
     "%1 is not an application file, a project or a known kind of text file.\n\nOpen it as text?"},
    {IDS_TOO_MANY_FILES,
     "Vessa Editor can not open this many files all at once. Please select fewer files to open."},
    {IDS_ADD_OPEN_FILES, "Do you want to add all opened files to the new project?"},
    {IDS_CHANGED_OUTSIDE, "The file %1 has been changed outside the Vessa Editor.  Do you wish to reload?"},
    {IDS_RELOAD_DISCARDS_EDITS,
     "\n\nThe open windows of this file hold changes that are not saved: reloading discards them. Answer No "
     "to keep them."},
    {IDS_RELOAD_DISCARDS_PROJECT_CHANGES,
     "\n\nThe project holds changes its file could not take: reloading discards them. Answer No to keep "
     "them."},
    {IDS_SAVE_OVER_CHANGED,
     "The file %1 has been changed outside the Vessa Editor since it was last opened or saved.\n\nDo you "
     "wish to save over it?"},
    {IDS_CHECK_OUT_QUESTION,
     "%1\nis under source code control and currently has read-only attributes.\n\nDo you want to check it "
     "out?"},
    {IDS_READ_ONLY_FILE, "%1\nhas read-only attributes and cannot be modified."},
    {IDS_CANNOT_OPEN_YET, "%1\n\nVessa Editor cannot open %2 yet."},
    {IDS_PROJECTS_NOT_YET, "%1\n\nVessa Editor cannot open projects yet."},

    // Status-bar prompts and tool tips of the toolbar buttons.
    {ID_FILE_NEW, "Creates a new application file\nNew Application File"},
    {ID_FILE_OPEN, "Opens an existing file\nOpen"},
    {ID_FILE_SAVE, "Saves the active document\nSave"},
    {ID_FILE_PRINT, "Prints the active document\nPrint"},
    {ID_FILE_PRINT_DIRECT, "Prints the active document on the default printer\nPrint Direct"},
    {ID_FILE_PRINT_PREVIEW, "Shows the active document as it will be printed\nPrint Preview"},
    {ID_EDIT_REDO, "Redoes the change undone last\nRedo"},
    {ID_EDIT_CUT, "Cuts the selection to the clipboard\nCut"},
    {ID_EDIT_COPY, "Copies the selection to the clipboard\nCopy"},
    {ID_EDIT_PASTE, "Inserts the clipboard's contents\nPaste"},
    {ID_EDIT_CLEAR, "Deletes the selection\nDelete"},
    {ID_EDIT_INSERT, "Inserts a new item\nInsert"},
    {ID_INSERT_META_TAG, "Inserts a meta tag at the cursor\nInsert Meta Tag"},
    {ID_HELP_HOME_PAGE, "Opens the help home page\nHelp Home Page"},
    {FrameCommandIds::ID_HELP_WINDOW, "Opens the help page of the window in front\nHelp"},
    {ID_RESULTS_HTML, "Edits the HTML returned when the action succeeds\nResults HTML"},
    {ID_NO_RESULTS_HTML, "Edits the HTML returned when the action finds nothing\nNo Results HTML"},
    {ID_ERROR_HTML, "Edits the HTML returned when the action fails\nError HTML"},
    {ID_TOOL_SELECT, "Selects actions in the action tree\nSelect an action"},
    {ID_TOOL_SELECT + 1, "Places a Search action\nSearch"},
    {ID_TOOL_SELECT + 2, "Places an Insert action\nInsert"},
    {ID_TOOL_SELECT + 3, "Places an Update action\nUpdate"},
    {ID_TOOL_SELECT + 4, "Places a Delete action\nDelete"},
    {ID_TOOL_SELECT + 5, "Places a Direct DBMS action\nDirect DBMS"},
    {ID_TOOL_SELECT + 6, "Places a Begin Transaction action\nBegin Transaction"},
    {ID_TOOL_SELECT + 7, "Places an End Transaction action\nEnd Transaction"},
    {ID_TOOL_SELECT + 8, "Places a Results action\nResults"},
    {ID_TOOL_SELECT + 9, "Places a Mail action\nMail"},
    {ID_TOOL_SELECT + 10, "Places a File action\nFile"},
    {ID_TOOL_SELECT + 11, "Places a Script action\nScript"},
    {ID_TOOL_SELECT + 12, "Places an External action\nExternal"},
    {ID_TOOL_SELECT + 13, "Places an Assign action\nAssign"},
    {ID_TOOL_SELECT + 14, "Places a Group action\nGroup"},
    {ID_TOOL_SELECT + 15, "Places an If action\nIf"},
    {ID_TOOL_SELECT + 16, "Places an Else If action\nElse If"},
    {ID_TOOL_SELECT + 17, "Places an Else action\nElse"},
    {ID_TOOL_SELECT + 18, "Places a While Loop action\nWhile Loop"},
    {ID_TOOL_SELECT + 19, "Places a For Loop action\nFor Loop"},
    {ID_TOOL_SELECT + 20, "Places a Break action\nBreak"},
    {ID_TOOL_SELECT + 21, "Places a Branch action\nBranch"},
    {ID_TOOL_SELECT + 22, "Places a Return action\nReturn"},
    {ID_TOOL_SELECT + 23, "Places a Search Builder action\nSearch Builder"},
    {ID_TOOL_SELECT + 24, "Places a New Record Builder action\nNew Record Builder"},
    {IDS_ACTION_PROPERTIES, "Action Properties"},
    {IDS_APPLICATION_FILE_PROPERTIES, "Application File Properties"},
    {IDS_DRIVER_LABEL, "Driver:"},
    {IDS_HTML_OR_TEXT_FILE_PROPERTIES, "HTML or Text File Properties"},
    {IDS_FILE_PROPERTIES, "File Properties"},
    {IDS_PROJECT_FOLDER_PROPERTIES, "Project Folder Properties"},
    {IDS_PROJECT_ROOT_PROPERTIES, "Project Root Properties"},
};

#undef VESSA_TEXT_TEMPLATE

// The tree is written flat, in display order, with the level giving the depth. An entry with
// command 0 and a text opens a menu, and the deeper entries after it belong to it: "&New" at level
// 1 takes the two level 2 entries below it and ends at "&Open...". Command 0 without a text is a
// separator. The part after a tab just shows a shortcut; the key itself is bound in
// kMainAccelerators, so change both together. Moving an entry moves it to another menu if it
// crosses a heading.
const MenuEntry kMainMenu[] = {
    {0, 0, "&File"},
    {1, 0, "&New"},
    {2, ID_FILE_NEW, "Vessa &Application File\tCtrl+N"},
    {2, ID_FILE_NEW_TEXT, "&HTML or Text File"},
    {1, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {1, ID_FILE_CLOSE, "&Close"},
    {1, 0, nullptr},
    {1, ID_FILE_SAVE, "&Save\tCtrl+S"},
    {1, ID_FILE_SAVE_AS, "Save &As..."},
    {1, ID_FILE_SAVE_RUN_ONLY, "Save As R&un-Only..."},
    {1, 0, nullptr},
    {1, ID_FILE_PRINT, "&Print...\tCtrl+P"},
    {1, ID_FILE_PRINT_DIRECT, "Print &Direct"},
    {1, ID_FILE_PRINT_PREVIEW, "Print Pre&view"},
    {1, 0, nullptr},
    {1, ID_FILE_CONVERT_TEXT, "Convert &Text File..."},
    {1, 0, nullptr},
    {1, ID_FILE_MRU_FILE1, "Recent File"},
    {1, ID_FILE_MRU_FILE1 + 1, "Recent File"},
    {1, ID_FILE_MRU_FILE1 + 2, "Recent File"},
    {1, ID_FILE_MRU_FILE1 + 3, "Recent File"},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "E&xit"},

    {0, 0, "&Edit"},
    {1, ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {1, ID_EDIT_REDO, "R&edo\tCtrl+Y"},
    {1, 0, nullptr},
    {1, ID_EDIT_CUT, "Cu&t\tCtrl+X"},
    {1, ID_EDIT_COPY, "&Copy\tCtrl+C"},
    {1, ID_EDIT_PASTE, "&Paste\tCtrl+V"},
    {1, ID_EDIT_CLEAR, "&Delete\tDel"},
    {1, ID_EDIT_SELECT_ALL, "Select A&ll\tCtrl+A"},
    {1, ID_EDIT_INSERT, "&Insert"},
    {1, ID_INSERT_META_TAG, "Insert &Meta Tag...\tCtrl+M"},
    {1, 0, nullptr},
    {1, ID_EDIT_FIND, "&Find...\tCtrl+F"},
    {1, ID_EDIT_REPLACE, "&Replace...\tCtrl+H"},
    {1, 0, nullptr},
    {1, 0, "&Snippet"},
    {2, ID_SNIPPET_NEW, "&New..."},
    {2, ID_SNIPPET_NEW_FOLDER, "New &Folder"},
    {1, 0, nullptr},
    {1, ID_PREFERENCES, "Prefere&nces..."},

    {0, 0, "&View"},
    {1, ID_VIEW_TOOLBAR, "&Toolbar"},
    {1, ID_VIEW_ACTIONS_BAR, "&Actions Bar"},
    {1, ID_VIEW_ATTRIBUTES_BAR, "Attri&butes Bar"},
    {1, 0, nullptr},
    {1, ID_VIEW_WORKSPACE, "&Workspace"},
    {1, ID_VIEW_PROPERTIES, "P&roperties\tAlt+Enter"},
    {1, 0, nullptr},
    {1, ID_VIEW_WORD_WRAP, "W&ord Wrap"},

    {0, 0, "&Attributes"},
    {1, ID_RESULTS_HTML, "&Results HTML...\tCtrl+R"},
    {1, ID_NO_RESULTS_HTML, "&No Results HTML...\tCtrl+U"},
    {1, ID_ERROR_HTML, "&Error HTML...\tCtrl+E"},
    {1, 0, nullptr},
    {1, ID_PUSH, "&Push"},
    {1, 0, nullptr},
    {1, ID_DEBUG_APPLICATION_FILE, "&Debug Application File"},

    {0, 0, "&DataSource"},
    {1, 0, "&New"},
    {2, ID_DATASOURCE_NEW_DAL, "&DAL..."},
    {2, ID_DATASOURCE_NEW_ODBC, "&ODBC..."},
    {2, ID_DATASOURCE_NEW_ORACLE, "O&racle..."},
    {1, ID_DATASOURCE_MODIFY, "&Modify..."},
    {1, ID_DATASOURCE_DELETE, "&Delete"},
    {1, 0, nullptr},
    {1, ID_DATASOURCE_SET, "&Set Data Source..."},
    {1, ID_DATASOURCE_SELECT_TABLES, "Select &Tables..."},
    {1, ID_DATASOURCE_RELOAD, "Re&load"},
    {1, ID_DATASOURCE_PRIMARY_KEY, "&Primary Key"},
    {1, 0, nullptr},
    {1, ID_SQL_QUERY, "SQL &Query\tCtrl+Q"},

    {0, 0, "&Project"},
    {1, ID_PROJECT_NEW, "&New..."},
    {1, ID_PROJECT_OPEN, "&Open..."},
    {1, ID_PROJECT_CLOSE, "&Close"},
    {1, 0, nullptr},
    {1, 0, "&Source Control"},
    {2, ID_SCC_GET_LATEST, "&Get Latest Version..."},
    {2, ID_SCC_CHECK_OUT, "Check &Out"},
    {2, ID_SCC_CHECK_IN, "Check &In..."},
    {2, ID_SCC_UNDO_CHECK_OUT, "&Undo Check Out..."},
    {2, 0, nullptr},
    {2, ID_SCC_ADD, "&Add to Source Control..."},
    {2, ID_SCC_REMOVE, "Re&move from Source Control..."},
    {2, 0, nullptr},
    {2, ID_SCC_REFRESH_STATUS, "&Refresh Status"},
    {2, ID_SCC_BROWSER, "Source Control Browser"},
    {1, 0, nullptr},
    {1, ID_PROJECT_NEW_FOLDER, "New &Folder"},
    {1, ID_PROJECT_ADD_FILES, "A&dd Files..."},

    {0, 0, "&Window"},
    {1, ID_WINDOW_CASCADE, "&Cascade"},

    {0, 0, "&Help"},
    {1, ID_HELP_HOME_PAGE, "&Help Home Page"},
    {1, ID_HELP_INDEX, "&Index"},
    {1, ID_HELP_CONTENTS, "&Table of Contents"},
    {1, 0, nullptr},
    {1, ID_HELP_BASICS, "&Basics"},
    {1, ID_HELP_ACTIONS, "Actio&ns"},
    {1, ID_HELP_BUILDERS, "Buil&ders"},
    {1, ID_HELP_SETTINGS, "&Settings"},
    {1, ID_HELP_META_TAGS, "&Meta Tags"},
    {1, ID_HELP_CONFIGURATION_VARIABLES, "&Configuration Variables"},
    {1, ID_HELP_JAVASCRIPT, "&Javascript"},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, "&About Vessa Editor..."},
    {1, 0, nullptr},
    {1, 0, "Drumvelle on the &Web"},
    {2, ID_HELP_LINKS_PLACEHOLDER, "dummy item"},
};

}  // namespace

// Copies the main menu in one pass, leaving out the top-level menu called title and putting
// replacement in its place. The title must match the table exactly, ampersand included:
// "&Attributes" drops that heading and its seven entries, and the replacement lands between View
// and DataSource. The old heading goes too, so replacement has to bring its own level 0 entry. An
// empty replacement removes the menu, and an unknown title gives a plain copy. Entries hold text
// pointers, not characters, so the replacement's texts must outlive the result.
std::vector<MenuEntry> MainMenuReplacing(std::string_view title, std::span<const MenuEntry> replacement) {
    std::vector<MenuEntry> entries;
    bool replacing = false;
    for (const MenuEntry& entry : kMainMenu) {
        // The flag changes just at headings, so the entries below one, submenus included, share
        // the fate of their heading.
        if (entry.level == 0) {
            // The null test has to come first, because comparing a null pointer with a string_view
            // would read through it. A heading that does not match sets the flag back to false,
            // which ends the skipped stretch.
            replacing = entry.text != nullptr && entry.text == title;
            // Inserted on reaching the old heading, before any later menu is copied, so the order
            // of the menu bar is kept.
            if (replacing) entries.insert(entries.end(), replacement.begin(), replacement.end());
        }
        // Tested after the heading has updated the flag, so the replaced heading itself is dropped
        // and the next menu's heading is copied again.
        if (!replacing) entries.push_back(entry);
    }
    return entries;
}

// Returns the label of the first entry with this command, in table order, with its mnemonic and
// shortcut still in it: ID_EDIT_CUT gives "Cu&t", a tab and "Ctrl+X". Callers that want the bare
// label cut it at the tab, as RegisterContextMenus does. Do not pass 0: headings and separators
// carry that command, so the search would stop at "&File".
const char* MainMenuText(ResourceId command) {
    const auto found = std::find_if(std::begin(kMainMenu), std::end(kMainMenu),
                                    [command](const MenuEntry& entry) { return entry.command == command; });
    // Null means the command is not in the main menu, since the entries without a text are
    // separators with command 0. The text is a literal, so the pointer stays valid for the whole
    // run.
    return found != std::end(kMainMenu) ? found->text : nullptr;
}

namespace {

// These are the keys that act, while the menu's labels only show them. The spelling may differ
// between the two: Properties is labelled Alt+Enter and bound as Alt+Return. The F1 command has no
// entry in the main menu, so MainAcceleratorsOf leaves it out unless the menu it is given holds
// that command or the caller adds it in own.
const AcceleratorEntry kMainAccelerators[] = {
    {ID_FILE_NEW, "Ctrl+N"},
    {ID_FILE_OPEN, "Ctrl+O"},
    {ID_FILE_SAVE, "Ctrl+S"},
    {ID_FILE_PRINT, "Ctrl+P"},
    {ID_EDIT_UNDO, "Ctrl+Z"},
    {ID_EDIT_REDO, "Ctrl+Y"},
    {ID_EDIT_CUT, "Ctrl+X"},
    {ID_EDIT_COPY, "Ctrl+C"},
    {ID_EDIT_PASTE, "Ctrl+V"},
    {ID_EDIT_CLEAR, "Del"},
    {ID_EDIT_SELECT_ALL, "Ctrl+A"},
    {ID_EDIT_FIND, "Ctrl+F"},
    {ID_EDIT_REPLACE, "Ctrl+H"},
    // Insert Meta Tag works in the focused field, list or view.
    {ID_INSERT_META_TAG, "Ctrl+M"},
    {ID_VIEW_PROPERTIES, "Alt+Return"},
    {ID_RESULTS_HTML, "Ctrl+R"},
    {ID_NO_RESULTS_HTML, "Ctrl+U"},
    {ID_ERROR_HTML, "Ctrl+E"},
    {ID_SQL_QUERY, "Ctrl+Q"},
    {FrameCommandIds::ID_HELP_WINDOW, "F1"},
};

}  // namespace

// Builds the shortcuts for a window whose menu differs from the main one, such as a result of
// MainMenuReplacing. The main shortcuts come first, in table order, and then the window's own. If
// the given menu lacks ID_RESULTS_HTML, for example, Ctrl+R is left out and own may bind it to
// something else. Nothing compares own with the shortcuts kept, so a key or command present in
// both appears twice in the result.
std::vector<AcceleratorEntry> MainAcceleratorsOf(std::span<const MenuEntry> menu,
                                                 std::span<const AcceleratorEntry> own) {
    std::vector<AcceleratorEntry> entries;
    for (const AcceleratorEntry& entry : kMainAccelerators) {
        // Compares commands alone, whatever the level or text, so ID_FILE_NEW counts although it
        // sits in a submenu. Headings and separators have command 0 and match no shortcut.
        const bool held = std::any_of(menu.begin(), menu.end(),
                                      [&entry](const MenuEntry& item) { return item.command == entry.command; });
        if (held) entries.push_back(entry);
    }
    // Added without the menu test, so a window can have shortcuts for commands its menu does not
    // show. With an empty menu the result is just these.
    entries.insert(entries.end(), own.begin(), own.end());
    return entries;
}

namespace {

// The image strip of the toolbars: a button finds its image by its command id.
const ResourceId kToolBarImages[] = {
    ID_FILE_NEW,         ID_FILE_OPEN,
    ID_FILE_SAVE,        0,
    ID_EDIT_CUT,         ID_EDIT_COPY,
    ID_EDIT_PASTE,       ID_EDIT_CLEAR,
    ID_EDIT_INSERT,      0,
    ID_HELP_HOME_PAGE,   0,
    ID_RESULTS_HTML,     ID_NO_RESULTS_HTML,
    ID_ERROR_HTML,       0,
    ID_TOOL_SELECT,      ID_TOOL_SELECT + 1,
    ID_TOOL_SELECT + 2,  ID_TOOL_SELECT + 3,
    ID_TOOL_SELECT + 4,  ID_TOOL_SELECT + 5,
    ID_TOOL_SELECT + 7,  ID_TOOL_SELECT + 6,
    ID_TOOL_SELECT + 8,  ID_TOOL_SELECT + 9,
    ID_TOOL_SELECT + 10, ID_TOOL_SELECT + 11,
    ID_TOOL_SELECT + 12, ID_TOOL_SELECT + 13,
    ID_TOOL_SELECT + 14, ID_TOOL_SELECT + 15,
    ID_TOOL_SELECT + 16, ID_TOOL_SELECT + 17,
    ID_TOOL_SELECT + 18, ID_TOOL_SELECT + 19,
    ID_TOOL_SELECT + 20, ID_TOOL_SELECT + 21,
    ID_TOOL_SELECT + 22, ID_TOOL_SELECT + 23,
    ID_TOOL_SELECT + 24,
};

// Standard commands take the desktop's icon theme; the program's own commands have icons of their own.
const IconResource kThemeIcons[] = {
    {ID_FILE_NEW, "document-new"},       {ID_FILE_OPEN, "document-open"},
    {ID_FILE_SAVE, "document-save"},     {ID_EDIT_CUT, "edit-cut"},
    {ID_EDIT_COPY, "edit-copy"},         {ID_EDIT_PASTE, "edit-paste"},
    {ID_EDIT_CLEAR, "edit-delete"},      {ID_EDIT_INSERT, "list-add"},
    {ID_HELP_HOME_PAGE, "help-browser"}, {ID_EDIT_UNDO, "edit-undo"},
    {ID_EDIT_FIND, "edit-find"},         {ID_EDIT_REPLACE, "edit-find-replace"},
    {ID_APP_EXIT, "application-exit"},   {ID_FILE_SAVE_AS, "document-save-as"},
};

// Entries are told apart by id, not by title: five of the property pages are called "General". The
// property pages share one pair of numbers, so a new page among them should normally repeat it.
const DialogResource kDialogs[] = {
    {IDD_ABOUT, "About Vessa Editor", 0, 0},
    {IDD_SPLASH, "", 0, 0},
    {IDD_CONVERT, "Vessa Editor", 0, 0},
    {IDD_EXCEPTION, "Unhandled Exception", 0, 0},
    {IDD_NO_PROPERTIES, "", 232, 74},
    {IDD_ACTION_GENERAL, "General", 232, 74},
    {IDD_FILE_GENERAL, "General", 232, 74},
    {IDD_FILE_COMMENTS, "Comments", 232, 74},
    {IDD_ACTION_DATA_SOURCE, "Data Source", 232, 74},
    {IDD_ACTION_DEPLOYMENT_LOGON, "Deployment Logon", 232, 74},
    {IDD_FILE_ADVANCED, "Advanced", 232, 74},
    {IDD_OTHER_FILE_GENERAL, "General", 232, 74},
    {IDD_FOLDER_ITEM_GENERAL, "General", 232, 74},
    {IDD_ROOT_ITEM_GENERAL, "General", 232, 74},
};

}  // namespace

// May be called from several places and as often as needed, before the first lookup of these
// resources. The work sits in the initializer of a local static, which the language runs once even
// when threads arrive together; the others wait for it to finish. If a step throws, the static
// stays unset and the next call starts again from the first table. Nothing called inside may call
// this function again, since entering the initializer recursively is undefined.
void RegisterAppResources() {
    // The builders' menus, which copy the main menu, register these before the program does: a table
    // stays as first registered, so the later calls are left out.
    static const bool registered = [] {
        Resources& resources = Resources::Instance();
        resources.AddStrings(kStrings);
        // IDR_MAINFRAME is the common key of the main window's title string, menu, shortcuts and
        // toolbar images; each kind goes in through its own call.
        resources.AddMenu(IDR_MAINFRAME, kMainMenu);
        resources.AddAccelerators(IDR_MAINFRAME, kMainAccelerators);
        resources.AddToolBar(IDR_MAINFRAME, kToolBarImages);
        resources.AddIcons(kThemeIcons);
        resources.AddDialogs(kDialogs);
        // Takes its borrowed labels straight from kMainMenu through MainMenuText, so it does not
        // depend on the menu having been added above.
        RegisterContextMenus();
        RegisterFrameCommandResources();
        return true;
    }();
    // Marks the variable as used; it exists just for its initializer, and its value is not read.
    static_cast<void>(registered);
}
