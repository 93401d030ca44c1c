#pragma once

// Answers the Insert Meta Tag dialog once it runs: a form argument named, then Insert pressed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "controls/VariablesWindow.h"
#include "platform/DialogControls.h"

inline void AnswerMetaTagDialog(const QString& argument) {
    QMetaObject::invokeMethod(
        qApp,
        [argument] {
            auto* dialog = dynamic_cast<CVariablesWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            static_cast<QLineEdit*>(FindControl(dialog, 1615))->setText(argument);
            dialog->OnOK();
        },
        Qt::QueuedConnection);
}
