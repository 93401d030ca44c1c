/*
 * Reverses the last edit of the action tree. Before an edit, deleted items are handed over here
 * and moved items note their old neighbours by name; Undo then picks the step that fits the
 * recorded operation and clears the record. The steps work on the tree's own item list and nodes,
 * so list and nodes have to change together. Names rather than node pointers link the two, because
 * nodes are destroyed and made anew between an edit and its undo.
 */
#include "actions/ActionTreeUndo.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"

#include <algorithm>

using NodePlace = CActionTreeCtrl::NodePlace;

CActionTreeUndo::CActionTreeUndo(CActionTreeCtrl& tree)
    : tree_(tree), lastOperation_(CActionTreeCtrl::kUndoNothing) {}

// Defined here because the header only declares CActionItem, and destroying the kept unique_ptrs
// needs the full type.
CActionTreeUndo::~CActionTreeUndo() = default;

bool CActionTreeUndo::KeepDeleted(CActionItem* item) {
    // The set refuses a null or repeated item before a second unique_ptr could own it and delete
    // it twice.
    if (item == nullptr || !keptItems_.insert(item).second) return false;
    deletedItems_.emplace_back(item);
    return true;
}

// Destroys the items still kept, so no pointer to them may be in use. After RestoreDeletedItems
// the vector holds only released, empty pointers and nothing is destroyed.
void CActionTreeUndo::ForgetDeleted() {
    deletedItems_.clear();
    keptItems_.clear();
}

void CActionTreeUndo::RememberPlace(CActionItem& item) {
    item.moveUndoParentName = item.GetParentName();
    item.moveUndoPreviousSiblingName = item.GetPreviousSiblingName();
}

void CActionTreeUndo::ClearInsertedMarks() {
    if (tree_.actionItems_ == nullptr) return;
    for (CActionItem* item : *tree_.actionItems_) item->insertedMark = 0;
}

void CActionTreeUndo::ClearMoveUndoNames() {
    if (tree_.actionItems_ == nullptr) return;
    for (CActionItem* item : *tree_.actionItems_) {
        item->moveUndoParentName.clear();
        item->moveUndoPreviousSiblingName.clear();
    }
}

void CActionTreeUndo::RestoreDeletedItems() {
    ActionItemList* items = tree_.actionItems_;
    if (items == nullptr || !tree_.IsEditable(0)) return;
    tree_.ClearSelection();
    std::vector<QTreeWidgetItem*> restored;
    for (std::unique_ptr<CActionItem>& kept : deletedItems_) {
        // Ownership goes back to the tree's list here; the emptied entry stays in the vector until
        // ForgetDeleted.
        CActionItem* item = kept.release();
        items->append(item);
        // Items come back in the order of deletion, so a parent deleted before its child is found
        // by name again; one that cannot be found is replaced by the root.
        QTreeWidgetItem* parent = tree_.FindNodeByName(item->GetParentName());
        if (parent == nullptr) parent = tree_.RootNode();
        restored.push_back(tree_.InsertAtPlace(
            item, {parent, NodePlace::After(tree_.FindNodeByName(item->GetPreviousSiblingName()))}));
        // The parent is listed too, since it may have had no children to open before. A parent
        // listed twice does no harm: the second time it is already expanded.
        restored.push_back(parent);
    }
    ForgetDeleted();
    // Each node opens as its action was open, so the expanded flags the file keeps stay as they were.
    for (QTreeWidgetItem* node : restored) {
        const CActionItem* item = CActionTreeCtrl::ItemOf(node);
        if ((item == nullptr || item->IsExpanded()) && node->childCount() > 0 && !node->isExpanded())
            node->setExpanded(true);
    }
}

void CActionTreeUndo::MoveBack() {
    if (tree_.actionItems_ == nullptr || !tree_.IsEditable(0)) return;
    tree_.ClearSelection();
    // The loop runs over a copy, so changes to the tree's list during a move cannot upset it.
    const ActionItemList items = *tree_.actionItems_;
    for (CActionItem* item : items) {
        // An empty parent name marks an item that was not moved.
        if (item->moveUndoParentName.isEmpty() || item->GetTreeNode() == nullptr) continue;
        QTreeWidgetItem* parent = tree_.FindNodeByName(item->moveUndoParentName);
        if (parent == nullptr) parent = tree_.RootNode();
        QTreeWidgetItem* old = item->GetTreeNode();
        QTreeWidgetItem* moved = tree_.MoveNode(
            old, parent, NodePlace::After(tree_.FindNodeByName(item->moveUndoPreviousSiblingName)));
        // MoveNode returned a different node, so the old one is removed here.
        delete old;
        const CActionItem* parentItem = CActionTreeCtrl::ItemOf(parent);
        if (parentItem != nullptr && parentItem->IsExpanded() && !parent->isExpanded())
            parent->setExpanded(true);
        // NoUpdate makes the node current without selecting it.
        tree_.setCurrentItem(moved, 0, QItemSelectionModel::NoUpdate);
        if (item->IsExpanded() && moved->childCount() > 0) moved->setExpanded(true);
    }
    ClearMoveUndoNames();
}

void CActionTreeUndo::RemoveInsertedItems() {
    ActionItemList* items = tree_.actionItems_;
    if (items == nullptr || !tree_.IsEditable(0)) return;
    // Backwards, so that removeAt shifts only entries already visited: with marked items at 1 and
    // 2, 2 goes first and 1 keeps its index.
    for (qsizetype i = items->size() - 1; i >= 0; --i) {
        CActionItem* item = items->at(i);
        if (item->insertedMark == 0) continue;
        // The windows and the tree's current item let go of the action before it is deleted below.
        item->CloseOpenWindows();
        tree_.ForgetCurrentItem(item);
        items->removeAt(i);
        QTreeWidgetItem* node = item->GetTreeNode();
        if (node != nullptr) {
            // Children that were not inserted with it (none after a paste) stay in the file's tree.
            for (QTreeWidgetItem* child : node->takeChildren()) node->parent()->addChild(child);
            delete node;
        }
        delete item;
    }
    ClearInsertedMarks();
}

void CActionTreeUndo::UndoGroup() {
    tree_.ClearSelection();
    if (tree_.actionItems_ == nullptr) return;
    const ActionItemList& items = *tree_.actionItems_;
    // Searches from the end and ungroups one container only, the last marked one that has a node.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const CActionItem* item = items.at(i);
        if (item->insertedMark == 0 || !CActionTreeCtrl::IsContainerType(item->GetType()) ||
            item->GetTreeNode() == nullptr)
            continue;
        // Ungroup works on the selection, so the group has to be the only selected node.
        tree_.SelectOnly(item->GetTreeNode());
        tree_.Ungroup();
        return;
    }
}

bool CActionTreeUndo::Undo() {
    bool undone = true;
    switch (lastOperation_) {
        case CActionTreeCtrl::kUndoDelete:
        case CActionTreeCtrl::kUndoCut:
            RestoreDeletedItems();
            break;
        case CActionTreeCtrl::kUndoPaste:
        case CActionTreeCtrl::kUndoDrop:
            RemoveInsertedItems();
            break;
        case CActionTreeCtrl::kUndoMove:
            MoveBack();
            break;
        case CActionTreeCtrl::kUndoGroup:
            UndoGroup();
            break;
        case CActionTreeCtrl::kUndoUngroup:
            tree_.ClearSelection();
            RestoreDeletedItems();
            // The group must be back in the tree before its former children look it up by name as
            // their parent.
            MoveBack();
            break;
        default:
            undone = false;
            break;
    }
    // Undo is never undone, whatever the step above recorded.
    lastOperation_ = CActionTreeCtrl::kUndoNothing;
    return undone;
}
