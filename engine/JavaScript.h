#pragma once
// The server's JavaScript engine, from the script module loaded when the first script runs. An engine
// context belongs to one thread, so scripts run on a fixed pool of script threads, each owning one context,
// all started with the engine; a thread runs one request's script at a time.
//
// A request's local script context is a global object on one of these threads: the thread that made it
// keeps it, and every later script of the same local key runs there, so the key's globals survive between
// requests. The keys of a thread share its engine's heap, and each may fill its globals up to its script
// memory limit: a thread takes a new key only while the limits of its keys, the newcomer's own and one more
// for the contexts its scripts make for a single run fit in the heap, so that no key's script fails because
// other keys grew. A new key goes to the free thread with room whose keys are promised the least memory; when
// no thread has room, even after dropping the contexts of gone keys, its script is refused with an error that
// says so. A request waits for its key's thread only a share of its script limit: a script running there may
// run to the limit. The context's
// handle number is looked up among the live ones, so a stale or forged number can only miss; once its key's
// variables are gone, or its globals hold more than a script may, the context is freed. A request looks its
// key's handle up once, at its first script.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Text.h"

class ScriptGlobal;
class ScriptModule;
class ScriptRuntime;
class TEngineRequestContext;
class VariableStore;

// The name of the local variable that holds the handle of a request's script context.
inline constexpr char kScriptContextVariable[] = "__javaScriptContext";
// The system variable, set by the host at start-up, that gives the number of script threads: a whole number
// from 1 to kMaxScriptThreads. Any other value means the default: the machine's cores, at least 2 so that
// one long script never holds up every other request's, at most 8.
inline constexpr char kScriptThreadsSetting[] = "javaScriptThreads";
inline constexpr uint32_t kMaxScriptThreads = 64;

uint32_t ScriptThreadCount(const CText& setting);

class JavaScript {
  public:
    // localStore holds the handle variables of the requests' contexts.
    JavaScript(VariableStore& localStore, ScriptModule& module, uint32_t threads);
    virtual ~JavaScript();
    JavaScript(const JavaScript&) = delete;
    JavaScript& operator=(const JavaScript&) = delete;

    // Starts the script threads; false when none can start its engine.
    bool Initialize();
    // Runs script for request in a new context (immediate) or in the request's local context, made and
    // stored on first use. Returns on the caller's thread when the script has ended.
    void Run(CText& script, bool immediate, TEngineRequestContext& request);
    // On a script thread, asked while a script runs: true, after reporting -15, once the script has run
    // longer than its request's script limit.
    bool RunIsOverTime();
    // The local contexts the threads hold, those of gone keys not yet swept included.
    size_t CountContexts();

  private:
    struct Worker;
    struct Task;
    // The thread holding request's local context, null when it has none.
    Worker* Home(TEngineRequestContext& request);
    // Under the mutex: home when it is free, or without one the free thread whose keys are promised the least
    // memory. For a new key of newKeyBytes (0 for a script of a context of its own), a thread with room for
    // it; while the threads with room are busy, none; when no thread has room, the free one holding the most
    // contexts, which drops those of gone keys before it refuses the key.
    Worker* FreeWorker(Worker* home, uint64_t newKeyBytes) const;
    // Waits for FreeWorker and leases it; null when request must stop first or has waited its share.
    Worker* TakeWorker(Worker* home, TEngineRequestContext& request, uint32_t askedTicks,
                       uint64_t newKeyBytes);
    void GiveBack(Worker& worker);
    // Ends the threads and leaves the engine's module; once only.
    void End();
    static std::mutex& LiveEnginesMutex();
    static std::unordered_set<JavaScript*>& LiveEngines();
    static void EndLiveEngines();
    bool StartWorkers(uint32_t threads);
    void WorkerThread(Worker& worker);
    void Watchdog();
    void ScriptStarts(Worker& worker);
    void ScriptEnds(Worker& worker);
    void RunThere(Worker& worker, CText& script, bool immediate, TEngineRequestContext& request,
                  uint32_t startTicks);
    bool LivesElsewhere(Worker& worker, TEngineRequestContext& request);
    struct HeldContext;
    // The request's local context on worker and its handle, made and stored on first use; null, with the
    // reason in failure, when it cannot be made.
    HeldContext* LocalContext(Worker& worker, TEngineRequestContext& request, uint32_t& handle,
                              const char*& failure);
    // Under the mutex: whether worker's heap holds a new key of bytes beside those promised to its keys.
    static bool HasRoom(const Worker& worker, uint64_t bytes);
    // Promises bytes of worker's heap to a new key; false when it has no room.
    bool Promise(Worker& worker, uint64_t bytes);
    // What a context of worker made for one run may hold: what its keys are not promised.
    uint64_t RoomForOwnContext(Worker& worker);
    void DropContext(Worker& worker, uint32_t handle);
    // Drops the contexts of gone keys once the thread holds twice what the last sweep left, or at once.
    void Sweep(Worker& worker, bool atOnce);
    uint32_t NewHandle();
    // The handle stored for the request's local key, as the request keeps it from its first look-up.
    uint32_t HandleOf(TEngineRequestContext& request);
    uint32_t StoredHandle(const CText& localKey);

    static thread_local Worker* current_;  // the script thread's own worker

    VariableStore& localStore_;
    ScriptModule& module_;
    const uint32_t threads_;
    bool moduleStarted_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;                     // a thread started or was given back
    std::vector<std::unique_ptr<Worker>> workers_;        // fixed once started
    std::unordered_map<uint32_t, Worker*> contextHomes_;  // by handle, the thread holding each context
    uint32_t nextHandle_ = 1;
    uint32_t waiting_ = 0;  // requests waiting for a thread

    // The watchdog interrupts running scripts every so often; it sleeps while none runs.
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> watchdogIdle_{false};
    std::atomic<uint32_t> runningScripts_{0};
    std::thread watchdog_;
};
