// The action tree's commands beyond the clipboard: renaming in place, the keyboard and the double click,
// grouping and ungrouping, the groups the builders fill, the data source of the selection and fixed
// actions inserted at a point.

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTreeLabelEditing.h"
#include "actions/ActionTreeUndo.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDescriptor.h"
#include "platform/OwnedDialog.h"
#include "model/ApplicationFileFormat.h"
#include "platform/View.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionViewItem>

namespace {

// Width of one attribute icon slot.
constexpr int kAttributeSlotWidth = 16;
// Where the row under a double click is hit-tested.
constexpr int kRowHitX = 32;

// The HTML pages that a double click on an attribute icon opens, by slot.
const struct {
    // The order of the entries matters: the index is the icon's slot in the cell, so slot 0 covers
    // pixels 0 to 15 from the cell's left edge, slot 1 covers 16 to 31 and slot 2 covers 32 to 47.
    uint16_t bit;
    CommandId command;
} kAttributeSlots[] = {
    {action_attribute::kResultsHtml, AppIds::ID_RESULTS_HTML},
    {action_attribute::kNoResultsHtml, AppIds::ID_NO_RESULTS_HTML},
    {action_attribute::kErrorHtml, AppIds::ID_ERROR_HTML},
};

// The fixed actions of the insert-at-point commands.
const struct {
    uint32_t command;
    int32_t type;
    ResourceId nameId;
} kInsertAtPoint[] = {
    {32944, action_type::kSearch, 63554},     {32945, action_type::kInsert, 63552},
    {32946, action_type::kUpdate, 63556},     {32947, action_type::kDelete, 63551},
    {32948, action_type::kDirectDbms, 63550}, {32949, action_type::kExternal, 63559},
    {32950, action_type::kResults, 63553},    {32954, action_type::kBranch, 63549},
};

}  // namespace

void CActionTreeCtrl::InstallCommandHooks() {
    // Two filters are needed: a scroll area gets its mouse events on the viewport, but its key
    // events on the widget itself.
    viewport()->installEventFilter(this);
    installEventFilter(this);
    // The signal comes from actions on the scroll bar, not from code that sets its value, so a
    // scroll position set by the program does not end a rename.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { EndRename(1); });
}

bool CActionTreeCtrl::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    // The handler's answer is final for these events: true swallows the event and false lets it go
    // on to the tree, in both cases without asking the base class's filter.
    if (watched == viewport() && mouse) return OnViewportMouse(static_cast<QMouseEvent*>(event));
    if (watched == this && key) return OnTreeKey(static_cast<QKeyEvent*>(event));
    return CDragTreeCtrl::eventFilter(watched, event);
}

bool CActionTreeCtrl::OnViewportMouse(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            EndRename(1);
            // If the rename is still running after the forced end, the press is swallowed, so that
            // it cannot move the selection away from the edited node.
            return IsRenaming();
        case QEvent::MouseButtonRelease:
            if (IsRenaming()) return true;
            // The release only starts the wait for a slow click; a double click that follows
            // cancels it in OnDblClk.
            if (button == Qt::LeftButton) labelEditing_->StartSlowClick(event->position().toPoint());
            return false;
        default:
            if (button != Qt::LeftButton) return false;
            OnDblClk(event->position().toPoint());
            // The left double click is swallowed, so the tree widget's own reaction to it, such as
            // expanding the node, does not run as well.
            return true;
    }
}

bool CActionTreeCtrl::OnTreeKey(QKeyEvent* event) {
    // While a name is being edited the label editing decides about each key, so none of the
    // commands below can run on the tree meanwhile.
    if (IsRenaming()) return labelEditing_->TakeTreeKey(event);
    // Alt with a key is a system key (a menu or a shortcut such as Alt+Enter for Properties).
    if (event->modifiers() & Qt::AltModifier) return false;
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool rename = key == Qt::Key_F2;
    const bool open = CActionTreeLabelEditing::IsEnterKey(key) && !ctrl;
    // Delete without Ctrl is not taken here and goes on to the normal handling.
    const bool erase = key == Qt::Key_Delete && ctrl;
    if (!rename && !open && !erase) return false;
    // Accepting the override makes Qt deliver the key as a normal KeyPress instead of triggering a
    // shortcut. The command runs on that KeyPress; running it here too would carry it out twice.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (rename) {
        BeginRename();
    } else if (erase) {
        DeleteWithoutQuestion();
    } else if (SelectedItemsInOrder().size() == 1) {
        // Posted, not called, so that the action opens after this key event has been dealt with.
        // With no action or several selected, Enter does nothing but is still consumed.
        PostWindowMessage(parentWidget(), WM_OPEN_SELECTED_ACTION);
    }
    return true;
}

// Rebuilds the style option the item is drawn with and asks the style where the text goes, then
// cuts the width down to the text itself. With a text 40 pixels wide and a frame margin of 2,
// textMargin is 3 and the label is at most 40 + 2 * 3 = 46 pixels wide, however wide the column
// is.
QRect CActionTreeCtrl::LabelRect(QTreeWidgetItem* node) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(node, kActionColumn);
    option.rect = visualRect(index);
    option.text = node->text(kActionColumn);
    option.icon = node->icon(kActionColumn);
    option.features |= QStyleOptionViewItem::HasDisplay;
    // The style must know about the icon, or it would place the text as if there were none.
    if (!option.icon.isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    QRect label = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    label.setWidth(std::min(label.width(), fontMetrics().horizontalAdvance(option.text) + 2 * textMargin));
    return label;
}

bool CActionTreeCtrl::CanRenameSelected() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    // The root node cannot be renamed, and neither can several actions at once.
    return selected.size() == 1 && selected.front() != rootNode_;
}

// Renaming in place --------------------------------------------------------------------------------------

void CActionTreeCtrl::BeginRename() {
    // This and the other short rename methods only forward to labelEditing_, which knows the
    // edited node, the editor and the timer; the tree keeps no rename state of its own here.
    labelEditing_->Begin();
}

void CActionTreeCtrl::EndRename(int32_t force) {
    labelEditing_->End(force);
}

void CActionTreeCtrl::StopRenaming() {
    labelEditing_->Stop();
}

bool CActionTreeCtrl::ApplyRename(const QString& newName) {
    return labelEditing_->Apply(newName);
}

void CActionTreeCtrl::CloseLabelEditor() {
    labelEditing_->Close();
}

bool CActionTreeCtrl::IsRenaming() const {
    return labelEditing_->IsRenaming();
}

bool CActionTreeCtrl::RenameSelected(const QString& newName) {
    return labelEditing_->RenameSelected(newName);
}

CHitsEditor& CActionTreeCtrl::LabelEditor() {
    return labelEditing_->Editor();
}

QTreeWidgetItem* CActionTreeCtrl::EditedNode() const {
    return labelEditing_->EditedNode();
}

int CActionTreeCtrl::RenameTimer() const {
    return labelEditing_->Timer();
}

void CActionTreeCtrl::OnTimer() {
    labelEditing_->OnTimer();
}

// The double click ---------------------------------------------------------------------------------------

void CActionTreeCtrl::OnDblClk(const QPoint& point) {
    // The first click's release may have started the slow click that leads to renaming; without
    // this a double click could open the action and begin a rename as well.
    labelEditing_->CancelSlowClick();
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() == 1) {
        QTreeWidgetItem* node = selected.front();
        QRect bounds = visualItemRect(node);
        // Clicks left of the cell, in the indentation, do not open the action; from there to the
        // end of the row they do.
        bounds.setLeft(CellRect(node).left());
        if (bounds.contains(point)) PostWindowMessage(parentWidget(), WM_OPEN_SELECTED_ACTION);
        // With exactly one action selected the attribute icons are not tested; OpenAttributeAt is
        // reached only with none or several selected.
        return;
    }
    // Only the height of the click picks the row, since the test uses a fixed x; OpenAttributeAt
    // then checks the real point against the attributes cell.
    if (QTreeWidgetItem* node = itemAt(QPoint(kRowHitX, point.y()))) OpenAttributeAt(node, point);
}

void CActionTreeCtrl::OpenAttributeAt(QTreeWidgetItem* node, const QPoint& point) {
    const QRect cell = visualRect(indexFromItem(node, kAttributesColumn));
    const CActionItem* item = ItemOf(node);
    if (!cell.contains(point) || item == nullptr) return;
    // The cell contains the point, so the difference is not negative and the cast is harmless.
    // With the cell starting at 200, a click at 219 gives 19 / 16 = 1, the slot of kNoResultsHtml.
    const size_t slot = static_cast<size_t>((point.x() - cell.left()) / kAttributeSlotWidth);
    if (slot >= std::size(kAttributeSlots) || (item->GetAttributeBits() & kAttributeSlots[slot].bit) == 0)
        return;
    // RunCommand is given no node, so the clicked row has to become the selection before the
    // command runs.
    SelectOnly(node);
    if (auto* window = dynamic_cast<IActionsWindow*>(parentWidget())) {
        window->OnFrameActivated();
        window->RefreshPropertiesBar();
    }
    if (auto* view = dynamic_cast<View*>(parentWidget())) RunCommand(view, kAttributeSlots[slot].command);
}

// The first selected action alone decides whether the dialog appears and where it starts. If that
// one takes no data source or the user cancels, done gets false and nothing changes for the
// others.
void CActionTreeCtrl::SetDataSourceOnSelection(std::function<void(bool set)> done) {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    CActionItem* first = selected.isEmpty() ? nullptr : ItemOf(selected.front());
    const std::unique_ptr<CDSPref> descriptor = first != nullptr ? first->ChooseDataSource() : nullptr;
    if (descriptor == nullptr) {
        if (done) done(false);
        return;
    }
    // The answer goes to the actions selected when the user chose, not to those selected once it comes,
    // and to each only while no later choice was made for it.
    std::vector<ChosenAction> chosenFor;
    // Taking a number for each action also outdates any open still under way for it, including one
    // started by PickDataSource. Actions that take no data source are numbered too and are left
    // out later, in ApplyDataSourceTo.
    for (QTreeWidgetItem* node : selected)
        if (CActionItem* item = ItemOf(node))
            chosenFor.push_back({item->Lifetime(), item, item->TakeDataSourceChoice()});
    // No null test is needed: ChooseDataSource returns a descriptor only when the application
    // services exist.
    GetApplicationServices()->OpenDataSource(
        *descriptor, [tree = QPointer<CActionTreeCtrl>(this), chosen = *descriptor,
                      chosenFor = std::move(chosenFor), done = std::move(done)](bool open) {
            // If the tree is gone by then, nothing is applied, yet done is still called, with
            // false.
            const bool set = open && tree && tree->ApplyDataSourceTo(chosen, chosenFor);
            if (done) done(set);
        });
}

// The data source goes, once it is open, to those of the actions still in the tree.
bool CActionTreeCtrl::ApplyDataSourceTo(const CDSPref& descriptor, const std::vector<ChosenAction>& actions) {
    bool applied = false;
    for (const ChosenAction& chosen : actions) {
        CActionItem* item = chosen.item;
        // The lifetime comes first because item is a plain pointer that may refer to a deleted
        // action. An action taken out of the tree but still alive has no node and is passed over.
        if (chosen.alive.isNull() || item->GetTreeNode() == nullptr || !item->UsesDataSource() ||
            !item->IsLatestDataSourceChoice(chosen.choice))
            continue;
        // The order matters: ApplyDataSource selects the data source in the application before
        // QualifyTablesFromCatalog reads the browser's current tables.
        item->ApplyDataSource(&descriptor);
        item->QualifyTablesFromCatalog(&descriptor);
        applied = true;
    }
    return applied;
}

bool CActionTreeCtrl::CanSetDataSource() {
    // Asked when menus are updated, so silently: a read-only file is reported when a command runs.
    if (!IsEditable(1)) return false;
    for (QTreeWidgetItem* node : SelectedItemsInOrder()) {
        // Nodes without an action are passed over, and the first selected action answers for the
        // whole selection.
        if (const CActionItem* item = ItemOf(node)) return item->UsesDataSource();
    }
    return false;
}

bool CActionTreeCtrl::CanUngroup() const {
    const CActionItem* item = GetSelectedActionItem();
    return item != nullptr && IsContainerType(item->GetType());
}

void CActionTreeCtrl::Group() {
    if (actionItems_ == nullptr || !IsEditable(0)) return;
    const QList<QTreeWidgetItem*> grouped = SelectedSubtreeRoots();
    if (grouped.isEmpty()) return;
    StopRenaming();
    RebuildItemList();
    // Has to happen before the new group gets its mark below, which would otherwise be wiped with
    // the others.
    ClearInsertedMarks();
    QTreeWidgetItem* first = grouped.front();
    QTreeWidgetItem* parent = first->parent();
    // The group takes the place of the first grouped node: at index 3 it goes after child 2, and
    // at index 0 there is no sibling before it, so null is passed.
    const int index = parent->indexOfChild(first);
    // The unique_ptr gives the group up here; from now on it is reached through the plain pointer
    // in actionItems_ and its tree node.
    CActionItem* group =
        NewActionItem(action_type::kGroup, LoadResourceString(ActionIds::IDS_GROUP_NAME)).release();
    group->insertedMark = 1;
    actionItems_->append(group);
    QTreeWidgetItem* groupNode =
        InsertAtPlace(group, {parent, NodePlace::After(index > 0 ? parent->child(index - 1) : nullptr)});
    if (!parent->isExpanded()) parent->setExpanded(true);
    for (QTreeWidgetItem* node : grouped) {
        MarkAncestorsChanged(node);
        // The place must be remembered before MoveNode, which gives the action a new parent; the
        // ancestors are likewise marked while the node still hangs under the old one.
        CActionTreeUndo::RememberPlace(*ItemOf(node));
        MoveNode(node, groupNode, NodePlace::Last());
        // MoveNode leaves the old node behind; deleting it also detaches it from its former
        // parent.
        delete node;
    }
    SetAnchorRow(-1);
    groupNode->setExpanded(true);
    SelectOnly(groupNode);
    BeginRename();
    viewport()->update();
    undo_->Record(kUndoGroup);
    NotifyModified();
}

void CActionTreeCtrl::Ungroup() {
    if (!IsEditable(0)) return;
    StopRenaming();
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.isEmpty() || selected.front() == rootNode_) return;
    QTreeWidgetItem* node = selected.front();
    MarkAncestorsChanged(node);
    RebuildItemList();
    EmptyUndoList();
    // The children are moved out by the same path as a drag: they are selected and dropped on the
    // group's own label. Only then is the emptied group deleted.
    if (node->childCount() > 0) {
        ClearSelection();
        node->setExpanded(true);  // only shown rows count as selected
        for (int i = 0; i < node->childCount(); ++i) node->child(i)->setSelected(true);
        scrollToItem(node);
        // Without a shown row there is no label to drop on, so the group stays as it is.
        if (RowOf(node) < 0) return;
        // Just inside the top of the node's label: the children go before it, in their order.
        const QRect label = LabelRect(node);
        MoveDrop(QPoint(label.left() + 2, label.top() + 1));
    }
    // DeleteSelection removes whatever is selected, so the selection is narrowed to the group, or
    // the children just moved out could go with it.
    SelectOnly(node);
    const QPointer<CActionTreeCtrl> open(this);
    DeleteSelection();
    if (open == nullptr) return;  // closed while the refusal was shown
    undo_->Record(kUndoUngroup);
    SetAnchorRow(-1);
    NotifyModified();
}

bool CActionTreeCtrl::ClearBuilderGroup(QTreeWidgetItem* node) {
    const CActionItem* group = ItemOf(node);
    if (group == nullptr || !IsEditable(0)) return false;
    // FillBuilderGroup resets the changed mark, so a group that is untouched since it was filled
    // is cleared without a question; an empty one never asks.
    if (node->childCount() > 0 && group->changed != 0 &&
        !ConfirmFor(this, ActionIds::IDS_REPLACE_BUILDER_ACTIONS)) {
        return false;
    }
    StopRenaming();
    if (node->isExpanded()) node->setExpanded(false);
    EmptyUndoList();
    QList<QTreeWidgetItem*> children;
    // Collected before anything is deleted, because each deletion would shift the indexes of the
    // remaining children.
    for (int i = 0; i < node->childCount(); ++i) children.append(node->child(i));
    DeleteItemNodes(children);
    NotifyModified();
    viewport()->update();
    return true;
}

void CActionTreeCtrl::FillBuilderGroup(const ActionItemList* items, QTreeWidgetItem* node) {
    CActionItem* group = ItemOf(node);
    if (items == nullptr || group == nullptr || actionItems_ == nullptr) return;
    NotifyModified();
    // The nodes are placed first and the actions join the tree's list afterwards. The changed
    // marks are reset last, so that the filling itself does not count as a change when
    // ClearBuilderGroup decides whether to ask.
    PlaceUnderParentNames(*items, node);
    for (CActionItem* item : *items) {
        actionItems_->append(item);
        item->changed = 0;
    }
    group->changed = 0;
    if (node->childCount() > 0 && !node->isExpanded()) node->setExpanded(true);
    // Stores the state the node really has, since a group that received no children is not
    // expanded above.
    group->SetExpanded(node->isExpanded());
    viewport()->update();
}

void CActionTreeCtrl::InsertAtPoint(uint32_t commandId, const QPoint& point) {
    if (!IsEditable(0)) return;
    // A command that is not in the table inserts nothing. For example, 32945 creates a kInsert
    // action named by string resource 63552.
    for (const auto& entry : kInsertAtPoint) {
        if (entry.command == commandId) {
            InsertNewItem(point, NewActionItem(entry.type, LoadResourceString(entry.nameId)), 0);
            return;
        }
    }
}
