/*
 * Gives blocking-style TCP over IPv4 on top of poll and non-blocking calls. Connecting, sending
 * and receiving each fix one deadline at their start and hand it down to WaitUntil, so many small
 * transfers share a single time limit. The byte-wise readers fill pending_ with a block read
 * ahead, and the block readers drain it before they touch the handle, which keeps the bytes in
 * order. ReadUntil and ReadResponse leave their text NUL-terminated in buffer_, where the next
 * such read overwrites it. The wait settings are process-wide atomics, read when a deadline is
 * computed.
 */
#include "foundation/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kDefaultWaitRounds = 120;
// How often a wait asks the stop check.
constexpr int32_t kStopCheckMilliseconds = 50;
std::atomic<int32_t> roundMilliseconds{1000};
std::atomic<int32_t> waitRounds{kDefaultWaitRounds};

bool IsRetryable(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

bool IsDigitsAndPeriods(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p != '.' && (*p < '0' || *p > '9')) return false;
    }
    return true;
}

// A decimal port from 1 to 65535 and nothing else.
bool ParsePort(const char* text, uint16_t* port) {
    if (!text || !*text) return false;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        // Checked after each digit so the sum cannot overflow: at most 65535 is carried on, and
        // 65535 * 10 + 9 still fits. Leading zeros pass, so "0080" gives 80.
        if (value > 65535) return false;
    }
    if (value == 0) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// Dotted IPv4 text in network byte order; null stands for the any-address.
bool ParseAddress(const char* text, in_addr* address) {
    if (!text) {
        address->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, text, address) == 1;
}

// End-of-headers state machine: 4 means an empty line was seen.
int NextHeaderState(int state, char byte) {
    // Indexed by the current state: 0 inside text, 1 after a carriage return, 2 after a line feed,
    // 3 after a line end plus a carriage return. "\r\n\r\n" runs 1, 2, 3, 4 and "\n\n" runs 2, 4.
    // State 4 has no entry, so the caller must stop there.
    static constexpr int kOnCarriageReturn[] = {1, 4, 3, 4};
    static constexpr int kOnLineFeed[] = {2, 2, 4, 4};
    if (byte == '\r') return kOnCarriageReturn[state];
    if (byte == '\n') return kOnLineFeed[state];
    return 0;
}

bool CopyText(char* out, size_t outSize, const std::string& text) {
    if (!out || text.size() + 1 > outSize) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

int32_t SetSocketWaitRounds(int32_t rounds) {
    return waitRounds.exchange(rounds < 1 ? 1 : rounds);
}

int32_t SetSocketWaitRoundMilliseconds(int32_t milliseconds) {
    return roundMilliseconds.exchange(milliseconds < 0 ? 0 : milliseconds);
}

Socket::Socket() {
    buffer_[0] = '\0';
}

Socket::Socket(int handle, const sockaddr* address, socklen_t size) : Socket() {
    handle_ = handle;
    if (address) std::memcpy(&address_, address, std::min<size_t>(size, sizeof address_));
}

Socket::~Socket() {
    Close();
}

std::unique_ptr<Socket> Socket::Create(int handle, const sockaddr* address, socklen_t size) {
    return std::make_unique<Socket>(handle, address, size);
}

int32_t Socket::Open(int32_t family, const char* address, const char* port) {
    Close();
    uint16_t portNumber = 0;
    in_addr ip{};
    if (family != AF_INET || !ParsePort(port, &portNumber) || !ParseAddress(address, &ip)) return 1;
    address_ = {};
    address_.sin_family = AF_INET;
    address_.sin_port = htons(portNumber);
    address_.sin_addr = ip;
    handle_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle_ < 0) {
        handle_ = -1;
        return 1;
    }
    SetOptions();
    return Connect();
}

void Socket::SetOptions() {
    // With lingering off, close returns at once and the kernel still delivers queued data in the
    // background.
    const linger noLinger{0, 0};
    const int on = 1;
    setsockopt(handle_, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    setsockopt(handle_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(handle_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

int32_t Socket::Connect() {
    if (ConnectBounded() == 0) return 0;
    // Close may change errno, so the reason for the failed connect is kept across it for the
    // caller.
    const int error = errno;
    Close();
    errno = error;
    return 1;
}

// A blocking connect can hang for minutes on an unreachable host; this one connects without blocking and
// waits for the result within the wait rounds.
int32_t Socket::ConnectBounded() {
    const int flags = fcntl(handle_, F_GETFL);
    if (flags < 0 || fcntl(handle_, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
    int result = connect(handle_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for and connect is not called again.
    if (result < 0 && (errno == EINPROGRESS || errno == EINTR)) {
        // errno still says "in progress": the connect's own outcome replaces it.
        int error = 0;
        socklen_t size = sizeof error;
        // The handle turns writable when the attempt ends, whether it succeeded or not, so
        // readiness alone proves nothing. A refused connection also arrives here as kReady, and
        // SO_ERROR then supplies ECONNREFUSED.
        const Wait waited = WaitUntil(POLLOUT, OperationDeadline());
        if (waited != Wait::kReady)
            error = waited == Wait::kTimedOut ? ETIMEDOUT : errno;
        else if (getsockopt(handle_, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    const int outcome = errno;
    if (fcntl(handle_, F_SETFL, flags) < 0) return -1;
    errno = outcome;
    return result < 0 ? -1 : 0;
}

int32_t Socket::Close() {
    // Bytes read ahead belong to the old connection and must not reach a reader of the next one
    // opened on this object.
    pendingStart_ = pendingEnd_ = 0;
    if (handle_ == -1) return 0;
    const int result = close(handle_);
    handle_ = -1;
    return result < 0 ? result : 0;
}

Socket::Wait Socket::WaitFor(short events, int32_t timeoutMilliseconds) {
    if (handle_ < 0) return Wait::kFailed;
    pollfd entry{handle_, events, 0};
    for (;;) {
        const int result = poll(&entry, 1, timeoutMilliseconds);
        // A hang-up or socket error also counts as ready: the send or recv that follows then
        // reports the actual cause. Only a handle that is not open fails here.
        if (result > 0) return entry.revents & POLLNVAL ? Wait::kFailed : Wait::kReady;
        if (result == 0) return Wait::kTimedOut;
        if (errno != EINTR) return Wait::kFailed;
    }
}

// With the defaults this is 120 * 1000 ms, two minutes from now. Later changes to the settings
// leave a deadline already taken as it is.
Socket::Deadline Socket::OperationDeadline() {
    return std::chrono::steady_clock::now() +
           std::chrono::milliseconds(int64_t{waitRounds.load()} * roundMilliseconds.load());
}

// Waits in short slices, asking the stop check before each one, until the deadline of the operation.
Socket::Wait Socket::WaitUntil(short events, Deadline deadline) {
    for (;;) {
        if (stopCheck_ && stopCheck_()) {
            errno = ECANCELED;
            return Wait::kFailed;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative time-out would make poll wait for ever, so a passed deadline becomes 0. That
        // still polls once, so data already there is accepted even then.
        int32_t slice = static_cast<int32_t>(std::max<int64_t>(left.count(), 0));
        if (stopCheck_) slice = std::min(slice, kStopCheckMilliseconds);
        const Wait wait = WaitFor(events, slice);
        if (wait != Wait::kTimedOut) return wait;
        if (std::chrono::steady_clock::now() >= deadline) return Wait::kTimedOut;
    }
}

void Socket::SetStopCheck(std::function<bool()> check) {
    stopCheck_ = std::move(check);
}

bool Socket::WaitReadable(int32_t timeoutMicroseconds) {
    // These bytes have already left the kernel, so poll would not report them.
    if (pendingStart_ < pendingEnd_) return true;
    if (timeoutMicroseconds == kWaitUnlimited) return WaitUntil(POLLIN, OperationDeadline()) == Wait::kReady;
    // Rounded up so that a short wait does not become none: 1 gives 1 ms and 1500 gives 2 ms.
    // Zero, or a negative value other than kWaitUnlimited, checks once without waiting.
    const int32_t milliseconds = timeoutMicroseconds <= 0 ? 0 : (timeoutMicroseconds + 999) / 1000;
    return WaitFor(POLLIN, milliseconds) == Wait::kReady;
}

int32_t Socket::SendAll(const void* data, int32_t length) {
    const char* bytes = static_cast<const char*>(data);
    const Deadline deadline = OperationDeadline();
    int32_t sent = 0;
    while (sent < length) {
        if (WaitUntil(POLLOUT, deadline) != Wait::kReady) return -1;
        // MSG_NOSIGNAL: a peer that has gone away gives an error here instead of killing the process.
        const ssize_t result = send(handle_, bytes + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        // Readiness is only a hint and the call does not block, so it may still find no room; the
        // loop waits again under the same deadline.
        if (result < 0 && IsRetryable(errno)) continue;
        if (result <= 0) {
            Close();
            return -1;
        }
        sent += static_cast<int32_t>(result);
    }
    return 0;
}

int32_t Socket::SendString(const char* text) {
    if (!text) return 0;
    // The terminating NUL is sent too: "abc" goes out as 4 bytes and "" as 1.
    return SendAll(text, static_cast<int32_t>(std::strlen(text) + 1));
}

int32_t Socket::TakePending(char* out, int32_t size) {
    const int32_t count =
        static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(size), pendingEnd_ - pendingStart_));
    std::memcpy(out, pending_.get() + pendingStart_, static_cast<size_t>(count));
    pendingStart_ += static_cast<size_t>(count);
    return count;
}

int32_t Socket::ReceiveBlock(char* out, int32_t size, Deadline deadline) {
    // Never mixes the two sources: with 10 bytes pending and 100 asked for, it returns 10 without
    // waiting. Callers that need more must loop, as ReceiveAll does.
    if (pendingStart_ < pendingEnd_) return TakePending(out, size);
    return ReceiveArrived(out, size, deadline);
}

int32_t Socket::ReceiveArrived(char* out, int32_t size, Deadline deadline) {
    for (;;) {
        if (WaitUntil(POLLIN, deadline) != Wait::kReady) return -1;
        const ssize_t result = recv(handle_, out, static_cast<size_t>(size), MSG_DONTWAIT);
        if (result >= 0) return static_cast<int32_t>(result);
        if (!IsRetryable(errno)) return -1;
    }
}

int32_t Socket::ReceiveSome(void* buffer, int32_t size) {
    return ReceiveBlock(static_cast<char*>(buffer), size, OperationDeadline());
}

int32_t Socket::ReceiveAll(void* buffer, int32_t length) {
    char* bytes = static_cast<char*>(buffer);
    const Deadline deadline = OperationDeadline();
    int32_t received = 0;
    while (received < length) {
        const int32_t result = ReceiveBlock(bytes + received, length - received, deadline);
        // A peer that closes before everything arrived is a failure, not a complete transfer.
        if (result <= 0) {
            Close();
            return -1;
        }
        received += result;
    }
    return 0;
}

// One byte, from a block read ahead: 1, 0 when the peer closed, -1 on an error or a time-out. The bytes read
// past what the caller takes wait for its next read.
int32_t Socket::ReceiveByte(char* byte, Deadline deadline) {
    if (pendingStart_ == pendingEnd_) {
        if (!pending_) pending_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
        const int32_t count = ReceiveArrived(pending_.get(), kBufferSize, deadline);
        // A failed or closed read leaves an empty range, so the next call asks the peer again
        // instead of handing out stale bytes.
        pendingEnd_ = static_cast<size_t>(std::max(count, 0));
        pendingStart_ = 0;
        if (count <= 0) return count;
    }
    return TakePending(byte, 1);
}

int32_t Socket::ReadUntil(char terminator) {
    const Deadline deadline = OperationDeadline();
    int32_t count = 0;
    while (count < kMaxStoredBytes) {
        char byte = 0;
        const int32_t result = ReceiveByte(&byte, deadline);
        if (result == 0) break;
        if (result < 0) {
            buffer_[count] = '\0';
            Close();
            return result;
        }
        buffer_[count++] = byte;
        // The terminator is stored with the text, but as the very first byte it does not end the
        // read: with '\n', the input "\nabc\n" is returned whole as 5 bytes.
        if (count > 1 && byte == terminator) break;
    }
    buffer_[count] = '\0';
    return count;
}

int32_t Socket::ReadResponse(int32_t mode) {
    const Deadline deadline = OperationDeadline();
    int32_t count = 0;
    int state = 0;
    while (count < kMaxStoredBytes) {
        char byte = 0;
        const int32_t result = ReceiveByte(&byte, deadline);
        if (result == 0) break;
        if (result < 0) {
            buffer_[count] = '\0';
            return result;
        }
        buffer_[count++] = byte;
        // The first byte never enters the state machine, so a leading "\r\n" only reaches state 2
        // and does not pass for the empty line. In other modes reading goes on until the peer
        // closes or kMaxStoredBytes are stored.
        if (mode == kReadHeaders && count > 1) {
            state = NextHeaderState(state, byte);
            if (state == 4) break;
        }
    }
    buffer_[count] = '\0';
    return count;
}

const char* ResolveHostAddresses(const char* name, char* out, bool all, size_t outSize) {
    if (!name) return nullptr;
    if (!*name) return name;
    if (IsDigitsAndPeriods(name)) return CopyText(out, outSize, name) ? name : nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return nullptr;
    std::string joined;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* ip = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        inet_ntop(AF_INET, &ip->sin_addr, dotted, sizeof dotted);
        const std::string next = joined.empty() ? dotted : joined + ':' + dotted;
        // Stops before an address that would not fit with its NUL, so the list is never cut inside
        // one. The longest address with its separator takes 16 characters, so 256 bytes hold at
        // least 16 addresses.
        if (next.size() + 1 > outSize) break;
        joined = next;
        if (!all) break;
    }
    freeaddrinfo(found);
    return !joined.empty() && CopyText(out, outSize, joined) ? out : nullptr;
}

const char* ResolveHostAddress(const char* name, char* out, size_t outSize) {
    return ResolveHostAddresses(name, out, false, outSize);
}
