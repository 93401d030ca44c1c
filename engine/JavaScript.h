#pragma once
// The server's JavaScript engine, from the script module loaded when the first script runs. An engine
// context belongs to one thread, so one script thread owns it; every script context is a global object
// there, and a request hands its script over and waits for it. A stored context is named by a handle number
// that is looked up in the table of live globals, so a stale or forged number can only miss.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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

    // Starts the script thread and its engine context; false when the engine cannot start.
    bool Initialize();
    // Runs script for request in a new context (immediate) or in the request's local context, made and
    // stored on first use. Returns on the caller's thread when the script has ended.
    void Run(CText& script, bool immediate, TEngineRequestContext& request);
    // On the script thread, asked while a script runs: true, after reporting -15, once the script has run
    // longer than its request's script limit. The script thread is shared by every request, so this bounds
    // the time a script can keep the others waiting.
    bool RunIsOverTime();

  private:
    void ScriptThread();
    void Watchdog();
    // Runs work on the script thread and waits for it; at once when called there.
    void OnScriptThread(const std::function<void()>& work);
    void RunThere(CText& script, bool immediate, TEngineRequestContext& request);
    ScriptGlobal* LocalContext(TEngineRequestContext& request);
    // Releases the globals whose handle variable has expired or been purged.
    void ReleaseUnreferenced();
    uint32_t StoredHandle(const CText& localKey);

    VariableStore& localStore_;
    ScriptModule& module_;
    std::unique_ptr<ScriptRuntime> runtime_;  // made and ended on the script thread
    struct Entry {
        CText localKey;
        std::unique_ptr<ScriptGlobal> context;
    };
    std::map<uint32_t, Entry> contexts_;  // touched on the script thread only
    uint32_t nextHandle_ = 1;
    TEngineRequestContext* runningRequest_ = nullptr;  // script thread only
    uint32_t runStartTicks_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>*> work_;
    bool stopping_ = false;
    bool started_ = false;
    bool running_ = false;  // a script is being evaluated
    std::thread scriptThread_;
    std::thread watchdog_;
};
