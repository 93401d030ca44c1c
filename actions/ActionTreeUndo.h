#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class CActionItem;
class CActionTreeCtrl;

// The action tree's one step of Undo: which edit came last and what taking it back needs. Deleted
// actions are kept here; inserted actions carry their inserted mark and moved ones the place they came
// from, so Undo finds them in the tree.
class CActionTreeUndo {
  public:
    explicit CActionTreeUndo(CActionTreeCtrl& tree);
    ~CActionTreeUndo();

    // One of the tree's undo operations.
    int32_t LastOperation() const { return lastOperation_; }
    void Record(int32_t operation) { lastOperation_ = operation; }

    // Takes a deleted item to restore on Undo; false when it is kept already.
    bool KeepDeleted(CActionItem* item);
    void ForgetDeleted();
    // Remembers where the item stands before it moves.
    static void RememberPlace(CActionItem& item);
    void ClearInsertedMarks();
    void ClearMoveUndoNames();

    // Takes back the last edit; false when there was none. Undo itself is never undone.
    bool Undo();

  private:
    void RestoreDeletedItems();
    void MoveBack();
    void RemoveInsertedItems();
    void UndoGroup();

    CActionTreeCtrl& tree_;
    // The items of the last delete, in the order they were deleted.
    std::vector<std::unique_ptr<CActionItem>> deletedItems_;
    std::unordered_set<const CActionItem*> keptItems_;
    int32_t lastOperation_;
};
