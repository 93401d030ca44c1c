// Our stand-in for the DAL client library: its one entry point over SQLite. It interprets the scripts the
// DAL data source sends: the session set-up, DBMS and database open, close and use, the describe scripts,
// $maxrows, COMMIT and ROLLBACK, and SQL printed with PRINTALL or the SELECT generator's skip loop; it names
// the columns of a query's result and counts the rows a change met. Items are typed from the declared column
// types (packed decimal for DECIMAL, dates, times, timestamps) and long values are delivered in pieces.
//
// Configuration (one statement a line, '#' starts a comment; paths relative to the configuration folder):
//   host NAME         account HOST USER PASSWORD         dbms HOST BRAND USER PASSWORD
//   database HOST BRAND NAME PATH OWNER

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dal/DalInterface.h"

namespace {

constexpr int32_t UnknownDatabase = -10107;

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return Upper(a) == Upper(b);
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct DatabaseEntry {
    std::string name;
    std::string path;
    std::string owner;
};

struct Brand {
    std::string user;
    std::string password;
    std::vector<DatabaseEntry> databases;
};

struct Host {
    std::map<std::string, std::string> passwords;  // by upper-case user
    std::map<std::string, Brand> brands;           // by upper-case brand, in name order
    // Names as the file spells them and in its order, for describe dbms; the keys of brands are
    // upper-case and sorted.
    std::vector<std::string> brandNames;
};

// Names become upper-case keys, while passwords are kept as written. A file that cannot be opened
// yields no hosts, so a logon then fails with an unknown host.
std::map<std::string, Host> ReadConfiguration() {
    std::map<std::string, Host> hosts;
    const char* configured = std::getenv("VESSA_CONFIG_DIR");
    std::string folder = configured && *configured ? configured : "/etc/vessa3";
    if (folder.back() != '/') folder += '/';
    std::ifstream file(folder + kDalConfigurationFile);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword, host;
        words >> keyword >> host;
        // Creates the host on first mention, so account, dbms and database lines work without an
        // earlier host line.
        Host& entry = hosts[Upper(host)];
        if (keyword == "account") {
            std::string user, password;
            words >> user >> password;
            entry.passwords[Upper(user)] = password;
        } else if (keyword == "dbms") {
            std::string brand;
            words >> brand;
            Brand& added = entry.brands[Upper(brand)];
            words >> added.user >> added.password;
            entry.brandNames.push_back(brand);
        } else if (keyword == "database") {
            std::string brand;
            DatabaseEntry database;
            words >> brand >> database.name >> database.path >> database.owner;
            if (!database.path.empty() && database.path[0] != '/') database.path = folder + database.path;
            entry.brands[Upper(brand)].databases.push_back(database);
        } else if (keyword != "host") {
            hosts.erase(Upper(host));
        }
    }
    return hosts;
}

struct Item {
    int16_t type = 12;
    int16_t scale = 0;
    bool null = false;
    bool endsRow = false;
    std::string bytes;
};
using Row = std::vector<Item>;

// The state of one logon. Submit gathers text in pending, RunPending interprets it, a query fills
// result, Print copies rows from result to output, and GetItem empties output from the front. One
// result is held at a time, and a new one replaces it.
struct Session {
    std::string host;
    Host configuration;
    std::string brand;  // the open DBMS; empty when none
    sqlite3* database = nullptr;
    std::string owner;
    std::string pending;
    std::deque<Item> output;
    // Has to return to 0 whenever the front item is removed, or the next value would start in its
    // middle.
    size_t delivered = 0;  // bytes of the front item already handed out
    std::vector<Row> result;
    std::vector<std::string> columnNames;  // of a query's result; none for a describe script's
    bool printed = true;
    int64_t maximumRows = 0;    // 0: no limit
    int32_t affectedRows = -1;  // of the last statement run; -1 for a query
    int32_t sqlCode = 0;
    bool continueOnError = false;
    int32_t errorNumber = 0;
    std::string message;
    std::string detail;
    // sqlite3_close accepts null, so a session without a database needs no check. Closing inside a
    // transaction rolls it back.
    ~Session() { sqlite3_close(database); }
};

std::map<int32_t, std::unique_ptr<Session>> sessions;
int32_t nextSession = 1;
// The error of a logon that made no session.
int32_t logonErrorNumber = 0;
std::string logonErrorMessage;

Session* Find(int32_t handle) {
    auto found = sessions.find(handle);
    return found != sessions.end() ? found->second.get() : nullptr;
}

// Raised by a failing statement; ends the script unless errors are switched to continue.
struct ScriptError {
    int32_t number;
    std::string message;
};

// Callers count on not returning from here, and a prepared statement has to be finalized before
// the call, since the exception would skip that.
void Raise(int32_t number, const std::string& message) {
    throw ScriptError{number, message};
}

// The text inside the first pair of double quotes at or after from; from moves past it.
std::string QuotedValue(const std::string& text, size_t& from) {
    // The moving position lets two calls in a row read two values: from user "ann" password "pw"
    // they return ann, then pw. A quote inside a value cannot be escaped.
    size_t open = text.find('"', from);
    size_t close = open == std::string::npos ? std::string::npos : text.find('"', open + 1);
    if (close == std::string::npos) Raise(-201, "a quoted value is missing");
    from = close + 1;
    return text.substr(open + 1, close - open - 1);
}

Item TextItem(const std::string& text) {
    Item item;
    item.bytes = text;
    return item;
}

// A decimal number's text as packed decimal of the digits the declared precision gives (made odd).
Item PackedItem(double value, int precision, int scale) {
    // An undeclared precision counts as 15. An odd number of digits plus the half-byte sign fills
    // whole bytes: precision 4 becomes 5, which makes 3 bytes.
    if (precision <= 0) precision = 15;
    if (precision % 2 == 0) ++precision;
    char digits[64];
    // Scaling first makes a whole number, so no point enters the digits: -12.5 with precision 5
    // and scale 1 prints as 00125.
    std::snprintf(digits, sizeof digits, "%0*.0f", precision, std::fabs(value) * std::pow(10.0, scale));
    std::string text = digits;
    if (static_cast<int>(text.size()) > precision)
        text = text.substr(text.size() - static_cast<size_t>(precision));
    text.push_back(value < 0 ? static_cast<char>(0xD) : static_cast<char>(0xC));
    Item item;
    item.type = 10;
    item.scale = static_cast<int16_t>(scale);
    // Two digits go to a byte, and the last digit shares its byte with the sign, C or D for
    // negative: -12.5 ends as 00 12 5D.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        uint8_t high = static_cast<uint8_t>(text[i] - '0');
        uint8_t low = i + 1 == text.size() - 1 ? static_cast<uint8_t>(text[i + 1])
                                               : static_cast<uint8_t>(text[i + 1] - '0');
        item.bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return item;
}

// Fields the text lacks stay 0, so a timestamp with only a date gets midnight. The year goes out
// low byte first: 2024 is 0x07E8, and the date 2024-03-05 becomes E8 07 03 05. A timestamp runs
// from a zero byte and the second up to the year.
Item DateTimeItem(int16_t type, const char* text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (type == 7)
        std::sscanf(text, "%d:%d:%d", &hour, &minute, &second);
    else
        std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    Item item;
    item.type = type;
    auto byte = [](int value) { return static_cast<char>(static_cast<uint8_t>(value)); };
    if (type == 6) item.bytes = {byte(year & 0xFF), byte(year >> 8), byte(month), byte(day)};
    if (type == 7) item.bytes = {byte(hour), byte(minute), byte(second)};
    if (type == 8)
        item.bytes = {0,         byte(second), byte(minute),      byte(hour),
                      byte(day), byte(month),  byte(year & 0xFF), byte(year >> 8)};
    return item;
}

// A column value as the item its declared type makes (integers and texts print as characters).
Item ValueItem(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        Item item;
        item.null = true;
        return item;
    }
    // Null for an expression such as count(*), which then goes out as text, or as a double when
    // its value is floating-point.
    const char* declared = sqlite3_column_decltype(statement, column);
    const std::string type = Upper(declared ? declared : "");
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (type.rfind("DECIMAL", 0) == 0 || type.rfind("NUMERIC", 0) == 0) {
        // An empty text comes as a packed item of no bytes.
        if (text != nullptr && *text == '\0') {
            Item item;
            item.type = 10;
            return item;
        }
        int precision = 0, scale = 0;
        // DECIMAL(9,2) gives 9 and 2. Without a parenthesis npos + 1 wraps to 0, the scan starts
        // at the type's name and reads nothing, and PackedItem gets a precision of 0, which it
        // takes as 15.
        std::sscanf(type.c_str() + type.find_first_of("(") + 1, "%d,%d", &precision, &scale);
        return PackedItem(sqlite3_column_double(statement, column), precision, scale);
    }
    if (type == "DATE") return DateTimeItem(6, text);
    if (type == "TIME") return DateTimeItem(7, text);
    if (type == "TIMESTAMP" || type == "DATETIME") return DateTimeItem(8, text);
    if (type == "REAL" || type == "DOUBLE" || type == "FLOAT" ||
        (declared == nullptr && sqlite3_column_type(statement, column) == SQLITE_FLOAT)) {
        Item item;
        item.type = 5;
        double value = sqlite3_column_double(statement, column);
        item.bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
        return item;
    }
    if (type == "BLOB") {
        Item item;
        item.type = 13;
        item.bytes.assign(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                          static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        return item;
    }
    return TextItem(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))));
}

void SetResult(Session& session, std::vector<Row> rows, std::vector<std::string> columnNames = {}) {
    session.result = std::move(rows);
    session.columnNames = std::move(columnNames);
    session.printed = false;
}

void RequireDatabase(Session& session) {
    if (session.database == nullptr) Raise(-10103, "no database is open");
}

// Outside a transaction every statement has been committed already: nothing to end. A commit the database
// refuses (a deferred constraint broken) fails, and the transaction's work is gone, as on the server.
void EndTransaction(Session& session, const std::string& statement) {
    if (session.database == nullptr || sqlite3_get_autocommit(session.database) != 0) return;
    if (sqlite3_exec(session.database, statement.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return;
    // Copied before the rollback, which would overwrite the connection's error text. A refused
    // COMMIT can leave the transaction open, hence the second autocommit test.
    const std::string failure = sqlite3_errmsg(session.database);
    if (sqlite3_get_autocommit(session.database) == 0)
        sqlite3_exec(session.database, "ROLLBACK", nullptr, nullptr, nullptr);
    Raise(-10200, failure);
}

// Rows and names gather in local lists, so a failure half-way leaves the session's earlier result
// untouched. A statement with result columns counts as a query even when it yields no row.
void Query(Session& session, const std::string& sql) {
    RequireDatabase(session);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(session.database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        Raise(-10200, sqlite3_errmsg(session.database));
    std::vector<Row> rows;
    std::vector<std::string> names;
    for (int column = 0; column < sqlite3_column_count(statement); ++column)
        names.emplace_back(sqlite3_column_name(statement, column));
    // The change counter of the connection, since sqlite3_changes keeps the last change across other
    // statements.
    const int64_t changesBefore = sqlite3_total_changes64(session.database);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        Row row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column)
            row.push_back(ValueItem(statement, column));
        rows.push_back(std::move(row));
    }
    const bool query = sqlite3_column_count(statement) > 0;
    // The error text is read before finalize and raised after it, so the statement is released on
    // failure too; a live one would keep sqlite3_close from closing the connection.
    std::string failure = result == SQLITE_DONE ? std::string() : sqlite3_errmsg(session.database);
    sqlite3_finalize(statement);
    if (!failure.empty()) Raise(-10200, failure);
    // The difference is this statement's work: 120 before and 123 after gives 3. An UPDATE that
    // matches nothing gives 0, not -1.
    session.affectedRows =
        query ? -1 : static_cast<int32_t>(sqlite3_total_changes64(session.database) - changesBefore);
    if (query) SetResult(session, std::move(rows), std::move(names));
}

// $maxrows limits the rows fetched, and so counts the rows a program skips before it prints.
void Print(Session& session, size_t firstRow) {
    for (size_t i = firstRow; i < session.result.size(); ++i) {
        // The limit is compared with the index in the whole result: with maximumRows 10 and
        // firstRow 5, indexes 5 to 9 are queued, five rows.
        if (session.maximumRows > 0 && static_cast<int64_t>(i) >= session.maximumRows) break;
        for (const Item& item : session.result[i]) session.output.push_back(item);
        if (!session.result[i].empty()) session.output.back().endsRow = true;
    }
    session.printed = true;
}

// The owner prefix of a table name ("owner.table") is dropped.
std::string BareName(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

void DescribeTables(Session& session) {
    RequireDatabase(session);
    sqlite3_stmt* statement = nullptr;
    // The escaped underscore is meant literally; unescaped it would match any character and also
    // leave out a user's table called sqliteX.
    sqlite3_prepare_v2(session.database,
                       "SELECT name, type FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                       "ORDER BY rowid",
                       -1, &statement, nullptr);
    std::vector<Row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        const char* code = type == "table" ? "T" : type == "view" ? "V" : "I";
        // The owner goes in front of the name; BareName takes it off again when the name comes
        // back in describe columns of.
        rows.push_back({TextItem(session.owner + "." + name), TextItem(code), TextItem(session.owner)});
    }
    sqlite3_finalize(statement);
    SetResult(session, std::move(rows));
}

// The type number that describe columns of reports, which can differ from that of the delivered
// items: an INTEGER column is described as 3, while ValueItem sends its values as text of type 12.
int DalTypeOf(const std::string& declared) {
    const std::string type = Upper(declared);
    if (type.rfind("DECIMAL", 0) == 0 || type.rfind("NUMERIC", 0) == 0) return 10;
    if (type == "DATE") return 6;
    if (type == "TIME") return 7;
    if (type == "TIMESTAMP" || type == "DATETIME") return 8;
    if (type == "INTEGER" || type == "INT") return 3;
    if (type == "SMALLINT") return 2;
    if (type == "REAL" || type == "DOUBLE" || type == "FLOAT") return 5;
    if (type == "BLOB") return 13;
    return 12;
}

void DescribeColumns(Session& session, const std::string& table) {
    RequireDatabase(session);
    const std::string name = BareName(table);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(session.database, "SELECT name, type, \"notnull\" FROM pragma_table_info(?)", -1,
                       &statement, nullptr);
    sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<Row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const std::string declared = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        // atoi stops at the comma or parenthesis: VARCHAR(40) gives 40, DECIMAL(9,2) gives 9, and
        // a type without a size gives 0.
        const char* open = std::strchr(declared.c_str(), '(');
        const std::string size = open ? std::to_string(std::atoi(open + 1)) : "0";
        rows.push_back({TextItem(name), TextItem(session.owner), TextItem(column),
                        TextItem(std::to_string(DalTypeOf(declared.substr(0, declared.find('('))))),
                        TextItem(size), TextItem(size),
                        TextItem(sqlite3_column_int(statement, 2) ? "N" : "Y")});
    }
    sqlite3_finalize(statement);
    if (rows.empty()) Raise(-10210, "no such table: " + table);
    SetResult(session, std::move(rows));
}

Brand* OpenBrand(Session& session) {
    auto found = session.configuration.brands.find(Upper(session.brand));
    return session.brand.empty() || found == session.configuration.brands.end() ? nullptr : &found->second;
}

// Opens a database of the open DBMS; false when the DBMS has none of that name.
bool OpenDatabase(Session& session, const std::string& name) {
    Brand* brand = OpenBrand(session);
    if (brand == nullptr) Raise(-10104, "no DBMS is open");
    for (const DatabaseEntry& entry : brand->databases) {
        if (!EqualNoCase(entry.name, name)) continue;
        sqlite3* database = nullptr;
        // Without the create flag a missing file is an error and not a new, empty database. SQLite
        // can hand back a connection even when opening fails, and it has to be closed.
        if (sqlite3_open_v2(entry.path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(database);
            Raise(-10105, "the database cannot be opened");
        }
        // The earlier database is closed only now, so a failed open leaves the session on the one
        // it had.
        sqlite3_close(session.database);
        session.database = database;
        session.owner = entry.owner;
        return true;
    }
    return false;
}

void RunScript(Session& session, const std::string& script);

// The position of the first character outside quoted text and braces at or after from that ends (';' for a
// statement, '}' for a block), or the script's size. A quote of the other kind inside a quoted literal is
// part of the literal.
size_t EndOutsideQuotes(const std::string& script, size_t from, char ends) {
    // Braces count only outside quotes. In 'it''s; ok'; the doubled quote closes the literal and
    // opens it again at once, so the first semicolon is skipped and the second one ends the
    // statement.
    int depth = 0;
    char quote = 0;
    for (size_t i = from; i < script.size(); ++i) {
        const char c = script[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        // Tested before the depth changes, so the brace that closes the block is returned instead
        // of being counted.
        if (c == ends && depth == 0) return i;
        if (c == '{') ++depth;
        if (c == '}') --depth;
    }
    return script.size();
}

size_t StatementEnd(const std::string& script, size_t from) {
    return EndOutsideQuotes(script, from, ';');
}

// Understands $sqlcode compared with a number by == or !=, and $true. Another text counts as
// false, so the body of its if is skipped.
bool Condition(Session& session, const std::string& condition) {
    int32_t value = 0;
    if (std::sscanf(condition.c_str(), " $sqlcode == %d", &value) == 1) return session.sqlCode == value;
    if (std::sscanf(condition.c_str(), " $sqlcode != %d", &value) == 1) return session.sqlCode != value;
    return EqualNoCase(Trim(condition), "$true");
}

bool StartsWith(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The opening words pick the action, so the order of the tests matters: open database and close
// database come before open and close, which would match them too. What no test takes goes to
// SQLite. loopStart carries the number of an INTEGER statement to the WHILE after it.
void RunStatement(Session& session, const std::string& statement, int64_t& loopStart) {
    if (statement.empty() || StartsWith(statement, "printctl") || StartsWith(statement, "$datefmt") ||
        StartsWith(statement, "$timefmt") || StartsWith(statement, "$tsfmt"))
        return;
    if (StartsWith(statement, "$maxrows")) {
        // The limit outlives the script and holds for the session until another $maxrows. $NULL
        // becomes 0, which Print takes as no limit.
        const std::string value = Trim(statement.substr(statement.find('=') + 1));
        session.maximumRows = EqualNoCase(value, "$NULL") ? 0 : std::atoll(value.c_str());
    } else if (StartsWith(statement, "$sqlcode")) {
        session.sqlCode = std::atoi(statement.c_str() + statement.find('=') + 1);
    } else if (StartsWith(statement, "errorctl")) {
        session.continueOnError = std::atoi(statement.c_str() + 8) != 0;
    } else if (StartsWith(statement, "error ")) {
        // Raises an earlier failure again, so a script running with errors switched to continue
        // can still end as failed. At 0 it does nothing.
        if (session.sqlCode != 0) Raise(session.sqlCode, session.message);
    } else if (StartsWith(statement, "open database")) {
        size_t at = 13;
        const std::string name = QuotedValue(statement, at);
        if (!OpenDatabase(session, name)) Raise(UnknownDatabase, "no such database: " + name);
    } else if (StartsWith(statement, "use database")) {
        size_t at = 12;
        const std::string name = QuotedValue(statement, at);
        if (!OpenDatabase(session, name)) Raise(UnknownDatabase, "no such database: " + name);
    } else if (StartsWith(statement, "open ")) {
        std::istringstream words(statement.substr(5));
        std::string brand;
        words >> brand;
        size_t at = statement.find(" user ");
        const std::string user = at == std::string::npos ? std::string() : QuotedValue(statement, at);
        const std::string password = at == std::string::npos ? std::string() : QuotedValue(statement, at);
        auto found = session.configuration.brands.find(Upper(brand));
        if (found == session.configuration.brands.end()) Raise(-10101, "no such DBMS: " + brand);
        if (!EqualNoCase(found->second.user, user) || found->second.password != password)
            Raise(-10102, "the DBMS refused the login");
        session.brand = brand;
    } else if (StartsWith(statement, "close database")) {
        sqlite3_close(session.database);
        session.database = nullptr;
    } else if (StartsWith(statement, "close ")) {
        sqlite3_close(session.database);
        session.database = nullptr;
        session.brand.clear();
    } else if (StartsWith(statement, "describe dbms")) {
        std::vector<Row> rows;
        for (const std::string& brand : session.configuration.brandNames) rows.push_back({TextItem(brand)});
        SetResult(session, std::move(rows));
    } else if (StartsWith(statement, "describe databases")) {
        Brand* brand = OpenBrand(session);
        if (brand == nullptr) Raise(-10104, "no DBMS is open");
        std::vector<Row> rows;
        for (const DatabaseEntry& entry : brand->databases) rows.push_back({TextItem(entry.name)});
        SetResult(session, std::move(rows));
    } else if (StartsWith(statement, "describe tables")) {
        DescribeTables(session);
    } else if (StartsWith(statement, "describe columns of")) {
        DescribeColumns(session, Trim(statement.substr(19)));
    } else if (StartsWith(statement, "printall")) {
        Print(session, 0);
    } else if (StartsWith(statement, "for each print")) {
        Print(session, 0);
    } else if (StartsWith(statement, "INTEGER")) {
        size_t n = statement.find("n =");
        // The script counts rows from 1: n = 6 makes WHILE print from index 5. Without n the start
        // is the first row.
        loopStart = n == std::string::npos ? 1 : std::atoll(statement.c_str() + n + 3);
    } else if (StartsWith(statement, "WHILE")) {
        // The loop is not interpreted: its braces keep the body within this one statement, and
        // Print does the skipping. max keeps a start below 1 from becoming a huge unsigned index.
        Print(session, static_cast<size_t>(std::max<int64_t>(loopStart, 1) - 1));
    } else if (EqualNoCase(statement, "COMMIT") || EqualNoCase(statement, "ROLLBACK")) {
        EndTransaction(session, statement);
    } else {
        Query(session, statement);
    }
}

void RunScript(Session& session, const std::string& script) {
    // Local to each call, so a start row set inside the block of an if is not seen by a WHILE
    // outside it.
    int64_t loopStart = 1;
    size_t at = 0;
    while (at < script.size()) {
        std::string statement = Trim(script.substr(at, StatementEnd(script, at) - at));
        size_t next = StatementEnd(script, at) + 1;
        if (statement.empty()) {
            at = next;
            continue;
        }
        if (StartsWith(statement, "if") && statement.size() > 2 &&
            (statement[2] == ' ' || statement[2] == '(')) {
            // if (condition) { statements } or if (condition) statement;
            const size_t start = script.find_first_not_of(" \t\r\n", at);
            const size_t open = script.find('(', start), close = script.find(')', open);
            const size_t brace = script.find_first_not_of(" \t\r\n", close + 1);
            std::string body;
            if (brace != std::string::npos && script[brace] == '{') {
                const size_t end = EndOutsideQuotes(script, brace + 1, '}');
                body = script.substr(brace + 1, end - brace - 1);
                // Reading goes on right behind the brace: in if ($true) { a; } b; the next
                // statement is b.
                next = end == script.size() ? end : end + 1;
            } else {
                body = script.substr(close + 1, StatementEnd(script, close + 1) - close - 1);
            }
            // Called outside the try: the inner call has already recorded a failure and decided
            // whether to go on, so what it throws ends this script too. The if leaves $sqlcode
            // unchanged for its body.
            if (Condition(session, script.substr(open + 1, close - open - 1))) RunScript(session, body);
            at = next;
            continue;
        }
        try {
            RunStatement(session, statement, loopStart);
            session.sqlCode = 0;
        } catch (const ScriptError& error) {
            session.sqlCode = error.number;
            session.errorNumber = error.number;
            session.message = error.message;
            session.detail = statement;
            // Continue mode passes over an ordinary failure, but an error statement has to end the
            // script there too, or it would have no effect.
            if (!session.continueOnError || StartsWith(statement, "error ")) throw;
        }
        at = next;
    }
}

int16_t RunPending(Session& session) {
    const std::string script = session.pending;
    session.pending.clear();
    session.output.clear();
    session.delivered = 0;
    // Error mode, column names and row count start afresh for each script, while the open
    // database, $maxrows and $sqlcode carry over.
    session.continueOnError = false;
    session.columnNames.clear();
    session.affectedRows = -1;
    try {
        RunScript(session, script);
        if (!session.printed) Print(session, 0);  // a bare query prints its rows
    } catch (const ScriptError&) {
        return DalStatus::Failed;
    }
    return DalStatus::Success;
}

int16_t GetItem(Session& session, DalParameterBlock& block) {
    if (session.output.empty()) return DalStatus::NoMoreData;
    const Item& item = session.output.front();
    const int16_t rowFlag = item.endsRow ? kDalLastItemOfRow : 0;
    block.dataType = item.type;
    block.scale = item.scale;
    // NULL is told by the status Ready; an empty text comes as Success with length 0, so the two
    // stay apart.
    if (item.null) {
        block.length = 0;
        block.argument = rowFlag;
        session.output.pop_front();
        return DalStatus::Ready;
    }
    // A null buffer or a length of 0 or less means capacity 0: a value with bytes then stays
    // queued and is reported as having more data, with type and scale filled in.
    const size_t capacity =
        block.buffer != nullptr && block.length > 0 ? static_cast<size_t>(block.length) : 0;
    const size_t left = item.bytes.size() - session.delivered;
    const size_t piece = std::min(capacity, left);
    if (piece > 0) std::memcpy(block.buffer, item.bytes.data() + session.delivered, piece);
    block.length = static_cast<int16_t>(piece);
    // A value of 100 bytes read with a capacity of 40 arrives as 40, 40 and 20; the first two
    // calls end here and keep the item, the third removes it.
    if (piece < left) {
        session.delivered += piece;
        block.argument = kDalMoreData;
        return DalStatus::Success;
    }
    block.argument = rowFlag;
    session.delivered = 0;
    session.output.pop_front();
    return DalStatus::Success;
}

int16_t GetItemName(const Session& session, DalParameterBlock& block) {
    // A negative number becomes 0, and 0 or a number past the last column gives NoMoreData, so a
    // caller can count up until then.
    const size_t column = static_cast<size_t>(std::max<int16_t>(block.itemNumber, 0));
    if (column < 1 || column > session.columnNames.size() || block.buffer == nullptr || block.length <= 0)
        return DalStatus::NoMoreData;
    const std::string& name = session.columnNames[column - 1];
    // One byte is kept for the NUL: CUSTOMER with a length of 5 becomes CUST, and 4 is returned.
    const size_t n = std::min(name.size(), static_cast<size_t>(block.length) - 1);
    std::memcpy(block.buffer, name.data(), n);
    static_cast<char*>(block.buffer)[n] = '\0';
    block.length = static_cast<int16_t>(n);
    return DalStatus::Success;
}

// The file is read at each logon, so a change to it reaches the next session, while open ones keep
// their copy. The password has to match in case, host and user need not.
int16_t OpenSession(DalParameterBlock& block) {
    const std::map<std::string, Host> hosts = ReadConfiguration();
    const std::string host = block.text1 ? block.text1 : "", user = block.text2 ? block.text2 : "",
                      password = block.text3 ? block.text3 : "";
    auto found = hosts.find(Upper(host));
    logonErrorNumber = -10001;
    if (found == hosts.end()) {
        logonErrorMessage = "no such host: " + host;
        return DalStatus::Failed;
    }
    auto account = found->second.passwords.find(Upper(user));
    if (account == found->second.passwords.end() || account->second != password) {
        logonErrorNumber = -10002;
        logonErrorMessage = "the host refused the login";
        return DalStatus::Failed;
    }
    auto session = std::make_unique<Session>();
    session->host = host;
    session->configuration = found->second;
    block.session = nextSession++;
    sessions[block.session] = std::move(session);
    logonErrorNumber = 0;
    return DalStatus::Success;
}

// Cuts the text to 255 bytes plus the NUL, to fit the interface's buffers; a null buffer is
// skipped.
void CopyText(char* buffer, const std::string& text) {
    if (buffer == nullptr) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(kDalErrorTextSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A null session stands for a failed logon, whose error is kept outside the sessions. Reading does
// not clear the error, so it can be repeated.
int16_t GetError(Session* session, DalParameterBlock& block) {
    const int32_t number = session ? session->errorNumber : logonErrorNumber;
    if (number == 0) return DalStatus::NoMoreData;
    block.valueA = number;
    block.valueB = 0;
    CopyText(block.text1, "");
    CopyText(block.text2, session ? session->detail : std::string());
    CopyText(block.text3, session ? session->message : logonErrorMessage);
    return DalStatus::Success;
}

// OpenSession has no session yet, and GetError has to work after a failed logon, so both come
// before an unknown handle is refused.
int16_t Answer(DalParameterBlock& block) {
    if (block.operation == DalOperation::OpenSession) return OpenSession(block);
    Session* session = Find(block.session);
    if (block.operation == DalOperation::GetError) return GetError(session, block);
    if (session == nullptr) return DalStatus::Failed;
    switch (block.operation) {
        case DalOperation::Cancel:
            session->pending.clear();
            session->output.clear();
            session->delivered = 0;
            return DalStatus::Success;
        case DalOperation::Submit: {
            const char* text = static_cast<const char*>(block.buffer);
            if (text == nullptr) return DalStatus::Failed;
            // Appends without a separator, so a script may arrive in pieces cut at any point;
            // nothing is interpreted before Run.
            session->pending.append(text,
                                    block.length < 0 ? std::strlen(text) : static_cast<size_t>(block.length));
            return DalStatus::Success;
        }
        case DalOperation::Run:
            return RunPending(*session);
        case DalOperation::GetStatus:
            return session->output.empty() ? DalStatus::NoMoreData : DalStatus::Success;
        case DalOperation::GetItem:
            return GetItem(*session, block);
        case DalOperation::GetItemName:
            return GetItemName(*session, block);
        case DalOperation::GetAffectedRows:
            block.valueA = session->affectedRows;
            return DalStatus::Success;
        case DalOperation::CloseSession:
            // Destroys the session, which closes its database; the pointer found above is dead
            // from here on.
            sessions.erase(block.session);
            return DalStatus::Success;
        default:
            return DalStatus::Failed;
    }
}

}  // namespace

// C linkage keeps the symbol exactly as kDalEntryName spells it for a lookup at run time, and the
// attribute exports it even where symbols are hidden by default. A null block is ignored.
extern "C" __attribute__((visibility("default"))) void CL1_Lib(DalParameterBlock* block) {
    if (block != nullptr) block->status = Answer(*block);
}
