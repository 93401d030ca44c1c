/*
 * Watches Show and Hide events of popups and modal windows: Show records which window was active,
 * and Hide takes that record out and reactivates the window later. It sees only objects it is
 * installed on as an event filter.
 */
#include "platform/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool Interrupts(const QWidget& window) {
    return window.isWindow() && (window.windowType() == Qt::Popup || window.isModal());
}

}  // namespace

FocusReturn::FocusReturn(QObject* parent) : QObject(parent) {}

bool FocusReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (window == nullptr || !Interrupts(*window)) return false;
    if (event->type() == QEvent::Show) {
        QWidget* active = QApplication::activeWindow();
        if (active != nullptr && active != window) interrupted_.insert(window, active);
        return false;
    }
    // Taking the entry removes it, so the next Show starts afresh.
    const QPointer<QWidget> previous = interrupted_.take(window);
    if (previous.isNull()) return false;
    // After the closing window has let go of the activation.
    QTimer::singleShot(0, previous.data(), [previous] {
        // Checked when the timer fires, as another popup may have opened meanwhile.
        if (previous && previous->isVisible() && QApplication::activeWindow() != previous &&
            QApplication::activePopupWidget() == nullptr)
            previous->activateWindow();
    });
    return false;
}
