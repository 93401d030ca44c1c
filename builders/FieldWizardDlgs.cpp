/*
 * Lets the user edit the options of one form field and writes them back only on OK. The
 * constructors build the controls; the first showEvent calls OnInitDialog, which fills them from
 * the target, limits the text edit to its record field's bytes and sets which controls are
 * enabled. Therefore target and fieldEncoding must be set before the dialog is shown. accept
 * checks the input before it touches the target, and with a null target it closes the dialog
 * without storing anything.
 */
#include "builders/FieldWizardDlgs.h"

#include "builders/FieldTextLimit.h"
#include "builders/resources/BuilderIds.h"
#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// accept casts width and height to int16_t after checking these ranges, so a wider range must
// still fit that type.
constexpr int16_t kMinHeight = 1;
constexpr int16_t kMaxHeight = 100;
constexpr int16_t kMinWidth = 1;
constexpr int16_t kMaxWidth = 500;

// Puts caption, edit and optional unit in columns 0 to 2; the buddy link makes the caption's
// shortcut key focus the edit.
QLineEdit* AddEditRow(QDialog* dialog, QGridLayout* grid, int row, const char* label, int id,
                      const char* unit = nullptr) {
    auto* caption = new QLabel(QString::fromUtf8(label), dialog);
    auto* edit = new QLineEdit(dialog);
    SetControlId(edit, id);
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    if (unit != nullptr) grid->addWidget(new QLabel(QString::fromUtf8(unit), dialog), row, 2);
    return edit;
}

}  // namespace

// ---- CValWizardDlg ----

CValWizardDlg::CValWizardDlg(int dialogId, QWidget* parent) : QDialog(parent) {
    const DialogInfo* info = Resources::Instance().Dialog(dialogId);
    setWindowTitle(info ? info->caption : QString());
    // Disabled edits stand out from the ones the user can type in.
    setStyleSheet(
        QStringLiteral("QLineEdit { background: white; }"
                       "QLineEdit:disabled { background: rgb(200, 200, 200); }"));
}

void CValWizardDlg::showEvent(QShowEvent* event) {
    // A dialog hidden and shown again must keep what the user typed, so the target is read only
    // the first time.
    if (!initialized_) {
        initialized_ = true;
        OnInitDialog();
    }
    SayWhenTypingIsCut(this);
    QDialog::showEvent(event);
}

// ---- CEditWizardDlg ----

CEditWizardDlg::CEditWizardDlg(QWidget* parent) : CValWizardDlg(BuilderIds::IDD_EDIT_WIZARD, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    defaultValue_ = AddEditRow(this, top, 0, "Default &Value:", 1276);
    // AddEditRow returns only the edit, so the caption is fetched from its cell, row 0 and column
    // 0, to be hidden along with the edit.
    defaultLabel_ = static_cast<QLabel*>(top->itemAtPosition(0, 0)->widget());
    layout->addLayout(top);

    auto* group = new QGroupBox(QStringLiteral("Text box"), this);
    auto* grid = new QGridLayout(group);
    maxLength_ = AddEditRow(this, grid, 0, "&Maximum Length:", 1212, "characters");
    width_ = AddEditRow(this, grid, 1, "&Width:", 1277, "characters");
    height_ = AddEditRow(this, grid, 2, "&Height:", 1278, "lines");
    scrolling_ = new QCheckBox(QStringLiteral("&Scrolling Field"), group);
    SetControlId(scrolling_, 1279);
    grid->addWidget(scrolling_, 3, 0, 1, 3);
    layout->addWidget(group);
    // clicked is not emitted by setChecked, so OnInitDialog calls OnScrollingClicked itself after
    // filling the box.
    connect(scrolling_, &QCheckBox::clicked, this, [this] { OnScrollingClicked(); });

    AddOkCancelButtons(this, layout);
}

void CEditWizardDlg::OnInitDialog() {
    if (target != nullptr) {
        width_->setText(QString::number(target->width));
        height_->setText(QString::number(target->height));
        maxLength_->setText(QString::number(target->maxLength));
        scrolling_->setChecked(target->scrolling != 0);
        defaultValue_->setText(target->defaultValue);
    }
    // Comes after the target's text is set, so a stored text that is too long is cut too. A hidden
    // default is still filled in and goes back to the target on OK.
    LimitEditToStoredBytes(defaultValue_, fieldEncoding);
    defaultLabel_->setVisible(!hideDefaultValue);
    defaultValue_->setVisible(!hideDefaultValue);
    OnScrollingClicked();
}

void CEditWizardDlg::OnScrollingClicked() {
    maxLength_->setEnabled(!scrolling_->isChecked());
    height_->setEnabled(scrolling_->isChecked());
}

void CEditWizardDlg::accept() {
    int32_t height = 0, width = 0, maxLength = 0;
    int scrolling = 0;
    QString defaultValue;
    DataExchange exchange(true);
    exchange.Int(height_, height, kMinHeight, kMaxHeight);
    exchange.Int(width_, width, kMinWidth, kMaxWidth);
    exchange.Int(maxLength_, maxLength);
    exchange.Check(scrolling_, scrolling);
    exchange.Text(defaultValue_, defaultValue);
    // The values were read into locals, so refused input leaves the target untouched.
    if (exchange.Failed()) return;
    if (target != nullptr) {
        target->width = int16_t(width);
        target->height = int16_t(height);
        target->maxLength = maxLength;
        target->scrolling = scrolling;
        target->defaultValue = defaultValue;
    }
    QDialog::accept();
}

// ---- CCheckboxWizardDlg ----

CCheckboxWizardDlg::CCheckboxWizardDlg(QWidget* parent)
    : CValWizardDlg(BuilderIds::IDD_CHECKBOX_WIZARD, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    checkedValue_ = AddEditRow(this, grid, 0, "Checked &Value:", 1280);
    layout->addLayout(grid);
    initiallyChecked_ = new QCheckBox(QStringLiteral("&Initially Checked"), this);
    SetControlId(initiallyChecked_, 1282);
    layout->addWidget(initiallyChecked_);
    ok_ = AddOkCancelButtons(this, layout);
    connect(checkedValue_, &QLineEdit::textChanged, this, [this] { OnValueChanged(); });
}

void CCheckboxWizardDlg::OnInitDialog() {
    if (target != nullptr) {
        checkedValue_->setText(target->checkedValue);
        initiallyChecked_->setChecked(target->initiallyChecked != 0);
    }
    LimitEditToStoredBytes(checkedValue_, fieldEncoding);
    // Setting an empty text in the still empty edit emits no textChanged, so the state of the OK
    // button is settled here.
    OnValueChanged();
}

void CCheckboxWizardDlg::OnValueChanged() {
    ok_->setEnabled(!checkedValue_->text().isEmpty());
}

void CCheckboxWizardDlg::accept() {
    // accept can be called without the OK button, so an empty value is refused here too.
    if (checkedValue_->text().isEmpty()) return;
    if (target != nullptr) {
        target->checkedValue = checkedValue_->text();
        target->initiallyChecked = initiallyChecked_->isChecked() ? 1 : 0;
    }
    QDialog::accept();
}
