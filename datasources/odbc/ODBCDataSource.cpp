/*
 * Runs SQL through the ODBC 2 call interface and turns result columns, catalog listings and errors
 * into the program's own records. Connect takes a connection from the shared pool or logs on,
 * reads what the driver says of itself and allocates the statement handles; executing, fetching
 * and listing then go through the main statement, while counts use a second handle where one is
 * available. Handles run asynchronously, so a call may answer that it is still executing and has
 * to be repeated. poolMutex guards the pool entries and cancelMutex_ the statement handle that
 * another thread may cancel. Values bound for a statement must outlive its execution, and errors
 * must be read before the handle that holds them is freed.
 */
#include "datasources/odbc/ODBCDataSource.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "datasources/format/LocaleDateFormat.h"
#include "datasources/format/ValueText.h"
#include "foundation/Log.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/RequestContext.h"

using namespace DataSourceStatus;

// Null until the first Connect creates it, and null again after DeleteODBCConnectionPool; code
// that walks the pool outside Connect has to test for that.
CODBCConnectionPool* ODBCConnectionPool = nullptr;

namespace {
// One environment handle shared by the data sources of the process. The constructor allocates it
// when it is still null, so a failed allocation is tried again by the next data source.
SQLHENV environment = SQL_NULL_HENV;

// Guards the pool: catalog loads connect and disconnect on worker threads beside the UI thread's data
// sources. Never held across a connect.
std::recursive_mutex poolMutex;

// A connect string of this length or more is not handed to the driver; Connect then reports
// CannotConnect as for a refused logon.
constexpr size_t ConnectStringLimit = 4000;
constexpr SQLUSMALLINT NameBufferSize = 64;

// SQL_NO_DATA and SQL_STILL_EXECUTING count as not succeeded here, so callers that accept either
// must test for it before or beside this.
bool Succeeded(SQLRETURN result) {
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// The ODBC calls take non-const text even where they only read it; the cast is for such input
// arguments and not for buffers a driver writes to.
SQLCHAR* Sql(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}

// Copies text into a fixed field; false when it does not fit.
template <size_t N>
bool CopyField(char (&field)[N], const CText& text) {
    uint32_t n = text.GetCharacterCount();
    // The field needs a place for the NUL, so a text of exactly N characters is refused too.
    // Refusing rather than cutting matters in Connect: a shortened name or password would be a
    // different login.
    if (n >= N) return false;
    if (n > 0) std::memcpy(field, text.GetText(), n);
    field[n] = '\0';
    return true;
}

// One attribute of a connect string. A value that could end the attribute or open a brace is written in
// braces (an inner "}" doubled), so that no value can add attributes of its own.
void AppendAttribute(std::string& connect, const char* key, const char* value) {
    connect.append(key).push_back('=');
    // A leading space also calls for braces, since it could be lost from a bare value. For
    // example, key PWD with value abc gives PWD=abc; while a;b} gives PWD={a;b}}}; where the first
    // two closing braces stand for the one in the value.
    if (std::strpbrk(value, ";{}") == nullptr && value[0] != ' ') {
        connect.append(value).push_back(';');
        return;
    }
    connect.push_back('{');
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p == '}') connect.push_back('}');
        connect.push_back(*p);
    }
    connect.append("};");
}

// At most limit characters of a NUL-terminated text into a field, terminated.
template <size_t N>
void CopyCut(char (&field)[N], const char* text, size_t limit) {
    // The limit can only shorten the copy: N - 1 caps it, so the terminator below stays inside the
    // field whatever limit is passed.
    size_t n = strnlen(text, std::min(limit, N - 1));
    std::memcpy(field, text, n);
    field[n] = '\0';
}

bool EqualNoCase(const char* a, const char* b) {
    return CText(a).Equal(CText(b));
}

// A name as a catalog search pattern: the wildcards and the escape character itself escaped.
std::string EscapePattern(const char* name, const std::string& escape) {
    std::string pattern;
    for (const char* p = name; *p != '\0'; ++p) {
        // With the escape "\" the name A_B becomes A\_B and matches itself alone. With an empty
        // escape the name is passed unchanged, its underscore still matches any character, and
        // callers have to compare the returned names themselves.
        if (!escape.empty() && (*p == '_' || *p == '%' || escape.find(*p) != std::string::npos))
            pattern.append(escape);
        pattern.push_back(*p);
    }
    return pattern;
}

}  // namespace

void DeleteODBCConnectionPool() {
    // Taken before the null test, so that a Connect or Disconnect on a worker thread cannot be
    // using the pool while it is deleted.
    std::lock_guard lock(poolMutex);
    if (ODBCConnectionPool == nullptr) return;
    ODBCConnectionPool->RemoveAll();
    delete ODBCConnectionPool;
    ODBCConnectionPool = nullptr;
}

TODBCDataSource::TODBCDataSource(TRequestContext* context, const char* name, const char* database)
    : TDataSource(context, name, database) {
    // A failure leaves the handle null instead of throwing; Connect tests it and answers Memory,
    // and Exists answers false.
    if (environment == SQL_NULL_HENV && !Succeeded(SQLAllocEnv(&environment))) environment = SQL_NULL_HENV;
}

TODBCDataSource::~TODBCDataSource() {
    delete columnSqlTypes_;
}

// dbmsName_ is filled by ReadDriverInformation, so the product tests built on this answer false
// before the first successful connect.
bool TODBCDataSource::DbmsBeginsWith(const char* prefix) {
    return !dbmsName_.IsEmpty() &&
           dbmsName_.BeginsWithNoCase(prefix, static_cast<uint32_t>(std::strlen(prefix)));
}

bool TODBCDataSource::IsHarnelSQL() {
    return DbmsBeginsWith("Harnel SQL");
}
bool TODBCDataSource::IsAccess() {
    return DbmsBeginsWith("ACCESS");
}
bool TODBCDataSource::IsMicrosoftSQLServer() {
    return DbmsBeginsWith("Microsoft SQL Server");
}
// Does not hold for a driver that reports "Microsoft SQL Server", because that name does not begin
// with this prefix; code meant for both has to ask both tests.
bool TODBCDataSource::IsSQLServer() {
    return DbmsBeginsWith("SQL Server");
}
bool TODBCDataSource::IsInformix() {
    return DbmsBeginsWith("Informix");
}
// Unlike the other product tests this finds the word anywhere in the reported name, not just at
// its start.
bool TODBCDataSource::IsOracle() {
    return dbmsName_.Find("Oracle", 0, true) >= 0;
}

// Tells whether a connection handle is held, not whether the server still answers; CheckConnection
// looks for errors as well.
bool TODBCDataSource::IsConnected() {
    return connection_ != SQL_NULL_HDBC;
}

// Matches by connection handle and gives null for a connection outside the pool. Callers hold
// poolMutex, and must go on holding it while they use the pointer, because another thread may add
// or remove entries.
TODBCPoolEntry* TODBCDataSource::FindPoolEntry() {
    if (ODBCConnectionPool == nullptr || connection_ == SQL_NULL_HDBC) return nullptr;
    for (uint32_t i = 0; i < ODBCConnectionPool->GetCount(); ++i)
        if (ODBCConnectionPool->ElementAt(i)->connection == connection_)
            return ODBCConnectionPool->ElementAt(i);
    return nullptr;
}

// Finds an entry this login may share. The user and the password must match byte for byte, and an
// entry inside a transaction or marked exclusive is passed over. The caller holds poolMutex and
// has made sure that the pool exists.
TODBCPoolEntry* TODBCDataSource::LookUpPool(const char* user, const char* password, bool inTransaction) {
    CText name;
    GetName(name);
    for (uint32_t i = 0; i < ODBCConnectionPool->GetCount(); ++i) {
        TODBCPoolEntry* entry = ODBCConnectionPool->ElementAt(i);
        if (!entry->usable || !EqualNoCase(entry->name, name.GetText() ? name.GetText() : "")) continue;
        if (std::strcmp(entry->user, user) != 0 || std::strcmp(entry->password, password) != 0) continue;
        if (entry->transaction || entry->exclusive) continue;
        if (inTransaction && entry->users > 0) continue;
        // A maximum of 0 means no limit. With a maximum of 1, an entry is taken while its users
        // are 0 and passed over once a data source is attached to it.
        if (entry->maximumUsers == 0 || entry->maximumUsers > entry->users) return entry;
    }
    return nullptr;
}

SQLHSTMT TODBCDataSource::AllocateStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocStmt(connection_, &statement))) return SQL_NULL_HSTMT;
    // From here on calls on this handle may return SQL_STILL_EXECUTING. They have to be made again
    // on the same handle until they return something else, which is what Repeat and PollExecution
    // do.
    SQLSetStmtOption(statement, SQL_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON);
    if (!IsSQLServer())
        SQLSetStmtOption(statement, SQL_QUERY_TIMEOUT, static_cast<SQLULEN>(GetQueryTimeout()));
    return statement;
}

void TODBCDataSource::ReadDriverInformation() {
    outerJoins_ = outerJoinsFull_ = false;
    // Kept so that RestoreTransactionMode can put the level back after a transaction; a value of 0
    // there means that there is nothing to restore.
    SQLGetInfo(connection_, SQL_DEFAULT_TXN_ISOLATION, &defaultIsolation_, sizeof defaultIsolation_, nullptr);
    char text[256];
    SQLSMALLINT length = 0;
    SQLUINTEGER active = 0;
    if (Succeeded(SQLGetInfo(connection_, SQL_DBMS_NAME, text, sizeof text, &length))) {
        dbmsName_ = text;
        if (Succeeded(SQLGetInfo(connection_, SQL_DBMS_VER, text, sizeof text, &length))) {
            dbmsVersion_ = text;
            if (Succeeded(SQLGetInfo(connection_, SQL_ACTIVE_CONNECTIONS, &active, sizeof active, nullptr)))
                singleStatement_ = true;
        }
    }
    if (Succeeded(SQLGetInfo(connection_, SQL_OUTER_JOINS, text, sizeof text, &length))) {
        // The driver answers with one letter: "N" clears both flags, "Y" sets outerJoins_ alone,
        // and "P" or "F" sets both. If the call fails, both stay false from the top of the method.
        outerJoins_ = text[0] != 'N';
        outerJoinsFull_ = text[0] == 'P' || text[0] == 'F';
    }
    if (Succeeded(SQLGetInfo(connection_, SQL_DATA_SOURCE_NAME, text, sizeof text, &length)))
        reportedName_ = text;
    // EscapePattern puts this text before wildcards in catalog searches. A driver that does not
    // answer gets the usual backslash; one that answers with an empty text gets no escaping at
    // all.
    searchEscape_ = Succeeded(SQLGetInfo(connection_, SQL_SEARCH_PATTERN_ESCAPE, text, sizeof text, &length))
                        ? text
                        : "\\";
}

// Works in a fixed order: find a pooled connection or log on, read the driver information, start
// the transaction mode if one was opened, enter the connection in the pool, then allocate
// statements. An earlier failure leaves connection_ null; a failed statement allocation undoes the
// connect through DisconnectCounted.
int16_t TODBCDataSource::Connect(bool inTransaction) {
    if (environment == SQL_NULL_HENV) return Memory;
    // Held as a unique_lock because the logon below has to release it and take it again. The mutex
    // is recursive, so BeginTransaction can lock it once more from inside this method.
    std::unique_lock lock(poolMutex);
    if (ODBCConnectionPool == nullptr) ODBCConnectionPool = new CODBCConnectionPool;

    CText user, password, name;
    GetLogin(user, password);
    GetName(name);
    TODBCPoolEntry login{};
    // A data-source name cannot be quoted in a connect string: refuse one that would end it.
    if (!CopyField(login.name, name) || !CopyField(login.user, user) ||
        !CopyField(login.password, password) || std::strpbrk(login.name, ";{}") != nullptr)
        return CannotConnect;

    // A connection that opens a transaction keeps to itself: sharing it would let others see, end or break
    // the work not yet committed.
    TODBCPoolEntry* pooled = connectionLifetime_ != 0 && !inTransaction
                                 ? LookUpPool(login.user, login.password, inTransaction)
                                 : nullptr;
    if (pooled != nullptr) {
        connection_ = pooled->connection;
    } else {
        lock.unlock();
        if (!Succeeded(SQLAllocConnect(environment, &connection_))) {
            connection_ = SQL_NULL_HDBC;
            return Memory;
        }
        if (!IsSQLServer()) SQLSetConnectOption(connection_, SQL_LOGIN_TIMEOUT, 10);
        std::string connect;
        AppendAttribute(connect, "DSN", login.name);
        AppendAttribute(connect, "UID", login.user);
        AppendAttribute(connect, "PWD", login.password);
        // Stays an error when the connect string is too long, so that case takes the same failure
        // path as a logon the driver refused.
        SQLRETURN result = SQL_ERROR;
        if (connect.size() < ConnectStringLimit)
            result = SQLDriverConnect(connection_, nullptr, Sql(connect.c_str()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT);
        std::fill(connect.begin(), connect.end(), '\0');
        if (!Succeeded(result)) {
            // Must come before SQLFreeConnect: the driver's messages belong to the connection
            // handle and are gone once it is freed.
            KeepPendingErrors();
            SQLFreeConnect(connection_);
            connection_ = SQL_NULL_HDBC;
            return CannotConnect;
        }
        SQLUSMALLINT conformance = 0;
        if (Succeeded(
                SQLGetInfo(connection_, SQL_ODBC_SQL_CONFORMANCE, &conformance, sizeof conformance, nullptr)))
            sqlConformance_ = conformance;
        lock.lock();
    }
    ReadDriverInformation();
    // OpenTransactionState only records the mode; this applies it to the connection. A new
    // connection has no pool entry yet, so BeginTransaction cannot mark one, and the login record
    // below carries the mark instead.
    if (transaction_.IsOpen()) BeginTransaction();
    // A lifetime of 0 keeps the connection out of the pool; it then belongs to this data source
    // alone and uses one statement for everything.
    if (connectionLifetime_ == 0) {
        singleStatement_ = true;
    } else if (pooled == nullptr) {
        login.connection = connection_;
        // One user at a time where the connection carries a single statement, otherwise 0 for no
        // limit, as LookUpPool reads it.
        login.maximumUsers = singleStatement_ ? 1 : 0;
        login.usable = 1;
        login.transaction = login.exclusive = transaction_.IsOpen() ? 1 : 0;
        ODBCConnectionPool->Add(login);
    }
    // References count the data sources that hold the connection, whether or not they are at work;
    // users, counted in AttachThread, are those attached at the moment. Disconnect closes the
    // connection when the last reference goes.
    if (TODBCPoolEntry* entry = FindPoolEntry()) ++entry->references;

    const SQLHSTMT statement = AllocateStatement();
    {
        // CancelStatement may run on another thread and reads mainStatement_, so the handle is
        // published and an old cancel request dropped in one step.
        std::lock_guard cancelLock(cancelMutex_);
        mainStatement_ = statement;
        cancelled_ = false;
    }
    if (mainStatement_ == SQL_NULL_HSTMT) {
        // Reported before the disconnect, which would take the messages away together with the
        // connection.
        ReportErrors();
        DisconnectCounted(1);
        return General;
    }
    mainCursorOpen_ = false;
    countStatement_ = singleStatement_ ? SQL_NULL_HSTMT : AllocateStatement();
    // The state is -1 when counts share the main statement, 0 when the separate count statement is
    // idle and 1 when it holds an open result. The sharing case then copies the main handle, so
    // that the count code can use countStatement_ either way.
    countState_ = countStatement_ != SQL_NULL_HSTMT ? 0 : -1;
    if (countStatement_ == SQL_NULL_HSTMT) countStatement_ = mainStatement_;
    return Success;
}

void TODBCDataSource::DropStatements() {
    // Keeps CancelStatement from cancelling a handle that is just being freed; afterwards it finds
    // null and does nothing.
    std::lock_guard cancelLock(cancelMutex_);
    // A negative state means that countStatement_ is only a copy of the main handle. Dropping it
    // here as well would free the same handle twice.
    if (countStatement_ != SQL_NULL_HSTMT && countState_ >= 0) SQLFreeStmt(countStatement_, SQL_DROP);
    if (mainStatement_ != SQL_NULL_HSTMT) SQLFreeStmt(mainStatement_, SQL_DROP);
    mainStatement_ = countStatement_ = SQL_NULL_HSTMT;
    mainCursorOpen_ = false;
}

// Ends an open transaction, drops the statements and gives up this data source's reference; only
// the last holder logs off. Calling it without a connection is harmless and answers Success.
int16_t TODBCDataSource::Disconnect(int32_t) {
    std::lock_guard lock(poolMutex);
    if (connection_ == SQL_NULL_HDBC) return Success;
    TODBCPoolEntry* entry = FindPoolEntry();
    if (connectionLifetime_ != 0 && entry == nullptr) return Success;
    if (transaction_.IsOpen()) {
        // A rollback that finds the connection lost has disconnected already.
        EndTransaction(false);
        if (connection_ == SQL_NULL_HDBC) return Success;
        // Looked up again because ending the transaction may have changed the pool, which would
        // leave the earlier pointer pointing at the wrong entry or at none.
        entry = FindPoolEntry();
    }
    DropStatements();
    bool lastReference = true;
    if (entry != nullptr) {
        lastReference = entry->references <= 1;
        if (entry->references > 0) --entry->references;
        // The index comes from the distance to the first element, which relies on the entries
        // lying side by side. The entry must not be used after this.
        if (lastReference)
            ODBCConnectionPool->RemoveAt(static_cast<uint32_t>(entry - ODBCConnectionPool->ElementAt(0)));
    }
    if (lastReference) {
        // The statements were dropped above, before the connection they belong to. A connection
        // with other holders stays open, and only this object's handle is cleared below.
        SQLDisconnect(connection_);
        SQLFreeConnect(connection_);
    }
    connection_ = SQL_NULL_HDBC;
    return Success;
}

// Makes the main statement ready for new use: drops rows not yet fetched and the parameter
// bindings, which hold addresses inside parameterValues_ and parameterLengths_. It leaves column
// bindings alone; CatalogRow removes its own.
void TODBCDataSource::CloseMainCursor() {
    if (!mainCursorOpen_) return;
    SQLFreeStmt(mainStatement_, SQL_CLOSE);
    SQLFreeStmt(mainStatement_, SQL_RESET_PARAMS);
    mainCursorOpen_ = false;
}

bool TODBCDataSource::BindParameters(SQLHSTMT statement) {
    uint32_t count = parameterValues_.GetCount();
    parameterLengths_.RemoveAll();
    // All lengths are added before any address is taken. The driver keeps the address of each
    // length until execution, and an array that grew between two bindings could move the ones
    // already bound.
    for (uint32_t i = 0; i < count; ++i) parameterLengths_.Add(SQLLEN{0});
    for (uint32_t i = 0; i < count; ++i) {
        CText* value = parameterValues_.GetAt(i);
        uint32_t type = *parameterTypes_.ElementAt(i);
        // The default for types not named below: character data sent as VARCHAR. Only the binary
        // types change the C type, so that their bytes are passed without character conversion.
        SQLSMALLINT cType = SQL_C_CHAR, sqlType = SQL_VARCHAR;
        if (type == FourCC("biny"))
            cType = SQL_C_BINARY, sqlType = SQL_BINARY;
        else if (type == FourCC("lbin"))
            cType = SQL_C_BINARY, sqlType = SQL_LONGVARBINARY;
        else if (type == FourCC("vbin"))
            cType = SQL_C_BINARY, sqlType = SQL_VARBINARY;
        else if (type == FourCC("lcha"))
            sqlType = SQL_LONGVARCHAR;
        else if (type == FourCC("text"))
            sqlType = SQL_CHAR;
        SQLLEN* length = parameterLengths_.ElementAt(i);
        *length = static_cast<SQLLEN>(value->GetCharacterCount());
        // ODBC numbers parameters from 1, so value 0 goes to the first "?" marker. The order in
        // which BindParameter was called must therefore be the order of the markers in the
        // statement.
        if (!Succeeded(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType,
                                        sqlType, static_cast<SQLULEN>(*length), 0, value->GetText(), *length,
                                        length)))
            return false;
    }
    return true;
}

int16_t TODBCDataSource::ExecuteStatement(const char* statement) {
    if (statement == nullptr) return NullStatement;
    if (connection_ == SQL_NULL_HDBC || mainStatement_ == SQL_NULL_HSTMT) return NotConnected;
    // Has to come before BindParameters, since closing the cursor would also remove the new
    // bindings.
    CloseMainCursor();
    if (!BindParameters(mainStatement_)) return General;
    // Set before the call runs, so that a statement that fails or is still running is cleaned up
    // by the next CloseMainCursor too.
    mainCursorOpen_ = true;
    mainStillExecuting_ = false;
    // An own copy, because PollExecution has to repeat the call after this method has returned and
    // the caller's text may be gone.
    mainStatementText_ = statement;
    lastStatement_ = statement;
    // A cancel that came before the execution has no running call to stop; the flag it left ends
    // the statement here without sending it.
    if (TakeCancel()) return General;
    TRequestContext* context = GetContext();
    if (context != nullptr) context->BeforeExecution();
    SQLRETURN result = SQLExecDirect(mainStatement_, Sql(statement), SQL_NTS);
    if (context != nullptr) context->AfterExecution();
    // A cancel from now on would meet the next statement.
    TakeCancel();
    if (result == SQL_STILL_EXECUTING) {
        // Success here means started, not finished: PollExecution gives the final result.
        mainStillExecuting_ = true;
        return Success;
    }
    // No data: a searched change that affected no rows, which is no failure.
    if (!Succeeded(result) && result != SQL_NO_DATA) return General;
    ShowAffectedRows();
    return Success;
}

// Returns -1 when there is no statement or the driver cannot tell; the driver itself may also
// report -1, for instance for a query.
int32_t TODBCDataSource::GetAffectedRows() {
    SQLLEN rows = -1;
    if (mainStatement_ == SQL_NULL_HSTMT || !Succeeded(SQLRowCount(mainStatement_, &rows))) return -1;
    return static_cast<int32_t>(rows);
}

int16_t TODBCDataSource::PollExecution() {
    if (!mainStillExecuting_) return Success;
    SQLRETURN result = SQLExecDirect(mainStatement_, Sql(mainStatementText_.GetText()), SQL_NTS);
    // 1 tells the caller to ask again later; Success and General are final, and after either the
    // next call returns Success at once without touching the driver.
    if (result == SQL_STILL_EXECUTING) return 1;
    mainStillExecuting_ = false;
    return Succeeded(result) || result == SQL_NO_DATA ? Success : General;
}

int16_t TODBCDataSource::Commit() {
    return EndTransactionStatement(SQL_COMMIT);
}

int16_t TODBCDataSource::Rollback() {
    return EndTransactionStatement(SQL_ROLLBACK);
}

// The errors of a failed commit or rollback are kept: ending the transaction mode next would clear them
// from the connection before anybody read them.
int16_t TODBCDataSource::EndTransactionStatement(SQLUSMALLINT type) {
    if (Succeeded(SQLTransact(environment, connection_, type))) return Success;
    KeepPendingErrors();
    return General;
}

// Holds when the last column has been read, and also before the first row has been fetched, while
// the column count is still -1.
bool TODBCDataSource::IsRowComplete() {
    return columnCount_ < 0 || columnPosition_ >= columnCount_;
}

// Walks the data sources known to the driver manager, the first and then each next one, until the
// name is found. The end of the list and an error both come back as false.
bool TODBCDataSource::Exists(const CText& name) {
    if (environment == SQL_NULL_HENV) return false;
    SQLCHAR found[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT foundLength = 0, descriptionLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        if (!Succeeded(SQLDataSources(environment, direction, found, sizeof found, &foundLength, description,
                                      sizeof description, &descriptionLength)))
            return false;
        if (name.Equal(CText(reinterpret_cast<const char*>(found)))) return true;
    }
}

void TODBCDataSource::ResetStatement() {
    // -1 means not described yet; it makes FetchRow describe the columns again when the first row
    // of the next result arrives.
    columnCount_ = -1;
    columnPosition_ = 0;
    TDataSource::ResetStatement();
}

// Describes the columns of a new result once, keeping the SQL types that GetColumnData converts by
// and the names, and writes the names as row 0 of the attached array if there is one.
void TODBCDataSource::WriteColumnNames() {
    if (columnSqlTypes_ == nullptr) columnSqlTypes_ = new CRecordArray<int16_t>;
    if (resultColumnNames_ == nullptr) resultColumnNames_ = new CDynamicArray(ColumnNameSize);
    columnSqlTypes_->RemoveAll();
    resultColumnNames_->RemoveAll();
    for (int16_t i = 1; i <= columnCount_; ++i) {
        char name[NameBufferSize] = {};
        SQLSMALLINT nameLength = 0, sqlType = SQL_CHAR, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!Succeeded(SQLDescribeCol(mainStatement_, i, reinterpret_cast<SQLCHAR*>(name), sizeof name,
                                      &nameLength, &sqlType, &size, &digits, &nullable)))
            sqlType = SQL_CHAR;
        columnSqlTypes_->Add(sqlType);
        char record[ColumnNameSize] = {};
        // The record is zeroed and the last byte of the name buffer is left out, so the stored
        // name is terminated even if it was cut at 63 characters.
        std::memcpy(record, name, sizeof name - 1);
        resultColumnNames_->Add(record);
        if (GetAttachedArray() != nullptr &&
            !WriteArrayCell(0, static_cast<uint32_t>(i), name, static_cast<uint32_t>(std::strlen(name))))
            return;
    }
}

int16_t TODBCDataSource::FetchRow() {
    TRequestContext* context = GetContext();
    // A 'cust' specification may hold a statement without a result set. Fetching from it would be
    // an error, so it ends as NoData when the driver reports no columns.
    if (columnCount_ < 0 && !IsHarnelSQL() && context != nullptr) {
        TQuerySpecification* action = context->GetCurrentSpecification();
        SQLSMALLINT columns = 0;
        if (action != nullptr && action->GetTypeCode() == FourCC("cust") &&
            (!Succeeded(SQLNumResultCols(mainStatement_, &columns)) || columns == 0))
            return NoData;
    }
    auto fetch = [&] { return Repeat([&] { return SQLFetch(mainStatement_); }); };
    SQLRETURN result = SQL_SUCCESS;
    // Skips the rows before the window. With firstRow_ 11 the loop fetches 10 rows and the fetch
    // below delivers row 11; if the result ends earlier, the loop stops and the status becomes
    // NoData.
    for (; firstRow_ > 1 && Succeeded(result); --firstRow_) result = fetch();
    // The skip is for the first call only; later calls move on by one row.
    firstRow_ = 0;
    if (Succeeded(result)) result = fetch();
    // The description waits for the first row, so a result without rows leaves columnCount_ at -1.
    if (Succeeded(result) && columnCount_ < 0) {
        SQLSMALLINT columns = 0;
        if (!Succeeded(SQLNumResultCols(mainStatement_, &columns))) return General;
        columnCount_ = columns;
        WriteColumnNames();
    }
    int16_t status;
    if (Succeeded(result)) {
        status = TDataSource::FetchRow();
    } else if (result == SQL_NO_DATA) {
        status = NoData;
    } else {
        status = General;
        ReportErrors();
    }
    // Back to the start, so that the next GetColumnData reads column 1 of the new row.
    columnPosition_ = 0;
    return status;
}

// Each call reads the next column of the current row, so columns come strictly in order and once.
// The length handed back includes the terminator: "abc" gives 4 and an empty text 1, while NULL
// leaves it at 0, which is how a caller tells the two apart.
int16_t TODBCDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    length = 0;
    if (columnCount_ < 0) return General;
    ++columnPosition_;
    SQLSMALLINT sqlType = SQL_CHAR;
    if (columnSqlTypes_ != nullptr && columnSqlTypes_->ElementAt(columnPosition_ - 1) != nullptr)
        sqlType = *columnSqlTypes_->ElementAt(columnPosition_ - 1);
    SQLSMALLINT cType = SQL_C_CHAR;
    bool decimal = false;
    switch (sqlType) {
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            cType = SQL_C_BINARY;
            break;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            // Numbers with a fraction are fetched as text, so the driver keeps their digits; the
            // flag has the decimal character exchanged afterwards.
            decimal = true;
            break;
        case SQL_DATE:
            cType = SQL_C_DATE;
            break;
        case SQL_TIME:
            cType = SQL_C_TIME;
            break;
        case SQL_TIMESTAMP:
            cType = SQL_C_TIMESTAMP;
            break;
        default:
            break;
    }
    // Large enough for all three date and time forms. The driver fills this instead of the
    // caller's buffer, and the text is then made here in the format of the request.
    TIMESTAMP_STRUCT stamp{};
    bool isTime = cType == SQL_C_DATE || cType == SQL_C_TIME || cType == SQL_C_TIMESTAMP;
    SQLLEN got = 0;
    SQLRETURN result = Repeat([&] {
        return SQLGetData(mainStatement_, static_cast<SQLUSMALLINT>(columnPosition_), cType,
                          isTime ? static_cast<SQLPOINTER>(&stamp) : buffer,
                          isTime ? static_cast<SQLLEN>(sizeof stamp) : static_cast<SQLLEN>(size), &got);
    });
    if (!Succeeded(result)) return result == SQL_NO_DATA ? NoData : General;
    // The warning may mean several things, so the state is read to find out; only 01004, data
    // truncated, changes the length.
    if (result == SQL_SUCCESS_WITH_INFO) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT messageLength = 0;
        SQLCHAR message[512];
        if (Succeeded(SQLError(environment, connection_, mainStatement_, state, &native, message,
                               sizeof message, &messageLength)) &&
            std::strcmp(reinterpret_cast<char*>(state), "01004") == 0) {
            if (GetLogSwitch())
                WriteLogMessage(
                    "ERROR", "Data Truncated, increase ItemBufferSize,  DataSource: %s, Data Length: %d",
                    reportedName_.GetText() ? reportedName_.GetText() : "", static_cast<int>(got));
            // The driver reported the full length and not what it stored. With a buffer of 100 and
            // a text of 250 characters, 99 characters and the NUL are there, so 250 becomes 99.
            got = static_cast<SQLLEN>(size) - 1;
        }
    }
    if (got == SQL_NULL_DATA || got == SQL_NO_TOTAL) return Success;
    if (isTime) {
        length = FormatTimeValue(cType, stamp, buffer, size);
        return Success;
    }
    if (got > 0 && static_cast<uint64_t>(got) < size && buffer[got] != '\0') buffer[got] = '\0';
    // A binary value may fill the buffer exactly; a character value always leaves room for its NUL.
    if (static_cast<uint64_t>(got) > size || (static_cast<uint64_t>(got) == size && cType == SQL_C_CHAR)) {
        got = static_cast<SQLLEN>(size) - 1;
        buffer[got] = '\0';
    }
    // Cuts the value at the first NUL inside it, so that length and visible text agree.
    if (cType == SQL_C_CHAR && GetContext() != nullptr && got > 0)
        got = static_cast<SQLLEN>(std::strlen(buffer));
    if (decimal && GetContext() != nullptr) got = ConvertDecimalChar(buffer, size, got);
    length = static_cast<int32_t>(got) + 1;
    return Success;
}

int32_t TODBCDataSource::FormatTimeValue(SQLSMALLINT cType, const TIMESTAMP_STRUCT& stamp, char* buffer,
                                         uint32_t size) {
    TRequestContext* context = GetContext();
    CText format;
    struct tm time = {};
    // Lets the C library work out whether daylight saving applies instead of taking it as off.
    time.tm_isdst = -1;
    std::string text;
    if (cType == SQL_C_TIME) {
        // The driver's time of day on today's date.
        TIME_STRUCT clock;
        // The time structure starts with the hour, not with the year, so it cannot be read through
        // the members of the timestamp and is copied out by its own layout.
        std::memcpy(&clock, &stamp, sizeof clock);
        std::time_t now = std::time(nullptr);
        localtime_r(&now, &time);
        time.tm_hour = clock.hour, time.tm_min = clock.minute, time.tm_sec = clock.second;
        if (context != nullptr) context->GetTimeFormat(format);
        if (format.IsEmpty()) format = context != nullptr ? "%X" : "%H:%M:%S";
        FormatTimeInCLocale(format.GetText(), time, text);
    } else {
        // A date structure has the same first three members as a timestamp, so this serves both.
        // The C structure counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2 and
        // 5.
        time.tm_year = stamp.year - 1900, time.tm_mon = stamp.month - 1, time.tm_mday = stamp.day;
        if (cType == SQL_C_TIMESTAMP)
            time.tm_hour = stamp.hour, time.tm_min = stamp.minute, time.tm_sec = stamp.second;
        NormaliseDate(time);
        if (context != nullptr)
            (cType == SQL_C_DATE ? context->GetDateFormat(format) : context->GetTimestampFormat(format));
        if (format.IsEmpty()) format = cType == SQL_C_DATE ? "%Y/%m/%d" : "%Y/%m/%d %H:%M:%S";
        FormatDateByRange(format, time, text);
    }
    return CopyValueText(text, buffer, size);
}

SQLLEN TODBCDataSource::ConvertDecimalChar(char* buffer, uint32_t size, SQLLEN length) {
    // Uses the context without testing it; GetColumnData calls this only when there is one.
    return static_cast<SQLLEN>(ReplaceDecimalChar(*GetContext(), buffer, size, length));
}

// Runs a statement whose first column of the first row is the count, and waits for the answer
// through FinishCount. Where counts share the main statement, this closes whatever result the main
// cursor still holds.
int16_t TODBCDataSource::ExecuteCountStatement(const char* statement) {
    count_ = -1;
    if (connection_ == SQL_NULL_HDBC || countStatement_ == SQL_NULL_HSTMT) return NotConnected;
    if (statement == nullptr) return NullStatement;
    // An earlier count left its result open on the separate statement, which must be closed before
    // that handle can execute again.
    if (countState_ == 1) {
        SQLFreeStmt(countStatement_, SQL_CLOSE);
        countState_ = 0;
    } else if (countState_ < 0) {
        CloseMainCursor();
    }
    if (!BindParameters(countStatement_)) return General;
    // Notes which handle now has an open result, so that the next count or the next
    // CloseMainCursor closes the right one.
    if (countState_ == 0)
        countState_ = 1;
    else
        mainCursorOpen_ = true;
    countStillExecuting_ = false;
    countStatementText_ = statement;
    TRequestContext* context = GetContext();
    if (context != nullptr) context->BeforeExecution();
    SQLRETURN result = SQLExecDirect(countStatement_, Sql(statement), SQL_NTS);
    if (context != nullptr) context->AfterExecution();
    if (result == SQL_STILL_EXECUTING)
        countStillExecuting_ = true;
    else if (!Succeeded(result))
        return General;
    return FinishCount();
}

int16_t TODBCDataSource::FinishCount() {
    // Once the count is known, further calls return without fetching again.
    if (count_ >= 0) return Success;
    if (countStillExecuting_) {
        // Waits for the end of the execution by repeating the call with the kept text; a count is
        // of no use before it is complete.
        SQLRETURN result = Repeat(
            [&] { return SQLExecDirect(countStatement_, Sql(countStatementText_.GetText()), SQL_NTS); });
        countStillExecuting_ = false;
        if (!Succeeded(result)) return General;
    }
    // Keeps -1 unless a row is fetched, its first column is read and it is not NULL. A missing or
    // NULL count is therefore a failure and not a count of 0.
    SQLINTEGER value = -1;
    SQLLEN got = 0;
    bool read = Succeeded(Repeat([&] { return SQLFetch(countStatement_); })) &&
                Succeeded(SQLGetData(countStatement_, 1, SQL_C_LONG, &value, sizeof value, &got)) &&
                got != SQL_NULL_DATA;
    count_ = read ? value : -1;
    countWanted_ = count_ >= 0;
    return read ? Success : General;
}

// Deletes the bound values. The driver was given their addresses, so this may run only when the
// statement no longer needs them, and before values for the next statement are bound.
void TODBCDataSource::EndStatement(int16_t) {
    parameterTypes_.RemoveAll();
    parameterValues_.DeleteAll();
}

void TODBCDataSource::CancelStatement() {
    std::lock_guard lock(cancelMutex_);
    // The flag covers a cancel that arrives before the execution starts, when SQLCancel finds
    // nothing to stop; ExecuteStatement picks it up with TakeCancel.
    cancelled_ = true;
    if (mainStatement_ != SQL_NULL_HSTMT) SQLCancel(mainStatement_);
}

// Reads and clears the request in one step under the lock, so that one cancel stops at most one
// statement.
bool TODBCDataSource::TakeCancel() {
    std::lock_guard lock(cancelMutex_);
    return std::exchange(cancelled_, false);
}

void TODBCDataSource::SetFetchWindow(const CText& firstRow, const CText& maximumRows) {
    uint32_t first = firstRow.ToUnsigned();
    uint32_t maximum = maximumRows.ToUnsigned();
    // The driver's limit counts the skipped rows as well. For 20 rows from row 11 it becomes 30:
    // FetchRow skips 10 and 20 are left. A maximum of 0 stays 0, which means no limit.
    if (first > 1 && maximum != 0) maximum += first - 1;
    firstRow_ = first;
    if (mainStatement_ != SQL_NULL_HSTMT) SQLSetStmtOption(mainStatement_, SQL_MAX_ROWS, maximum);
}

void TODBCDataSource::AppendNullLiteral(CText& text) {
    text += "NULL";
}

// Only remembers the wish and needs no connection; Connect applies it through BeginTransaction.
void TODBCDataSource::OpenTransactionState(uint8_t mode, int32_t isolation) {
    transaction_.Begin(mode, isolation);
}

// Switches the connection to manual commit and asks for the recorded isolation. The mark on the
// pool entry comes first and makes LookUpPool pass this connection over for as long as the
// transaction lasts.
int16_t TODBCDataSource::BeginTransaction() {
    std::lock_guard lock(poolMutex);
    if (TODBCPoolEntry* entry = FindPoolEntry()) entry->transaction = 1;
    SQLSetConnectOption(connection_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    // The driver's set of isolation levels as bits; a level is requested below only if its bit is
    // set.
    SQLUINTEGER offered = 0;
    SQLGetInfo(connection_, SQL_TXN_ISOLATION_OPTION, &offered, sizeof offered, nullptr);
    int32_t isolation = transaction_.GetIsolation();
    SQLULEN level = 0;
    if (isolation == 2 && (offered & SQL_TXN_SERIALIZABLE))
        level = SQL_TXN_SERIALIZABLE;
    else if (isolation == 2 && (offered & SQL_TXN_READ_UNCOMMITTED))
        level = SQL_TXN_READ_UNCOMMITTED;
    else if (isolation == 1 && (offered & SQL_TXN_READ_COMMITTED))
        level = SQL_TXN_READ_COMMITTED;
    // At 0 no level fits the recorded isolation and the driver's offer, and the connection keeps
    // the one it has.
    if (level != 0) SQLSetConnectOption(connection_, SQL_TXN_ISOLATION, level);
    return Success;
}

// Undoes BeginTransaction. The work must be committed or rolled back before this: the isolation
// cannot be changed inside an open transaction, and switching automatic commit on would commit
// what is still pending.
bool TODBCDataSource::RestoreTransactionMode() {
    std::lock_guard lock(poolMutex);
    if (defaultIsolation_ != 0) SQLSetConnectOption(connection_, SQL_TXN_ISOLATION, defaultIsolation_);
    SQLSetConnectOption(connection_, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    for (uint32_t i = 0; ODBCConnectionPool != nullptr && i < ODBCConnectionPool->GetCount(); ++i)
        if (ODBCConnectionPool->ElementAt(i)->connection == connection_)
            ODBCConnectionPool->ElementAt(i)->transaction = 0;
    return true;
}

// Only a connection no other data source holds or uses: one shared with another request, as a driver
// without a limit of active statements allows, would run that request's statements inside the transaction.
bool TODBCDataSource::CanBeginTransaction() {
    std::lock_guard lock(poolMutex);
    // Null for a connection outside the pool, which therefore answers false. The user count
    // allowed is 1 when this data source is itself attached, since it is then the one user
    // counted.
    TODBCPoolEntry* entry = FindPoolEntry();
    return entry != nullptr && entry->references <= 1 && entry->users <= (attached_ ? 1 : 0) &&
           !entry->transaction;
}

// Attaching and detaching must come in pairs, because each changes the user count of the shared
// entry by one and LookUpPool compares that count with the limit.
void TODBCDataSource::AttachThread(bool attach, TRequestContext* context) {
    std::lock_guard lock(poolMutex);
    // Closed before the connection is given free, so that the next user does not meet an open
    // result.
    if (!attach) CloseMainCursor();
    if (TODBCPoolEntry* entry = FindPoolEntry()) {
        if (attach) {
            ++entry->users;
        } else {
            entry->transaction = 0;
            --entry->users;
            entry->usable = 1;
        }
    }
    TDataSource::AttachThread(attach, context);
}

// Moves a value out of the statement text: a copy is kept with its type, and the text gets a "?"
// in its place. On false nothing is kept and the value is unchanged, so the caller has to write it
// as a literal.
bool TODBCDataSource::BindParameter(CText& value, uint32_t typeCode) {
    if (!ParameterBindingSwitch || value.IsEmpty()) return false;
    parameterTypes_.Add(typeCode);
    parameterValues_.Add(new CText(value));
    value = "?";
    return true;
}

// Uses the ODBC escape form, which the driver translates into the syntax of its DBMS, so no
// product needs a form of its own. The date 5 March 2024 becomes { d '2024-03-05' }; times use the
// mark t and timestamps ts.
void TODBCDataSource::MakeDateLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "{ d '%Y-%m-%d' }");
}
void TODBCDataSource::MakeTimeLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "{ t '%H:%M:%S' }");
}
void TODBCDataSource::MakeTimestampLiteral(CText& value, const CText& format) {
    MakeDateTimeLiteral(value, format, "{ ts '%Y-%m-%d %H:%M:%S' }");
}

// A number never loses its point: without a database decimal character the point stays.
void TODBCDataSource::MakeNumberLiteral(CText& value, const CText& databaseDecimalChar) {
    // With "," as the database character 1.5 becomes 1,5.
    if (!IsHarnelSQL() && !databaseDecimalChar.IsEmpty())
        value.ReplaceAllCase(".", databaseDecimalChar.GetText());
}

// Asked each time: the server's configuration, reloaded from outside, changes the session's reading
// without a word to this connection, so a kept answer could be wrong. The generators ask only for a text
// that holds a backslash.
TODBCDataSource::BackslashReading TODBCDataSource::ReadBackslashReading() {
    // Without a connection there is nobody to ask, and Unknown is kept apart from Plain so that
    // the caller can choose its own precaution.
    if (connection_ == SQL_NULL_HDBC) return BackslashReading::Unknown;
    if (!MayReadBackslashEscapes()) return BackslashReading::Plain;
    return AskBackslashReading();
}

// The server reads its own literal back: 'a\\b' comes back as three characters where a backslash is an
// escape and as four where it is plain. A server that cannot answer a bare SELECT leaves it unknown.
TODBCDataSource::BackslashReading TODBCDataSource::AskBackslashReading() {
    // A handle of its own leaves the result of the main statement undisturbed. It is allocated
    // directly and not through AllocateStatement, which would make it asynchronous, so that each
    // call below gives its answer at once.
    SQLHSTMT probe = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocStmt(connection_, &probe))) return BackslashReading::Unknown;
    // The C++ literal halves the backslashes: the server receives SELECT 'a\\b' with two of them.
    char query[] = "SELECT 'a\\\\b'";
    char answer[8] = {};
    SQLLEN length = 0;
    const bool read = Succeeded(SQLExecDirect(probe, reinterpret_cast<SQLCHAR*>(query), SQL_NTS)) &&
                      Succeeded(SQLFetch(probe)) &&
                      Succeeded(SQLGetData(probe, 1, SQL_C_CHAR, answer, sizeof answer, &length));
    SQLFreeStmt(probe, SQL_DROP);
    // Any other length means that the server did something else with the literal, so no conclusion
    // is drawn from it.
    if (!read || (length != 3 && length != 4)) return BackslashReading::Unknown;
    return length == 3 ? BackslashReading::Escape : BackslashReading::Plain;
}

// These DBMSs read every backslash in a literal as itself, whatever the session says, and some of them
// refuse a SELECT without FROM: they are not asked.
bool TODBCDataSource::MayReadBackslashEscapes() {
    for (const char* prefix :
         {"SQLite", "DB2", "Oracle", "Microsoft SQL Server", "SQL Server", "ACCESS", "Informix"})
        if (DbmsBeginsWith(prefix)) return false;
    return true;
}

void TODBCDataSource::GetTypeName(CText& name) {
    name = "ODBC";
}

uint32_t TODBCDataSource::GetKindCode() {
    return FourCC("odbc");
}

void TODBCDataSource::GetDbmsName(CText& name) {
    name = dbmsName_;
    name += "/";
    name += dbmsVersion_;
}

// Takes the messages off the connection before something clears them. With a request context they
// go to it at once; without one they wait in pendingErrors_ for NextErrorRecord. The loop ends
// because SQLError removes each message it returns.
void TODBCDataSource::KeepPendingErrors() {
    pendingErrors_.clear();
    TErrorRecord record;
    while (ReadError(SQL_NULL_HSTMT, record)) pendingErrors_.push_back(record);
    if (GetContext() != nullptr) {
        for (const TErrorRecord& kept : pendingErrors_) GetContext()->AddError(kept);
        pendingErrors_.clear();
    }
}

// Reads one message from the queue of the most specific handle given: the statement, or the
// connection when the statement is null, or the environment when both are.
bool TODBCDataSource::ReadError(SQLHSTMT statement, TErrorRecord& record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512] = {};
    SQLSMALLINT length = 0;
    if (!Succeeded(SQLError(environment, connection_, statement, state, &native, message, 511, &length)))
        return false;
    record = TErrorRecord{};
    record.errorClass = 3;
    record.errorNumber = native;
    // The native number and the message text go to the record, and the five-character SQL state to
    // its detail field, where IsConnectionLost looks for it.
    CopyCut(record.message, reinterpret_cast<char*>(message), 254);
    CopyCut(record.detail, reinterpret_cast<char*>(state), sizeof record.detail - 1);
    return true;
}

// Hands out one error per call, the kept ones first and in their order, then those of the main
// statement, the connection and the environment. General means that there are no more.
int16_t TODBCDataSource::NextErrorRecord(TErrorRecord& record) {
    if (!pendingErrors_.empty()) {
        record = pendingErrors_.front();
        pendingErrors_.erase(pendingErrors_.begin());
        return Success;
    }
    bool found = (mainStatement_ != SQL_NULL_HSTMT && ReadError(mainStatement_, record)) ||
                 (connection_ != SQL_NULL_HDBC && ReadError(SQL_NULL_HSTMT, record)) ||
                 ReadEnvironmentError(record);
    if (!found) return General;
    // A lost connection is given up as soon as its error is read. The flag stops a second
    // disconnect from starting if errors are read again while this one is under way.
    if (IsConnectionLost(record) && !disconnecting_) {
        disconnecting_ = true;
        DisconnectCounted(0);
        disconnecting_ = false;
    }
    return Success;
}

bool TODBCDataSource::ReadEnvironmentError(TErrorRecord& record) {
    SQLHDBC connection = connection_;
    // ReadError always passes connection_, so it is set to null for this one call to reach the
    // environment's queue, and then put back.
    connection_ = SQL_NULL_HDBC;
    bool found = ReadError(SQL_NULL_HSTMT, record);
    connection_ = connection;
    return found;
}

// Decides by SQL state, native number and product, because drivers report a broken connection
// differently. For state 08S01 with a request context, the record is also replaced by the general
// ConnectionLost error.
bool TODBCDataSource::IsConnectionLost(TErrorRecord& record) {
    std::string state = record.detail;
    int32_t native = record.errorNumber;
    if (state == "08S01") {
        if (GetContext() != nullptr) FillErrorRecord(ConnectionLost, record);
        return true;
    }
    if (state == "S1010") return !IsSQLServer();
    if (state == "S1000" && IsOracle()) return true;
    if (state == "S1000" && native == -1803 && IsInformix()) return true;
    if (state == "08001" && native == 7 && IsSQLServer()) return true;
    if ((native == 3114 || native == 3113 || native == 12571) && IsOracle()) return true;
    if (state == "ZZZZZ" && native == 50 && IsSQLServer()) return true;
    // Not a lost connection, so nothing is disconnected now, but CheckConnection will answer false
    // from here on.
    if (state == "24000") connectionUsable_ = false;
    return false;
}

bool TODBCDataSource::CheckConnection() {
    std::lock_guard lock(poolMutex);
    if (!connectionUsable_ || connection_ == SQL_NULL_HDBC || mainStatement_ == SQL_NULL_HSTMT) return false;
    if (connectionLifetime_ == 0 || FindPoolEntry() != nullptr) {
        SQLCHAR state[6];
        SQLINTEGER native = 0;
        SQLCHAR message[512];
        SQLSMALLINT length = 0;
        // Asks only whether an error is waiting on the main statement, without a trip to the
        // server. A waiting error makes the answer false and is taken off the queue by this call.
        return SQLError(environment, connection_, mainStatement_, state, &native, message, sizeof message,
                        &length) == SQL_NO_DATA;
    }
    // The connection should be in the pool but its entry is gone, and Disconnect removes an entry
    // only when it closes the connection. The handles are therefore forgotten, not freed again.
    connection_ = SQL_NULL_HDBC;
    std::lock_guard cancelLock(cancelMutex_);
    mainStatement_ = SQL_NULL_HSTMT;
    return false;
}

// The columns of a catalog result row that a listing reads, through buffers bound once (by column number) and
// unbound when it goes: the names as text, the numbers of a column listing as numbers.
class TODBCDataSource::CatalogRow {
  public:
    CatalogRow(SQLHSTMT statement, CatalogListing listing) : statement_(statement), listing_(listing) {}
    // The buffers are members of this object, so the driver must forget their addresses before
    // they go; a later fetch on the same statement would otherwise write into dead memory.
    ~CatalogRow() { SQLFreeStmt(statement_, SQL_UNBIND); }
    CatalogRow(const CatalogRow&) = delete;
    CatalogRow& operator=(const CatalogRow&) = delete;

    void Bind() {
        for (SQLUSMALLINT column : kTextColumns)
            SQLBindCol(statement_, column, SQL_C_CHAR, texts_[column].text, sizeof texts_[column].text,
                       &texts_[column].length);
        // A table listing has other columns, and fewer, so the number columns are bound for a
        // column listing alone.
        if (listing_ != CatalogListing::kColumns) return;
        for (SQLUSMALLINT column : kNumberColumns)
            SQLBindCol(statement_, column, SQL_C_SLONG, &numbers_[column].value, 0, &numbers_[column].length);
    }

    // Empty for NULL.
    const char* Text(SQLUSMALLINT column) const {
        return texts_[column].length == SQL_NULL_DATA ? "" : texts_[column].text;
    }
    // 0 for NULL.
    int32_t Number(SQLUSMALLINT column) const {
        return numbers_[column].length == SQL_NULL_DATA ? 0 : numbers_[column].value;
    }

  private:
    // Owner, table name, and the table type or column name.
    static constexpr SQLUSMALLINT kTextColumns[] = {2, 3, 4};
    // DATA_TYPE, COLUMN_SIZE, BUFFER_LENGTH, NULLABLE.
    static constexpr SQLUSMALLINT kNumberColumns[] = {5, 7, 8, 11};
    // One more than the highest column number used, so that the arrays can be indexed by ODBC
    // column number directly; places for unread columns stay empty.
    static constexpr SQLUSMALLINT kColumns = 12;
    struct BoundText {
        char text[2 * CatalogFieldSize] = {};
        // Starts as NULL, so a column that was never bound or filled reads as an empty text, and a
        // number as 0.
        SQLLEN length = SQL_NULL_DATA;
    };
    struct BoundNumber {
        SQLINTEGER value = 0;
        SQLLEN length = SQL_NULL_DATA;
    };
    SQLHSTMT statement_;
    CatalogListing listing_;
    BoundText texts_[kColumns];
    BoundNumber numbers_[kColumns];
};

// Runs a catalog call on the main statement and passes each row to read. True only if the rows
// were read to their end: a failed call, a failed fetch and a read that returns false all give
// false, so callers can discard a partial listing.
template <typename Call, typename Read>
bool TODBCDataSource::ReadCatalog(CatalogListing listing, Call call, Read read) {
    if (mainStatement_ == SQL_NULL_HSTMT) return false;
    CloseMainCursor();
    // Set before the call so that the next statement closes this result, even if the listing stops
    // halfway.
    mainCursorOpen_ = true;
    CatalogRow row(mainStatement_, listing);
    if (!Succeeded(Repeat(call))) return false;
    row.Bind();
    SQLRETURN fetched;
    while (Succeeded(fetched = Repeat([&] { return SQLFetch(mainStatement_); })))
        if (!read(row)) return false;
    return fetched == SQL_NO_DATA;
}

int32_t TODBCDataSource::ListTables(CTableCatalogArray& tables, const char* filter) {
    const char* types =
        filter != nullptr && std::strcmp(filter, "USERTABLES") == 0 ? "'TABLE','SYNONYM','VIEW'" : nullptr;
    // Rows are gathered here first and reach the caller's array only after a complete listing, so
    // a failure leaves that array as it was.
    std::vector<TTableCatalogRecord> listed;
    const bool read = ReadCatalog(
        CatalogListing::kTables,
        [&] {
            return SQLTables(mainStatement_, nullptr, 0, nullptr, 0, nullptr, 0, Sql(types),
                             types ? SQL_NTS : 0);
        },
        [&](const CatalogRow& row) {
            TTableCatalogRecord& record = listed.emplace_back();
            record.Clear();
            record.SetOwner(row.Text(2));
            record.SetName(row.Text(3));
            record.SetType(row.Text(4));
            return true;
        });
    if (!read) return 0;
    for (const TTableCatalogRecord& record : listed) tables.Add(record);
    return static_cast<int32_t>(listed.size());
}

TColumnCatalogRecord TODBCDataSource::ColumnRecordOf(const CatalogRow& row, const char* tableName) {
    TColumnCatalogRecord record;
    record.Initialise();
    record.SetTableName(tableName);
    record.SetColumnName(row.Text(4));
    record.typeCode = TypeCodeFromSqlType(row.Number(5));
    record.precision = row.Number(7);
    record.length = row.Number(8);
    // ODBC answers 0 for no NULLs, 1 for NULLs allowed and 2 for not known; the last counts as
    // allowed.
    record.nullsAllowed = row.Number(11) != 0;
    return record;
}

// A null owner or table puts no restriction on the search. Both texts are search patterns, so
// names must have gone through EscapePattern, and they must stay alive while Repeat makes the call
// again.
SQLRETURN TODBCDataSource::RunColumnsCall(const std::string& owner, const std::string* table) {
    return SQLColumns(mainStatement_, nullptr, 0, owner.empty() ? nullptr : Sql(owner.c_str()),
                      owner.empty() ? 0 : SQL_NTS, table ? Sql(table->c_str()) : nullptr, table ? SQL_NTS : 0,
                      nullptr, 0);
}

int32_t TODBCDataSource::ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) {
    // An empty name would not denote one table, so nothing is asked.
    if (table.name[0] == '\0') return 0;
    const std::string name = EscapePattern(table.name, searchEscape_);
    const std::string owner = EscapePattern(table.owner, searchEscape_);
    std::vector<TColumnCatalogRecord> listed;
    const bool read = ReadCatalog(
        CatalogListing::kColumns, [&] { return RunColumnsCall(owner, &name); },
        [&](const CatalogRow& row) {
            // The pattern may still match other tables (a driver that ignores the escape).
            if (std::strcmp(row.Text(3), table.name) == 0 &&
                (table.owner[0] == '\0' || std::strcmp(row.Text(2), table.owner) == 0))
                listed.push_back(ColumnRecordOf(row, table.name));
            return true;
        });
    if (!read) return 0;
    for (const TColumnCatalogRecord& record : listed) columns.Add(record);
    return static_cast<int32_t>(listed.size());
}

// One listing per owner covers all its tables at once: far cheaper than a pattern search per table.
int32_t TODBCDataSource::ListColumnsOfTables(const CTableCatalogArray& tables,
                                             const CatalogColumnSink& sink) {
    // The keys point into the records of tables, which must stay unchanged during the listing.
    // Several entries may share a name, since the same table name can occur under different
    // owners.
    std::unordered_multimap<std::string_view, uint32_t> byName;
    std::vector<std::string_view> owners;
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        const TTableCatalogRecord& table = *tables.ElementAt(i);
        byName.emplace(table.name, i);
        if (std::find(owners.begin(), owners.end(), table.owner) == owners.end())
            owners.push_back(table.owner);
    }
    int32_t handedOver = 0;
    for (std::string_view owner : owners) {
        const std::string pattern = EscapePattern(std::string(owner).c_str(), searchEscape_);
        const bool read = ReadCatalog(
            CatalogListing::kColumns, [&] { return RunColumnsCall(pattern, nullptr); },
            [&](const CatalogRow& row) {
                const auto [first, last] = byName.equal_range(row.Text(3));
                for (auto it = first; it != last; ++it) {
                    const TTableCatalogRecord& table = *tables.ElementAt(it->second);
                    // Each table takes its columns from the listing of its own owner alone.
                    if (owner != table.owner || (!owner.empty() && owner != row.Text(2))) continue;
                    // The sink gets the index of the table within tables. When it returns false
                    // the listing stops and the method answers -1, as for a failed read.
                    if (!sink(it->second, ColumnRecordOf(row, table.name))) return false;
                    ++handedOver;
                }
                return true;
            });
        // Columns handed over before the failure are already with the sink, so a caller that sees
        // -1 must not take them as complete.
        if (!read) return -1;
    }
    return handedOver;
}

// Describes the current result of the main statement without fetching, so it can be used before
// the first row is read.
int32_t TODBCDataSource::DescribeResultColumns(CColumnCatalogArray& columns) {
    SQLSMALLINT count = 0;
    if (mainStatement_ == SQL_NULL_HSTMT || !Succeeded(SQLNumResultCols(mainStatement_, &count))) return 0;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        char name[255] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLRETURN result = Repeat([&] {
            return SQLDescribeCol(mainStatement_, i, reinterpret_cast<SQLCHAR*>(name), sizeof name,
                                  &nameLength, &sqlType, &size, &digits, &nullable);
        });
        if (!Succeeded(result)) continue;
        TColumnCatalogRecord record;
        record.Initialise();
        record.SetColumnName(name);
        record.typeCode = TypeCodeFromSqlType(sqlType);
        record.length = static_cast<int32_t>(size);
        record.nullsAllowed = nullable != 0;
        columns.Add(record);
    }
    return count;
}

uint32_t TODBCDataSource::TypeCodeFromSqlType(const CText& sqlType) {
    // Type numbers also arrive as text: "12" gives 'vcha'. A null or non-numeric text becomes 0,
    // which has no case and gives UnknownTypeCode.
    return TypeCodeFromSqlType(std::atoi(sqlType.GetText() ? sqlType.GetText() : ""));
}

// Maps ODBC type numbers, with dates, times and timestamps under their ODBC 2 numbers 9, 10 and
// 11. Several share a code: 4 and -5 both become 'long', 2 and 3 both 'deci'.
uint32_t TODBCDataSource::TypeCodeFromSqlType(int32_t type) {
    switch (type) {
        case 1:
            return FourCC("text");
        case 2:
        case 3:
            return FourCC("deci");
        case 4:
        case -5:
            return FourCC("long");
        case 5:
        case -6:
            return FourCC("shor");
        case 6:
        case 8:
            return FourCC("dobl");
        case 7:
            return FourCC("floa");
        case 9:
            return FourCC("date");
        case 10:
            return FourCC("time");
        case 11:
            return FourCC("tims");
        case 12:
            return FourCC("vcha");
        case -1:
            return FourCC("lcha");
        case -7:
            return FourCC("bool");
        case -4:
            return FourCC("lbin");
        case -3:
            return FourCC("vbin");
        case -2:
            return FourCC("biny");
        default:
            return UnknownTypeCode;
    }
}
