#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Tells background work to stop. A stop may come before a step starts (the step is skipped) or while it
// runs (the step's interrupt is called, on a thread of the caller's choosing, never the UI thread).
class CStopFlag {
  public:
    bool IsSet() const { return set_; }
    // Runs the step unless a stop came first; false then. A stop while the step runs leads to interrupt, for
    // a step that cannot look at the flag itself, such as a statement inside the driver.
    bool Run(const std::function<void()>& step, std::function<void()> interrupt = {});
    // Marks the flag at once without waiting for anything.
    void Set();
    // Calls the interrupt of the step under way, if any; the step does not end before the interrupt has
    // returned, so the interrupt may use what the step uses. It may wait on the network.
    void Interrupt();

  private:
    std::atomic<bool> set_ = false;
    std::mutex mutex_;
    std::function<void()> interrupt_;
};

// Every thread of background work in the program, so that leaving the program can stop them and wait until
// they have let go of what they use (the data-source libraries, the application object).
class CBackgroundJobs {
  public:
    // Runs the job on a thread of its own. The job counts as running until it and everything it holds are
    // gone; stop, when given, asks it to end.
    static void Launch(std::function<void()> job, std::function<void()> stop = {});
    // Asks every running job to stop and waits up to the bound for all of them to end; false when some
    // still run then.
    static bool StopAndWait(std::chrono::milliseconds bound);
};

// One piece of work off the UI thread. Start runs it as a job of its own; once it has returned, the ended
// step runs on the UI thread as a queued event (and may destroy this object). Stop holds before the work
// starts and asks it to end while it runs, without waiting. Abandon (and the destructor) stops the work and
// lets it end on its own without the ended step, so the work holds what it uses by shared ownership.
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
    // after it, or as a job of its own when nothing runs.
    void Abandon(std::function<void()> lastStep = {});
    // From Start until the ended step has run.
    bool IsRunning() const { return running_ != nullptr; }
    bool IsStopping() const;

  private:
    struct Run;
    static void RunOnThread(const std::shared_ptr<Run>& run, const Work& work);
    // Marks the run stopped and sends its interrupt from a job of its own.
    static void StopRun(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> running_;
};
