#pragma once
// An SMTP server for one dialogue on 127.0.0.1 and a free port, in a thread of its own: it answers each
// command from its script and records every byte it receives.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackListener.h"
#include "ThreadWaits.h"

#include <string>
#include <thread>
#include <vector>

class SmtpPeer {
  public:
    struct Script {
        std::string greeting = "220 mail.test ready";
        // The replies to RCPT TO, in order; a recipient past the list is accepted.
        std::vector<std::string> recipientReplies;
    };

    explicit SmtpPeer(Script script) : script_(std::move(script)) {
        uint16_t port = 0;
        listener_ = ListenOnLoopback(port);
        port_ = std::to_string(port);
        thread_ = BoundedThread([this] { Serve(); });
    }
    ~SmtpPeer() {
        Finish();
        close(listener_);
    }

    const std::string& Port() const { return port_; }
    // Everything received, once the dialogue has ended.
    const std::string& Transcript() {
        Finish();
        return transcript_;
    }

  private:
    void Finish() {
        if (thread_.joinable()) thread_.join();
    }
    void Serve() {
        // A client that never comes must not hang the test run.
        pollfd entry{listener_, POLLIN, 0};
        if (poll(&entry, 1, 30000) != 1) return;
        const int peer = accept(listener_, nullptr, nullptr);
        if (peer < 0) return;
        Reply(peer, script_.greeting);
        size_t recipient = 0;
        std::string line;
        while (script_.greeting.rfind("220", 0) == 0 && ReadUntil(peer, "\r\n", line)) {
            if (line.rfind("RCPT", 0) == 0) {
                Reply(peer, recipient < script_.recipientReplies.size() ? script_.recipientReplies[recipient]
                                                                        : "250 recipient ok");
                ++recipient;
            } else if (line.rfind("DATA", 0) == 0) {
                Reply(peer, "354 send the message");
                if (!ReadUntil(peer, "\r\n.\r\n", line)) break;
                Reply(peer, "250 queued");
            } else if (line.rfind("QUIT", 0) == 0) {
                Reply(peer, "221 bye");
                break;
            } else {
                Reply(peer, "250 ok");
            }
        }
        close(peer);
    }
    bool ReadUntil(int peer, const std::string& end, std::string& line) {
        line.clear();
        char byte = 0;
        while (recv(peer, &byte, 1, 0) == 1) {
            transcript_ += byte;
            line += byte;
            if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
                return true;
        }
        return false;
    }
    static void Reply(int peer, const std::string& line) {
        const std::string bytes = line + "\r\n";
        send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    Script script_;
    int listener_ = -1;
    std::string port_;
    std::string transcript_;
    BoundedThread thread_;
};
