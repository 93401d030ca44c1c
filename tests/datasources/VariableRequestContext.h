#pragma once
// A request context for tests: records the errors reported to it and resolves internal variable
// references to arrays the test registers. Everything else does nothing.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datasources/variables/ArrayHeap.h"
#include "foundation/Text.h"
#include "model/runtime/ErrorRecord.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/runtime/VariableServices.h"

class VariableRequestContext : public TRequestContext, public IVariableReferences {
  public:
    std::vector<std::pair<int32_t, std::string>> errors;
    std::map<std::string, std::unique_ptr<Array>> references;

    std::unique_ptr<Variable> ResolveObjectReference(const CText& reference) override {
        auto found = references.find(reference.GetText());
        if (found == references.end()) return nullptr;
        return std::make_unique<ArrayHeap>(*found->second, -1, -1);
    }
    void ReportError(int32_t number, const char* message) override {
        errors.emplace_back(number, message ? message : "");
    }
    void AddError(const TErrorRecord& record) override {
        errors.emplace_back(record.errorNumber, record.message);
    }
    void ClearErrors() override { errors.clear(); }

    void ExpandMetaTags(CText&, int32_t, uint8_t, uint8_t, int32_t, uint8_t) override {}
    void WriteLog(const char*) override {}
    int32_t GetLogLevel() override { return 0; }
    void GetDecimalChar(CText&) override {}
    void GetCurrencyChar(CText&) override {}
    void GetThousandsChar(CText&) override {}
    void GetDBDecimalChar(CText&) override {}
    void GetDateFormat(CText&) override {}
    void GetTimeFormat(CText&) override {}
    void GetTimestampFormat(CText&) override {}
    bool HasFileReader() override { return false; }
    bool ReadFileData(const CText&, uint8_t*&, int32_t&) override { return false; }
    void OnActionRead(int32_t) override {}
    void RunScript(CText&, const CText&, bool) override {}
    TServerState* GetServerState() override { return nullptr; }
    TQuerySpecification* GetCurrentSpecification() override { return nullptr; }
    void SetCurrentSql(const CText&) override {}
    void SetStartRow(const CText&) override {}
    bool HasSearchColumnResolver() override { return false; }
    IDataSource* GetTransaction() override { return nullptr; }
    void SetTransactionOpen(bool) override {}
    void SetAffectedRows(int32_t) override {}
    void BeforeExecution() override {}
    void AfterExecution() override {}
    void Yield(int32_t) override {}
    void Pause(int32_t) override {}
    void BeforeWait() override {}
    void AfterWait() override {}
    void BeginLongTransfer() override {}
    void EndLongTransfer() override {}
};

// A server whose system settings the test sets (names compared without regard to case); it assigns
// nothing and keeps its data sources for one request.
class SystemSettingsServer : public TServerState {
  public:
    std::map<std::string, std::string> settings;

    int16_t GetVariableValue(TRequestContext*, const CText& name, const CText& scope, CText& value) override {
        value = "";
        if (!scope.Equal(CText("system"))) return 0;
        for (const auto& [setting, text] : settings)
            if (name.EqualCase(CText(setting.c_str()), true)) value = text.c_str();
        return 0;
    }
    int16_t AssignVariable(TRequestContext*, const CText&, const CText&, const CText&,
                           const VariableAttributes*) override {
        return 0;
    }
    bool IsMemoryLow() override { return false; }
    int32_t GetDataSourceLife() override { return 1; }
    void GetDomainName(CText&) override {}
    int32_t GetYieldThreshold() override { return 0; }
};
