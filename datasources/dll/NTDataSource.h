#pragma once
// A DLL action's data source: the user's library, loaded and called in a worker child process.

#include <string>
#include <string_view>

#include "datasources/DataSource.h"
#include "datasources/dll/ExtEventExecutor.h"
#include "foundation/Win32Thread.h"

class TNTDataSource : public TDataSource, public TValidator {
  public:
    static constexpr int32_t kDefaultYieldThreshold = 30;

    TNTDataSource(TRequestContext* context, const char* libraryPath);
    ~TNTDataSource() override;

    // Milliseconds a call may take before the caller yields to the request context.
    void SetYieldThreshold(int32_t milliseconds);
    // Runs the library's query with the parameter values through the data source's statement cycle.
    int16_t Run(const TExtEventExecutor::Parameters& parameters);

    int16_t Connect(bool inTransaction) override;
    int16_t Disconnect(int32_t argument) override;
    // The query of the parameters handed to Run; -101 without them.
    int16_t ExecuteStatement(const char* statement) override;
    int16_t PollExecution() override { return status_; }
    int16_t GetColumnData(char* buffer, uint32_t size, int32_t& length) override;
    bool IsRowComplete() override { return columnIndex_ >= columnCount_; }
    int16_t FetchRow() override;
    uint32_t GetKindCode() override;
    void GetTypeName(CText& name) override { name = ""; }
    void GetDbmsName(CText& name) override { name = ""; }
    int16_t NextErrorRecord(TErrorRecord& record) override;
    uint32_t GetCurrentRow() override { return static_cast<uint32_t>(rowNumber_); }

    // The worker child while a library is loaded; for tests and diagnostics.
    pid_t GetWorkerId() const { return worker_.GetChildId(); }
    int32_t GetLoadCount() const { return loadCount_; }

  private:
    int16_t LoadTargetLibrary();
    int16_t ReleaseTargetLibrary();
    bool IsPathAllowed() const;
    // A child lost to a fault is replaced, with the library loaded again; false when that fails.
    bool EnsureWorker();
    int32_t CallEntry(int32_t number);
    // A row or column call, answered from the batch the worker made ahead; value receives a column's bytes.
    int32_t FetchCall(int32_t number, std::string_view* value = nullptr);
    void ReportCallError(int32_t step);

    int32_t yieldThreshold_ = kDefaultYieldThreshold;
    std::string libraryPath_;
    int32_t loadCount_ = 0;
    TExtEventExecutor worker_;
    std::string errorText_;
    int16_t status_ = 0;
    int32_t rowNumber_ = 0;
    int32_t columnIndex_ = 0;
    int32_t columnCount_ = 6;
    const TExtEventExecutor::Parameters* pending_ = nullptr;
    TExtFetchBatch batch_;
};
