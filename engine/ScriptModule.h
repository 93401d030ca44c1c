#pragma once
// The JavaScript engine lives in a module of its own, loaded when the first script runs, so a program loads
// the engine only once it runs a script. The engine owns this interface: the module makes the engine's
// contexts and global objects and runs scripts in them; everything a script reaches of its request comes
// back through ScriptHost. Only standard types cross it, and the module links nothing of ours.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Raised whenever this interface changes, so that a module of another build is refused rather than called.
inline constexpr uint32_t kScriptModuleVersion = 4;
// The module's entry point: extern "C" ScriptModule* VessaScriptModule(uint32_t version), null when the
// module does not implement that version.
inline constexpr char kScriptModuleEntry[] = "VessaScriptModule";
inline constexpr char kScriptModuleFile[] = "libvessa_javascript.so";
// Names another copy of the module (the tests name a missing one).
inline constexpr char kScriptModuleVariable[] = "VESSA_SCRIPT_MODULE";

// A variable a script reads: a scalar, or an array whose row 0 names the columns and column 0 the rows.
class ScriptVariable {
  public:
    virtual ~ScriptVariable() = default;
    virtual bool IsArray() const = 0;
    virtual std::string_view Scalar() const = 0;
    virtual uint32_t Rows() const = 0;
    virtual uint32_t Columns() const = 0;
    virtual std::string_view Cell(uint32_t row, uint32_t column) const = 0;
};

// A new local array a script fills.
class ScriptArrayVariable {
  public:
    virtual ~ScriptArrayVariable() = default;
    // False when the store refuses the value.
    virtual bool SetCell(uint32_t row, uint32_t column, std::string_view value) = 0;
    // The object reference that stands for the array as a variable's value.
    virtual std::string Reference() const = 0;
};

// The request a script runs for. Called on the script thread only.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    // The request's blocking state, which a native leaves while it works in the server: EndBlockingCall is
    // false when the request was blocking.
    virtual bool EndBlockingCall() = 0;
    virtual void BeginBlockingCall() = 0;
    // Null when there is no such scalar or array.
    virtual std::unique_ptr<ScriptVariable> GetVariable(std::string_view name, std::string_view scope) = 0;
    virtual void SetVariable(std::string_view name, std::string_view scope, std::string_view value) = 0;
    // A new temporary array in the request's local scope; null when the store or the request's bound of
    // array cells refuses it.
    virtual std::unique_ptr<ScriptArrayVariable> NewArray(uint32_t rows, uint32_t columns) = 0;
    virtual void ReportError(int32_t number, const char* detail) = 0;
    virtual void ReportScriptError(const char* message, const char* sourceLine) = 0;
    // Asked while a script runs: true, once the reason is reported, when the script must end.
    virtual bool MustStop() = 0;
    // The bytes the script's global may hold, in the engine's heap and outside it (strings, elements,
    // buffers): what one visitor's scripts may take of the thread's memory that other visitors share.
    virtual uint64_t MemoryLimit() = 0;
};

// One global object with the variables scripts leave in it.
class ScriptGlobal {
  public:
    virtual ~ScriptGlobal() = default;
    // Runs script (bytes, each one character) with the host object "server" bound to host; result is the
    // value converted to text. An error leaves result empty and is reported to host. False when the global
    // holds more than the host's memory limit: the script was ended with an error, and the global is of no
    // further use (what it keeps would end every later script). With keepCompiled, a global that lives
    // across runs keeps the compiled form of a short script and runs it again when the same bytes come back,
    // instead of compiling them anew.
    virtual bool Evaluate(std::string_view script, ScriptHost& host, std::string& result,
                          bool keepCompiled) = 0;
};

// One engine context, used on the thread that made it only; its globals go before it.
class ScriptRuntime {
  public:
    virtual ~ScriptRuntime() = default;
    // Null when the engine cannot make the global.
    virtual std::unique_ptr<ScriptGlobal> NewGlobal() = 0;
    // From any thread: the running script asks its host's MustStop soon.
    virtual void RequestInterrupt() = 0;
    // Collects the garbage of the globals that have ended, when enough of them have.
    virtual void CollectGarbage() = 0;
    // The bytes the context's heap holds.
    virtual uint64_t HeapBytes() = 0;
    // The bytes the context's heap may hold, which its globals' limits share.
    virtual uint64_t HeapLimit() = 0;
};

class ScriptModule {
  public:
    // Starts the engine for one more owner (once per process); false when it cannot start.
    virtual bool Start() = 0;
    // An owner whose contexts have all ended leaves the engine. The engine is shut down once the process
    // exits and every owner has left, whichever comes last: an owner kept in a static may leave after the
    // exit handlers have run.
    virtual void Stop() = 0;
    // A context for the calling thread; null when the engine cannot make one.
    virtual std::unique_ptr<ScriptRuntime> NewRuntime() = 0;

  protected:
    ~ScriptModule() = default;
};

// The module named by VESSA_SCRIPT_MODULE, else the one beside the program, else the installed one; it stays
// loaded for the process. Null, with the reason in failure, when none can be loaded.
ScriptModule* LoadScriptModule(std::string& failure);
