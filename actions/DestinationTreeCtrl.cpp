/*
 * Shows actions as a tree under one root node and keeps track of the one chosen as destination.
 * Fill builds the tree and drops the earlier choice, so SelectDestination has to come after it.
 * The chosen name is held apart from the widget's selection: a change by the user reaches
 * OnSelectionChanged, which updates the name and reports a modification to the parents, while
 * filling_ mutes that handler during changes made by Fill and SelectDestination.
 */
#include "actions/DestinationTreeCtrl.h"

#include "actions/ActionImages.h"
#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

// Tests a node before its children, depth first, so among nodes whose names differ only in case
// the first in tree order is returned.
QTreeWidgetItem* FindInSubtree(QTreeWidgetItem* node, const QString& name) {
    if (node->text(0).compare(name, Qt::CaseInsensitive) == 0) return node;
    for (int index = 0; index < node->childCount(); ++index)
        if (QTreeWidgetItem* found = FindInSubtree(node->child(index), name)) return found;
    return nullptr;
}

void ExpandAncestors(QTreeWidgetItem* node) {
    for (QTreeWidgetItem* parent = node->parent(); parent != nullptr; parent = parent->parent())
        parent->setExpanded(true);
}

}  // namespace

CDestinationTreeCtrl::CDestinationTreeCtrl(QWidget* parent) : CDragTreeCtrl(parent) {
    dragEnabled = 0;
    moveDropAllowed = 0;
    setHeaderHidden(true);
    setIconSize(kNodeImageSize);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

QTreeWidgetItem* CDestinationTreeCtrl::FindNode(const QString& name) const {
    return root_ != nullptr ? FindInSubtree(root_, name) : nullptr;
}

// The root has no parent and is refused; a disabled node on the way up refuses everything below
// it.
bool CDestinationTreeCtrl::IsSelectable(const QTreeWidgetItem* node) {
    if (node == nullptr || node->parent() == nullptr) return false;
    for (const QTreeWidgetItem* at = node; at != nullptr; at = at->parent())
        if (at->isDisabled()) return false;
    return true;
}

void CDestinationTreeCtrl::Fill(const QString& rootText, const ActionItemList& items) {
    filling_ = true;
    clear();
    root_ = new QTreeWidgetItem(this, {rootText});
    root_->setIcon(0, NodeImage(0));
    for (const CActionItem* item : items) {
        // The parent is looked up among the nodes added so far, so an item listed before its
        // parent lands under the root.
        QTreeWidgetItem* parent = FindNode(item->GetParentName());
        if (parent == nullptr) parent = root_;
        auto* node = new QTreeWidgetItem({item->GetName()});
        QTreeWidgetItem* sibling = nullptr;
        if (!item->GetPreviousSiblingName().isEmpty())
            for (int index = 0; index < parent->childCount() && sibling == nullptr; ++index)
                if (parent->child(index)->text(0).compare(item->GetPreviousSiblingName(),
                                                          Qt::CaseInsensitive) == 0)
                    sibling = parent->child(index);
        // With children A and C present, a node B whose previous sibling is A goes in at index 1,
        // giving A, B, C. If the sibling is not there yet, the node goes to the end.
        if (sibling != nullptr)
            parent->insertChild(parent->indexOfChild(sibling) + 1, node);
        else
            parent->addChild(node);
        node->setIcon(0, NodeImage(ActionImage(item->GetType(), item->GetSpecification())));
        if (!nameToDisable.isEmpty() && item->GetName().compare(nameToDisable, Qt::CaseInsensitive) == 0) {
            node->setDisabled(true);
            ExpandAncestors(node);
        }
    }
    if (!items.isEmpty()) root_->setExpanded(true);
    ClearSelection();
    chosenName_.clear();
    filling_ = false;
}

bool CDestinationTreeCtrl::SelectDestination(const QString& name) {
    filling_ = true;
    QTreeWidgetItem* node = name.isEmpty() ? nullptr : FindNode(name);
    if (name.isEmpty()) {
        ClearSelection();
        chosenName_.clear();
    } else if (node != nullptr) {
        ExpandAncestors(node);
        SelectOnly(node);
        chosenName_ = name;
    }
    filling_ = false;
    return node != nullptr;
}

QString CDestinationTreeCtrl::GetDestinationName() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QString text =
        selected.size() == 1 && IsSelectable(selected.first()) ? selected.first()->text(0) : QString();
    // Without a single selectable node selected, the kept name answers, so a destination that
    // SelectDestination found under a disabled node is still returned.
    return text.isEmpty() ? chosenName_ : text;
}

bool CDestinationTreeCtrl::IsWindowEditable() {
    return SendToParents(this, WM_QUERY_EDITABLE, 0, 0) != 0;
}

void CDestinationTreeCtrl::OnSelectionChanged() {
    if (filling_) return;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.size() == 1 && IsSelectable(selected.first())) {
        chosenName_ = selected.first()->text(0);
    } else {
        // Clearing the selection can raise the selection signal again; filling_ keeps that nested
        // call from sending a second modification message.
        filling_ = true;
        ClearSelection();
        filling_ = false;
        chosenName_.clear();
    }
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

void CDestinationTreeCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    pressed_ = true;
    QTreeWidgetItem* node = itemAt(point);
    // A read-only file keeps its destination: the press changes nothing.
    if (!IsWindowEditable()) return;
    // Read before the base class handles the press and may change the selection; OnLButtonUp uses
    // it to let Ctrl+click on a selected node clear the choice.
    clickedSelected_ = node != nullptr && node->isSelected();
    CDragTreeCtrl::OnLButtonDown(keys, point);
}

void CDestinationTreeCtrl::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (!pressed_) return;
    if (IsWindowEditable()) {
        CDragTreeCtrl::OnLButtonUp(keys, point);
        if ((keys & Qt::ControlModifier) && clickedSelected_) ClearSelection();
    }
    pressed_ = clickedSelected_ = false;
}

void CDestinationTreeCtrl::OnRButtonUp(const QPoint& point) {
    // Passes the right click to the nearest enclosing action window as a context menu event, with
    // the point converted from the viewport to that window's coordinates.
    for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* window = dynamic_cast<CActionWindow*>(parent)) {
            QContextMenuEvent event(QContextMenuEvent::Mouse,
                                    window->mapFromGlobal(viewport()->mapToGlobal(point)),
                                    viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(window, &event);
            break;
        }
    }
    CDragTreeCtrl::OnRButtonUp(point);
}

void CDestinationTreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (!IsWindowEditable()) {
        event->ignore();
        return;
    }
    CDragTreeCtrl::keyPressEvent(event);
}
