#pragma once

// The engine's tag handlers, CALC services and a server state, for running built pages and conditions as
// a visitor's request runs them: the request carries the arguments and the method the visitor sent.

#include "datasources/calc/CalcServices.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/MetaTagHandlerTable.h"
#include "engine/StandaloneEngineHost.h"
#include "foundation/ConfigFile.h"
#include "model/TagDictionary.h"
#include "model/runtime/CalcServices.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/IfSpecification.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The index of the request's method among the request values.
inline constexpr int32_t kMethodRequestValue = 3;

class BuiltPageEngine {
  public:
    using Arguments = std::vector<std::pair<std::string, std::string>>;

    BuiltPageEngine() {
        SetCalcServices(&calc_);
        FillMetaTagHandlerTable();
        BuildTagDictionary();
    }
    ~BuiltPageEngine() {
        FreeTagDictionary();
        MetaTagHandlerTable.fill(nullptr);
        SetCalcServices(nullptr);
    }
    BuiltPageEngine(const BuiltPageEngine&) = delete;
    BuiltPageEngine& operator=(const BuiltPageEngine&) = delete;

    // A new request of the method, with the arguments of its URL and those it posts.
    std::unique_ptr<StandaloneRequest> Request(const char* method, const Arguments& query,
                                               const Arguments& posted = {}) {
        auto request = std::make_unique<StandaloneRequest>(state_);
        request->SetKeys("dom", "loc", "cook");
        request->SetRequestValue(kMethodRequestValue, method);
        for (const auto& [name, value] : query) request->AddSearchArgument(name.c_str(), value.c_str());
        for (const auto& [name, value] : posted) request->AddPostArgument(name.c_str(), value.c_str());
        return request;
    }

    // A page's text expanded as body text, as a Results action shows it.
    static std::string Expand(TEngineRequestContext& request, CText page) {
        request.ExpandPage(page);
        return page.IsEmpty() ? std::string() : std::string(page.GetText(), page.GetCharacterCount());
    }

  private:
    TCalcServices calc_;
    VariableHeapStore userStore_{-1};
    VariableHeapStore localStore_{-1};
    ConfigFile configuration_{"/nonexistent/vessa-built-pages.cfg", "Directory"};
    StandaloneServerState state_{userStore_, localStore_, configuration_, "Server"};
};

// A built branch that changes rows runs for a posted form only: the same arguments in a link, a prefetch or a
// crawler's GET change nothing.
inline void ExpectOnlyThePostRuns(const TIfSpecification& condition, const BuiltPageEngine::Arguments& fields) {
    BuiltPageEngine engine;
    const struct {
        const char* label;
        const char* method;
        bool posted;
        bool runs;
    } cases[] = {{"the posted form", "POST", true, true},
                 {"its arguments in a link", "GET", false, false},
                 {"a GET whose body carries them", "GET", true, false}};
    for (const auto& each : cases) {
        auto request =
            each.posted ? engine.Request(each.method, {}, fields) : engine.Request(each.method, fields);
        EXPECT_EQ(ConditionHolds(request.get(), condition.ConditionText()), each.runs) << each.label;
    }
}
