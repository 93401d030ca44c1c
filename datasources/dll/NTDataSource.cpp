/*
 * Runs a DLL action's library through a worker child and presents its answers as a data source's
 * rows and columns. Connect loads the library and calls its connect entry, Run passes the
 * parameters into the statement cycle, FetchRow and GetColumnData step through the rows, and
 * Disconnect gives back one load. Loads are counted, and the child is stopped with the last one.
 * Row and column answers come from batch_, so rowNumber_ and columnIndex_ must advance just as the
 * child's own counters do.
 */
#include "datasources/dll/NTDataSource.h"

#include <cstring>

#include "datasources/executors/ExecutorText.h"
#include "model/FourCC.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"

namespace {

constexpr int32_t kNoMoreRows = -2;
constexpr int32_t kEntryFailed = -1;

const char* StepName(int32_t step) {
    static const char* const kNames[] = {"ExtSrcConnect", "ExtSrcDisconnect", "ExtSrcExecute",
                                         "ExtSrcNextRow", "ExtSrcNextColumn"};
    return step >= 0 && step < 5 ? kNames[step] : "Unknown";
}

}  // namespace

TNTDataSource::TNTDataSource(TRequestContext* context, const char* libraryPath)
    : TDataSource(context, libraryPath, nullptr), libraryPath_(libraryPath != nullptr ? libraryPath : "") {
    SetInvalid();
    worker_.SetWaitYield(context, yieldThreshold_);
}

TNTDataSource::~TNTDataSource() {
    worker_.Stop();
    while (loadCount_ > 0) ReleaseTargetLibrary();
}

void TNTDataSource::SetYieldThreshold(int32_t milliseconds) {
    yieldThreshold_ = milliseconds;
    worker_.SetWaitYield(GetContext(), milliseconds);
}

uint32_t TNTDataSource::GetKindCode() {
    return FourCC("aevt");
}

bool TNTDataSource::IsPathAllowed() const {
    std::string root;
    TServerState* server = GetContext() != nullptr ? GetContext()->GetServerState() : nullptr;
    if (server != nullptr) {
        CText value;
        server->GetVariableValue(GetContext(), CText("dllRoot"), CText("system"), value);
        root = Bytes(value);
    }
    // The empty test comes first because front() needs a character. An absolute path is required:
    // dlopen searches its library folders for a name without a slash.
    return !libraryPath_.empty() && libraryPath_.front() == '/' &&
           libraryPath_.find('\0') == std::string::npos && CountParentComponents(libraryPath_) == 0 &&
           StaysInsideRoot(libraryPath_, root);
}

int16_t TNTDataSource::LoadTargetLibrary() {
    if (loadCount_ > 0) {
        ++loadCount_;
        return 0;
    }
    SetInvalid();
    const int32_t loaded =
        IsPathAllowed() && worker_.Start() ? worker_.Load(libraryPath_) : ext_load::kCannotLoad;
    if (loaded == ext_load::kCannotLoad) {
        worker_.Stop();
        errorText_ = "Unable to load target DLL (" + libraryPath_ + ")";
        return -1;
    }
    // Counted before a missing export is handled, because ReleaseTargetLibrary stops the child
    // only at a count of 1.
    ++loadCount_;
    if (loaded == ext_load::kMissingExport) {
        ReleaseTargetLibrary();
        errorText_ = "One or more of the target DLL functions is not exported properly.";
        return -1;
    }
    SetValid();
    return 0;
}

int16_t TNTDataSource::ReleaseTargetLibrary() {
    if (loadCount_ == 1) {
        worker_.Stop();
        SetInvalid();
    }
    if (loadCount_ > 0) --loadCount_;
    return 0;
}

bool TNTDataSource::EnsureWorker() {
    return IsValid() &&
           (worker_.IsRunning() || (worker_.Start() && worker_.Load(libraryPath_) == ext_load::kLoaded));
}

int32_t TNTDataSource::CallEntry(int32_t number) {
    if (!EnsureWorker()) return kEntryFailed;
    return worker_.Call(number, rowNumber_, columnIndex_, pending_);
}

int32_t TNTDataSource::FetchCall(int32_t number, std::string_view* value) {
    // The batch is asked before the worker, so answers completed by a child that has since died
    // are still used. Only an exhausted batch leads to a new one, starting at the caller's current
    // row and column.
    std::optional<TExtFetchBatch::Answer> answer = batch_.Next(number);
    if (!answer && EnsureWorker()) {
        worker_.FetchBatch({number, rowNumber_, columnIndex_, columnCount_, GetItemBufferSize()}, batch_);
        answer = batch_.Next(number);
    }
    if (!answer) return kEntryFailed;
    if (value != nullptr) *value = answer->value;
    return answer->result;
}

// Must run while the library is still loaded: after the last release CallEntry gives -1 without
// asking. A library that lacks the error code entry also shows -1.
void TNTDataSource::ReportCallError(int32_t step) {
    const int32_t code = CallEntry(ext_call::kErrorCode);
    errorText_ =
        std::string("External Action Error in ") + StepName(step) + ". Error Code: " + std::to_string(code);
}

int16_t TNTDataSource::Connect(bool) {
    LoadTargetLibrary();
    if (IsValid()) {
        if (CallEntry(ext_call::kConnect) != kEntryFailed) return 0;
        ReportCallError(ext_call::kConnect);
        ReleaseTargetLibrary();
    }
    ReportErrors();
    return DataSourceStatus::CannotConnect;
}

int16_t TNTDataSource::Disconnect(int32_t) {
    if (!IsValid()) return DataSourceStatus::General;
    if (CallEntry(ext_call::kDisconnect) == kEntryFailed) {
        ReportCallError(ext_call::kDisconnect);
        ReportErrors();
        ReleaseTargetLibrary();
        return DataSourceStatus::General;
    }
    ReleaseTargetLibrary();
    return 0;
}

int16_t TNTDataSource::Run(const TExtEventExecutor::Parameters& parameters) {
    // Borrowed for the length of Execute; ExecuteStatement refuses to run once it is null again.
    pending_ = &parameters;
    const int16_t status = Execute("");
    pending_ = nullptr;
    return status;
}

int16_t TNTDataSource::ExecuteStatement(const char*) {
    status_ = DataSourceStatus::General;
    rowNumber_ = 0;
    // Rows made ahead for an earlier query are not this one's.
    batch_.Clear();
    if (!IsValid() || pending_ == nullptr) return status_;
    const int32_t columns = CallEntry(ext_call::kExecute);
    // The query's answer is its column count: 3 means three columns a row, 0 is still a success,
    // and a negative value is a failure.
    columnCount_ = columns;
    if (columns >= 0) {
        status_ = 0;
    } else {
        ReportCallError(ext_call::kExecute);
        ReportErrors();
    }
    return status_;
}

int16_t TNTDataSource::FetchRow() {
    columnIndex_ = 0;
    if (!IsValid()) return DataSourceStatus::General;
    const int32_t result = FetchCall(ext_call::kNextRow);
    // Counted after the call, as the child does after a good row: the first row is asked for with
    // row 0 and its columns with row 1, so a batch that starts in mid-row goes on with the same
    // numbers.
    ++rowNumber_;
    if (result == kNoMoreRows) return DataSourceStatus::NoData;
    if (result == 0) return TDataSource::FetchRow();
    ReportCallError(ext_call::kNextRow);
    ReportErrors();
    return DataSourceStatus::General;
}

int16_t TNTDataSource::GetColumnData(char* buffer, uint32_t size, int32_t& length) {
    length = 0;
    if (!IsValid() || buffer == nullptr) return DataSourceStatus::General;
    std::string_view value;
    if (FetchCall(ext_call::kNextColumn, &value) == kEntryFailed) {
        ReportCallError(ext_call::kNextColumn);
        ReportErrors();
        return DataSourceStatus::General;
    }
    // The length counts the NUL. A value of "abc" arrives as 4 bytes; with size 3 the caller gets
    // "ab", a NUL and length 3. A value of no bytes leaves the buffer untouched.
    const size_t kept = value.size() < size ? value.size() : size;
    std::memcpy(buffer, value.data(), kept);
    if (kept > 0) buffer[kept - 1] = '\0';
    length = static_cast<int32_t>(kept);
    ++columnIndex_;
    return 0;
}

// Hands out the stored text once; the next call finds it empty and returns General.
int16_t TNTDataSource::NextErrorRecord(TErrorRecord& record) {
    if (errorText_.empty()) return DataSourceStatus::General;
    record = TErrorRecord();
    record.errorClass = 1;
    CopyErrorText(record.message, errorText_.c_str());
    errorText_.clear();
    return 0;
}
