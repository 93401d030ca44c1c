/*
 * Pairs the framework's string ids with their English texts and hands the whole table to the
 * shared Resources object in one call, so a new string id needs an entry here too.
 */
#include "platform/resources/FrameworkIds.h"

namespace {

using namespace FrameworkIds;

const StringResource kStrings[] = {
    {IDS_OPEN_TITLE, "Open"},
    {IDS_SAVE_AS_TITLE, "Save As"},
    {IDS_ALL_FILES_FILTER, "All Files (*.*)"},
    {IDS_UNTITLED, "Untitled"},
    {IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
    {IDP_NO_TEMPLATE, "Cannot open %1: no document type takes this file."},
    {IDS_RECENT_FILE_ENTRY, "&%1 %2"},
};

}  // namespace

void RegisterFrameworkResources() {
    Resources::Instance().AddStrings(kStrings);
}
