#pragma once

// Controls of dialogs and pages keep the numeric ids the code refers to them by.

class QWidget;

void SetControlId(QWidget* control, int id);
// The control id of a widget; 0 when it has none.
int ControlId(const QWidget* control);
// The first descendant of the dialog with the id; null when none (and for id 0).
QWidget* FindControl(const QWidget* dialog, int id);
