/*
 * Edits one string in a dialog with a multi-line field. The string is set before the dialog is
 * shown, copied into the field at the first show, and read back into text_ after each change,
 * which also switches OK.
 */
#include "controls/CustomColumnTextDlg.h"

#include "controls/SmartEdit.h"
#include "controls/resources/ControlIds.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTextFieldId = 1287;

}  // namespace

CCustomColumnTextDlg::CCustomColumnTextDlg(QWidget* parent)
    : QDialog(parent), textField_(new QPlainTextEdit(this)) {
    const DialogInfo* info = Resources::Instance().Dialog(ControlIds::IDD_CUSTOM_COLUMN_TEXT);
    setWindowTitle(info ? info->caption : QString());
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Custom Column &Text:"), this);
    label->setBuddy(textField_);
    layout->addWidget(label);
    SetControlId(textField_, kTextFieldId);
    // Tab moves the focus on instead of entering a tab character into the text.
    textField_->setTabChangesFocus(true);
    new CSmartEdit(textField_);
    layout->addWidget(textField_);

    ok_ = AddOkCancelButtons(this, layout);
    connect(textField_, &QPlainTextEdit::textChanged, this, [this] { OnChangeText(); });
}

void CCustomColumnTextDlg::OnInitDialog() {
    initialized_ = true;
    ok_->setEnabled(!text_.isEmpty());
    textField_->setPlainText(text_);
}

void CCustomColumnTextDlg::showEvent(QShowEvent* event) {
    // The field is filled at the first show only, so showing the dialog again keeps what was
    // typed.
    if (!initialized_) OnInitDialog();
    SayWhenTypingIsCut(this);
    QDialog::showEvent(event);
}

void CCustomColumnTextDlg::OnChangeText() {
    text_ = textField_->toPlainText();
    ok_->setEnabled(!text_.isEmpty());
}
