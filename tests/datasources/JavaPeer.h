#pragma once
// A Java server for one request on 127.0.0.1 and a free port, in a thread of its own, and the protocol's
// numbers and strings as bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackListener.h"
#include "ThreadWaits.h"

#include <string>
#include <thread>

inline std::string Int32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
            static_cast<char>(bits >> 24)};
}

inline std::string String(const std::string& text) {
    return Int32(static_cast<int32_t>(text.size())) + text;
}

// A Java server for one request: it reads the request as the protocol frames it, records its bytes, sends
// its answer and waits for the client to close.
class JavaPeer {
  public:
    explicit JavaPeer(std::string answer) : answer_(std::move(answer)) {
        uint16_t port = 0;
        listener_ = ListenOnLoopback(port);
        port_ = std::to_string(port);
        thread_ = BoundedThread([this] { Serve(); });
    }
    ~JavaPeer() {
        Received();
        close(listener_);
    }
    const std::string& Port() const { return port_; }
    const std::string& Received() {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

  private:
    void Serve() {
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, 30000) != 1) return;
        peer_ = accept(listener_, nullptr, nullptr);
        if (peer_ < 0) return;
        std::string bytes;
        if (Read(5, bytes) && bytes[4] == 1 && Read(6, bytes) && ReadString() && Read(1, bytes)) {
            for (int count = static_cast<uint8_t>(bytes[0]); count > 0 && ReadString(); --count) {
            }
        }
        send(peer_, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        // Nothing more comes: a client waiting for more sees the end at once.
        shutdown(peer_, SHUT_WR);
        while (Read(1, bytes)) {
        }
        close(peer_);
    }
    bool Read(size_t count, std::string& bytes) {
        bytes.resize(count);
        for (size_t got = 0; got < count;) {
            const ssize_t n = recv(peer_, bytes.data() + got, count - got, 0);
            if (n <= 0) return false;
            got += static_cast<size_t>(n);
        }
        received_ += bytes;
        return true;
    }
    bool ReadString() {
        std::string bytes;
        if (!Read(4, bytes)) return false;
        uint32_t length = 0;
        for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(bytes[i]);
        return length == 0 || Read(length, bytes);
    }

    std::string answer_;
    int listener_ = -1;
    int peer_ = -1;
    std::string port_;
    std::string received_;
    BoundedThread thread_;
};
