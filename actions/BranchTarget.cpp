/*
 * Reads the destination of a Branch item out of its specification and turns it into a label and a
 * short tip, the tip being built on the label.
 */
#include "actions/BranchTarget.h"

#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/ModelText.h"
#include "shell/services/ActionTreeServices.h"

namespace {

constexpr int kTipLength = 77;

}  // namespace

std::optional<BranchTarget> BranchTargetOf(const CActionItem& item, const QString& documentPath) {
    auto* branch = dynamic_cast<TBranchSpecification*>(item.GetSpecification());
    // Both the item's type and its specification's class must say Branch; a null specification
    // fails the cast and so gives no target either.
    if (item.GetType() != action_type::kBranch || branch == nullptr) return std::nullopt;
    BranchTarget target;
    TextToCString(branch->DestinationPath(), target.file);
    TextToCString(branch->DestinationAction(), target.action);
    if (!documentPath.isEmpty() && target.file == documentPath) target.file.clear();
    return target;
}

QString BranchTargetLabel(const BranchTarget& target) {
    if (target.action.isEmpty()) return QString();
    return target.file.isEmpty() ? target.action : target.file + ':' + target.action;
}

QString BranchTargetTip(const BranchTarget& target) {
    QString tip = BranchTargetLabel(target);
    if (tip.size() > kTipLength) tip = tip.left(kTipLength) + "...";
    // Each line break character becomes one space, so a tip cut to 77 + 3 characters stays at 80.
    tip.replace('\r', ' ').replace('\n', ' ');
    return tip;
}
