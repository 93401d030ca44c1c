#include "engine/JavaScript.h"

#include <array>
#include <chrono>
#include <future>
#include <string>

#include "engine/EngineClock.h"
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
// The variable store's answer for a value it has stored.
constexpr int32_t kStored = 1;
constexpr int32_t kNoJavaScript = -13;

std::array<char, 4> HandleBytes(uint32_t handle) {
    return {static_cast<char>(handle & 0xFF), static_cast<char>(handle >> 8 & 0xFF),
            static_cast<char>(handle >> 16 & 0xFF), static_cast<char>(handle >> 24 & 0xFF)};
}

}  // namespace

// One script thread and its engine context. The fields under the engine's mutex say who may use it; the
// rest is touched on the thread only.
struct JavaScript::Worker {
    JavaScript* engine = nullptr;
    std::thread thread;
    std::unique_ptr<ScriptRuntime> runtime;  // made and ended on the thread
    // Under the mutex.
    bool started = false;
    bool leased = false;   // taken by a request
    bool running = false;  // a script is being evaluated
    std::function<void()>* work = nullptr;
    CText ownerKey;  // the local key whose context this thread holds
    uint32_t ownerHandle = 0;
    // On the thread.
    std::unique_ptr<ScriptGlobal> local;
    TEngineRequestContext* runningRequest = nullptr;
    uint32_t runStartTicks = 0;
};

thread_local JavaScript::Worker* JavaScript::current_ = nullptr;

JavaScript::JavaScript(VariableStore& localStore, ScriptModule& module)
    : localStore_(localStore), module_(module) {}

JavaScript::~JavaScript() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    for (const std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

bool JavaScript::Initialize() {
    if (!module_.Start()) return false;
    std::unique_ptr<Worker> first = StartWorker();
    if (first == nullptr) return false;
    workers_.push_back(std::move(first));
    watchdog_ = std::thread([this] { Watchdog(); });
    return true;
}

std::unique_ptr<JavaScript::Worker> JavaScript::StartWorker() {
    auto worker = std::make_unique<Worker>();
    worker->engine = this;
    worker->thread = std::thread([this, made = worker.get()] { WorkerThread(*made); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&worker] { return worker->started; });
    if (worker->runtime != nullptr) return worker;
    lock.unlock();
    worker->thread.join();
    return nullptr;
}

void JavaScript::WorkerThread(Worker& worker) {
    current_ = &worker;
    std::unique_ptr<ScriptRuntime> runtime = module_.NewRuntime();
    std::unique_lock<std::mutex> lock(mutex_);
    worker.runtime = std::move(runtime);
    worker.started = true;
    changed_.notify_all();
    while (worker.runtime != nullptr) {
        changed_.wait(lock, [&] { return stopping_ || worker.work != nullptr; });
        if (worker.work == nullptr) break;
        std::function<void()>* work = std::exchange(worker.work, nullptr);
        lock.unlock();
        (*work)();
        lock.lock();
    }
    lock.unlock();
    // The global goes before the engine context.
    worker.local.reset();
    worker.runtime.reset();
}

void JavaScript::Watchdog() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto anyRunning = [this] {
        for (const std::unique_ptr<Worker>& worker : workers_)
            if (worker->running) return true;
        return false;
    };
    while (!stopping_) {
        if (!anyRunning()) {
            changed_.wait(lock, [&] { return stopping_ || anyRunning(); });
            continue;
        }
        changed_.wait_for(lock, kInterruptPeriod, [this] { return stopping_; });
        for (const std::unique_ptr<Worker>& worker : workers_)
            if (worker->running && !stopping_) worker->runtime->RequestInterrupt();
    }
}

bool JavaScript::HoldsLiveContext(const Worker& worker) {
    return worker.ownerHandle != 0 && StoredHandle(worker.ownerKey) == worker.ownerHandle;
}

JavaScript::Worker* JavaScript::TakeWorker(TEngineRequestContext& request, bool immediate,
                                           std::unique_lock<std::mutex>& lock) {
    for (;;) {
        Worker* free = nullptr;
        Worker* own = nullptr;
        for (const std::unique_ptr<Worker>& worker : workers_) {
            const bool live = HoldsLiveContext(*worker);
            if (!immediate && live && worker->ownerKey.EqualCase(request.GetLocalKey(), true))
                own = worker.get();
            if (!live && !worker->leased && free == nullptr) free = worker.get();
        }
        // Only a script of the same local scope can be running on the thread of its own context.
        Worker* taken = own != nullptr ? own : free;
        if (taken != nullptr && !taken->leased) {
            taken->leased = true;
            return taken;
        }
        if (own == nullptr) {
            lock.unlock();
            std::unique_ptr<Worker> made = StartWorker();
            lock.lock();
            if (made == nullptr) return nullptr;
            made->leased = true;
            workers_.push_back(std::move(made));
            return workers_.back().get();
        }
        changed_.wait(lock);
    }
}

void JavaScript::Run(CText& script, bool immediate, TEngineRequestContext& request) {
    // A script that a script's native starts runs on the same thread.
    if (current_ != nullptr && current_->engine == this) {
        RunThere(*current_, script, immediate, request);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    Worker* worker = TakeWorker(request, immediate, lock);
    if (worker == nullptr) {
        lock.unlock();
        request.ReportError(kNoJavaScript, nullptr);
        script.Clear();
        return;
    }
    std::promise<void> done;
    std::function<void()> task = [&] {
        RunThere(*worker, script, immediate, request);
        done.set_value();
    };
    worker->work = &task;
    lock.unlock();
    changed_.notify_all();
    done.get_future().wait();
    lock.lock();
    worker->leased = false;
    lock.unlock();
    changed_.notify_all();
}

void JavaScript::RunThere(Worker& worker, CText& script, bool immediate, TEngineRequestContext& request) {
    std::unique_ptr<ScriptGlobal> immediateContext;
    ScriptGlobal* context = nullptr;
    // A local context of another request stays as it is for that request: a nested script of another
    // scope runs in a context of its own.
    const bool ownedByOther = !immediate && worker.local != nullptr && HoldsLiveContext(worker) &&
                              !worker.ownerKey.EqualCase(request.GetLocalKey(), true);
    if (immediate || ownedByOther) {
        immediateContext = worker.runtime->NewGlobal();
        context = immediateContext.get();
    } else {
        context = LocalContext(worker, request);
    }
    std::string result;
    if (context != nullptr) {
        TEngineRequestContext* const outerRequest = worker.runningRequest;
        const uint32_t outerStart = worker.runStartTicks;
        worker.runningRequest = &request;
        worker.runStartTicks = request.GetEngineServerState().Clock().CoarseTicks();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            worker.running = true;
        }
        changed_.notify_all();
        RequestScriptHost host(request, *this);
        context->Evaluate(std::string_view(Chars(script), script.GetCharacterCount()), host, result);
        // A script that a script's native started runs under its own limit; the outer one's comes back.
        worker.runningRequest = outerRequest;
        worker.runStartTicks = outerStart;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            worker.running = outerRequest != nullptr;
        }
        changed_.notify_all();
    }
    immediateContext.reset();
    worker.runtime->CollectGarbage();
    script.Clear();  // an output that cannot be stored leaves no script behind
    script.Assign(result.data(), static_cast<uint32_t>(result.size()));
}

bool JavaScript::RunIsOverTime() {
    Worker* worker = current_;
    if (worker == nullptr || worker->runningRequest == nullptr) return false;
    TEngineRequestContext& request = *worker->runningRequest;
    const uint32_t elapsedTicks =
        request.GetEngineServerState().Clock().CoarseTicks() - worker->runStartTicks;
    if (uint64_t{elapsedTicks} * kMillisecondsPerCoarseTick <= request.GetLimits().scriptMilliseconds)
        return false;
    request.ReportError(engine_status::kScriptTimeout, nullptr);
    return true;
}

ScriptGlobal* JavaScript::LocalContext(Worker& worker, TEngineRequestContext& request) {
    const CText& localKey = request.GetLocalKey();
    if (worker.local != nullptr && HoldsLiveContext(worker) && worker.ownerKey.EqualCase(localKey, true))
        return worker.local.get();
    // Whatever context the thread held is no one's any more.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        worker.ownerHandle = 0;
    }
    worker.local = worker.runtime->NewGlobal();
    if (worker.local == nullptr) return nullptr;
    uint32_t handle = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handle = nextHandle_++;
    }
    const std::array<char, 4> bytes = HandleBytes(handle);
    std::unique_ptr<Variable> copy;
    localStore_.mutex.Lock();
    const int32_t answer =
        localStore_.SetScalarValue(&copy, kScriptContextVariable, Chars(localKey), bytes.data(), 4);
    localStore_.mutex.Unlock();
    if (answer != kStored) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        worker.ownerKey = localKey;
        worker.ownerHandle = handle;
    }
    return worker.local.get();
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
