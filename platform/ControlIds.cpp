/*
 * Stores a control's id as a dynamic property of the widget itself, so FindControl needs no table
 * and searches the dialog's descendants, nested ones included.
 */
#include "platform/ControlIds.h"

#include <QWidget>

namespace {

constexpr char kProperty[] = "vessaControlId";

}  // namespace

void SetControlId(QWidget* control, int id) {
    control->setProperty(kProperty, id);
}

int ControlId(const QWidget* control) {
    return control ? control->property(kProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* dialog, int id) {
    if (!dialog || id == 0) return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (ControlId(child) == id) return child;
    return nullptr;
}
