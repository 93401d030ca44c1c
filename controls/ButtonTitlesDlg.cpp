/*
 * Lets the user retitle up to three form buttons, one row of label and edit field per button. The
 * constructor builds the three rows and hides the last one. The caller fills the buttons list
 * before the first show, which copies labels and titles into the rows, and accept writes the
 * titles back through the same pointers. The listed buttons must therefore stay alive until the
 * dialog closes.
 */
#include "controls/ButtonTitlesDlg.h"

#include "controls/resources/ControlIds.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"
#include "shell/services/BuilderServices.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The row's index is also the index into the buttons list, so the table's order must match the
// order in which callers list their buttons.
struct TitleRow {
    int labelId;
    const char* label;
    int editId;
};

// Save, Reset Values and Delete; the Delete pair stays hidden unless a third button is listed.
constexpr TitleRow kRows[CButtonTitlesDlg::kButtonCount] = {
    {1301, "&Save:", 1284},
    {1302, "&Reset Values:", 1286},
    {1303, "&Delete:", 1288},
};

}  // namespace

CButtonTitlesDlg::CButtonTitlesDlg(int32_t okEnabled, QWidget* parent)
    : QDialog(parent), okEnabled_(okEnabled) {
    const DialogInfo* info = Resources::Instance().Dialog(ControlIds::IDD_BUTTON_TITLES);
    setWindowTitle(info ? info->caption : QString());
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    for (int row = 0; row < kButtonCount; ++row) {
        labels_[row] = new QLabel(QString::fromUtf8(kRows[row].label), this);
        labels_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetControlId(labels_[row], kRows[row].labelId);
        titles_[row] = new QLineEdit(this);
        SetControlId(titles_[row], kRows[row].editId);
        // The buddy makes the label's & shortcut move the focus to its edit field.
        labels_[row]->setBuddy(titles_[row]);
        fields->addWidget(labels_[row], row, 0);
        fields->addWidget(titles_[row], row, 1);
    }
    labels_[2]->hide();
    titles_[2]->hide();
    layout->addLayout(fields);

    ok_ = AddOkCancelButtons(this, layout);
}

int CButtonTitlesDlg::ListedButtons() const {
    // Entries beyond the third are ignored, which keeps the row loops inside the label and title
    // arrays.
    return std::min(int(buttons.size()), kButtonCount);
}

void CButtonTitlesDlg::OnInitDialog() {
    initialized_ = true;
    for (int row = 0; row < ListedButtons(); ++row) {
        labels_[row]->setText(buttons[row]->GetLabelText());
        labels_[row]->show();
        titles_[row]->setText(buttons[row]->GetTitleText());
        titles_[row]->show();
    }
    ok_->setEnabled(okEnabled_ != 0);
}

void CButtonTitlesDlg::showEvent(QShowEvent* event) {
    // Filling happens once, so hiding and showing the dialog again keeps what the user typed.
    if (!initialized_) OnInitDialog();
    SayWhenTypingIsCut(this);
    QDialog::showEvent(event);
}

void CButtonTitlesDlg::accept() {
    for (int row = 0; row < ListedButtons(); ++row) {
        const QString title = titles_[row]->text();
        if (!title.isEmpty()) buttons[row]->SetTitleText(title);
    }
    QDialog::accept();
}
