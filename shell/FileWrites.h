#pragma once

#include "platform/BackgroundWork.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The writes of one document's file, off the UI thread one at a time in the order they were asked for, so
// that two saves never interleave. Each write holds what it writes by itself (a snapshot edits cannot
// change); a write the document no longer waits for still ends, so the file is never left half replaced.
class CFileWrites {
  public:
    // Runs off the UI thread; true once the new content is in place.
    using Write = std::function<bool()>;
    // Runs on the UI thread after the write, with its answer.
    using Written = std::function<void(bool written)>;

    CFileWrites() = default;
    ~CFileWrites();
    CFileWrites(const CFileWrites&) = delete;
    CFileWrites& operator=(const CFileWrites&) = delete;

    // Starts the write, or queues it behind the ones under way.
    void Start(Write write, Written written);
    // From Start until the last written step has run.
    bool IsBusy() const { return work_.IsRunning() || !queued_.empty() || inWritten_; }
    // Runs next once no write runs or waits and no nested loop (question, dialog) is open; at once when that
    // holds already.
    void AfterWrites(std::function<void()> next);

    // Whether any document's write runs or waits.
    static bool AnyBusy() { return unfinished_ > 0; }
    // For tests: every write first calls hold on its own thread, which may wait until the test lets it go.
    static void HoldWritesWith(std::function<void()> hold);

  private:
    void StartNext();
    void RunWaiting();

    CBackgroundWork work_;
    std::deque<std::pair<Write, Written>> queued_;
    std::vector<std::function<void()>> waiting_;
    bool inWritten_ = false;
    // The writes asked for whose written step has not run, of this object and of all.
    int pending_ = 0;
    static inline int unfinished_ = 0;
    // Parent of the waiting steps' deferral: they go with this object.
    QObject context_;
};
