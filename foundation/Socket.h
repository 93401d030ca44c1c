#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Blocking IPv4 TCP client with its own 64 KB receive buffer. Each operation (a connect, a send, a receive,
// a line read) lasts at most the process-wide number of one-second wait rounds (SetSocketWaitRounds) in all,
// so neither a silent nor a trickling peer can hang the caller; a stop check can end it sooner. Reads take
// what has arrived in blocks, keeping what the caller has not asked for yet for its next read.
class Socket {
  public:
    static constexpr int32_t kBufferSize = 65536;
    static constexpr int32_t kMaxStoredBytes = 65534;
    // ReadResponse mode that stops at the first empty line (end of a header block).
    static constexpr int32_t kReadHeaders = 2;
    // WaitReadable time-out that waits as long as the wait rounds allow.
    static constexpr int32_t kWaitUnlimited = -1;

    Socket();
    // Takes over an already connected handle; copies at most the size of an IPv4 address record.
    Socket(int handle, const sockaddr* address, socklen_t size);
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A new socket for an already connected handle (the object it is called on is not used).
    virtual std::unique_ptr<Socket> Create(int handle, const sockaddr* address, socklen_t size);

    // Connects to a dotted IPv4 address (null: the any-address) and a decimal port. 0 on success, 1 on
    // failure with the socket closed.
    int32_t Open(int32_t family, const char* address, const char* port);
    int32_t Connect();
    int32_t Close();

    int32_t SendAll(const void* data, int32_t length);
    int32_t SendString(const char* text);
    int32_t ReceiveAll(void* buffer, int32_t length);
    // What has arrived, at most size bytes, once something has: the count, 0 when the peer closed, -1 on an
    // error, a time-out or a stop.
    int32_t ReceiveSome(void* buffer, int32_t size);
    int32_t ReadUntil(char terminator);
    int32_t ReadResponse(int32_t mode);
    bool WaitReadable(int32_t timeoutMicroseconds);
    // Asked every few milliseconds while an operation waits; a true answer ends the operation as failed,
    // with errno ECANCELED.
    void SetStopCheck(std::function<bool()> check);

    const char* GetBuffer() const { return buffer_.get(); }
    int Handle() const { return handle_; }

  private:
    enum class Wait { kReady, kTimedOut, kFailed };
    using Deadline = std::chrono::steady_clock::time_point;
    static Deadline OperationDeadline();
    Wait WaitFor(short events, int32_t timeoutMilliseconds);
    Wait WaitUntil(short events, Deadline deadline);
    int32_t TakePending(char* out, int32_t size);
    // What was read ahead, else what arrives from the peer.
    int32_t ReceiveBlock(char* out, int32_t size, Deadline deadline);
    int32_t ReceiveArrived(char* out, int32_t size, Deadline deadline);
    int32_t ReceiveByte(char* byte, Deadline deadline);
    int32_t ConnectBounded();
    void SetOptions();

    // Left uninitialised: a fetch reads into them at once, and zeroing 64 KB each cost more than the fetch.
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::unique_ptr<char[]> pending_;  // read ahead, from pendingStart_ up to pendingEnd_
    size_t pendingStart_ = 0;
    size_t pendingEnd_ = 0;
    std::function<bool()> stopCheck_;
    int handle_ = -1;
    sockaddr_in address_{};
};

// The client form the mail and Java data sources derive from; it adds nothing.
class SocClient : public Socket {
  public:
    using Socket::Socket;
};

// Sets the number of one-second rounds any socket operation may last (at least 1); returns the previous
// number.
int32_t SetSocketWaitRounds(int32_t rounds);
// Sets how long one wait round lasts (1000 ms unless changed; 0 or more); returns the previous length. Tests
// shorten it so that a silent peer's time-out needs no real waiting.
int32_t SetSocketWaitRoundMilliseconds(int32_t milliseconds);

constexpr size_t kHostAddressTextSize = 256;

// Resolves a host name into dotted IPv4 text in out (kHostAddressTextSize bytes unless outSize says
// otherwise); with all set every address follows, joined by ':'. A name of digits and periods is copied
// unchanged and the name returned; "" returns the name; null or an unresolvable name gives null.
const char* ResolveHostAddresses(const char* name, char* out, bool all,
                                 size_t outSize = kHostAddressTextSize);
const char* ResolveHostAddress(const char* name, char* out, size_t outSize = kHostAddressTextSize);
