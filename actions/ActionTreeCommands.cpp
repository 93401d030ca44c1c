// The action tree's commands beyond the clipboard: renaming in place, the keyboard and the double click,
// grouping and ungrouping, the groups the builders fill, the data source of the selection and fixed
// actions inserted at a point.

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDescriptor.h"
#include "model/ApplicationFileFormat.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/View.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimerEvent>
#include <QToolTip>

namespace {

// How far the label editor reaches beyond the label's text on each side.
constexpr int kEditorLeftMargin = 3;
constexpr int kEditorRightMargin = 8;
// The slow second click waits this much longer than a double click may take.
constexpr int kSlowClickDelay = 10;
// Width of one attribute icon slot.
constexpr int kAttributeSlotWidth = 16;
// Where the row under a double click is hit-tested.
constexpr int kRowHitX = 32;

// The HTML pages that a double click on an attribute icon opens, by slot.
const struct {
    uint16_t bit;
    CommandId command;
} kAttributeSlots[] = {
    {action_attribute::kResultsHtml, AppIds::ID_RESULTS_HTML},
    {action_attribute::kNoResultsHtml, AppIds::ID_NO_RESULTS_HTML},
    {action_attribute::kErrorHtml, AppIds::ID_ERROR_HTML},
};

bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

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
    labelEditor_.identifier = 1;
    labelEditor_.SetTextLimit(int32_t(kMaxActionNameLength));
    viewport()->installEventFilter(this);
    installEventFilter(this);
    labelEditor_.installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { EndRename(1); });
}

bool CActionTreeCtrl::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseButtonDblClick;
    const bool key = type == QEvent::KeyPress || type == QEvent::ShortcutOverride;
    if (watched == viewport() && mouse) return OnViewportMouse(static_cast<QMouseEvent*>(event));
    if (watched == this && key) return OnTreeKey(static_cast<QKeyEvent*>(event));
    if (watched == &labelEditor_ && key) return OnLabelEditorKey(static_cast<QKeyEvent*>(event));
    return CDragTreeCtrl::eventFilter(watched, event);
}

bool CActionTreeCtrl::OnViewportMouse(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            EndRename(1);
            return IsRenaming();
        case QEvent::MouseButtonRelease:
            if (IsRenaming()) return true;
            if (button == Qt::LeftButton) StartSlowClickRename(event->position().toPoint());
            return false;
        default:
            if (button != Qt::LeftButton) return false;
            OnDblClk(event->position().toPoint());
            return true;
    }
}

bool CActionTreeCtrl::OnTreeKey(QKeyEvent* event) {
    if (IsRenaming()) {
        // Shortcuts the editor does not take (Save, Find) run as usual.
        if (event->type() == QEvent::ShortcutOverride) return false;
        // A key the editor leaves comes back up through its parents: it stops here instead of going round.
        if (forwardingKey_) return true;
        labelEditor_.setFocus();
        forwardingKey_ = true;
        QApplication::sendEvent(&labelEditor_, event);
        forwardingKey_ = false;
        return true;
    }
    // Alt with a key is a system key (a menu or a shortcut such as Alt+Enter for Properties).
    if (event->modifiers() & Qt::AltModifier) return false;
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool rename = key == Qt::Key_F2;
    const bool open = IsEnterKey(key) && !ctrl;
    const bool erase = key == Qt::Key_Delete && ctrl;
    if (!rename && !open && !erase) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (rename) {
        BeginRename();
    } else if (erase) {
        DeleteWithoutQuestion();
    } else if (SelectedItemsInOrder().size() == 1) {
        PostWindowMessage(parentWidget(), WM_OPEN_SELECTED_ACTION);
    }
    return true;
}

bool CActionTreeCtrl::OnLabelEditorKey(QKeyEvent* event) {
    // Alt with a key is a system key (a menu or a shortcut), never the end of a rename.
    if (event->modifiers() & Qt::AltModifier) return false;
    const int key = event->key();
    const bool ends = key == Qt::Key_Tab || key == Qt::Key_Backtab || IsEnterKey(key);
    if (!ends && key != Qt::Key_Escape) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (ends) {
        EndRename(0);
    } else {
        CloseLabelEditor();
    }
    return true;
}

QRect CActionTreeCtrl::LabelRect(QTreeWidgetItem* node) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = indexFromItem(node, kActionColumn);
    option.rect = visualRect(index);
    option.text = node->text(kActionColumn);
    option.icon = node->icon(kActionColumn);
    option.features |= QStyleOptionViewItem::HasDisplay;
    if (!option.icon.isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    QRect label = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    const int textMargin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    label.setWidth(std::min(label.width(), fontMetrics().horizontalAdvance(option.text) + 2 * textMargin));
    return label;
}

bool CActionTreeCtrl::IsRenaming() const {
    return labelEditor_.IsCreated() && !labelEditor_.isHidden();
}

bool CActionTreeCtrl::CanRenameSelected() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    return selected.size() == 1 && selected.front() != rootNode_;
}

void CActionTreeCtrl::BeginRename() {
    if (!CanRenameSelected()) return;
    editedNode_ = SelectedItemsInOrder().front();
    QToolTip::hideText();
    const QRect rect = LabelRect(editedNode_).adjusted(-kEditorLeftMargin, 0, kEditorRightMargin, 0);
    labelEditor_.SetAcceptedText(editedNode_->text(kActionColumn));
    if (const CActionItem* item = ItemOf(editedNode_))
        labelEditor_.SetStoredEncoding(EncodingOf(item->StoredName()));
    if (rect.isEmpty()) return;
    if (labelEditor_.IsCreated()) {
        labelEditor_.setGeometry(rect);
    } else {
        labelEditor_.CreateInCell(viewport(), rect);
    }
    labelEditor_.show();
    labelEditor_.setFocus();
}

void CActionTreeCtrl::EndRename(int32_t force) {
    if (!IsRenaming() || !IsEditable(0)) return;
    const QString text = labelEditor_.text();
    if (editedNode_ != nullptr && text != editedNode_->text(kActionColumn)) {
        if (ApplyRename(text) || force != 0) CloseLabelEditor();
        return;
    }
    CloseLabelEditor();
}

bool CActionTreeCtrl::ApplyRename(const QString& newName) {
    if (!IsEditable(1) || newName.isEmpty()) return false;
    CActionItem* item = ItemOf(editedNode_);
    if (item == nullptr) return true;
    // A name the stored name's encoding cannot hold is refused like a taken one.
    const QString name =
        CutToStoredName(newName, EncodingOf(item->StoredName()), qsizetype(kMaxActionNameLength));
    const QString oldName = item->GetName();
    if (name.isEmpty() || ItemExistsByName(name, item) || !item->Rename(name)) {
        MessageBeep();
        return false;
    }
    RenameBranchDestinations(oldName, item->StoredName());
    editedNode_->setText(kActionColumn, name);
    return true;
}

QString CActionTreeCtrl::CutToStoredName(const QString& name, TextEncoding encoding, qsizetype limit) {
    QString cut = name;
    QByteArray stored;
    while (!cut.isEmpty() && EncodeModelText(cut, encoding, &stored) && stored.size() > limit) {
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() ? 2 : 1);
    }
    return EncodeModelText(cut, encoding, &stored) ? cut : QString();
}

void CActionTreeCtrl::RenameBranchDestinations(const QString& oldName, const CText& newName) {
    if (actionItems_ == nullptr) return;
    for (const CActionItem* item : *actionItems_) {
        auto* branch = dynamic_cast<TBranchSpecification*>(item->GetSpecification());
        if (item->GetType() != action_type::kBranch || branch == nullptr) continue;
        if (TextToString(branch->DestinationAction()) == oldName) branch->DestinationAction() = newName;
    }
}

void CActionTreeCtrl::CloseLabelEditor() {
    const bool hadFocus = labelEditor_.hasFocus();
    labelEditor_.DestroyWindow();
    editedNode_ = nullptr;
    viewport()->update();
    if (hadFocus) setFocus();
}

bool CActionTreeCtrl::RenameSelected(const QString& newName) {
    if (!IsEditable(0)) return false;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() != 1) return false;
    editedNode_ = selected.front();
    bool renamed = true;
    if (!newName.isEmpty() && !ApplyRename(newName)) {
        renamed = false;
        if (const CActionItem* item = ItemOf(editedNode_)) labelEditor_.SetAcceptedText(item->GetName());
        labelEditor_.selectAll();
    }
    editedNode_ = nullptr;
    return renamed;
}

void CActionTreeCtrl::StartSlowClickRename(const QPoint& point) {
    if (CurrentTool() != int32_t(AppIds::ID_TOOL_SELECT) || PressChangedSelection() || IsDragging() ||
        renameTimer_ != 0)
        return;
    QTreeWidgetItem* caret = currentItem();
    if (caret == nullptr || !LabelRect(caret).contains(point)) return;
    renameNotCancelled_ = 1;
    renameTimer_ = startTimer(QApplication::doubleClickInterval() + kSlowClickDelay);
}

void CActionTreeCtrl::timerEvent(QTimerEvent* event) {
    if (renameTimer_ != 0 && event->timerId() == renameTimer_) {
        OnTimer();
        return;
    }
    CDragTreeCtrl::timerEvent(event);
}

void CActionTreeCtrl::OnTimer() {
    killTimer(renameTimer_);
    renameTimer_ = 0;
    if (!PressChangedSelection() && renameNotCancelled_ != 0 && IsEditable(1)) BeginRename();
    renameNotCancelled_ = 1;
}

void CActionTreeCtrl::OnDblClk(const QPoint& point) {
    renameNotCancelled_ = 0;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() == 1) {
        QTreeWidgetItem* node = selected.front();
        QRect bounds = visualItemRect(node);
        bounds.setLeft(CellRect(node).left());
        if (bounds.contains(point)) PostWindowMessage(parentWidget(), WM_OPEN_SELECTED_ACTION);
        return;
    }
    if (QTreeWidgetItem* node = itemAt(QPoint(kRowHitX, point.y()))) OpenAttributeAt(node, point);
}

void CActionTreeCtrl::OpenAttributeAt(QTreeWidgetItem* node, const QPoint& point) {
    const QRect cell = visualRect(indexFromItem(node, kAttributesColumn));
    const CActionItem* item = ItemOf(node);
    if (!cell.contains(point) || item == nullptr) return;
    const size_t slot = static_cast<size_t>((point.x() - cell.left()) / kAttributeSlotWidth);
    if (slot >= std::size(kAttributeSlots) || (item->GetAttributeBits() & kAttributeSlots[slot].bit) == 0)
        return;
    SelectOnly(node);
    if (auto* window = dynamic_cast<IActionsWindow*>(parentWidget())) {
        window->OnFrameActivated();
        window->RefreshPropertiesBar();
    }
    if (auto* view = dynamic_cast<View*>(parentWidget())) RunCommand(view, kAttributeSlots[slot].command);
}

bool CActionTreeCtrl::SetDataSourceOnSelection() {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.isEmpty()) return false;
    CActionItem* first = ItemOf(selected.front());
    if (first == nullptr || !first->PickDataSource(false)) return false;
    const std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*first->GetSpecification());
    for (QTreeWidgetItem* node : selected) {
        CActionItem* item = ItemOf(node);
        if (item == nullptr || !item->UsesDataSource()) continue;
        item->ApplyDataSource(descriptor.get());
        item->QualifyTablesFromCatalog(descriptor.get());
    }
    return true;
}

bool CActionTreeCtrl::CanSetDataSource() {
    // Asked when menus are updated, so silently: a read-only file is reported when a command runs.
    if (!IsEditable(1)) return false;
    for (QTreeWidgetItem* node : SelectedItemsInOrder()) {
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
    EndRename(1);
    RebuildItemList();
    ClearInsertedMarks();
    QTreeWidgetItem* first = grouped.front();
    QTreeWidgetItem* parent = first->parent();
    const int index = parent->indexOfChild(first);
    CActionItem* group =
        NewActionItem(action_type::kGroup, LoadResourceString(ActionIds::IDS_GROUP_NAME)).release();
    group->insertedMark = 1;
    actionItems_->append(group);
    QTreeWidgetItem* groupNode =
        InsertAtPlace(group, {parent, NodePlace::After(index > 0 ? parent->child(index - 1) : nullptr)});
    if (!parent->isExpanded()) parent->setExpanded(true);
    for (QTreeWidgetItem* node : grouped) {
        MarkAncestorsChanged(node);
        CActionItem* item = ItemOf(node);
        item->moveUndoParentName = item->GetParentName();
        item->moveUndoPreviousSiblingName = item->GetPreviousSiblingName();
        MoveNode(node, groupNode, NodePlace::Last());
        delete node;
    }
    SetAnchorRow(-1);
    groupNode->setExpanded(true);
    SelectOnly(groupNode);
    BeginRename();
    viewport()->update();
    lastUndoOperation_ = kUndoGroup;
    NotifyModified();
}

void CActionTreeCtrl::Ungroup() {
    if (!IsEditable(0)) return;
    EndRename(1);
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.isEmpty() || selected.front() == rootNode_) return;
    QTreeWidgetItem* node = selected.front();
    MarkAncestorsChanged(node);
    RebuildItemList();
    EmptyUndoList();
    if (node->childCount() > 0) {
        ClearSelection();
        node->setExpanded(true);  // only shown rows count as selected
        for (int i = 0; i < node->childCount(); ++i) node->child(i)->setSelected(true);
        scrollToItem(node);
        if (RowOf(node) < 0) return;
        // Just inside the top of the node's label: the children go before it, in their order.
        const QRect label = LabelRect(node);
        MoveDrop(QPoint(label.left() + 2, label.top() + 1));
    }
    SelectOnly(node);
    DeleteSelection();
    lastUndoOperation_ = kUndoUngroup;
    SetAnchorRow(-1);
    NotifyModified();
}

bool CActionTreeCtrl::ClearBuilderGroup(QTreeWidgetItem* node) {
    const CActionItem* group = ItemOf(node);
    if (group == nullptr || !IsEditable(0)) return false;
    if (node->childCount() > 0 && group->changed != 0 &&
        ShowMessageBox(ActionIds::IDS_REPLACE_BUILDER_ACTIONS, MB_YESNO | MB_ICONWARNING) != IDYES) {
        return false;
    }
    if (node->isExpanded()) node->setExpanded(false);
    EmptyUndoList();
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < node->childCount(); ++i) children.append(node->child(i));
    for (QTreeWidgetItem* child : children) DeleteItemNode(child);
    NotifyModified();
    viewport()->update();
    return true;
}

void CActionTreeCtrl::FillBuilderGroup(const ActionItemList* items, QTreeWidgetItem* node) {
    CActionItem* group = ItemOf(node);
    if (items == nullptr || group == nullptr || actionItems_ == nullptr) return;
    NotifyModified();
    for (CActionItem* item : *items) {
        QTreeWidgetItem* parent = FindNodeByName(item->GetParentName());
        InsertActionItem(item, parent != nullptr ? parent : node);
        actionItems_->append(item);
        item->changed = 0;
    }
    group->changed = 0;
    if (node->childCount() > 0 && !node->isExpanded()) node->setExpanded(true);
    group->SetExpanded(node->isExpanded());
    viewport()->update();
}

void CActionTreeCtrl::InsertAtPoint(uint32_t commandId, const QPoint& point) {
    if (!IsEditable(0)) return;
    for (const auto& entry : kInsertAtPoint) {
        if (entry.command == commandId) {
            InsertNewItem(point, NewActionItem(entry.type, LoadResourceString(entry.nameId)), 0);
            return;
        }
    }
}
