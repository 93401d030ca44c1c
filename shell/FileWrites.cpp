/*
 * Runs queued file writes one after another on a background worker and reports each result through
 * its written step. Start queues a write, StartNext hands the front one to the worker, and the
 * finishing step either starts the next or releases the steps held by AfterWrites. pending_ counts
 * this object's writes and unfinished_ those of all objects, so both must change together.
 */
#include "shell/FileWrites.h"

#include "platform/NestedLoop.h"

#include <QPointer>
#include <mutex>
#include <utility>

namespace {

std::mutex holdMutex;
std::function<void()> holdWrites;

void HoldIfAsked() {
    std::function<void()> hold;
    {
        // The function is copied under the lock and called after it is released, so a hold that
        // blocks does not keep HoldWritesWith waiting.
        std::lock_guard lock(holdMutex);
        hold = holdWrites;
    }
    if (hold) hold();
}

}  // namespace

void CFileWrites::HoldWritesWith(std::function<void()> hold) {
    std::lock_guard lock(holdMutex);
    holdWrites = std::move(hold);
}

CFileWrites::~CFileWrites() {
    // Takes back every write not yet accounted for, including one whose written step is destroying
    // this object.
    unfinished_ -= pending_;
}

void CFileWrites::Start(Write write, Written written) {
    ++pending_;
    ++unfinished_;
    queued_.emplace_back(std::move(write), std::move(written));
    // During a written step the new write only joins the queue; the finishing step starts it
    // afterwards.
    if (!work_.IsRunning() && !inWritten_) StartNext();
}

// The written step may ask a question (a failure) during which more writes are asked for: they wait for it.
void CFileWrites::StartNext() {
    // The queue must not be empty here; both callers make sure of that.
    auto [write, written] = std::move(queued_.front());
    queued_.pop_front();
    auto result = std::make_shared<bool>(false);
    work_.Start(
        [write = std::move(write), result](CStopFlag&) {
            HoldIfAsked();
            *result = write();
        },
        [this, result, written = std::move(written)] {
            inWritten_ = true;
            const QPointer<QObject> alive(&context_);
            written(*result);
            // Gone with its document meanwhile, it has let go of its count.
            if (alive == nullptr) return;
            inWritten_ = false;
            --pending_;
            --unfinished_;
            if (!queued_.empty())
                StartNext();
            else
                RunWaiting();
        });
}

void CFileWrites::AfterWrites(std::function<void()> next) {
    if (!IsBusy()) {
        WhenNoNestedLoop(&context_, std::move(next));
        return;
    }
    waiting_.push_back(std::move(next));
}

void CFileWrites::RunWaiting() {
    // The list is emptied before any step runs, so a step that calls AfterWrites adds to a new
    // list and does not disturb this loop.
    for (std::function<void()>& next : std::exchange(waiting_, {})) WhenNoNestedLoop(&context_, std::move(next));
}
