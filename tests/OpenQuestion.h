#pragma once

// While a question is open its event loop runs everything that waits, deferred deletions included. An
// answer given after this call finds what a real user's answer finds.

#include <QCoreApplication>
#include <QEvent>

inline void RunEventsWhileAsking() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
