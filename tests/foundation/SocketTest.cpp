/*
 * Drives the client side of Socket against a scripted peer thread on the loopback interface. A
 * LoopbackPeer listens before its thread starts, accepts one connection, runs the test's script on
 * it and closes it, which the client sees as the end of the stream. Scripts write into local
 * variables of the test, so received data is compared after the peer's destructor has joined the
 * thread. Tests with a silent peer hold the script on a promise and must fulfil it before the peer
 * is destroyed.
 */
#include "LoopbackListener.h"
#include "ThreadWaits.h"
#include "foundation/Socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// A listener on 127.0.0.1 that accepts one connection and runs a script on it, then closes it.
class LoopbackPeer {
  public:
    // The listener exists before the thread starts, so a client may connect as soon as the
    // constructor returns; the connection then waits in the queue until accept takes it. The
    // script is copied into the thread, but whatever it captures by reference has to outlive the
    // peer.
    explicit LoopbackPeer(std::function<void(int)> script) {
        uint16_t port = 0;
        listener_ = ListenOnLoopback(port);
        port_ = std::to_string(port);
        thread_ = BoundedThread([this, script] {
            // A pending connection is always served before the stop flag is looked at.
            pollfd entry{listener_, POLLIN, 0};
            // A result of 0 is the 10 ms timeout, the moment to look at stop_. Another result, an
            // error included, leaves the loop, and accept decides what follows.
            while (poll(&entry, 1, 10) == 0) {
                if (stop_) return;
            }
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            script(connection);
            close(connection);
        });
    }
    // The order matters: the flag lets an idle thread leave its loop, join waits for a running
    // script, and the listener is closed once the thread no longer uses it. A script that reads to
    // the end of the stream finishes when the client closes, so a test declares its Socket after
    // the peer or closes it first.
    ~LoopbackPeer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    const char* Port() const { return port_.c_str(); }

  private:
    int listener_ = -1;
    // Written by the test's thread while the peer's thread reads it, hence atomic.
    std::atomic<bool> stop_{false};
    std::string port_;
    BoundedThread thread_;
};

void SendText(int connection, const std::string& text) {
    // MSG_NOSIGNAL makes a closed connection an error result instead of a SIGPIPE that would end
    // the test process.
    ASSERT_EQ(send(connection, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Returns when recv gives 0, the client having closed, or a negative value on an error. A client
// that stays open and silent would keep it blocked.
std::string ReceiveToEnd(int connection) {
    std::string received;
    char chunk[4096];
    ssize_t count;
    while ((count = recv(connection, chunk, sizeof chunk, 0)) > 0) received.append(chunk, count);
    return received;
}

// A port on 127.0.0.1 that nobody listens on.
std::string ClosedPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so bind lets the system pick a free one and getsockname reads it
    // back. The socket is closed without having listened, so a connection to that port is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return std::to_string(ntohs(address.sin_port));
}

TEST(Socket, OpenRefusesBadArgumentsAndUnreachablePeers) {
    const std::string closed = ClosedPort();
    // The rows cover a port one past the largest (65536), trailing text after the digits, an empty
    // and a null port, an address part above 255, a host name where a numeric address is wanted,
    // and an IPv4 address given with the IPv6 family.
    struct Case {
        int32_t family;
        const char* address;
        const char* port;
    } cases[] = {
        {AF_INET, "127.0.0.1", closed.c_str()},  // nobody listening
        {AF_INET, "127.0.0.1", "0"},
        {AF_INET, "127.0.0.1", "65536"},
        {AF_INET, "127.0.0.1", "80x"},
        {AF_INET, "127.0.0.1", ""},
        {AF_INET, "127.0.0.1", nullptr},
        {AF_INET, "127.0.0.256", "80"},
        {AF_INET, "localhost", "80"},
        {AF_INET6, "127.0.0.1", "80"},
    };
    for (const Case& c : cases) {
        Socket client;
        // The message replaces a null port with a word, since streaming a null character pointer
        // is undefined.
        EXPECT_EQ(client.Open(c.family, c.address, c.port), 1)
            << c.address << ':' << (c.port ? c.port : "null");
        EXPECT_EQ(client.Handle(), -1);
    }
}

TEST(Socket, SendStringSendsTheTerminatingNul) {
    std::string received;
    {
        LoopbackPeer peer([&](int connection) { received = ReceiveToEnd(connection); });
        Socket client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
        EXPECT_EQ(client.SendString("QUIT"), 0);
        // A null string counts as success but adds no bytes, which is why the peer ends up with
        // exactly five.
        EXPECT_EQ(client.SendString(nullptr), 0);
        // Ends the stream, so that ReceiveToEnd returns and the peer can be joined.
        client.Close();
    }
    EXPECT_EQ(received, std::string("QUIT", 5));
}

TEST(Socket, SendAllDeliversLargeBuffersWhole) {
    // 4 << 20 is 4194304 bytes, far more than a socket usually takes in one send, so SendAll has
    // to carry on after partial sends.
    const std::string payload(4 << 20, 'x');
    std::string received;
    {
        LoopbackPeer peer([&](int connection) { received = ReceiveToEnd(connection); });
        Socket client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
        EXPECT_EQ(client.SendAll(payload.data(), static_cast<int32_t>(payload.size())), 0);
        client.Close();
    }
    EXPECT_EQ(received.size(), payload.size());
}

TEST(Socket, SendingToAClosedPeerFailsWithoutKillingTheProcess) {
    // The empty script makes the peer close the connection right after accepting it.
    LoopbackPeer peer([](int) {});
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    const std::string chunk(65536, 'x');
    int32_t result = 0;
    // The first sends can still succeed, because the system accepts data before it learns that the
    // peer has gone. The loop repeats until the failure appears, with 100 attempts as its bound.
    for (int attempt = 0; attempt < 100 && result == 0; ++attempt) {
        result = client.SendAll(chunk.data(), static_cast<int32_t>(chunk.size()));
    }
    EXPECT_LT(result, 0);
    EXPECT_EQ(client.Handle(), -1);
}

TEST(Socket, ReadUntilStopsAfterTheTerminatorOrWhenThePeerCloses) {
    struct Case {
        std::string input;
        int32_t expected;
        std::string stored;
    } cases[] = {
        {"250 OK\r\nrest", 8, "250 OK\r\n"},
        {"250", 3, "250"},
        {"\n\nx", 2, "\n\n"},  // the first byte is never taken for the terminator
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        LoopbackPeer peer([&](int connection) { SendText(connection, c.input); });
        Socket client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
        EXPECT_EQ(client.ReadUntil('\n'), c.expected) << c.input;
        EXPECT_EQ(std::string(client.GetBuffer()), c.stored);
        // The peer's close ends the read but leaves the client's handle open, unlike a ReceiveAll
        // that comes up short.
        EXPECT_NE(client.Handle(), -1);
    }
}

TEST(Socket, ReadUntilStopsWhenTheBufferIsFull) {
    LoopbackPeer peer([](int connection) { SendText(connection, std::string(70000, 'a')); });
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    EXPECT_EQ(client.ReadUntil('\n'), Socket::kMaxStoredBytes);
    // strlen reaches the same count, so a NUL follows the last stored byte even when the buffer is
    // full.
    EXPECT_EQ(std::strlen(client.GetBuffer()), static_cast<size_t>(Socket::kMaxStoredBytes));
}

TEST(Socket, ReadResponseStopsAtTheFirstEmptyLineInHeaderMode) {
    // An empty line is two line ends in a row, where a line end may be CR LF, a lone CR or a lone
    // LF, also mixed: the fourth entry is CR LF followed by LF.
    const char* headerEnds[] = {"\r\n\r\n", "\n\n", "\r\r", "\r\n\n", "\n\r\n"};
    for (const char* end : headerEnds) {
        const std::string headers = std::string("HTTP/1.0 200 OK\r\nServer: x") + end;
        LoopbackPeer peer([&](int connection) { SendText(connection, headers + "body"); });
        Socket client;
        ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
        EXPECT_EQ(client.ReadResponse(Socket::kReadHeaders), static_cast<int32_t>(headers.size()));
        EXPECT_EQ(std::string(client.GetBuffer()), headers);
        // The body may have arrived together with the headers, so bytes past the empty line must
        // be kept for the next call. That call returns the 4 of "body", and the one after it meets
        // the end and leaves an empty buffer.
        EXPECT_EQ(client.ReadResponse(1), 4);
        EXPECT_STREQ(client.GetBuffer(), "body");
        EXPECT_EQ(client.ReadResponse(1), 0);
        EXPECT_STREQ(client.GetBuffer(), "");
    }
}

TEST(Socket, ReceiveAllGetsExactlyTheRequestedBytes) {
    LoopbackPeer peer([](int connection) { SendText(connection, "abcdef"); });
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    char buffer[4] = {};
    // Success is 0 here, not the number of bytes received.
    EXPECT_EQ(client.ReceiveAll(buffer, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Only two bytes remain before the peer closes: a failure that closes the socket.
    EXPECT_EQ(client.ReceiveAll(buffer, 4), -1);
    EXPECT_EQ(client.Handle(), -1);
}

// Shortens every socket wait to rounds of no time while it lives; the process-wide settings come back after.
class InstantWaitRounds {
  public:
    // Each setter returns the value it replaces, and the destructor puts these two back.
    InstantWaitRounds() : rounds_(SetSocketWaitRounds(1)), milliseconds_(SetSocketWaitRoundMilliseconds(0)) {}
    ~InstantWaitRounds() {
        SetSocketWaitRounds(rounds_);
        SetSocketWaitRoundMilliseconds(milliseconds_);
    }

  private:
    int32_t rounds_;
    int32_t milliseconds_;
};

TEST(Socket, WaitsEndWhenThePeerStaysSilent) {
    std::promise<void> done;
    // The script holds the connection open without sending. The limit of 30 seconds keeps a failed
    // test, which returns before set_value, from hanging for good.
    LoopbackPeer peer([&](int) { done.get_future().wait_for(std::chrono::seconds(30)); });
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    EXPECT_FALSE(client.WaitReadable(0));
    {
        const InstantWaitRounds instant;
        char byte;
        EXPECT_EQ(client.ReceiveAll(&byte, 1), -1);
        EXPECT_EQ(client.ReadResponse(1), -1);
    }
    // Releases the script before the peer's destructor joins its thread; without it the join would
    // last until the 30 seconds are over.
    done.set_value();
}

TEST(Socket, ReceiveSomeTakesWhatHasArrivedInBlocksAfterWhatALineReadLeft) {
    const std::string sent = "first\n" + std::string(200000, 'b');
    LoopbackPeer peer([&](int connection) { SendText(connection, sent); });
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    ASSERT_EQ(client.ReadUntil('\n'), 6);
    // ReadUntil may have taken more from the connection than the line it returns. Starting with
    // the line and appending the later blocks shows a gap if those extra bytes were lost.
    std::string received = client.GetBuffer();
    std::vector<char> block(Socket::kBufferSize);
    int reads = 0;
    for (int32_t count; (count = client.ReceiveSome(block.data(), static_cast<int32_t>(block.size()))) > 0;
         ++reads)
        received.append(block.data(), static_cast<size_t>(count));
    EXPECT_EQ(received, sent);
    // Fewer than 100 reads for 200000 bytes means over 2000 bytes a read on average, which rules
    // out fetching byte by byte.
    EXPECT_LT(reads, 100);
}

TEST(Socket, AStopCheckIsAskedWhileAnOperationWaitsAndEndsIt) {
    std::promise<void> done;
    LoopbackPeer peer([&](int) { done.get_future().wait_for(std::chrono::seconds(30)); });
    Socket client;
    ASSERT_EQ(client.Open(AF_INET, "127.0.0.1", peer.Port()), 0);
    int asked = 0;
    // Set after Open, so connecting does not add to the count. The third question answers true, so
    // the read goes on waiting after the first two and ends at the third.
    client.SetStopCheck([&asked] { return ++asked == 3; });
    char byte = 0;
    // Cleared first, so that ECANCELED has to come from the read below.
    errno = 0;
    EXPECT_EQ(client.ReceiveSome(&byte, 1), -1);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(asked, 3);
    done.set_value();
}

TEST(Socket, ResolveHostAddresses) {
    char out[kHostAddressTextSize] = "unchanged";
    EXPECT_EQ(ResolveHostAddresses(nullptr, out, true), nullptr);
    const char* empty = "";
    // This compares pointers, not characters: an empty or dotted input comes back as the very
    // pointer passed in. The named variable matters because two equal literals need not share an
    // address.
    EXPECT_EQ(ResolveHostAddresses(empty, out, true), empty);
    const char* dotted = "10.0.0.1";
    EXPECT_EQ(ResolveHostAddresses(dotted, out, false), dotted);
    EXPECT_STREQ(out, "10.0.0.1");
    EXPECT_EQ(ResolveHostAddress("localhost", out), out);
    EXPECT_STREQ(out, "127.0.0.1");
}

}  // namespace
