#pragma once

#include "actions/ActionTreeNameIndex.h"
#include "controls/DragTreeCtrl.h"
#include "controls/HitsEditor.h"
#include "model/QueryDocument.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CActionDragList;
class CActionItem;
class CDSPref;
class CActionTreeDropTarget;
class CActionTreeLabelEditing;
class CActionTreeUndo;
class CText;
class TQueryDocument;
class TQuerySpecification;

using ActionItemList = QList<CActionItem*>;

// The actions of one application file as a tree of four columns (action, attributes, data source,
// comments). The root node stands for the file; every other node shows one action item of the actions
// window's list, which the tree orders but does not own. Its Undo, the places of drops with their
// insertion mark, and renaming in place are helpers it owns.
class CActionTreeCtrl : public CDragTreeCtrl, public IMessageHandler {
  public:
    enum Column { kActionColumn, kAttributesColumn, kDataSourceColumn, kCommentsColumn, kColumnCount };
    // Item data roles of a node: its action item and its image index.
    static constexpr int kItemRole = Qt::UserRole;
    static constexpr int kImageRole = Qt::UserRole + 1;

    explicit CActionTreeCtrl(QWidget* parent = nullptr);
    ~CActionTreeCtrl() override;

    void InitTree(const QString& fileName);
    QTreeWidgetItem* RootNode() const { return rootNode_; }
    CActionItem* RootItem() const { return rootItem_.get(); }
    static CActionItem* ItemOf(const QTreeWidgetItem* node);

    // The document new specifications are linked to; null for none.
    void SetQueryDocument(TQueryDocument* document) { queryDocument_ = document; }
    void SetActionItems(ActionItemList* items) { actionItems_ = items; }
    void SetFileComment(const QString& comment) { fileComment_ = comment; }
    const QString& GetFileComment() const { return fileComment_; }

    // An item for a clone of a specification read from the file, taking the clone; see the parent rules.
    std::unique_ptr<CActionItem> ItemFromLoadedSpecification(TQuerySpecification* specification);
    // An item for a specification made elsewhere, with new containers; null when the file is read-only.
    std::unique_ptr<CActionItem> ItemFromSpecification(TQuerySpecification* specification);
    void PlaceItemsByParentName();
    // PlaceItemsByParentName a slice at a time: the nodes of the slice's items go under their parents by
    // name, those under the root wait out of the view, and FinishPlacing shows them in one insertion.
    void PlaceLoadedItems(const ActionItemList& items);
    void FinishPlacing();
    void DeleteAllNodes();
    void RebuildItemList();
    int32_t CountSpecifications() const;
    // Clones of every specification in document order, with names and parent names of their places.
    std::vector<TQuerySpecification*> CollectSpecifications();
    // The same actions as a save writes them, each item's copy taken again only when it may have changed.
    // None when an action names no parent. While the tree keeps its shape the list of the last save is
    // patched with the items that may have changed since, and what their copies change for others.
    std::optional<WrittenActions> CollectWrittenActions();
    // A placed item says whether it may differ from the copies the last save wrote.
    void NoteMayBeEdited(const CActionItem& item, bool may);
    // The open windows of the placed items write their controls into their actions.
    void StoreOpenWindows();

    QTreeWidgetItem* InsertActionItem(CActionItem* item, QTreeWidgetItem* parent,
                                      QTreeWidgetItem* insertAfter = nullptr);
    // Inserts every item, in order, as the last child of the node of its parent name, or of the fallback
    // when no node has that name.
    void PlaceUnderParentNames(const ActionItemList& items, QTreeWidgetItem* fallback);
    // The nodes of the items, each under the node of its parent name or the fallback; a node under a parent
    // in the view waits in waiting.
    using WaitingNodes = QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>>;
    void MakeNodes(const ActionItemList& items, QTreeWidgetItem* fallback, WaitingNodes& waiting);
    std::unique_ptr<CActionItem> NewActionItem(int32_t type, const QString& name);
    TQuerySpecification* CreateSpecificationForType(int32_t type) const;
    void MakeUniqueName(QString& name) const;
    bool ItemExistsByName(const QString& name, const CActionItem* excepted) const;
    QTreeWidgetItem* FindNodeByName(const QString& name) const;
    // The placed items by name; each item keeps its own entry up to date as it is placed and renamed.
    CActionTreeNameIndex& NameIndex() { return nameIndex_; }
    const CActionTreeNameIndex& NameIndex() const { return nameIndex_; }
    static bool IsContainerType(int32_t type);
    void MarkAncestorsChanged(QTreeWidgetItem* node);
    CActionItem* GetSelectedActionItem() const;
    bool CanOpenSelected() const;
    // Exactly one database action (Search, Insert, Update, Delete, Direct DBMS) is selected.
    bool CanQuerySelected() const;
    void SetRootText(const QString& text);
    void ExpandWithAncestors(QTreeWidgetItem* node);
    void RefreshAttributes(CActionItem* item);
    // Shows the comment of the node's action (the file's for the root) and reports the change.
    void RefreshComment(QTreeWidgetItem* node);
    // The tip of a Branch action's node: where it continues, after storing its open editor; empty for
    // other nodes.
    QString BranchTipText(const QTreeWidgetItem* node);

    int32_t ContainerCounter() const { return containerCounter_; }
    void RaiseContainerCounter(int32_t number);

    // Editing: clipboard, drag and drop, undo
    // The last edit Undo can take back; Undo itself is never undone.
    enum UndoOperation : int32_t {
        kUndoNothing = 0,
        kUndoDelete = 1,
        kUndoCut = 2,
        kUndoCopy = 3,
        kUndoPaste = 4,
        kUndoDrop = 5,
        kUndoMove = 6,
        kUndoGroup = 7,
        kUndoUngroup = 8
    };
    int32_t LastUndoOperation() const;
    void SetLastUndoOperation(int32_t operation);
    // A place among a parent's children: first, last, or right after one of them.
    struct NodePlace {
        enum Kind { kFirst, kLast, kAfter };
        Kind kind = kLast;
        QTreeWidgetItem* sibling = nullptr;
        static NodePlace First() { return {kFirst, nullptr}; }
        static NodePlace Last() { return {kLast, nullptr}; }
        // After the sibling, or first when there is none.
        static NodePlace After(QTreeWidgetItem* sibling) {
            return sibling != nullptr ? NodePlace{kAfter, sibling} : First();
        }
    };
    // Where a new, pasted or dropped action goes for a viewport point.
    struct DropPlace {
        QTreeWidgetItem* parent = nullptr;
        NodePlace place;
    };
    enum class RowPart { kNoRow, kBefore, kAfter };
    QTreeWidgetItem* GetDropContainer(const QPoint& point) const;
    // Whether the point asks for a place before or after the row it is on; no row for the root's row.
    RowPart WhereInRow(const QPoint& point) const;
    DropPlace DropPlaceAt(const QPoint& point) const;

    // Inserts the item (taken into the actions window's list) at the viewport point, selects it and, with
    // the open flag 1, has the actions window open it. Null for a null item.
    QTreeWidgetItem* InsertNewItem(const QPoint& point, std::unique_ptr<CActionItem> item, int32_t openFlag);
    // Copies of the selected actions with everything inside them, onto the clipboard.
    void Copy();
    // Cut, Paste, a confirmed Delete and Undo answer false when they left the tree as it was.
    bool Cut();
    // The clipboard's actions after the single selected action, or at the end of the selected container.
    bool Paste();
    bool CanPaste() const;
    // Inserts copies of the dropped actions at the list's drop point; nothing for null.
    void OnTreeDrop(const CActionDragList* payload);
    // Hands copies of the dragged actions to the window under the screen point.
    void CopyDrop(const QPoint& screenPoint) override;
    // The edit commands of the actions window (Delete, Copy, Cut, Paste, Undo, Select All), for the tree
    // or its label editor, whichever has the focus.
    void OnEditCommand(int32_t id);
    bool CanDoEditCommand(int32_t id) const;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
    // The mouse: inserting with a palette tool, dragging with either button, the drop menu of a right drag.
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;
    void OnRButtonUp(const QPoint& point) override;
    // Set by every right press and cleared when a right drag ends; the actions window shows its context
    // menu for a mouse request only while it is set, and clears it.
    int32_t menuRequest = 0;
    // Feedback while actions are dragged over the tree, with screen points.
    void OnTreeDragEnter(const QPoint& screenPoint);
    void OnTreeDragScroll(const QPoint& screenPoint);
    void OnTreeDragLeave();
    // Where the insertion mark goes for a viewport point; empty when it is not drawn there.
    QRect InsertionMarkRect(const QPoint& point) const;
    bool IsInsertionMarkShown() const;
    // A new node for the node's item under the parent, taking over the node's children; the caller deletes
    // the old node. The item keeps its specification and windows.
    QTreeWidgetItem* MoveNode(QTreeWidgetItem* node, QTreeWidgetItem* parent, NodePlace place);
    // Moves the selected actions to the place of the viewport point.
    void MoveDrop(const QPoint& point) override;
    // Deletes the nodes with their subtrees; their actions are kept for Undo.
    void DeleteItemNodes(const QList<QTreeWidgetItem*>& nodes);
    bool KeepSubtreeForUndo(QTreeWidgetItem* node, QSet<const CActionItem*>& kept);
    // Deletes the selected actions without asking; false when nothing was deleted.
    bool DeleteSelection();
    bool ConfirmAndDelete();
    void EmptyUndoList();
    void ClearInsertedMarks();
    void ClearMoveUndoNames();
    void SelectAll();
    bool Undo();
    bool HasDeletableSelection() const;

    // Commands: rename, group and ungroup, builder groups, data source, insert at a point
    void BeginRename();
    // Renames the edited node to the editor's text; the editor stays open on a refused name unless forced.
    void EndRename(int32_t force);
    // Before actions are deleted, moved or cut: ends a running rename and cancels a pending one.
    void StopRenaming();
    bool ApplyRename(const QString& newName);
    void CloseLabelEditor();
    bool IsRenaming() const;
    // Renames the single selected action; false when the name was refused.
    bool RenameSelected(const QString& newName);
    bool CanRenameSelected() const;
    CHitsEditor& LabelEditor();
    QTreeWidgetItem* EditedNode() const;
    // The timer a slow second click starts (0 when none); OnTimer is its end, which begins the rename.
    int RenameTimer() const;
    void OnTimer();
    // The label rectangle of a node in viewport coordinates: its text, without the icon.
    QRect LabelRect(QTreeWidgetItem* node) const;
    // Lets the user pick a data source for the first selected action and, once it is open, gives it to
    // every action selected at the choice that uses one; done (may be empty) learns whether it was given.
    void SetDataSourceOnSelection(std::function<void(bool set)> done);
    // The document may be changed and the first selected action uses a data source.
    bool CanSetDataSource();
    // The double click at a viewport point: opens the action, or the HTML page of an attribute icon.
    void OnDblClk(const QPoint& point);
    // Moves the selected actions into a new Group at the first one's place and starts naming it.
    void Group();
    // Moves the children of the selected container before it and deletes it.
    void Ungroup();
    bool CanUngroup() const;
    // Empties a builder group before its builder fills it again; asks first when an action inside was
    // edited. False when the document is read-only, the user declined or there is no group.
    bool ClearBuilderGroup(QTreeWidgetItem* node);
    // Places the builder's new items (which the actions window's list takes) in the group, each under the
    // new action its parent name gives, else at the group's end.
    void FillBuilderGroup(const ActionItemList* items, QTreeWidgetItem* node);
    // Inserts the fixed action of an insert-at-point command at the viewport point.
    void InsertAtPoint(uint32_t commandId, const QPoint& point);
    // Deletes the selection as the Delete command does after its question; false when nothing was deleted.
    bool DeleteWithoutQuestion();

    // Images and painting
    static constexpr int kSelectedImageRole = Qt::UserRole + 2;
    static void SetNodeImages(QTreeWidgetItem* node, int32_t image, int32_t selectedImage);
    void SetEndTransactionImage(QTreeWidgetItem* node, bool commit);
    // The mode code is the File editor's: read, write or delete; any other keeps the image.
    void SetFileActionImage(QTreeWidgetItem* node, int32_t modeCode);
    void SetTypeImage(QTreeWidgetItem* node, int32_t type);

  protected:
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class CActionTreeLabelEditing;
    friend class CActionTreeUndo;

    // An action a later answer is for, and whether it is still there.
    struct ChosenAction {
        QPointer<QObject> alive;
        CActionItem* item;
        uint32_t choice;  // the item's number of the choice
    };
    // Whether any of the actions took the data source.
    bool ApplyDataSourceTo(const CDSPref& descriptor, const std::vector<ChosenAction>& actions);

    QString DocumentPath() const;
    // With Ctrl held the node's whole subtree follows it.
    void OnNodeExpanded(QTreeWidgetItem* node, bool expanded);
    void AddNewContainers(CActionItem* item);
    // A node showing the item, not yet in the tree; the item is placed with it under the parent's name.
    QTreeWidgetItem* NewNode(CActionItem* item, const QTreeWidgetItem* parent);
    // The texts of the item's columns, up to the last that is not empty.
    static QStringList ColumnTexts(const CActionItem* item);
    void CollectNode(QTreeWidgetItem* node, const CText& inheritedParent,
                     std::vector<TQuerySpecification*>& out);
    // The name of the second container of an If or Else If just before the node at index among its
    // parent's children; null when it has none.
    const CText* SecondContainerNameOfPreviousSibling(const QTreeWidgetItem* parent, int index) const;
    // The container the children of an item go into: its name, and the serial of its item's copies.
    struct WrittenParent {
        const CText& name;
        uint64_t serial;
    };
    // The container the node's action goes into: the inherited one, or the second container of the If or
    // Else If before it that an Else If or Else continues.
    WrittenParent ParentWrittenInto(const QTreeWidgetItem* node, int index,
                                    const WrittenParent& inherited) const;
    // The container the children of the node's nearest ancestor with containers go into.
    WrittenParent InheritedParent(const QTreeWidgetItem* node) const;
    // Walks the whole tree into the kept list, each item learning its place in it.
    void WalkWritten();
    void CollectWritten(QTreeWidgetItem* node, int index, const WrittenParent& inherited, uint64_t walk);
    // Copies again the items that may have changed, and those that go into a container whose name changed
    // with them, over their entries in the kept list; false when an item's copies need other entries.
    bool PatchWritten();
    bool RecopyInPlace(QTreeWidgetItem* node, std::vector<QTreeWidgetItem*>& pending);
    bool IsEditable(WPARAM silent);
    // The name cut to whole characters that take at most limit bytes stored in the encoding; empty when
    // the encoding cannot hold one of them.
    static QString CutToStoredName(const QString& name, TextEncoding encoding, qsizetype limit);

    QTreeWidgetItem* rootNode_ = nullptr;
    ActionItemList* actionItems_ = nullptr;
    // What the last save wrote, patched by the next one while no node was inserted, removed or moved since.
    WrittenActions written_;
    bool writtenShapeKept_ = false;
    // The entries of written_ after the first that name no container.
    size_t writtenUnplaced_ = 0;
    // The placed items that may differ from their written copies, those with open windows among them.
    QSet<const CActionItem*> mayBeEdited_;
    CActionTreeNameIndex nameIndex_;
    // Nodes under shown parents that wait to go in together, while a file's items are placed in slices.
    WaitingNodes placing_;
    TQueryDocument* queryDocument_ = nullptr;
    int32_t containerCounter_ = 0;
    QString fileComment_;
    std::unique_ptr<CActionItem> rootItem_;
    // The keys held during the mouse or key event being handled.
    Qt::KeyboardModifiers inputKeys_;

    // Editing: clipboard, drag and drop, undo
    bool DeleteWouldOrphanBranch();
    // The document stops pointing at an item the tree lets go of.
    void ForgetCurrentItem(const CActionItem* item);
    void NotifyModified();
    QList<QTreeWidgetItem*> SelectedSubtreeRoots() const;
    QTreeWidgetItem* InsertAtPlace(CActionItem* item, const DropPlace& place);
    QTreeWidgetItem* InsertNewItemAt(DropPlace target, CActionItem* item, int32_t openFlag);
    void InsertCopies(const CActionDragList& payload, const QPoint& point);
    void AddSubtreeClones(CActionDragList& list, QTreeWidgetItem* node) const;
    void CopySelection(CActionDragList& list);
    // Brings the file's window to the top of the others.
    void RaiseFrame();
    // The focused edit control inside the tree (the label editor); null when there is none.
    QWidget* FocusedLabelEditor() const;
    void DragOver(const QPoint& point) override;
    void DragLeave(const QPoint& point) override;
    bool DragScroll(const QPoint& point) override;
    // The palette tool the main frame has chosen; the selection tool without a main frame.
    static int32_t CurrentTool();
    void InsertWithTool(Qt::KeyboardModifiers keys, const QPoint& point);
    void ShowDropMenu(const QPoint& point);

    // The viewport point of the last press.
    QPoint pressPoint_;
    // The names of the copies being inserted by a paste or drop: their children follow them.
    QSet<QString> copyNames_;
    std::unique_ptr<CActionTreeUndo> undo_;
    std::unique_ptr<CActionTreeDropTarget> dropTarget_;

    // Commands: rename, group and ungroup, builder groups, data source, insert at a point
    void InstallCommandHooks();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool OnViewportMouse(QMouseEvent* event);
    bool OnTreeKey(QKeyEvent* event);
    void OpenAttributeAt(QTreeWidgetItem* node, const QPoint& point);
    std::unique_ptr<CActionTreeLabelEditing> labelEditing_;
};
