// Editing the action tree: inserting, copying, moving and deleting actions, and the edit commands.

#include "actions/ActionDragList.h"
#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTreeUndo.h"
#include "actions/BranchTarget.h"
#include "actions/resources/ActionIds.h"
#include "controls/DragProtocol.h"
#include "platform/OwnedDialog.h"
#include "model/QuerySpecification.h"
#include "platform/Clipboard.h"
#include "platform/CommandActions.h"
#include "platform/Document.h"
#include "platform/FocusedControl.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"

#include <QApplication>
#include <QHash>
#include <QPointer>

namespace {

// A paste aims this far right of the target's label and this far above the bottom of its row.
constexpr int kPastePointIndent = 4;
constexpr int kPastePointRise = 3;

// The result is an index for insertChild. After a sibling at index 2 it is 3; a sibling that is
// not a child of the parent, null included, gives the end.
int IndexForPlace(QTreeWidgetItem* parent, const CActionTreeCtrl::NodePlace& place) {
    switch (place.kind) {
        case CActionTreeCtrl::NodePlace::kFirst:
            return 0;
        case CActionTreeCtrl::NodePlace::kAfter: {
            const int index = parent->indexOfChild(place.sibling);
            return index >= 0 ? index + 1 : parent->childCount();
        }
        case CActionTreeCtrl::NodePlace::kLast:
            break;
    }
    return parent->childCount();
}

// The actions window takes the tree's selection as the current item and shows its properties.
void RefreshWindowAfterEdit(const QWidget* tree) {
    // A tree whose parent is no actions window has nothing to refresh.
    if (auto* window = dynamic_cast<IActionsWindow*>(tree->parentWidget())) {
        window->OnFrameActivated();
        window->RefreshPropertiesBar();
    }
}

// The node itself counts as well as its ancestors. Null gives false, so callers can pass the
// result of a name search that found nothing.
bool IsSelectedOrInsideSelected(QTreeWidgetItem* node) {
    for (; node != nullptr; node = node->parent()) {
        if (node->isSelected()) return true;
    }
    return false;
}

}  // namespace

// Inserting -------------------------------------------------------------------------------------------

QTreeWidgetItem* CActionTreeCtrl::InsertAtPlace(CActionItem* item, const DropPlace& target) {
    if (target.place.kind == NodePlace::kAfter)
        return InsertActionItem(item, target.parent, target.place.sibling);
    // Without a sibling to follow, InsertActionItem chooses the place, so a node wanted in front
    // may have to be moved there afterwards. takeChild only detaches the node, which keeps the
    // pointer valid, and the item must then forget the sibling it was inserted behind.
    QTreeWidgetItem* node = InsertActionItem(item, target.parent);
    if (target.place.kind == NodePlace::kFirst && target.parent->indexOfChild(node) != 0) {
        target.parent->insertChild(0, target.parent->takeChild(target.parent->indexOfChild(node)));
        item->SetPreviousSiblingName(QString());
    }
    return node;
}

QTreeWidgetItem* CActionTreeCtrl::InsertNewItem(const QPoint& point, std::unique_ptr<CActionItem> item,
                                                int32_t openFlag) {
    // On this return the unique_ptr still deletes the item. Past it the pointer is released, and
    // InsertNewItemAt puts it into actionItems_.
    if (item == nullptr || actionItems_ == nullptr || rootNode_ == nullptr) return nullptr;
    return InsertNewItemAt(DropPlaceAt(point), item.release(), openFlag);
}

QTreeWidgetItem* CActionTreeCtrl::InsertNewItemAt(DropPlace target, CActionItem* item, int32_t openFlag) {
    item->insertedMark = 1;
    actionItems_->append(item);
    SetAnchorRow(-1);
    // A child of an action being pasted goes back under the copy of its parent.
    const bool pastedChild = copyNames_.contains(item->GetParentName());
    if (pastedChild) {
        QTreeWidgetItem* parent = FindNodeByName(item->GetParentName());
        QTreeWidgetItem* previous = FindNodeByName(item->GetPreviousSiblingName());
        // The names have been translated to those of the copies by now. If no node bears the
        // previous sibling's name, the child goes to the end of its parent.
        target = {parent != nullptr ? parent : rootNode_,
                  previous != nullptr ? NodePlace::After(previous) : NodePlace::Last()};
    }
    QTreeWidgetItem* node = InsertAtPlace(item, target);
    ClearSelection();
    QTreeWidgetItem* parent = node->parent();
    const CActionItem* parentItem = ItemOf(parent);
    // An action inserted on its own always opens its parent, so that it can be seen. A pasted
    // child does so only if its parent was expanded when copied and the level above is open;
    // otherwise pasting a collapsed group would unfold it.
    const bool expand = !pastedChild || (parentItem != nullptr && parentItem->IsExpanded() &&
                                         (parent->parent() == nullptr || parent->parent()->isExpanded()));
    if (expand && !parent->isExpanded()) parent->setExpanded(true);
    SelectOnly(node);
    // Posted and not sent, so the action opens after the insertion is complete, the selection
    // included.
    if (openFlag == 1) PostWindowMessage(parentWidget(), WM_OPEN_SELECTED_ACTION, 0, 0);
    NotifyModified();
    MarkAncestorsChanged(node);
    // A palette tool serves for one action, after which the mouse selects again. Pastes and drops
    // pass through here too.
    if (IMainWindowServices* frame = GetMainWindowServices()) frame->SetCurrentTool(AppIds::ID_TOOL_SELECT);
    setFocus();
    return node;
}

// Copying ---------------------------------------------------------------------------------------------

void CActionTreeCtrl::AddSubtreeClones(CActionDragList& list, QTreeWidgetItem* node) const {
    // The parent is added before its children, the order InsertCopies relies on to find the copy
    // of a parent. A node without an item is left out, but its children are still visited.
    if (const CActionItem* item = ItemOf(node)) list.AddClone(*item);
    for (int i = 0; i < node->childCount(); ++i) AddSubtreeClones(list, node->child(i));
}

void CActionTreeCtrl::CopySelection(CActionDragList& list) {
    list.Clear();
    // Only the topmost selected nodes are walked. Starting from every selected node would copy a
    // selected child twice, once with its group and once alone.
    for (QTreeWidgetItem* node : SelectedSubtreeRoots()) AddSubtreeClones(list, node);
    PutActionsOnClipboard(list);
    // A copy replaces the operation recorded before it, so it counts as the last one for Undo.
    undo_->Record(kUndoCopy);
}

void CActionTreeCtrl::Copy() {
    CActionDragList list;
    CopySelection(list);
}

bool CActionTreeCtrl::Cut() {
    // The copies carry the name being typed.
    StopRenaming();
    Copy();
    // DeleteSelection can ask or report something, and the tree may be destroyed meanwhile. The
    // QPointer turns null then, and no member may be touched.
    const QPointer<CActionTreeCtrl> open(this);
    const bool deleted = DeleteSelection();
    if (open == nullptr || !deleted) return false;  // refused (the window may have closed meanwhile)
    setCurrentItem(ItemAtRow(0), 0, QItemSelectionModel::NoUpdate);
    SelectOnly(rootNode_);
    // DeleteSelection has already recorded a delete; this replaces it, so the order of the two
    // matters.
    undo_->Record(kUndoCut);
    return deleted;
}

bool CActionTreeCtrl::Paste() {
    if (actionItems_ == nullptr || !IsEditable(0)) return false;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // With several rows selected there is no single target. With none selected the root takes the
    // copies.
    if (selected.size() > 1) return false;
    const std::unique_ptr<CActionDragList> copies = ActionsFromClipboard();
    if (copies->GetCount() == 0) return false;
    QTreeWidgetItem* target = selected.isEmpty() ? rootNode_ : selected.front();
    // InsertNewItemAt marks each item it adds. Older marks go first, so that the marks found
    // afterwards belong to this paste.
    ClearInsertedMarks();
    // A point in the lower part of the target's row: the end of a container, or after an action.
    const QRect row = visualItemRect(target);
    // For a row from 100 with height 20 the point has y = 117. That is more than 5 below the top,
    // so a container takes the copies in, and within 9 of the bottom, so another action gets them
    // after it.
    InsertCopies(*copies,
                 {CellRect(target).left() + kPastePointIndent, row.top() + row.height() - kPastePointRise});
    undo_->Record(kUndoPaste);
    return true;
}

bool CActionTreeCtrl::CanPaste() const {
    // While a name is being edited a paste goes into the editor, so text is what counts and not
    // actions.
    if (FocusedLabelEditor() != nullptr) return !ClipboardText().isEmpty();
    return ClipboardHoldsActions();
}

void CActionTreeCtrl::InsertCopies(const CActionDragList& payload, const QPoint& point) {
    // The copies' names as they become unique here, by the original names: the payload lists a parent
    // before its children and a sibling before the next, so a child finds its parent's copy by the new name.
    QHash<QString, QString> copyNameOf;
    // A name that is not in the payload comes back unchanged, as for the parent of a topmost
    // action. That parent is not in copyNames_, so the action is placed by the drop point.
    const auto copyName = [&copyNameOf](const QString& original) {
        return copyNameOf.value(original, original);
    };
    QTreeWidgetItem* lastTopCopy = nullptr;
    copyNames_.clear();
    for (int32_t i = 0; i < payload.GetCount(); ++i) {
        const CActionItem& original = *payload.GetAt(i);
        std::unique_ptr<CActionItem> copy;
        // An action with a specification is cloned and tied to this tree's document. One without
        // is created afresh from its type and name and is marked as new.
        if (original.GetSpecification() != nullptr) {
            copy = original.Clone();
            copy->GetSpecification()->SetDocument(queryDocument_);
            copy->NameContainers(containerCounter_);
        } else {
            copy = NewActionItem(original.GetType(), original.GetName());
            // A type that yields no item is skipped. Neither the names nor lastTopCopy change, so
            // the next action is placed as if this one were not in the list.
            if (copy == nullptr) continue;
            copy->newAction = 1;
        }
        QString unique = original.GetName();
        MakeUniqueName(unique);
        copy->Rename(unique);
        // Recorded under the original name, because later entries still refer to that. Suppose
        // group A becomes A1 here: its child still names A as its parent, copyName turns that into
        // A1, and the child lands under the copy and not under the old group.
        copyNameOf.insert(original.GetName(), unique);
        const QString parent = copyName(original.GetParentName());
        copy->SetParentName(parent);
        copy->SetPreviousSiblingName(copyName(original.GetPreviousSiblingName()));
        const int32_t openFlag = original.GetType() == action_type::kElse ? 0 : payload.openFlag;
        const bool child = copyNames_.contains(parent);
        // Only the first topmost copy uses the point. Each later one follows the copy before it,
        // which keeps the payload's order; asking DropPlaceAt again would give a shifted answer,
        // as the rows have moved. For a child this target is replaced in InsertNewItemAt.
        const DropPlace target = lastTopCopy == nullptr
                                     ? DropPlaceAt(point)
                                     : DropPlace{lastTopCopy->parent(), NodePlace::After(lastTopCopy)};
        QTreeWidgetItem* node = InsertNewItemAt(target, copy.release(), openFlag);
        if (!child) lastTopCopy = node;
        // Added after the node exists, since InsertNewItemAt looks for a node by any parent name
        // found in this set.
        copyNames_.insert(unique);
    }
    // Names left here would make a later insertion pass for a pasted child and ignore its target.
    copyNames_.clear();
}

void CActionTreeCtrl::RaiseFrame() {
    const auto* view = dynamic_cast<const View*>(parentWidget());
    if (MdiChildFrame* frame = view != nullptr ? view->ParentFrame() : nullptr) frame->raise();
}

void CActionTreeCtrl::OnTreeDrop(const CActionDragList* payload) {
    EndRename(1);
    // If the label editor still has the focus after EndRename, the rename is not finished and the
    // drop is refused.
    if (payload == nullptr || FocusedLabelEditor() != nullptr || !IsEditable(0)) return;
    RaiseFrame();
    ClearInsertedMarks();
    // The list carries a screen point, as the sender does not know this viewport.
    InsertCopies(*payload, viewport()->mapFromGlobal(payload->dropPoint));
    viewport()->update();
    // With openFlag 1 the new action is opened by a posted message; without it the window has to
    // be told about the new selection here.
    if (payload->openFlag == 0 && selectedItems().size() == 1) RefreshWindowAfterEdit(this);
    undo_->Record(kUndoDrop);
}

void CActionTreeCtrl::CopyDrop(const QPoint& screenPoint) {
    auto payload = std::make_unique<CActionDragList>();
    const bool outside = !viewport()->rect().contains(viewport()->mapFromGlobal(screenPoint));
    // Only a root row dragged out of the tree stands for the whole file. Released inside the tree,
    // it copies the selection like any other row.
    if (DragCandidate() == rootNode_ && outside) {
        // The file's row dragged out: every action of the file.
        RebuildItemList();
        // The copies come from the item list and not from the nodes, so the list has to be rebuilt
        // first.
        for (const CActionItem* item : *actionItems_) payload->AddClone(*item);
        PutActionsOnClipboard(*payload);
    } else {
        CopySelection(*payload);
    }
    payload->dropPoint = screenPoint;
    QWidget* target = QApplication::widgetAt(screenPoint);
    // A drop on this tree is handled directly. The payload stays owned here and is freed on
    // return, after InsertCopies has made its own copies.
    if (target == viewport() || target == this) {
        OnTreeDrop(payload.get());
        return;
    }
    if (target == nullptr) return;
    // The receivers read the list while their posted messages are handled, questions they ask included.
    if (payload->GetCount() == 0) payload.reset();
    // An empty list travels as null, which OnTreeDrop ignores. Otherwise ownership goes to
    // PostDrop, because the message is handled after this method has returned.
    PostDrop(target, WM_TREE_DROP, std::move(payload));
}

// Moving ----------------------------------------------------------------------------------------------

QTreeWidgetItem* CActionTreeCtrl::MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* parent, NodePlace place) {
    if (node == nullptr || parent == nullptr || node == rootNode_) return nullptr;
    // The old node stays in the tree, without its children, until the caller deletes it.
    auto* moved = new QTreeWidgetItem(*node);  // every column's text, image and data, no children
    for (int column = 0; column < columnCount(); ++column) moved->setData(column, Qt::BackgroundRole, {});
    parent->insertChild(IndexForPlace(parent, place), moved);
    if (CActionItem* item = ItemOf(moved)) {
        const int index = parent->indexOfChild(moved);
        item->SetParentName(parent->text(kActionColumn));
        item->SetPreviousSiblingName(index > 0 ? parent->child(index - 1)->text(kActionColumn) : QString());
        // The item must point to the new node before the caller deletes the old one.
        item->SetTreeNode(moved, this);
    }
    // The children keep their nodes, names and places under the new node.
    moved->addChildren(node->takeChildren());
    return moved;
}

QList<QTreeWidgetItem*> CActionTreeCtrl::SelectedSubtreeRoots() const {
    // If a group and one of its children are both selected, only the group is listed, since the
    // child travels with it.
    QList<QTreeWidgetItem*> roots;
    for (QTreeWidgetItem* node : SelectedItemsInOrder()) {
        if (node == rootNode_) continue;
        bool inside = false;
        // The climb ends below the root, so a selected file row does not make every other selected
        // row count as being inside it.
        for (QTreeWidgetItem* ancestor = node->parent(); ancestor != nullptr && ancestor != rootNode_;
             ancestor = ancestor->parent()) {
            inside = inside || ancestor->isSelected();
        }
        if (!inside) roots.append(node);
    }
    return roots;
}

void CActionTreeCtrl::MoveDrop(const QPoint& point) {
    if (actionItems_ == nullptr || !IsEditable(0)) return;
    StopRenaming();
    RebuildItemList();
    ClearMoveUndoNames();
    SetAnchorRow(-1);
    SelectDropTarget(nullptr);
    const QTreeWidgetItem* hit = itemAt(point);
    // Releasing on a selected row leaves everything where it is, without a beep.
    if (hit != nullptr && hit->isSelected()) return;
    const DropPlace target = DropPlaceAt(point);
    if (target.parent == nullptr || target.parent->isSelected()) return;
    // MoveNode would hang the node below its own descendant and cut the subtree off from the tree.
    // A parent that is itself selected has already returned silently above.
    if (IsSelectedOrInsideSelected(target.parent)) {
        MessageBeep();  // into its own subtree
        return;
    }
    NodePlace place = target.place;
    QString firstMoved;
    for (QTreeWidgetItem* node : SelectedSubtreeRoots()) {
        // Marked while the node still hangs under its old ancestors.
        MarkAncestorsChanged(node);
        CActionItem* item = ItemOf(node);
        // Has to come before MoveNode, which overwrites the parent and sibling names that Undo
        // needs.
        CActionTreeUndo::RememberPlace(*item);
        QTreeWidgetItem* moved = MoveNode(node, target.parent, place);
        // Each node follows the one moved before it. With a fixed place, A and B dropped after X
        // would end up as X, B, A. At the end of a parent each node is appended in turn, so that
        // place can stay.
        if (place.kind != NodePlace::kLast) place = NodePlace::After(moved);
        // Deleted only after its copy is in the tree, as the place may name this very node as the
        // sibling to follow. The action item lives on, so its name can still be read.
        delete node;
        if (firstMoved.isNull()) firstMoved = item->GetName();
    }
    if (!target.parent->isExpanded()) target.parent->setExpanded(true);
    SelectOnly(FindNodeByName(firstMoved));
    viewport()->update();
    NotifyModified();
    setFocus();
    undo_->Record(kUndoMove);
}

// Deleting --------------------------------------------------------------------------------------------

// The window's item list loses all the deleted actions in one pass, however many there are.
void CActionTreeCtrl::DeleteItemNodes(const QList<QTreeWidgetItem*>& nodes) {
    // The nodes passed in must not lie inside one another: deleting a tree item deletes its
    // children, so a nested node would be deleted twice. A node that cannot be kept for Undo stays
    // in the tree, and its item stays in the list.
    QSet<const CActionItem*> kept;
    QList<QTreeWidgetItem*> deleted;
    for (QTreeWidgetItem* node : nodes)
        if (node != nullptr && node != rootNode_ && KeepSubtreeForUndo(node, kept)) deleted.append(node);
    if (actionItems_ != nullptr)
        actionItems_->removeIf([&kept](const CActionItem* item) { return kept.contains(item); });
    qDeleteAll(deleted);
}

// Each action of the subtree is kept for Undo with what its editor showed, and lets go of its node.
bool CActionTreeCtrl::KeepSubtreeForUndo(QTreeWidgetItem* node, QSet<const CActionItem*>& kept) {
    CActionItem* item = ItemOf(node);
    if (!undo_->KeepDeleted(item)) return false;
    // Stored before the windows close, or what they showed would be lost to Undo.
    item->StoreOpenWindows();
    item->CloseOpenWindows();
    // The document must not go on holding a deleted action as its current item.
    ForgetCurrentItem(item);
    kept.insert(item);
    for (int i = 0; i < node->childCount(); ++i) KeepSubtreeForUndo(node->child(i), kept);
    // The nodes are deleted right after this, while the item is kept; it would otherwise point to
    // a freed node.
    item->SetTreeNode(nullptr, nullptr);
    return true;
}

bool CActionTreeCtrl::DeleteWouldOrphanBranch() {
    const QString path = DocumentPath();
    for (const CActionItem* item : *actionItems_) {
        const QTreeWidgetItem* node = item->GetTreeNode();
        // Branches that are selected themselves go with the selection, so their destination does
        // not matter.
        if (item->GetType() != action_type::kBranch || node == nullptr || node->isSelected()) continue;
        const std::optional<BranchTarget> target = BranchTargetOf(*item, path);
        // Only a destination named in this same file can be lost here; a target with a file, or
        // with no action name, is passed over.
        if (!target || !target->file.isEmpty() || target->action.isEmpty()) continue;
        // The destination also disappears when it merely lies inside a selected group. If a branch
        // leads to B and B's group is selected, the delete is refused. A name without a node gives
        // false and blocks nothing.
        if (!IsSelectedOrInsideSelected(FindNodeByName(target->action))) continue;
        AskFor(this, ActionIds::IDS_DELETE_BRANCH_DESTINATION, MB_OK | MB_ICONSTOP,
               {target->action, item->GetName()});
        return true;
    }
    return false;
}

bool CActionTreeCtrl::DeleteSelection() {
    if (!IsEditable(0)) return false;
    StopRenaming();
    // Undo puts each action back after the sibling it follows now.
    RebuildItemList();
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    // A refused delete leaves the last step undoable.
    if (actionItems_ == nullptr || selected.isEmpty() || DeleteWouldOrphanBranch()) return false;
    // From here on the delete goes ahead, so the actions kept by an earlier delete can be let go
    // to make room for these.
    EmptyUndoList();
    SelectDropTarget(nullptr);
    // Looked up while the rows still exist. Rows above the first selected one are not part of the
    // subtrees deleted, so the pointer stays good.
    QTreeWidgetItem* above = itemAbove(selected.front());
    const QList<QTreeWidgetItem*> roots = SelectedSubtreeRoots();
    for (QTreeWidgetItem* node : roots) MarkAncestorsChanged(node);
    DeleteItemNodes(roots);
    // The root becomes the current row only when no action is left.
    if (above != nullptr && !(above == rootNode_ && !actionItems_->isEmpty()))
        setCurrentItem(above, 0, QItemSelectionModel::NoUpdate);
    ClearSelection();
    viewport()->update();
    undo_->Record(kUndoDelete);
    return true;
}

bool CActionTreeCtrl::ConfirmAndDelete() {
    if (!IsEditable(0)) return false;
    QWidget* focus = QApplication::focusWidget();
    // The focus is in some other control, so the key belongs there. False tells the caller that
    // the tree did not change.
    if (focus != nullptr && focus != this && focus != viewport()) {
        FocusedControl::PressDeleteKey(focus);
        return false;
    }
    if (!HasDeletableSelection()) return false;
    // No rename may start on an action while the question about deleting it is open.
    StopRenaming();
    // Holding Ctrl skips the question. The keyboard is asked directly, so the state is that of
    // this moment and not of the last event.
    const bool ask = !(QApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    if (ask && !ConfirmFor(this, ActionIds::IDS_CONFIRM_DELETE_ACTIONS)) return false;
    return DeleteWithoutQuestion();
}

bool CActionTreeCtrl::DeleteWithoutQuestion() {
    const QPointer<CActionTreeCtrl> open(this);
    const bool deleted = DeleteSelection();
    if (open == nullptr || !deleted) return false;  // refused (the window may have closed meanwhile)
    ClearSelection();
    viewport()->update();
    // The selection is empty after the delete; the current row, if there is one, becomes the
    // selected one so that the next command has a target.
    if (QTreeWidgetItem* caret = currentItem()) SelectOnly(caret);
    NotifyModified();
    RefreshWindowAfterEdit(this);
    return true;
}

bool CActionTreeCtrl::HasDeletableSelection() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // The root alone cannot be deleted, so it does not count as a selection.
    return selected.size() > 1 || (selected.size() == 1 && selected.front() != rootNode_);
}

void CActionTreeCtrl::SelectAll() {
    if (RowCount() <= 1) return;
    // itemBelow walks the visible rows, so actions in collapsed groups are not selected
    // themselves. Copying and deleting still include them, as they work on whole subtrees.
    for (QTreeWidgetItem* node = itemBelow(rootNode_); node != nullptr; node = itemBelow(node))
        node->setSelected(true);
}

// Undo ------------------------------------------------------------------------------------------------

int32_t CActionTreeCtrl::LastUndoOperation() const {
    return undo_->LastOperation();
}

void CActionTreeCtrl::SetLastUndoOperation(int32_t operation) {
    undo_->Record(operation);
}

void CActionTreeCtrl::ClearInsertedMarks() {
    undo_->ClearInsertedMarks();
}

void CActionTreeCtrl::ClearMoveUndoNames() {
    undo_->ClearMoveUndoNames();
}

void CActionTreeCtrl::EmptyUndoList() {
    if (IsEditable(1)) undo_->ForgetDeleted();
}

bool CActionTreeCtrl::Undo() {
    StopRenaming();
    return undo_->Undo();
}

void CActionTreeCtrl::ForgetCurrentItem(const CActionItem* item) {
    const auto* view = dynamic_cast<const View*>(parentWidget());
    auto* document = view != nullptr ? dynamic_cast<CWinQueryDocument*>(view->GetDocument()) : nullptr;
    // Another current item stays as it is.
    if (document != nullptr && document->GetCurrentItem() == item) document->SetCurrentItem(nullptr);
}

void CActionTreeCtrl::NotifyModified() {
    // Past the tree itself, which takes its label editor's notices.
    SendToParents(parentWidget(), WM_DOC_MODIFIED, 0, 0);
}

// Commands ----------------------------------------------------------------------------------------------

QWidget* CActionTreeCtrl::FocusedLabelEditor() const {
    QWidget* focus = QApplication::focusWidget();
    // An edit control elsewhere in the window does not count; it has to lie inside this tree.
    return focus != nullptr && isAncestorOf(focus) && FocusedControl::IsEdit(focus) ? focus : nullptr;
}

void CActionTreeCtrl::OnEditCommand(int32_t id) {
    using namespace AppIds;
    const bool changes =
        id == ID_EDIT_CLEAR || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_UNDO;
    // In a file that cannot be edited, Copy and Select All still work.
    if (changes && !IsEditable(0)) return;
    // Holds for the edit controls, which do not report whether a command had an effect: each of
    // the four changing commands counts as a change there. For the tree the value is replaced by
    // the real outcome.
    bool changed = changes;
    QWidget* focus = QApplication::focusWidget();
    // Whichever edit control has the focus gets the command, the label editor included, so the
    // tree's selection is not touched while someone types.
    if (focus != nullptr && FocusedControl::IsEdit(focus)) {
        switch (id) {
            case ID_EDIT_SELECT_ALL:
                FocusedControl::SelectAll(focus);
                break;
            case ID_EDIT_CLEAR:
                FocusedControl::PressDeleteKey(focus);
                break;
            case ID_EDIT_COPY:
                FocusedControl::Copy(focus);
                break;
            case ID_EDIT_CUT:
                FocusedControl::Cut(focus);
                break;
            case ID_EDIT_PASTE:
                FocusedControl::Paste(focus);
                break;
            case ID_EDIT_UNDO:
                FocusedControl::Undo(focus);
                break;
            default:
                return;
        }
    } else if (focus == this || focus == viewport()) {
        if (id != ID_EDIT_UNDO) RebuildItemList();
        // A Delete answered No, a refused Paste or an Undo with nothing to undo leaves the file as it was.
        changed = false;
        const QPointer<CActionTreeCtrl> open(this);
        switch (id) {
            case ID_EDIT_SELECT_ALL:
                SelectAll();
                break;
            case ID_EDIT_CLEAR:
                changed = ConfirmAndDelete();
                break;
            case ID_EDIT_COPY:
                Copy();
                break;
            case ID_EDIT_CUT:
                changed = Cut();
                break;
            case ID_EDIT_PASTE:
                changed = Paste();
                break;
            case ID_EDIT_UNDO:
                changed = Undo();
                break;
            default:
                return;
        }
        if (open == nullptr) return;  // the file closed while a question was open
        viewport()->update();
        RefreshWindowAfterEdit(this);
    } else {
        return;
    }
    // Copying and selecting change nothing in the file.
    if (changed) NotifyModified();
}

bool CActionTreeCtrl::CanDoEditCommand(int32_t id) const {
    using namespace AppIds;
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && FocusedControl::IsEdit(focus)) {
        int start = 0;
        int end = 0;
        // The two ends are equal when no text is selected, and there is nothing to copy or cut
        // then.
        FocusedControl::Selection(focus, &start, &end);
        switch (id) {
            case ID_EDIT_SELECT_ALL:
            case ID_EDIT_CLEAR:
                return FocusedControl::HasText(focus);
            case ID_EDIT_COPY:
            case ID_EDIT_CUT:
                return start != end;
            case ID_EDIT_PASTE:
                return ClipboardHasText();
            case ID_EDIT_UNDO:
                return FocusedControl::CanUndo(focus);
            default:
                return false;
        }
    }
    if (focus != this && focus != viewport()) return false;
    switch (id) {
        case ID_EDIT_SELECT_ALL:
            return RowCount() > 1;
        case ID_EDIT_CLEAR:
        case ID_EDIT_COPY:
        case ID_EDIT_CUT:
            // A selected root turns these commands off even when other rows are selected with it.
            return rootNode_ != nullptr && !rootNode_->isSelected() && HasDeletableSelection();
        case ID_EDIT_PASTE:
            return CanPaste();
        case ID_EDIT_UNDO:
            return undo_->LastOperation() != kUndoNothing;
        default:
            return false;
    }
}
