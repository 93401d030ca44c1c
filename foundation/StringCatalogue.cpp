/*
 * Keeps the program's fixed texts in tables and finds them by number. The string catalogue is
 * joined into one array from the server rows, the tag names and the keyword rows, while templates
 * have a table of their own. The Find functions scan for the first match and hand out the pointer
 * stored in the row; the Load functions call them and assign the result to a CText.
 */
#include "foundation/StringCatalogue.h"

#include <array>
#include <cstddef>

#include "foundation/Log.h"
#include "foundation/TagNames.h"
#include "foundation/Text.h"

namespace {

// group and index together are the key; the position of a row means nothing to the lookup. Indexes
// may have gaps: group 12901 goes from 68 to 70 and group 12903 from 30 to 32. A row only points
// to its text and owns no memory.
struct BuiltInStringRow {
    int32_t group;
    int32_t index;
    const char* text;
};

// type and id together are the key. Ids need to be unique only within a type, and unlike the
// catalogue indexes they may start at 0. type is 32 bits wide to hold a whole four-letter code.
struct BuiltInTemplateRow {
    uint32_t type;
    int32_t id;
    const char* text;
};

// Finished HTML with its error number written in. It has no server tags, unlike kDefaultErrorPage,
// so nothing in it has to be expanded. Adjacent literals join without a separator, which is why
// each line carries its own \n.
constexpr const char kBusyPage[] =
    "<h3>Error</h3>\n"
    "An error occurred while processing your request:<p>\n"
    "<b>Class:</b> Internal<br>\n"
    "<b>Main Error Number:</b> -1<br>\n"
    "<i>No additional users or connections can be supported at this time.</i><br>\n"
    "<i>Please try again later.</i><br>\n";

// DAL scripts: the caller replaces <***>, <user>, <password> and <brand>.
constexpr const char kHarnelLinkSetup[] =
    "printctl 12,12,12,4,5,6,7,8,12,10,11,12;\n"
    "$datefmt = \"MM/DD/YYYY\";\n"
    "$timefmt = \"HH:MM:SS\";\n"
    "$tsfmt = \"MM/DD/YYYY HH:MM:SS\";";

// Differs from kHarnelLinkSetup in two ways, so one cannot stand in for the other: the statements
// follow each other without line feeds, and $tsfmt is "D T" where the other spells out the date
// and time pattern.
constexpr const char kDalSetup[] =
    "printctl 12,12,12,4,5,6,7,8,12,10,11,12;"
    "$datefmt = \"MM/DD/YYYY\";"
    "$timefmt = \"HH:MM:SS\";"
    "$tsfmt = \"D T\";";

// Tries use database first. If that leaves $sqlcode at -10107, the code is set back to 0 and the
// database is opened instead; another nonzero code skips that branch and reaches the error
// statement. The database marker stands in two places, so a caller has to replace both. Groups
// 10004 and 10007 share this script as index 5.
constexpr const char kUseDatabaseScript[] =
    "errorctl 1;\n"
    "use database \"<***>\";\n"
    "if ($sqlcode == -10107) {\n"
    " $sqlcode = 0;\n"
    "  open database \"<***>\";\n"
    "  }\n"
    "if ($sqlcode != 0)\n"
    "  error $sqlcode;\n"
    "errorctl 0;";

// A complete header line with its own CR LF, so it can be placed among other headers without
// adding a line end. path=/ makes browsers return the cookie for every path on the host. It is
// stored as index 25 of group 12901, next to plain keywords.
constexpr const char kDefaultCookieHeader[] = "Set-Cookie: Vessa_UserReference=<@USERREFERENCE>; path=/\r\n";

// Groups stored before the tag names.
constexpr BuiltInStringRow kServerRows[] = {
    {10001, 1, kBusyPage},
    {10001, 2, "[Warning] <b>Memory is low!</b>  Debugging information will be truncated."},
    {10002, 1, "Error.htx"},
    {10002, 2, "Vessa.log"},
    {10002, 3, "Vessa 3 Server Preferences"},
    {10002, 4, "Header.htx"},
    {10002, 5, "Vessa FM Preferences"},
    {10003, 1, "Vessa"},
    {10004, 1, "HarnelLink"},
    {10004, 2, ""},
    {10004, 3, kHarnelLinkSetup},
    {10004, 4, "open database \"<***>\";"},
    {10004, 5, kUseDatabaseScript},
    {10007, 1, "DAL "},
    {10007, 2, ""},
    {10007, 3, kDalSetup},
    {10007, 4, "open database \"<***>\";"},
    {10007, 5, kUseDatabaseScript},
    {10007, 6, "open <brand> dbms user \"<user>\" password \"<password>\";"},
    {10007, 7, "describe dbms; printall;"},
    {10007, 8, "describe databases; printall"},
    {10007, 9, "close database;printall"},
    {10007, 10, "close <brand> dbms"},
    {10007, 11, "Hosts.Dal"},
    {10007, 12, "open database \"<***>\" user \"<user>\" password \"<password>\""},
    {10010, 1, "FMJ3"},
    {10010, 2, "FMP3"},
    {10010, 3, "FMC3"},
    {10010, 4, "FMS3"},
    {10010, 5, "FMK3"},
    {12800, 1, "HTTP_SEARCH_ARGS"},
    {12800, 2, "PATH_ARGS"},
    {12800, 3, "POST_ARGS"},
    {12800, 4, "METHOD"},
    {12800, 5, "CLIENT_ADDRESS"},
    {12800, 6, "FROM_USER"},
    {12800, 7, "USERNAME"},
    {12800, 8, "PASSWORD"},
    {12800, 9, "SERVER_NAME"},
    {12800, 10, "SERVER_PORT"},
    {12800, 11, "SCRIPT_NAME"},
    {12800, 12, "REFERER"},
    {12800, 13, "USER_AGENT"},
    {12800, 14, "CONTENT_TYPE"},
    {12800, 15, "CONTENT_LENGTH"},
    {12800, 16, "ACTION"},
    {12800, 17, "ACTION_PATH"},
    {12800, 18, "CLIENT_IP"},
    {12800, 19, "FULL_REQUEST"},
    {12800, 20, "HTTP_COOKIE"},
    {12800, 21, "PATH_TRANSLATED"},
    {12800, 22, "SERVER_DIRECTORY_PATH"},
};

// Groups stored after the tag names.
constexpr BuiltInStringRow kKeywordRows[] = {
    {12901, 1, "loggingLevel"},
    {12901, 2, "NoLogging"},
    {12901, 3, "LogLevel1"},
    {12901, 4, "LogLevel2"},
    {12901, 5, "LogLevel3"},
    {12901, 6, "LogLevel4"},
    {12901, 7, "logToResults"},
    {12901, 8, "true"},
    {12901, 9, "false"},
    {12901, 10, "dateFormat"},
    {12901, 11, "timeFormat"},
    {12901, 12, "timestampFormat"},
    {12901, 13, "maxSessions"},
    {12901, 14, "cache"},
    {12901, 15, "variableTimeout"},
    {12901, 16, "dataSourceLife"},
    {12901, 17, "httpHeader"},
    {12901, 18, "encodeResults"},
    {12901, 19, "userKey"},
    {12901, 20, "altuserKey"},
    {12901, 21, "results"},
    {12901, 22, "cacheSize"},
    {12901, 23, "itemBufferSize"},
    {12901, 24, "postArgFilter"},
    {12901, 25, kDefaultCookieHeader},
    {12901, 26, "decimalChar"},
    {12901, 27, "thousandsChar"},
    {12901, 28, "DBdecimalChar"},
    {12901, 29, "currencyChar"},
    {12901, 30, "APrefix"},
    {12901, 31, "ASuffix"},
    {12901, 32, "RPrefix"},
    {12901, 33, "RSuffix"},
    {12901, 34, "CPrefix"},
    {12901, 35, "CSuffix"},
    {12901, 36, "DefaultScope"},
    {12901, 37, "CDelim"},
    {12901, 38, "RDelim"},
    {12901, 39, "domainScopeKey"},
    {12901, 40, "stripChars"},
    {12901, 41, "resultSet"},
    {12901, 42, "debugMode"},
    {12901, 43, "AppFileSetting"},
    {12901, 44, "ForceOn"},
    {12901, 45, "ForceOff"},
    {12901, 46, "variableTimeoutTrigger"},
    {12901, 47, "javaScriptSwitch"},
    {12901, 48, "javaSwitch"},
    {12901, 49, "externalSwitch"},
    {12901, 50, "mailSwitch"},
    {12901, 51, "fileReadSwitch"},
    {12901, 52, "fileWriteSwitch"},
    {12901, 53, "fileDeleteSwitch"},
    {12901, 54, "passThroughSwitch"},
    {12901, 55, "docsSwitch"},
    {12901, 56, "perlSwitch"},
    {12901, 57, "mailServer"},
    {12901, 58, "mailPort"},
    {12901, 59, "mailDefaultFrom"},
    {12901, 60, "configPasswd"},
    {12901, 61, "persistentRestart"},
    {12901, 62, "startupUrl"},
    {12901, 63, "shutdownUrl"},
    {12901, 64, "startstopTimeout"},
    {12901, 65, "maxHeapSize"},
    {12901, 66, "crontabFile"},
    {12901, 67, "returnDepth"},
    {12901, 68, "maxActions"},
    {12901, 70, "queryTimeout"},
    {12901, 71, "validHosts"},
    {12901, 72, "listenerPort"},
    {12901, 73, "enableVessaUserDocs"},
    {12901, 74, "headerFile"},
    {12901, 75, "defaultErrorFile"},
    {12901, 76, "varCachePath"},
    {12901, 77, "LibraryPath"},
    {12901, 78, "timeoutHtml"},
    {12901, 79, "logDir"},
    {12901, 80, "pidFile"},
    {12901, 81, "threadPoolSize"},
    {12901, 82, "noSQLEncoding"},
    {12901, 83, "transactionBlocking"},
    {12901, 84, "staticNumericChars"},
    {12901, 85, "userAgent"},
    {12901, 86, "dsConfig"},
    {12901, 87, "lockConfig"},
    {12901, 88, "dsConfigFile"},
    {12901, 89, "MonitorListenerPort"},
    {12901, 90, "monitorValidHosts"},
    {12901, 91, "monitorPassword"},
    {12902, 1, "ACTION"},
    {12902, 2, "CHARS"},
    {12902, 3, "ENCODING"},
    {12902, 4, "EXPR"},
    {12902, 5, "FORMAT"},
    {12902, 6, "FROM"},
    {12902, 7, "HIGH"},
    {12902, 8, "ITEM"},
    {12902, 9, "LENGTH"},
    {12902, 10, "LOW"},
    {12902, 11, "NAME"},
    {12902, 12, "ARRAY1"},
    {12902, 13, "ARRAY2"},
    {12902, 14, "NUM"},
    {12902, 15, "OFFSET"},
    {12902, 16, "PATH"},
    {12902, 17, "PRECISION"},
    {12902, 18, "RESOLVE"},
    {12902, 19, "SUBSTRING"},
    {12902, 20, "TARGET"},
    {12902, 21, "VALUE"},
    {12902, 22, "VALUE1"},
    {12902, 23, "VALUE2"},
    {12902, 24, "VALUES"},
    {12902, 25, "SCOPE"},
    {12902, 26, "SCOPE1"},
    {12902, 27, "SCOPE2"},
    {12902, 28, "ROWS"},
    {12902, 29, "COLS"},
    {12902, 30, "RDELIM"},
    {12902, 31, "CDELIM"},
    {12902, 32, "USERREF"},
    {12902, 33, "ATTRIBUTE"},
    {12902, 34, "APREFIX"},
    {12902, 35, "ASUFFIX"},
    {12902, 36, "RPREFIX"},
    {12902, 37, "RSUFFIX"},
    {12902, 38, "CPREFIX"},
    {12902, 39, "CSUFFIX"},
    {12902, 40, "NONE"},
    {12902, 41, "TYPE"},
    {12902, 42, "PUSH"},
    {12902, 43, "ARRAY"},
    {12902, 44, "STEP"},
    {12902, 45, "SEARCH"},
    {12902, 46, "POST"},
    {12902, 47, "IMAGE"},
    {12902, 48, "START"},
    {12902, 49, "STOP"},
    {12902, 50, "COOKIE"},
    {12902, 51, "CODE"},
    {12902, 52, "DATE"},
    {12902, 53, "DATE1"},
    {12902, 54, "DATE2"},
    {12902, 55, "DAYS"},
    {12902, 56, "FILE"},
    {12902, 57, "INFORMAT"},
    {12902, 58, "PART"},
    {12902, 59, "NUMCHARS"},
    {12902, 60, "STR"},
    {12902, 61, "FINDSTR"},
    {12902, 62, "REPLACESTR"},
    {12902, 63, "POSITION"},
    {12902, 64, "TIME"},
    {12902, 65, "TS"},
    {12902, 66, "LOCATION"},
    {12902, 67, "BASE"},
    {12902, 68, "BLOCK"},
    {12902, 69, "EXPIRES"},
    {12902, 70, "DOMAIN"},
    {12902, 71, "SECURE"},
    {12902, 72, "LITERAL"},
    {12902, 73, "LEVEL"},
    {12902, 74, "KEY"},
    {12902, 75, "ASTEXT"},
    {12902, 76, "TRUE"},
    {12902, 77, "FALSE"},
    {12902, 78, "USERAGENT"},
    {12902, 79, "COLUMN"},
    {12902, 80, "DIRECTION"},
    {12902, 81, "UNIQUE"},
    {12902, 82, "SECS"},
    {12902, 83, "CHAR"},
    {12902, 84, "COMMENT"},
    {12902, 85, "LANGUAGE"},
    {12902, 86, "JAVASCRIPT"},
    {12902, 87, "PERL"},
    {12902, 88, "TIMEOUT"},
    {12902, 89, "ASC"},
    {12902, 90, "DESC"},
    {12902, 91, "DICT"},
    {12902, 92, "NUM"},
    {12902, 93, "ALPHA"},
    {12902, 94, "SMART"},
    {12903, 1, "ALTUSERKEY"},
    {12903, 2, "APREFIX"},
    {12903, 3, "ASUFFIX"},
    {12903, 4, "CACHE"},
    {12903, 5, "CACHESIZE"},
    {12903, 6, "CDELIM"},
    {12903, 7, "CONFIGPASSWD"},
    {12903, 8, "CPREFIX"},
    {12903, 9, "CRONTABFILE"},
    {12903, 10, "CSUFFIX"},
    {12903, 11, "CURRENCYCHAR"},
    {12903, 12, "DATASOURCELIFE"},
    {12903, 13, "DATEFORMAT"},
    {12903, 14, "DBDECIMALCHAR"},
    {12903, 15, "DEBUGMODE"},
    {12903, 16, "DECIMALCHAR"},
    {12903, 17, "DEFAULTERRORFILE"},
    {12903, 18, "DEFAULTSCOPE"},
    {12903, 19, "DOCSSWITCH"},
    {12903, 20, "DOMAINSCOPEKEY"},
    {12903, 21, "ENABLEVESSAUSERDOCS"},
    {12903, 22, "ENCODERESULTS"},
    {12903, 23, "EXTERNALSWITCH"},
    {12903, 24, "FILEDELETESWITCH"},
    {12903, 25, "FILEREADSWITCH"},
    {12903, 26, "FILEWRITESWITCH"},
    {12903, 27, "HEADERFILE"},
    {12903, 28, "ITEMBUFFERSIZE"},
    {12903, 29, "JAVASCRIPTSWITCH"},
    {12903, 30, "JAVASWITCH"},
    {12903, 32, "LISTENERPORT"},
    {12903, 33, "LOGDIR"},
    {12903, 34, "LOGGINGLEVEL"},
    {12903, 35, "LOGTORESULTS"},
    {12903, 36, "MAILDEFAULTFROM"},
    {12903, 37, "MAILPORT"},
    {12903, 38, "MAILSERVER"},
    {12903, 39, "MAILSWITCH"},
    {12903, 40, "MAXACTIONS"},
    {12903, 41, "MAXHEAPSIZE"},
    {12903, 42, "MAXSESSIONS"},
    {12903, 43, "NOSQLENCODING"},
    {12903, 44, "PASSTHROUGHSWITCH"},
    {12903, 45, "PERSISTENTRESTART"},
    {12903, 46, "PIDFILE"},
    {12903, 47, "POSTARGFILTER"},
    {12903, 48, "QUERYTIMEOUT"},
    {12903, 49, "RDELIM"},
    {12903, 50, "RETURNDEPTH"},
    {12903, 51, "RPREFIX"},
    {12903, 52, "RSUFFIX"},
    {12903, 53, "SHUTDOWNURL"},
    {12903, 54, "STARTSTOPTIMEOUT"},
    {12903, 55, "STARTUPURL"},
    {12903, 56, "STATICNUMERICCHARS"},
    {12903, 57, "STRIPCHARS"},
    {12903, 58, "THOUSANDSCHAR"},
    {12903, 59, "THREADPOOLSIZE"},
    {12903, 60, "TIMEFORMAT"},
    {12903, 61, "TIMEOUTHTML"},
    {12903, 62, "TIMESTAMPFORMAT"},
    {12903, 63, "TRANSACTIONBLOCKING"},
    {12903, 64, "USERAGENT"},
    {12903, 65, "USERKEY"},
    {12903, 66, "VALIDHOSTS"},
    {12903, 67, "VARCACHEPATH"},
    {12903, 68, "VARIABLETIMEOUT"},
    {12903, 69, "LOCKCONFIG"},
    {12903, 70, "DSCONFIGFILE"},
    {12904, 1, "@__REF"},
    {12904, 2, "NONE"},
    {12905, 1, "TYPE"},
    {12905, 2, "MAXCONNECTIONS"},
    {12905, 3, "SINGLETHREADED"},
    {13000, 1, "Internal"},
    {13000, 2, "External"},
    {13000, 3, "SQL"},
    {13000, 4, "DBMS"},
    {13000, 5, "JavaScript"},
    {13000, 6, "Perl"},
    {14000, 1, "DIVIDED BY 0: "},
    {14000, 2, "Error: Bad Input Parameter: "},
};

// The whole catalogue: server rows, the tag names (one row per tag), keyword rows.
constexpr auto BuildCatalogue() {
    // The size is the sum of the three sources, so a row added to either table needs no edit here.
    // It has to match the number of rows copied below: too small and the last loop would write
    // past the end, too large and rows with a null text would remain.
    std::array<BuiltInStringRow, std::size(kServerRows) + kTagNameCount + std::size(kKeywordRows)> rows{};
    // One running position serves all three loops. With the 52 server rows in place, tag 0 goes to
    // rows[52], the last of the 173 tags to rows[224] and the first keyword row to rows[225].
    size_t next = 0;
    for (const BuiltInStringRow& row : kServerRows) rows[next++] = row;
    // Tag numbers start at 0 but catalogue indexes at 1: tag 0 becomes index 1 and tag 172 index
    // 173. Code that turns an index back into a tag number has to subtract 1.
    for (int32_t tag = 0; tag < kTagNameCount; ++tag)
        rows[next++] = {kStringGroupTagNames, tag + 1, BuiltInTagNames[tag]};
    for (const BuiltInStringRow& row : kKeywordRows) rows[next++] = row;
    return rows;
}

constexpr auto BuiltInStringCatalogue = BuildCatalogue();

// A template, not finished HTML: its server tags have to be expanded before it is shown. Both
// conditions have an empty first branch and keep their text after the else tag, so a number2 of 0
// or an empty message2 shows nothing.
constexpr const char kDefaultErrorPage[] =
    "<h3>Error</h3>\n"
    "An error occurred while processing your request:<p>\n"
    "<@ERRORS>\n"
    "<b>Position:</b> <@ERROR position><br>\n"
    "<b>Class:</b> <@ERROR class><br>\n"
    "<b>Main Error Number:</b> <@ERROR number1><br>\n"
    "<@ifequal <@ERROR number2> 0><@else><b>Secondary Error Number:</b> <@ERROR number2><br></@if>\n"
    "<i><@ERROR message1></i><br>\n"
    "<@ifempty <@ERROR message2>><@else><i><@ERROR message2></i><br></@if>\n"
    "</@ERRORS>\n";

// Browsers that open an application file show this page; the trailing comment hides the binary rest.
constexpr const char kAppFileNotice[] =
    "<HTML>\n"
    "<HEAD>\n"
    "<TITLE>Error - Not a viewable document</TITLE>\n"
    "</HEAD>\n"
    "<BODY>\t\n"
    "<H2>This is a Vessa application file.</H2>\n"
    "\tIt is usable only by the Vessa Application Server.\n"
    "<P>\n"
    "\tYou are probably seeing this message for one of the following reasons:<BR>\n"
    "\t<UL>\n"
    "\t<LI><B>You are trying to load the application file directly instead of specifying it as a path "
    "argument to Vessa.</B><br> Use the correct URL syntax.\n"
    "\t<LI><B>You are using the <@INCLUDE> tag to include it in result HTML.</B><br>\n"
    "You cannot do that because this is not an HTML document.\n"
    "\t<LI><B>(Macintosh only) Your WebSTAR action for Vessa is set up incorrectly.</B><br> Consult your "
    "WebSTAR documentation.\n"
    "\t</UL>\n"
    "</BODY>\n"
    "</HTML>\n"
    "\t<!--\n";

// A second row with the same type and id would never be found, as the lookup stops at the first.
// In the header template the CRLF tag at the end supplies the empty line that HTTP requires
// between header and body, so header lines have to be added before it.
constexpr BuiltInTemplateRow BuiltInTemplateTable[] = {
    {kTemplateTypeHtml, kTemplateErrorPage, kDefaultErrorPage},
    {kTemplateTypeHtml, kTemplateAppFileNotice, kAppFileNotice},
    {kTemplateTypeHtml, kTemplateTimeoutPage,
     "<HTML><HEAD><TITLE>Request Timed Out</TITLE></HEAD><BODY><H3>Request Timed Out</H3>Your request could "
     "not be completed within the time allowed by the application server.</BODY></HTML>"},
    {kTemplateTypeHttp, kTemplateDefaultHttpHeader,
     "Content-Type: text/html<@CRLF><@SETCOOKIES><@USERREFERENCECOOKIE><@CRLF>"},
};

}  // namespace

// text must not be null, since it is written on a miss as well. For example, (12901, 70) gives
// "queryTimeout" and true, while (12901, 69) matches no row and gives null and false. The pointer
// handed out is the catalogue's own, so the caller must not free it.
bool FindBuiltInString(int32_t group, int32_t index, const char** text) {
    for (const BuiltInStringRow& row : BuiltInStringCatalogue) {
        if (row.group == group && row.index == index) {
            *text = row.text;
            return true;
        }
    }
    *text = nullptr;
    WriteLog("RESOURCE", "Failed to get string resource (resID = %d, index = %d)", group, index);
    return false;
}

// The highest group in the catalogue, 14000, fits the 16-bit parameter. The bool from
// FindBuiltInString is not passed on, so a caller that must react to a miss has to call that
// function itself.
void LoadBuiltInString(int16_t group, int16_t index, CText& out) {
    const char* text = nullptr;
    FindBuiltInString(group, index, &text);
    // On a miss text is null here. CText takes a null pointer as length 0 and clears itself, so no
    // earlier content of out survives.
    out = text;
}

// Both numbers have to match: id 128 exists under the 'http' type only, so asking for it as 'html'
// is a miss. On a match the caller gets the raw template, with its tags still in place.
bool FindBuiltInTemplate(uint32_t type, int32_t id, const char** text) {
    for (const BuiltInTemplateRow& row : BuiltInTemplateTable) {
        if (row.type == type && row.id == id) {
            *text = row.text;
            return true;
        }
    }
    *text = nullptr;
    // The cast is there because %d needs an int. The log therefore shows the type as a decimal
    // number, 1752460652 for 'html', and not as letters.
    WriteLog("RESOURCE", "Failed to get string resource resType = %d, resID = %d", static_cast<int>(type),
             id);
    return false;
}

// Only the id is narrowed to 16 bits; a type such as 0x68746D6C would lose its first two letters.
// As in LoadBuiltInString, the bool is dropped and a null text clears out.
void LoadBuiltInTemplate(uint32_t type, int16_t id, CText& out) {
    const char* text = nullptr;
    FindBuiltInTemplate(type, id, &text);
    out = text;
}
