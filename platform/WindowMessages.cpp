/*
 * Delivers numbered messages either by a direct call or through Qt's event queue. A posted message
 * becomes a custom event, which a filter on the application object catches and turns back into a
 * direct call, so both ways end in SendWindowMessage. The walks up the parent chain read the main
 * window set here to know where to stop.
 */
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

QPointer<QWidget> mainWindow;

const QEvent::Type kWindowMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
  public:
    WindowMessageEvent(uint32_t message, WPARAM wParam, LPARAM lParam)
        : QEvent(kWindowMessageEvent), message(message), wParam(wParam), lParam(lParam) {}
    const uint32_t message;
    const WPARAM wParam;
    const LPARAM lParam;
};

// Takes posted messages out of the event stream of every object and hands them to the receiver's handler.
class PostedMessageDispatcher : public QObject {
  public:
    static void Install() {
        static PostedMessageDispatcher* dispatcher = nullptr;
        // Without an application there is nothing to filter yet; a later post tries again.
        if (dispatcher || !QCoreApplication::instance()) return;
        dispatcher = new PostedMessageDispatcher;
        dispatcher->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(dispatcher);
        // The dispatcher dies with the application as its child, so the pointer is cleared for a
        // next one.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { dispatcher = nullptr; });
    }

  protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != kWindowMessageEvent) return false;
        auto* posted = static_cast<WindowMessageEvent*>(event);
        SendWindowMessage(receiver, posted->message, posted->wParam, posted->lParam);
        return true;
    }
};

}  // namespace

void SetMainWindow(QWidget* window) {
    mainWindow = window;
}

QWidget* MainWindow() {
    return mainWindow;
}

LRESULT SendWindowMessage(QObject* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    auto* handler = dynamic_cast<IMessageHandler*>(window);
    LRESULT answer = 0;
    // A handler may have written an answer before refusing; left in place, a 1 would stop
    // SendToParents.
    if (handler && !handler->OnWindowMessage(message, wParam, lParam, answer)) answer = 0;
    return answer;
}

void PostWindowMessage(QObject* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!window) return;
    PostedMessageDispatcher::Install();
    QCoreApplication::postEvent(window, new WindowMessageEvent(message, wParam, lParam));
}

LRESULT SendToParents(QWidget* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    for (QWidget* current = window; current; current = current->parentWidget()) {
        LRESULT answer = SendWindowMessage(current, message, wParam, lParam);
        if (answer == 1 || current == mainWindow) return answer;
    }
    return 0;
}

void PostToParents(QWidget* window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    for (QWidget* current = window; current; current = current->parentWidget()) {
        // Each receiver needs an event of its own, because the queue deletes an event after
        // delivery.
        PostWindowMessage(current, message, wParam, lParam);
        if (current == mainWindow) return;
    }
}
