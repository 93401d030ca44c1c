#include "platform/BackgroundWork.h"

#include <QCoreApplication>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <thread>
#include <vector>

bool CStopFlag::Run(const std::function<void()>& step, std::function<void()> interrupt) {
    {
        std::lock_guard lock(mutex_);
        if (set_) return false;
        interrupt_ = std::move(interrupt);
    }
    step();
    std::lock_guard lock(mutex_);
    interrupt_ = nullptr;
    return true;
}

void CStopFlag::Set() {
    set_ = true;
}

void CStopFlag::Interrupt() {
    std::lock_guard lock(mutex_);
    if (interrupt_) interrupt_();
    interrupt_ = nullptr;
}

namespace {

// The running jobs with how to stop each. Never destroyed: a job that outlived the bound at exit may
// still end after the program's statics have gone.
struct JobRegistry {
    std::mutex mutex;
    std::condition_variable ended;
    uint64_t lastId = 0;
    std::map<uint64_t, std::function<void()>> running;
};

JobRegistry& Jobs() {
    static JobRegistry& jobs = *new JobRegistry;
    return jobs;
}

}  // namespace

void CBackgroundJobs::Launch(std::function<void()> job, std::function<void()> stop) {
    JobRegistry& jobs = Jobs();
    uint64_t id = 0;
    {
        std::lock_guard lock(jobs.mutex);
        id = ++jobs.lastId;
        jobs.running.emplace(id, std::move(stop));
    }
    std::thread([id, job = std::move(job)]() mutable {
        job();
        // What the job holds goes before it counts as ended.
        job = nullptr;
        JobRegistry& jobs = Jobs();
        std::lock_guard lock(jobs.mutex);
        jobs.running.erase(id);
        jobs.ended.notify_all();
    }).detach();
}

bool CBackgroundJobs::StopAndWait(std::chrono::milliseconds bound) {
    JobRegistry& jobs = Jobs();
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard lock(jobs.mutex);
        for (const auto& [id, stop] : jobs.running)
            if (stop) stops.push_back(stop);
    }
    // Outside the lock: a stop may launch a job of its own.
    for (const auto& stop : stops) stop();
    std::unique_lock lock(jobs.mutex);
    return jobs.ended.wait_for(lock, bound, [&] { return jobs.running.empty(); });
}

// What the thread and the owner share. The owner is touched on the UI thread only; it is cleared when the
// owner forgets the run, so that an end arriving later finds nobody.
struct CBackgroundWork::Run {
    CStopFlag stop;
    CBackgroundWork* owner = nullptr;
    std::function<void()> ended;
    std::mutex mutex;
    std::function<void()> lastStep;
    bool finished = false;
};

CBackgroundWork::~CBackgroundWork() {
    Abandon();
}

void CBackgroundWork::Start(Work work, std::function<void()> ended) {
    if (running_) return;
    running_ = std::make_shared<Run>();
    running_->owner = this;
    running_->ended = std::move(ended);
    CBackgroundJobs::Launch([run = running_, work = std::move(work)] { RunOnThread(run, work); },
                            [run = std::weak_ptr(running_)] {
                                if (const std::shared_ptr<Run> running = run.lock()) StopRun(running);
                            });
}

// The end goes to the application object, which stays until every job has ended, so that the ended step
// may destroy its owner.
void CBackgroundWork::RunOnThread(const std::shared_ptr<Run>& run, const Work& work) {
    work(run->stop);
    std::function<void()> lastStep;
    {
        std::lock_guard lock(run->mutex);
        run->finished = true;
        lastStep = std::move(run->lastStep);
    }
    if (lastStep) {
        lastStep();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run] {
            CBackgroundWork* owner = run->owner;
            if (owner == nullptr) return;
            owner->running_.reset();
            std::function<void()> ended = std::move(run->ended);
            if (ended) ended();
        },
        Qt::QueuedConnection);
}

bool CBackgroundWork::IsStopping() const {
    return running_ != nullptr && running_->stop.IsSet();
}

void CBackgroundWork::StopRun(const std::shared_ptr<Run>& run) {
    run->stop.Set();
    CBackgroundJobs::Launch([run] { run->stop.Interrupt(); });
}

void CBackgroundWork::Stop() {
    if (running_ && !running_->stop.IsSet()) StopRun(running_);
}

void CBackgroundWork::Abandon(std::function<void()> lastStep) {
    const std::shared_ptr<Run> run = std::move(running_);
    if (run) {
        run->owner = nullptr;
        run->ended = nullptr;
        if (!run->stop.IsSet()) StopRun(run);
        std::lock_guard lock(run->mutex);
        if (!run->finished) {
            run->lastStep = std::move(lastStep);
            return;
        }
    }
    if (lastStep) CBackgroundJobs::Launch(std::move(lastStep));
}
