/*
 * Builds the About box on its picture dialog base, with a caption taken from the dialog resource
 * and one OK button that closes it as accepted.
 */
#include "shell/AboutDialog.h"

#include "platform/Resources.h"
#include "shell/resources/AppIds.h"

#include <QBoxLayout>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : CPictureDialog(parent) {
    const DialogInfo* info = Resources::Instance().Dialog(AppIds::IDD_ABOUT);
    // Without the dialog resource the title is empty and the box still opens.
    setWindowTitle(info ? info->caption : QString());
    // The dialog is the button's parent and deletes it.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    BottomRow()->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
