// Our stand-in for the Oracle client library: the version 7 call interface over SQLite. A service of the
// configuration file names a SQLite database, its owner and its accounts; the catalog views the Oracle data
// source queries (v$version, all_catalog, all_synonyms, all_tab_columns) and TO_DATE are provided over the
// database's own schema. Oracle's "(+)" outer joins, which SQLite cannot run, are refused.
//
// Configuration (one statement a line, '#' starts a comment; paths relative to the configuration folder):
//   service NAME DATABASE OWNER      account NAME USER PASSWORD      synonym NAME SYNONYM TABLE
//   banner TEXT                      busy ENTRY N (the entry answers "would block" N times)
//   fail ENTRY CODE (the entry fails with that Oracle error)

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/oci/OciInterface.h"

// The entry points are the only symbols the library exports.
#define OCI_EXPORT __attribute__((visibility("default")))

namespace {

// One "service" line plus its "account" and "synonym" lines. olog checks the password against it,
// then hands the record to PrepareCatalog, which turns the owner and the synonyms into catalog
// rows.
struct Service {
    std::string database;
    std::string owner;
    std::map<std::string, std::string> passwords;  // by upper-case user
    std::vector<std::pair<std::string, std::string>> synonyms;
};

struct Configuration {
    std::map<std::string, Service> services;  // by upper-case name
    std::string banner = "Oracle7 Server Release 7.3.4.0.0 - Production";
    // Would-block answers left for each entry. TestAnswer counts them down in place, and the next
    // olog reads them afresh from the file.
    std::map<std::string, int> busy;
    // Unlike a busy count, a failure code is not used up: the entry keeps failing until another
    // olog reads a file without it.
    std::map<std::string, int> failures;
};

// The rules of the last logon; tests change the file between logons.
Configuration configuration;
// The message of the last error of each code, for oerhms.
std::map<int, std::string> lastMessages;

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string ConfigurationFolder() {
    const char* configured = std::getenv("VESSA_CONFIG_DIR");
    // An empty variable counts as unset, which also keeps the string non-empty for back() below.
    std::string folder = configured && *configured ? configured : "/etc/vessa3";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// A missing file gives a configuration without services, so olog answers 12154 for whatever
// service is asked for. Lines whose first word is no known keyword, blank ones included, pass
// through the branches without effect.
Configuration ReadConfiguration() {
    Configuration read;
    const std::string folder = ConfigurationFolder();
    std::ifstream file(folder + kOciConfigurationFile);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword, name;
        words >> keyword;
        if (keyword == "banner") {
            // The banner contains blanks, so the rest of the line is taken whole. This has to come
            // before the name is read, which would swallow the banner's first word.
            std::getline(words >> std::ws, read.banner);
            continue;
        }
        words >> name;
        if (keyword == "service") {
            // The index operator creates the service at its first mention, so account and synonym
            // lines may stand before or after the service line they belong to.
            Service& service = read.services[Upper(name)];
            words >> service.database >> service.owner;
            // With the folder /etc/vessa3/, "shop.db" becomes "/etc/vessa3/shop.db"; an absolute
            // path stays as it is.
            if (!service.database.empty() && service.database[0] != '/')
                service.database = folder + service.database;
            // Without an owner the service's own name is used: "service shop shop.db" gives the
            // owner SHOP.
            service.owner = Upper(service.owner.empty() ? name : service.owner);
        } else if (keyword == "account") {
            std::string user, password;
            words >> user >> password;
            // The user is folded to upper case, so logons ignore its case; the password is kept as
            // written and olog compares it exactly.
            read.services[Upper(name)].passwords[Upper(user)] = password;
        } else if (keyword == "synonym") {
            std::string synonym, table;
            words >> synonym >> table;
            // Only the synonym is folded; the table name keeps the spelling of the file.
            read.services[Upper(name)].synonyms.emplace_back(Upper(synonym), table);
        } else if (keyword == "busy" || keyword == "fail") {
            // The entry name is not folded: it must be spelled like the lower-case names passed to
            // TestAnswer, such as "oparse". A missing number leaves 0, with which the entry runs
            // normally.
            int value = 0;
            words >> value;
            (keyword == "busy" ? read.busy : read.failures)[name] = value;
        }
    }
    return read;
}

struct Cursor;

// The state of one logon. olog allocates it, the client slot of the logon data area holds the
// pointer, and ologof deletes it. The cursors are held by unique_ptr so that their addresses stay
// the same when the vector grows; the cursor data areas keep raw pointers to them.
struct Session {
    sqlite3* database = nullptr;
    // The cursors opened on the logon and not closed yet: a logoff closes them.
    std::vector<std::unique_ptr<Cursor>> cursors;
    // A transaction is open while SQLite is out of autocommit.
    bool InTransaction() const { return sqlite3_get_autocommit(database) == 0; }
    // Defined after Cursor, because destroying the unique_ptr elements needs the complete type.
    ~Session();
};

// The caller's wishes for one column, as given to odefin. The pointers belong to the caller and
// must stay valid for every fetch until odefin replaces them or oparse clears them; WriteDefine
// accepts null for the last three.
struct Define {
    uint8_t* buffer = nullptr;
    int length = 0;
    int type = 0;
    int16_t* indicator = nullptr;
    uint16_t* returnedLength = nullptr;
    uint16_t* returnCode = nullptr;
};

// Holds either no statement (after oopen or a failed parse), an accepted ALTER SESSION, or a
// prepared SQLite statement. oparse moves it between these states, and the execute and fetch
// entries check which one it is in.
struct Cursor {
    Session* session = nullptr;
    sqlite3_stmt* statement = nullptr;
    bool sessionStatement = false;  // ALTER SESSION: accepted, nothing to run
    bool finished = false;
    // Keyed by the one-based column position. Columns without an entry are skipped at a fetch.
    std::map<int, Define> defines;
    // sqlite3_finalize accepts null, so a cursor that was never parsed needs no check.
    ~Cursor() { sqlite3_finalize(statement); }
};

Session::~Session() {
    // The statements have to be finalized first: sqlite3_close refuses with SQLITE_BUSY while one
    // is left, and the member vector would otherwise be destroyed only after this body has run.
    cursors.clear();
    sqlite3_close(database);
}

// The client slot must be null or a pointer stored by olog. Null stands for "not logged on", the
// same answer as for a null area.
Session* SessionOf(OciLogonDataArea* logon) {
    return logon ? static_cast<Session*>(logon->client) : nullptr;
}

Cursor* CursorOf(OciCursorDataArea* cursor) {
    return cursor ? static_cast<Cursor*>(cursor->client) : nullptr;
}

const char* StandardText(int code) {
    switch (code) {
        case OciCode::WouldBlock:
            return "operation would block";
        case OciCode::NoDataFound:
            return "no data found";
        case OciCode::NotInSelectList:
            return "variable not in select list";
        case OciCode::LogonDenied:
            return "invalid username/password; logon denied";
        case OciCode::NotLoggedOn:
            return "not logged on";
        case OciCode::EndOfChannel:
            return "end-of-file on communication channel";
        case 942:
            return "table or view does not exist";
        default:
            return "error";
    }
}

// Records the error in the data area; the entry's answer.
int Fail(OciCursorDataArea* area, int code, const std::string& detail = std::string()) {
    // Code 942 without detail records "ORA-00942: table or view does not exist", puts 942 in
    // returnCode and -942 in v2ReturnCode, and returns -942. A null area is allowed; the message
    // is then still recorded.
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    lastMessages[code] = prefix + (detail.empty() ? std::string(StandardText(code)) : detail);
    if (area != nullptr) {
        area->returnCode = static_cast<uint16_t>(code);
        area->v2ReturnCode = static_cast<int16_t>(-code);
    }
    return -code;
}

int Succeed(OciCursorDataArea* area) {
    area->returnCode = 0;
    area->v2ReturnCode = 0;
    return 0;
}

// A configured test answer of the entry: "would block" while its count lasts, or its failure code; 0 none.
int TestAnswer(const char* entry, OciCursorDataArea* area) {
    // Busy counts are used up before a failure applies: with "busy oexec 2" and "fail oexec 942",
    // two calls answer 3123 and the later ones 942. The cursor and transaction entries ask here
    // before they change anything, so a caller can simply repeat a call that would block.
    auto busy = configuration.busy.find(entry);
    if (busy != configuration.busy.end() && busy->second > 0) {
        --busy->second;
        return Fail(area, OciCode::WouldBlock);
    }
    auto failure = configuration.failures.find(entry);
    if (failure != configuration.failures.end()) return Fail(area, failure->second);
    return 0;
}

// The Oracle error a SQLite failure stands for.
int SqliteFailure(OciCursorDataArea* area, sqlite3* database) {
    // Copied at once, because SQLite may overwrite its message buffer at the next call on the
    // connection. The code is chosen from the wording: "no such table: orders" becomes 942, and
    // wording that matches none of the tests falls back to 900.
    const std::string message = sqlite3_errmsg(database);
    int code = 900;
    if (message.find("no such table") != std::string::npos)
        code = 942;
    else if (message.find("no such column") != std::string::npos)
        code = 904;
    else if (message.find("UNIQUE") != std::string::npos)
        code = 1;
    return Fail(area, code, std::string(StandardText(code)) + " (" + message + ")");
}

// Makes an SQL literal by doubling the inner quotes: it's becomes 'it''s'. The configured texts
// that PrepareCatalog puts into its script go through here.
std::string Quoted(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

// The declared type without its size: "VARCHAR2(30)" gives VARCHAR2.
std::string TypeName(const char* declared) {
    // "number (10,2)" is cut at the parenthesis and loses the blank left behind, giving NUMBER,
    // while the inner blank of "LONG RAW" stays. A null or empty declaration, as an expression
    // column has, counts as VARCHAR2.
    std::string type = Upper(declared ? declared : "");
    size_t open = type.find('(');
    if (open != std::string::npos) type.erase(open);
    while (!type.empty() && type.back() == ' ') type.pop_back();
    return type.empty() ? "VARCHAR2" : type;
}

// The first size of a declared type ("NUMBER(10,2)" gives 10); 0 without one.
int DeclaredSize(const char* declared) {
    const char* open = declared ? std::strchr(declared, '(') : nullptr;
    return open ? std::atoi(open + 1) : 0;
}

// Expects the upper-case, size-free names TypeName returns, compared whole. Unlisted names, CHAR
// for example, are treated as Varchar2.
int16_t InternalType(const std::string& type) {
    if (type == "DATE") return OciType::Date;
    if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "DECIMAL" || type == "FLOAT" ||
        type == "REAL")
        return OciType::Number;
    if (type == "LONG" || type == "CLOB") return OciType::Long;
    if (type == "LONG RAW" || type == "BLOB") return OciType::LongRaw;
    if (type == "RAW") return OciType::Raw;
    return OciType::Varchar2;
}

// TO_DATE(text, format) with the format elements YYYY, MM, DD, HH24, MI and SS; the stored form is
// "YYYY-MM-DD HH:MM:SS".
void ToDate(sqlite3_context* context, int, sqlite3_value** values) {
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const char* format = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
    if (text == nullptr || format == nullptr) return sqlite3_result_null(context);
    // Year, month, day, hour, minute, second. Elements absent from the format keep these values,
    // so a format without a time part gives midnight.
    int fields[6] = {1, 1, 1, 0, 0, 0};
    static const struct {
        const char* element;
        int field;
    } elements[] = {{"YYYY", 0}, {"MM", 1}, {"DD", 2}, {"HH24", 3}, {"MI", 4}, {"SS", 5}};
    // Walks the format and the text together. With "DD/MM/YYYY" and "15/01/2024", DD takes 15, the
    // slash matches the slash, MM takes 1 and YYYY takes 2024; the result is "2024-01-15
    // 00:00:00".
    while (*format != '\0') {
        bool matched = false;
        for (const auto& element : elements) {
            size_t n = std::strlen(element.element);
            if (strncasecmp(format, element.element, n) != 0) continue;
            int value = 0;
            while (std::isdigit(static_cast<unsigned char>(*text))) value = value * 10 + (*text++ - '0');
            fields[element.field] = value;
            format += n;
            matched = true;
            break;
        }
        if (matched) continue;
        // This also stops at the end of the text: its terminating NUL differs from whatever format
        // character is left, so the text pointer never moves past it.
        if (*text != *format)
            return sqlite3_result_error(context, "ORA-01861: literal does not match format string", -1);
        ++text, ++format;
    }
    char stored[32];
    std::snprintf(stored, sizeof stored, "%04d-%02d-%02d %02d:%02d:%02d", fields[0], fields[1], fields[2],
                  fields[3], fields[4], fields[5]);
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the buffer is local.
    sqlite3_result_text(context, stored, -1, SQLITE_TRANSIENT);
}

void DeclaredTypeName(sqlite3_context* context, int, sqlite3_value** values) {
    const std::string type = TypeName(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
    sqlite3_result_text(context, type.c_str(), -1, SQLITE_TRANSIENT);
}

void DeclaredTypeSize(sqlite3_context* context, int, sqlite3_value** values) {
    const char* declared = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int16_t type = InternalType(TypeName(declared));
    int size = DeclaredSize(declared);
    // Sizes for declarations without one. Here the fallback for other types is 2000, whereas
    // odescr answers 4000.
    if (size == 0) size = type == OciType::Number ? 22 : type == OciType::Date ? 7 : 2000;
    sqlite3_result_int(context, size);
}

// Builds the catalog in the connection's temp schema, so the service's database file is not
// changed and the objects vanish with the session. SQLite looks in temp first, so an unqualified
// all_catalog finds this view even if the database has a table of that name. The views read
// sqlite_schema when queried, so tables created later show up too. all_tab_columns calls the
// functions RegisterFunctions adds.
bool PrepareCatalog(sqlite3* database, const Service& service) {
    const std::string owner = Quoted(service.owner);
    std::string script =
        "CREATE TEMP TABLE oci_synonyms(synonym_name TEXT, table_owner TEXT, table_name TEXT);"
        "CREATE TEMP VIEW \"v$version\" AS SELECT " +
        Quoted(configuration.banner) +
        " AS banner;"
        "CREATE TEMP VIEW all_catalog AS SELECT name AS table_name, " +
        owner +
        " AS owner, "
        "CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS table_type FROM main.sqlite_schema "
        "WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "UNION ALL SELECT synonym_name, 'PUBLIC', 'SYNONYM' FROM temp.oci_synonyms;"
        "CREATE TEMP VIEW all_synonyms AS SELECT 'PUBLIC' AS owner, synonym_name, table_owner, table_name "
        "FROM temp.oci_synonyms;"
        "CREATE TEMP VIEW all_tab_columns AS SELECT m.name AS table_name, " +
        owner +
        " AS owner, "
        "p.name AS column_name, oci_type_name(p.type) AS data_type, "
        "CASE WHEN oci_type_name(p.type) = 'NUMBER' THEN oci_type_size(p.type) END AS data_precision, "
        "oci_type_size(p.type) AS data_length, CASE WHEN p.\"notnull\" THEN 'N' ELSE 'Y' END AS nullable, "
        "p.cid + 1 AS column_id FROM main.sqlite_schema m JOIN pragma_table_info(m.name) p "
        "WHERE m.type IN ('table','view');";
    // The inserts come after the CREATE statements because sqlite3_exec runs the script in order
    // and stops at the first error, which makes olog fail.
    for (const auto& [synonym, table] : service.synonyms)
        script += "INSERT INTO temp.oci_synonyms VALUES(" + Quoted(synonym) + "," + owner + "," +
                  Quoted(table) + ");";
    return sqlite3_exec(database, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQL functions belong to one connection, so each logon registers them again.
bool RegisterFunctions(sqlite3* database) {
    return sqlite3_create_function(database, "TO_DATE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   ToDate, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(database, "oci_type_name", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   DeclaredTypeName, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function(database, "oci_type_size", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   DeclaredTypeSize, nullptr, nullptr) == SQLITE_OK;
}

// A negative length means the text is NUL-terminated; otherwise exactly that many bytes are taken
// and no terminator is needed.
std::string Argument(const char* text, int length) {
    if (text == nullptr) return std::string();
    return length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
}

// True when "(+)" stands outside the statement's quoted literals.
bool HasOuterJoinOperator(const std::string& statement) {
    // A doubled quote inside a literal flips the flag twice and so leaves it as it was: the "(+)"
    // in 'it''s (+)' still counts as quoted.
    bool quoted = false;
    for (size_t i = 0; i < statement.size(); ++i) {
        if (statement[i] == '\'')
            quoted = !quoted;
        else if (!quoted && statement.compare(i, 3, "(+)") == 0)
            return true;
    }
    return false;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && strncasecmp(text.c_str() + start, prefix, std::strlen(prefix)) == 0;
}

// "YYYY-MM-DD[ HH:MM:SS]" as the seven-byte date.
void WriteDate(const char* text, uint8_t* date) {
    // sscanf leaves the variables it does not reach alone, so a date without a time keeps these
    // defaults and becomes midnight.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    // "2024-01-15 13:30:00" gives the bytes 120, 124, 1, 15, 14, 31, 1.
    date[0] = static_cast<uint8_t>(year / 100 + 100);
    date[1] = static_cast<uint8_t>(year % 100 + 100);
    date[2] = static_cast<uint8_t>(month);
    date[3] = static_cast<uint8_t>(day);
    date[4] = static_cast<uint8_t>(hour + 1);
    date[5] = static_cast<uint8_t>(minute + 1);
    date[6] = static_cast<uint8_t>(second + 1);
}

// A number as Oracle shows it: integers without a fraction.
std::string NumberText(sqlite3_stmt* statement, int column) {
    // Only floating values are reformatted: SQLite would show 3.0 as "3.0", while %.15g gives "3"
    // and turns 2.5 into "2.5". The caller must have ruled out NULL, for which the text pointer
    // would be null.
    if (sqlite3_column_type(statement, column) != SQLITE_FLOAT)
        return reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", sqlite3_column_double(statement, column));
    return text;
}

// Converts one column of the current row into the caller's buffer. Truncation is reported for the
// column alone, through its return code 1406; the fetch itself still succeeds.
void WriteDefine(sqlite3_stmt* statement, int column, Define& define) {
    uint16_t returnCode = 0;
    int16_t indicator = 0;
    uint32_t length = 0;
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        // For NULL only the indicator, a zero length and a zero return code are written; the
        // buffer keeps its old content.
        indicator = -1;
    } else if (define.type == OciType::Date) {
        WriteDate(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)), define.buffer);
        length = 7;
    } else if (define.type == OciType::LongVarchar || define.type == OciType::LongVarRaw) {
        // The value is fetched before its size is asked for, because sqlite3_column_bytes reports
        // the size of the form the last conversion produced.
        const void* bytes = define.type == OciType::LongVarRaw ? sqlite3_column_blob(statement, column)
                                                               : sqlite3_column_text(statement, column);
        // The capacity counts the data only, without the four prefix bytes. It comes from the
        // define and not from the buffer, since each fetch overwrites the prefix with the length
        // it delivers.
        const uint32_t capacity = static_cast<uint32_t>(define.length);
        length = static_cast<uint32_t>(sqlite3_column_bytes(statement, column));
        if (length > capacity) length = capacity, returnCode = OciCode::Truncated;
        std::memcpy(define.buffer, &length, 4);
        if (length > 0) std::memcpy(define.buffer + 4, bytes, length);
    } else if (define.type == OciType::Raw) {
        const void* bytes = sqlite3_column_blob(statement, column);
        length = static_cast<uint32_t>(sqlite3_column_bytes(statement, column));
        if (length > static_cast<uint32_t>(define.length))
            length = static_cast<uint32_t>(define.length), returnCode = OciCode::Truncated;
        if (length > 0) std::memcpy(define.buffer, bytes, length);
    } else {
        const std::string text = NumberText(statement, column);
        length = static_cast<uint32_t>(text.size());
        // One byte is kept for the terminating NUL. "ABCDE" in a 4-byte buffer is stored as "ABC":
        // the indicator gets the full length 5, the returned length is 3 and the return code 1406.
        const uint32_t room = define.length > 0 ? static_cast<uint32_t>(define.length) - 1 : 0;
        if (length > room) {
            indicator = static_cast<int16_t>(length > 32767 ? 32767 : length);
            length = room, returnCode = OciCode::Truncated;
        }
        if (define.length > 0) {
            std::memcpy(define.buffer, text.data(), length);
            define.buffer[length] = '\0';
        }
    }
    if (define.indicator) *define.indicator = indicator;
    // The field has 16 bits, so longer values report 65535; for the long types the exact length is
    // in the buffer's prefix.
    if (define.returnedLength)
        *define.returnedLength = static_cast<uint16_t>(length > 65535 ? 65535 : length);
    if (define.returnCode) *define.returnCode = returnCode;
}

// Delivers one row per call to the defined buffers. The end of the rows is an error answer, 1403,
// which callers have to tell apart from real failures.
int Step(OciCursorDataArea* area, Cursor* cursor) {
    // Without this check a fetch after the end would run the query again, because sqlite3_step
    // restarts a completed statement by itself.
    if (cursor->finished) return Fail(area, OciCode::NoDataFound);
    int result = sqlite3_step(cursor->statement);
    if (result == SQLITE_DONE) {
        cursor->finished = true;
        return Fail(area, OciCode::NoDataFound);
    }
    if (result != SQLITE_ROW) return SqliteFailure(area, cursor->session->database);
    // Defines count columns from one, SQLite from zero.
    for (auto& [position, define] : cursor->defines) WriteDefine(cursor->statement, position - 1, define);
    ++area->rowsProcessed;
    return Succeed(area);
}

}  // namespace

extern "C" {

OCI_EXPORT int olog(OciLogonDataArea* logon, uint8_t* hostArea, const char* user, int userLength,
                    const char* password, int passwordLength, const char* connect, int connectLength,
                    uint32_t) {
    if (logon == nullptr) return Fail(nullptr, OciCode::NotLoggedOn);
    // Cleared first, so that a logon failing at a later step leaves the area "not logged on".
    logon->client = nullptr;
    configuration = ReadConfiguration();
    if (int answer = TestAnswer("olog", logon)) return answer;
    // "user/password@service" in the user argument, or the three parts apart.
    std::string name = Argument(user, userLength), secret = Argument(password, passwordLength),
                service = Argument(connect, connectLength);
    // The last '@' and then the first '/' split the name, so a password may contain both:
    // "user/p@q/r@shop" gives the service shop, the user "user" and the password "p@q/r". A
    // service or password passed as its own argument turns the matching split off.
    size_t at = name.rfind('@');
    if (service.empty() && at != std::string::npos) service = name.substr(at + 1), name.erase(at);
    size_t slash = name.find('/');
    if (secret.empty() && slash != std::string::npos) secret = name.substr(slash + 1), name.erase(slash);
    // The service is resolved before the account, so an unknown service answers 12154 whatever the
    // password, and a wrong user or password answers 1017.
    auto found = configuration.services.find(Upper(service));
    if (found == configuration.services.end())
        return Fail(logon, 12154, "TNS:could not resolve service name");
    auto account = found->second.passwords.find(Upper(name));
    if (account == found->second.passwords.end() || account->second != secret)
        return Fail(logon, OciCode::LogonDenied);
    auto session = std::make_unique<Session>();
    // Opened without SQLITE_OPEN_CREATE, so a missing database file fails the logon and no empty
    // one is made. The unique_ptr closes the connection on each of these failures.
    if (sqlite3_open_v2(found->second.database.c_str(), &session->database, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK ||
        !RegisterFunctions(session->database) || !PrepareCatalog(session->database, found->second))
        return Fail(logon, 12154, "the service's database cannot be opened");
    if (hostArea != nullptr) std::memset(hostArea, 0, kOciHostDataAreaSize);
    // From here the logon data area owns the session, until ologof deletes it.
    logon->client = session.release();
    return Succeed(logon);
}

OCI_EXPORT int ologof(OciLogonDataArea* logon) {
    Session* session = SessionOf(logon);
    if (session == nullptr) return Fail(logon, OciCode::NotLoggedOn);
    // Logging off keeps pending changes: they are committed before the connection closes, which
    // would otherwise roll them back.
    if (session->InTransaction()) sqlite3_exec(session->database, "COMMIT", nullptr, nullptr, nullptr);
    // This destroys the logon's cursors as well, so their data areas must not be used afterwards.
    delete session;
    logon->client = nullptr;
    return Succeed(logon);
}

// No blocking mode is kept: the entries finish at once and "would block" comes from TestAnswer
// alone. This call and the three that forward to it only check that the area is logged on.
OCI_EXPORT int onbset(OciLogonDataArea* logon) {
    return SessionOf(logon) ? Succeed(logon) : Fail(logon, OciCode::NotLoggedOn);
}
OCI_EXPORT int onbtst(OciLogonDataArea* logon) {
    return onbset(logon);
}
OCI_EXPORT int onbclr(OciLogonDataArea* logon) {
    return onbset(logon);
}
OCI_EXPORT int obreak(OciLogonDataArea* logon) {
    return onbset(logon);
}
OCI_EXPORT int orlon(OciLogonDataArea* logon, uint8_t*, const char*, int, const char*, int, int) {
    return Fail(logon, 3001, "unimplemented feature");
}

OCI_EXPORT int oopen(OciCursorDataArea* cursor, OciLogonDataArea* logon, const char*, int, int, const char*,
                     int) {
    if (int answer = TestAnswer("oopen", cursor)) return answer;
    Session* session = SessionOf(logon);
    if (session == nullptr) return Fail(cursor, OciCode::NotLoggedOn);
    // Clears whatever the area held before, so the client slot has to be filled after this.
    std::memset(cursor, 0, sizeof *cursor);
    session->cursors.push_back(std::make_unique<Cursor>());
    session->cursors.back()->session = session;
    cursor->client = session->cursors.back().get();
    return Succeed(cursor);
}

OCI_EXPORT int oclose(OciCursorDataArea* cursor) {
    Cursor* open = CursorOf(cursor);
    if (open == nullptr) return Fail(cursor, 1001, "invalid cursor");
    auto& cursors = open->session->cursors;
    // Removing the cursor from its session destroys it and finalizes its statement. The search
    // finds it because oopen put each cursor into this vector.
    cursors.erase(
        std::find_if(cursors.begin(), cursors.end(), [&](const auto& c) { return c.get() == open; }));
    cursor->client = nullptr;
    return Succeed(cursor);
}

OCI_EXPORT int oparse(OciCursorDataArea* cursor, const char* text, int32_t length, int, uint32_t) {
    if (int answer = TestAnswer("oparse", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    if (open == nullptr) return Fail(cursor, 1001, "invalid cursor");
    // The old statement, defines and flags go before the new text is looked at. After a failed
    // parse the cursor therefore has no statement, and callers must define and bind again after
    // each parse.
    sqlite3_finalize(open->statement);
    open->statement = nullptr;
    open->defines.clear();
    open->finished = false;
    open->sessionStatement = false;
    cursor->rowsProcessed = 0;
    cursor->functionType = 0;
    const std::string statement = Argument(text, length);
    if (HasOuterJoinOperator(statement))
        return Fail(cursor, 3001, "unimplemented feature: the outer join operator (+)");
    // SQLite has no such statement, so it is accepted here and Execute answers success without
    // running anything.
    if (StartsWithNoCase(statement, "ALTER SESSION")) {
        open->sessionStatement = true;
        return Succeed(cursor);
    }
    const char* rest = nullptr;
    if (sqlite3_prepare_v2(open->session->database, statement.c_str(), -1, &open->statement, &rest) !=
        SQLITE_OK)
        return SqliteFailure(cursor, open->session->database);
    // Text holding only blanks or comments prepares without error but yields no statement.
    if (open->statement == nullptr) return Fail(cursor, 900, "invalid SQL statement");
    // A statement with result columns counts as a query; Execute relies on this to leave the
    // stepping to the fetch.
    cursor->functionType = sqlite3_column_count(open->statement) > 0 ? kOciQueryFunctionType : 0;
    return Succeed(cursor);
}

OCI_EXPORT int obndrv(OciCursorDataArea* cursor, const char* name, int nameLength, uint8_t* value,
                      int valueLength, int type, int, int16_t*, const char*, int, int) {
    if (int answer = TestAnswer("obndrv", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    if (open == nullptr || open->statement == nullptr) return Fail(cursor, 1001, "invalid cursor");
    // The marker must include its colon, as in ":id", because SQLite looks parameters up by their
    // full spelling.
    const std::string marker = Argument(name, nameLength);
    int index = sqlite3_bind_parameter_index(open->statement, marker.c_str());
    if (index == 0) return Fail(cursor, 1036, "illegal variable name/number");
    int result;
    if (type == OciType::LongVarchar || type == OciType::LongVarRaw) {
        // The long types carry their byte count in the first four bytes, so valueLength is not
        // used for them. SQLITE_TRANSIENT copies the value: later changes to the caller's buffer
        // do not reach the statement.
        uint32_t bytes = 0;
        std::memcpy(&bytes, value, 4);
        result = type == OciType::LongVarRaw
                     ? sqlite3_bind_blob(open->statement, index, value + 4, static_cast<int>(bytes),
                                         SQLITE_TRANSIENT)
                     : sqlite3_bind_text(open->statement, index, reinterpret_cast<const char*>(value + 4),
                                         static_cast<int>(bytes), SQLITE_TRANSIENT);
    } else {
        const char* characters = reinterpret_cast<const char*>(value);
        // Stops at a NUL or at valueLength, whichever comes first, so the value need not be
        // terminated.
        int bytes =
            static_cast<int>(strnlen(characters, valueLength > 0 ? static_cast<size_t>(valueLength) : 0));
        result = sqlite3_bind_text(open->statement, index, characters, bytes, SQLITE_TRANSIENT);
    }
    return result == SQLITE_OK ? Succeed(cursor) : SqliteFailure(cursor, open->session->database);
}

OCI_EXPORT int odescr(OciCursorDataArea* cursor, int position, int32_t* size, int16_t* type, char* name,
                      int32_t* nameLength, int32_t* displaySize, int16_t* precision, int16_t* scale,
                      int16_t* nullsAllowed) {
    if (int answer = TestAnswer("odescr", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    // Position count + 1 answers 1007, which lets a caller describe columns upwards until the
    // select list ends.
    if (open == nullptr || open->statement == nullptr || position < 1 ||
        position > sqlite3_column_count(open->statement))
        return Fail(cursor, OciCode::NotInSelectList);
    // Null for an expression such as count(*), which is then described as a Varchar2 of 4000
    // bytes.
    const char* declared = sqlite3_column_decltype(open->statement, position - 1);
    const int16_t internal = InternalType(TypeName(declared));
    int32_t bytes = DeclaredSize(declared);
    if (bytes == 0) bytes = internal == OciType::Number ? 22 : internal == OciType::Date ? 7 : 4000;
    const char* columnName = sqlite3_column_name(open->statement, position - 1);
    // A size of 0 marks the long types, for which no fixed size is reported.
    if (size) *size = internal == OciType::Long || internal == OciType::LongRaw ? 0 : bytes;
    if (type) *type = internal;
    // nameLength goes in as the buffer's room and comes out as the number of bytes copied; no
    // terminating NUL is added.
    if (name && nameLength && *nameLength > 0) {
        int32_t n = static_cast<int32_t>(strnlen(columnName, static_cast<size_t>(*nameLength)));
        std::memcpy(name, columnName, static_cast<size_t>(n));
        *nameLength = n;
    }
    if (displaySize) *displaySize = internal == OciType::Number ? 40 : bytes;
    if (precision) *precision = 0;
    if (scale) *scale = 0;
    if (nullsAllowed) *nullsAllowed = 1;
    return Succeed(cursor);
}

OCI_EXPORT int odefin(OciCursorDataArea* cursor, int position, uint8_t* buffer, int bufferLength, int type,
                      int, int16_t* indicator, const char*, int, int, uint16_t* returnedLength,
                      uint16_t* returnCode) {
    if (int answer = TestAnswer("odefin", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    if (open == nullptr || open->statement == nullptr || position < 1 ||
        position > sqlite3_column_count(open->statement))
        return Fail(cursor, OciCode::NotInSelectList);
    // A long buffer's room stands in its length prefix when it is defined.
    if (type == OciType::LongVarchar || type == OciType::LongVarRaw) {
        // Room 1000 in the prefix means 1000 data bytes, so the buffer itself has to hold 1004.
        // The bufferLength argument is ignored for these types.
        uint32_t room = 0;
        std::memcpy(&room, buffer, 4);
        bufferLength = static_cast<int>(room);
    }
    // Only the pointers are stored and nothing is written until a fetch. Defining a position again
    // replaces its earlier entry.
    open->defines[position] = Define{buffer, bufferLength, type, indicator, returnedLength, returnCode};
    return Succeed(cursor);
}

// Shared by oexec and oexfet, which ask TestAnswer under their own names; asking here as well
// would use up a second busy count.
static int Execute(OciCursorDataArea* cursor) {
    Cursor* open = CursorOf(cursor);
    if (open == nullptr) return Fail(cursor, 1001, "invalid cursor");
    if (open->sessionStatement) return Succeed(cursor);
    if (open->statement == nullptr) return Fail(cursor, 900, "invalid SQL statement");
    // Rewinds the statement for another run; SQLite keeps the bound values across a reset.
    sqlite3_reset(open->statement);
    open->finished = false;
    cursor->rowsProcessed = 0;
    // A query is only made ready here: its first row is read by Step, so errors that arise while
    // running it appear at the fetch.
    if (cursor->functionType == kOciQueryFunctionType) return Succeed(cursor);
    Session* session = open->session;
    // Changes wait for a commit, as on the server.
    if (!session->InTransaction() && !sqlite3_stmt_readonly(open->statement))
        sqlite3_exec(session->database, "BEGIN", nullptr, nullptr, nullptr);
    int result = sqlite3_step(open->statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW) return SqliteFailure(cursor, session->database);
    cursor->rowsProcessed = static_cast<uint32_t>(sqlite3_changes(session->database));
    return Succeed(cursor);
}

OCI_EXPORT int oexec(OciCursorDataArea* cursor) {
    if (int answer = TestAnswer("oexec", cursor)) return answer;
    return Execute(cursor);
}

OCI_EXPORT int ofetch(OciCursorDataArea* cursor) {
    if (int answer = TestAnswer("ofetch", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    if (open == nullptr || open->statement == nullptr) return Fail(cursor, 1002, "fetch out of sequence");
    return Step(cursor, open);
}

OCI_EXPORT int oexfet(OciCursorDataArea* cursor, uint32_t, int, int) {
    if (int answer = TestAnswer("oexfet", cursor)) return answer;
    Cursor* open = CursorOf(cursor);
    // A cursor holding ALTER SESSION has no statement and is turned away here, although oexec
    // accepts it.
    if (open == nullptr || open->statement == nullptr) return Fail(cursor, 1002, "fetch out of sequence");
    int result = Execute(cursor);
    // Step runs only after a successful execution, so an empty result answers 1403 from this call
    // already.
    return result != 0 ? result : Step(cursor, open);
}

// The entry name selects the configured test answer, so ocom and orol can be made to fail
// independently.
static int EndTransaction(OciLogonDataArea* logon, const char* entry, const char* statement) {
    if (int answer = TestAnswer(entry, logon)) return answer;
    Session* session = SessionOf(logon);
    if (session == nullptr) return Fail(logon, OciCode::NotLoggedOn);
    // SQLite reports an error for COMMIT or ROLLBACK without a transaction, so with nothing
    // pending the statement is skipped and the call succeeds.
    if (session->InTransaction() &&
        sqlite3_exec(session->database, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
        return SqliteFailure(logon, session->database);
    return Succeed(logon);
}

OCI_EXPORT int ocom(OciLogonDataArea* logon) {
    return EndTransaction(logon, "ocom", "COMMIT");
}
OCI_EXPORT int orol(OciLogonDataArea* logon) {
    return EndTransaction(logon, "orol", "ROLLBACK");
}

OCI_EXPORT int oerhms(OciLogonDataArea*, int16_t returnCode, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // The messages are kept under the positive code that Fail leaves in returnCode, and are shared
    // by the whole process: the latest message of a code wins, whichever logon caused it.
    auto found = lastMessages.find(returnCode);
    std::string message;
    if (found != lastMessages.end()) {
        message = found->second;
    } else {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", returnCode);
        message = prefix + std::string(StandardText(returnCode));
    }
    message += '\n';
    // One byte is reserved for the NUL, and longer messages are cut. The result counts the copied
    // characters without the NUL, so a size of 1 gives an empty text and 0.
    size_t n = std::min(message.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

}  // extern "C"
