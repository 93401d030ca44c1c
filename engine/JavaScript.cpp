#include "engine/JavaScript.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <semaphore>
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
// The share of its script limit a request waits for the thread holding its key's context: a script running
// there may run to the limit, and the context cannot move to another thread.
constexpr uint32_t kHomeWaitShare = 10;
// What a thread's engine keeps of its heap for itself (its atoms, its self-hosted code), with room to spare.
constexpr uint64_t kEngineOwnBytes = 32ull << 20;
// The detail of the memory error of a new key that no thread has room for.
constexpr char kNoRoomForKey[] =
    "script context: every script thread's memory is promised to the script contexts of other sessions";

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

// One script handed to a thread by the request that runs it.
struct JavaScript::Task {
    CText& script;
    bool immediate;
    TEngineRequestContext& request;
    uint32_t askedTicks;  // when the request asked for a thread: its script time counts from there
};

// One key's local context on its thread.
struct JavaScript::HeldContext {
    CText key;
    std::unique_ptr<ScriptGlobal> global;
    uint64_t promisedBytes = 0;  // what its globals may hold of the thread's heap
};

// One script thread and its engine context. The fields under the engine's mutex say who may use it; the
// hand-over passes a script to the thread and its end back, one wake each way; the rest is touched on the
// thread only.
struct JavaScript::Worker {
    JavaScript* engine = nullptr;
    std::thread thread;
    std::unique_ptr<ScriptRuntime> runtime;  // made and ended on the thread
    // The hand-over, between the thread and the request that leased it.
    std::binary_semaphore handed{0};
    std::binary_semaphore done{0};
    Task* task = nullptr;                // null when handed: the thread ends
    std::atomic<bool> running{false};    // a script is being evaluated
    std::atomic<uint64_t> heapBytes{0};  // what the thread's engine held after its last script
    // Under the mutex.
    bool started = false;
    bool leased = false;         // taken by a request
    uint32_t waiters = 0;        // requests waiting for this thread, which holds their contexts
    size_t contexts = 0;         // the contexts the thread holds
    uint64_t heapLimit = 0;      // what its engine's heap may hold
    uint64_t promisedBytes = 0;  // what the keys of its contexts are promised of that heap
    // On the thread.
    uint64_t lentBytes = 0;                            // what the running contexts made for one run may hold
    std::unordered_map<uint32_t, HeldContext> locals;  // by handle
    size_t sweepAt = kFirstSweep;
    TEngineRequestContext* runningRequest = nullptr;
    uint32_t runStartTicks = 0;
};

thread_local JavaScript::Worker* JavaScript::current_ = nullptr;

JavaScript::JavaScript(VariableStore& localStore, ScriptModule& module, uint32_t threads)
    : localStore_(localStore), module_(module), threads_(threads) {}

JavaScript::~JavaScript() {
    std::lock_guard<std::mutex> lock(LiveEnginesMutex());
    LiveEngines().erase(this);
    End();
}

// The engine's library ends its own objects at exit, before those of a host that made its server state
// before the library was loaded (a state kept in a static): the engines still alive then end first.
std::mutex& JavaScript::LiveEnginesMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::unordered_set<JavaScript*>& JavaScript::LiveEngines() {
    static auto* const engines = new std::unordered_set<JavaScript*>;
    return *engines;
}

void JavaScript::EndLiveEngines() {
    std::lock_guard<std::mutex> lock(LiveEnginesMutex());
    for (JavaScript* engine : LiveEngines()) engine->End();
    LiveEngines().clear();
}

void JavaScript::End() {
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    watchWake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    // A request that asks from now on (another thread of a process that exits) waits until its limit
    // instead of handing its script to a thread that has ended.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::unique_ptr<Worker>& worker : workers_) worker->leased = true;
    }
    for (const std::unique_ptr<Worker>& worker : workers_) {
        worker->task = nullptr;
        worker->handed.release();
        worker->thread.join();
    }
    if (moduleStarted_) module_.Stop();
}

bool JavaScript::Initialize() {
    moduleStarted_ = module_.Start();
    if (!moduleStarted_ || !StartWorkers(threads_)) return false;
    watchdog_ = std::thread([this] { Watchdog(); });
    // Registered after the library has loaded, so that it runs before the library's own ends.
    [[maybe_unused]] static const int endsAtExit = std::atexit(EndLiveEngines);
    std::lock_guard<std::mutex> lock(LiveEnginesMutex());
    LiveEngines().insert(this);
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
    const bool made = runtime != nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (made) worker.heapLimit = runtime->HeapLimit();
        worker.runtime = std::move(runtime);
        worker.started = true;
    }
    changed_.notify_all();
    if (!made) return;
    for (;;) {
        worker.handed.acquire();
        if (worker.task == nullptr) break;
        const Task& task = *worker.task;
        RunThere(worker, task.script, task.immediate, task.request, task.askedTicks);
        worker.heapBytes.store(worker.runtime->HeapBytes(), std::memory_order_relaxed);
        worker.done.release();
    }
    // The globals go before the engine context.
    worker.locals.clear();
    worker.runtime.reset();
}

// While scripts run the watchdog wakes every period; once it finds none running it sleeps until one starts,
// so that a script costs it nothing but a look at two counters.
void JavaScript::Watchdog() {
    std::unique_lock<std::mutex> lock(watchMutex_);
    while (!stopping_) {
        if (runningScripts_ == 0) {
            watchdogIdle_ = true;
            watchWake_.wait(lock, [this] { return stopping_ || runningScripts_ > 0; });
            watchdogIdle_ = false;
            continue;
        }
        watchWake_.wait_for(lock, kInterruptPeriod, [this] { return stopping_.load(); });
        for (const std::unique_ptr<Worker>& worker : workers_)
            if (worker->running && !stopping_) worker->runtime->RequestInterrupt();
    }
}

// The count goes up before the watchdog's state is read, and the watchdog marks itself idle before it reads
// the count: one of the two sees the other.
void JavaScript::ScriptStarts(Worker& worker) {
    worker.running = true;
    ++runningScripts_;
    if (!watchdogIdle_) return;
    { std::lock_guard<std::mutex> lock(watchMutex_); }
    watchWake_.notify_one();
}

void JavaScript::ScriptEnds(Worker& worker) {
    worker.running = false;
    --runningScripts_;
}

JavaScript::Worker* JavaScript::Home(TEngineRequestContext& request) {
    const uint32_t handle = HandleOf(request);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto home = contextHomes_.find(handle);
    return home != contextHomes_.end() ? home->second : nullptr;
}

JavaScript::Worker* JavaScript::FreeWorker(Worker* home, uint64_t newKeyBytes) const {
    if (home != nullptr) return home->leased ? nullptr : home;
    const auto lighter = [](const Worker& one, const Worker& other) {
        if (one.promisedBytes != other.promisedBytes) return one.promisedBytes < other.promisedBytes;
        const uint64_t oneBytes = one.heapBytes.load(std::memory_order_relaxed);
        const uint64_t otherBytes = other.heapBytes.load(std::memory_order_relaxed);
        return oneBytes != otherBytes ? oneBytes < otherBytes : one.contexts < other.contexts;
    };
    // A thread that requests wait for is theirs next, so that other scripts cannot keep it from them.
    const auto free = [](const Worker& worker) { return !worker.leased && worker.waiters == 0; };
    Worker* taken = nullptr;
    bool anyRoom = false;
    for (const std::unique_ptr<Worker>& worker : workers_) {
        const bool room = newKeyBytes == 0 || HasRoom(*worker, newKeyBytes);
        anyRoom = anyRoom || room;
        if (room && free(*worker) && (taken == nullptr || lighter(*worker, *taken))) taken = worker.get();
    }
    if (taken != nullptr || anyRoom) return taken;
    for (const std::unique_ptr<Worker>& worker : workers_)
        if (free(*worker) && (taken == nullptr || worker->contexts > taken->contexts)) taken = worker.get();
    return taken;
}

bool JavaScript::HasRoom(const Worker& worker, uint64_t bytes) {
    return worker.promisedBytes + kEngineOwnBytes + 2 * bytes <= worker.heapLimit;
}

bool JavaScript::Promise(Worker& worker, uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!HasRoom(worker, bytes)) return false;
    worker.promisedBytes += bytes;
    return true;
}

uint64_t JavaScript::RoomForOwnContext(Worker& worker) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t taken = kEngineOwnBytes + worker.promisedBytes + worker.lentBytes;
    return worker.heapLimit > taken ? worker.heapLimit - taken : 0;
}

JavaScript::Worker* JavaScript::TakeWorker(Worker* home, TEngineRequestContext& request, uint32_t askedTicks,
                                           uint64_t newKeyBytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    Worker* taken = FreeWorker(home, newKeyBytes);
    if (taken == nullptr) {
        const uint32_t limit = request.GetLimits().scriptMilliseconds;
        const uint32_t waitMilliseconds = home != nullptr ? limit / kHomeWaitShare : limit;
        const EngineClock& clock = request.GetEngineServerState().Clock();
        ++waiting_;
        if (home != nullptr) ++home->waiters;
        // The host and the clock are asked without the lock held: they may take locks of their own.
        while (!changed_.wait_for(lock, kInterruptPeriod,
                                  [&] { return (taken = FreeWorker(home, newKeyBytes)) != nullptr; })) {
            lock.unlock();
            const bool stop =
                request.MustStop() ||
                uint64_t{clock.CoarseTicks() - askedTicks} * kMillisecondsPerCoarseTick > waitMilliseconds;
            lock.lock();
            if (stop) break;
        }
        --waiting_;
        if (home != nullptr) --home->waiters;
    }
    if (taken != nullptr) {
        taken->leased = true;
        return taken;
    }
    lock.unlock();
    changed_.notify_all();  // the thread waited for may be another waiter's to take now
    return nullptr;
}

void JavaScript::GiveBack(Worker& worker) {
    bool waited = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        worker.leased = false;
        waited = waiting_ > 0;
    }
    if (waited) changed_.notify_all();
}

void JavaScript::Run(CText& script, bool immediate, TEngineRequestContext& request) {
    const uint32_t askedTicks = request.GetEngineServerState().Clock().CoarseTicks();
    // A script that a script's native starts runs on the same thread, under a limit of its own.
    if (current_ != nullptr && current_->engine == this) {
        RunThere(*current_, script, immediate, request, askedTicks);
        return;
    }
    Worker* const home = immediate ? nullptr : Home(request);
    const uint64_t newKeyBytes = immediate || home != nullptr ? 0 : request.GetLimits().scriptMemoryBytes;
    Worker* const worker = TakeWorker(home, request, askedTicks, newKeyBytes);
    if (worker == nullptr) {
        request.ReportError(engine_status::kScriptTimeout, nullptr);
        script.Clear();
        return;
    }
    Task task{script, immediate, request, askedTicks};
    worker->task = &task;
    worker->handed.release();
    worker->done.acquire();
    GiveBack(*worker);
}

void JavaScript::RunThere(Worker& worker, CText& script, bool immediate, TEngineRequestContext& request,
                          uint32_t startTicks) {
    std::unique_ptr<ScriptGlobal> ownContext;
    ScriptGlobal* context = nullptr;
    uint32_t localHandle = 0;
    uint64_t memoryLimit = request.GetLimits().scriptMemoryBytes;
    uint64_t lent = 0;
    const char* failure = "script context";
    if (immediate || LivesElsewhere(worker, request)) {
        ownContext = worker.runtime->NewGlobal();
        context = ownContext.get();
        lent = memoryLimit = std::min(memoryLimit, RoomForOwnContext(worker));
    } else if (HeldContext* local = LocalContext(worker, request, localHandle, failure)) {
        context = local->global.get();
        memoryLimit = std::min(memoryLimit, local->promisedBytes);
    }
    std::string result;
    if (context == nullptr) {
        request.ReportError(engine_status::kNoMemory, failure);
    } else {
        TEngineRequestContext* const outerRequest = worker.runningRequest;
        const uint32_t outerStart = worker.runStartTicks;
        worker.runningRequest = &request;
        worker.runStartTicks = startTicks;
        if (outerRequest == nullptr) ScriptStarts(worker);
        RequestScriptHost host(request, *this, memoryLimit);
        worker.lentBytes += lent;
        const bool usable = context->Evaluate(std::string_view(Chars(script), script.GetCharacterCount()),
                                              host, result, ownContext == nullptr);
        worker.lentBytes -= lent;
        worker.runningRequest = outerRequest;
        worker.runStartTicks = outerStart;
        if (outerRequest == nullptr) ScriptEnds(worker);
        // A key's globals that hold more than a script may would end each of its scripts and keep their
        // thread's memory from other keys. A nested script may share its outer one's context: the outer
        // run's own measure decides.
        if (!usable && localHandle != 0 && outerRequest == nullptr) DropContext(worker, localHandle);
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
    const uint32_t handle = HandleOf(request);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto home = contextHomes_.find(handle);
    return home != contextHomes_.end() && home->second != &worker;
}

JavaScript::HeldContext* JavaScript::LocalContext(Worker& worker, TEngineRequestContext& request,
                                                  uint32_t& handle, const char*& failure) {
    const CText& localKey = request.GetLocalKey();
    handle = HandleOf(request);
    const auto held = worker.locals.find(handle);
    if (held != worker.locals.end() && held->second.key.EqualCase(localKey, true)) return &held->second;
    handle = 0;
    // No script on this thread is using a context while it sweeps.
    const bool maySweep = worker.runningRequest == nullptr;
    if (maySweep) Sweep(worker, false);
    const uint64_t promise = request.GetLimits().scriptMemoryBytes;
    bool promised = Promise(worker, promise);
    if (!promised && maySweep) {
        Sweep(worker, true);
        promised = Promise(worker, promise);
    }
    if (!promised) {
        failure = kNoRoomForKey;
        return nullptr;
    }
    const auto broken = [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        worker.promisedBytes -= promise;
        return nullptr;
    };
    std::unique_ptr<ScriptGlobal> made = worker.runtime->NewGlobal();
    if (made == nullptr) return broken();
    const uint32_t madeHandle = NewHandle();
    const std::array<char, 4> bytes = HandleBytes(madeHandle);
    std::unique_ptr<Variable> copy;
    localStore_.mutex.Lock();
    const int32_t answer =
        localStore_.SetScalarValue(&copy, kScriptContextVariable, Chars(localKey), bytes.data(), 4);
    localStore_.mutex.Unlock();
    if (answer != VariableStore::kStored) return broken();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        contextHomes_.emplace(madeHandle, &worker);
        ++worker.contexts;
    }
    handle = madeHandle;
    request.KeptScriptContextHandle().handle = madeHandle;
    HeldContext& local = worker.locals[handle];
    local = {localKey, std::move(made), promise};
    return &local;
}

void JavaScript::DropContext(Worker& worker, uint32_t handle) {
    const auto held = worker.locals.find(handle);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        contextHomes_.erase(handle);
        --worker.contexts;
        worker.promisedBytes -= held->second.promisedBytes;
    }
    worker.locals.erase(held);
}

// Finding the contexts of gone keys means asking the store about every context the thread holds, so that is
// done, unless asked for at once, only once the thread holds twice what the last sweep left: each context
// made pays for one look.
void JavaScript::Sweep(Worker& worker, bool atOnce) {
    if (!atOnce && worker.locals.size() < worker.sweepAt) return;
    std::vector<uint32_t> gone;
    for (const auto& [handle, local] : worker.locals)
        if (StoredHandle(local.key) != handle) gone.push_back(handle);
    for (const uint32_t handle : gone) DropContext(worker, handle);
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

uint32_t JavaScript::HandleOf(TEngineRequestContext& request) {
    TEngineRequestContext::ScriptContextHandle& kept = request.KeptScriptContextHandle();
    const CText& localKey = request.GetLocalKey();
    if (!kept.known || kept.localKey != localKey) kept = {localKey, StoredHandle(localKey), true};
    return kept.handle;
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
