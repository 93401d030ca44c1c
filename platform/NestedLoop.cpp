/*
 * Counts the nested event loops open on the UI thread and holds work back, in order, until none is
 * left. The last guard to go posts RunWaiting to the event loop instead of calling it, so the
 * handler that held the guard returns first.
 */
#include "platform/NestedLoop.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <utility>
#include <vector>

namespace {

int openLoops = 0;

struct WaitingWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

std::vector<WaitingWork>& Waiting() {
    static std::vector<WaitingWork> waiting;
    return waiting;
}

// Work that opens a loop of its own leaves what follows waiting for that loop to close.
void RunWaiting() {
    while (!NestedLoopOpen() && !Waiting().empty()) {
        WaitingWork next = std::move(Waiting().front());
        // Taken out before it runs, because the work may itself add to the list.
        Waiting().erase(Waiting().begin());
        if (next.context != nullptr) next.work();
    }
}

}  // namespace

CNestedLoop::CNestedLoop()
    : onUiThread_(QCoreApplication::instance() != nullptr &&
                  QThread::currentThread() == QCoreApplication::instance()->thread()) {
    if (onUiThread_) ++openLoops;
}

CNestedLoop::~CNestedLoop() {
    // Guards of other threads leave here before the count is touched.
    if (!onUiThread_ || --openLoops > 0 || Waiting().empty() || QCoreApplication::instance() == nullptr)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunWaiting, Qt::QueuedConnection);
}

bool NestedLoopOpen() {
    return openLoops > 0;
}

void WhenNoNestedLoop(QObject* context, std::function<void()> work) {
    // Work already waiting keeps its turn: new work goes behind it even when no loop is open.
    if (!NestedLoopOpen() && Waiting().empty()) {
        work();
        return;
    }
    Waiting().push_back({context, std::move(work)});
}
