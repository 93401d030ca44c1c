#pragma once

// While a question is open its event loop runs everything that waits, deferred deletions included. An
// answer given after this call finds what a real user's answer finds.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

inline void RunEventsWhileAsking() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes a window once the next modal dialog is open, as a user closing it from elsewhere would, and runs
// what the closing leaves behind; a dialog still open then is accepted, as the user pressing OK would. The
// test fails when no dialog opens.
inline void CloseWhileModal(std::function<void()> close, int tries = 1000) {
    QMetaObject::invokeMethod(
        qApp,
        [close = std::move(close), tries]() mutable {
            if (QApplication::activeModalWidget() == nullptr) {
                if (tries > 0) return CloseWhileModal(std::move(close), tries - 1);
                ADD_FAILURE() << "no dialog opened";
                return;
            }
            close();
            RunEventsWhileAsking();
            if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->accept();
        },
        Qt::QueuedConnection);
}

// Closes window once the next modal dialog is open; closedWithWindow tells whether the dialog went with it.
inline void CloseWindowUnderNextDialog(const QPointer<QWidget>& window, bool& closedWithWindow) {
    CloseWhileModal([window, &closedWithWindow] {
        const QPointer<QWidget> dialog = QApplication::activeModalWidget();
        if (window) window->close();
        RunEventsWhileAsking();
        closedWithWindow = dialog.isNull();
    });
}

// Hands the next popup menu to act once it is open; the test fails when no menu opens.
inline void WhenNextMenuOpens(std::function<void(QMenu&)> act, int tries = 1000) {
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act), tries]() mutable {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                if (tries > 0) return WhenNextMenuOpens(std::move(act), tries - 1);
                ADD_FAILURE() << "no menu opened";
                return;
            }
            act(*menu);
        },
        Qt::QueuedConnection);
}

// Chooses the entry that carries the command in the next popup menu once it is open, with the keyboard as a
// user would. The test fails when no menu opens or the menu has no such entry enabled.
inline void ChooseInNextMenu(uint32_t command) {
    WhenNextMenuOpens([command](QMenu& menu) {
        for (QAction* action : menu.actions()) {
            if (action->data().toUInt() != command) continue;
            if (!action->isEnabled()) break;
            menu.setActiveAction(action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &enter);
            return;
        }
        ADD_FAILURE() << "the menu has no enabled entry for command " << command;
        menu.close();
    });
}
