// The application-file and include caches of the server state, its load statistics and the server log
// line. Requests run in parallel, so every cache operation holds the cache mutex.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "datasources/executors/ExecutorText.h"
#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "foundation/EncodeDecode.h"
#include "foundation/Log.h"
#include "foundation/OpenBeneath.h"
#include "model/QueryDocument.h"

using namespace engine_status;

namespace {

// Indexes into statistics_, which GetStatistics copies out position by position, so a changed
// number moves the value to another status item.
constexpr int32_t kNumAFRead = 12;
constexpr int32_t kAvgAFReadTime = 13;
constexpr int32_t kAvgAFSize = 14;
constexpr int32_t kActiveQryThr = 3;
constexpr int32_t kNumCachedDocs = 21;
constexpr int32_t kNumCachedIncl = 22;
// Coarse ticks (16 ms) to the log line's elapsed time.
constexpr double kTicksToElapsed = 16.666666666666668;

// A path with a NUL byte (a "%00" in the request) would name a different file than it shows.
// The bytes of an open regular file, as many as it holds while it is read.
int16_t ReadWholeFile(int descriptor, const struct stat& status, CText& out) {
    // The capacity below is length + 1 in 32 bits: a file of 4294967295 bytes would wrap it to 0,
    // so that size and larger ones are refused here.
    if (status.st_size < 0 || static_cast<uint64_t>(status.st_size) >= UINT32_MAX) return kNoMemory;
    std::string bytes(static_cast<size_t>(status.st_size), '\0');
    size_t length = 0;
    while (length < bytes.size()) {
        const ssize_t got =
            pread(descriptor, bytes.data() + length, bytes.size() - length, static_cast<off_t>(length));
        // A read interrupted by a signal is repeated at the same offset. A result of 0 means the
        // file has shrunk since fstat, and the bytes read so far are the text.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return kNotFound;
        if (got == 0) break;
        length += static_cast<size_t>(got);
    }
    if (!out.SetCapacity(static_cast<uint32_t>(length) + 1)) return kNoMemory;
    out.Assign(bytes.data(), static_cast<uint32_t>(length));
    return kOk;
}

}  // namespace

TEngineServerState::~TEngineServerState() {
    // No request is passed on, so these flushes write to the server log alone.
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    FlushDocumentsLocked(nullptr);
    FlushIncludesLocked(nullptr);
}

ServerStatusValues TEngineServerState::GetStatistics() const {
    ServerStatusValues values{};
    // Each item is loaded by itself without the cache mutex, so the values may come from slightly
    // different moments while requests run.
    for (int32_t i = 0; i < kServerStatusItemCount; ++i) values[i] = statistics_[i];
    return values;
}

// One total covers both caches: the size estimates of cached documents plus the character counts
// of cached include texts. Every insertion and removal must change it by the same measure.
int32_t TEngineServerState::GetCachedBytes() const {
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    return cachedBytes_;
}

void TEngineServerState::SetCacheEnabled(bool on, TRequestContext* context) {
    // exchange returns the earlier value, so switching off a cache that is already off flushes
    // nothing.
    if (!on && cacheEnabled_.exchange(false)) {
        std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
        FlushDocumentsLocked(context);
        FlushIncludesLocked(context);
    }
    cacheEnabled_ = on;
}

FileStamp TEngineServerState::CurrentFileStamp(const CText& path, TEngineRequestContext* context) {
    // With a host file reader only the seconds are filled in. Stored and current stamps of a
    // document both come from here, so they compare in the same form.
    if (context != nullptr && context->HasFileReader()) return FileStamp{.seconds = context->GetFileTime()};
    return StampOfPath(Chars(path));
}

// The caller holds cacheMutex_. An entry whose stamp no longer matches is dropped at once, which
// leaves the key free for the document that is read in its place.
TQueryDocument* TEngineServerState::FindCachedDocument(const CText& path, TEngineRequestContext* context) {
    const auto entry = documents_.find(TextString(path));
    if (entry == documents_.end()) return nullptr;
    if (entry->second.stamp == CurrentFileStamp(path, context)) return entry->second.document;
    DropDocumentEntry(entry);
    return nullptr;
}

// The entry leaves the cache; a document still in use is deleted by its last release.
void TEngineServerState::DropDocumentEntry(DocumentEntries::iterator entry) {
    TQueryDocument* document = entry->second.document;
    // The size is read before the document may be deleted, and the cached mark is cleared first,
    // so that a last release later on finds a document the cache no longer owns.
    cachedBytes_ -= document->GetSizeEstimate();
    document->SetCached(false);
    if (document->GetCacheUseCount() == 0) delete document;
    documents_.erase(entry);
}

// Expects cacheMutex_ to be held. Documents in use leave the cache too, but stay alive until their
// users release them.
void TEngineServerState::FlushDocumentsLocked(TRequestContext* context) {
    const size_t count = documents_.size();
    if (count == 0) return;
    statistics_[kNumCachedDocs] = static_cast<int32_t>(count);
    TEngineRequestContext* request = EngineContext(context);
    if (request != nullptr && loggingLevel_ > 0)
        request->WriteLog("[Warning] Memory is low, flushing document cache");
    ::WriteLog("INFO", "Flushing %d documents from document cache", static_cast<int>(count));
    while (!documents_.empty()) DropDocumentEntry(documents_.begin());
}

void TEngineServerState::FlushIncludesLocked(TRequestContext* context) {
    const size_t count = includes_.size();
    if (count == 0) return;
    statistics_[kNumCachedIncl] = static_cast<int32_t>(count);
    TEngineRequestContext* request = EngineContext(context);
    if (request != nullptr && loggingLevel_ > 0)
        request->WriteLog("[Warning] Memory is low, flushing include cache");
    ::WriteLog("INFO", "Flushing %d documents from include cache", static_cast<int>(count));
    // Include texts have no use count: GetIncludeFile assigns them to its caller's text under the
    // mutex, so clearing the map may destroy them right away.
    for (const auto& [path, entry] : includes_)
        cachedBytes_ -= static_cast<int32_t>(entry.text->GetCharacterCount());
    includes_.clear();
}

void TEngineServerState::FlushDocumentCache(TRequestContext* context) {
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    FlushDocumentsLocked(context);
}

void TEngineServerState::FlushIncludeCache(TRequestContext* context) {
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    FlushIncludesLocked(context);
}

// Called with cacheMutex_ held. Includes go first, and the documents follow only when memory is
// still low without them.
void TEngineServerState::FreeMemoryWhileLow(TRequestContext* context) {
    if (!IsMemoryLow()) return;
    FlushIncludesLocked(context);
    if (IsMemoryLow()) FlushDocumentsLocked(context);
}

// Tells whether an item of size may be cached, flushing whole caches rather than single entries; a
// limit of 0 means no bound. With limit 1000, 700 bytes cached and size 400, the free 300 are too
// few, so the includes go; if they held 200, 500 are free and the documents stay.
bool TEngineServerState::MakeRoom(int32_t size, TRequestContext* context) {
    const int32_t limit = cacheSizeLimit_;
    if (limit == 0) return true;
    // An item as large as the whole limit is turned away before anything is flushed for it; the
    // caller still uses it uncached.
    if (size >= limit) return false;
    // Subtracting from the limit avoids the sum size + cachedBytes_, which could overflow 32 bits.
    if (size > limit - cachedBytes_) FlushIncludesLocked(context);
    if (size > limit - cachedBytes_) FlushDocumentsLocked(context);
    return true;
}

// Folds one more read into the running averages: with 3 reads averaging 40 ticks, a read of 80
// gives (3 * 40 + 80) / 4 = 50. Division drops the fraction. The items are loaded and stored in
// separate steps, so the caller holds cacheMutex_ to keep parallel updates from being lost.
void TEngineServerState::RecordDocumentRead(uint32_t elapsedTicks, int32_t size) {
    // 64 bits keep the product of count and average from overflowing.
    const uint64_t n = static_cast<uint32_t>(statistics_[kNumAFRead].load());
    const uint64_t averageTime = static_cast<uint32_t>(statistics_[kAvgAFReadTime].load());
    const uint64_t averageSize = static_cast<uint32_t>(statistics_[kAvgAFSize].load());
    statistics_[kNumAFRead] = static_cast<int32_t>(n + 1);
    statistics_[kAvgAFReadTime] = static_cast<int32_t>((n * averageTime + elapsedTicks) / (n + 1));
    statistics_[kAvgAFSize] = static_cast<int32_t>((n * averageSize + static_cast<uint32_t>(size)) / (n + 1));
}

// Returns the document with its use count raised, so each successful call needs one
// ReleaseApplicationDocument. Null means the path, the memory or the read failed.
TQueryDocument* TEngineServerState::GetApplicationDocument(const CText& path, TRequestContext* context) {
    TEngineRequestContext* request = EngineContext(context);
    // Taken before the lock, so the recorded time includes waiting for other requests; hits are
    // recorded as well as reads.
    const uint32_t start = clock_->CoarseTicks();
    CText mapped(path);
    TEncodeDecode(&mapped).Decode(EncodingUrl);
    if (request != nullptr) request->MapDocumentPath(mapped);
    // Checked after decoding and mapping, since "%00" becomes a NUL byte only once it is decoded.
    if (HoldsNul(mapped)) {
        if (request != nullptr) request->ReportError(kNotFound, nullptr);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    // Read once, so that lookup and insertion in this call agree even if the switch is changed
    // meanwhile.
    const bool caching = cacheEnabled_;
    TQueryDocument* document = caching ? FindCachedDocument(mapped, request) : nullptr;
    const bool hit = document != nullptr;
    if (!hit) {
        if (caching) FreeMemoryWhileLow(context);
        // This refusal holds with caching off too; only the flush before it depends on the cache.
        if (IsMemoryLow()) {
            if (request != nullptr) request->ReportError(kNoMemory, nullptr);
            return nullptr;
        }
        // Taken before the read: a file changed while it is read is read again next time.
        FileStamp stamp = CurrentFileStamp(mapped, request);
        document = reader_.OpenApplicationDocument(mapped, context);
        if (document == nullptr) return nullptr;
        // The host's time is that of the file it has just read.
        if (request != nullptr && request->HasFileReader()) stamp = CurrentFileStamp(mapped, request);
        if (caching) {
            FreeMemoryWhileLow(context);
            if (IsMemoryLow()) {
                // The new document is in no cache and has no user yet, so it must be deleted here.
                delete document;
                if (request != nullptr) request->ReportError(kNoMemory, nullptr);
                return nullptr;
            }
            // Room is made before the insertion, so a flush cannot take the new document with it.
            // When it does not fit, it is returned uncached and its last release deletes it.
            if (MakeRoom(document->GetSizeEstimate(), context)) {
                documents_.emplace(TextString(mapped), DocumentEntry{stamp, document});
                document->SetCached(true);
                cachedBytes_ += document->GetSizeEstimate();
            }
        }
    }
    // Raised under the same lock as the lookup or insertion; otherwise a flush in between would
    // see a count of 0 and delete the document.
    document->SetCacheUseCount(document->GetCacheUseCount() + 1);
    RecordDocumentRead(clock_->CoarseTicks() - start, document->GetSizeEstimate());
    if (!hit) statistics_[kNumCachedDocs] = static_cast<int32_t>(documents_.size());
    return document;
}

void TEngineServerState::ReleaseApplicationDocument(TQueryDocument* document) {
    if (document == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    // A release beyond the last use is ignored, which keeps the count from going below 0.
    if (document->GetCacheUseCount() == 0) return;
    document->SetCacheUseCount(document->GetCacheUseCount() - 1);
    if (document->GetCacheUseCount() == 0 && !(cacheEnabled_ && document->IsCached())) delete document;
}

std::string TEngineServerState::GetSiteFolder() const {
    if (!siteFolder_.empty()) return siteFolder_;
    // With a null buffer getcwd allocates the result, which must be freed here. On failure it
    // returns null: the folder is then "." and free does nothing.
    char* working = getcwd(nullptr, 0);
    const std::string folder = working != nullptr ? working : ".";
    std::free(working);
    return folder;
}

// The site folder comes first and is always present, so FindCachedInclude can rely on
// folders.front().
std::vector<std::string> TEngineServerState::IncludeFolders() {
    std::vector<std::string> folders{GetSiteFolder()};
    CText configured;
    GetVariableValue(nullptr, CText("includeFolders"), CText("system"), configured);
    const std::string list = TextString(configured);
    // Empty parts are skipped: "a;;b" adds "a" and "b". A missing last semicolon gives npos, which
    // min turns into the end of the list.
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// Tries the folders in order; name, folder and file describe the match when it returns kOk. A
// folder that cannot be opened is passed over.
int16_t TEngineServerState::OpenIncludeFile(const std::string& path, const std::vector<std::string>& folders,
                                            std::string& name, std::string& folder, OpenDescriptor& file) {
    for (const std::string& candidate : folders) {
        const OpenDescriptor root(open(candidate.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.IsOpen()) continue;
        file = OpenDescriptor(OpenBeneath(root.Get(), path));
        if (file.IsOpen()) {
            folder = candidate;
            name = candidate + "/" + path;
            return kOk;
        }
        // EXDEV and ELOOP end the search with kInvalidValue. Only an absent file moves on to the
        // next folder; another failure, such as denied access, ends it too, so a file of the same
        // name further on does not stand in.
        if (errno == EXDEV || errno == ELOOP) return kInvalidValue;
        if (errno != ENOENT && errno != ENOTDIR) return kNotFound;
    }
    return kNotFound;
}

// A text read from the first folder is still the answer while its file has the same stamp: one look at the
// file by its name instead of opening the folder and the file. The stamp names the inode, so a path that now
// leads elsewhere (a folder swapped for a link) does not match and takes the opening path, which checks it.
// A text from a later folder is looked for again, as the file may since have come to an earlier one.
const CText* TEngineServerState::FindCachedInclude(const std::string& path,
                                                   const std::vector<std::string>& folders) {
    // The pointer returned belongs to includes_, so the caller keeps cacheMutex_ until it has
    // finished with the text. A mismatch leaves the entry in place for GetIncludeFile to compare
    // with the file it opens.
    const auto found = includes_.find(path);
    if (found == includes_.end()) return nullptr;
    const IncludeEntry& entry = found->second;
    if (entry.folder != folders.front() || StampOfPath(entry.fileName.c_str()) != entry.stamp) return nullptr;
    return entry.text.get();
}

// Looks in the cache twice: first by name alone, then, once the file is open, by the name and
// stamp of that very file. The mutex is not held while the file is searched for and opened.
int16_t TEngineServerState::GetIncludeFile(const CText& path, CText& out, TRequestContext* context) {
    if (path.IsEmpty()) return kInvalidValue;
    CText given(path);
    given.StripQuotes();
    if (HoldsNul(given)) return kNotFound;
    std::string relative = TextString(given);
    // Backslashes are turned before the checks below, so that "..\x" counts as a parent step just
    // like "../x".
    for (char& c : relative) c = c == '\\' ? '/' : c;
    if (relative.empty()) return kNotFound;
    if (relative.front() == '/' || CountParentComponents(relative) > 0) return kInvalidValue;
    const std::vector<std::string> folders = IncludeFolders();
    if (cacheEnabled_) {
        std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
        if (const CText* cached = FindCachedInclude(relative, folders)) {
            out = *cached;
            return kOk;
        }
    }
    std::string name, folder;
    OpenDescriptor file;
    if (const int16_t status = OpenIncludeFile(relative, folders, name, folder, file); status != kOk)
        return status;
    // Everything below is about the file opened: the cache compares its stamp, and its bytes are read.
    struct stat status {};
    // A folder or device can be opened as well, but only a regular file has a size to read by.
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return kNotFound;
    const FileStamp stamp = StampOf(status);
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    const bool caching = cacheEnabled_;
    if (caching) {
        // Serves texts from later folders, which the first look passes over, and texts another
        // request has stored since then.
        if (const auto found = includes_.find(relative); found != includes_.end()) {
            const IncludeEntry& entry = found->second;
            if (entry.fileName == name && entry.stamp == stamp) {
                out = *entry.text;
                return kOk;
            }
            // The outdated entry and its bytes go before the read, so a failed read leaves no old
            // text behind and MakeRoom counts without it.
            cachedBytes_ -= static_cast<int32_t>(entry.text->GetCharacterCount());
            includes_.erase(found);
        }
        FreeMemoryWhileLow(context);
    }
    if (const int16_t read = ReadWholeFile(file.Get(), status, out); read != kOk) return read;
    const uint32_t length = out.GetCharacterCount();
    // The caller has its text in out already; a text that does not fit is just not kept.
    if (caching && MakeRoom(static_cast<int32_t>(length), context)) {
        includes_[relative] = {folder, name, stamp, std::make_unique<CText>(out)};
        cachedBytes_ += static_cast<int32_t>(length);
    }
    statistics_[kNumCachedIncl] = static_cast<int32_t>(includes_.size());
    return kOk;
}

// Appends one line of tab-separated fields to out. A field without a value still gets its tab, so
// the later ones keep their position.
void TEngineServerState::FormatLogLine(CText& out, const CText& message, const CText& userText,
                                       TRequestContext* context) {
    TEngineRequestContext* request = EngineContext(context);
    const std::time_t now = clock_->Now();
    std::tm local{};
    // Requests run in parallel, so the time is broken down into a local struct instead of the
    // buffer localtime shares.
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d/%m/%Y\t%H:%M:%S\t", &local);
    out += stamp;
    CText field;
    if (request != nullptr) {
        request->GetRequestValue(CText("CLIENT_IP"), CText(), field);
        AppendBytes(out, OnOneLogLine(field));
    }
    out += "\t";
    if (request != nullptr) {
        request->GetUserKey(field);
        AppendBytes(out, OnOneLogLine(field));
    } else {
        // userText fills the user field only when there is no request to give its key.
        AppendBytes(out, OnOneLogLine(userText));
    }
    out += "\t";
    if (request != nullptr) out.AppendLong(request->GetRequestNumber());
    out += "\t";
    out.AppendLong(statistics_[kActiveQryThr]);
    out += "\t";
    int32_t started = 0;
    if (request != nullptr && request->GetNamedNumber(CText("ELAPSED"), started)) {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ticks, written as 533.
        const uint32_t ticks = clock_->CoarseTicks() - static_cast<uint32_t>(started);
        out.AppendUnsignedLong(static_cast<uint32_t>(ticks * kTicksToElapsed));
    }
    out += "\t\t";
    AppendBytes(out, OnOneLogLine(message));
    out += "\n";
}
