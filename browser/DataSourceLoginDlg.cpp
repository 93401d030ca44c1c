/*
 * Builds the login form and turns OK into a background connect: accept passes the typed login to
 * the access and starts Open on a worker, then OnConnectEnded closes the dialog or shows a notice
 * and leaves it open for another try. Cancel and destruction both go through AbandonConnect, which
 * lets the worker finish and close what it opened.
 */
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
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrowserIds;

CDataSourceLoginDlg::CDataSourceLoginDlg(QWidget* parent)
    : QDialog(parent),
      user_(new QLineEdit),
      password_(new QLineEdit),
      remember_(new QCheckBox(QStringLiteral("&Remember username and password"))),
      status_(new QLabel) {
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
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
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
    // A second OK during a connect would change the login in use and replace the flag its answer
    // is read from.
    if (IsConnecting()) return;
    if (access_ == nullptr) return OnConnectEnded(false);
    access_->SetLogin(UserName(), Password());
    // Each attempt gets its own flag, shared with the worker so that it stays valid if the dialog
    // goes first.
    opened_ = std::make_shared<bool>(false);
    ShowConnecting(true);
    connect_.Start([access = access_,
                    opened = opened_](CStopFlag& stop) { stop.Run([&] { *opened = access->Open() == 0; }); },
                   [this] { OnConnectEnded(*opened_); });
}

CDataSourceLoginDlg::~CDataSourceLoginDlg() {
    AbandonConnect();
}

void CDataSourceLoginDlg::reject() {
    AbandonConnect();
    QDialog::reject();
}

void CDataSourceLoginDlg::AbandonConnect() {
    // After an accepted login no connect is running, so destroying the dialog leaves the data
    // source open for the caller.
    if (!IsConnecting()) return;
    ShowConnecting(false);
    connect_.Abandon([access = access_, opened = opened_] {
        if (*opened) access->Close();
    });
}

void CDataSourceLoginDlg::OnConnectEnded(bool opened) {
    ShowConnecting(false);
    // Calls the base class directly, as the override would start another connect.
    if (opened) return QDialog::accept();
    NoticeFor(this, IDS_CANNOT_CONNECT, MB_ICONSTOP, {name_});
}

// The main window's status bar says so as well, as for every connect of the pane.
void CDataSourceLoginDlg::ShowConnecting(bool connecting) {
    const QString text = LoadResourceString(connecting ? IDS_CONNECTING : IDS_READY);
    // The dialog's own label is blank when idle, while the pane's status goes back to the ready
    // text.
    status_->setText(connecting ? text : QString());
    ok_->setEnabled(!connecting);
    ShowPaneStatus(text);
}
