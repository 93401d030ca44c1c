// @URL against a real HTTP listener on 127.0.0.1: the request bytes it sends, the body it keeps, the base
// element, and the errors of bad URLs and of servers that refuse or stay silent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackListener.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestHost.h"
#include "ThreadWaits.h"
#include "engine/HostLookups.h"
#include "engine/HttpGetClient.h"
#include "foundation/Socket.h"

namespace {

// Accepts one connection on a free port, records the request up to its empty line and answers with the
// reply, or, when silent, holds the connection open without a word until the test releases it.
class HttpListener {
  public:
    explicit HttpListener(std::string reply, bool silent = false)
        : reply_(std::move(reply)), silent_(silent) {
        listener_ = ListenOnLoopback(port_);
        thread_ = BoundedThread([this] { Serve(); });
    }
    ~HttpListener() {
        released_.set_value();
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    uint16_t Port() const { return port_; }
    // The request received; waits until the connection's request is complete.
    std::string Request() {
        if (request_.wait_for(kWorkWaitLimit) == std::future_status::ready) return request_.get();
        ADD_FAILURE() << "no request arrived";
        return "";
    }

  private:
    void Serve() {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            requestPromise_.set_value("");
            return;
        }
        std::string received;
        char byte = 0;
        while (received.find("\r\n\r\n") == std::string::npos && recv(connection, &byte, 1, 0) == 1)
            received += byte;
        requestPromise_.set_value(received);
        if (silent_)
            releasedFuture_.wait_for(kWorkWaitLimit);
        else
            send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
        close(connection);
    }

    std::string reply_;
    bool silent_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::promise<std::string> requestPromise_;
    std::shared_future<std::string> request_ = requestPromise_.get_future().share();
    std::promise<void> released_;
    std::shared_future<void> releasedFuture_ = released_.get_future().share();
    BoundedThread thread_;
};

const char kReply[] =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html><HEAD><title>t</title></HEAD>a<b>&</b></html>";

// The listeners are on the loopback address, which a site fetches from only when it lists it.
class UrlFetch : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetSystem("allowedUrlHosts", "example.test, 127.0.0.1");
    }
};

TEST_F(UrlFetch, SendsTheGetWithHostPortAndIdentityAndKeepsOnlyTheBodyUnencoded) {
    HttpListener server(kReply);
    CText page(("<@URL \"" + server.Url("/p/q?x=1&y=2") + "\">").c_str());
    request->ExpandMetaTags(page, -1, 0, 1, 1, 0);
    EXPECT_EQ(Str(page), "<html><HEAD><title>t</title></HEAD>a<b>&</b></html>");
    EXPECT_EQ(server.Request(),
              "GET /p/q?x=1&y=2 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nUser-Agent: Vessa Application Server/3.0 (Linux)\r\n\r\n");
    EXPECT_EQ(request->blockingStarts, 1);
    EXPECT_EQ(request->blockingEnds, 1);
}

TEST_F(UrlFetch, TheRequestsOwnAgentAndFromOrTheServersSettingsGoOut) {
    SetSystem("mailDefaultFrom", "server@example.test");
    SetSystem("userAgent", "Configured/1");
    HttpListener configured(kReply);
    Expand("<@URL LOCATION=\"" + configured.Url("") + "\">");
    EXPECT_EQ(configured.Request(), "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(configured.Port()) +
                                        "\r\nUser-Agent: Configured/1\r\nFrom: server@example.test\r\n\r\n");
    HttpListener given(kReply);
    Expand("<@URL " + given.Url("/") + " USERAGENT=\"'Mine <@ARG uid>'\" FROM=me@example.test>");
    EXPECT_EQ(given.Request(), "GET / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(given.Port()) +
                                   "\r\nUser-Agent: Mine u1\r\nFrom: me@example.test\r\n\r\n");
}

TEST_F(UrlFetch, ABaseGoesAfterTheHeadElementWithOneSlash) {
    struct Case {
        const char* reply;
        const char* base;
        const char* page;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\n<HEAD>x", "http://a/b", "<HEAD>\n<BASE HREF=\"http://a/b/\">\nx"},
        {"HTTP/1.0 200 OK\r\n\r\n<p><head>x", "http://a/b/", "<p><head>\n<BASE HREF=\"http://a/b/\">\nx"},
        {"HTTP/1.0 200 OK\r\n\r\n<p>no head", "http://a/", "<p>no head"},
        {"HTTP/1.0 302 Found\r\nLocation: /elsewhere\r\n\r\nmoved", "", "moved"},
    };
    for (const Case& fetch : cases) {
        HttpListener server(fetch.reply);
        EXPECT_EQ(Expand("<@URL " + server.Url("/") + " BASE=\"" + fetch.base + "\">"), fetch.page)
            << fetch.reply;
    }
}

// The base may come from the request: it stays inside the BASE element's attribute.
TEST_F(UrlFetch, ABaseFromTheRequestStaysInsideItsAttribute) {
    HttpListener server("HTTP/1.0 200 OK\r\n\r\n<HEAD>x");
    request->AddSearchArgument("u", "http://a/\"><script>alert('x')</script>&");
    EXPECT_EQ(Expand("<@URL " + server.Url("/") + " BASE=\"<@ARG u>\">"),
              "<HEAD>\n<BASE "
              "HREF=\"http://a/&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;/\">\nx");
}

TEST_F(UrlFetch, MalformedUrlsAndHeaderTextsAreRefusedBeforeAnyConnection) {
    HttpListener server(kReply);
    const std::string url = server.Url("/");
    std::string capitals = url;
    capitals.replace(0, 4, "HTTP");
    for (const std::string& location : {capitals, url + "\rX-Added: 1", std::string("ftp://127.0.0.1/")}) {
        CText result;
        EXPECT_FALSE(request->FetchUrl(result, CText(location.c_str()), CText(), CText(), CText()));
        EXPECT_EQ(Str(result), location + ": malformed URL");
    }
    // The URL in an error text is text, whatever the tag's ENCODING.
    request->AddSearchArgument("u", "ftp://<b>'x'</b>");
    EXPECT_EQ(Expand("<@URL LOCATION=\"<@ARG u>\">|<@URL LOCATION=\"<@ARG u>\" ENCODING=HTML>"),
              "ftp://&lt;b&gt;&#39;x&#39;&lt;/b&gt;: malformed URL|ftp://&lt;b&gt;&#39;x&#39;&lt;/b&gt;: "
              "malformed URL");
    CText result;
    request->FetchUrl(result, CText(url.c_str()), CText(), CText("agent\r\nX-Added: 1"), CText());
    EXPECT_EQ(Str(result), url + ": malformed URL");
    request->FetchUrl(result, CText(url.c_str()), CText(), CText(), CText("a@b\nX-Added: 1"));
    EXPECT_EQ(Str(result), url + ": malformed URL");
    EXPECT_EQ(Expand("[<@URL>][<@URL LOCATION=\"<@ARG nope>\">]"), "[][]");
    EXPECT_EQ(request->blockingStarts, 0);
}

TEST_F(UrlFetch, ARefusedConnectionIsASendErrorAndASilentServerAReceiveError) {
    const int32_t rounds = SetSocketWaitRounds(1);
    const int32_t milliseconds = SetSocketWaitRoundMilliseconds(0);
    std::string refusedUrl;
    {
        HttpListener closed(kReply);
        refusedUrl = closed.Url("/");
    }
    EXPECT_EQ(Expand("<@URL " + refusedUrl + ">"), refusedUrl + ": unable to send data: Connection refused");
    HttpListener silent("", true);
    EXPECT_THAT(Expand("<@URL " + silent.Url("/") + ">"),
                testing::StartsWith(silent.Url("/") + ": unable to receive data: "));
    SetSocketWaitRounds(rounds);
    SetSocketWaitRoundMilliseconds(milliseconds);
}

// Every address of this machine's own interfaces is refused before any connection when the site lists no
// hosts.
TEST_F(UrlFetch, TheMachinesOwnAddressesAreRefusedUnlessListed) {
    SetSystem("allowedUrlHosts", "");
    int tried = 0;
    for (const std::string& address : InterfaceAddresses()) {
        if (address.find(':') != std::string::npos) continue;  // a URL names IPv4 hosts only
        const std::string url = "http://" + address + ":9/";
        EXPECT_EQ(Expand("<@URL " + url + ">"), url + ": host not allowed");
        ++tried;
    }
    EXPECT_GT(tried, 0);
    EXPECT_EQ(request->blockingStarts, 0);
}

// A request whose host decides, while the request runs, that it must stop.
class StoppableRequest : public TestRequest {
  public:
    using TestRequest::TestRequest;
    bool MustStop() override { return stop; }
    std::atomic<bool> stop{false};
};

// A server that takes the request and then says nothing holds the fetch until the fetch's time is up on the
// server's clock, or until the request must stop; the waits themselves are as long as ever.
TEST_F(UrlFetch, ASilentServerHoldsTheFetchOnlyUntilItsTimeIsUpOrTheRequestMustStop) {
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stopped" : "out of time");
        HttpListener silent("", true);
        StoppableRequest fetching(*state);
        fetching.SetKeys("dom", "loc", "cook");
        RequestLimits limits;
        limits.fetchMilliseconds = 1000;
        fetching.SetLimits(limits);
        CText result;
        BoundedThread fetch(
            [&] { fetching.FetchUrl(result, CText(silent.Url("/").c_str()), CText(), CText(), CText()); });
        silent.Request();  // the request has arrived: the fetch waits for the answer
        if (byStop)
            fetching.stop = true;
        else
            clock.ticks += 1000 / 16 + 1;
        fetch.join();
        EXPECT_EQ(Str(result), silent.Url("/") + ": unable to receive data: " +
                                   (byStop ? "the request was stopped" : "no answer within 1000 ms"));
    }
}

// A name service that answers only when the test lets it; on its call it does what the test asks first.
class HeldResolver {
  public:
    explicit HeldResolver(std::function<void()> onCall) : onCall_(std::move(onCall)) {}
    ~HeldResolver() { Release(); }

    TEngineServerState::HostResolver Resolver() {
        return [held = held_, onCall = onCall_](const std::string&, std::string& address) {
            onCall();
            held->released.wait();
            address = "127.0.0.1";
            held->answered.set_value();
            return true;
        };
    }
    void Release() {
        if (released_) return;
        released_ = true;
        held_->release.set_value();
        EXPECT_EQ(held_->answeredFuture.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

  private:
    struct Held {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> answered;
        std::future<void> answeredFuture = answered.get_future();
    };
    std::function<void()> onCall_;
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
    bool released_ = false;
};

// The fetch's time and a stop request cover the name lookup: a resolver that does not answer holds the
// request only until its time is up on the server's clock, or until it must stop.
TEST_F(UrlFetch, ASlowNameLookupHoldsTheFetchOnlyUntilItsTimeIsUpOrTheRequestMustStop) {
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stopped" : "out of time");
        StoppableRequest fetching(*state);
        fetching.SetKeys("dom", "loc", "cook");
        RequestLimits limits;
        limits.fetchMilliseconds = 1000;
        fetching.SetLimits(limits);
        HeldResolver resolver([&, byStop] {
            if (byStop)
                fetching.stop = true;
            else
                clock.ticks += 1000 / 16 + 1;
        });
        state->SetHostResolver(resolver.Resolver());
        CText result;
        std::atomic<bool> fetched = false;
        BoundedThread fetch([&] {
            fetching.FetchUrl(result, CText("http://slow.example.test/"), CText(), CText(), CText());
            fetched = true;
        });
        const bool returned = HoldsWithin([&] { return fetched.load(); }, std::chrono::seconds(10));
        resolver.Release();
        fetch.join();
        state->SetHostResolver(nullptr);
        ASSERT_TRUE(returned) << "the fetch waited for the name lookup";
        EXPECT_EQ(Str(result), std::string("http://slow.example.test/: unable to send data: ") +
                                   (byStop ? "the request was stopped" : "no answer within 1000 ms"));
        EXPECT_EQ(fetching.blockingStarts, 0);
    }
}

// A name service that answers no name, each lookup only once the test releases it or, after the test starts
// them, its own time-out has passed; it counts the lookups it is asked for and those under way at once.
class SlowNameService {
  public:
    ~SlowNameService() { Release(); }

    TEngineServerState::HostResolver Resolver() {
        return [shared = shared_](const std::string&, std::string&) {
            std::unique_lock<std::mutex> lock(shared->mutex);
            ++shared->calls;
            shared->most = std::max(shared->most, ++shared->running);
            shared->changed.wait_for(lock, kWorkWaitLimit,
                                     [&] { return shared->released || shared->timesOutAt.has_value(); });
            if (!shared->released && shared->timesOutAt)
                shared->changed.wait_until(lock, *shared->timesOutAt, [&] { return shared->released; });
            --shared->running;
            return false;
        };
    }
    void Release() {
        Change([](Shared& shared) { shared.released = true; });
    }
    void StartTimeOuts(std::chrono::milliseconds after) {
        Change([after](Shared& shared) { shared.timesOutAt = std::chrono::steady_clock::now() + after; });
    }
    size_t Calls() const { return Read(&Shared::calls); }
    size_t Running() const { return Read(&Shared::running); }
    size_t Most() const { return Read(&Shared::most); }

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        std::optional<std::chrono::steady_clock::time_point> timesOutAt;
        size_t calls = 0;
        size_t running = 0;
        size_t most = 0;
    };
    void Change(const std::function<void(Shared&)>& change) {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        change(*shared_);
        shared_->changed.notify_all();
    }
    size_t Read(size_t Shared::*count) const {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        return (*shared_).*count;
    }

    // Shared with the lookups, which may outlive the test's objects.
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Requests of one server fetching at once, each from a host of its own, each ending when told to stop.
class Visitors {
  public:
    Visitors(TEngineServerState& state, size_t count) : results_(count) {
        RequestLimits limits;
        limits.fetchMilliseconds = 1000;
        for (size_t index = 0; index < count; ++index) {
            requests_.push_back(std::make_unique<StoppableRequest>(state));
            requests_.back()->SetKeys("dom", "loc", "cook");
            requests_.back()->SetLimits(limits);
        }
        for (size_t index = 0; index < count; ++index)
            fetches_.emplace_back([this, index] {
                const std::string url = "http://host" + std::to_string(index) + ".example.test/";
                requests_[index]->FetchUrl(results_[index], CText(url.c_str()), CText(), CText(), CText());
                ++ended_;
            });
    }
    void Stop() {
        for (auto& request : requests_) request->stop = true;
    }
    bool AllEnded() const { return ended_ == requests_.size(); }
    // Waits for every fetch to return; the results, which say why each ended.
    std::vector<std::string> Join() {
        for (BoundedThread& fetch : fetches_) fetch.join();
        std::vector<std::string> texts;
        for (const CText& result : results_) texts.push_back(Str(result));
        return texts;
    }

  private:
    std::vector<std::unique_ptr<StoppableRequest>> requests_;
    std::vector<CText> results_;
    std::atomic<size_t> ended_{0};
    std::vector<BoundedThread> fetches_;
};

// However many requests ask a slow name service, no more lookups run at once than the server's few
// workers; the others wait in line. A request ends on its time or its stop alike in line or resolving, and
// a lookup whose request has gone never reaches the name service.
TEST_F(UrlFetch, SlowLookupsBeyondTheWorkersWaitInLineAndEveryRequestStillEndsOnTime) {
    constexpr size_t kRequests = HostLookups::kWorkers + 3;
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stopped" : "out of time");
        SlowNameService names;
        state->SetHostResolver(names.Resolver());
        Visitors visitors(*state, kRequests);
        EXPECT_TRUE(HoldsWithin([&] { return names.Running() == HostLookups::kWorkers; }));
        if (byStop) visitors.Stop();
        EXPECT_TRUE(HoldsWithin([&] {
            if (!byStop) clock.ticks += 1000 / 16 + 1;
            return visitors.AllEnded();
        }));
        EXPECT_EQ(names.Most(), HostLookups::kWorkers);
        names.Release();
        for (const std::string& result : visitors.Join())
            EXPECT_THAT(result,
                        testing::EndsWith(std::string(": unable to send data: ") +
                                          (byStop ? "the request was stopped" : "no answer within 1000 ms")));
        EXPECT_TRUE(HoldsWithin([&] { return names.Running() == 0; }));
        EXPECT_EQ(names.Calls(), HostLookups::kWorkers);
        state->SetHostResolver(nullptr);
    }
}

// A server that goes while lookups of requests that ended are still under way waits for them, for no
// longer than the name service's own time-out, so that no lookup outlives its server.
TEST_F(UrlFetch, ADestroyedServerStateWaitsForItsLookupsUnderWay) {
    SlowNameService names;
    auto server = std::make_unique<TestServerState>(userStore, localStore, *configuration);
    server->SetClock(&clock);
    server->SetHostResolver(names.Resolver());
    {
        Visitors visitors(*server, HostLookups::kWorkers);
        EXPECT_TRUE(HoldsWithin([&] { return names.Running() == HostLookups::kWorkers; }));
        visitors.Stop();
        visitors.Join();
    }
    EXPECT_EQ(names.Running(), HostLookups::kWorkers) << "the lookups outlive their requests";
    names.StartTimeOuts(std::chrono::milliseconds(200));
    server.reset();
    EXPECT_EQ(names.Running(), 0u);
}

TEST_F(UrlFetch, APageLongerThanTheLimitIsAnErrorAndALongPageUpToItArrivesWhole) {
    RequestLimits limits;
    limits.fetchBytes = 100000;
    request->SetLimits(limits);
    for (const size_t size : {size_t{100000}, size_t{100001}}) {
        const std::string body(size, 'p');
        HttpListener server("HTTP/1.0 200 OK\r\n\r\n" + body);
        const std::string page = Expand("<@URL " + server.Url("/") + ">");
        if (size == limits.fetchBytes)
            EXPECT_EQ(page, body);
        else
            EXPECT_EQ(page,
                      server.Url("/") + ": unable to receive data: the page is longer than 100000 bytes");
    }
}

TEST_F(UrlFetch, OnlyListedHostsAreFetchedFromAndLocalAddressesOnlyWhenListed) {
    HttpListener server(kReply);
    const std::string byName = "http://localhost:" + std::to_string(server.Port()) + "/";
    struct Case {
        const char* allowed;
        std::string url;
        std::string page;
    } cases[] = {
        {"", server.Url("/"), server.Url("/") + ": host not allowed"},
        {"", "http://0.0.0.0:" + std::to_string(server.Port()) + "/",
         "http://0.0.0.0:" + std::to_string(server.Port()) + "/: host not allowed"},
        {"", "http://169.254.169.254/", "http://169.254.169.254/: host not allowed"},
        {"", "http://:" + std::to_string(server.Port()) + "/",
         "http://:" + std::to_string(server.Port()) + "/: unable to send data: No route to host"},
        {"example.test", byName, byName + ": host not allowed"},
        {"LOCALHOST", byName, "<html><HEAD><title>t</title></HEAD>a<b>&</b></html>"},
    };
    for (const Case& fetch : cases) {
        SCOPED_TRACE(fetch.url + " with " + fetch.allowed);
        SetSystem("allowedUrlHosts", fetch.allowed);
        EXPECT_EQ(Expand("<@URL " + fetch.url + ">"), fetch.page);
    }
    EXPECT_EQ(server.Request().rfind("GET / HTTP/1.0\r\nHost: localhost:", 0), 0u);
    EXPECT_EQ(request->blockingStarts, 1);
}

TEST(HttpUrl, AddressesOfThisMachineAndOfPrivateAndLocalNetworksAreInternal) {
    const std::vector<std::string> own = {"203.0.113.7", "2001:db8::7"};
    struct Case {
        const char* address;
        bool internal;
    } cases[] = {
        {"203.0.113.7", true},
        {"2001:db8::7", true},
        {"::ffff:203.0.113.7", true},
        {"127.0.0.2", true},
        {"0.1.2.3", true},
        {"10.9.8.7", true},
        {"100.64.0.1", true},
        {"100.127.255.255", true},
        {"100.128.0.1", false},
        {"169.254.169.254", true},
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.32.0.1", false},
        {"192.168.1.1", true},
        {"224.0.0.1", true},
        {"255.255.255.255", true},
        {"::1", true},
        {"::", true},
        {"fc00::1", true},
        {"fd12:3456::1", true},
        {"fe80::1", true},
        {"ff02::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},
        {"64:ff9b::a00:1", true},
        {"2002:c0a8:101::1", true},
        {"::ffff:8.8.8.8", false},
        {"8.8.8.8", false},
        {"203.0.113.8", false},
        {"2001:db8::8", false},
        {"127.1", true},
        {"not an address", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInternalAddress(c.address, own), c.internal) << c.address;
}

TEST(HttpUrl, SplitsHostPortAndPath) {
    struct Case {
        const char* url;
        int32_t status;
        const char* host;
        const char* port;
        const char* path;
    } cases[] = {
        {"http://example.test", 0, "example.test", "", ""},
        {"http://example.test:8080", 0, "example.test", "8080", ""},
        {"http://example.test/a/b?c=d:e", 0, "example.test", "", "/a/b?c=d:e"},
        {"http://example.test:81/a", 0, "example.test", "81", "/a"},
        {"Http://example.test/", -1, "", "", ""},
        {"example.test/", -1, "", "", ""},
    };
    for (const Case& split : cases) {
        std::string host, port, path;
        EXPECT_EQ(ParseHttpUrl(split.url, host, port, path), split.status) << split.url;
        EXPECT_EQ(host, split.host) << split.url;
        EXPECT_EQ(port, split.port) << split.url;
        EXPECT_EQ(path, split.path) << split.url;
    }
}

}  // namespace
