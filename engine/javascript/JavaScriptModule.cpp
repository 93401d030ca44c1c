// The script module over the JavaScript engine: its contexts, the global objects scripts run in and the
// entry point the engine's loader asks for.

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/MemoryMetrics.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>

#include <jsfriendapi.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/EngineStatus.h"
#include "engine/ScriptModule.h"
#include "engine/javascript/EngineAllocations.h"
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

class Runtime;

// The host object "server" of a new global, with its natives, made once with the global. Neither can be
// replaced or removed by a script, so that every later run of the global, for whichever request, reaches
// the natives themselves; each run binds them to its request through the object's slot.
JSObject* DefineHostObject(JSContext* engine, JS::HandleObject global) {
    constexpr unsigned kFixed = JSPROP_READONLY | JSPROP_PERMANENT;
    JS::RootedObject server(engine, JS_DefineObject(engine, global, "server", &kServerClass, kFixed));
    if (server == nullptr ||
        !JS_DefineFunction(engine, server, "getVariable", ScriptGetVariable, 2, kFixed) ||
        !JS_DefineFunction(engine, server, "setVariable", ScriptSetVariable, 3, kFixed))
        return nullptr;
    return server;
}

// The compiled scripts a global keeps: at most this many, each of at most this many bytes of text. Once
// full, the global starts a new set: a page runs the same few short scripts request after request.
constexpr size_t kMostKeptScripts = 64;
constexpr size_t kMostKeptScriptBytes = 1024;

// Finds a kept script by the bytes of its text, without a copy of them.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

class Global final : public ScriptGlobal {
  public:
    Global(Runtime& runtime, JSObject* object, JSObject* server);
    ~Global() override;
    Global(const Global&) = delete;
    Global& operator=(const Global&) = delete;

    bool Evaluate(std::string_view script, ScriptHost& host, std::string& result, bool keepCompiled) override;

  private:
    // The script compiled in the global's realm, kept when asked and short enough; null when it cannot be
    // compiled (the error is pending).
    JSScript* KeptOrCompiled(JSContext* engine, std::string_view script);

    Runtime& runtime_;
    JS::PersistentRootedObject object_;
    JS::PersistentRootedObject server_;
    std::unordered_map<std::string, std::unique_ptr<JS::PersistentRootedScript>, TextHash, std::equal_to<>>
        kept_;
    AllocationAccount allocations_;  // the large blocks the global's scripts hold
};

// The globals that scripts have left are freed only by a full collection, which the engine's own measure
// may not start before its heap is full; every so many ended globals one runs.
constexpr uint32_t kDroppedGlobalsPerCollection = 64;

// The collector's heap of one thread's context, which the globals of the keys homed on the thread share: the
// pool promises it to them by their limits.
constexpr uint32_t kEngineHeapBytes = 512u << 20;

// The bytes a global holds outside the engine's heap are known only by walking its objects, which takes time
// in their number: that is done once the engine has started a collection since the last walk. Its
// collections follow the growth of that memory as well as the growth of its heap.
class Runtime final : public ScriptRuntime {
  public:
    explicit Runtime(JSContext* engine) : engine_(engine) {
        JS_SetContextPrivate(engine_, this);
        JS_SetGCCallback(engine_, AskForMeasureOnCollection, nullptr);
    }
    ~Runtime() override { JS_DestroyContext(engine_); }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    std::unique_ptr<ScriptGlobal> NewGlobal() override {
        JS::RealmOptions options;
        JS::RootedObject global(
            engine_, JS_NewGlobalObject(engine_, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
        if (global == nullptr) return nullptr;
        JSAutoRealm realm(engine_, global);
        JS::RootedObject server(engine_, DefineHostObject(engine_, global));
        if (server == nullptr) return nullptr;
        return std::make_unique<Global>(*this, global, server);
    }

    void RequestInterrupt() override { JS_RequestInterruptCallback(engine_); }
    void CollectGarbage() override {
        if (droppedGlobals_ < kDroppedGlobalsPerCollection) return;
        droppedGlobals_ = 0;
        JS_GC(engine_);
    }
    uint64_t HeapBytes() override { return JS_GetGCParameter(engine_, JSGC_BYTES); }
    uint64_t HeapLimit() override { return kEngineHeapBytes; }

    JSContext* Engine() const { return engine_; }
    void GlobalDropped() { ++droppedGlobals_; }

    // What the measures of one run found; a nested run keeps the outer one's apart.
    struct Measures {
        uint32_t measuredAt = 0;  // the collection count at the running global's last measure
        bool over = false;        // the global went over its limit, which was reported
    };
    // A run's measures start from what its global held when its last run ended, within its limit.
    Measures StartMeasures() { return std::exchange(measures_, {Collections(), false}); }
    // Whether the run went over its limit.
    bool EndMeasures(const Measures& outer) { return std::exchange(measures_, outer).over; }

    // Whether the running script's global holds no more than its host's limit and none of its allocations was
    // refused; reported once when it does.
    bool WithinMemory() {
        JSObject* global = JS::CurrentGlobalOrNull(engine_);
        ScriptHost* host = CurrentScriptHost(engine_);
        ChargedAllocations* charged = ChargedAllocations::Current();
        if (measures_.over || global == nullptr || host == nullptr || charged == nullptr)
            return !measures_.over;
        if (charged->CollectionAsked()) {
            JS::PrepareZoneForGC(engine_, js::GetObjectZoneFromAnyThread(global));
            JS::NonIncrementalGC(engine_, JS::GCOptions::Normal, JS::GCReason::API);
            charged->Collected();
        }
        const uint64_t limit = host->MemoryLimit();
        uint64_t held = js::GetGCHeapUsageForObjectZone(global);
        charged->SetOtherBytes(held);
        if (held <= limit && measures_.measuredAt != Collections()) {
            measures_.measuredAt = Collections();
            held = Measure(global);
        }
        if (held <= limit && !charged->Refused()) return true;
        measures_.over = true;
        host->ReportError(engine_status::kNoMemory, "script memory");
        return false;
    }

  private:
    uint32_t Collections() const { return JS_GetGCParameter(engine_, JSGC_MAJOR_GC_NUMBER); }

    uint64_t Measure(JSObject* global) {
        JS::RootedObject rooted(engine_, global);
        JS::TabSizes sizes;
        if (!JS::AddSizeOfTab(engine_, rooted, UsableSize, nullptr, &sizes)) return 0;
        return uint64_t{sizes.objects_} + sizes.strings_ + sizes.private_ + sizes.other_;
    }

    static size_t UsableSize(const void* block) { return malloc_usable_size(const_cast<void*>(block)); }

    // The script running when a collection starts is asked to measure at once, not at the next interrupt.
    static void AskForMeasureOnCollection(JSContext* engine, JSGCStatus status, JS::GCReason, void*) {
        if (status == JSGC_BEGIN) JS_RequestInterruptCallback(engine);
    }

    JSContext* engine_;
    uint32_t droppedGlobals_ = 0;
    Measures measures_;
};

Global::Global(Runtime& runtime, JSObject* object, JSObject* server)
    : runtime_(runtime), object_(runtime.Engine(), object), server_(runtime.Engine(), server) {}

Global::~Global() {
    runtime_.GlobalDropped();
}

JSScript* Global::KeptOrCompiled(JSContext* engine, std::string_view script) {
    const auto found = kept_.find(script);
    if (found != kept_.end()) return *found->second;
    const std::u16string characters = BytesToCharacters(script);
    JS::SourceText<char16_t> source;
    JS::CompileOptions options(engine);
    options.setFileAndLine("", 1);
    if (!source.init(engine, characters.data(), characters.size(), JS::SourceOwnership::Borrowed))
        return nullptr;
    JS::RootedScript compiled(engine, JS::Compile(engine, options, source));
    if (compiled == nullptr || script.size() > kMostKeptScriptBytes) return compiled;
    if (kept_.size() >= kMostKeptScripts) kept_.clear();
    kept_.emplace(script, std::make_unique<JS::PersistentRootedScript>(engine, compiled));
    return compiled;
}

bool Global::Evaluate(std::string_view script, ScriptHost& host, std::string& result, bool keepCompiled) {
    result.clear();
    JSContext* engine = runtime_.Engine();
    JS::RootedObject global(engine, object_);
    JSAutoRealm realm(engine, global);
    JS::SetReservedSlot(global, kHostSlot, JS::PrivateValue(&host));
    JS::SetReservedSlot(server_, kHostSlot, JS::PrivateValue(&host));
    ChargedAllocations charged(engine, allocations_, host.MemoryLimit(),
                               js::GetGCHeapUsageForObjectZone(global));
    JS::RootedValue value(engine);
    const Runtime::Measures outerMeasures = runtime_.StartMeasures();
    bool evaluated = false;
    if (keepCompiled) {
        JS::RootedScript compiled(engine, KeptOrCompiled(engine, script));
        evaluated = compiled != nullptr && JS_ExecuteScript(engine, compiled, &value);
    } else {
        const std::u16string characters = BytesToCharacters(script);
        JS::SourceText<char16_t> source;
        JS::CompileOptions options(engine);
        options.setFileAndLine("", 1);
        evaluated =
            source.init(engine, characters.data(), characters.size(), JS::SourceOwnership::Borrowed) &&
            JS::Evaluate(engine, options, source, &value);
    }
    evaluated = evaluated && ScalarToText(engine, value, result);
    // A script that ends before an interrupt comes is measured as well, once the collections its growth
    // asked for have started.
    JS_MaybeGC(engine);
    runtime_.WithinMemory();
    const bool over = runtime_.EndMeasures(outerMeasures);
    // The engine's out-of-memory error of a refused allocation is the memory error already reported.
    if (!evaluated && !over) ReportPendingError(engine, script);
    if (!evaluated || over) result.clear();
    // The request ends before the global does.
    JS::SetReservedSlot(server_, kHostSlot, JS::UndefinedValue());
    JS::SetReservedSlot(global, kHostSlot, JS::UndefinedValue());
    JS_ClearPendingException(engine);
    return !over;
}

bool InterruptCallback(JSContext* engine) {
    return ScriptBranchCallback(engine) &&
           static_cast<Runtime*>(JS_GetContextPrivate(engine))->WithinMemory();
}

class Module final : public ScriptModule {
  public:
    bool Start() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialized_) {
            if (!LimitEngineAllocations() || !JS_Init()) return false;
            initialized_ = true;
            std::atexit([] { Instance().ProcessExits(); });
        }
        ++owners_;
        return true;
    }

    void Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--owners_ == 0 && exiting_) JS_ShutDown();
    }

    std::unique_ptr<ScriptRuntime> NewRuntime() override {
        JSContext* engine = JS_NewContext(kEngineHeapBytes);
        if (engine == nullptr) return nullptr;
        if (!JS::InitSelfHostedCode(engine) || !JS_AddInterruptCallback(engine, InterruptCallback)) {
            JS_DestroyContext(engine);
            return nullptr;
        }
        JS_SetNativeStackQuota(engine, kScriptStackQuota);
        return std::make_unique<Runtime>(engine);
    }

    // Never destroyed: its owners may leave it while the process exits.
    static Module& Instance() {
        static Module* const module = new Module;
        return *module;
    }

  private:
    // The engine's helper threads must stop before the process ends.
    void ProcessExits() {
        std::lock_guard<std::mutex> lock(mutex_);
        exiting_ = true;
        if (owners_ == 0) JS_ShutDown();
    }

    std::mutex mutex_;
    bool initialized_ = false;
    bool exiting_ = false;
    uint32_t owners_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ScriptModule* VessaScriptModule(uint32_t version) {
    return version == kScriptModuleVersion ? &Module::Instance() : nullptr;
}
