// The script module over the JavaScript engine: its contexts, the global objects scripts run in and the
// entry point the engine's loader asks for.

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>

#include <cstdlib>
#include <string>

#include "engine/ScriptModule.h"
#include "engine/javascript/ScriptBridge.h"

namespace {

// The native stack a script may use on the script thread, below the thread's own stack.
constexpr size_t kScriptStackQuota = 2 * 1024 * 1024;

const JSClass kGlobalClass = {"Root", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};
const JSClass kServerClass = {kHostClassName, JSCLASS_HAS_RESERVED_SLOTS(1), nullptr, nullptr, nullptr,
                              nullptr};

// Script texts are bytes; each byte is one character, so every text comes back as it went in.
std::u16string BytesToCharacters(std::string_view text) {
    std::u16string characters;
    characters.reserve(text.size());
    for (const char byte : text) characters += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return characters;
}

void ReportPendingError(JSContext* engine, std::string_view script) {
    if (!JS_IsExceptionPending(engine)) return;  // stopped by the interrupt callback, already reported
    JS::ExceptionStack exception(engine);
    if (!JS::StealPendingExceptionStack(engine, &exception)) return;
    JS::ErrorReportBuilder builder(engine);
    if (!builder.init(engine, exception, JS::ErrorReportBuilder::NoSideEffects) ||
        builder.report() == nullptr)
        return;
    const char* message = builder.report()->message().c_str();
    if (message == nullptr) message = builder.toStringResult().c_str();
    ScriptErrorReporter(engine, message, *builder.report(), script);
}

class Global final : public ScriptGlobal {
  public:
    // dropped counts the globals that have ended, for the runtime's collection.
    Global(JSContext* engine, JSObject* object, uint32_t& dropped)
        : engine_(engine), object_(engine, object), dropped_(dropped) {}
    ~Global() override { ++dropped_; }
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    void Evaluate(std::string_view script, ScriptHost& host, std::string& result) override {
        result.clear();
        JSContext* engine = engine_;
        JS::RootedObject global(engine, object_);
        JSAutoRealm realm(engine, global);
        JS::SetReservedSlot(global, kHostSlot, JS::PrivateValue(&host));
        JS::RootedObject server(engine, JS_DefineObject(engine, global, "server", &kServerClass, 0));
        if (server != nullptr) {
            JS::SetReservedSlot(server, kHostSlot, JS::PrivateValue(&host));
            JS_DefineFunction(engine, server, "getVariable", ScriptGetVariable, 2, 0);
            JS_DefineFunction(engine, server, "setVariable", ScriptSetVariable, 3, 0);
        }
        const std::u16string characters = BytesToCharacters(script);
        JS::SourceText<char16_t> source;
        JS::CompileOptions options(engine);
        options.setFileAndLine("", 1);
        JS::RootedValue value(engine);
        const bool evaluated =
            source.init(engine, characters.data(), characters.size(), JS::SourceOwnership::Borrowed) &&
            JS::Evaluate(engine, options, source, &value) && ScalarToText(engine, value, result);
        if (!evaluated) {
            result.clear();
            ReportPendingError(engine, script);
        }
        // The request ends before the global does.
        if (server != nullptr) JS::SetReservedSlot(server, kHostSlot, JS::UndefinedValue());
        JS::SetReservedSlot(global, kHostSlot, JS::UndefinedValue());
        JS_ClearPendingException(engine);
    }

  private:
    JSContext* engine_;
    JS::PersistentRootedObject object_;
    uint32_t& dropped_;
};

constexpr uint32_t kDroppedGlobalsPerCollection = 64;

class Runtime final : public ScriptRuntime {
  public:
    explicit Runtime(JSContext* engine) : engine_(engine) {}
    ~Runtime() override { JS_DestroyContext(engine_); }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    std::unique_ptr<ScriptGlobal> NewGlobal() override {
        JS::RealmOptions options;
        JS::RootedObject global(
            engine_, JS_NewGlobalObject(engine_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
        if (global == nullptr) return nullptr;
        return std::make_unique<Global>(engine_, global, droppedGlobals_);
    }

    void RequestInterrupt() override { JS_RequestInterruptCallback(engine_); }
    // The globals that scripts have left are freed only by a full collection, which the engine's own
    // measure may not start before its heap is full; every so many ended globals one runs.
    void CollectGarbage() override {
        if (droppedGlobals_ < kDroppedGlobalsPerCollection) {
            JS_MaybeGC(engine_);
            return;
        }
        droppedGlobals_ = 0;
        JS_GC(engine_);
    }

  private:
    JSContext* engine_;
    uint32_t droppedGlobals_ = 0;
};

class Module final : public ScriptModule {
  public:
    // The engine is started once per process and shut down at exit, after every server state (and with it
    // every engine context) has gone; its helper threads must stop before the module unloads.
    bool Start() override {
        static const bool started = [] {
            if (!JS_Init()) return false;
            std::atexit(JS_ShutDown);
            return true;
        }();
        return started;
    }

    std::unique_ptr<ScriptRuntime> NewRuntime() override {
        JSContext* engine = JS_NewContext(JS::DefaultHeapMaxBytes);
        if (engine == nullptr) return nullptr;
        if (!JS::InitSelfHostedCode(engine) || !JS_AddInterruptCallback(engine, ScriptBranchCallback)) {
            JS_DestroyContext(engine);
            return nullptr;
        }
        JS_SetNativeStackQuota(engine, kScriptStackQuota);
        return std::make_unique<Runtime>(engine);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ScriptModule* VessaScriptModule(uint32_t version) {
    static Module module;
    return version == kScriptModuleVersion ? &module : nullptr;
}
