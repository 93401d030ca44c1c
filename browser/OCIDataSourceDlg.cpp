/*
 * Builds the two-field Oracle form in code and keeps its OK button in step with the text. Each
 * edit in either field leads to UpdateOk, which exec and accept also call, so the rule for a
 * complete form sits in one place. Callers set values before running the dialog and read them back
 * after it is accepted.
 */
#include "browser/OCIDataSourceDlg.h"

#include "browser/resources/BrowserIds.h"
#include "platform/DialogControls.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrowserIds;

namespace {
// QLineEdit applies the limit to text set by code too: a 300-character string given to
// SetConnectString is cut to its first 255.
constexpr int kConnectStringLimit = 255;
}

COCIDataSourceDlg::COCIDataSourceDlg(QWidget* parent)
    : QDialog(parent), name_(new QLineEdit), connectString_(new QLineEdit) {
    if (const DialogInfo* info = Resources::Instance().Dialog(IDD_OCI_DATA_SOURCE))
        setWindowTitle(info->caption);
    SetControlId(name_, 1393);
    SetControlId(connectString_, 1326);
    connectString_->setMaxLength(kConnectStringLimit);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Data Source &Name:"), name_);
    form->addRow(QStringLiteral("SQL Connect &String:"), connectString_);
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(name_, &QLineEdit::textChanged, this, &COCIDataSourceDlg::UpdateOk);
    connect(connectString_, &QLineEdit::textChanged, this, &COCIDataSourceDlg::UpdateOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    UpdateOk();
}

void COCIDataSourceDlg::SetDataSourceName(const QString& name) {
    name_->setText(name);
}

void COCIDataSourceDlg::SetConnectString(const QString& connectString) {
    connectString_->setText(connectString);
}

QString COCIDataSourceDlg::GetDataSourceName() const {
    return name_->text();
}

QString COCIDataSourceDlg::GetConnectString() const {
    return connectString_->text();
}

// The name is filled in only if still empty, so one set for editing survives. A new definition
// starts with a name but no connect string, and OK stays disabled until one is typed.
int COCIDataSourceDlg::exec() {
    if (name_->text().isEmpty()) name_->setText(LoadResourceString(IDS_UNTITLED_NAME));
    UpdateOk();
    return QDialog::exec();
}

// Plain emptiness is the test, so spaces count as content.
void COCIDataSourceDlg::UpdateOk() {
    ok_->setEnabled(!name_->text().isEmpty() && !connectString_->text().isEmpty());
}

void COCIDataSourceDlg::accept() {
    UpdateOk();
    if (ok_->isEnabled()) QDialog::accept();
}
