// The request's script runs, on the server's JavaScript engine.

#include <utility>

#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/FeatureSwitch.h"
#include "engine/JavaScript.h"
#include "engine/ScriptModule.h"
#include "model/runtime/VariableServices.h"

namespace {
constexpr int32_t kNoJavaScript = -13;
constexpr int32_t kInvalidScriptScope = -14;
}  // namespace

std::shared_ptr<JavaScript> TEngineServerState::GetJavaScript(std::string& failure) {
    std::lock_guard<std::mutex> lock(javaScriptMutex_);
    if (javaScript_ != nullptr) return javaScript_;
    ScriptModule* module = LoadScriptModule(failure);
    if (module == nullptr) return nullptr;
    CText threads;
    GetVariableValue(nullptr, CText(kScriptThreadsSetting), CText("system"), threads);
    auto made = std::make_shared<JavaScript>(localStore_, *module, ScriptThreadCount(threads));
    if (made->Initialize()) javaScript_ = std::move(made);
    return javaScript_;
}

bool TEngineRequestContext::ScriptsSwitchedOff() {
    // A store that does not count its changes gives 0, and the switch is read every time.
    const uint64_t changes = serverState_.LocalStore().GetChangeCount();
    if (changes == 0 || changes != scriptSwitchReadAt_) {
        scriptsSwitchedOff_ = FeatureSwitchReadsOff(*this, "javaScriptSwitch");
        scriptSwitchReadAt_ = changes;
    }
    if (scriptsSwitchedOff_) ReportFeatureSwitchedOff(*this, "JavaScript is not available");
    return scriptsSwitchedOff_;
}

void TEngineRequestContext::RunScript(CText& script, const CText& scope, bool keepBlocking) {
    if (script.IsEmpty()) return;
    const bool immediate = IsWord(scope, "immed");
    if (!scope.IsEmpty() && !immediate && !IsWord(scope, "local")) {
        ReportError(kInvalidScriptScope, Chars(scope));
        script.Clear();
        return;
    }
    std::string failure;
    const std::shared_ptr<JavaScript> engine = serverState_.GetJavaScript(failure);
    if (engine == nullptr) {
        ReportError(kNoJavaScript, failure.empty() ? nullptr : failure.c_str());
        script.Clear();
        return;
    }
    // The script takes the header names of its own text when its source was the last one expanded; of any
    // other the text is unknown, and it sets a header of one line only.
    const ScriptHeaderNames headerNames = expandedScript_ && expandedScript_->text == ViewOf(script)
                                              ? std::move(expandedScript_->headerNames)
                                              : ScriptHeaderNames({});
    expandedScript_.reset();
    const ScriptHeaderNames* outer = std::exchange(runningScriptHeaderNames_, &headerNames);
    if (!keepBlocking) BeginBlockingCall();
    engine->Run(script, immediate, *this);
    if (!keepBlocking) EndBlockingCall();
    runningScriptHeaderNames_ = outer;
}
