#include "builders/resources/BuilderIds.h"
#include "shell/resources/AppIds.h"

#include <QByteArray>
#include <vector>

namespace {

using namespace BuilderIds;

const StringResource kStrings[] = {
    {IDS_NOT_ENOUGH_TO_BUILD,
     "There is not enough information to build actions.\nYou must specify at least one Record List or Detail "
     "column.\n"},
    {IDS_REMOVE_DETAIL_LINKS,
     "Some of your Record List columns specify link to a detail record, but you have not supplied any Detail "
     "columns. Do you want to remove the links now?"},
    {IDS_UPDATE_ACTION_NAME, "Update%1"},
    {IDS_SQL_ACTION_SUFFIX, "_SQL"},
    {IDS_SEARCH_INVALID_FUNCTION, "<B>Error: Invalid function value specified in CGI call.</B>"},
    {IDS_SEARCH_BUILD_READ_ONLY, "Actions cannot be built because the application file is read-only."},
    {IDS_SEARCH_BUILD_ACTIONS, "Build Actions"},
    {ID_SEARCH_HEADER_HTML, "Edit Header HTML\nHeader HTML"},
    {ID_SEARCH_FOOTER_HTML, "Edit Footer HTML\nFooter HTML"},
    {ID_SEARCH_PAGE_FORMAT, "Change web page representation format\nPage Format"},
    {ID_SEARCH_NO_RESULTS_HTML, "Edit No Results HTML \nNo Results HTML"},
    {ID_SEARCH_BUTTON_TITLES, "Change Button Titles\nButton Titles"},
    {ID_SEARCH_DELETE_RESPONSE_HTML, "Edit Delete Response HTML \nDelete Response HTML"},
    {ID_SEARCH_UPDATE_RESPONSE_HTML, "Edit Update Response HTML \nUpdate Response HTML"},
    {ID_SEARCH_FIELD_PROPERTIES, "Edit Field Properties\nField Properties"},
};

// The Attributes popup of the Search Builder's menu, in place of the main menu's.
const MenuEntry kAttributes[] = {
    {0, 0, "&Attributes"},
    {1, ID_SEARCH_HEADER_HTML, "&Header HTML..."},
    {1, ID_SEARCH_FOOTER_HTML, "&Footer HTML..."},
    {1, ID_SEARCH_PAGE_FORMAT, "Page For&mat..."},
    {1, ID_SEARCH_NO_RESULTS_HTML, "&No Results HTML"},
    {1, ID_SEARCH_BUTTON_TITLES, "Button &Titles..."},
    {1, ID_SEARCH_DELETE_RESPONSE_HTML, "&Delete Response HTML "},
    {1, ID_SEARCH_UPDATE_RESPONSE_HTML, "&Update Response HTML "},
    {1, ID_SEARCH_FIELD_PROPERTIES, "Field &Properties..."},
};

// Index 11 is the place of the Build Actions button.
const ResourceId kToolBar[] = {ID_SEARCH_HEADER_HTML,
                               ID_SEARCH_FOOTER_HTML,
                               ID_SEARCH_PAGE_FORMAT,
                               ID_SEARCH_BUTTON_TITLES,
                               0,
                               ID_SEARCH_NO_RESULTS_HTML,
                               ID_SEARCH_DELETE_RESPONSE_HTML,
                               ID_SEARCH_UPDATE_RESPONSE_HTML,
                               0,
                               ID_SEARCH_FIELD_PROPERTIES,
                               0,
                               ID_SEARCH_BUILD_ACTIONS};

const IconResource kIcons[] = {
    {ID_SEARCH_HEADER_HTML, "go-top"},
    {ID_SEARCH_FOOTER_HTML, "go-bottom"},
    {ID_SEARCH_PAGE_FORMAT, "x-office-spreadsheet"},
    {ID_SEARCH_NO_RESULTS_HTML, "dialog-information"},
    {ID_SEARCH_BUTTON_TITLES, "format-text-bold"},
    {ID_SEARCH_DELETE_RESPONSE_HTML, "edit-delete"},
    {ID_SEARCH_UPDATE_RESPONSE_HTML, "document-save"},
    {ID_SEARCH_FIELD_PROPERTIES, "document-properties"},
};

// The main menu as entries, the builder's Attributes popup in place of the one of that title.
void Flatten(const std::vector<MenuItem>& items, int level, std::vector<MenuEntry>& entries,
             std::vector<QByteArray>& texts) {
    for (const MenuItem& item : items) {
        if (level == 0 && item.text == QLatin1String(kAttributes[0].text)) {
            entries.insert(entries.end(), std::begin(kAttributes), std::end(kAttributes));
            continue;
        }
        const char* text = nullptr;
        if (!item.text.isEmpty()) text = texts.emplace_back(item.text.toUtf8()).constData();
        entries.push_back({level, item.command, text});
        Flatten(item.children, level + 1, entries, texts);
    }
}

void RegisterMenu(Resources& resources) {
    // The program registers its main menu at start-up too; registering it twice is harmless.
    RegisterAppResources();
    const std::vector<MenuItem>* main = resources.Menu(AppIds::IDR_MAINFRAME);
    if (main == nullptr) return;
    std::vector<MenuEntry> entries;
    std::vector<QByteArray> texts;
    texts.reserve(256);
    Flatten(*main, 0, entries, texts);
    resources.AddMenu(AppIds::IDR_SEARCH_BUILDER, entries);
    if (const auto* accelerators = resources.Accelerators(AppIds::IDR_MAINFRAME)) {
        std::vector<QByteArray> keys;
        keys.reserve(accelerators->size());
        std::vector<AcceleratorEntry> copied;
        for (const auto& [command, sequence] : *accelerators)
            copied.push_back({command, keys.emplace_back(sequence.toUtf8()).constData()});
        resources.AddAccelerators(AppIds::IDR_SEARCH_BUILDER, copied);
    }
}

}  // namespace

void RegisterSearchBuilderResources() {
    Resources& resources = Resources::Instance();
    resources.AddStrings(kStrings);
    resources.AddToolBar(IDR_SEARCH_BUILDER_TOOLBAR, kToolBar);
    resources.AddIcons(kIcons);
    RegisterMenu(resources);
}
