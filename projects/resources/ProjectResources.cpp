/*
 * Holds the English wording of the Project pane and of its source-control menu, questions and
 * errors, and hands it to the program's shared resource table. The texts sit in one constant array
 * that pairs ids from ProjectIds with their wording, so code elsewhere can name a text by id
 * alone. Nothing registers itself at start-up: RegisterProjectResources has to run before these
 * ids are looked up. The ID_PROJECT_ command ids have no text here.
 */
#include "projects/resources/ProjectIds.h"

namespace {

using namespace ProjectIds;

// %1 and %2 are places for values, so a reworded text must keep them; only IDS_DESKTOP_OPEN_FAILED
// has both. The filters alternate a label with its patterns, parted by | and closed by ||, with ;
// between patterns: IDS_PROJECT_FILTER holds two pairs, *.vep and *.*. Long texts are neighbouring
// literals that the language joins with nothing between them, so a space at a break counts: "*."
// and "dtd" give "*.dtd", while "Text " must keep its space before "Files". An & in a menu text
// marks the access key.
const StringResource kStrings[] = {
    {IDS_PROJECT_SAVE_FAILED, "A file error occurred saving the project file.  No changes were made."},
    {IDS_ITEMS_ALREADY_IN_PROJECT, "One or more of the selected items already exist in the project."},
    {IDS_ITEMS_ALREADY_HERE, "One or more of the selected items already exist in this location."},
    {IDS_CLOSE_OPEN_FILES, "Do you want to close all opened files when the current project is closed?"},
    {IDS_ADD_FILE_QUESTION, "Do you want to add this file to the current project?"},
    {IDS_NOT_A_PROJECT_FILE, "The file you selected is not a valid Vessa project file."},
    {IDS_REMOVE_SELECTED, "Are you sure you want to delete the selected item(s) from this project?"},
    {IDS_PROJECT_FILTER, "Vessa Editor Projects (*.vep)|*.vep|All Files (*.*)|*.*||"},
    {IDS_ADD_FILES_FILTER,
     "Vessa Application Files (*.vaf)|*.vaf|Vessa Application and Query Files (*.vaf;*.qry)|*.vaf;*.qry|Text "
     "Files (*.txt;*.html;*.xml;*.dtd;*.java;*.inc)|*.html;*.htm;*.htx;*.txt;*.css;*.inc;*.log;*.xml;*.XSL;*."
     "dtd;*.sql;*.java|Graphic Files(*.gif;*.jpg)|*.gif;*.jpg|All Files (*.*)|*.*||"},
    {IDS_MISSING_FILE,
     "The file, %1, does not exist or has been moved. Do you want to remove it from the project?"},
    {IDS_REFUSED_FILE,
     "The file, %1, is \"Run-Only\" or Vessa Editor does not understand the format of this file. Do you want "
     "to remove it from the project?"},
    {IDS_OPEN_PROJECT_TITLE, "Open a Project File"},
    {IDS_CREATE_PROJECT_TITLE, "Create a Project File"},
    {IDS_ADD_FILES_TITLE, "Add Files into Project"},
    {IDS_NEW_FOLDER, "New Folder"},
    {IDS_SCC_MENU_ADD, "&Add to Source Control..."},
    {IDS_SCC_MENU_CHECK_OUT, "Check Out"},
    {IDS_SCC_MENU_CHECK_IN, "Check &In..."},
    {IDS_SCC_MENU_UNDO, "&Undo Check Out..."},
    {IDS_SCC_MENU_GET_LATEST, "Get Latest"},
    {IDS_SCC_ADD_NEW_PROJECT, "Would you like to add the new project to source code control?"},
    {IDS_SCC_ADD_NEW_FILES, "Would you like to add the new file(s) to source code control?"},
    {IDS_SCC_REMOVE_QUESTION, "Remove selected file(s) from source code control.  Are you sure?"},
    {IDS_SCC_RECONNECT_QUESTION,
     "%1\nis already under source code control.\n\nIf you reconnect to this project, your new project will "
     "become the latest revision in source code control, effectively replacing the most recent version that is "
     "currently archived.\n\nDo you want to reconnect to this project?"},
    {IDS_SCC_PROJECT_NOT_FOUND,
     "%1\ncannot be found in source control.\n\nDo you want to attempt to reconnect the next time this "
     "project is opened?"},
    {IDS_SCC_PROJECT_READ_ONLY, "Cannot update the project file because it is read-only."},
    {IDS_SCC_RECONNECT_FAILED,
     "An error occurred reconnecting the project.  The new project is not connected to source control."},
    {IDS_ROOT_LABEL, "%1 Project"},
    {IDS_FILE_SIZE, "%1 bytes"},
    {IDS_DAMAGED_PROJECT,
     "The project file %1 could not be read whole: it is damaged after the last item shown. The project "
     "is opened read-only and the file is left as it is."},
    {IDS_PROPERTIES_NOT_WRITTEN,
     "%1 was changed by another program after the project read it. The properties edited in the Properties "
     "bar were not written into it; the file keeps its own."},
    {IDS_PROPERTIES_WRITE_FAILED, "The properties edited in the Properties bar could not be written into %1."},
    {IDS_BAD_FOLDER_LABEL, "A folder name cannot hold a backslash or a line break."},
    {IDS_DESKTOP_OPEN_FAILED, "The desktop's program could not open %1. %2"},
    {IDS_CLOSE_LOSES_CHANGES,
     "The project's latest changes could not be written into %1: closing the project loses them.\n\nClose it "
     "anyway? Answer No to keep the project open with its changes."},
    {IDS_PROJECT_STILL_CLOSING,
     "The project %1 is still being closed: its last changes are being written. Open the other project once "
     "it has closed."},
};

}  // namespace

void RegisterProjectResources() {
    // The array is passed whole, with no count beside it, so a new row needs no change here. It
    // has static storage, so the texts stay in place until the program ends.
    Resources::Instance().AddStrings(kStrings);
}
