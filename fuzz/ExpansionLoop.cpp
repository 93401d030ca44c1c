// fuzz-links: engine datasources model foundation
// The expansion loop over arbitrary page text, through a fixed small request: small work, output and array
// limits, and a host that says stop after a few hundred loop passes. Every page must end without a fault
// and within the limits. Tags that reach outside (other servers, files, scripts) are kept as written.

#include <cstddef>
#include <cstdint>

#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/TagHandlers.h"
#include "foundation/ConfigFile.h"

namespace {

constexpr int kStopAfterQuestions = 300;

class FuzzServerState : public TEngineServerState {
  public:
    using TEngineServerState::TEngineServerState;
    bool IsMemoryLow() override { return false; }
    void GetDomainName(CText& name) override { name = "fuzz.test"; }
    int32_t GetYieldThreshold() override { return 30; }
    void GetVersionText(CText& out) override { out = "3.0"; }
    void GetPlatformText(CText& out) override { out = "Linux"; }
    void DateFormatChanged(const CText&) override {}
    void TimeFormatChanged(const CText&) override {}
    void TimestampFormatChanged(const CText&) override {}
    bool AcceptOtherSetting(const CText&, const CText&) override { return false; }
    void WriteLogLine(const CText&) override {}
    void LoggingStopped() override {}
    void* GetServiceObject() override { return nullptr; }
};

class FuzzRequest : public TEngineRequestContext {
  public:
    using TEngineRequestContext::TEngineRequestContext;
    void BlockingCallStarted() override {}
    void BlockingCallEnded() override {}
    void WriteToClient(const char*, uint32_t) override {}
    bool MustStop() override { return ++questions_ > kStopAfterQuestions; }
    void GetCgiPath(CText& out) override { out = "/cgi-bin/"; }
    void GetCgiName(CText& out) override { out = "/cgi-bin/vessa.cgi"; }
    void GetCgiUrl(CText& out) override { out = "http://fuzz.test/cgi-bin/vessa.cgi"; }
    void MapDocumentPath(CText&) override {}
    int32_t GetFileTime() override { return 0; }
    void BeforeIncludeRead() override {}
    bool HasFileReader() override { return false; }
    bool ReadFileData(const CText&, uint8_t*&, int32_t&) override { return false; }
    void OnActionRead(int32_t) override {}
    void BeforeExecution() override {}
    void AfterExecution() override {}
    void Yield(int32_t) override {}
    void Pause(int32_t) override {}
    void BeforeWait() override {}
    void AfterWait() override {}
    void BeginLongTransfer() override {}
    void EndLongTransfer() override {}

  private:
    int questions_ = 0;
};

struct Engine {
    Engine() {
        SetCalcServices(&calc);
        FillMetaTagHandlerTable();
        for (const char* outside : {"@URL", "@INCLUDE", "@DOCS", "@SCRIPT"})
            SetTagHandler(outside, KeepTagHandler);
        BuildTagDictionary();
    }
    TCalcServices calc;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine engine;
    VariableHeapStore userStore{-1};
    VariableHeapStore localStore{-1};
    ConfigFile configuration{"/nonexistent/vessa-fuzz.cfg", "Directory"};
    FuzzServerState state(userStore, localStore, configuration, "Server");
    state.SetConfigurationWriteLock(true);
    FuzzRequest request(state);
    request.SetKeys("dom", "loc", "cook");
    request.AddSearchArgument("a", "<@ARG a>");
    RequestLimits limits;
    limits.workSteps = 20'000;
    limits.outputBytes = 1 << 20;
    limits.arrayCells = 10'000;
    request.SetLimits(limits);
    CText page;
    page.Assign(data, static_cast<uint32_t>(size));
    request.ExpandMetaTags(page, -1, 0, 0, 1, 0);
    return 0;
}
