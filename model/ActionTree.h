#pragma once

#include <cstdint>

class CText;
class TQuerySpecification;

// A node of an action tree. The tree owns the specifications of its nodes, but a node never deletes its
// specification itself (DeleteActionTree does). The root is its own parent; children are kept in order,
// as a singly linked list.
struct ActionTreeNode {
    explicit ActionTreeNode(TQuerySpecification* specification = nullptr)
        : specification(specification), parent(this) {}
    // Leaves the parent's child list and frees every descendant node; specifications are not touched.
    ~ActionTreeNode();
    ActionTreeNode(const ActionTreeNode&) = delete;
    ActionTreeNode& operator=(const ActionTreeNode&) = delete;

    bool IsRoot() const { return parent == this; }

    TQuerySpecification* specification;
    ActionTreeNode* parent;
    ActionTreeNode* firstChild = nullptr;
    ActionTreeNode* nextSibling = nullptr;
};

// The one node without a specification that searches return when they find nothing and the run-time walk
// returns when it is over. Callers compare addresses with it.
ActionTreeNode* EndNode();

// The pre-order successor of node inside the subtree of subtreeRoot (node or one of its ancestors); null
// when the subtree is finished.
ActionTreeNode* NextSpecificationInTree(ActionTreeNode* node, ActionTreeNode* subtreeRoot);

// Takes node out of its parent's child list: it becomes a root of its own, with its subtree.
void DetachNode(ActionTreeNode* node);

// Makes child the last child of parent, taking it out of its current parent's child list first.
void AppendChildNode(ActionTreeNode* parent, ActionTreeNode* child);

// Builds a tree from specifications listed in pre-order, each naming its parent: the parent must be the
// previous specification or one of its ancestors. Null for an empty list or a parent that is not found
// (the nodes made are freed; the specifications stay with the caller).
ActionTreeNode* BuildActionTree(TQuerySpecification* const* specifications, int32_t count);

// Deletes every specification of the tree (pre-order), then every node.
void DeleteActionTree(ActionTreeNode* root);

// Places node in a tree being built in pre-order: from last, the node placed before it, up through the
// parents to the root, the first node whose specification is named parentName (ignoring ASCII case)
// becomes its parent. False, with node left alone, when the walk passes the root without a match.
bool PlaceNodeUnderNamedAncestor(ActionTreeNode* last, const CText& parentName, ActionTreeNode* node);
