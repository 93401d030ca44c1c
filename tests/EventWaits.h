#pragma once

// The waits of the tests that run the event loop; like every wait of a test they have a deadline
// (ThreadWaits.h).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <chrono>

#include "ThreadWaits.h"

// What the window system does at once: focus, activation, showing.
inline constexpr std::chrono::milliseconds kEventWaitLimit = std::chrono::seconds(3);

// Lets the program handle its events until the condition holds or the limit has passed: whether it holds.
// Between events it sleeps, woken now and then to look at a condition that another thread changes.
template <typename Condition>
[[nodiscard]] bool WaitFor(Condition condition, std::chrono::milliseconds limit = kEventWaitLimit) {
    const QDeadlineTimer deadline(limit);
    QTimer wake;
    wake.start(10);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The same for a worker's answer, which arrives as an event.
template <typename Condition>
[[nodiscard]] bool ProcessEventsUntil(Condition condition) {
    return WaitFor(condition, kWorkWaitLimit);
}
