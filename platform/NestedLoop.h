#pragma once

// Questions, dialogs, choosers, popup menus and waits run a nested event loop, and that loop runs everything
// that waits while the handler that opened it waits to go on with its window. Work that closes or replaces
// windows (a reload offered, a posted close) therefore waits until the last nested loop has closed.

#include <functional>

class QObject;

// A nested loop is open while one of these lives on the UI thread (other threads run no event loop of the
// UI's).
class CNestedLoop {
  public:
    CNestedLoop();
    ~CNestedLoop();
    CNestedLoop(const CNestedLoop&) = delete;
    CNestedLoop& operator=(const CNestedLoop&) = delete;

  private:
    const bool onUiThread_;
};

bool NestedLoopOpen();

// Runs the work at once when no nested loop is open; otherwise once the last one has closed and the handler
// that opened it has returned. Work whose context has gone by then is dropped.
void WhenNoNestedLoop(QObject* context, std::function<void()> work);
