#include "engine/JavaScript.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <functional>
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
constexpr uint32_t kFewestDefaultThreads = 2;
constexpr uint32_t kMostDefaultThreads = 8;
// The contexts a thread holds before it first looks for those of gone keys.
constexpr size_t kFirstSweep = 64;

std::array<char, 4> HandleBytes(uint32_t handle) {
    return {static_cast<char>(handle & 0xFF), static_cast<char>(handle >> 8 & 0xFF),
            static_cast<char>(handle >> 16 & 0xFF), static_cast<char>(handle >> 24 & 0xFF)};
}

}  // namespace

uint32_t ScriptThreadCount(const CText& setting) {
    const std::string_view text(Chars(setting), setting.GetCharacterCount());
    uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error == std::errc() && end == text.data() + text.size() && count >= 1 && count <= kMaxScriptThreads)
        return count;
    return std::clamp(std::thread::hardware_concurrency(), kFewestDefaultThreads, kMostDefaultThreads);
}

// One script thread and its engine context. The fields under the engine's mutex say who may use it; the
// rest is touched on the thread only.
struct JavaScript::Worker {
    struct HeldContext {
        CText key;
        std::unique_ptr<ScriptGlobal> global;
    };

    JavaScript* engine = nullptr;
    std::thread thread;
    std::unique_ptr<ScriptRuntime> runtime;  // made and ended on the thread
    // Under the mutex.
    bool started = false;
    bool leased = false;   // taken by a request
    bool running = false;  // a script is being evaluated
    uint32_t waiters = 0;  // requests waiting for this thread, which holds their contexts
    size_t contexts = 0;   // the contexts the thread holds
    std::function<void()>* work = nullptr;
    // On the thread.
    std::unordered_map<uint32_t, HeldContext> locals;  // by handle
    size_t sweepAt = kFirstSweep;
    TEngineRequestContext* runningRequest = nullptr;
    uint32_t runStartTicks = 0;
};

thread_local JavaScript::Worker* JavaScript::current_ = nullptr;

JavaScript::JavaScript(VariableStore& localStore, ScriptModule& module, uint32_t threads)
    : localStore_(localStore), module_(module), threads_(threads) {}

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
    if (!module_.Start() || !StartWorkers(threads_)) return false;
    watchdog_ = std::thread([this] { Watchdog(); });
    return true;
}

// The threads start their engines side by side; those that cannot have ended and are dropped.
bool JavaScript::StartWorkers(uint32_t threads) {
    for (uint32_t i = 0; i < threads; ++i) {
        auto worker = std::make_unique<Worker>();
        worker->engine = this;
        worker->thread = std::thread([this, made = worker.get()] { WorkerThread(*made); });
        workers_.push_back(std::move(worker));
    }
    std::vector<std::unique_ptr<Worker>> failed;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] {
            return std::all_of(workers_.begin(), workers_.end(),
                               [](const auto& worker) { return worker->started; });
        });
        for (std::unique_ptr<Worker>& worker : workers_)
            if (worker->runtime == nullptr) failed.push_back(std::move(worker));
        std::erase(workers_, nullptr);
    }
    for (const std::unique_ptr<Worker>& worker : failed) worker->thread.join();
    return !workers_.empty();
}

void JavaScript::WorkerThread(Worker& worker) {
    current_ = &worker;
    std::unique_ptr<ScriptRuntime> runtime = module_.NewRuntime();
    std::unique_lock<std::mutex> lock(mutex_);
    worker.runtime = std::move(runtime);
    worker.started = true;
    changed_.notify_all();
    if (worker.runtime == nullptr) return;
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || worker.work != nullptr; });
        if (worker.work == nullptr) break;
        std::function<void()>* work = std::exchange(worker.work, nullptr);
        lock.unlock();
        (*work)();
        lock.lock();
    }
    lock.unlock();
    // The globals go before the engine context.
    worker.locals.clear();
    worker.runtime.reset();
}

void JavaScript::Watchdog() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto anyRunning = [this] {
        return std::any_of(workers_.begin(), workers_.end(),
                           [](const auto& worker) { return worker->running; });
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

JavaScript::Worker* JavaScript::Home(TEngineRequestContext& request) {
    const uint32_t handle = StoredHandle(request.GetLocalKey());
    std::lock_guard<std::mutex> lock(mutex_);
    const auto home = contextHomes_.find(handle);
    return home != contextHomes_.end() ? home->second : nullptr;
}

JavaScript::Worker* JavaScript::FreeWorker(Worker* home) const {
    if (home != nullptr) return home->leased ? nullptr : home;
    // A thread that requests wait for is theirs next, so that other scripts cannot keep it from them.
    Worker* taken = nullptr;
    for (const std::unique_ptr<Worker>& worker : workers_)
        if (!worker->leased && worker->waiters == 0 &&
            (taken == nullptr || worker->contexts < taken->contexts))
            taken = worker.get();
    return taken;
}

JavaScript::Worker* JavaScript::TakeWorker(Worker* home, std::unique_lock<std::mutex>& lock,
                                           TEngineRequestContext& request) {
    if (home != nullptr) ++home->waiters;
    Worker* taken = nullptr;
    // The host is asked without the lock held: its answer may take locks of its own.
    while (
        !changed_.wait_for(lock, kInterruptPeriod, [&] { return (taken = FreeWorker(home)) != nullptr; })) {
        lock.unlock();
        const bool stop = request.MustStop();
        lock.lock();
        if (stop) break;
    }
    if (home != nullptr) --home->waiters;
    if (taken != nullptr) taken->leased = true;
    return taken;
}

void JavaScript::Run(CText& script, bool immediate, TEngineRequestContext& request) {
    // A script that a script's native starts runs on the same thread.
    if (current_ != nullptr && current_->engine == this) {
        RunThere(*current_, script, immediate, request);
        return;
    }
    Worker* home = immediate ? nullptr : Home(request);
    std::unique_lock<std::mutex> lock(mutex_);
    Worker* const taken = TakeWorker(home, lock, request);
    if (taken == nullptr) {
        lock.unlock();
        changed_.notify_all();  // the thread waited for may be another waiter's to take now
        request.ReportError(engine_status::kScriptTimeout, nullptr);
        script.Clear();
        return;
    }
    Worker& worker = *taken;
    std::promise<void> done;
    std::function<void()> task = [&] {
        RunThere(worker, script, immediate, request);
        done.set_value();
    };
    worker.work = &task;
    lock.unlock();
    changed_.notify_all();
    done.get_future().wait();
    lock.lock();
    worker.leased = false;
    lock.unlock();
    changed_.notify_all();
}

void JavaScript::RunThere(Worker& worker, CText& script, bool immediate, TEngineRequestContext& request) {
    std::unique_ptr<ScriptGlobal> ownContext;
    ScriptGlobal* context = nullptr;
    if (immediate || LivesElsewhere(worker, request)) {
        ownContext = worker.runtime->NewGlobal();
        context = ownContext.get();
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
    ownContext.reset();
    worker.runtime->CollectGarbage();
    script.Clear();  // an output that cannot be stored leaves no script behind
    script.Assign(result.data(), static_cast<uint32_t>(result.size()));
}

// Only a nested script can meet its key's context on another thread: an outer one is sent to its home. The
// context stays there, and the nested script runs in a context of its own.
bool JavaScript::LivesElsewhere(Worker& worker, TEngineRequestContext& request) {
    if (worker.runningRequest == nullptr) return false;
    const uint32_t handle = StoredHandle(request.GetLocalKey());
    std::lock_guard<std::mutex> lock(mutex_);
    const auto home = contextHomes_.find(handle);
    return home != contextHomes_.end() && home->second != &worker;
}

ScriptGlobal* JavaScript::LocalContext(Worker& worker, TEngineRequestContext& request) {
    const CText& localKey = request.GetLocalKey();
    const auto held = worker.locals.find(StoredHandle(localKey));
    if (held != worker.locals.end() && held->second.key.EqualCase(localKey, true))
        return held->second.global.get();
    // No script on this thread is using a context while it sweeps.
    if (worker.runningRequest == nullptr) SweepIfDue(worker);
    std::unique_ptr<ScriptGlobal> made = worker.runtime->NewGlobal();
    if (made == nullptr) return nullptr;
    const uint32_t handle = NewHandle();
    const std::array<char, 4> bytes = HandleBytes(handle);
    std::unique_ptr<Variable> copy;
    localStore_.mutex.Lock();
    const int32_t answer =
        localStore_.SetScalarValue(&copy, kScriptContextVariable, Chars(localKey), bytes.data(), 4);
    localStore_.mutex.Unlock();
    if (answer != VariableStore::kStored) return nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        contextHomes_.emplace(handle, &worker);
        ++worker.contexts;
    }
    Worker::HeldContext& local = worker.locals[handle];
    local = {localKey, std::move(made)};
    return local.global.get();
}

// Finding the contexts of gone keys means asking the store about every context the thread holds, so that is
// done only once the thread holds twice what the last sweep left: each context made pays for one look.
void JavaScript::SweepIfDue(Worker& worker) {
    if (worker.locals.size() < worker.sweepAt) return;
    std::vector<uint32_t> gone;
    for (const auto& [handle, local] : worker.locals)
        if (StoredHandle(local.key) != handle) gone.push_back(handle);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const uint32_t handle : gone) contextHomes_.erase(handle);
        worker.contexts -= gone.size();
    }
    for (const uint32_t handle : gone) worker.locals.erase(handle);
    worker.sweepAt = std::max(kFirstSweep, 2 * worker.locals.size());
}

uint32_t JavaScript::NewHandle() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (nextHandle_ == 0 || contextHomes_.contains(nextHandle_)) ++nextHandle_;
    return nextHandle_++;
}

size_t JavaScript::CountContexts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return contextHomes_.size();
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
