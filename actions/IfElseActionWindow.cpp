/*
 * Switches an action between If, Else If and Else and edits the condition of the first two, with
 * the grid and expression handling inherited from the condition window. A choice in the kind list
 * changes the form at once, but the action item gets its new type, specification and containers
 * only in SaveAction. The overrides for the stored condition look up the item's current
 * specification at each call, so they follow such a replacement. Loading sets the kind first, then
 * the condition, then the layout, and only then applies the kind.
 */
#include "actions/IfElseActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"
#include "model/ContainerSpecification.h"
#include "model/specs/IfSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace {

constexpr ResourceId kIfElseForm = 431;
constexpr int32_t kBranchContainers = 2;

// Indexed by the kind, so the entries must keep the order of the Kind enum. There is none for
// Else, and ApplyActionKind must not look one up.
struct KindLabels {
    const char* condition;
    const char* expression;
};
// The labels of If and Else If; an Else leaves them as they are.
const KindLabels kKindLabels[] = {
    {"&If the following evaluate to true...", "If the following e&xpression evaluates to true..."},
    {"Else &if the following evaluate to true...", "Else if the following e&xpression evaluates to true..."},
};

// Depends on the three action types being consecutive and in the order of the list; LoadAction
// does the reverse subtraction.
int32_t TypeOfKind(int kind) {
    return action_type::kIf + kind;
}

}  // namespace

CIfElseActionWindow::CIfElseActionWindow(QWidget* parent)
    : CConditionActionWindow(kIfElseForm,
                             {kConditionLabel, kGrid, kViewButton, kExpressionLabel, kExpressionEdit},
                             QStringLiteral("&If the following evaluates to true..."),
                             QStringLiteral("If the following e&xpression evaluates to true..."), parent),
      actionLabel_(new QLabel(QStringLiteral("A&ction:"), this)),
      kindList_(new QComboBox(this)) {
    SetControlId(actionLabel_, kActionLabel);
    SetControlId(kindList_, kKindList);
    actionLabel_->setBuddy(kindList_);
    kindList_->addItems({QStringLiteral("If"), QStringLiteral("Else if"), QStringLiteral("Else")});
    for (QWidget* control : std::initializer_list<QWidget*>{actionLabel_, kindList_})
        control->resize(control->sizeHint());
    // Connected after the entries are added, so filling the list does not run the handler.
    connect(kindList_, &QComboBox::currentIndexChanged, this, [this] {
        ApplyActionKind();
        if (IsEditable()) NotifyActionChanged();
    });
}

void CIfElseActionWindow::OnInitialUpdate() {
    CConditionActionWindow::OnInitialUpdate();
    const QSignalBlocker quiet(kindList_.data());
    kindList_->setCurrentIndex(kIfKind);
}

QSize CIfElseActionWindow::InitialFrameSize() const {
    return {470, 220};
}

QSize CIfElseActionWindow::MinimumFrameSize(bool advanced) const {
    if (IsLargeFontMode()) return {450, advanced ? 444 : 275};
    return {360, advanced ? 340 : 220};
}

// The added 6 or 5 is the same spacing that LayOut leaves below the list, so the two must change
// together.
int CIfElseActionWindow::HeadRowHeight() const {
    return kindList_ ? kindList_->height() + (IsLargeFontMode() ? 6 : 5) : 0;
}

TIfSpecification* CIfElseActionWindow::Condition() const {
    CActionItem* item = GetActionItem();
    return item ? dynamic_cast<TIfSpecification*>(item->GetSpecification()) : nullptr;
}

// The pointer leads into the specification the item has now; do not keep it across
// ReplaceSpecification.
CText* CIfElseActionWindow::StoredConditionText() {
    TIfSpecification* condition = Condition();
    return condition ? &condition->ConditionText() : nullptr;
}

void CIfElseActionWindow::ReadStoredRows(TExpressionInfoArray& rows) const {
    if (TIfSpecification* condition = Condition()) condition->GetConditionRows(rows);
}

void CIfElseActionWindow::WriteStoredRows(const TExpressionInfoArray& rows) {
    if (TIfSpecification* condition = Condition()) condition->SetConditionRows(&rows);
}

// The list decides, not the stored type, so the answer changes as soon as the user picks a kind
// and before anything is saved.
bool CIfElseActionWindow::HasCondition() const {
    return kindList_ && kindList_->currentIndex() != kElseKind;
}

void CIfElseActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    if (!action) return;
    // Reverse of TypeOfKind: the If type gives 0, the Else type 2. Other action types leave the
    // form as it is.
    const int kind = action->GetType() - action_type::kIf;
    if (kind < kIfKind || kind > kElseKind) return;
    {
        // The handler would apply the kind and report a change before the condition is loaded.
        const QSignalBlocker quiet(kindList_.data());
        kindList_->setCurrentIndex(kind);
    }
    if (!action->GetSpecification()) return;
    // Keeps ApplyActionKind below from treating the load as a return from Else, which would reload
    // the grid or add a row and could put an earlier saved expression over the one just loaded.
    if (kind != kElseKind) rowsHidden_ = false;
    const bool blankRowDue = LoadCondition();
    LayOut();
    ApplyActionKind();
    // The blank row waits until the grid is laid out and the kind is applied.
    if (blankRowDue) AppendBlankRow();
    KeepShownCondition();
}

int32_t CIfElseActionWindow::SaveAction() {
    CActionItem* item = GetActionItem();
    if (!item || !item->GetSpecification() || !kindList_ || kindList_->currentIndex() < 0) return 0;
    const int32_t type = TypeOfKind(kindList_->currentIndex());
    // Compared before the replacement, which changes the item's type. StoreCondition runs
    // afterwards, so the condition goes into the new specification.
    const bool replaced = type != item->GetType();
    if (replaced) ReplaceSpecification(item, type);
    if (type != action_type::kElse) StoreCondition(replaced);
    return 0;
}

void CIfElseActionWindow::ReplaceSpecification(CActionItem* item, int32_t type) {
    // The containers are adjusted last, because AdjustContainers reads both the new type and the
    // document of the new specification.
    TQuerySpecification* replacement = NewSpecificationForType(type);
    item->SetType(type);
    ReplaceItemSpecification(replacement);
    if (GetActionTree() && item->GetTreeNode()) GetActionTree()->SetTypeImage(item->GetTreeNode(), type);
    AdjustContainers(item);
}

// Existing containers are kept: an Else turned into an If gains the second one, and an If turned
// into an Else loses containers from the end until the first remains. The item must have a
// specification when a container is added.
void CIfElseActionWindow::AdjustContainers(CActionItem* item) {
    const int32_t type = item->GetType();
    if (type == action_type::kIf || type == action_type::kElseIf) {
        CActionTreeCtrl* tree = GetActionTree();
        while (item->GetContainerCount() < kBranchContainers) {
            // With the tree's counter at 7 the new container gets number 8 and the counter is
            // raised to 8, so the next one gets 9.
            const int32_t number = tree ? tree->ContainerCounter() + 1 : 1;
            if (tree) tree->RaiseContainerCounter(number);
            CText name;
            CStringToText(
                QStringLiteral("%1_%2").arg(LoadResourceString(ActionIds::IDS_CONTAINER_PREFIX)).arg(number),
                name, TextEncoding::Utf8);
            auto* container = new TContainerSpecification();
            container->SetName(name);
            container->SetParentName(item->StoredName());
            container->SetDocument(item->GetSpecification()->GetDocument());
            item->AddContainer(container);
        }
    } else if (type == action_type::kElse) {
        while (item->GetContainerCount() > 1) item->RemoveLastContainer();
    }
}

void CIfElseActionWindow::ApplyActionKind() {
    // A cell still being edited is closed before its row can be hidden or reloaded.
    EndCellEdit();
    const int kind = kindList_ ? kindList_->currentIndex() : kIfKind;
    if (kind == kElseKind) {
        rowsHidden_ = true;
        HideRows();
        // The expression must be saved before the field is cleared on the next line.
        savedExpression_ = ExpressionText();
        SetExpressionText(QString());
    } else if (kind >= kIfKind) {
        conditionLabel_->setText(QString::fromLatin1(kKindLabels[kind].condition));
        expressionLabel_->setText(QString::fromLatin1(kKindLabels[kind].expression));
        for (QLabel* label : {conditionLabel_, expressionLabel_}) label->resize(label->sizeHint());
        // True here only when coming back from Else: the rows are shown again, or a blank one is
        // added if there are none, and the saved expression returns.
        if (rowsHidden_) {
            rowsHidden_ = false;
            if (HasRows())
                ReloadGrid();
            else
                AppendBlankRow();
            if (!savedExpression_.isEmpty()) SetExpressionText(savedExpression_);
        }
    }
    MdiChildFrame* frame = ParentFrame();
    // The icon ids must follow the numbers of the action types, as the type is added to the first
    // id.
    if (frame && kind >= kIfKind) frame->setWindowIcon(AppIcon(AppIds::ID_TOOL_SELECT + TypeOfKind(kind)));
    EnableControls();
}

void CIfElseActionWindow::EnableControls() {
    CConditionActionWindow::EnableControls();
    actionLabel_->setEnabled(IsEditable());
    if (kindList_) kindList_->setEnabled(IsEditable());
}

void CIfElseActionWindow::LayOut() {
    if (!kindList_) return;
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int spacing = large ? 6 : 5;
    const QRect client = rect();
    // The label sits one spacing lower than the list to bring its text level with the entry.
    actionLabel_->move(client.left() + margin, client.top() + margin + spacing);
    kindList_->move(actionLabel_->geometry().right() + 1 + spacing, client.top() + margin);
    // In the normal font a list 22 high reaches from 9 to 31, so the condition starts at 31 + 5 =
    // 36.
    LayoutCondition(kindList_->geometry().bottom() + 1 + spacing);
}
