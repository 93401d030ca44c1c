#include "engine/JavaScript.h"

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

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/ScriptBridge.h"
#include "model/runtime/VariableServices.h"

namespace {

// How often the watchdog asks a running script to look at the host's stop request.
constexpr auto kInterruptPeriod = std::chrono::milliseconds(10);
// The native stack a script may use on the script thread, below the thread's own stack.
constexpr size_t kScriptStackQuota = 2 * 1024 * 1024;
// The engine clock's coarse ticks.
constexpr uint64_t kMillisecondsPerTick = 16;
// The variable store's answer for a value it has stored.
constexpr int32_t kStored = 1;

const JSClass kGlobalClass = {"Root", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};
const JSClass kServerClass = {kHostClassName, JSCLASS_HAS_RESERVED_SLOTS(1), nullptr, nullptr, nullptr,
                              nullptr};

// The engine is started once per process and shut down at exit, after every server state (and with it
// every engine context) has gone; its helper threads must stop before the library unloads.
bool EngineStarted() {
    static const bool started = [] {
        if (!JS_Init()) return false;
        std::atexit(JS_ShutDown);
        return true;
    }();
    return started;
}

bool Interrupted(JSContext* engine) {
    auto* javaScript = static_cast<JavaScript*>(JS_GetContextPrivate(engine));
    if (javaScript != nullptr && javaScript->RunIsOverTime()) return false;
    return ScriptBranchCallback(engine);
}

// Script texts are bytes; each byte is one character, so every text comes back as it went in.
std::u16string BytesToCharacters(const CText& text) {
    std::u16string characters;
    characters.reserve(text.GetCharacterCount());
    for (uint32_t i = 0; i < text.GetCharacterCount(); ++i)
        characters += static_cast<char16_t>(static_cast<unsigned char>(Chars(text)[i]));
    return characters;
}

void ReportPendingError(JSContext* engine, const CText& script) {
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

std::array<char, 4> HandleBytes(uint32_t handle) {
    return {static_cast<char>(handle & 0xFF), static_cast<char>(handle >> 8 & 0xFF),
            static_cast<char>(handle >> 16 & 0xFF), static_cast<char>(handle >> 24 & 0xFF)};
}

}  // namespace

struct JavaScriptContext::Global {
    explicit Global(JSContext* engine, JSObject* object) : object(engine, object) {}
    JS::PersistentRootedObject object;
};

JavaScriptContext::JavaScriptContext(JSContext* engine, uint32_t handle) : engine_(engine), handle_(handle) {
    JS::RealmOptions options;
    JS::RootedObject global(
        engine, JS_NewGlobalObject(engine, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (global == nullptr) return;
    JSAutoRealm realm(engine, global);
    if (!JS::InitRealmStandardClasses(engine)) return;
    global_ = std::make_unique<Global>(engine, global);
}

JavaScriptContext::~JavaScriptContext() = default;

bool JavaScriptContext::IsValid() const {
    return global_ != nullptr;
}

void JavaScriptContext::Evaluate(const CText& script, TEngineRequestContext& request, CText& result) {
    result.Clear();
    JSContext* engine = engine_;
    JS::RootedObject global(engine, global_->object);
    JSAutoRealm realm(engine, global);
    JS::SetReservedSlot(global, kRequestSlot, JS::PrivateValue(&request));
    JS::RootedObject server(engine, JS_DefineObject(engine, global, "server", &kServerClass, 0));
    if (server != nullptr) {
        JS::SetReservedSlot(server, kRequestSlot, JS::PrivateValue(&request));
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
        result.Clear();
        ReportPendingError(engine, script);
    }
    // The request ends before the global does.
    if (server != nullptr) JS::SetReservedSlot(server, kRequestSlot, JS::UndefinedValue());
    JS::SetReservedSlot(global, kRequestSlot, JS::UndefinedValue());
    JS_ClearPendingException(engine);
}

JavaScript::JavaScript(VariableStore& localStore) : localStore_(localStore) {}

JavaScript::~JavaScript() {
    if (!scriptThread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    scriptThread_.join();
    watchdog_.join();
}

bool JavaScript::Initialize() {
    if (!EngineStarted()) return false;
    scriptThread_ = std::thread([this] { ScriptThread(); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_ || stopping_; });
    if (engine_ == nullptr) {
        lock.unlock();
        scriptThread_.join();
        return false;
    }
    watchdog_ = std::thread([this] { Watchdog(); });
    return true;
}

void JavaScript::ScriptThread() {
    JSContext* engine = JS_NewContext(JS::DefaultHeapMaxBytes);
    if (engine != nullptr &&
        (!JS::InitSelfHostedCode(engine) || !JS_AddInterruptCallback(engine, Interrupted))) {
        JS_DestroyContext(engine);
        engine = nullptr;
    }
    if (engine != nullptr) {
        JS_SetNativeStackQuota(engine, kScriptStackQuota);
        JS_SetContextPrivate(engine, this);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    engine_ = engine;
    started_ = true;
    stopping_ = stopping_ || engine == nullptr;
    changed_.notify_all();
    while (engine != nullptr) {
        changed_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (work_.empty()) break;
        std::function<void()>* work = work_.front();
        work_.pop_front();
        lock.unlock();
        (*work)();
        lock.lock();
    }
    lock.unlock();
    // Every rooted global goes before the engine context.
    contexts_.clear();
    if (engine != nullptr) JS_DestroyContext(engine);
}

void JavaScript::Watchdog() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!running_) {
            changed_.wait(lock, [this] { return stopping_ || running_; });
            continue;
        }
        changed_.wait_for(lock, kInterruptPeriod, [this] { return stopping_ || !running_; });
        if (running_ && !stopping_) JS_RequestInterruptCallback(engine_);
    }
}

void JavaScript::OnScriptThread(const std::function<void()>& work) {
    if (std::this_thread::get_id() == scriptThread_.get_id()) {
        work();
        return;
    }
    std::promise<void> done;
    std::function<void()> task = [&] {
        work();
        done.set_value();
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_.push_back(&task);
    }
    changed_.notify_all();
    done.get_future().wait();
}

void JavaScript::Run(CText& script, bool immediate, TEngineRequestContext& request) {
    OnScriptThread([&] { RunThere(script, immediate, request); });
}

void JavaScript::RunThere(CText& script, bool immediate, TEngineRequestContext& request) {
    ReleaseUnreferenced();
    std::unique_ptr<JavaScriptContext> immediateContext;
    JavaScriptContext* context = nullptr;
    if (immediate) {
        immediateContext = std::make_unique<JavaScriptContext>(engine_, 0);
        if (immediateContext->IsValid()) context = immediateContext.get();
    } else {
        context = LocalContext(request);
    }
    CText result;
    if (context != nullptr) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = true;
        }
        changed_.notify_all();
        // A script that a script's native starts runs under its own limit; the outer one's comes back.
        TEngineRequestContext* const outerRequest = runningRequest_;
        const uint32_t outerStart = runStartTicks_;
        runningRequest_ = &request;
        runStartTicks_ = request.GetEngineServerState().Clock().CoarseTicks();
        context->Evaluate(script, request, result);
        runningRequest_ = outerRequest;
        runStartTicks_ = outerStart;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = outerRequest != nullptr;
        }
        changed_.notify_all();
    }
    immediateContext.reset();
    JS_MaybeGC(engine_);
    script = result;
}

bool JavaScript::RunIsOverTime() {
    if (runningRequest_ == nullptr) return false;
    const uint32_t elapsedTicks =
        runningRequest_->GetEngineServerState().Clock().CoarseTicks() - runStartTicks_;
    if (uint64_t{elapsedTicks} * kMillisecondsPerTick <= runningRequest_->GetLimits().scriptMilliseconds)
        return false;
    runningRequest_->ReportError(engine_status::kScriptTimeout, nullptr);
    return true;
}

JavaScriptContext* JavaScript::LocalContext(TEngineRequestContext& request) {
    const CText& localKey = request.GetLocalKey();
    const auto stored = contexts_.find(StoredHandle(localKey));
    if (stored != contexts_.end() && stored->second.localKey.EqualCase(localKey, true))
        return stored->second.context.get();
    const uint32_t handle = nextHandle_++;
    auto context = std::make_unique<JavaScriptContext>(engine_, handle);
    if (!context->IsValid()) return nullptr;
    const std::array<char, 4> bytes = HandleBytes(handle);
    std::unique_ptr<Variable> copy;
    localStore_.mutex.Lock();
    const int32_t answer =
        localStore_.SetScalarValue(&copy, kScriptContextVariable, Chars(localKey), bytes.data(), 4);
    localStore_.mutex.Unlock();
    if (answer != kStored) return nullptr;
    JavaScriptContext* made = context.get();
    contexts_[handle] = Entry{localKey, std::move(context)};
    return made;
}

uint32_t JavaScript::StoredHandle(const CText& localKey) {
    std::unique_ptr<Variable> variable;
    localStore_.mutex.Lock();
    localStore_.GetVariable(kScriptContextVariable, Chars(localKey), &variable);
    localStore_.mutex.Unlock();
    const auto* scalar = dynamic_cast<const Scalar*>(variable.get());
    if (scalar == nullptr || scalar->GetLength() != 4) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(scalar->GetData());
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void JavaScript::ReleaseUnreferenced() {
    for (auto entry = contexts_.begin(); entry != contexts_.end();) {
        if (StoredHandle(entry->second.localKey) == entry->first)
            ++entry;
        else
            entry = contexts_.erase(entry);
    }
}
