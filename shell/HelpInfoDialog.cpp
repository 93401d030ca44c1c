/*
 * Stacks a read-only text, a check box and an OK/Cancel row; the tick is only reported through
 * Skip, not stored here.
 */
#include "shell/HelpInfoDialog.h"

#include "platform/DialogControls.h"
#include "platform/Resources.h"
#include "shell/resources/FrameCommandIds.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace FrameCommandIds;

CHelpInfoDialog::CHelpInfoDialog(const QString& pagePath, QWidget* parent)
    : QDialog(parent),
      text_(new QPlainTextEdit(this)),
      skip_(new QCheckBox(QStringLiteral("Don't show me this dialog again."), this)) {
    const DialogInfo* info = Resources::Instance().Dialog(IDD_HELP_INFO);
    // Without the dialog resource the title stays empty and the rest is still built.
    setWindowTitle(info ? info->caption : QString());
    auto* layout = new QVBoxLayout(this);
    text_->setReadOnly(true);
    // The path replaces the lowest-numbered place marker, such as %1.
    text_->setPlainText(LoadResourceString(IDS_HELP_INFO_TEXT).arg(pagePath));
    SetControlId(text_, IDC_HELP_INFO_TEXT);
    layout->addWidget(text_);
    SetControlId(skip_, IDC_HELP_INFO_SKIP);
    layout->addWidget(skip_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    AddOkCancelButtons(this, buttons);
    layout->addLayout(buttons);
}

// Tells the box's state whichever button closed the dialog, so a tick followed by Cancel still
// reads true.
bool CHelpInfoDialog::Skip() const {
    return skip_->isChecked();
}
