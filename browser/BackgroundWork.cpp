#include "browser/BackgroundWork.h"

#include <QCoreApplication>
#include <thread>

bool CStopFlag::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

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
    std::lock_guard lock(mutex_);
    set_ = true;
    if (interrupt_) interrupt_();
    interrupt_ = nullptr;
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
    std::thread(RunOnThread, running_, std::move(work)).detach();
}

// The end goes to the application object, which outlives every owner, so that the ended step may destroy
// its owner.
void CBackgroundWork::RunOnThread(std::shared_ptr<Run> run, Work work) {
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

void CBackgroundWork::Stop() {
    if (running_) running_->stop.Set();
}

void CBackgroundWork::Abandon(std::function<void()> lastStep) {
    const std::shared_ptr<Run> run = std::move(running_);
    if (run) {
        run->owner = nullptr;
        run->ended = nullptr;
        run->stop.Set();
        std::lock_guard lock(run->mutex);
        if (!run->finished) {
            run->lastStep = std::move(lastStep);
            return;
        }
    }
    if (lastStep) std::thread(std::move(lastStep)).detach();
}
