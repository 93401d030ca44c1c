/*
 * Supplies the Snippets pane with its folder names, messages, text templates and dialog entries,
 * together with the lists of configuration variables. Two constant arrays hold the data, one for
 * strings and one for dialogs, and RegisterSnippetResources passes both to the shared resource
 * table; until it has run, none of these ids has been added from here. The variables are listed
 * twice over, by category and by scope, so adding or renaming one means editing both groups. The
 * ids that SnippetIds borrows from ControlIds have no row here.
 */
#include "projects/resources/SnippetIds.h"

namespace {

using namespace SnippetIds;

// In the variable lists a tab ends every name, the last included: 2079 holds three names and three
// tabs, so a plain split leaves an empty piece at the end. The twelve lists after
// IDS_VARIABLE_CATEGORIES stand in the order of its twelve names, but their ids do not count up:
// Data Sources, the third, is 2085, not 2078. Snippet category texts repeat, as with 2109 and
// 2114, so only the id tells them apart. In the ASSIGN texts %1 is the name and %2 the scope; a
// hex digit typed straight after \xA5 would be read into that escape.
const StringResource kStrings[] = {
    {IDS_COLUMN_SNIPPETS, "Column Snippets"},
    {IDS_MY_SNIPPETS, "My Snippets"},
    {IDS_STANDARD_SNIPPETS, "Standard Snippets"},
    {IDS_PREVIOUS_SNIPPETS, "Previous Snippets"},
    {IDS_BUILDER_SNIPPETS, "Builder Snippets"},
    {IDS_SEARCH_FOLDER, "Search"},
    {IDS_NEW_RECORD_FOLDER, "New Record"},
    {IDS_CONFIGURATION_VARIABLES, "Configuration Variables"},
    {IDS_BY_CATEGORY, "By Category"},
    {IDS_BY_SCOPE, "By Scope"},
    {IDS_VARIABLE_CATEGORIES,
     "Arrays\tData Formats\tData Sources\tDebugging\tExecution\tMail\tMemory\tMisc\tPaths\tServer "
     "Start/Stop\t"
     "Variables\tURL Requests\t"},
    {2076, "APrefix\tASuffix\tCPrefix\tCSuffix\tRPrefix\tRSuffix\tcDelim\trDelim\t"},
    {2077,
     "currencyChar\tdateFormat\tdecimalChar\tthousandsChar\ttimeFormat\ttimestampFormat\t"
     "staticNumericFormats\t"},
    {2085,
     "maxSessions\tdataSourceLife\titemBufferSize\tstripCHARs\tdbDecimalChar\tnoSQLEncoding\t"
     "transactionBlocking\t"},
    {2078, "loggingLevel\tlogToResults\tdebugMode\t"},
    {2079, "queryTimeout\treturnDepth\tmaxActions\t"},
    {2127, "mailDefaultFrom\tmailServer\tmailPort\t"},
    {2080, "cache\tcacheSize\tmaxHeapSize\t"},
    {2081,
     "listenerPort\tvalidHosts\tenableVessaUserDocs\tencodeResults\thttpHeader\tpostargFilter\t"
     "threadPoolSize\t"},
    {2082, "defaultErrorFile\theaderFile\tlogDir\tvarCachePath\tcrontabFile\ttimeoutHTML\t"},
    {2083, "shutdownUrl\tstartupUrl\tstartStopTimeout\t"},
    {2084,
     "altUserKey\tconfigPasswd\tdefaultScope\tdomainScopeKey\tvariableTimeoutTrigger\tuserKey\t"
     "variableTimeout\t"},
    {2131, "userAgent\tmailDefaultFrom\t"},
    {IDS_SCOPE_LOCAL_VARIABLES,
     "APrefix\tASuffix\tCPrefix\tCSuffix\tcurrencyChar\tdateFormat\tdecimalChar\tdefaultScope\tencodeResults"
     "\t"
     "httpHeader\tlogToResults\tpostargFilter\tqueryTimeout\tRPrefix\tRSuffix\tstripCHARs\tthousandsChar\t"
     "timeFormat\ttimestampFormat\tdbDecimalChar\tmailDefaultFrom\tcDelim\trDelim\tnoSQLEncoding\tuserAgent\t"
     "transactionBlocking\t"},
    {IDS_SCOPE_USER_VARIABLES,
     "APrefix\tASuffix\tCPrefix\tCSuffix\tcurrencyChar\tdateFormat\tdebugMode\tdecimalChar\tdefaultScope\t"
     "encodeResults\thttpHeader\tlogToResults\tpostargFilter\tqueryTimeout\tRPrefix\tRSuffix\tstripCHARs\t"
     "thousandsChar\ttimeFormat\ttimestampFormat\tvariableTimeout\tvariableTimeoutTrigger\tdbDecimalChar\t"
     "mailDefaultFrom\tcDelim\trDelim\tnoSQLEncoding\tuserAgent\ttransactionBlocking\t"},
    {IDS_SCOPE_DOMAIN_VARIABLES,
     "altUserKey\tAPrefix\tASuffix\tCPrefix\tCSuffix\tcurrencyChar\tdataSourceLife\tdateFormat\tdebugMode\t"
     "decimalChar\tdefaultErrorFile\tdefaultScope\tencodeResults\theaderFile\thttpHeader\tlogToResults\t"
     "postargFilter\tqueryTimeout\tRPrefix\tRSuffix\tstripCHARs\tthousandsChar\ttimeFormat\ttimeoutHTML\t"
     "variableTimeoutTrigger\ttimestampFormat\tuserKey\tvariableTimeout\tdbDecimalChar\tmailDefaultFrom\t"
     "cDelim\trDelim\tnoSQLEncoding\tuserAgent\ttransactionBlocking\t"},
    {IDS_SCOPE_SYSTEM_VARIABLES,
     "altUserKey\tAPrefix\tASuffix\tcache\tcacheSize\tlistenerPort\tvalidHosts\tconfigPasswd\tCPrefix\t"
     "crontabFile\tCSuffix\tcurrencyChar\tdataSourceLife\tdateFormat\tdebugMode\tdecimalChar\t"
     "defaultErrorFile\tdefaultScope\tdomainScopeKey\tenableVessaUserDocs\tencodeResults\theaderFile\t"
     "httpHeader\titemBufferSize\tlogDir\tloggingLevel\tlogToResults\tmaxHeapSize\tmaxSessions\t"
     "postargFilter\tqueryTimeout\treturnDepth\tRPrefix\tRSuffix\tshutdownUrl\tstartStopTimeout\tstartupUrl\t"
     "stripCHARs\tthousandsChar\ttimeFormat\ttimeoutHTML\ttimestampFormat\tuserKey\tvarCachePath\t"
     "variableTimeout\tdbDecimalChar\tmaxActions\tmailDefaultFrom\tmailServer\tmailPort\tcDelim\trDelim\t"
     "noSQLEncoding\tthreadPoolSize\tuserAgent\tstaticNumericFormats\ttransactionBlocking\t"},
    // The categories of the standard snippets.
    {2090, "Meta Tags"},
    {2091, "Application File & Actions"},
    {2092, "Variables"},
    {2093, "Control Structures"},
    {2094, "Form Field & URL Arguments"},
    {2095, "String Functions"},
    {2105, "Numeric Functions"},
    {2106, "Data Validation"},
    {2107, "Date and Time"},
    {2108, "Database Output"},
    {2109, "Inside Rows Loop"},
    {2110, "Inside Columns Loop"},
    {2111, "Arrays"},
    {2112, "Errors"},
    {2113, "Application File Development"},
    {2114, "Inside Rows Loop"},
    {2115, "Inside Columns Loop"},
    {2116, "HTML"},
    {2117, "Forms"},
    {2118, "Tables"},
    {2119, "Presentation"},
    {2120, "Text Markup"},
    {2121, "Formatted Lists"},
    {2122, "JavaScript"},
    {2123, "Server-Side"},
    {2132, "XML"},
    {2133, "Channel Definition"},
    {2134, "Corda PopChart Examples"},
    {IDS_NAME_IN_USE, "That name is already in use. Please choose a unique name."},
    {IDS_UNKNOWN_ERROR, "Unknown error."},
    {IDS_CANNOT_CREATE_DIRECTORY, "Cannot create the directory :%1"},
    {IDS_OLD_DIRECTORY_GONE, "Old directory has disappeared."},
    {IDS_CANNOT_DELETE_FOLDER, "Unable to delete folder."},
    {IDS_CONFIRM_RECURSIVE_DELETE,
     "There are subfolders and/or files in the folder %1. These will be removed. Are you sure you want to "
     "recursively delete?"},
    {IDS_BUILT_IN, "Built In"},
    {IDS_CONFIRM_DELETE_SNIPPETS, "Are you sure you want to delete the selected snippet(s)?"},
    {IDS_UNTITLED, "Untitled"},
    {IDS_ASSIGN_FORMAT, "<@ASSIGN NAME=\"%1\"  VALUE=\"\xC2\xA5\">"},
    {IDS_ASSIGN_SCOPE_FORMAT, "<@ASSIGN NAME=\"%1\"  SCOPE=\"%2\" VALUE=\"\xC2\xA5\">"},
    {IDS_SNIPPET_PROPERTIES, "Snippet Properties"},
    {IDS_SNIPPET_FOLDER_PROPERTIES, "Snippet Folder Properties"},
};

// Both property pages carry the text "General", so the id is what tells them apart:
// IDD_SNIPPET_FOLDER_PAGE is for a folder and IDD_SNIPPET_PAGE for a snippet. The rows name no
// controls; the IDC_ ids that go with these dialogs are only constants in SnippetIds.
const DialogResource kDialogs[] = {
    {IDD_NEW_SNIPPET, "New Snippet", 186, 180},
    {IDD_SNIPPET_FOLDER_PAGE, "General", 250, 60},
    {IDD_SNIPPET_PAGE, "General", 250, 70},
};

}  // namespace

// Strings and dialogs go into the table through separate calls, and neither call here uses a
// result of the other. A new row in either array is picked up without a change here, as no count
// is passed, but a further array would need its own call. Both arrays have static storage and
// outlive the registration.
void RegisterSnippetResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
}
