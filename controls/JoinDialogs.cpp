/*
 * Two dialogs for queries whose tables lack joins: one asks whether to define a join for a table
 * now, later or not at all, the other lists the tables still to be joined. Both take their data
 * through setters before they are shown and put it into their widgets once, on the first show, so
 * data set after that does not appear. AskJoin and CNotJoinedTablesDlg::Show wrap this order of
 * create, fill and run, and AskJoin turns the outcome into a JoinAnswer.
 */
#include "controls/JoinDialogs.h"

#include "platform/OwnedDialog.h"
#include "controls/resources/ControlIds.h"
#include "platform/DialogControls.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

void SetCaption(QDialog* dialog, ResourceId id) {
    // A dialog id without a resource entry gives an empty title.
    const DialogInfo* info = Resources::Instance().Dialog(id);
    dialog->setWindowTitle(info ? info->caption : QString());
}

}  // namespace

CPromptJoinDlg::CPromptJoinDlg(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
    SetCaption(this, ControlIds::IDD_PROMPT_JOIN);
    auto* icon = new QLabel(this);
    SetControlId(icon, kIcon);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    SetControlId(text_, kText);
    text_->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* define = buttons->addButton(QStringLiteral("&Define"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* later = buttons->addButton(QStringLiteral("&Later"), QDialogButtonBox::ActionRole);
    SetControlId(define, 1);
    SetControlId(cancel, 2);
    SetControlId(later, kLaterButton);
    define->setDefault(true);
    connect(define, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(later, &QPushButton::clicked, this, [this] { OnLater(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void CPromptJoinDlg::OnInitDialog() {
    initialized_ = true;
    text_->setText(LoadResourceString(ControlIds::IDS_NO_JOIN_DEFINED).arg(tableName_));
}

void CPromptJoinDlg::setVisible(bool visible) {
    // Runs before the base call so that the label already holds its text when QDialog sizes and
    // shows the window. Hiding and showing again skips it.
    if (visible && !initialized_) OnInitDialog();
    QDialog::setVisible(visible);
}

// Closes with the same Accepted result as Define; later_ is the one thing that tells the two
// apart, so it is set before accept().
void CPromptJoinDlg::OnLater() {
    later_ = 1;
    accept();
}

JoinAnswer AskJoin(QWidget* window, const QString& table) {
    COwnedDialog<CPromptJoinDlg> prompt(window);
    prompt->SetTableName(table);
    const std::optional<int> result = prompt.Exec();
    if (!result) return JoinAnswer::WindowClosed;
    // Escape and the title bar's close button reject the dialog too, so they count as Cancel.
    // IsLater() has a meaning only past this check.
    if (*result != QDialog::Accepted) return JoinAnswer::Cancel;
    return prompt->IsLater() ? JoinAnswer::Later : JoinAnswer::Define;
}

CNotJoinedTablesDlg::CNotJoinedTablesDlg(QWidget* parent) : QDialog(parent), list_(new QListWidget(this)) {
    SetCaption(this, ControlIds::IDD_NOT_JOINED_TABLES);
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("The query you are creating cannot be performed. Additional joins are "
                                  "required for the following tables:"),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);
    SetControlId(list_, kTableList);
    // With sorting on before the items arrive, the names appear in order whatever order the caller
    // passes.
    list_->setSortingEnabled(true);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CNotJoinedTablesDlg::OnInitDialog() {
    initialized_ = true;
    list_->addItems(tableNames_);
}

void CNotJoinedTablesDlg::showEvent(QShowEvent* event) {
    // addItems appends, so without the flag a second show event would list each table twice.
    if (!initialized_) OnInitDialog();
    QDialog::showEvent(event);
}

void CNotJoinedTablesDlg::Show(const QStringList& names) {
    COwnedDialog<CNotJoinedTablesDlg> dialog(MainWindow());
    dialog->AddTables(names);
    dialog.Exec();
}
