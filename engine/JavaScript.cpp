#include "engine/JavaScript.h"

#include <array>
#include <chrono>
#include <future>
#include <string>

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/RequestScriptHost.h"
#include "engine/ScriptModule.h"
#include "model/runtime/VariableServices.h"

namespace {

// How often the watchdog asks a running script to look at the host's stop request.
constexpr auto kInterruptPeriod = std::chrono::milliseconds(10);
// The engine clock's coarse ticks.
constexpr uint64_t kMillisecondsPerTick = 16;
// The variable store's answer for a value it has stored.
constexpr int32_t kStored = 1;

std::array<char, 4> HandleBytes(uint32_t handle) {
    return {static_cast<char>(handle & 0xFF), static_cast<char>(handle >> 8 & 0xFF),
            static_cast<char>(handle >> 16 & 0xFF), static_cast<char>(handle >> 24 & 0xFF)};
}

}  // namespace

JavaScript::JavaScript(VariableStore& localStore, ScriptModule& module)
    : localStore_(localStore), module_(module) {}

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
    if (!module_.Start()) return false;
    scriptThread_ = std::thread([this] { ScriptThread(); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return started_ || stopping_; });
    if (runtime_ == nullptr) {
        lock.unlock();
        scriptThread_.join();
        return false;
    }
    watchdog_ = std::thread([this] { Watchdog(); });
    return true;
}

void JavaScript::ScriptThread() {
    std::unique_ptr<ScriptRuntime> runtime = module_.NewRuntime();
    const bool made = runtime != nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    runtime_ = std::move(runtime);
    started_ = true;
    stopping_ = stopping_ || !made;
    changed_.notify_all();
    while (made) {
        changed_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (work_.empty()) break;
        std::function<void()>* work = work_.front();
        work_.pop_front();
        lock.unlock();
        (*work)();
        lock.lock();
    }
    lock.unlock();
    // Every global goes before the engine context.
    contexts_.clear();
    runtime_.reset();
}

void JavaScript::Watchdog() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (!running_) {
            changed_.wait(lock, [this] { return stopping_ || running_; });
            continue;
        }
        changed_.wait_for(lock, kInterruptPeriod, [this] { return stopping_ || !running_; });
        if (running_ && !stopping_) runtime_->RequestInterrupt();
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
    std::unique_ptr<ScriptGlobal> immediateContext;
    ScriptGlobal* context = nullptr;
    if (immediate) {
        immediateContext = runtime_->NewGlobal();
        context = immediateContext.get();
    } else {
        context = LocalContext(request);
    }
    std::string result;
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
        RequestScriptHost host(request, *this);
        context->Evaluate(std::string_view(Chars(script), script.GetCharacterCount()), host, result);
        runningRequest_ = outerRequest;
        runStartTicks_ = outerStart;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = outerRequest != nullptr;
        }
        changed_.notify_all();
    }
    immediateContext.reset();
    runtime_->CollectGarbage();
    script.Clear();  // an output that cannot be stored leaves no script behind
    script.Assign(result.data(), static_cast<uint32_t>(result.size()));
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

ScriptGlobal* JavaScript::LocalContext(TEngineRequestContext& request) {
    const CText& localKey = request.GetLocalKey();
    const auto stored = contexts_.find(StoredHandle(localKey));
    if (stored != contexts_.end() && stored->second.localKey.EqualCase(localKey, true))
        return stored->second.context.get();
    const uint32_t handle = nextHandle_++;
    std::unique_ptr<ScriptGlobal> context = runtime_->NewGlobal();
    if (context == nullptr) return nullptr;
    const std::array<char, 4> bytes = HandleBytes(handle);
    std::unique_ptr<Variable> copy;
    localStore_.mutex.Lock();
    const int32_t answer =
        localStore_.SetScalarValue(&copy, kScriptContextVariable, Chars(localKey), bytes.data(), 4);
    localStore_.mutex.Unlock();
    if (answer != kStored) return nullptr;
    ScriptGlobal* made = context.get();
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
