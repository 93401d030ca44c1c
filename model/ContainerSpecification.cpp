/*
 * Decides where the run-time walk goes after a container or a group. Both send a walk that comes
 * from above to their first child, and both are reached again when it comes back up. A container
 * then passes to the next sibling of the child that was left, and a group goes straight to its
 * parent. EndNode is returned when the specification has no tree node or a root container has no
 * further child.
 */
#include "model/ContainerSpecification.h"

#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/specs/FlowSteps.h"

bool HasBodyContainer(const ActionTreeNode* node) {
    return node != nullptr && node->firstChild != nullptr && node->firstChild->specification != nullptr &&
           node->firstChild->specification->IsContainer();
}

TContainerSpecification::TContainerSpecification()
    : TQuerySpecification(FourCC("cntr"), sizeof(TContainerSpecification)) {}

TQuerySpecification* TContainerSpecification::Clone(TQuerySpecification* target) const {
    // Without a target a new container is made here, so that the clone has this type; with one,
    // the caller's object is passed on to the base class.
    return TQuerySpecification::Clone(target != nullptr ? target : new TContainerSpecification());
}

ActionTreeNode* TContainerSpecification::NextNode(ActionTreeNode* from, TRequestContext*,
                                                  BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    // The root is its own parent, so going up from it would lead back to it and the walk would not
    // end; EndNode takes the place of the parent here.
    if (node->IsRoot()) {
        ActionTreeNode* next = ArrivesFromChild(node, from) ? from->nextSibling : node->firstChild;
        return next != nullptr ? next : EndNode();
    }
    // With children A and B, the walk goes from above to A, from A to B, and from B to the parent.
    if (ArrivesFromChild(node, from)) return from->nextSibling != nullptr ? from->nextSibling : node->parent;
    return node->firstChild != nullptr ? node->firstChild : node->parent;
}

bool TContainerSpecification::CheckChildren(TQueryDocument*) {
    return true;
}

bool TContainerSpecification::IsContainer() const {
    return true;
}

TGroupSpecification::TGroupSpecification()
    : TQuerySpecification(FourCC("grop"), sizeof(TGroupSpecification)) {}

TQuerySpecification* TGroupSpecification::Clone(TQuerySpecification* target) const {
    return TQuerySpecification::Clone(target != nullptr ? target : new TGroupSpecification());
}

ActionTreeNode* TGroupSpecification::NextNode(ActionTreeNode* from, TRequestContext*, BranchDestination&) {
    ActionTreeNode* node = GetTreeNode();
    if (node == nullptr) return EndNode();
    // A Break may come from deeper in the tree than a direct child, so its type is tested as well.
    // Without this, such an arrival could look like a fresh entry and start the body again.
    const bool leftByBreak = from != nullptr && from->specification != nullptr &&
                             from->specification->GetTypeCode() == FourCC("brek");
    if (leftByBreak || ArrivesFromChild(node, from)) return node->parent;
    // A checked tree always has the body; without one the Group is left at once.
    return node->firstChild != nullptr ? node->firstChild : node->parent;
}

bool TGroupSpecification::CheckChildren(TQueryDocument*) {
    return HasBodyContainer(GetTreeNode());
}

bool TGroupSpecification::IsGroup() const {
    return true;
}
