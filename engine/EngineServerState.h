#pragma once
// The engine's server state: the variable stores of every scope, configuration variables with their file,
// the application-file and include caches, statistics and the server log line. One per server, shared by
// every request; the host creates it and supplies its host operations.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/EngineClock.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineText.h"
#include "engine/HostLookups.h"
#include "engine/ParsedTextCache.h"
#include "engine/VariableSlots.h"
#include "foundation/OpenBeneath.h"
#include "foundation/Text.h"
#include "model/SpecificationServer.h"
#include "model/TagDictionary.h"
#include "model/runtime/ServerState.h"
#include "model/runtime/VariableServices.h"

class ConfigFile;
class JavaScript;
class TEngineRequestContext;
class TQueryDocument;

// Raised while a request holds a transaction open under "transactionBlocking"; a hint for the host.
extern std::atomic<bool> TransactionInProgress;
// The query time-out of every data source of the process, in seconds.
extern std::atomic<uint32_t> ProcessQueryTimeout;

// The kind name of a data-source kind code ('dal ', 'dam ', 'oci ', 'odbc'); empty for any other code.
void DataSourceKindName(uint32_t kind, CText& out);

class TEngineServerState : public TServerState {
  public:
    // The stores and the configuration file belong to the host and outlive the state. serverSection names
    // the configuration file's section of server settings.
    TEngineServerState(VariableStore& userStore, VariableStore& localStore, ConfigFile& configuration,
                       const char* serverSection);
    ~TEngineServerState() override;
    TEngineServerState(const TEngineServerState&) = delete;
    TEngineServerState& operator=(const TEngineServerState&) = delete;

    // ---- Host operations.
    virtual void GetVersionText(CText& out) = 0;
    virtual void GetPlatformText(CText& out) = 0;
    virtual void DateFormatChanged(const CText& format) = 0;
    virtual void TimeFormatChanged(const CText& format) = 0;
    virtual void TimestampFormatChanged(const CText& format) = 0;
    // Decides on a system-scope setting the engine does not know; true accepts it.
    virtual bool AcceptOtherSetting(const CText& name, const CText& value) = 0;
    virtual void WriteLogLine(const CText& line) = 0;
    virtual void LoggingStopped() = 0;
    virtual void* GetServiceObject() = 0;

    // ---- Set up by the host.
    // The server's start time is read from the clock it is given.
    void SetClock(const EngineClock* clock) {
        clock_ = clock != nullptr ? clock : &systemClock_;
        startTime_ = clock_->Now();
    }
    std::time_t GetStartTime() const { return startTime_; }
    const EngineClock& Clock() const { return *clock_; }
    void SetConfigurationWriteLock(bool locked) { configurationWriteLock_ = locked; }
    void SetTransactionBlocking(bool on) { transactionBlocking_ = on; }
    bool IsTransactionBlocking() const { return transactionBlocking_; }
    void SetLoggingLevel(int32_t level) { loggingLevel_ = level; }
    int32_t GetLoggingLevel() const { return loggingLevel_; }
    // The folder of the site's own files: include files are read under it, and it is the default root of
    // File and DLL actions. Until the host sets one, the server's working folder.
    void SetSiteFolder(const CText& folder) { siteFolder_ = TextString(folder); }
    std::string GetSiteFolder() const;
    VariableStore& UserStore() { return userStore_; }
    VariableStore& LocalStore() { return localStore_; }
    std::atomic<uint32_t>& RandomSeed() { return randomSeed_; }

    // ---- Variables and scopes.
    int16_t LookupVariable(TRequestContext* context, CText& name, CText& scope,
                           std::unique_ptr<Variable>* variable, VariableStore** store);
    static void SplitScopedName(CText& name, CText& scope);
    int16_t GetVariableValue(TRequestContext* context, const CText& name, const CText& scope,
                             CText& value) override;
    // The slot of a variable the request has read and keeps, so that its value is read where it is kept;
    // null when the read is not kept.
    const VariableSlots::Slot* FindKeptRead(TEngineRequestContext& request,
                                            const VariableReference& reference);
    // The kind and size of the variable FindVariable would find for name in scope (kind 0 for none), from
    // the request's kept reads when it read it already.
    VariableShape ReadVariableShape(TEngineRequestContext& request, const CText& name, const CText& scope);
    // The change counts of both stores: what a value read from them stays valid under.
    VariableSlots::Stamp StoresStamp() const { return VariableSlots::StoresStamp(userStore_, localStore_); }
    // GetVariableValue of the variable a parsed form's reference names, without a scope.
    int16_t ReadVariable(TEngineRequestContext& request, const VariableReference& reference, CText& value);
    int16_t GetVariableBuffer(TRequestContext* context, const CText& name, const CText& scope,
                              std::vector<char>& bytes);
    int16_t AssignVariable(TRequestContext* context, const CText& name, const CText& scope,
                           const CText& value, const VariableAttributes* attributes) override;
    int16_t AssignVariableBuffer(TRequestContext* context, const CText& name, const CText& scope,
                                 const char* bytes, uint32_t length);
    int16_t PurgeVariables(TRequestContext* context, const CText& name, const CText& scope);
    // A tag that changes the rows of a stored array where it is makes the checks an assignment of the
    // changed array would make first (no configuration name in the cookie scope; in the system scope only
    // a configuration name, with the configuration password): kOk, or the error reported. name is the
    // variable's name as the tag gives it, without a scope.
    int16_t CheckArrayChange(TEngineRequestContext& request, const CText& name, const Variable& array);
    // And what the assignment does after: the configuration written for the system scope.
    void ArrayChanged(TEngineRequestContext& request, const CText& name, const Variable& array);
    static bool IsConfigurationName(const CText& scope, const CText& name);
    // Whether the system setting name was last written by a request and value is what it holds (any value
    // when it is an array). The settings read as markup (the header, the user key templates, the affixes of
    // an array) are expanded only as the administrator configured them: a request's value is its text.
    bool IsSetByRequest(std::string_view name, std::string_view value);
    // The debug mode ("ForceOn" 1, "ForceOff" -1, else 0) as a look-up for the request finds it now, with
    // the stamp it holds under.
    int32_t GetDebugMode(TRequestContext* context, DebugModeStamp& stamp);
    // Whether a debug mode read under stamp is what a look-up would find now. (Inline: every assignment
    // asks it.)
    bool DebugModeHolds(const DebugModeStamp& stamp) const {
        return stamp.writes == debugModeWrites_.load() &&
               (!stamp.stampedUser || stamp.userClock == userStore_.GetClockUnit()) &&
               (!stamp.stampedLocal || stamp.localClock == localStore_.GetClockUnit());
    }

    // ---- Configuration side effects.
    void SetVariableTimeout(int32_t minutes);
    void SetQueryTimeout(uint32_t seconds) { ProcessQueryTimeout = seconds; }
    void SetMaxSessions(uint32_t sessions);
    void SetCacheEnabled(bool on, TRequestContext* context);
    bool IsCacheEnabled() const { return cacheEnabled_; }
    void SetCacheSize(int32_t bytes);
    void SetItemBufferSize(int32_t size);
    void SetPostArgFilter(const CText& filter);
    void SetDataSourceLife(uint32_t hours);
    int32_t GetDataSourceLife() override;
    void WriteConfiguration(TRequestContext* context);
    void WriteConfigurationValue(const CText& name);
    void WriteDataSourceConfiguration(TRequestContext* context);

    // ---- Caches, statistics, log line.
    TQueryDocument* GetApplicationDocument(const CText& path, TRequestContext* context);
    void ReleaseApplicationDocument(TQueryDocument* document);
    // The text of an include file found under the site folder or an include folder: 0, -1 memory, -2
    // missing, -8 no path or a path that leads out of the folders, or the file reader's error.
    int16_t GetIncludeFile(const CText& path, CText& out, TRequestContext* context);
    void FlushDocumentCache(TRequestContext* context);
    void FlushIncludeCache(TRequestContext* context);
    ServerStatusValues GetStatistics() const;
    void SetStatistic(int32_t item, int32_t value) { statistics_[item] = value; }
    int32_t GetCachedBytes() const;
    void FormatLogLine(CText& out, const CText& message, const CText& userText, TRequestContext* context);
    // The JavaScript engine, loaded and started by the first script; null, with the reason in failure
    // when the module cannot be loaded, when it cannot start.
    std::shared_ptr<JavaScript> GetJavaScript(std::string& failure);
    // The User-Agent and From texts of the server's own HTTP requests.
    void GetHttpIdentity(TRequestContext* context, CText& agent, CText& from);
    // Resolves a host name to a dotted IPv4 address for @URL; false when the name has none. It may take as
    // long as the name service does: it runs on one of the state's few lookup workers.
    using HostResolver = HostLookups::Resolver;
    // The system's name service unless the host (or a test) hands in another before requests run.
    void SetHostResolver(HostResolver resolver) { hostResolver_ = std::move(resolver); }
    // Resolves the host for a request that waits only until mustEnd says so.
    HostLookups::Outcome ResolveHost(const std::string& host, std::string& address,
                                     const std::function<bool()>& mustEnd) {
        return hostLookups_.Resolve(hostResolver_, host, address, mustEnd);
    }
    // The parsed forms of the texts the requests expand.
    ParsedTextCache& ParsedTexts() { return parsedTexts_; }

  private:
    struct DocumentEntry {
        FileStamp stamp;
        TQueryDocument* document = nullptr;
    };
    using DocumentEntries = std::unordered_map<std::string, DocumentEntry>;  // by the path mapped
    // An include text under the path the page gave: the file it was read from (beneath folder) and its stamp.
    struct IncludeEntry {
        std::string folder;
        std::string fileName;
        FileStamp stamp;
        std::unique_ptr<CText> text;
    };

    // Where a look-up went: the store and the key in it (a key text of the request, the system key, or the
    // scope as given), and whether the variable was found there.
    struct Location {
        VariableStore* store = nullptr;
        const CText* key = nullptr;
        bool found = false;
    };
    class ScopedName;
    // GetVariableValue's search of the stores; the value found is kept under kept unless that is null.
    int16_t SearchVariable(TEngineRequestContext* request, const CText& name, const CText& scope,
                           const VariableReference* kept, CText& value);
    static int16_t ReadKept(const VariableSlots::Slot& kept, CText& value);
    // FindKeptRead's slot, a shape's included: none while the user key is still to be worked out (that
    // search is not skipped).
    const VariableSlots::Slot* FindKeptShape(TEngineRequestContext& request, const VariableReference& reference);
    // Resolves scope (split off the name and long already) and, unless reader is null, reads the variable
    // into reader where it is found; without a reader an empty scope is still searched, so that the
    // location names the scope that holds the variable.
    int16_t Locate(TEngineRequestContext* request, const CText& name, const CText& scope,
                   VariableReader* reader, Location& where);
    class AssignmentTarget;
    int16_t ResolveAssignment(TEngineRequestContext* context, AssignmentTarget& target);
    // Takes the store and key the request keeps for the target's scope word; false when it keeps none.
    static bool TakeKeptScope(TEngineRequestContext* context, AssignmentTarget& target);
    // Resolves the target's scope by the request's keys and, for no scope, its default scope; keeps the
    // resolution for the request when its keys alone decided it.
    int16_t ResolveScope(TEngineRequestContext* context, AssignmentTarget& target);
    int16_t CheckConfigurationPassword(TEngineRequestContext* context, const CText& name);
    int16_t AssignSystemValue(TEngineRequestContext* context, const CText& name, CText& value);
    void WriteConfigurationFiles(TEngineRequestContext* context, const CText& name);
    int16_t StoreScalar(TEngineRequestContext* context, VariableStore& store, const CText& name,
                        const CText& scope, const char* bytes, uint32_t length,
                        const VariableAttributes* attributes);
    // Keeps the request's kept reads that a scalar write of its own (write, made into store under the key
    // scope, value now stored) leaves as they were, and gives the new value to those it can.
    void FollowOwnWrite(TEngineRequestContext& request, VariableSlots::Write& write,
                        const VariableStore& store, const CText& scope, std::string_view value);
    int16_t AssignArray(TEngineRequestContext* context, VariableStore& store, const CText& name,
                        const CText& scope, const CText& reference);
    void WriteBack(const char* name, const CText& value);
    // Moves the debug mode's stamp on after a write that may change what "debugMode" reads.
    void NoteWriteOf(const CText& name);
    // Remembers a request's write of the system setting name, when it is one read as markup, by the stamp
    // the store gave the variable.
    void NoteSetByRequest(const CText& name);
    std::unique_ptr<Variable> SystemVariable(std::string_view name);
    // The value of a system setting that is not set: the site folder for "fileRoot" and "dllRoot".
    bool GetDefaultSetting(const CText& name, CText& value) const;
    // The site folder, then the folders of "includeFolders".
    std::vector<std::string> IncludeFolders();
    // Opens the include file path names beneath the first of the include folders that has it; name becomes
    // its path there. kNotFound when none has it, kInvalidValue when the path leads out of them.
    int16_t OpenIncludeFile(const std::string& path, const std::vector<std::string>& folders,
                            std::string& name, std::string& folder, OpenDescriptor& file);
    // The cached text of an include path whose file is unchanged; null when there is none.
    const CText* FindCachedInclude(const std::string& path, const std::vector<std::string>& folders);

    // Caches; the caller holds cacheMutex_.
    FileStamp CurrentFileStamp(const CText& path, TEngineRequestContext* context);
    TQueryDocument* FindCachedDocument(const CText& path, TEngineRequestContext* context);
    void DropDocumentEntry(DocumentEntries::iterator entry);
    void FlushDocumentsLocked(TRequestContext* context);
    void FlushIncludesLocked(TRequestContext* context);
    // Makes room for size bytes by flushing; false when the item is not to be cached at all.
    bool MakeRoom(int32_t size, TRequestContext* context);
    void FreeMemoryWhileLow(TRequestContext* context);
    void RecordDocumentRead(uint32_t elapsedTicks, int32_t size);

    VariableStore& userStore_;
    VariableStore& localStore_;
    ConfigFile& configuration_;
    CText serverSection_;
    std::string siteFolder_;
    EngineClock systemClock_;
    const EngineClock* clock_ = &systemClock_;
    HostResolver hostResolver_;
    std::time_t startTime_ = systemClock_.Now();
    std::atomic<int32_t> loggingLevel_{0};
    std::atomic<uint64_t> debugModeWrites_{0};
    std::atomic<bool> configurationWriteLock_{false};
    std::atomic<bool> transactionBlocking_{false};
    std::atomic<uint32_t> randomSeed_{0};
    std::mutex configurationMutex_;
    std::mutex setByRequestMutex_;
    std::map<std::string, int32_t, NoCaseLess> setByRequest_;

    // Recursive: an error reported while a cache operation runs may flush the caches.
    mutable std::recursive_mutex cacheMutex_;
    DocumentEntries documents_;
    std::unordered_map<std::string, IncludeEntry> includes_;  // by the path the page gave
    std::atomic<bool> cacheEnabled_{true};
    std::atomic<int32_t> cacheSizeLimit_{0};
    std::atomic<int32_t> itemBufferSize_{0};
    int32_t cachedBytes_ = 0;
    std::array<std::atomic<int32_t>, kServerStatusItemCount> statistics_{};
    TQuerySpecificationServer reader_{0};
    std::mutex javaScriptMutex_;
    std::shared_ptr<JavaScript> javaScript_;
    ParsedTextCache parsedTexts_;
    // Last, so that its workers have ended before anything else of the state goes.
    HostLookups hostLookups_;
};

// Inline: every kept read of a page asks them.
inline const VariableSlots::Slot* TEngineServerState::FindKeptRead(TEngineRequestContext& request,
                                                                   const VariableReference& reference) {
    const VariableSlots::Slot* kept = FindKeptShape(request, reference);
    return kept != nullptr && !kept->IsShapeOnly() ? kept : nullptr;
}

inline const VariableSlots::Slot* TEngineServerState::FindKeptShape(TEngineRequestContext& request,
                                                                    const VariableReference& reference) {
    if (!request.UserKeyKnown() || request.TakesGeneralPathsOnly()) return nullptr;
    return request.VariableReads().Find(StoresStamp(), reference);
}
