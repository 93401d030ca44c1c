#include "shell/resources/AppFileIds.h"

using namespace AppFileIds;

namespace {

const StringResource kStrings[] = {
    {IDS_UNREADABLE_FORMAT, "Vessa Editor does not understand the format of this file."},
    {IDS_RUN_ONLY_REFUSED,
     "This file is a \"Run-Only\" application file\nand can not be edited using Vessa Editor."},
    {IDS_SAVE_NOT_PERMITTED,
     "Could not save \"%1\" because you do not have the necessary access privledges."},
    {IDS_SAVE_WRITE_FAILED,
     "Could not save \"%1\" because writing the file failed. The file on disk is unchanged."},
    {IDS_SAVE_COPY_AS_TITLE, "Save Copy As"},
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
    Resources::Instance().AddStrings(kStrings);
}
