#include "shell/AboutDialog.h"

#include "platform/Resources.h"
#include "shell/resources/AppIds.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : CPictureDialog(parent) {
    const DialogInfo* info = Resources::Instance().Dialog(AppIds::IDD_ABOUT);
    setWindowTitle(info ? info->caption : QString());
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->adjustSize();
    ok->move(width() - ok->width() - 9, height() - ok->height() - 9);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
