#pragma once

#include <functional>
#include <memory>
#include <mutex>

// Tells background work to stop. A stop may come before a step starts (the step is skipped) or while it
// runs (the step's interrupt is called on the stopping thread).
class CStopFlag {
  public:
    bool IsSet() const;
    // Runs the step unless a stop came first; false then. A stop while the step runs calls interrupt, for
    // a step that cannot look at the flag itself, such as a statement inside the driver.
    bool Run(const std::function<void()>& step, std::function<void()> interrupt = {});
    void Set();

  private:
    mutable std::mutex mutex_;
    bool set_ = false;
    std::function<void()> interrupt_;
};

// One piece of work off the UI thread. Start runs it on a thread of its own; once it has returned, the
// ended step runs on the UI thread as a queued event (and may destroy this object). Stop holds before the
// work starts and asks it to end while it runs. The thread is never joined: Abandon (and the destructor)
// stops the work and lets the thread end on its own without the ended step, so the work holds what it uses by
// shared ownership.
class CBackgroundWork {
  public:
    using Work = std::function<void(CStopFlag& stop)>;

    CBackgroundWork() = default;
    ~CBackgroundWork();
    CBackgroundWork(const CBackgroundWork&) = delete;
    CBackgroundWork& operator=(const CBackgroundWork&) = delete;

    // Only while nothing runs.
    void Start(Work work, std::function<void()> ended);
    void Stop();
    // Stops the work and forgets it; the last step (closing what the work used, say) runs on its thread
    // after it, or on a thread of its own when nothing runs.
    void Abandon(std::function<void()> lastStep = {});
    // From Start until the ended step has run.
    bool IsRunning() const { return running_ != nullptr; }
    bool IsStopping() const;

  private:
    struct Run;
    static void RunOnThread(std::shared_ptr<Run> run, Work work);

    std::shared_ptr<Run> running_;
};
