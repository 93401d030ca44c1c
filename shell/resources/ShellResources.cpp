/*
 * Supplies the shell's preferences file names, the names its editor settings are stored under, and
 * one conversion question, as a single table added to the shared Resources object. Most entries
 * are storage keys and not text for the user, so they have to be registered before settings are
 * read or written through these ids.
 */
#include "shell/resources/ShellIds.h"

namespace {

using namespace ShellIds;

// Changing a key's spelling, even its case or an odd form such as REG_useBuiltInEditor, can leave
// settings saved under the old name unfound. Each doubled backslash is one character in the
// string, and %s takes a name: "anna" gives \anna.prf.
const StringResource kStrings[] = {
    {IDS_DEFAULT_PREFS_NAME, "\\VessaEditor.prf"},
    {IDS_USER_PREFS_FORMAT, "\\%s.prf"},
    {IDS_REG_WORD_WRAP, "WordWrap"},
    {IDS_REG_FIND_DLG_POS, "FindDlgPos"},
    {IDS_REG_EDITOR_KEY, "Software\\Ostramend\\Vessa3\\3.0\\Editor"},
    {IDS_REG_SOURCE_CONTROL, "Source Control"},
    {IDS_REG_DEFAULT_PROVIDER, "Default Provider"},
    {IDS_REG_DEFAULT_USERNAME, "Default Username"},
    {IDS_REG_PROMPT_ON_INSERT, "Prompt On Insert"},
    {IDS_REG_ADD_NEW_PROJECTS, "Add New Projects"},
    {IDS_REG_CHECKOUT_PROMPT, "Checkout Prompt"},
    {IDS_REG_SHOW_ALL_FILES, "Show All Files"},
    {IDS_REG_COMMENT_CRF, "CommentCRF"},
    {IDS_REG_HTM_KEYWORD_CRF, "HTMKeywordCRF"},
    {IDS_REG_META_TAG_KEYWORD_CRF, "MetaTagKeywordCRF"},
    {IDS_REG_ATTRIBUTE_NAME_CRF, "AttributeNameCRF"},
    {IDS_REG_ATTRIBUTE_VALUE_CRF, "AttributeValueCRF"},
    {IDS_REG_DEFAULT_TEXT_CRF, "DefaultTextCRF"},
    {IDS_REG_BACKGROUND_CRF, "BackgroundCRF"},
    {IDS_REG_FONT_NAME, "FontName"},
    {IDS_REG_FONT_SIZE, "FontSize"},
    {IDS_REG_TEXT_OPTIONS, "TextOptions"},
    {IDS_REG_AUTO_INDENT, "AutoIndent"},
    {IDS_REG_TAB_SIZE, "TabSize"},
    {IDS_REG_GENERAL_OPTIONS, "GeneralOptions"},
    {IDS_REG_INCLUDE_SYSTEM_TABLES, "IncludeSystemTables"},
    {IDS_REG_NUM_OF_TABLES, "NumofTables"},
    {IDS_REG_SHOW_HELP_DLG, "ShowHelpDlg"},
    {IDS_REG_USE_BUILT_IN_EDITOR, "REG_useBuiltInEditor"},
    {IDS_REG_ENABLE_COLOR, "EnableColor"},
    {IDS_REG_INITIAL_DIRECTORY, "InitialDirectory"},
    {IDS_REG_LAST_DIRECTORY, "LastDirectory"},
    {IDP_CONVERT_OLD_PREFS,
     "A 2.02 version of the Vessa Editor preferences file has been found. Do you want Vessa Editor to "
     "convert "
     "this file to the new format? Click Yes to convert the file; click No to delete the old preferences "
     "file, "
     "including all of your HTML snippets."},
};

}  // namespace

void RegisterShellResources() {
    Resources::Instance().AddStrings(kStrings);
}
