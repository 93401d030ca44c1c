/*
 * Lets the user pick one of two options for opening or closing a transaction, on a shared form of
 * two radio buttons. Loading takes the specification from the current action and passes its
 * setting to ShowChoice, which sets the buttons and remembers what it showed. A click only reports
 * the document as modified; the specification is written in SaveAction, and only when the buttons
 * differ from the remembered choice. LoadAction must therefore run before SaveAction, which does
 * nothing without a specification of the expected type.
 */
#include "actions/TransactionActionWindows.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "model/specs/TransactionSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ApplicationServices.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr ResourceId kBeginTransForm = 420;
constexpr ResourceId kEndTransForm = 421;
constexpr int kFirstChoice = 0;
constexpr int kSecondChoice = 1;
constexpr int kNoChoice = -1;

// The group must already have a layout, since the button is added to it. The group is the button's
// parent and deletes it.
QRadioButton* MakeRadioButton(QGroupBox* group, int id, const QString& text) {
    auto* button = new QRadioButton(text, group);
    SetControlId(button, id);
    group->layout()->addWidget(button);
    return button;
}

}  // namespace

CTwoChoiceActionWindow::CTwoChoiceActionWindow(ResourceId formId, const QString& title, int firstId,
                                               const QString& first, int secondId, const QString& second,
                                               QWidget* parent)
    : CActionWindow(formId, parent), groupBox_(new QGroupBox(title, this)) {
    SetControlId(groupBox_, kGroupBox);
    // Installs itself as the group's layout, which MakeRadioButton needs in the next lines.
    new QVBoxLayout(groupBox_);
    first_ = MakeRadioButton(groupBox_, firstId, first);
    second_ = MakeRadioButton(groupBox_, secondId, second);
    // Qt emits clicked for the user's clicks but not for setChecked, so ShowChoice can load an
    // action without marking the document modified.
    for (QRadioButton* button : {first_.data(), second_.data()})
        connect(button, &QRadioButton::clicked, this, [this] { SendToParents(this, WM_DOC_MODIFIED, 0, 0); });
    const int margin = IsLargeFontMode() ? 11 : 9;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(groupBox_);
    layout->addStretch();
}

void CTwoChoiceActionWindow::ShowChoice(int choice) {
    // Exclusive buttons refuse to uncheck the checked one, which "neither" needs.
    for (QRadioButton* button : {first_.data(), second_.data()}) button->setAutoExclusive(false);
    first_->setChecked(choice == kFirstChoice);
    second_->setChecked(choice == kSecondChoice);
    // Exclusivity comes back only after both buttons are set, so from then on a click on one
    // unchecks the other.
    for (QRadioButton* button : {first_.data(), second_.data()}) button->setAutoExclusive(true);
    shownChoice_ = choice;
}

// Compares each button with the state ShowChoice gave it. After kNoChoice both were unchecked, so
// a click on the second gives true against false and counts as a change, while two untouched
// buttons do not.
bool CTwoChoiceActionWindow::ChoiceChanged() const {
    return first_->isChecked() != (shownChoice_ == kFirstChoice) ||
           second_->isChecked() != (shownChoice_ == kSecondChoice);
}

// The QPointers turn null when Qt deletes the buttons, so a late save can notice that there is
// nothing left to read.
bool CTwoChoiceActionWindow::HasControls() const {
    return first_ && second_;
}

bool CTwoChoiceActionWindow::IsFirstChecked() const {
    return first_->isChecked();
}

void CTwoChoiceActionWindow::EnableControls() {
    // The list type is spelled out because the pointers are of different classes, from which no
    // common element type can be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{groupBox_, first_.data(), second_.data()})
        control->setEnabled(IsEditable());
}

CBeginTransActionWindow::CBeginTransActionWindow(QWidget* parent)
    : CTwoChoiceActionWindow(kBeginTransForm, QStringLiteral("Isolation Level"), kReadUncommittedButton,
                             QStringLiteral("Read &uncommitted "), kReadWriteExclusiveButton,
                             QStringLiteral("Read/Write &exclusive"), parent) {}

void CBeginTransActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({202, 110}, {kUnset, kUnset}, {202, 110});
    CActionWindow::OnInitialUpdate();
}

void CBeginTransActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    // Null without an action or when its specification is of another type; SaveAction then stores
    // nothing.
    specification_ = action ? dynamic_cast<TTransOpenSpecification*>(action->GetSpecification()) : nullptr;
    if (!specification_) return;
    switch (specification_->GetIsolationLevel()) {
        case TTransOpenSpecification::kReadUncommitted:
            ShowChoice(kFirstChoice);
            break;
        case TTransOpenSpecification::kReadWriteExclusive:
            ShowChoice(kSecondChoice);
            break;
        // Any other stored level checks neither button, and survives saving until the user clicks
        // one.
        default:
            ShowChoice(kNoChoice);
    }
    CText name;
    specification_->GetDataSourceName(name);
    // The action is not null here, because the specification came from it. One that already names
    // a data source keeps it.
    if (name.IsEmpty()) action->PickDataSource(true, {});
}

int32_t CBeginTransActionWindow::SaveAction() {
    if (!specification_ || !HasControls() || !ChoiceChanged()) return 0;
    // The user cannot uncheck an exclusive button by clicking it, so after a change one of the two
    // is checked, and "not the first" means the second.
    specification_->SetIsolationLevel(IsFirstChecked() ? TTransOpenSpecification::kReadUncommitted
                                                       : TTransOpenSpecification::kReadWriteExclusive);
    return 0;
}

CEndTransActionWindow::CEndTransActionWindow(QWidget* parent)
    : CTwoChoiceActionWindow(kEndTransForm, QStringLiteral("End transaction using"), kCommitButton,
                             QStringLiteral("&Commit"), kRollbackButton, QStringLiteral("&Rollback"),
                             parent) {}

void CEndTransActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({208, 116}, {kUnset, kUnset}, {208, 116});
    CActionWindow::OnInitialUpdate();
}

void CEndTransActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    specification_ = action ? dynamic_cast<TTransCloseSpecification*>(action->GetSpecification()) : nullptr;
    if (!specification_) return;
    ShowChoice(specification_->IsCommit() ? kFirstChoice : kSecondChoice);
}

int32_t CEndTransActionWindow::SaveAction() {
    if (!specification_ || !HasControls()) return 0;
    const bool commit = IsFirstChecked();
    if (ChoiceChanged())
        specification_->SetEndAction(commit ? TTransCloseSpecification::kCommit
                                            : TTransCloseSpecification::kRollback);
    CActionItem* action = GetActionItem();
    // Runs on each save that gets this far, even with the choice unchanged, so the tree's image
    // follows the buttons. An action without a node, or a window without a tree, has no image to
    // set.
    if (action && action->GetTreeNode() && GetActionTree())
        GetActionTree()->SetEndTransactionImage(action->GetTreeNode(), commit);
    return 0;
}
