/*
 * Carries a statement from connection to result for the database kinds built on it.
 * ConnectWithRetries obtains the item buffer and the connection, Execute starts a statement and
 * polls until it ends, and FetchAll has FetchRow gather each row in rowCells_ and write it to
 * resultArray_, from which GetColumnValue reads. Rows and columns count from 1; row 0 is kept for
 * titles. An error inside a transaction can roll it back at once, and rolledBack_ then blocks
 * further statements until EndTransaction. The many methods with a fixed answer are defaults for
 * kinds that have nothing to add.
 */
#include "datasources/DataSource.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "datasources/format/TextView.h"
#include "datasources/variables/ScratchArray.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/runtime/VariableServices.h"
#include "model/specs/SearchSpecification.h"

using namespace DataSourceStatus;

bool ParameterBindingSwitch = true;

namespace {
// One limit for the whole process, not one per data source.
int32_t queryTimeoutSeconds = 600;

constexpr uint32_t DefaultItemBufferSize = 32767;

// Runs one change of an array under its store's mutex (an array outside any store is changed directly).
template <typename Change>
auto UnderStoreLock(Array* array, Change change) {
    // The callback receives the store, already locked, or null for a free array, and chooses its
    // way of writing by that. Its result is copied before the unlock, so it must not be a view
    // into the array.
    VariableStore* store = array->GetStore();
    if (store == nullptr) return change(nullptr);
    store->mutex.Lock();
    const auto result = change(store);
    store->mutex.Unlock();
    return result;
}

// Writes cells into an array kept outside any store, appending the row and columns they need as a store
// does; the number written.
uint32_t WriteCellsInto(Array& array, int32_t row, int32_t first, std::span<const std::string_view> cells) {
    // At most one row is added, so row may be no more than one past the last. FetchAll keeps to
    // this by counting up from 1, and row 0 adds none.
    if (static_cast<uint32_t>(row) > array.GetRows()) array.AppendRow();
    uint32_t written = 0;
    for (const std::string_view cell : cells) {
        const int32_t column = first + static_cast<int32_t>(written);
        // One column per step is enough because the cells are consecutive: with no columns yet and
        // first = 1, three cells append columns 1, 2 and 3.
        if (static_cast<uint32_t>(column) > array.GetColumns()) array.AppendColumn();
        // The refused cell is not counted, so first + written is its column number, which
        // WriteArrayCells reports.
        if (array.SetCell(row, column, cell.data(), static_cast<uint32_t>(cell.size())) == 3) break;
        ++written;
    }
    return written;
}

// The text of a fixed field, which holds at most its size less one bytes before a NUL.
template <size_t N>
CText FieldText(const char (&field)[N]) {
    CText text;
    text.Assign(field, static_cast<uint32_t>(strnlen(field, N - 1)));
    return text;
}

// Only the space character counts as blank, not a tab or line break. An empty range is blank,
// which covers an item that directly touches its comma.
bool IsBlankFrom(const std::string& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (text[i] != ' ') return false;
    return true;
}
}  // namespace

int32_t GetQueryTimeout() {
    return queryTimeoutSeconds;
}

void SetQueryTimeout(int32_t seconds) {
    queryTimeoutSeconds = seconds;
}

bool TTransaction::Begin(uint8_t mode, int32_t isolation) {
    // Transactions do not nest: a second Begin fails and leaves the mode and isolation of the
    // first as they were.
    if (open_) return false;
    mode_ = mode;
    isolation_ = isolation;
    open_ = true;
    return true;
}

bool TTransaction::End() {
    if (!open_) return false;
    open_ = false;
    isolation_ = 0;
    // The resting mode is 1 and not 0, since 0 is the mode in which RollBackOnError does nothing.
    mode_ = 1;
    return true;
}

TDataSource::TDataSource(TRequestContext* context, const char* name, const char* database)
    : context_(context), name_(name), database_(database) {
    if (context_ != nullptr && context_->GetServerState() != nullptr)
        connectionLifetime_ = context_->GetServerState()->GetDataSourceLife() * 3600;
}

TDataSource::~TDataSource() {
    // The parameter array owns its CText objects, so they are deleted here with the column names;
    // the parameter types are plain values and need no such step.
    delete resultColumnNames_;
    parameterValues_.DeleteAll();
}

int16_t TDataSource::Connect(bool) {
    return Success;
}
int16_t TDataSource::Disconnect(int32_t) {
    return Success;
}
int16_t TDataSource::ExecuteStatement(const char*) {
    return Success;
}
int16_t TDataSource::ExecuteCountStatement(const char*) {
    return Success;
}
int16_t TDataSource::Commit() {
    return Success;
}
int16_t TDataSource::Rollback() {
    return Success;
}
// A status of 1 would mean "still running" and keep WaitForExecution polling. A kind that works
// asynchronously returns it until the statement ends.
int16_t TDataSource::PollExecution() {
    return Success;
}
int16_t TDataSource::GetColumnData(char*, uint32_t, int32_t& length) {
    length = 0;
    return General;
}
// With true the cell loop of FetchRow does not start, so the failing GetColumnData above is not
// reached by default.
bool TDataSource::IsRowComplete() {
    return true;
}
bool TDataSource::Exists(const CText&) {
    return true;
}
int16_t TDataSource::FinishCount() {
    // -1 stands for "no count known", as opposed to a count of 0 rows.
    count_ = -1;
    return Success;
}
void TDataSource::EndStatement(int16_t) {}
bool TDataSource::IsHarnelSQL() {
    return false;
}
bool TDataSource::IsAccess() {
    return false;
}
bool TDataSource::IsMicrosoftSQLServer() {
    return false;
}
bool TDataSource::IsSQLServer() {
    return false;
}
bool TDataSource::IsOracle() {
    return false;
}
bool TDataSource::CanBeginTransaction() {
    return true;
}
bool TDataSource::CheckConnection() {
    return connectionUsable_;
}
int16_t TDataSource::SelectDatabase(const CText&) {
    return Success;
}
void TDataSource::SetFetchWindow(const CText&, const CText&) {}
void TDataSource::CancelStatement() {}
void TDataSource::AppendNullLiteral(CText&) {}
bool TDataSource::InTransaction() {
    return transaction_.IsOpen();
}
void TDataSource::OpenTransactionState(uint8_t, int32_t) {}
bool TDataSource::RestoreTransactionMode() {
    return true;
}
int16_t TDataSource::BeginTransaction() {
    return Success;
}
bool TDataSource::BindParameter(CText&, uint32_t) {
    return false;
}

// Values and types are parallel arrays paired by index, so both must change together. The texts
// are copied before DropParameters deletes the originals, and the returned list can be handed to
// RestoreParameters to bind the same values again.
TDataSource::ParameterList TDataSource::TakeParameters() {
    ParameterList parameters;
    for (uint32_t i = 0; i < parameterValues_.GetCount(); ++i)
        parameters.emplace_back(*parameterValues_.GetAt(i), *parameterTypes_.ElementAt(i));
    DropParameters();
    return parameters;
}

void TDataSource::RestoreParameters(const ParameterList& parameters) {
    DropParameters();
    for (const auto& [value, type] : parameters) {
        parameterValues_.Add(new CText(value));
        parameterTypes_.Add(type);
    }
}

void TDataSource::DropParameters() {
    parameterValues_.DeleteAll();
    parameterTypes_.RemoveAll();
}

void TDataSource::DropParametersAfter(uint32_t kept) {
    // Works from the end so that the remaining indexes do not shift: with five parameters and kept
    // = 3, index 4 goes first, then 3. The text is deleted before its pointer leaves the array. A
    // kept at or above the count changes nothing.
    while (parameterValues_.GetCount() > kept) {
        const uint32_t last = parameterValues_.GetCount() - 1;
        delete parameterValues_.GetAt(last);
        parameterValues_.RemoveAt(last);
        parameterTypes_.RemoveAt(last);
    }
}

void TDataSource::DropPendingCount() {}
void TDataSource::MakeDateLiteral(CText&, const CText&) {}
void TDataSource::MakeTimeLiteral(CText&, const CText&) {}
void TDataSource::MakeTimestampLiteral(CText&, const CText&) {}
void TDataSource::MakeNumberLiteral(CText&, const CText&) {}

TDataSource::BackslashReading TDataSource::ReadBackslashReading() {
    return BackslashReading::Plain;
}
void TDataSource::GetTypeName(CText& name) {
    name = "";
}
uint32_t TDataSource::GetKindCode() {
    return FourCC("none");
}
void TDataSource::GetDbmsName(CText& name) {
    name = "";
}
int16_t TDataSource::NextErrorRecord(TErrorRecord&) {
    // Any status but Success ends the loop of ReportErrors, so by default no record is added.
    return General;
}
int32_t TDataSource::ListTables(CTableCatalogArray&, const char*) {
    return 0;
}
int32_t TDataSource::ListColumns(const TTableCatalogRecord&, CColumnCatalogArray&) {
    return 0;
}
// Calls the sink with the table's index and one column record at a time, and returns how many were
// handed over: tables with 3 and 2 columns give 5. A sink that returns false stops the listing
// with -1. The records live in a local array, so a sink that needs one later has to copy it.
int32_t TDataSource::ListColumnsOfTables(const CTableCatalogArray& tables, const CatalogColumnSink& sink) {
    int32_t handedOver = 0;
    for (uint32_t table = 0; table < tables.GetCount(); ++table) {
        CColumnCatalogArray columns;
        {
            // The inner block ends the scratch array's life before the sink runs, so it covers the
            // ListColumns call alone.
            TScratchArray scratch(*this);
            ListColumns(*tables.ElementAt(table), columns);
        }
        for (uint32_t i = 0; i < columns.GetCount(); ++i, ++handedOver)
            if (!sink(table, *columns.ElementAt(i))) return -1;
    }
    return handedOver;
}

int32_t TDataSource::DescribeResultColumns(CColumnCatalogArray&) {
    return 0;
}
bool TDataSource::IsConnected() {
    return true;
}

void TDataSource::AttachThread(bool attach, TRequestContext* context) {
    attached_ = attach;
    // Detaching drops the context whatever the caller passed, so code that may run while detached
    // has to check context_ for null.
    context_ = attach ? context : nullptr;
}

void TDataSource::YieldWhileExecuting() {
    if (context_ != nullptr)
        context_->Yield(0);
    else
        std::this_thread::yield();
}

int16_t TDataSource::WaitForExecution() {
    int16_t status;
    while ((status = PollExecution()) == 1) YieldWhileExecuting();
    return status;
}

void TDataSource::ReportToContext(int32_t number, const char* message) {
    if (context_ != nullptr) context_->ReportError(number, message);
}

void TDataSource::ShowAffectedRows() {
    TQuerySpecification* action = context_ != nullptr ? context_->GetCurrentSpecification() : nullptr;
    // A Search action is left out, so running its statement does not touch the request's number of
    // affected rows.
    if (action != nullptr && action->GetTypeCode() != FourCC("srch"))
        context_->SetAffectedRows(GetAffectedRows());
}

// Makes one attempt plus up to retryCount more: 2 allows three attempts, 0 or less just one. The
// item buffer is obtained first because FetchRow reads cells into it; a size set earlier is kept.
// Without a context the retries follow each other with no pause.
int16_t TDataSource::ConnectWithRetries(int32_t retryCount, int32_t pause) {
    if (!Exists(name_)) return NotFound;
    if (itemBufferSize_ == 0 && SetItemBufferSize(DefaultItemBufferSize) != 0) return Memory;
    int16_t status = Connect(InTransaction());
    for (; status != Success && retryCount > 0; --retryCount) {
        if (context_ != nullptr) {
            context_->Pause(pause);
            // Only the errors of the attempt that decides the outcome stay on the request's list.
            context_->ClearErrors();
        }
        status = Connect(InTransaction());
    }
    return status;
}

int16_t TDataSource::DisconnectCounted(int32_t argument) {
    return Disconnect(argument);
}

// Starts the statement, waits for its end and turns NoData into Success, as a statement without
// rows has not failed. General and TimedOut are reported and may roll the transaction back; other
// failures are just returned. The refusal comes before ResetStatement, so a refused statement
// leaves the current row alone.
int16_t TDataSource::Execute(const char* statement) {
    if (RefuseAfterRollback()) {
        EndStatement(General);
        return General;
    }
    ResetStatement();
    int16_t status = ExecuteStatement(statement);
    if (status == Success) status = WaitForExecution();
    if (status == General) {
        // The statement's errors are collected before the rollback, which can add errors of its
        // own after them.
        ReportErrors();
        ReportToContext(General, nullptr);
    } else if (status == TimedOut) {
        ReportToContext(TimedOut, nullptr);
    } else if (status == NoData) {
        status = Success;
    }
    if (status == General || status == TimedOut) RollBackOnError();
    EndStatement(status);
    return status;
}

namespace {

constexpr const char* kNulStatementRefusal = "The statement holds a NUL byte: it was not run.";
constexpr const char* kAfterRollbackRefusal =
    "The transaction was rolled back after an error: the statement was not run.";
constexpr const char* kCommitAfterRollbackRefusal =
    "The transaction was rolled back after an error: nothing was committed.";

}  // namespace

int16_t TDataSource::Execute(const CText& statement) {
    // The other overload takes a C string, which ends at the first NUL: a 30-byte statement with a
    // NUL at offset 10 would run as its first 10 bytes, perhaps without its condition. Such a text
    // is therefore refused whole.
    if (!HoldsNul(statement)) return Execute(statement.GetText() != nullptr ? statement.GetText() : "");
    ReportToContext(General, kNulStatementRefusal);
    return EndRefusedStatement();
}

// A refused statement counts as a failed one: it gets the same rollback and the same EndStatement
// as a failure in Execute.
int16_t TDataSource::EndRefusedStatement() {
    RollBackOnError();
    EndStatement(General);
    return General;
}

bool TDataSource::RefuseAfterRollback() {
    // Failed blocks as well as Yes. Statements that run after the rollback would no longer belong
    // to the work that was undone, so they are refused until EndTransaction sets the state back to
    // No.
    if (rolledBack_ == RolledBack::No) return false;
    ReportToContext(General, kAfterRollbackRefusal);
    return true;
}

int16_t TDataSource::ExecuteCount(const CText& statement) {
    if (!HoldsNul(statement)) return ExecuteCount(statement.GetText() != nullptr ? statement.GetText() : "");
    // The statement the count belongs to runs next with the same bound values: they stay.
    count_ = -1;
    ReportToContext(General, kNulStatementRefusal);
    return General;
}

void TDataSource::RollBackOnError() {
    // Does nothing outside a transaction, in mode 0, or when a rollback was already tried. The
    // transaction stays open afterwards, so that its owner still ends it with EndTransaction and
    // learns the outcome there.
    if (!transaction_.IsOpen() || transaction_.GetMode() == 0 || rolledBack_ != RolledBack::No) return;
    rolledBack_ = RollbackAndWait() == Success ? RolledBack::Yes : RolledBack::Failed;
}

int16_t TDataSource::ExecuteCount(const char* statement) {
    count_ = -1;
    // The statement the count belongs to is refused next, and says why.
    if (rolledBack_ != RolledBack::No) return General;
    return ExecuteCountStatement(statement);
}

void TDataSource::ResetStatement() {
    // Clearing the two flags makes the next FetchRow write the title row and describe the columns
    // for the new statement.
    currentRow_ = 0;
    titlesWritten_ = false;
    columnsDescribed_ = false;
    columnCatalog_.ClearDynamicArray();
}

// A row is written with one look-up of the stored array and one hold of the store's mutex, however many
// cells it has.
bool TDataSource::WriteArrayCells(uint32_t row, uint32_t first, std::span<const std::string_view> cells) {
    // The result array must be set by now; FetchAll checks that before its first row. Both ways of
    // writing return the number of cells stored, and fewer than given means the next one was
    // refused: first = 1 with 3 written reports col = 4.
    Array* array = resultArray_;
    const auto r = static_cast<int32_t>(row), f = static_cast<int32_t>(first);
    const uint32_t written = UnderStoreLock(array, [&](VariableStore* store) {
        return store ? store->SetArrayRow(array, r, f, cells) : WriteCellsInto(*array, r, f, cells);
    });
    if (written == cells.size()) return true;
    std::string where = "row = " + std::to_string(row) + " col = " + std::to_string(first + written);
    ReportToContext(CellOutOfRange, where.c_str());
    return false;
}

bool TDataSource::WriteArrayCell(uint32_t row, uint32_t column, const char* bytes, uint32_t length) {
    const std::string_view cell(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    return WriteArrayCells(row, column, {&cell, 1});
}

void TDataSource::RowCells::Clear() {
    bytes_.clear();
    ends_.clear();
}

void TDataSource::RowCells::Add(const char* bytes, uint32_t length) {
    // Null bytes make the empty cell, as they do in an array.
    if (bytes != nullptr) bytes_.append(bytes, length);
    ends_.push_back(bytes_.size());
}

// The views are made only after the last Add, because a growing bytes_ may move and leave earlier
// views dangling. They hold until the next Add, Clear or Views. The cells "ab", "" and "c" are
// stored as "abc" with ends 2, 2 and 3, which gives the ranges 0-2, 2-2 and 2-3.
std::span<const std::string_view> TDataSource::RowCells::Views() {
    views_.clear();
    size_t start = 0;
    for (const size_t end : ends_) {
        views_.emplace_back(bytes_.data() + start, end - start);
        start = end;
    }
    return views_;
}

bool TDataSource::StripBlanksFrom(uint32_t column) const {
    if (context_ == nullptr || !stripBlanks_) return false;
    for (uint32_t i = 0; i < columnCatalog_.GetCount(); ++i) {
        // The column counts from 1 and the catalog from 0. A column the catalog does not have, or
        // an empty catalog, means no stripping.
        if (i + 1 != column) continue;
        uint32_t type = columnCatalog_.ElementAt(i)->typeCode;
        return type == FourCC("lcha") || type == FourCC("text") || type == FourCC("vcha");
    }
    return false;
}

// Row 0 of a Search action's result shows the titles of its selected columns: a column's own title, or
// else its expression (cut to the bare column name when the request resolves search columns by name).
void TDataSource::WriteColumnTitles() {
    TQuerySpecification* action = context_ != nullptr ? context_->GetCurrentSpecification() : nullptr;
    auto* search = action != nullptr && action->GetTypeCode() == FourCC("srch")
                       ? dynamic_cast<TSearchSpecification*>(action)
                       : nullptr;
    if (search != nullptr) {
        const CSearchColumnArray& columns = search->SelectColumns();
        rowCells_.Clear();
        for (uint32_t i = 0; i < columns.GetCount(); ++i) {
            const CText title = ColumnTitle(*columns.ElementAt(i));
            rowCells_.Add(title.GetText(), title.GetCharacterCount());
        }
        // If the titles cannot be written the flag stays false, and the next FetchRow tries again.
        if (!WriteArrayCells(0, 1, rowCells_.Views())) return;
    }
    titlesWritten_ = true;
}

// Needs a context, which its caller has once it found a search action. The title is tested after
// its meta tags are expanded, so one that expands to nothing gives way to the expression.
CText TDataSource::ColumnTitle(const SelectColumnRecord& column) {
    CText title = FieldText(column.alias), expression = FieldText(column.column);
    for (CText* text : {&title, &expression})
        if (!text->IsEmpty()) context_->ExpandMetaTags(*text, -1, 0, 0, 1, 0);
    if (!title.IsEmpty()) return title;
    std::string_view bare(expression.GetText() ? expression.GetText() : "", expression.GetCharacterCount());
    // Cuts after the last dot: in "orders.total" the dot is at 6, which leaves the 5 characters
    // from 7, "total". An expression that ends in a dot is left whole.
    size_t dot = bare.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < bare.size() && context_->HasSearchColumnResolver())
        expression.SubString(static_cast<uint32_t>(dot + 1), static_cast<uint32_t>(bare.size() - dot - 1));
    return expression;
}

// Waits for the row, settles the count if one is wanted, describes the columns, writes the titles
// once, then reads the cells and stores them together in currentRow_. NoData is returned without a
// report, since it marks the end of the rows.
int16_t TDataSource::FetchRow() {
    int16_t status = WaitForExecution();
    if (!countWanted_) {
        count_ = -1;
    } else if (status == Success) {
        FinishCount();
        // Finishing the count may set the source working again, so the status of the row is taken
        // afresh.
        status = WaitForExecution();
    }
    if (status != Success) {
        if (status == General) ReportErrors();
        return status;
    }
    if (context_ != nullptr && stripBlanks_ && !columnsDescribed_) {
        columnCatalog_.ClearDynamicArray();
        DescribeResultColumns(columnCatalog_);
        // Set even if no column was described, so that this is tried once per statement and not
        // for each row.
        columnsDescribed_ = true;
    }
    // Must come before the cells are read, because the titles are gathered in the same rowCells_.
    if (!titlesWritten_) WriteColumnTitles();
    char* buffer = itemBuffer_.GetData();
    rowCells_.Clear();
    for (uint32_t column = 1; !IsRowComplete(); ++column) {
        int32_t length = 0;
        status = GetColumnData(buffer, itemBufferSize_, length);
        if (status != Success) break;
        // The reported length includes one closing byte that is not part of the cell: 4 for "abc"
        // becomes 3. A length of 0 stays 0.
        if (length > 0) --length;
        if (StripBlanksFrom(column))
            while (length > 0 && buffer[length - 1] == ' ') --length;
        rowCells_.Add(buffer, static_cast<uint32_t>(length));
    }
    // The cells read before a failing column are kept.
    const std::span<const std::string_view> cells = rowCells_.Views();
    // A refused write has already been reported, so fetching goes on with the next row. When the
    // rows end at the first column there are no cells, and NoData passes through below.
    if (!cells.empty() && !WriteArrayCells(currentRow_, 1, cells)) return Success;
    if (status == General) ReportErrors();
    return status;
}

int16_t TDataSource::FetchAll() {
    // The array must exist and have no rows, as the rows fetched are numbered from 1.
    if (resultArray_ == nullptr || resultArray_->GetRows() > 0) return Memory;
    TServerState* server = context_ != nullptr ? context_->GetServerState() : nullptr;
    if (server != nullptr) {
        CText value;
        server->GetVariableValue(context_, CText("stripChars"), CText("system"), value);
        // Stripping is on unless the variable equals "false"; an unset one leaves it on. Without a
        // server the earlier setting stays.
        stripBlanks_ = !value.Equal(CText("false"));
    }
    currentRow_ = 1;
    int16_t status = FetchRow();
    // Checks memory and the request's stop between rows, so the rows stored so far remain. The
    // kind has to answer NoData after its last row, or the loop keeps asking for more.
    while (status == Success) {
        if (server != nullptr && server->IsMemoryLow()) {
            ReportToContext(Memory, nullptr);
            status = Memory;
            break;
        }
        if (RequestStopped(context_)) {
            status = kRequestStoppedStatus;
            break;
        }
        if (context_ != nullptr) context_->Yield(0);
        ++currentRow_;
        status = FetchRow();
    }
    if (status == Success || status == NoData) {
        // After three rows currentRow_ is 4 when NoData arrives, so it is put back on the first.
        // After a stop or low memory it stays on the last row fetched.
        if (resultArray_->GetRows() >= 1) SetCurrentRow(1);
        status = Success;
    }
    columnsDescribed_ = false;
    columnCatalog_.ClearDynamicArray();
    return status;
}

int16_t TDataSource::GetColumnValue(int32_t column, CText& value) {
    value = "";
    // Row 0 means no row is selected: the value is empty and the column number is not checked.
    if (currentRow_ == 0) return Success;
    if (resultArray_ == nullptr || column < 1 || static_cast<uint32_t>(column) > resultArray_->GetColumns())
        return BadColumn;
    int32_t row = static_cast<int32_t>(currentRow_);
    value.Assign(resultArray_->GetCellData(row, column), resultArray_->GetCellLength(row, column));
    return Success;
}

int16_t TDataSource::SetCurrentRow(uint32_t row) {
    // Row 0 is accepted and selects no row.
    if (resultArray_ == nullptr || row > resultArray_->GetRows()) return NoData;
    currentRow_ = row;
    return Success;
}

int32_t TDataSource::GetColumnCount() {
    return resultArray_ != nullptr ? static_cast<int32_t>(resultArray_->GetColumns()) : 0;
}

int32_t TDataSource::GetRowCount() {
    // Tells a missing array (-1) from an empty one (0), while GetColumnCount gives 0 for both.
    return resultArray_ != nullptr ? static_cast<int32_t>(resultArray_->GetRows()) : -1;
}

int32_t TDataSource::GetAffectedRows() {
    return -1;
}

int32_t TDataSource::GetCount() {
    return count_;
}

uint32_t TDataSource::GetCurrentRow() {
    return currentRow_;
}

int16_t TDataSource::CommitAndWait(bool force) {
    // Inside a transaction a plain commit is put off and counts as done; EndTransaction passes
    // force to carry it out.
    if (transaction_.IsOpen() && !force) return Success;
    return WaitForTransactionStep(Commit());
}

int16_t TDataSource::RollbackAndWait() {
    return WaitForTransactionStep(Rollback());
}

// A commit or roll-back returns no rows: a kind that reports the end of its empty result has succeeded.
int16_t TDataSource::WaitForTransactionStep(int16_t started) {
    // A step that failed to start is not waited for; its own status decides.
    int16_t status = started == Success ? WaitForExecution() : started;
    if (status == NoData) status = Success;
    if (status == General) ReportErrors();
    return status;
}

bool TDataSource::EndTransaction(bool commit) {
    if (!transaction_.IsOpen()) return false;
    int16_t status;
    if (rolledBack_ == RolledBack::No) {
        status = commit ? CommitAndWait(true) : RollbackAndWait();
    } else {
        // A rollback on error that failed is tried again, so that the mode restored next commits nothing.
        status = rolledBack_ == RolledBack::Failed ? RollbackAndWait() : Success;
        // After a rollback on error a commit returns false even though the rollback worked, since
        // the caller's changes are gone. Asking for a rollback in that state returns true.
        if (commit) {
            ReportToContext(General, kCommitAfterRollbackRefusal);
            status = General;
        }
        rolledBack_ = RolledBack::No;
    }
    RestoreTransactionMode();
    // Reached after a failed commit too, so a new transaction can begin whatever the outcome.
    transaction_.End();
    return status == Success;
}

void TDataSource::GetName(CText& name) {
    // Tags are expanded in the caller's copy; name_ keeps them, so each call follows their current
    // values.
    name = name_;
    if (context_ != nullptr) context_->ExpandMetaTags(name, -1, 0, 0, 1, 0);
}

void TDataSource::GetDatabase(CText& database) {
    database = database_;
    if (context_ != nullptr) context_->ExpandMetaTags(database, -1, 0, 0, 1, 0);
}

void TDataSource::SetLogin(const CText& user, const CText& password) {
    user_ = user;
    password_ = password;
}

void TDataSource::GetLogin(CText& user, CText& password) {
    user = user_;
    password = password_;
}

int16_t TDataSource::SetItemBufferSize(uint32_t size) {
    if (size == itemBufferSize_) return Success;
    if (!itemBuffer_.SetCapacity(size)) return Memory;
    // Recorded only once the memory is there, because FetchRow passes this size as the limit for
    // GetColumnData.
    itemBufferSize_ = size;
    return Success;
}

void TDataSource::ReportErrors() {
    if (context_ == nullptr) return;
    TErrorRecord record;
    while (NextErrorRecord(record) == Success) context_->AddError(record);
}

// Returns the column's number from 1, or 0 if it is not found. The names searched are lowered but
// the arguments are not, so owner, table and column must come in lower case.
int32_t TDataSource::FindColumnIndex(const char* owner, const char* table, const char* column) {
    if (resultColumnNames_ == nullptr || column == nullptr) return 0;
    int32_t found = 0;
    for (uint32_t i = 0; i < resultColumnNames_->GetCount(); ++i) {
        CText name(static_cast<const char*>(resultColumnNames_->ElementAt(i)));
        name.MakeLower();
        // A second match sets the result back to 0, because the bare name does not tell the two
        // apart; the statement is then searched with owner and table.
        if (std::strcmp(name.GetText() ? name.GetText() : "", column) == 0) found = found == 0 ? i + 1 : 0;
    }
    if (found != 0 || lastStatement_.IsEmpty()) return found;

    CText lowered(lastStatement_);
    lowered.MakeLower();
    int32_t select = lowered.Find("select", 0, true);
    int32_t from = select < 0 ? -1 : lowered.Find("from", select, true);
    if (from < 0) return 0;
    // Takes the text between the two keywords; 6 is the length of "select".
    std::string list(lowered.GetText() + select + 6, lowered.GetText() + from);
    std::string reference;
    for (const char* part : {owner, table})
        if (part != nullptr && *part != '\0') reference.append(part).append(".");
    reference.append(column);
    // A hit counts only if it fills its item between commas, blanks aside, so "max(b.id)" is
    // passed over. In " a.id, b.id " the reference "b.id" is found at 7 with one comma before it,
    // which gives column 2.
    for (size_t at = list.find(reference); at != std::string::npos; at = list.find(reference, at + 1)) {
        size_t comma = at == 0 ? std::string::npos : list.rfind(',', at - 1);
        size_t start = comma == std::string::npos ? 0 : comma + 1;
        size_t end = at + reference.size();
        size_t after = list.find(',', end);
        if (after == std::string::npos) after = list.size();
        if (IsBlankFrom(list, start, at) && IsBlankFrom(list, end, after))
            return 1 + static_cast<int32_t>(std::count(list.begin(), list.begin() + at, ','));
    }
    return 0;
}
