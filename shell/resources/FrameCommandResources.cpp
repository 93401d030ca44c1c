/*
 * Pairs the frame's resource ids with captions, messages, icon names and dialog titles in three
 * constant tables, and hands these to the shared Resources object. Nothing is looked up or shown
 * here. The one function with external linkage adds all three tables, so it has to run before
 * anything asks Resources for one of these ids.
 */
#include "shell/resources/FrameCommandIds.h"

namespace {

using namespace FrameCommandIds;

// The %1 marks are filled in by whoever shows the message: a path in the help text, a count in the
// conversion summary. They must survive any rewording. In the filter text single bars separate
// each label from its patterns and a double bar ends the list, so "All Files (*.*)" is the label
// and the *.* after it the pattern. Adjacent literals join with nothing between them, hence the
// spaces kept at their ends.
const StringResource kStrings[] = {
    {IDS_PROJECT_TAB, "Project"},
    {IDS_DATA_SOURCES_TAB, "Data Sources"},
    {IDS_SNIPPETS_TAB, "Snippets"},
    {ID_BAR_ALLOW_DOCKING, "Allow Docking"},
    {ID_BAR_HIDE, "Hide"},

    {IDS_HELP_FOLDER, "help"},
    {IDS_LINKS_FOLDER, "links"},
    {IDS_HELP_HOME, "home"},
    {IDS_HELP_INDEX, "indexf"},
    {IDS_HELP_CONTENTS, "tocf"},
    {IDS_HELP_BASICS, "basicf"},
    {IDS_HELP_ACTIONS, "actionf"},
    {IDS_HELP_BUILDERS, "buildf"},
    {IDS_HELP_SETTINGS, "configf"},
    {IDS_HELP_META_TAGS, "metaff"},
    {IDS_HELP_CONFIGURATION_VARIABLES, "varff"},
    {IDS_HELP_JAVASCRIPT, "JavaScript\\UserGuide\\Index"},
    {IDS_HELP_FAILED, "Unable to display help. "},
    {IDS_LINK_FAILED, "Unable to display web link."},
    {IDS_NO_ASSOCIATION, "No application is associated with the specified file for this operation."},
    {IDS_NO_WEB_ADDRESS, "The link file names no web address."},
    {IDS_HELP_INFO_TEXT,
     "If .htm and .html files are associated with a web browser, click OK to launch the help file in your "
     "browser.\n\nIf .htm and .html files are NOT associated with a web browser, you must launch your web "
     "browser and open the file:\n\"%1\"\n\nYou may want to bookmark the help page for future reference."},

    {IDS_CONVERT_TEXT_TITLE, "Convert Text File"},
    {IDS_CONVERT_TEXT_FILTER,
     "Text Files "
     "(*.txt;*.html;*.xml;*.dtd;*.java;*.inc)|*.html;*.htm;*.htx;*.txt;*.css;*.inc;*.log;*.xml;*.XSL;"
     "*.dtd;*.sql;*.java|All Files (*.*)|*.*||"},
    {IDS_CONVERT_BACKUP_EXISTS, "A file called %1 already exists. The conversion cannot continue."},
    {IDS_CONVERT_UNKNOWN_ERROR, "An unknown error occurred during conversion."},
    {IDS_CONVERT_DONE,
     "%1 text file(s) converted to Vessa 3 meta tag syntax. The original files have been renamed to *.old."},
    {IDS_CONVERT_NO_MEMORY, "Not enough memory to read in source text file %1."},
    {IDS_CONVERT_CANNOT_OPEN_SOURCE, "Unable to open source text file %1."},
    {IDS_CONVERT_CANNOT_WRITE, "Unable to open destination text file %1."},
    {IDS_CONVERT_NOT_TEXT, "%1 is not a text file. It was left as it is."},

    {IDS_PREFERENCES, "Preferences"},
    {IDS_SCC_ERROR, "An error occurred accessing the source code control system"},
    {IDS_SCC_ASK_PROVIDER, "[Ask Me To Select A Provider When Adding]"},
    {IDS_SCC_DONT_ADD, "[Don't Add New Projects To Source Control]"},
    {IDS_SCC_NOT_LOGGED_IN, "<Not Logged In>"},
    {IDS_CATEGORY_HTML_TAG, "HTML Tag"},
    {IDS_CATEGORY_META_TAG, "Meta Tag"},
    {IDS_CATEGORY_ATTRIBUTE_NAME, "Attribute Name"},
    {IDS_CATEGORY_ATTRIBUTE_VALUE, "Attribute Value"},
    {IDS_CATEGORY_COMMENT, "Comment"},
    {IDS_CATEGORY_TEXT, "Text"},
};

// The names follow the freedesktop icon naming scheme, so they name theme icons and not files.
// Each icon belongs to the tab whose caption stands in kStrings.
const IconResource kIcons[] = {
    {IDI_PROJECT_TAB, "folder"},
    {IDI_DATA_SOURCES_TAB, "network-server"},
    {IDI_SNIPPETS_TAB, "text-x-generic"},
};

const DialogResource kDialogs[] = {
    {IDD_HELP_INFO, "Help Information", 0, 0},
    {IDD_OPTIONS_GENERAL, "General", 0, 0},
    {IDD_OPTIONS_TEXT, "Text", 0, 0},
    {IDD_OPTIONS_SOURCE_CONTROL, "Source Control", 0, 0},
};

}  // namespace

// The tables are passed as whole arrays, so a new row needs no count changed here. They have
// static storage and outlive the call.
void RegisterFrameCommandResources() {
    Resources& resources = Resources::Instance();
    resources.AddStrings(kStrings);
    resources.AddIcons(kIcons);
    resources.AddDialogs(kDialogs);
}
