/*
 * Runs host lookups on worker threads started as needed, so that a slow resolver holds a worker
 * and not the request. Resolve puts a shared record in the line and sleeps in short waits; Work
 * takes the record, calls the resolver with the mutex released, then stores the answer and wakes
 * the request. The same mutex guards the line, the idle count and the results.
 */
#include "engine/HostLookups.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "foundation/Socket.h"

namespace {

bool ResolveBySystem(const std::string& host, std::string& address) {
    char dotted[kHostAddressTextSize] = {};
    if (ResolveHostAddress(host.c_str(), dotted) == nullptr) return false;
    address = dotted;
    return true;
}

}  // namespace

// One lookup, shared by the waiting request and the worker, so that either may let go first. Guarded by
// the owner's mutex.
struct HostLookups::Lookup {
    Resolver resolver;
    std::string host;
    std::condition_variable done;
    bool finished = false;
    bool resolved = false;
    std::string address;
};

HostLookups::~HostLookups() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    lined_.notify_all();
    // Joined with the mutex released, since a worker must take it again to see closing_ and leave.
    for (std::thread& worker : workers_) worker.join();
}

HostLookups::Outcome HostLookups::Resolve(Resolver resolver, const std::string& host, std::string& address,
                                          const std::function<bool()>& mustEnd) {
    auto lookup = std::make_shared<Lookup>();
    lookup->resolver = std::move(resolver);
    lookup->host = host;
    std::unique_lock<std::mutex> lock(mutex_);
    line_.push_back(lookup);
    if (!StaffLine()) {
        // The lock has been held since the push, so the last entry is still this lookup.
        line_.pop_back();
        return Outcome::kNoAddress;
    }
    lined_.notify_one();
    while (!lookup->done.wait_for(lock, kCheckInterval, [&] { return lookup->finished; })) {
        // The request's own check may take locks of its own: never under this one.
        lock.unlock();
        const bool end = mustEnd();
        lock.lock();
        // An answer that came while the lock was released wins over the stop. If a worker already
        // took the lookup, the erase finds nothing and the worker's own pointer keeps the record
        // alive.
        if (end && !lookup->finished) {
            line_.erase(std::remove(line_.begin(), line_.end(), lookup), line_.end());
            return Outcome::kEnded;
        }
    }
    if (!lookup->resolved) return Outcome::kNoAddress;
    address = lookup->address;
    return Outcome::kResolved;
}

bool HostLookups::StaffLine() {
    // The new lookup is already counted: one in line with one idle worker starts nothing, but a
    // second before that worker wakes makes 2 > 1 and starts another.
    if (line_.size() <= idleWorkers_ || workers_.size() >= kWorkers) return true;
    try {
        workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        return !workers_.empty();
    }
    return true;
}

void HostLookups::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        lined_.wait(lock, [this] { return closing_ || !line_.empty(); });
        --idleWorkers_;
        if (closing_) return;
        const std::shared_ptr<Lookup> lookup = std::move(line_.front());
        line_.pop_front();
        lock.unlock();
        // Filled without the lock, so it stays local until the mutex is held again.
        std::string found;
        const bool resolved =
            lookup->resolver ? lookup->resolver(lookup->host, found) : ResolveBySystem(lookup->host, found);
        lock.lock();
        lookup->resolved = resolved;
        lookup->address = std::move(found);
        lookup->finished = true;
        lookup->done.notify_all();
    }
}
