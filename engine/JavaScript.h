#pragma once
// The server's JavaScript engine, from the script module loaded when the first script runs. An engine
// context belongs to one thread, so scripts run on script threads of their own, each owning one context; a
// request's script runs on a thread no other request's script is using, so no script waits for another
// request's. A request's local script context is a global object on one of these threads, which keeps it
// for that request while the context lives. The context's handle number is looked up among the live ones,
// so a stale or forged number can only miss.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/Text.h"

class ScriptGlobal;
class ScriptModule;
class ScriptRuntime;
class TEngineRequestContext;
class VariableStore;

// The name of the local variable that holds the handle of a request's script context.
inline constexpr char kScriptContextVariable[] = "__javaScriptContext";

class JavaScript {
  public:
    // localStore holds the handle variables of the requests' contexts.
    JavaScript(VariableStore& localStore, ScriptModule& module);
    virtual ~JavaScript();
    JavaScript(const JavaScript&) = delete;
    JavaScript& operator=(const JavaScript&) = delete;

    // Starts the first script thread; false when the engine cannot start.
    bool Initialize();
    // Runs script for request in a new context (immediate) or in the request's local context, made and
    // stored on first use. Returns on the caller's thread when the script has ended.
    void Run(CText& script, bool immediate, TEngineRequestContext& request);
    // On a script thread, asked while a script runs: true, after reporting -15, once the script has run
    // longer than its request's script limit.
    bool RunIsOverTime();

  private:
    struct Worker;
    // A script thread that is free for request's script: the one holding its local context, else one that
    // holds no live context, else a new one. Null when no new thread can start its engine.
    Worker* TakeWorker(TEngineRequestContext& request, bool immediate, std::unique_lock<std::mutex>& lock);
    bool HoldsLiveContext(const Worker& worker);
    std::unique_ptr<Worker> StartWorker();
    void WorkerThread(Worker& worker);
    void Watchdog();
    void RunThere(Worker& worker, CText& script, bool immediate, TEngineRequestContext& request);
    ScriptGlobal* LocalContext(Worker& worker, TEngineRequestContext& request);
    uint32_t StoredHandle(const CText& localKey);

    static thread_local Worker* current_;  // the script thread's own worker

    VariableStore& localStore_;
    ScriptModule& module_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<std::unique_ptr<Worker>> workers_;
    uint32_t nextHandle_ = 1;
    bool stopping_ = false;
    std::thread watchdog_;
};
