#pragma once
// A request as the script module sees it: its variables, its errors, its blocking state and its stop.

#include "engine/ScriptModule.h"

class JavaScript;
class TEngineRequestContext;

class RequestScriptHost final : public ScriptHost {
  public:
    // javaScript is the engine the script runs on, which bounds its time; memoryLimit bounds what the
    // script's global may hold.
    RequestScriptHost(TEngineRequestContext& request, JavaScript& javaScript, uint64_t memoryLimit)
        : request_(request), javaScript_(javaScript), memoryLimit_(memoryLimit) {}

    bool EndBlockingCall() override;
    void BeginBlockingCall() override;
    std::unique_ptr<ScriptVariable> GetVariable(std::string_view name, std::string_view scope) override;
    void SetVariable(std::string_view name, std::string_view scope, std::string_view value) override;
    std::unique_ptr<ScriptArrayVariable> NewArray(uint32_t rows, uint32_t columns) override;
    void ReportError(int32_t number, const char* detail) override;
    void ReportScriptError(const char* message, const char* sourceLine) override;
    bool MustStop() override;
    uint64_t MemoryLimit() override;

  private:
    // Data a script reads may hold what no header it sets may carry.
    void NoteData(const ScriptVariable& variable);
    TEngineRequestContext& request_;
    JavaScript& javaScript_;
    const uint64_t memoryLimit_;
};
