/*
 * Holds the builders' texts, dialogs, toolbar and icons as constant tables keyed by resource id
 * and enters them in the shared Resources instance. RegisterBuilderResources is the entry point
 * and also runs the Search Builder's registration. A builder's menu is not written out in full:
 * RegisterBuilderMenu walks the main menu, puts the builder's own popup in place of one top-level
 * popup and stores the result, with the main menu's accelerators, under the builder's menu id.
 */
#include "builders/resources/BuilderIds.h"
#include "shell/resources/AppIds.h"

#include <QByteArray>
#include <vector>

namespace {

using namespace BuilderIds;

// The texts of toolbar and menu commands have two parts split by a line break, a longer
// description and then a short name. The %1 and %2 marks are filled in by the code that shows the
// text. The field type texts stand here by id, but their codes follow IDS_FIELD_TYPE_NAMES: index
// 1 there is 63614, "Drop-down List", and index 2 is 63613, "List Box". A change to a number must
// be made in both places.
const StringResource kStrings[] = {
    {IDS_FIND_LABEL, "&Find:"},
    {IDS_FIND_CAPTION, "Find"},
    {IDS_RESET_LABEL, "&Reset Values:"},
    {IDS_RESET_CAPTION, "Reset Values"},
    {IDS_SAVE_LABEL, "&Save:"},
    {IDS_SAVE_CAPTION, "Save"},
    {IDS_DELETE_LABEL, "&Delete:"},
    {IDS_DELETE_CAPTION, "Delete"},
    {IDS_BOOL_TRUE_LABEL, "True"},
    {IDS_BOOL_FALSE_LABEL, "False"},
    {IDS_BOOL_IGNORE_LABEL, "Ignore"},
    {IDS_BOOL_TRUE_VALUE, "1"},
    {IDS_BOOL_FALSE_VALUE, "0"},
    {IDS_TABLE_WITHOUT_KEYS, "Can't build actions because the table \"%1\" has no primary keys."},
    {IDS_FUNCTION_DETAIL, "detail"},
    {IDS_FUNCTION_UPDATE, "update"},
    {IDS_CONFIRM_DELETE_COLUMNS, "Do you want to delete all of the selected columns?"},
    {IDS_SORT_COLUMN_NOT_DISPLAYED,
     "Columns dragged into the \"Order By\" list must\nalready be in the \"Display Columns\" list."},
    {IDS_FIELD_TYPE_LABEL, "Field T&ype:"},
    {IDS_VALUE_LABEL, "Va&lue:"},
    {IDS_VESSA_VARIABLE, "Vessa Variable"},
    {63612, "Text"},
    {63613, "List Box"},
    {63614, "Drop-down List"},
    {63615, "Radio Buttons"},
    {63616, "Check Box"},
    {63621, "Value Entered"},
    {63622, "SQL Expression"},
    {63623, "SQL Statement"},
    {63624, "Current TimeStamp"},
    {63625, "Current Date"},
    {63626, "Current Time"},
    {63627, "Client Name"},
    {63629, "Client Domain"},
    {63630, "Client IP Address"},
    {63631, "Client Browser"},
    {63632, "Server Address"},
    {63633, "Server Port"},
    {63634, "Referer Page URL"},
    {63635, "Method"},
    {IDS_NO_COLUMN_TO_INSERT,
     "There is not enough information to build actions.\n\nYou must specify at least one column to "
     "insert.\n"},
    {IDS_RESPONSE_KEYS_UNKNOWN,
     "Can't build actions because you are using columns in the Response HTML which require a search to be "
     "performed, but the primary key values for the table are unknown."},
    {IDS_BUILD_READ_ONLY, "Actions cannot be built because the application file is read-only."},
    {IDS_ACTIONS_BUILT, "Built %1 actions: %2"},
    {IDS_NOTHING_BUILT, "No actions were built."},
    {IDS_INVALID_FUNCTION, "<B>Error: Invalid function value specified in CGI call.</B>"},
    {IDS_BUILD_ACTIONS, "Build Actions"},
    {IDS_RECORD_BUILDER_TOOLBAR, "Record Builder"},
    {ID_HEADER_HTML, "Edits the HTML shown above the form\nHeader HTML"},
    {ID_FOOTER_HTML, "Edits the HTML shown below the form\nFooter HTML"},
    {ID_PAGE_FORMAT, "Sets the table format of the form\nPage Format"},
    {ID_RESPONSE_HTML, "Edits the HTML shown after a record is added\nNew Record Response HTML"},
    {ID_BUTTON_TITLES, "Sets the titles of the form's buttons\nButton Titles"},
    {ID_FIELD_PROPERTIES, "Edits the properties of the current field\nField Properties"},
    {ID_BUILD_ACTIONS, "Builds the actions that serve the form\nBuild Actions"},
    {IDS_CONFIRM_DELETE_VALUES, "Delete the selected values?"},
};

const DialogResource kDialogs[] = {
    {IDD_LIST_WIZARD, "Field Properties", 0, 0},
    {IDD_EDIT_WIZARD, "Field Properties", 0, 0},
    {IDD_CHECKBOX_WIZARD, "Field Properties", 0, 0},
    {IDD_PAGE_FORMAT, "Page Format", 202, 105},
};

// The builder's Attributes popup, in place of the main menu's.
const MenuEntry kRecordAttributes[] = {
    {0, 0, "&Attributes"},
    {1, ID_HEADER_HTML, "&Header HTML..."},
    {1, ID_FOOTER_HTML, "&Footer HTML..."},
    {1, ID_RESPONSE_HTML, "&New Record Response HTML..."},
    {1, 0, nullptr},
    {1, ID_PAGE_FORMAT, "Page For&mat..."},
    {1, ID_BUTTON_TITLES, "&Button Titles..."},
    {1, 0, nullptr},
    {1, ID_FIELD_PROPERTIES, "Field &Properties..."},
};

// The commands share their ids with the Attributes popup, so one handler can serve both;
// ID_BUILD_ACTIONS is on the toolbar but not in that popup. The zeros part the groups.
const ResourceId kRecordToolBar[] = {ID_HEADER_HTML,      ID_FOOTER_HTML,
                                     ID_PAGE_FORMAT,      ID_RESPONSE_HTML,
                                     ID_BUTTON_TITLES,    0,
                                     ID_FIELD_PROPERTIES, 0,
                                     ID_BUILD_ACTIONS};

// The names are those of freedesktop icon themes. ID_BUILD_ACTIONS has no entry in this table.
const IconResource kIcons[] = {
    {ID_HEADER_HTML, "go-top"},
    {ID_FOOTER_HTML, "go-bottom"},
    {ID_PAGE_FORMAT, "x-office-spreadsheet"},
    {ID_RESPONSE_HTML, "mail-reply-sender"},
    {ID_BUTTON_TITLES, "format-text-bold"},
    {ID_FIELD_PROPERTIES, "document-properties"},
};

// The menu's items as entries, the attributes in place of the top-level popup of their title.
void Flatten(const std::vector<MenuItem>& items, int level, std::span<const MenuEntry> attributes,
             std::vector<MenuEntry>& entries, std::vector<QByteArray>& texts) {
    // Each item is written before its children, which get the next level, so the flat list keeps
    // the tree: a popup at level 0 is followed by its entries at level 1.
    for (const MenuItem& item : items) {
        // The first attribute entry supplies the title to look for, so the span must not be empty.
        // The replaced popup's children are skipped with it. Without a top-level popup of that
        // title, the attributes are not added at all.
        if (level == 0 && item.text == QLatin1String(attributes.front().text)) {
            entries.insert(entries.end(), attributes.begin(), attributes.end());
            continue;
        }
        const char* text = nullptr;
        // The entry keeps a bare pointer into the byte array's heap data. That data stays where it
        // is when the vector grows and moves its arrays, so earlier pointers remain valid as long
        // as texts lives. An item without text keeps a null pointer, as the separators in
        // kRecordAttributes do.
        if (!item.text.isEmpty()) text = texts.emplace_back(item.text.toUtf8()).constData();
        entries.push_back({level, item.command, text});
        Flatten(item.children, level + 1, attributes, entries, texts);
    }
}

}  // namespace

void RegisterBuilderMenu(Resources& resources, ResourceId menu, std::span<const MenuEntry> attributes) {
    // The program registers its main menu later, at start-up; registering it twice is harmless.
    RegisterAppResources();
    const std::vector<MenuItem>* main = resources.Menu(AppIds::IDR_MAINFRAME);
    if (main == nullptr) return;
    std::vector<MenuEntry> entries;
    std::vector<QByteArray> texts;
    Flatten(*main, 0, attributes, entries, texts);
    // The entries point into texts, which therefore has to stay alive until this call returns.
    resources.AddMenu(menu, entries);
    // The main menu's shortcuts are repeated under the builder's menu id with the same commands.
    // Without any, the menu is still registered.
    if (const auto* accelerators = resources.Accelerators(AppIds::IDR_MAINFRAME)) {
        std::vector<QByteArray> keys;
        std::vector<AcceleratorEntry> copied;
        for (const auto& [command, sequence] : *accelerators)
            copied.push_back({command, keys.emplace_back(sequence.toUtf8()).constData()});
        resources.AddAccelerators(menu, copied);
    }
}

void RegisterBuilderResources() {
    Resources& resources = Resources::Instance();
    resources.AddStrings(kStrings);
    resources.AddToolBar(IDR_RECORD_BUILDER_TOOLBAR, kRecordToolBar);
    resources.AddIcons(kIcons);
    RegisterBuilderMenu(resources, IDR_RECORD_BUILDER_MENU, kRecordAttributes);
    resources.AddDialogs(kDialogs);
    RegisterSearchBuilderResources();
}
