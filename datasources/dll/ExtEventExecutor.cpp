#include "datasources/dll/ExtEventExecutor.h"

#include <dlfcn.h>
#include <ffi.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "model/runtime/RequestContext.h"

namespace {

enum Operation : int32_t { kLoad = 1, kUnload = 2, kCall = 3, kStop = 4, kBatch = 5 };

constexpr const char* kEntryNames[ext_call::kCount] = {"ExtSrcConnect",       "ExtSrcDisconnect",
                                                       "ExtSrcExecuteQuery",  "ExtSrcFetchNextRow",
                                                       "ExtSrcGetNextColumn", "ExtSrcErrorCode"};
// Every entry but the error code must be exported.
constexpr int kRequiredEntries = 5;
// A column value cannot be larger than this, whatever the caller's buffer.
constexpr uint32_t kMaximumColumnBuffer = 16u << 20;

// The batch memory: two regions, the child making a batch in one while the caller takes the other. A
// region holds how many bytes of whole answers the child has written, then the answers, each a call number,
// its result and a value's length followed by the value's bytes. A column is written where its answer goes,
// so a region holds a full batch and one largest value after it.
constexpr size_t kAnswersAt = 64;
constexpr size_t kAnswerHeader = 3 * sizeof(int32_t);
constexpr size_t kRegionSize =
    kAnswersAt + TExtEventExecutor::kBatchBytes + kAnswerHeader + kMaximumColumnBuffer;
constexpr int32_t kRegionCount = 2;
constexpr size_t kBatchMemorySize = kRegionCount * kRegionSize;

char* Region(char* memory, int32_t region) {
    return memory + static_cast<size_t>(region) * kRegionSize;
}

std::atomic_ref<uint32_t> WrittenBytes(char* region) {
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(region));
}

void PutInt32(std::string& out, int32_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutBytes(std::string& out, const std::string& bytes) {
    PutInt32(out, static_cast<int32_t>(bytes.size()));
    out += bytes;
}

// Reads a message's fields in order; a short message reads as zeros and empty texts.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    int32_t Int32() {
        int32_t value = 0;
        if (position_ + sizeof value <= bytes_.size())
            std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    std::string Bytes() {
        const int32_t size = Int32();
        if (size < 0 || position_ + static_cast<size_t>(size) > bytes_.size()) return {};
        std::string bytes = bytes_.substr(position_, static_cast<size_t>(size));
        position_ += static_cast<size_t>(size);
        return bytes;
    }

  private:
    const std::string& bytes_;
    size_t position_ = 0;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t read = recv(fd, data, size, 0);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) return false;
        data += read;
        size -= static_cast<size_t>(read);
    }
    return true;
}

bool WriteFrame(int fd, const std::string& payload) {
    const auto size = static_cast<uint32_t>(payload.size());
    return WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
           WriteAll(fd, payload.data(), payload.size());
}

bool ReadFrame(int fd, std::string& payload) {
    uint32_t size = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > kMaximumColumnBuffer * 2)
        return false;
    payload.resize(size);
    return ReadAll(fd, payload.data(), size);
}

// The child's side: the library, its entries and the call block it may rely on between calls.
class CallServer {
  public:
    CallServer(int fd, char* batchMemory) : fd_(fd), batchMemory_(batchMemory) {
        block_[0] = static_cast<int32_t>(syscall(SYS_gettid));
    }

    [[noreturn]] void Serve() {
        std::string request;
        while (ReadFrame(fd_, request)) {
            Reader reader(request);
            std::string reply;
            const int32_t operation = reader.Int32();
            // Rows made ahead belong to the fetch that asks for the next batch; anything else ends it.
            if (operation != kBatch) ahead_ = false;
            switch (operation) {
                case kLoad:
                    PutInt32(reply, Load(reader.Bytes()));
                    break;
                case kUnload:
                    Unload();
                    PutInt32(reply, 0);
                    break;
                case kCall:
                    reply = Call(reader);
                    break;
                case kBatch:
                    PutInt32(reply, HandOverBatch(reader));
                    PutInt32(reply, continues_ ? 1 : 0);
                    break;
                default:
                    Leave();
            }
            if (!WriteFrame(fd_, reply)) break;
            // The next batch is made while the caller stores this one: one batch ahead at most, none once
            // the rows have run out or a call has failed.
            if (operation == kBatch && continues_) {
                MakeBatch();
                ahead_ = true;
            }
        }
        Leave();
    }

  private:
    using Entry = int32_t (*)(int32_t*);
    using ColumnEntry = int32_t (*)(int32_t*, char*, int32_t, int32_t*);

    [[noreturn]] void Leave() {
        // Unloading runs the library's own clean-up, which the parent bounds by its stop wait.
        Unload();
        _exit(0);
    }

    int32_t Load(const std::string& path) {
        Unload();
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return ext_load::kCannotLoad;
        for (int i = 0; i < ext_call::kCount; ++i) entries_[i] = dlsym(library_, kEntryNames[i]);
        for (int i = 0; i < kRequiredEntries; ++i) {
            if (entries_[i] == nullptr) {
                Unload();
                return ext_load::kMissingExport;
            }
        }
        return ext_load::kLoaded;
    }

    void Unload() {
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
        entries_.fill(nullptr);
    }

    // One call of an entry that takes only the call block, or of the query with its values.
    std::string Call(Reader& reader) {
        const int32_t number = reader.Int32();
        block_[1] = reader.Int32();
        block_[2] = reader.Int32();
        int32_t result = -1;
        if (number == ext_call::kExecute && entries_[number] != nullptr) {
            try {
                result = Execute(reader);
            } catch (...) {
            }
        } else if (number >= 0 && number < ext_call::kCount && number != ext_call::kNextColumn) {
            result = CallEntry<Entry>(number, block_.data());
        }
        std::string reply;
        PutInt32(reply, result);
        return reply;
    }

    // The region of the batch handed to the caller: the one made ahead, or else one made now from the
    // request's first call on.
    int32_t HandOverBatch(Reader& reader) {
        if (!ahead_) {
            next_ = reader.Int32() == ext_call::kNextColumn ? ext_call::kNextColumn : ext_call::kNextRow;
            block_[1] = reader.Int32();
            block_[2] = reader.Int32();
            columns_ = reader.Int32();
            columnBuffer_ = std::min(static_cast<uint32_t>(reader.Int32()), kMaximumColumnBuffer);
            MakeBatch();
        }
        ahead_ = false;
        handedOver_ = 1 - handedOver_;
        return handedOver_;
    }

    // The row and column calls from next_ on into the region the caller does not hold, each answer
    // published once whole; see TExtEventExecutor::FetchBatch.
    void MakeBatch() {
        char* region = Region(batchMemory_, 1 - handedOver_);
        WrittenBytes(region).store(0, std::memory_order_release);
        const auto start = std::chrono::steady_clock::now();
        char* answers = region + kAnswersAt;
        size_t used = 0;
        continues_ = false;
        for (;;) {
            char* answer = answers + used;
            int32_t length = 0;
            int32_t result = -1;
            if (next_ == ext_call::kNextRow) {
                block_[2] = 0;
                result = CallEntry<Entry>(next_, block_.data());
            } else {
                result = CallEntry<ColumnEntry>(next_, block_.data(), answer + kAnswerHeader,
                                                static_cast<int32_t>(columnBuffer_), &length);
                // A length past the buffer is cut to it, so the caller never reads beyond what exists.
                length = std::clamp(length, 0, static_cast<int32_t>(columnBuffer_));
            }
            const int32_t header[] = {next_, result, length};
            std::memcpy(answer, header, sizeof header);
            used += kAnswerHeader + static_cast<size_t>(length);
            WrittenBytes(region).store(static_cast<uint32_t>(used), std::memory_order_release);
            if (next_ == ext_call::kNextRow ? result != 0 : result == -1) return;
            ++block_[next_ == ext_call::kNextRow ? 1 : 2];
            next_ = block_[2] < columns_ ? ext_call::kNextColumn : ext_call::kNextRow;
            // The clock is read once a row: reading it costs about as much as a short column call.
            continues_ = used >= TExtEventExecutor::kBatchBytes ||
                         (next_ == ext_call::kNextRow &&
                          std::chrono::steady_clock::now() - start >=
                              std::chrono::milliseconds(TExtEventExecutor::kBatchMilliseconds));
            if (continues_) return;
        }
    }

    // An entry that is missing or throws answers -1.
    template <typename Function, typename... Arguments>
    int32_t CallEntry(int32_t number, Arguments... arguments) {
        if (entries_[number] == nullptr) return -1;
        try {
            return reinterpret_cast<Function>(entries_[number])(arguments...);
        } catch (...) {
            return -1;
        }
    }

    // The values go to the library as a variable argument list after the call block.
    int32_t Execute(Reader& reader) {
        const int32_t count = reader.Int32();
        if (count <= 0) return -1;
        std::vector<std::string> values(static_cast<size_t>(count));
        std::vector<const char*> pointers(static_cast<size_t>(count));
        for (size_t i = 0; i < values.size(); ++i) {
            const bool null = reader.Int32() != 0;
            values[i] = reader.Bytes();
            pointers[i] = null ? nullptr : values[i].c_str();
        }
        std::vector<ffi_type*> types(values.size() + 1, &ffi_type_pointer);
        int32_t* block = block_.data();
        std::vector<void*> arguments{&block};
        for (auto& pointer : pointers) arguments.push_back(&pointer);
        ffi_cif cif;
        if (ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, 1, static_cast<unsigned>(types.size()), &ffi_type_sint32,
                             types.data()) != FFI_OK)
            return -1;
        ffi_arg result = 0;
        ffi_call(&cif, FFI_FN(entries_[ext_call::kExecute]), &result, arguments.data());
        return static_cast<int32_t>(result);
    }

    int fd_;
    char* batchMemory_;
    void* library_ = nullptr;
    std::array<void*, ext_call::kCount> entries_{};
    std::array<int32_t, 5> block_{};
    // Where the fetch goes on: the next call, the columns of a row and the column calls' buffer.
    int32_t next_ = ext_call::kNextRow;
    int32_t columns_ = 0;
    uint32_t columnBuffer_ = 0;
    // The region last handed to the caller (the caller starts from the same); batches go into the other.
    int32_t handedOver_ = 1;
    // The last batch made stopped short of the end of the rows, and whether it waits to be handed over.
    bool continues_ = false;
    bool ahead_ = false;
};

}  // namespace

std::optional<TExtFetchBatch::Answer> TExtFetchBatch::Next(int32_t number) {
    for (;;) {
        int32_t header[3] = {};
        if (bytes_.size() - position_ < sizeof header) break;
        std::memcpy(header, bytes_.data() + position_, sizeof header);
        const auto [called, result, length] = header;
        // The answers lie in memory the user's library can reach: a damaged one ends the batch as a failure.
        if (length < 0 || bytes_.size() - position_ - sizeof header < static_cast<size_t>(length)) {
            Clear();
            return Answer{};
        }
        const std::string_view value(bytes_.data() + position_ + sizeof header, static_cast<size_t>(length));
        position_ += sizeof header + static_cast<size_t>(length);
        if (called == number) return Answer{result, value};
        if (!(called == ext_call::kNextColumn && number == ext_call::kNextRow)) {
            Clear();
            return Answer{};
        }
    }
    if (!std::exchange(lost_, false)) return std::nullopt;
    return Answer{};
}

void TExtFetchBatch::Clear() {
    bytes_.clear();
    position_ = 0;
    lost_ = false;
}

TExtEventExecutor::~TExtEventExecutor() {
    Stop();
    if (batchMemory_ != nullptr) munmap(batchMemory_, kBatchMemorySize);
}

void TExtEventExecutor::SetWaitYield(TRequestContext* context, int32_t thresholdMilliseconds) {
    context_ = context;
    threshold_ = thresholdMilliseconds > 0 ? thresholdMilliseconds : 1;
}

bool TExtEventExecutor::Start() {
    if (IsRunning()) return true;
    if (batchMemory_ == nullptr) {
        void* memory = mmap(nullptr, kBatchMemorySize, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED) return false;
        batchMemory_ = static_cast<char*>(memory);
    }
    ForgetBatches();
    handedOver_ = 1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (child == 0) {
        close(pair[0]);
        // A fault in the library ends the child quietly; the parent sees the lost connection.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &plain, nullptr);
        CallServer(pair[1], batchMemory_).Serve();
    }
    close(pair[1]);
    child_ = child;
    socket_ = pair[0];
    return true;
}

void TExtEventExecutor::Stop() {
    if (!IsRunning()) return;
    std::string request;
    PutInt32(request, kStop);
    WriteFrame(socket_, request);
    Reap(true);
}

void TExtEventExecutor::Reap(bool wait) {
    close(socket_);
    socket_ = -1;
    batchRequested_ = false;
    bool ended = false;
    if (wait) {
        const int handle = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
        if (handle >= 0) {
            pollfd entry{handle, POLLIN, 0};
            ended = poll(&entry, 1, kStopWaitMilliseconds) == 1;
            close(handle);
        }
    }
    if (!ended) kill(child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
}

int32_t TExtEventExecutor::Load(const std::string& path) {
    std::string request;
    std::string reply;
    PutInt32(request, kLoad);
    PutBytes(request, path);
    if (!ExchangeIdle(request, reply)) return ext_load::kCannotLoad;
    return Reader(reply).Int32();
}

void TExtEventExecutor::Unload() {
    std::string request;
    std::string reply;
    PutInt32(request, kUnload);
    ExchangeIdle(request, reply);
}

int32_t TExtEventExecutor::Call(int32_t number, int32_t row, int32_t column, const Parameters* parameters) {
    std::string request;
    PutInt32(request, kCall);
    PutInt32(request, number);
    PutInt32(request, row);
    PutInt32(request, column);
    if (number == ext_call::kExecute) {
        PutInt32(request, parameters != nullptr ? static_cast<int32_t>(parameters->size()) : 0);
        for (size_t i = 0; parameters != nullptr && i < parameters->size(); ++i) {
            PutInt32(request, (*parameters)[i].has_value() ? 0 : 1);
            PutBytes(request, (*parameters)[i].value_or(std::string()));
        }
    }
    std::string reply;
    if (!ExchangeIdle(request, reply)) return -1;
    return Reader(reply).Int32();
}

void TExtEventExecutor::FetchBatch(const BatchStart& start, TExtFetchBatch& batch) {
    batch.Clear();
    batch.lost_ = true;
    if (!IsRunning()) return;
    std::string request;
    for (int32_t field : {static_cast<int32_t>(kBatch), start.number, start.row, start.column,
                          start.columnCount, static_cast<int32_t>(start.bufferSize)})
        PutInt32(request, field);
    // A request sent ahead is answered with the batch that follows the last one.
    const bool sent = std::exchange(batchRequested_, false) || WriteFrame(socket_, request);
    std::string reply;
    // Without an answer the child was lost making the batch, in the region it was not handed over last.
    int32_t region = 1 - handedOver_;
    bool continues = false;
    if (sent && WaitForReply() && ReadFrame(socket_, reply)) {
        Reader reader(reply);
        region = reader.Int32();
        continues = reader.Int32() != 0;
        if (region != 0 && region != 1) return;
        batch.lost_ = false;
        handedOver_ = region;
    } else {
        Reap(false);
    }
    // A child that died mid-batch wrote no more once collected; what it published is whole. The child
    // writes only the other region until it is next asked, so the copy is taken while nothing changes it.
    char* answers = Region(batchMemory_, region);
    const size_t written =
        std::min<size_t>(WrittenBytes(answers).load(std::memory_order_acquire), kRegionSize - kAnswersAt);
    batch.bytes_.assign(answers + kAnswersAt, written);
    // The next batch is asked for before this one's rows are stored: its answer is then waiting when the
    // rows run out, and the child goes on without first waking the caller, which on a loaded machine
    // can cost a scheduler's time slice each way.
    batchRequested_ = continues && WriteFrame(socket_, request);
}

bool TExtEventExecutor::ExchangeIdle(const std::string& request, std::string& reply) {
    const bool answered = Exchange(request, reply);
    // The child has dropped any batch it made ahead and is waiting (or gone): no answers are left to take.
    ForgetBatches();
    return answered;
}

void TExtEventExecutor::ForgetBatches() {
    if (batchMemory_ == nullptr) return;
    for (int32_t region = 0; region < kRegionCount; ++region)
        WrittenBytes(Region(batchMemory_, region)).store(0, std::memory_order_relaxed);
}

bool TExtEventExecutor::Exchange(const std::string& request, std::string& reply) {
    if (!IsRunning()) return false;
    // The answer to a batch request sent ahead comes first; its rows are not wanted any more.
    if (std::exchange(batchRequested_, false) && !(WaitForReply() && ReadFrame(socket_, reply))) {
        Reap(false);
        return false;
    }
    if (WriteFrame(socket_, request) && WaitForReply() && ReadFrame(socket_, reply)) return true;
    // The child faulted or went away: the next call gets a fresh one.
    Reap(false);
    return false;
}

bool TExtEventExecutor::WaitForReply() {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        pollfd entry{socket_, POLLIN, 0};
        const int ready = poll(&entry, 1, threshold_);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (context_ != nullptr && waited > std::chrono::milliseconds(threshold_)) context_->Yield(0);
    }
}
