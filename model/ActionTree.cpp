/*
 * Turns a flat list of specifications into a tree of actions, walks it in list order and frees it.
 * Nodes are joined by parent, first child and next sibling, and a node taken out of a tree becomes
 * its own parent. Building puts each node under an ancestor found by name on the path from the
 * node placed before it. Deleting a node frees its descendants but not their specifications, which
 * only DeleteActionTree frees.
 */
#include "model/ActionTree.h"

#include <vector>

#include "foundation/Text.h"
#include "model/QuerySpecification.h"

namespace {

// Frees every descendant of root, deepest first, without recursion: files may nest actions deeply.
void DeleteDescendants(ActionTreeNode* root) {
    ActionTreeNode* node = root->firstChild;
    while (node != nullptr && node != root) {
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        ActionTreeNode* parent = node->parent;
        parent->firstChild = node->nextSibling;
        // As its own parent and without children, the node finds nothing to detach or free in its
        // destructor, so deletes do not nest.
        node->parent = node;
        delete node;
        node = parent->firstChild != nullptr ? parent->firstChild : parent;
    }
}

}  // namespace

void DetachNode(ActionTreeNode* node) {
    if (node->IsRoot()) return;
    ActionTreeNode** link = &node->parent->firstChild;
    while (*link != nullptr && *link != node) link = &(*link)->nextSibling;
    if (*link == node) *link = node->nextSibling;
    node->parent = node;
    node->nextSibling = nullptr;
}

ActionTreeNode::~ActionTreeNode() {
    // Detaching first keeps the former parent from pointing at freed memory.
    DetachNode(this);
    DeleteDescendants(this);
}

ActionTreeNode* EndNode() {
    static ActionTreeNode endNode;
    return &endNode;
}

ActionTreeNode* NextSpecificationInTree(ActionTreeNode* node, ActionTreeNode* subtreeRoot) {
    if (node->firstChild != nullptr) return node->firstChild;
    // The climb ends at subtreeRoot before its siblings are looked at, so the walk stays inside
    // the subtree.
    for (ActionTreeNode* p = node; p != subtreeRoot; p = p->parent) {
        if (p->nextSibling != nullptr) return p->nextSibling;
        if (p->IsRoot()) break;
    }
    return nullptr;
}

void AppendChildNode(ActionTreeNode* parent, ActionTreeNode* child) {
    DetachNode(child);
    ActionTreeNode** link = &parent->firstChild;
    while (*link != nullptr) link = &(*link)->nextSibling;
    *link = child;
    child->parent = parent;
}

bool PlaceNodeUnderNamedAncestor(ActionTreeNode* last, const CText& parentName, ActionTreeNode* node) {
    // Every node on the path from last to the root is the last child of its parent, so the node below the
    // match on the path is the match's last child and node goes right after it.
    ActionTreeNode* below = nullptr;
    // The nearest match wins. With A over B over C and C last, a node naming A goes right after B.
    for (ActionTreeNode* p = last;; below = p, p = p->parent) {
        if (p->specification != nullptr && p->specification->Name().Equal(parentName)) {
            if (below == nullptr) {
                AppendChildNode(p, node);
            } else {
                DetachNode(node);
                below->nextSibling = node;
                node->parent = p;
            }
            return true;
        }
        if (p->IsRoot()) return false;
    }
}

ActionTreeNode* BuildActionTree(TQuerySpecification* const* specifications, int32_t count) {
    if (specifications == nullptr || count <= 0) return nullptr;
    auto* root = new ActionTreeNode(specifications[0]);
    ActionTreeNode* last = root;
    for (int32_t i = 1; i < count; ++i) {
        auto* node = new ActionTreeNode(specifications[i]);
        if (!PlaceNodeUnderNamedAncestor(last, specifications[i]->ParentName(), node)) {
            // The node was not placed, so deleting root would not reach it. The specifications
            // stay with the caller.
            delete node;
            delete root;
            return nullptr;
        }
        last = node;
    }
    return root;
}

void DeleteActionTree(ActionTreeNode* root) {
    if (root == nullptr) return;
    // Specifications go first, while the links needed for the walk still exist.
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        delete node->specification;
        node->specification = nullptr;
    }
    delete root;
}
