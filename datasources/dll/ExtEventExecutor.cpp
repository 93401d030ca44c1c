#include "datasources/dll/ExtEventExecutor.h"

#include <dlfcn.h>
#include <ffi.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <array>
#include <cstring>

#include "model/runtime/RequestContext.h"

namespace {

enum Operation : int32_t { kLoad = 1, kUnload = 2, kCall = 3, kStop = 4 };

constexpr const char* kEntryNames[ext_call::kCount] = {"ExtSrcConnect",       "ExtSrcDisconnect",
                                                       "ExtSrcExecuteQuery",  "ExtSrcFetchNextRow",
                                                       "ExtSrcGetNextColumn", "ExtSrcErrorCode"};
// Every entry but the error code must be exported.
constexpr int kRequiredEntries = 5;
// A column value cannot be larger than this, whatever the caller's buffer.
constexpr uint32_t kMaximumColumnBuffer = 16u << 20;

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
    explicit CallServer(int fd) : fd_(fd) { block_[0] = static_cast<int32_t>(syscall(SYS_gettid)); }

    [[noreturn]] void Serve() {
        std::string request;
        while (ReadFrame(fd_, request)) {
            Reader reader(request);
            std::string reply;
            switch (reader.Int32()) {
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
                default:
                    Leave();
            }
            if (!WriteFrame(fd_, reply)) break;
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

    std::string Call(Reader& reader) {
        const int32_t number = reader.Int32();
        block_[1] = reader.Int32();
        block_[2] = reader.Int32();
        std::string reply;
        if (number < 0 || number >= ext_call::kCount || entries_[number] == nullptr) {
            PutInt32(reply, -1);
            return reply;
        }
        try {
            if (number == ext_call::kExecute) {
                PutInt32(reply, Execute(reader));
            } else if (number == ext_call::kNextColumn) {
                const uint32_t size = static_cast<uint32_t>(reader.Int32());
                std::string buffer(size < kMaximumColumnBuffer ? size : kMaximumColumnBuffer, '\0');
                int32_t length = 0;
                const int32_t result = reinterpret_cast<ColumnEntry>(entries_[number])(
                    block_.data(), buffer.data(), static_cast<int32_t>(buffer.size()), &length);
                // A length past the buffer is cut to it, so the caller never reads beyond what exists.
                const size_t kept = length <= 0 ? 0 : std::min(static_cast<size_t>(length), buffer.size());
                PutInt32(reply, result);
                PutBytes(reply, buffer.substr(0, kept));
            } else {
                PutInt32(reply, reinterpret_cast<Entry>(entries_[number])(block_.data()));
            }
        } catch (...) {
            reply.clear();
            PutInt32(reply, -1);
        }
        return reply;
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
    void* library_ = nullptr;
    std::array<void*, ext_call::kCount> entries_{};
    std::array<int32_t, 5> block_{};
};

}  // namespace

TExtEventExecutor::~TExtEventExecutor() {
    Stop();
}

void TExtEventExecutor::SetWaitYield(TRequestContext* context, int32_t thresholdMilliseconds) {
    context_ = context;
    threshold_ = thresholdMilliseconds > 0 ? thresholdMilliseconds : 1;
}

bool TExtEventExecutor::Start() {
    if (IsRunning()) return true;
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
        CallServer(pair[1]).Serve();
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
    if (!Exchange(request, reply)) return ext_load::kCannotLoad;
    return Reader(reply).Int32();
}

void TExtEventExecutor::Unload() {
    std::string request;
    std::string reply;
    PutInt32(request, kUnload);
    Exchange(request, reply);
}

int32_t TExtEventExecutor::Call(int32_t number, int32_t row, int32_t column, const Parameters* parameters,
                                uint32_t bufferSize, std::string* columnData) {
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
    if (number == ext_call::kNextColumn) PutInt32(request, static_cast<int32_t>(bufferSize));
    std::string reply;
    if (!Exchange(request, reply)) return -1;
    Reader reader(reply);
    const int32_t result = reader.Int32();
    if (columnData != nullptr) *columnData = reader.Bytes();
    return result;
}

bool TExtEventExecutor::Exchange(const std::string& request, std::string& reply) {
    if (!IsRunning()) return false;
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
