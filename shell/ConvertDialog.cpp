#include "shell/ConvertDialog.h"

#include "platform/Resources.h"
#include "shell/resources/AppIds.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kApplyToAllId = 1648;

}  // namespace

CConvertDlg::CConvertDlg(int fileCount, QWidget* parent)
    : QDialog(parent), applyToAll_(new QCheckBox(QStringLiteral("&Apply to all"), this)) {
    const DialogInfo* info = Resources::Instance().Dialog(AppIds::IDD_CONVERT);
    setWindowTitle(info ? info->caption : QString());
    auto* layout = new QVBoxLayout(this);
    auto* question =
        new QLabel(QStringLiteral("This is a Vessa 2.x query document. Do you want Vessa Editor to "
                                  "create a new 3.0 application file with the same functionality?"),
                   this);
    question->setWordWrap(true);
    layout->addWidget(question);
    applyToAll_->setObjectName(QString::number(kApplyToAllId));
    applyToAll_->setEnabled(fileCount > 1);
    layout->addWidget(applyToAll_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CConvertDlg::ApplyToAll() const {
    return applyToAll_->isChecked();
}
