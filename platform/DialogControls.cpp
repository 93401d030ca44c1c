/*
 * Tags widgets with numeric ids held in a dynamic property, and finds them again by searching a
 * dialog's descendants. AddOkCancelButtons uses the same ids for the buttons it makes, so
 * FindControl can find them once the box belongs to the dialog.
 */
#include "platform/DialogControls.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr char kProperty[] = "vessaControlId";

}  // namespace

void SetControlId(QWidget* control, int id) {
    control->setProperty(kProperty, id);
}

int ControlId(const QWidget* control) {
    // A widget that was never tagged has an invalid property value, which toInt turns into 0; that
    // is why 0 cannot serve as an id to search for.
    return control ? control->property(kProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* dialog, int id) {
    if (!dialog || id == 0) return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>())
        if (ControlId(child) == id) return child;
    return nullptr;
}

QPushButton* AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout) {
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    SetControlId(ok, 1);
    SetControlId(box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), 2);
    layout->addWidget(box);
    // The box turns a click into accepted or rejected by the button's role, so the roles given
    // above decide which slot runs.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return ok;
}
