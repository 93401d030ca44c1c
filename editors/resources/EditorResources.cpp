#include "editors/resources/EditorIds.h"

namespace {

using namespace EditorIds;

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
    {IDS_FINISHED_SEARCHING, "Finished searching for \"%1\"."},
    {IDS_REPLACED_ALL, "Replaced all occurrences."},
    {IDS_ASK_REPLACE_ALL, "Are you sure you want to replace all occurrences of '%1' with '%2'?"},
    {IDS_REPLACED_NONE, "Replaced 0 occurrence."},
};

const DialogResource kDialogs[] = {
    {IDD_HTML_VIEW, "", 300, 200},
    {IDD_FIND, "Find", 0, 0},
    {IDD_REPLACE, "Replace", 0, 0},
};

}  // namespace

void RegisterEditorResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
}
