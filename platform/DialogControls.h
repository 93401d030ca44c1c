#pragma once

// Controls of dialogs and pages keep the numeric ids the code refers to them by.

class QBoxLayout;
class QDialog;
class QPushButton;
class QWidget;

void SetControlId(QWidget* control, int id);
// The control id of a widget; 0 when it has none.
int ControlId(const QWidget* control);
// The first descendant of the dialog with the id; null when none (and for id 0).
QWidget* FindControl(const QWidget* dialog, int id);
// Adds OK (the default button, id 1) and Cancel (id 2) to the layout, wired to the dialog's accept and
// reject; returns the OK button.
QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout);
