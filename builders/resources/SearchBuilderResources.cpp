/*
 * Holds the Search Builder's texts, menu entries, tool bar layout and icon names as constant
 * tables and hands them to the shared Resources object. A command is tied together by its id
 * alone: the same ID_SEARCH_ value picks its string, menu entry, button and icon. A new command
 * therefore needs an entry in each table where it is to appear. The tables are local to this unit,
 * so RegisterSearchBuilderResources is the only way their contents get out.
 */
#include "builders/resources/BuilderIds.h"
#include "shell/resources/AppIds.h"

namespace {

using namespace BuilderIds;

// The ID_SEARCH_ entries hold two texts parted by a line feed, a longer one first and a short one
// after it; keep both halves and their order when rewording.
const StringResource kStrings[] = {
    {IDS_NOT_ENOUGH_TO_BUILD,
     "There is not enough information to build actions.\nYou must specify at least one Record List or Detail "
     "column.\n"},
    {IDS_REMOVE_DETAIL_LINKS,
     "Some of your Record List columns specify link to a detail record, but you have not supplied any Detail "
     "columns. Do you want to remove the links now?"},
    {IDS_UPDATE_ACTION_NAME, "Update%1"},
    {IDS_SQL_ACTION_SUFFIX, "_SQL"},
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
                               ID_BUILD_ACTIONS};

// Covers the ID_SEARCH_ commands of the tool bar; ID_BUILD_ACTIONS has no entry in this table.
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

}  // namespace

void RegisterSearchBuilderResources() {
    Resources& resources = Resources::Instance();
    resources.AddStrings(kStrings);
    // The zeros in kToolBar take up places too: they stand at 4, 8 and 10, which puts
    // ID_BUILD_ACTIONS at 11. Anything inserted before it moves that index.
    resources.AddToolBar(IDR_SEARCH_BUILDER_TOOLBAR, kToolBar);
    resources.AddIcons(kIcons);
    // The menu goes under an id from AppIds, not under the tool bar's id.
    RegisterBuilderMenu(resources, AppIds::IDR_SEARCH_BUILDER, kAttributes);
}
