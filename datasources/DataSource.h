#pragma once
// The one interface through which the rest of the system talks to a database or a server back end, and
// the logic every kind shares: connect retries, waiting for a running statement, the fetch loop into an
// attached array variable, row positioning, commit and rollback with waiting, transaction end.
//
// Statuses are 16-bit: 0 success, negative data-source errors (-1 memory or state, -3 null statement,
// -4 cannot connect, -101 general error, -102 not connected, -104 no more data, -105 bad column,
// -110 data source not found, -112 time-out, -113 connection lost, -603 array cell out of range).
//
// Without a request context (always so in the editor) no context step runs: no meta-tag expansion, no
// error reports, no yielding; error records stay with the driver for NextErrorRecord.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datasources/CatalogArrays.h"
#include "foundation/Data.h"
#include "foundation/DynamicArray.h"
#include "foundation/Text.h"
#include "foundation/TextArray.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/ErrorRecord.h"

class Array;
class TRequestContext;
struct SelectColumnRecord;

namespace DataSourceStatus {
inline constexpr int16_t Success = 0;
inline constexpr int16_t Memory = -1;
inline constexpr int16_t NullStatement = -3;
inline constexpr int16_t CannotConnect = -4;
inline constexpr int16_t General = -101;
inline constexpr int16_t NotConnected = -102;
inline constexpr int16_t NoData = -104;
inline constexpr int16_t BadColumn = -105;
inline constexpr int16_t NotFound = -110;
inline constexpr int16_t TimedOut = -112;
inline constexpr int16_t ConnectionLost = -113;
// The server's configuration turns the kind of action off.
inline constexpr int16_t ActionDisabled = -401;
inline constexpr int16_t CellOutOfRange = -603;
}  // namespace DataSourceStatus

// Receives the columns of a listing over several tables, each with the position of its table in the list;
// false stops the listing.
using CatalogColumnSink = std::function<bool(uint32_t table, const TColumnCatalogRecord& column)>;

// Values put into statement texts are bound as parameters only while this is on; the editor's start-up
// switches it off.
extern bool ParameterBindingSwitch;

// The time-out, in seconds, of every statement the data sources run (0: none). 600 until set.
int32_t GetQueryTimeout();
void SetQueryTimeout(int32_t seconds);

// The transaction state every data source embeds. Isolation 2 asks for serializable, 1 for read committed.
class TTransaction {
  public:
    virtual ~TTransaction() = default;
    // False when already open.
    virtual bool Begin(uint8_t mode, int32_t isolation);
    virtual bool IsOpen() const { return open_; }
    virtual uint8_t GetMode() const { return mode_; }
    virtual int32_t GetIsolation() const { return isolation_; }
    // False when not open; otherwise closes it with mode 1 and isolation 0.
    virtual bool End();

  private:
    bool open_ = false;
    uint8_t mode_ = 1;
    int32_t isolation_ = 1;
};

class TDataSource : public IDataSource {
  public:
    // Each may be null.
    TDataSource(TRequestContext* context, const char* name, const char* database);
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    // Does not disconnect: callers disconnect first.
    ~TDataSource() override;

    // Per kind. Statuses as above.
    virtual int16_t Connect(bool inTransaction);
    virtual int16_t Disconnect(int32_t argument);
    // 0 = started, possibly still running.
    virtual int16_t ExecuteStatement(const char* statement);
    virtual int16_t ExecuteCountStatement(const char* statement);
    virtual int16_t Commit();
    virtual int16_t Rollback();
    // 1 still executing, 0 done, -101 failed.
    virtual int16_t PollExecution();
    // Reads the next column of the current row into buffer; length counts a terminating NUL.
    virtual int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length);
    virtual bool IsRowComplete();
    // True when a data source of that name is configured.
    virtual bool Exists(const CText& name);
    virtual int16_t FinishCount();
    // Writes the current row of the result into the attached array at the current row.
    virtual int16_t FetchRow();
    virtual void EndStatement(int16_t status);
    // Asks the statement another thread is running to stop; it then ends with an error. Nothing when the
    // kind cannot stop a statement.
    virtual void CancelStatement();

    virtual void AttachThread(bool attach, TRequestContext* context);

    // DBMS tests; all false unless a kind says otherwise.
    virtual bool IsHarnelSQL();
    virtual bool IsAccess();
    virtual bool IsMicrosoftSQLServer();
    virtual bool IsSQLServer();
    virtual bool IsOracle();
    bool CanBeginTransaction() override;

    // Connect, then retryCount further attempts while it fails (pausing a context between them).
    virtual int16_t ConnectWithRetries(int32_t retryCount, int32_t pause);
    virtual int16_t DisconnectCounted(int32_t argument);
    virtual bool CheckConnection();
    // Runs a statement to its end (waiting while it executes). A failure inside a transaction opened with
    // rollback on error rolls back the transaction's work; the transaction stays open, and every statement
    // after it until the transaction ends is refused (-101, reported), so that nothing of it is kept.
    virtual int16_t Execute(const char* statement);
    virtual int16_t ExecuteCount(const char* statement);
    // A statement text of any making: one holding a NUL byte is refused (-101, reported) and leaves nothing
    // bound, for every driver would read the statement only up to that byte.
    int16_t Execute(const CText& statement);
    int16_t ExecuteCount(const CText& statement);
    // Ends a statement refused before it reached the database as a failed one ends (the caller reports
    // why): inside a transaction opened with rollback on error the transaction's work is rolled back. -101.
    int16_t EndRefusedStatement();
    // Every row of the result into the attached array, which must have no rows yet.
    virtual int16_t FetchAll();
    // A cell of the current row (column from 1); empty when the current row is 0.
    virtual int16_t GetColumnValue(int32_t column, CText& value);
    int16_t SelectDatabase(const CText& database) override;
    virtual void SetFetchWindow(const CText& firstRow, const CText& maximumRows);
    // Without force, nothing happens while a transaction is open. The status of the commit or roll-back.
    virtual int16_t CommitAndWait(bool force);
    virtual int16_t RollbackAndWait();
    virtual void AppendNullLiteral(CText& text);
    virtual void ResetStatement();
    virtual bool InTransaction();
    void OpenTransactionState(uint8_t mode, int32_t isolation) override;
    // Commits or rolls back the open transaction and closes it; false when none is open or the commit or
    // roll-back failed (whether or not the data source left an error record). A commit of a transaction
    // rolled back on error keeps nothing and fails too.
    virtual bool EndTransaction(bool commit);
    virtual bool RestoreTransactionMode();
    int16_t BeginTransaction() override;
    // 0, or -104 when no array is attached or n lies beyond its rows.
    virtual int16_t SetCurrentRow(uint32_t row);
    virtual int32_t GetColumnCount();
    // True when the value was replaced by a parameter marker.
    virtual bool BindParameter(CText& value, uint32_t typeCode);
    // The values bound so far, in marker order, with their column types.
    using ParameterList = std::vector<std::pair<CText, uint32_t>>;
    // Takes the bound values out (none stay bound), so that another statement can run before theirs.
    ParameterList TakeParameters();
    // Binds values taken out before in place of any bound since.
    void RestoreParameters(const ParameterList& parameters);
    // Forgets the bound values: a statement that never runs must not leave them to the next one.
    void DropParameters();
    // Forgets a count statement that waits to run with the next statement (nothing on a kind that runs
    // counts at once): the statement it was made for has ended, or will not run.
    virtual void DropPendingCount();
    // Rewrite a value read with format as a literal of the DBMS.
    virtual void MakeDateLiteral(CText& value, const CText& format);
    virtual void MakeTimeLiteral(CText& value, const CText& format);
    virtual void MakeTimestampLiteral(CText& value, const CText& format);
    virtual void MakeNumberLiteral(CText& value, const CText& databaseDecimalChar);
    // How the connection reads a backslash inside a quoted text literal. The base kind has no backslash
    // escapes.
    enum class BackslashReading { Plain, Escape, Unknown };
    virtual BackslashReading ReadBackslashReading();
    virtual void GetTypeName(CText& name);
    uint32_t GetKindCode() override;
    virtual void GetDbmsName(CText& name);
    // 0 when a record was taken; otherwise none is left.
    virtual int16_t NextErrorRecord(TErrorRecord& record);
    // Rows of the attached array; -1 when none is attached.
    virtual int32_t GetRowCount();
    // Rows the statement run last inserted, updated or deleted; -1 when the kind cannot tell.
    virtual int32_t GetAffectedRows();
    virtual int32_t GetCount();
    virtual uint32_t GetCurrentRow();
    // Catalog listings; each answers the number of records added.
    virtual int32_t ListTables(CTableCatalogArray& tables, const char* filter);
    virtual int32_t ListColumns(const TTableCatalogRecord& table, CColumnCatalogArray& columns);
    // The columns of every table of the list, each table's in catalog order, in as few catalog calls as the
    // kind can make (one table at a time unless it does better). The number of columns handed over; -1 when
    // the listing failed or the sink stopped it.
    virtual int32_t ListColumnsOfTables(const CTableCatalogArray& tables, const CatalogColumnSink& sink);
    virtual int32_t DescribeResultColumns(CColumnCatalogArray& columns);

    bool IsConnected() override;

    void GetName(CText& name) override;
    void GetDatabase(CText& database) override;
    void SetLogin(const CText& user, const CText& password) override;
    void GetLogin(CText& user, CText& password) override;
    TRequestContext* GetContext() const { return context_; }
    uint32_t GetItemBufferSize() const { return itemBufferSize_; }
    // 0, or -1 when the buffer cannot be resized.
    int16_t SetItemBufferSize(uint32_t size);
    void SetCountWanted(bool wanted) { countWanted_ = wanted; }
    // Hands the pending error records to the request context (nothing without one).
    void ReportErrors();
    // The 1-based position of a column in the current result; 0 when not found or ambiguous.
    int32_t FindColumnIndex(const char* owner, const char* table, const char* column);

    // The array variable rows are fetched into; not owned. Attach before fetching, detach afterwards.
    void AttachArray(Array* array) { resultArray_ = array; }
    Array* GetAttachedArray() const { return resultArray_; }

  protected:
    void RollBackOnError();
    // Forgets the values bound after the first kept ones.
    void DropParametersAfter(uint32_t kept);
    // Lets the request context, or without one another thread, run while a statement executes.
    void YieldWhileExecuting();
    // Polls a started statement until it is no longer executing; the last poll result.
    int16_t WaitForExecution();
    // Waits for a commit or roll-back started with the given status; its outcome.
    int16_t WaitForTransactionStep(int16_t started);
    // Writes cells of one row from column first on, appending the row and columns they need, under the
    // store's mutex. False (after reporting -603 to a context) when the array refuses a cell; the cells
    // before it are written.
    bool WriteArrayCells(uint32_t row, uint32_t first, std::span<const std::string_view> cells);
    bool WriteArrayCell(uint32_t row, uint32_t column, const char* bytes, uint32_t length);
    void ReportToContext(int32_t number, const char* message);
    // Hands GetAffectedRows to the request context when the current action changes rows (no Search).
    void ShowAffectedRows();

    // Column names of the current result, one 256-byte record each; null until a kind learns them.
    static constexpr uint32_t ColumnNameSize = 256;
    CDynamicArray* resultColumnNames_ = nullptr;
    CText lastStatement_;
    TTransaction transaction_;
    CTextArray parameterValues_;
    CRecordArray<uint32_t> parameterTypes_;
    int32_t connectionLifetime_ = -1;  // seconds; 0 = never pool
    int32_t count_ = -1;
    uint32_t currentRow_ = 0;
    bool countWanted_ = false;
    bool connectionUsable_ = true;
    bool attached_ = false;

  private:
    // How far a rollback on error has ended the open transaction's work.
    enum class RolledBack { No, Yes, Failed };

    // True, after reporting it, when the open transaction was rolled back on error: the statement is
    // refused.
    bool RefuseAfterRollback();

    // The cells of the row being fetched, written to the array together once the row is read.
    class RowCells {
      public:
        void Clear();
        void Add(const char* bytes, uint32_t length);
        std::span<const std::string_view> Views();

      private:
        std::string bytes_;
        std::vector<size_t> ends_;
        std::vector<std::string_view> views_;
    };

    void WriteColumnTitles();
    CText ColumnTitle(const SelectColumnRecord& column);
    bool StripBlanksFrom(uint32_t column) const;

    TRequestContext* context_;
    CText name_;
    CText database_;
    CText user_;
    CText password_;
    CData itemBuffer_;
    uint32_t itemBufferSize_ = 0;
    CColumnCatalogArray columnCatalog_;
    Array* resultArray_ = nullptr;
    RowCells rowCells_;
    RolledBack rolledBack_ = RolledBack::No;
    bool columnsDescribed_ = false;
    bool titlesWritten_ = false;
    bool stripBlanks_ = true;
};
