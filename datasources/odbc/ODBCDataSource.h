#pragma once
// The data source of kind 'odbc': works through the ODBC driver manager. Statements run asynchronously on
// a main statement handle, counts on a secondary one; connections with the same data-source name, user and
// password are shared through a process-wide pool.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "datasources/DataSource.h"
#include "foundation/DynamicArray.h"

// One shared connection of the pool.
struct TODBCPoolEntry {
    char name[SQL_MAX_DSN_LENGTH + 1];
    char user[32];
    char password[32];
    SQLHDBC connection;
    int32_t maximumUsers;  // 0: no limit
    int32_t users;         // data sources attached to a request through it
    int32_t references;    // data sources connected through it
    uint8_t usable;
    uint8_t transaction;
    // Opened for a transaction: never shared, also between its transactions, since a sharer would see, end
    // or break its work not yet committed.
    uint8_t exclusive;
};

using CODBCConnectionPool = CRecordArray<TODBCPoolEntry>;

// The process-wide pool; null until the first connect. The data sources lock it around each use, since
// catalog loads connect and disconnect on worker threads.
extern CODBCConnectionPool* ODBCConnectionPool;
// Empties and deletes the pool at exit; the connections are left as they are.
void DeleteODBCConnectionPool();

class TODBCDataSource : public TDataSource {
  public:
    // Allocates the process's ODBC environment when there is none.
    TODBCDataSource(TRequestContext* context, const char* name, const char* database);
    ~TODBCDataSource() override;

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(int32_t argument) override;
    int16_t ExecuteStatement(const char* statement) override;
    int16_t ExecuteCountStatement(const char* statement) override;
    int16_t Commit() override;
    int16_t Rollback() override;
    int16_t PollExecution() override;
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override;
    bool Exists(const CText& name) override;
    int16_t FinishCount() override;
    int16_t FetchRow() override;
    void EndStatement(int16_t status) override;
    void AttachThread(bool attach, TRequestContext* context) override;
    bool IsHarnelSQL() override;
    bool IsAccess() override;
    bool IsMicrosoftSQLServer() override;
    bool IsSQLServer() override;
    bool IsOracle() override;
    bool CanBeginTransaction() override;
    bool CheckConnection() override;
    void SetFetchWindow(const CText& firstRow, const CText& maximumRows) override;
    // From any thread: cancels the running statement, or the next one to start.
    void CancelStatement() override;
    void AppendNullLiteral(CText& text) override;
    void ResetStatement() override;
    void OpenTransactionState(uint8_t mode, int32_t isolation) override;
    bool RestoreTransactionMode() override;
    int16_t BeginTransaction() override;
    bool BindParameter(CText& value, uint32_t typeCode) override;
    void MakeDateLiteral(CText& value, const CText& format) override;
    void MakeTimeLiteral(CText& value, const CText& format) override;
    void MakeTimestampLiteral(CText& value, const CText& format) override;
    void MakeNumberLiteral(CText& value, const CText& databaseDecimalChar) override;
    BackslashReading ReadBackslashReading() override;
    void GetTypeName(CText& name) override;
    uint32_t GetKindCode() override;
    void GetDbmsName(CText& name) override;
    int16_t NextErrorRecord(TErrorRecord& record) override;
    int32_t GetAffectedRows() override;
    int32_t ListTables(CTableCatalogArray& tables, const char* filter) override;
    int32_t ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns) override;
    int32_t ListColumnsOfTables(const CTableCatalogArray& tables, const CatalogColumnSink& sink) override;
    int32_t DescribeResultColumns(CColumnCatalogArray& columns) override;
    bool IsConnected() override;

    // The four-character column type code of an ODBC SQL type number given as text; -1 when unknown.
    static uint32_t TypeCodeFromSqlType(const CText& sqlType);
    static uint32_t TypeCodeFromSqlType(int32_t sqlType);
    bool IsInformix();

    // What the SELECT generator and the outer-join builder read of the driver.
    int32_t GetSqlConformance() const { return sqlConformance_; }
    bool SupportsOuterJoins() const { return outerJoins_; }
    bool SupportsNestedOuterJoins() const { return outerJoinsFull_; }

  private:
    bool DbmsBeginsWith(const char* prefix);
    // Asks the server how it reads a backslash in a literal: one round trip.
    BackslashReading AskBackslashReading();
    // Whether the DBMS can read a backslash in a literal as an escape at all.
    bool MayReadBackslashEscapes();
    // Allocates a statement with asynchronous execution and the query time-out.
    SQLHSTMT AllocateStatement();
    void ReadDriverInformation();
    TODBCPoolEntry* FindPoolEntry();
    TODBCPoolEntry* LookUpPool(const char* user, const char* password, bool inTransaction);
    void DropStatements();
    int16_t EndTransactionStatement(SQLUSMALLINT type);
    void CloseMainCursor();
    bool BindParameters(SQLHSTMT statement);
    void WriteColumnNames();
    enum class CatalogListing { kTables, kColumns };
    class CatalogRow;
    // Runs a catalog call on the main statement and hands each row to read until it answers false; false
    // when the call or a fetch failed or read stopped.
    template <typename Call, typename Read>
    bool ReadCatalog(CatalogListing listing, Call call, Read read);
    // SQLColumns on the main statement for the owner pattern (empty: any) and table pattern (null: any).
    SQLRETURN RunColumnsCall(const std::string& owner, const std::string* table);
    static TColumnCatalogRecord ColumnRecordOf(const CatalogRow& row, const char* tableName);
    // Keeps the error records of a failed connect before its handle goes (hands them to a context).
    void KeepPendingErrors();
    // The next error record of the statement (or, with none, of the connection); false when none is left.
    bool ReadError(SQLHSTMT statement, TErrorRecord& record);
    bool ReadEnvironmentError(TErrorRecord& record);
    // Renders a date, time or timestamp value as text into buffer; the length with its NUL.
    int32_t FormatTimeValue(SQLSMALLINT cType, const TIMESTAMP_STRUCT& stamp, char* buffer, uint32_t size);
    // Replaces the database decimal character by the display one (the request's settings) in a value of
    // length bytes; the converted value's length, cut to the buffer.
    SQLLEN ConvertDecimalChar(char* buffer, uint32_t size, SQLLEN length);
    // Whether the error of a record means the connection is gone; may mark the connection unusable. A
    // request context gets a lost link as the catalogue's connection-lost error.
    bool IsConnectionLost(TErrorRecord& record);
    // Whether a cancel came since the last statement started; forgets it.
    bool TakeCancel();
    // Repeats an asynchronous call while it is still executing.
    template <typename Call>
    SQLRETURN Repeat(Call call) {
        SQLRETURN result;
        while ((result = call()) == SQL_STILL_EXECUTING) YieldWhileExecuting();
        return result;
    }

    CText mainStatementText_;
    CText dbmsName_;
    CText dbmsVersion_;
    CText reportedName_;
    CText countStatementText_;
    std::string searchEscape_ = "\\";
    int16_t columnCount_ = -1;
    int16_t columnPosition_ = 0;
    CRecordArray<int16_t>* columnSqlTypes_ = nullptr;
    SQLUINTEGER defaultIsolation_ = 0;
    bool mainStillExecuting_ = false;
    bool countStillExecuting_ = false;
    bool singleStatement_ = false;
    bool mainCursorOpen_ = false;
    int32_t countState_ = -1;  // -1 shares the main handle, 0 own handle, 1 own handle with a cursor
    int32_t sqlConformance_ = 2;
    bool outerJoins_ = false;
    bool outerJoinsFull_ = false;
    CRecordArray<SQLLEN> parameterLengths_;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    SQLHSTMT mainStatement_ = SQL_NULL_HSTMT;
    SQLHSTMT countStatement_ = SQL_NULL_HSTMT;
    uint32_t firstRow_ = 0;
    std::vector<TErrorRecord> pendingErrors_;
    bool disconnecting_ = false;
    // CancelStatement may come from another thread: the main statement handle is set and freed under the
    // lock, and a cancel that comes before the statement has started keeps it from starting.
    std::mutex cancelMutex_;
    bool cancelled_ = false;
};
