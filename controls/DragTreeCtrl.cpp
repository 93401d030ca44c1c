/*
 * Turns the raw mouse and key events of a tree into selection steps and a drag that other windows
 * hear about through messages. A left press notes a drag candidate and, on an already selected
 * item, holds the click back; the next mouse move starts the drag and grabs the mouse, and the
 * release ends it and picks CopyDrop, MoveDrop or a plain selection. Row numbers are not stored
 * with the items but counted by walking the visible ones, so expanding or collapsing a node
 * renumbers the rows below it, while anchorRow_ keeps the number it was given.
 */
#include "controls/DragTreeCtrl.h"

#include "controls/DragProtocol.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace {

// How far left of the icon a press still counts as a press on the item for dragging.
constexpr int kDragAreaLeftMargin = 5;
constexpr int kDragImageSize = 16;
// Room around a label's text inside its rectangle.
constexpr int kDragLabelMargins = 8;

QMouseEvent MakeMouseEvent(QEvent::Type type, QWidget* viewport, const QPoint& point,
                           Qt::KeyboardModifiers keys) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, held,
                       keys);
}

}  // namespace

CDragTreeCtrl::CDragTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);  // the drag protocol below replaces the view's own
    setMouseTracking(true);
    setUniformRowHeights(true);
}

// The image is a child of the window it floats over, not of the tree, so it has to be deleted
// here.
CDragTreeCtrl::~CDragTreeCtrl() {
    delete dragImage_;
}

// Children of a collapsed node are not reached by itemBelow: a lone root with two children counts
// 1 collapsed and 3 expanded. Each call walks all visible rows.
int32_t CDragTreeCtrl::RowCount() const {
    int32_t count = 0;
    for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) ++count;
    return count;
}

// Gives -1 for null and also for an item inside a collapsed branch, which the walk does not meet.
int32_t CDragTreeCtrl::RowOf(const QTreeWidgetItem* item) const {
    if (item == nullptr) return -1;
    int32_t row = 0;
    for (QTreeWidgetItem* each = topLevelItem(0); each != nullptr; each = itemBelow(each), ++row) {
        if (each == item) return row;
    }
    return -1;
}

QTreeWidgetItem* CDragTreeCtrl::ItemAtRow(int32_t row) const {
    if (row < 0) return nullptr;
    QTreeWidgetItem* item = topLevelItem(0);
    for (; item != nullptr && row > 0; --row) item = itemBelow(item);
    return item;
}

int32_t CDragTreeCtrl::CaretRow() const {
    return RowOf(currentItem());
}

// Runs from top to bottom and, unlike selectedItems(), leaves out selected items hidden in
// collapsed branches.
QList<QTreeWidgetItem*> CDragTreeCtrl::SelectedItemsInOrder() const {
    QList<QTreeWidgetItem*> selected;
    for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) {
        if (item->isSelected()) selected.append(item);
    }
    return selected;
}

// Nodes under a collapsed parent count as selected too, so they are cleared with the visible ones.
void CDragTreeCtrl::ClearSelection() {
    for (QTreeWidgetItem* item : selectedItems()) item->setSelected(false);
}

// Changes the descendants only; the node itself keeps its state. Expanding works from the top
// down, collapsing from the deepest level up.
void CDragTreeCtrl::ExpandSubtree(QTreeWidgetItem* node, bool expand) {
    if (node == nullptr) return;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (expand) {
            if (!child->isExpanded()) child->setExpanded(true);
            ExpandSubtree(child, true);
        } else {
            ExpandSubtree(child, false);
            if (child->isExpanded()) child->setExpanded(false);
        }
    }
}

// Clears the old target's background and paints the new one's in one pass; either may be null. The
// old item is still written to here, so the mark has to be moved off an item before that item is
// deleted.
void CDragTreeCtrl::SelectDropTarget(QTreeWidgetItem* item) {
    if (dropTarget_ == item) return;
    const QBrush highlight = palette().brush(QPalette::Highlight);
    for (QTreeWidgetItem* each : {dropTarget_, item}) {
        if (each == nullptr) continue;
        for (int column = 0; column < columnCount(); ++column) {
            each->setBackground(column, each == item ? highlight : QBrush());
        }
    }
    dropTarget_ = item;
}

void CDragTreeCtrl::SelectOnly(QTreeWidgetItem* item) {
    ClearSelection();
    if (item == nullptr) return;
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    anchorRow_ = RowOf(item);
}

void CDragTreeCtrl::SelectPreviousRow(int32_t caretRow, bool shift, bool /*ctrl*/) {
    if (caretRow <= 0) return;
    StepToRow(caretRow, caretRow - 1, shift);
}

// Without a caret, caretRow is -1 and the step goes to row 0; an empty tree stops at the check,
// since -1 >= 0 - 1.
void CDragTreeCtrl::SelectNextRow(int32_t caretRow, bool shift, bool /*ctrl*/) {
    if (caretRow >= RowCount() - 1) return;
    StepToRow(caretRow, caretRow + 1, shift);
}

// First deselects the visible rows other than the new one, then, with Shift, selects the range
// between anchor and new row again. With the anchor at 2 and the caret at 4, Shift and Up give
// newRow 3: row 4 drops out and rows 2 to 3 are selected. The anchor moves only on steps without
// Shift, so the range can grow and shrink around it.
void CDragTreeCtrl::StepToRow(int32_t caretRow, int32_t newRow, bool shift) {
    QTreeWidgetItem* newItem = ItemAtRow(newRow);
    if (newItem == nullptr) return;
    for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) {
        if (item != newItem) item->setSelected(false);
    }
    scrollToItem(newItem);
    if (!shift) {
        setCurrentItem(newItem, 0, QItemSelectionModel::NoUpdate);
        newItem->setSelected(true);
        anchorRow_ = newRow;
    } else if (anchorRow_ >= 0 && caretRow != newRow) {
        const int32_t first = std::min(anchorRow_, newRow);
        const int32_t last = std::max(anchorRow_, newRow);
        QTreeWidgetItem* item = ItemAtRow(first);
        for (int32_t row = first; row <= last && item != nullptr; ++row, item = itemBelow(item)) {
            item->setSelected(true);
        }
        setCurrentItem(newItem, 0, QItemSelectionModel::NoUpdate);
    }
    setFocus();
}

// The cell is as wide as the column allows, so its right edge is cut back to the icon and the
// text. With a cell from x 20 to 219, a 16 pixel icon and 60 pixels of text, labelWidth is 84 and
// presses from x 15 to 104 count.
bool CDragTreeCtrl::InDragArea(QTreeWidgetItem* item, const QPoint& point) const {
    QRect area = CellRect(item);
    const int left = area.left();
    area.setLeft(left - kDragAreaLeftMargin);
    const int iconWidth = item->icon(0).isNull() ? 0
                          : iconSize().isValid() ? iconSize().width()
                                                 : style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int labelWidth = iconWidth + fontMetrics().horizontalAdvance(item->text(0)) + kDragLabelMargins;
    area.setRight(std::min(area.right(), left + labelWidth));
    return area.contains(point);
}

// Lets the view do its own selecting, either at once on the press or later from OnLButtonUp for a
// click that was held back. The anchor then follows the caret, except with Shift, where it stays
// as the fixed end of the range.
void CDragTreeCtrl::PassPressToBase(Qt::KeyboardModifiers keys, const QPoint& point) {
    QMouseEvent press = MakeMouseEvent(QEvent::MouseButtonPress, viewport(), point, keys);
    QTreeWidget::mousePressEvent(&press);
    if (!(keys & Qt::ShiftModifier) && currentItem() != nullptr) anchorRow_ = CaretRow();
}

void CDragTreeCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    dragCandidate_ = nullptr;
    deferredClick_ = false;
    if (dragEnabled != 0 && !(keys & Qt::ShiftModifier)) {
        if (QTreeWidgetItem* item = itemAt(point)) {
            const bool ctrl = (keys & Qt::ControlModifier) != 0;
            pressChangedSelection_ = !(item->isSelected() && !ctrl);
            // A press on a selected item is not passed on yet: the view could reduce a multiple
            // selection to this item before it is dragged. The release delivers the press if no
            // drag came of it.
            deferredClick_ = item->isSelected();
            dragCandidate_ = InDragArea(item, point) ? item : nullptr;
        }
    }
    if (!deferredClick_) PassPressToBase(keys, point);
}

bool CDragTreeCtrl::OnBeginDrag() {
    if (dragEnabled == 0 || dragCandidate_ == nullptr) return false;
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    dragging_ = true;
    viewport()->grabMouse();
    QWidget* over = MainWindow() != nullptr ? MainWindow() : window();
    if (dragImage_ == nullptr) {
        dragImage_ = new QLabel(over);
        // Keeps the image out of hit testing, so WindowAtPoint finds the window beneath it.
        dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const auto icon = SelectedItemsInOrder().size() > 1 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon;
    dragImage_->setPixmap(style()->standardIcon(icon).pixmap(kDragImageSize));
    dragImage_->adjustSize();
    MoveDragImage();
    dragImage_->show();
    lastDragPoint_ = point;
    DragOver(point);
    return true;
}

void CDragTreeCtrl::MoveDragImage() {
    if (dragImage_ == nullptr || dragImage_->parentWidget() == nullptr) return;
    dragImage_->move(dragImage_->parentWidget()->mapFromGlobal(QCursor::pos()) + dragImageOffset_);
    dragImage_->raise();
}

void CDragTreeCtrl::EndDragImage() {
    if (dragImage_ != nullptr) dragImage_->hide();
}

void CDragTreeCtrl::OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (dragging_) {
        MoveDragImage();
        // Targets hear WM_DRAG_OVER_POINT only when the pointer enters another widget; moves
        // within the same one send just the autoscroll message, so a target that shows a mark has
        // to update it there.
        if (WindowAtPoint(point) == WindowAtPoint(lastDragPoint_)) {
            DragScroll(point);
        } else {
            DragLeave(lastDragPoint_);
            DragOver(point);
        }
        lastDragPoint_ = point;
        return;
    }
    // The first move after the press starts the drag, with no minimum distance. The release clears
    // the candidate, so later moves with no button down do not start one.
    if (dragCandidate_ != nullptr && OnBeginDrag()) return;
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(viewport()->mapToGlobal(point)), Qt::NoButton,
                     Qt::NoButton, keys);
    QTreeWidget::mouseMoveEvent(&move);
}

void CDragTreeCtrl::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (deferredClick_ && !dragging_) PassPressToBase(keys, point);
    deferredClick_ = false;
    const bool inside = viewport()->rect().contains(point);
    QTreeWidgetItem* hit = inside ? itemAt(point) : nullptr;
    if (dragging_) {
        // The drag is wound up before a drop handler runs: mouse freed, target told, image hidden
        // and IsDragging() false.
        viewport()->releaseMouse();
        DragLeave(point);
        EndDragImage();
        dragging_ = false;
        const QPoint screenPoint = viewport()->mapToGlobal(point);
        // Ctrl or a release outside the viewport copies, with a screen point. Inside, another
        // item, empty space or a point left of the dragged item's own cell moves, with a viewport
        // point. Back on the item itself, the release just selects it.
        if (!inside || (keys & Qt::ControlModifier)) {
            CopyDrop(screenPoint);
        } else if (hit != dragCandidate_ || point.x() < CellRect(hit).left()) {
            if (moveDropAllowed != 0) MoveDrop(point);
        } else if (hit != nullptr) {
            SelectOnly(hit);
        }
    }
    if (inside && hit == nullptr) ClearSelection();
    dragCandidate_ = nullptr;
    SelectDropTarget(nullptr);
    QMouseEvent release = MakeMouseEvent(QEvent::MouseButtonRelease, viewport(), point, keys);
    QTreeWidget::mouseReleaseEvent(&release);
}

void CDragTreeCtrl::OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(viewport()->mapToGlobal(point)),
                      Qt::RightButton, Qt::RightButton, keys);
    QTreeWidget::mousePressEvent(&press);
}

void CDragTreeCtrl::OnRButtonUp(const QPoint& point) {
    if (itemAt(point) == nullptr) ClearSelection();
}

void CDragTreeCtrl::CancelDrag() {
    viewport()->releaseMouse();
    EndDragImage();
    dragging_ = false;
    // Without a candidate, further moves with the button still down cannot start the drag again.
    dragCandidate_ = nullptr;
    SelectDropTarget(nullptr);
    if (parentWidget() != nullptr) parentWidget()->repaint();
}

void CDragTreeCtrl::DragOver(const QPoint& point) {
    if (QWidget* window = WindowAtPoint(point)) {
        SendToParents(window, WM_DRAG_OVER_POINT, 0, PackPoint(viewport()->mapToGlobal(point)));
    }
}

void CDragTreeCtrl::DragLeave(const QPoint& point) {
    if (QWidget* window = WindowAtPoint(point)) SendToParents(window, WM_DRAG_LEAVE, 0, 0);
}

bool CDragTreeCtrl::DragScroll(const QPoint& point) {
    QWidget* window = WindowAtPoint(point);
    if (window == nullptr) return false;
    return SendWindowMessage(window, WM_DRAG_AUTOSCROLL, 0, PackPoint(viewport()->mapToGlobal(point))) != 0;
}

void CDragTreeCtrl::DropOnWindow(QWidget* window, std::unique_ptr<CTreeItemsPayload> payload) {
    PostDrop(window, WM_TREE_ITEMS_DROP, std::move(payload));
}

void CDragTreeCtrl::MoveDrop(const QPoint& /*point*/) {}

void CDragTreeCtrl::CopyDrop(const QPoint& /*screenPoint*/) {}

QWidget* CDragTreeCtrl::WindowAtPoint(const QPoint& point) const {
    return QApplication::widgetAt(viewport()->mapToGlobal(point));
}

LPARAM CDragTreeCtrl::PackPoint(const QPoint& screenPoint) {
    // The cast to 16 bits keeps a negative coordinate from spilling into the other half: (-5, 300)
    // becomes 0xFFFB and 0x012C, packed as 0x012CFFFB.
    const auto x = static_cast<uint32_t>(static_cast<uint16_t>(screenPoint.x()));
    const auto y = static_cast<uint32_t>(static_cast<uint16_t>(screenPoint.y()));
    return static_cast<LPARAM>(y << 16 | x);
}

void CDragTreeCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->modifiers(), event->position().toPoint());
    } else {
        QTreeWidget::mousePressEvent(event);
    }
}

void CDragTreeCtrl::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->modifiers(), event->position().toPoint());
}

void CDragTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(event->modifiers(), event->position().toPoint());
        // OnLButtonUp has already sent the view a release, so the event must not reach it a second
        // time.
        return;
    }
    if (event->button() == Qt::RightButton) OnRButtonUp(event->position().toPoint());
    QTreeWidget::mouseReleaseEvent(event);
}

void CDragTreeCtrl::keyPressEvent(QKeyEvent* event) {
    inKeyDown_ = true;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if (dragging_) {
        if (event->key() == Qt::Key_Escape) CancelDrag();
    } else if (event->key() == Qt::Key_Up) {
        SelectPreviousRow(CaretRow(), shift, ctrl);
    } else if (event->key() == Qt::Key_Down) {
        SelectNextRow(CaretRow(), shift, ctrl);
    } else {
        QTreeWidget::keyPressEvent(event);
    }
    inKeyDown_ = false;
}

void CDragTreeCtrl::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}
