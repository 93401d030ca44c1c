#pragma once

#include "model/QuerySpecification.h"

// A sequence of actions: the root of every action tree, and the body of every action that contains
// actions. Its children run one after the other.
class TContainerSpecification : public TQuerySpecification {
  public:
    TContainerSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    bool IsContainer() const override;
};

// A named bundle of actions, held in the container that is its first child; a Break leaves it.
class TGroupSpecification : public TQuerySpecification {
  public:
    TGroupSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    bool IsGroup() const override;
};

// The rule of the Group and of the other actions whose body is one container: a first child that holds a
// container (later children are not examined).
bool HasBodyContainer(const ActionTreeNode* node);
