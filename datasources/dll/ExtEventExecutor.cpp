#include "datasources/dll/ExtEventExecutor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "datasources/dll/ExtCallProtocol.h"
#include "model/runtime/RequestContext.h"

using namespace ext_protocol;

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
    if (memoryFd_ >= 0) close(memoryFd_);
}

void TExtEventExecutor::SetWaitYield(TRequestContext* context, int32_t thresholdMilliseconds) {
    context_ = context;
    threshold_ = thresholdMilliseconds > 0 ? thresholdMilliseconds : 1;
}

namespace {

// The worker program: named by the environment, or beside the program, or where the program is installed.
std::string WorkerPath() {
    const char* named = std::getenv(kLibraryWorkerVariable);
    if (named != nullptr && *named != '\0') return named;
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path beside = program.parent_path() / kLibraryWorkerFile;
    if (!error && access(beside.c_str(), X_OK) == 0) return beside.string();
    return std::string(kLibraryWorkerInstallFolder) + "/" + kLibraryWorkerFile;
}

// The worker is a program of its own, started without copying this process: a child forked from a large
// process shares all its memory until either writes, and each page this process then writes first costs
// a fault and a copy (tens of microseconds on a loaded virtual machine, hundreds of pages for a fetch).
pid_t SpawnWorker(int socket, int memory) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_adddup2(&actions, socket, kWorkerSocket);
    posix_spawn_file_actions_adddup2(&actions, memory, kWorkerMemory);
    const std::string path = WorkerPath();
    char* arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, path.c_str(), &actions, &attributes, arguments, environ) != 0) child = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// A descriptor above the worker's fixed ones, so that placing it there never finds its own number.
int AboveWorkerDescriptors(int fd) {
    return fcntl(fd, F_DUPFD_CLOEXEC, kWorkerMemory + 1);
}

}  // namespace

bool TExtEventExecutor::Start() {
    if (IsRunning()) return true;
    if (batchMemory_ == nullptr) {
        const int memory = memfd_create("vessa-library-batches", MFD_CLOEXEC);
        if (memory < 0) return false;
        memoryFd_ = AboveWorkerDescriptors(memory);
        close(memory);
        void* mapped = memoryFd_ >= 0 && ftruncate(memoryFd_, kBatchMemorySize) == 0
                           ? mmap(nullptr, kBatchMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd_, 0)
                           : MAP_FAILED;
        if (mapped == MAP_FAILED) {
            if (memoryFd_ >= 0) close(memoryFd_);
            memoryFd_ = -1;
            return false;
        }
        batchMemory_ = static_cast<char*>(mapped);
    }
    ForgetBatches();
    handedOver_ = 1;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    const int workerSide = AboveWorkerDescriptors(pair[1]);
    close(pair[1]);
    const pid_t child = workerSide >= 0 ? SpawnWorker(workerSide, memoryFd_) : -1;
    if (workerSide >= 0) close(workerSide);
    if (child < 0) {
        close(pair[0]);
        return false;
    }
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
