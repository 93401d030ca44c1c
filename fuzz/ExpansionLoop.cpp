// fuzz-links: engine datasources model foundation
// fuzz-dictionary: tags
// The expansion loop over arbitrary page text, through a fixed small request: small work, output and array
// limits, a user whose variables are kept, and a host that says stop after a few hundred loop passes. Every
// page must end without a fault and within the limits. Tags that reach outside (other servers, files,
// scripts) are kept as written.

#include <cstddef>
#include <cstdint>

#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/TagHandlers.h"
#include "foundation/ConfigFile.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

constexpr int kStopAfterQuestions = 300;

// A request whose host says stop after a few hundred questions.
class FuzzRequest : public StandaloneRequest {
  public:
    using StandaloneRequest::StandaloneRequest;
    bool MustStop() override { return ++questions_ > kStopAfterQuestions; }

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
    StandaloneServerState state(userStore, localStore, configuration, "Server");
    state.SetConfigurationWriteLock(true);
    FuzzRequest request(state);
    request.SetKeys("dom", "loc", "cook");
    request.AddSearchArgument("a", "<@ARG a>");
    // The user's key, worked out from an argument as a server does: user-scope variables (the default
    // scope of ASSIGN) are stored and read back.
    request.AddSearchArgument("who", "visitor");
    request.SetUserKeyTemplates(CText("<@ARG who>"), CText());
    RequestLimits limits;
    limits.workSteps = 20'000;
    limits.outputBytes = 1 << 20;
    limits.arrayCells = 10'000;
    request.SetLimits(limits);
    CText page;
    page.Assign(data, static_cast<uint32_t>(size));
    request.ExpandPage(page);
    return 0;
}
