/*
 * Holds the English texts for application-file documents in one constant table, each row tying an
 * id to its wording, and hands the table to the shared resource store. Nothing here registers
 * itself when the program loads, so the texts are in the store only after the registering function
 * has run. Filling in the numbered placeholders is left to the code that shows a message.
 */
#include "shell/resources/AppFileIds.h"

using namespace AppFileIds;

namespace {

// The fault phrases start in lower case and have no full stop because they fit after the colon of
// IDS_DAMAGED_FILE, which brings its own. IDS_DAMAGED_IN_ACTION wraps such a phrase: "an item's
// contents do not fit its size" and an action Login give: an item's contents do not fit its size
// (in the action "Login"). The file filter alternates label and pattern between bars and ends with
// two bars.
const StringResource kStrings[] = {
    {IDS_UNREADABLE_FORMAT, "Vessa Editor does not understand the format of this file."},
    {IDS_RUN_ONLY_REFUSED,
     "This file is a \"Run-Only\" application file\nand can not be edited using Vessa Editor."},
    {IDS_SAVE_NOT_PERMITTED,
     "Could not save \"%1\" because you do not have the necessary access privileges."},
    {IDS_SAVE_WRITE_FAILED,
     "Could not save \"%1\" because writing the file failed. The file on disk is unchanged."},
    {IDS_SAVE_COPY_AS_TITLE, "Save Copy As"},
    {IDS_DAMAGED_FILE,
     "Could not open \"%1\" because the file is damaged: %2.\n\nThe file was left as it is."},
    {IDS_DAMAGED_IN_ACTION, "%1 (in the action \"%2\")"},
    {IDS_FAULT_EMPTY, "the file is empty"},
    {IDS_FAULT_TOO_SHORT, "the file ends before its head record"},
    {IDS_FAULT_MAP_OUTSIDE_FILE, "a section map reaches past the end of the file"},
    {IDS_FAULT_MAP_COUNT, "a section map holds another number of entries than its head gives"},
    {IDS_FAULT_ITEM_OUTSIDE_FILE, "an item reaches past the end of the file"},
    {IDS_FAULT_ITEM_UNREADABLE, "an item's contents do not fit its size"},
    {IDS_FAULT_PARENT_NOT_FOUND, "an action names a parent that is not above it"},
    {IDS_FAULT_NEWER_ACTION, "an action is stored in a newer format than this version reads"},
    {IDS_TREE_CHECK_WARNING,
     "\"%1\" was opened, but the server will refuse these actions as they stand:\n\n%2\n\nCorrect them "
     "before the file is used."},
    {IDS_SAVE_TREE_NOT_WRITTEN,
     "Could not save \"%1\" because the actions could not be arranged into a tree: an action names a parent "
     "that is not above it. The file on disk is unchanged."},
    {IDS_PATH_NOT_STORABLE,
     "\"%1\" cannot be stored: project and application files take \":\" and \"\\\" in a path as "
     "separators. Rename the file or its folder first."},
    {IDS_CONVERSION_FAILED,
     "An error occurred during conversion. Vessa Editor was unable to convert this Vessa 2.x query document "
     "to a new 3.0 application file."},
    {IDS_APPLICATION_FILE_FILTER, "Vessa Application Files (*.vaf)|*.vaf|All Files (*.*)|*.*||"},
    {IDS_RUN_ONLY_FILTER_PREFIX, "Run-Only "},
    {IDS_APPLICATION_FILE_EXTENSION, "vaf"},
    {IDS_DATA_SOURCE_LABEL, "Data Source"},
    {IDS_SQL_QUERY_TITLE, "SQL Query"},
};

}  // namespace

void RegisterAppFileResources() {
    // The array is passed whole with no count beside it, so a new row needs no change here.
    Resources::Instance().AddStrings(kStrings);
}
