#pragma once
// The host name lookups of @URL for every request of one server, on a small fixed set of workers: a slow
// name service holds no more threads than that, however many visitors ask, and a request waits for its
// answer only as long as its own limits allow, in line or while its lookup runs.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HostLookups {
  public:
    // Lookups that run at once; more wait in line for a worker.
    static constexpr size_t kWorkers = 4;
    // How often a waiting request asks whether it must end.
    static constexpr auto kCheckInterval = std::chrono::milliseconds(20);

    // Resolves a host name to a dotted IPv4 address; false when the name has none.
    using Resolver = std::function<bool(const std::string& host, std::string& address)>;
    enum class Outcome { kResolved, kNoAddress, kEnded };

    HostLookups() = default;
    // Drops the lookups still in line and waits for those under way, which the resolver's own time-outs
    // bound.
    ~HostLookups();
    HostLookups(const HostLookups&) = delete;
    HostLookups& operator=(const HostLookups&) = delete;

    // Resolves the host with the resolver (the system's name service when empty) on a worker. mustEnd is
    // asked every so often while the lookup waits or runs: kEnded once it says so, a lookup still in line
    // then taken out of it and one under way left to end on its worker.
    Outcome Resolve(Resolver resolver, const std::string& host, std::string& address,
                    const std::function<bool()>& mustEnd);

  private:
    struct Lookup;
    // Starts a worker when the lookups in line outnumber the idle workers and the bound allows; the caller
    // holds mutex_. False when none could be started and none runs.
    bool StaffLine();
    void Work();

    std::mutex mutex_;
    std::condition_variable lined_;
    std::deque<std::shared_ptr<Lookup>> line_;
    std::vector<std::thread> workers_;
    size_t idleWorkers_ = 0;
    bool closing_ = false;
};
