// The request's script runs, on the server's JavaScript engine.

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/JavaScript.h"

namespace {
constexpr int32_t kNoJavaScript = -13;
constexpr int32_t kInvalidScriptScope = -14;
}  // namespace

std::shared_ptr<JavaScript> TEngineServerState::GetJavaScript() {
    std::lock_guard<std::mutex> lock(javaScriptMutex_);
    if (javaScript_ == nullptr) {
        auto made = std::make_shared<JavaScript>(localStore_);
        if (made->Initialize()) javaScript_ = std::move(made);
    }
    return javaScript_;
}

void TEngineRequestContext::RunScript(CText& script, const CText& scope, bool keepBlocking) {
    if (script.IsEmpty()) return;
    const bool immediate = IsWord(scope, "immed");
    if (!scope.IsEmpty() && !immediate && !IsWord(scope, "local")) {
        ReportError(kInvalidScriptScope, Chars(scope));
        script.Clear();
        return;
    }
    const std::shared_ptr<JavaScript> engine = serverState_.GetJavaScript();
    if (engine == nullptr) {
        ReportError(kNoJavaScript, nullptr);
        script.Clear();
        return;
    }
    if (!keepBlocking) BeginBlockingCall();
    engine->Run(script, immediate, *this);
    if (!keepBlocking) EndBlockingCall();
}
