/*
 * Edits the condition of a while loop on the shared condition form, as rows or as an expression.
 * The base class shows and stores the condition, and reaches the specification through the
 * overrides here. They look it up from the current action at each call, so no pointer to it can go
 * stale when another action is loaded.
 */
#include "actions/WhileLoopActionWindow.h"

#include "actions/ActionItem.h"
#include "model/specs/LoopSpecifications.h"
#include "shell/WindowUtilities.h"

namespace {

constexpr ResourceId kWhileLoopForm = 10017;

}  // namespace

CWhileLoopActionWindow::CWhileLoopActionWindow(QWidget* parent)
    : CConditionActionWindow(
          kWhileLoopForm, {kConditionLabel, kGrid, kViewButton, kExpressionLabel, kExpressionEdit},
          QStringLiteral("&Repeat the contained actions while the following is true:"),
          QStringLiteral("Repeat the contained actions while the following e&xpression is true:"), parent) {}

QSize CWhileLoopActionWindow::InitialFrameSize() const {
    return {470, 190};
}

QSize CWhileLoopActionWindow::MinimumFrameSize(bool advanced) const {
    if (IsLargeFontMode()) return {450, advanced ? 395 : 237};
    return {360, advanced ? 306 : 190};
}

// Null without an action or with a specification of another type; the callers check for it.
TWhileSpecification* CWhileLoopActionWindow::Condition() const {
    CActionItem* item = GetActionItem();
    return item ? dynamic_cast<TWhileSpecification*>(item->GetSpecification()) : nullptr;
}

// Points into the specification itself, so a change through it needs no writing back.
CText* CWhileLoopActionWindow::StoredConditionText() {
    TWhileSpecification* condition = Condition();
    return condition ? &condition->ConditionText() : nullptr;
}

void CWhileLoopActionWindow::ReadStoredRows(TExpressionInfoArray& rows) const {
    if (TWhileSpecification* condition = Condition()) condition->GetConditionRows(rows);
}

void CWhileLoopActionWindow::WriteStoredRows(const TExpressionInfoArray& rows) {
    if (TWhileSpecification* condition = Condition()) condition->SetConditionRows(&rows);
}

void CWhileLoopActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    if (!Condition()) return;
    const bool blankRowDue = LoadCondition();
    LayOut();
    // The blank row waits until the form is laid out, and KeepShownCondition comes last, when that
    // row is already in.
    if (blankRowDue) AppendBlankRow();
    KeepShownCondition();
}

int32_t CWhileLoopActionWindow::SaveAction() {
    StoreCondition();
    return 0;
}

void CWhileLoopActionWindow::LayOut() {
    LayoutCondition(rect().top() + (IsLargeFontMode() ? 11 : 9));
}
