#include "browser/DataSourceLoginDlg.h"

#include "browser/DataSourceInfo.h"
#include "browser/PaneFeedback.h"
#include "browser/resources/BrowserIds.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace BrowserIds;

CDataSourceLoginDlg::CDataSourceLoginDlg(QWidget* parent)
    : QDialog(parent),
      user_(new QLineEdit),
      password_(new QLineEdit),
      remember_(new QCheckBox(QStringLiteral("&Remember username and password"))) {
    if (const DialogInfo* info = Resources::Instance().Dialog(IDD_DATA_SOURCE_LOGIN))
        setWindowTitle(info->caption);
    SetControlId(user_, 1461);
    SetControlId(password_, 1462);
    SetControlId(remember_, 1463);
    password_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Connect as:")));
    form->addRow(QStringLiteral("&Username:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);
    form->addRow(remember_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CDataSourceLoginDlg::SetName(const QString& name) {
    name_ = name;
    if (!name.isEmpty()) setWindowTitle(name);
}

QString CDataSourceLoginDlg::UserName() const {
    return user_->text();
}

QString CDataSourceLoginDlg::Password() const {
    return password_->text();
}

bool CDataSourceLoginDlg::Remember() const {
    return remember_->isChecked();
}

void CDataSourceLoginDlg::accept() {
    int16_t status = -1;
    if (access_ != nullptr) {
        PaneFeedback feedback(LoadResourceString(IDS_CONNECTING));
        access_->SetLogin(UserName(), Password());
        status = access_->Open();
    }
    if (status == 0) {
        QDialog::accept();
        return;
    }
    ShowMessageBox(IDS_CANNOT_CONNECT, MB_OK | MB_ICONSTOP, {name_});
}
