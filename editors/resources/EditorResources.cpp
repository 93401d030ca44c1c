/*
 * Holds the editors' strings, dialog entries and tab icons as constant tables keyed by the ids in
 * EditorIds. RegisterEditorResources hands the strings and dialogs to the program's shared
 * resource table, where they are then looked up by id. Icons take another path: they stay here and
 * EditorIcon builds them on request.
 */
#include "editors/resources/EditorIds.h"

#include <QPixmap>

#include "editors/resources/icons/page_delete_response.xpm"
#include "editors/resources/icons/page_error.xpm"
#include "editors/resources/icons/page_footer.xpm"
#include "editors/resources/icons/page_header.xpm"
#include "editors/resources/icons/page_new_record_response.xpm"
#include "editors/resources/icons/page_no_results.xpm"
#include "editors/resources/icons/page_results.xpm"
#include "editors/resources/icons/page_update_response.xpm"
#include "platform/XpmImage.h"

namespace {

using namespace EditorIds;

// The marks %1 and %2 stand for values the caller supplies, so a changed text must keep their
// number and meaning. For a module of another version, IDS_TEXT_EDITORS_NOT_LOADED ends in
// "libvessa_texteditors.so: not of this program's version".
const StringResource kStrings[] = {
    {IDS_PAGE_HEADER, "Header"},
    {IDS_PAGE_FOOTER, "Footer"},
    {IDS_PAGE_NEW_RECORD_RESPONSE, "New Record Response"},
    {IDS_PAGE_NO_RESULTS, "No Results"},
    {IDS_PAGE_DELETE_RESPONSE, "Delete Response"},
    {IDS_PAGE_UPDATE_RESPONSE, "Update Response"},
    {IDS_PAGE_RESULTS, "Results"},
    {IDS_PAGE_ERROR, "Error"},
    {IDS_HTML_TITLE_SUFFIX, "HTML"},
    {IDS_SAVE_COPY_AS_TITLE, "Save Copy As"},
    {IDS_CHARACTER_NOT_IN_ENCODING,
     "The character \"%1\" cannot be stored in this text, which is kept in the windows-1252 encoding. "
     "The text was not changed."},
    {IDS_PAGE_SET_SEARCH, "Search"},
    {IDS_PAGE_SET_RECORD_LIST, "Record List"},
    {IDS_PAGE_SET_RECORD_DETAIL, "Record Detail"},
    {IDS_TEXT_FILES_FILTER, "Text Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)"},
    {IDS_PRINTING_FAILED, "The text could not be printed: the printer could not be started."},
    {IDS_TEXT_EDITORS_NOT_LOADED, "The text editor could not be loaded: %1"},
    {IDS_PAGE_NOT_STORED, "The %1 HTML could not be stored in the action. Your edit is kept in the window."},
    {IDS_FINISHED_SEARCHING, "Finished searching for \"%1\"."},
    {IDS_REPLACED_ALL, "Replaced all occurrences (%1)."},
    {IDS_ASK_REPLACE_ALL, "Are you sure you want to replace all occurrences of '%1' with '%2'?"},
    {IDS_REPLACED_NONE, "Replaced 0 occurrences."},
    {IDS_PATTERN_REFUSED, "Cannot search for the regular expression \"%1\". %2"},
    {IDS_REPLACED_PART,
     "Replaced %1 occurrences. Not every occurrence was replaced: a field that holds one cannot take the new "
     "text."},
    {IDS_REPLACE_SKIPPED_REMOVED, "Skipped %1 file(s) removed from the project meanwhile."},
    {IDS_REPLACE_STOPPED, "Stopped after %1 replacement(s) in %2 item(s). The rest was left as it was."},
};

// An editor dialog needs a row here to reach the shared table.
const DialogResource kDialogs[] = {
    {IDD_HTML_VIEW, "", 300, 200},
    {IDD_FIND, "Find", 0, 0},
    {IDD_REPLACE, "Replace", 0, 0},
};

// Pairs an icon id with its XPM text, which is compiled in from the included files and not owned
// here.
struct IconImage {
    ResourceId id;
    const char* const* xpm;
};

// Every IDI_PAGE id has one row; a new tab icon needs its include, its id and a row, or EditorIcon
// returns a null icon for it.
const IconImage kIcons[] = {
    {IDI_PAGE_RESULTS, page_results_xpm},
    {IDI_PAGE_NO_RESULTS, page_no_results_xpm},
    {IDI_PAGE_ERROR, page_error_xpm},
    {IDI_PAGE_HEADER, page_header_xpm},
    {IDI_PAGE_FOOTER, page_footer_xpm},
    {IDI_PAGE_NEW_RECORD_RESPONSE, page_new_record_response_xpm},
    {IDI_PAGE_DELETE_RESPONSE, page_delete_response_xpm},
    {IDI_PAGE_UPDATE_RESPONSE, page_update_response_xpm},
};

}  // namespace

QIcon EditorIcon(ResourceId id) {
    // A plain search is enough for so short a table. The image is read and converted anew at each
    // call, since nothing is cached. QPixmap needs the GUI application to exist, so this cannot
    // run during static initialization.
    for (const IconImage& icon : kIcons)
        if (icon.id == id) return QIcon(QPixmap::fromImage(ReadXpmImage(icon.xpm)));
    return QIcon();
}

// Has to run before any of these strings or dialogs is asked for; InstallTextEditorModule calls it
// first.
void RegisterEditorResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
}
