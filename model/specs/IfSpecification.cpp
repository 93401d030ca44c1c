/*
 * Decides which branch of a conditional action the walk enters, and stores, compares, checks and
 * edits the condition behind that choice. CheckChildren first confirms that the tree has the
 * expected containers and notes whether the second is empty; NextNode relies on that note while a
 * request runs. The walk calls NextNode on first arrival, which picks a container, and again when
 * that container has finished, which leaves for the parent. The Else If reuses all of this and
 * adds a test of where it stands, while the Else enters its body without a condition.
 */
#include "model/specs/IfSpecification.h"

#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/specs/FlowSteps.h"
#include "model/specs/SpecItems.h"

using namespace model_status;

namespace {

constexpr CCondition::PropertyStyle kIfPropertyStyle{false, 1};

bool HoldsContainer(const ActionTreeNode* node) {
    return node != nullptr && node->specification != nullptr && node->specification->IsContainer();
}

}  // namespace

TIfSpecification::TIfSpecification() : TIfSpecification(FourCC("if  "), sizeof(TIfSpecification)) {}

// For derived classes, which pass their own type code and size so that the base class records the
// real object.
TIfSpecification::TIfSpecification(uint32_t typeCode, size_t objectSize)
    : TQuerySpecification(typeCode, objectSize) {}

void TIfSpecification::SetConditionRows(const TExpressionInfoArray* rows) {
    if (rows != nullptr) condition_.rows = *rows;
}

// A derived class passes in its own new object as target, and a plain If is created only when
// there is none. The else-empty flag is not copied, because it describes a tree position and
// CheckChildren sets it for the clone's own node.
TQuerySpecification* TIfSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TIfSpecification*>(target != nullptr ? target : new TIfSpecification());
    copy->condition_.text = condition_.text;
    copy->condition_.rows = condition_.rows;
    return TQuerySpecification::Clone(copy);
}

bool TIfSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    return condition_.IsEqual(static_cast<const TIfSpecification&>(other).condition_);
}

int16_t TIfSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    if (tag == FourCC("ieei")) return condition_.ReadRows(*file, tag, offset, length);
    if (tag == FourCC("ifex")) return ReadTextMember(*file, tag, offset, length, condition_.text);
    return TQuerySpecification::ReadItem(file, tag, offset, length);
}

int16_t TIfSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // Both steps run even if the first one fails, and they share one running position, so the base
    // class's items follow the condition's.
    status.Note(condition_.WriteItems(*file, FourCC("ifex"), FourCC("ieei"), position, *map));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

ActionTreeNode* TIfSpecification::NextNode(ActionTreeNode* from, TRequestContext* context,
                                           BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    // This must come before the condition is evaluated. Otherwise a finished branch would cause a
    // second evaluation, and the walk could enter a container again instead of leaving.
    if (ArrivesFromChild(node, from)) return node->parent;
    ActionTreeNode* thenContainer = node->firstChild;
    ActionTreeNode* elseContainer = thenContainer != nullptr ? thenContainer->nextSibling : nullptr;
    if (ConditionHolds(context, condition_.text))
        return thenContainer != nullptr ? thenContainer : node->parent;
    // With a false condition, an If whose else container has no children goes straight to its
    // parent; one with an action there goes to the else container, and the walk returns here once
    // that is done.
    if (elseEmpty_ || elseContainer == nullptr) return node->parent;
    return elseContainer;
}

// Accepts exactly two children, both containers: one child fails, and so does a third. The flag
// changes only when the check succeeds, so after a failure it keeps its earlier value.
bool TIfSpecification::CheckBranchContainers() {
    const ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return false;
    const ActionTreeNode* thenContainer = node->firstChild;
    if (!HoldsContainer(thenContainer)) return false;
    const ActionTreeNode* elseContainer = thenContainer->nextSibling;
    if (!HoldsContainer(elseContainer) || elseContainer->nextSibling != nullptr) return false;
    elseEmpty_ = elseContainer->firstChild == nullptr;
    return true;
}

bool TIfSpecification::CheckChildren(TQueryDocument*) {
    return CheckBranchContainers();
}

void TIfSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[If Action] ";
    detail = "";
}

int16_t TIfSpecification::NextProperty(int32_t& id, int32_t& row) {
    // The error HTML is the property after which the condition's own begin, so that id is passed
    // to the condition although it belongs to the base class. Every other id outside the condition
    // is stepped by the base class.
    if (id != action_property::kErrorHtml && !CCondition::IsConditionProperty(id)) {
        return TQuerySpecification::NextProperty(id, row);
    }
    return condition_.NextProperty(id, row, kIfPropertyStyle);
}

bool TIfSpecification::IsValidProperty(int32_t id, int32_t row) {
    return TQuerySpecification::IsValidProperty(id, row) || condition_.IsValidProperty(id, row);
}

int16_t TIfSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (!CCondition::IsConditionProperty(id)) return TQuerySpecification::GetProperty(text, id, row);
    return condition_.GetProperty(text, id, row, kIfPropertyStyle);
}

int16_t TIfSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (!CCondition::IsConditionProperty(id)) return TQuerySpecification::SetProperty(text, id, row);
    return condition_.SetProperty(text, id, row, kIfPropertyStyle);
}

TElseifSpecification::TElseifSpecification()
    : TIfSpecification(FourCC("elif"), sizeof(TElseifSpecification)) {}

TQuerySpecification* TElseifSpecification::Clone(TQuerySpecification* target) const {
    // The new Else If is created here because the inherited Clone would otherwise make a plain If.
    return TIfSpecification::Clone(target != nullptr ? target : new TElseifSpecification());
}

bool TElseifSpecification::CheckChildren(TQueryDocument*) {
    // It must stand in the else container of an If or Else If.
    const ActionTreeNode* node = GetTreeNode();
    if (node == nullptr || node->IsRoot()) return false;
    const ActionTreeNode* container = node->parent;
    // The container needs a parent of its own, since the next step reads the specification held by
    // that parent.
    if (!HoldsContainer(container) || container->IsRoot()) return false;
    const TQuerySpecification* owner = container->parent->specification;
    if (owner == nullptr) return false;
    const uint32_t ownerType = owner->GetTypeCode();
    if (ownerType != FourCC("if  ") && ownerType != FourCC("elif")) return false;
    return CheckBranchContainers();
}

void TElseifSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[ElseIf Action] ";
    detail = "";
}

TElseSpecification::TElseSpecification() : TQuerySpecification(FourCC("else"), sizeof(TElseSpecification)) {}

TQuerySpecification* TElseSpecification::Clone(TQuerySpecification* target) const {
    return TQuerySpecification::Clone(target != nullptr ? target : new TElseSpecification());
}

ActionTreeNode* TElseSpecification::NextNode(ActionTreeNode* from, TRequestContext*, BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    // Coming back from the body leads to the parent; without this test the walk would enter the
    // same body again and never get out.
    if (ArrivesFromChild(node, from)) return node->parent;
    return FirstChildOrParent(node);
}

bool TElseSpecification::CheckChildren(TQueryDocument*) {
    return HasBodyContainer(GetTreeNode());
}

void TElseSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Else Action] ";
    detail = "";
}
