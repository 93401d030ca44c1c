/*
 * Decides where a point of the action tree places actions, and draws the insertion mark.
 * GetDropContainer is asked first; when it returns null, WhereInRow chooses between before and
 * after the row hit, and DropPlaceAt turns the outcome into a parent and a place among its
 * children. InsertionMarkRect starts from the same container test to find its rectangle. The drag
 * handlers map screen points to the viewport and share markPoint_, which outlives the visible mark
 * so that a drop menu can still use it. markHidden_ tells the next handler that the last scroll
 * step left the mark undrawn.
 */
#include "actions/ActionTreeDropTarget.h"

#include "actions/ActionItem.h"

#include <QFrame>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {

// A press this far below the top of a container's row drops into the container.
constexpr int kIntoContainerOffset = 5;
// A point within this many pixels of a row's bottom places after the row, above them before it.
constexpr int kAfterRowZone = 9;
// A point this close to a row's bottom draws the insertion line under the row.
constexpr int kBottomLineZone = 5;
// DrawMark also tells the two shapes apart by this value: a taller rectangle is a frame around a
// label.
constexpr int kMarkThickness = 2;

using NodePlace = CActionTreeCtrl::NodePlace;

// One more than QRect::bottom(), which names the last pixel row inside: top 100 and height 20 give
// 120 here and 119 there.
int RowBottom(const QRect& row) {
    return row.top() + row.height();
}

// A QRect made from two points includes both corners, hence the -1 for a line exactly
// kMarkThickness high.
QRect HorizontalLine(int left, int right, int top) {
    return QRect(QPoint(left, top), QPoint(right, top + kMarkThickness - 1));
}

}  // namespace

// Where things go -------------------------------------------------------------------------------------

QTreeWidgetItem* CActionTreeDropTarget::GetDropContainer(const QPoint& point) const {
    QTreeWidgetItem* root = tree_.RootNode();
    QTreeWidgetItem* hit = tree_.itemAt(point);
    if (hit == root) return root;
    if (hit == nullptr) {
        // Below the last row the pointer's horizontal position picks the level.
        for (QTreeWidgetItem* node = tree_.ItemAtRow(tree_.RowCount() - 1); node != nullptr && node != root;
             node = node->parent()) {
            // The new action becomes a sibling of the first node that starts at or left of the
            // pointer. If the last row starts at 60 and its parent at 40, x = 50 passes over the
            // row, stops at the parent and returns the grandparent.
            if (tree_.CellRect(node).left() <= point.x()) return node->parent();
        }
        return root;
    }
    QTreeWidgetItem* parent = hit->parent();
    const bool lastChild = parent != nullptr && parent->indexOfChild(hit) == parent->childCount() - 1;
    if (lastChild && point.x() < tree_.CellRect(hit).left()) {
        // Left of the last child of a group: one of the group's ancestors, as far out as the pointer is.
        const QTreeWidgetItem* below = tree_.itemAt(QPoint(point.x(), point.y() + IconExtent()));
        // The climb stops at the parent of the row below, since a place between the two rows
        // cannot lie further out than that group. With no row below, the root is the limit.
        const QTreeWidgetItem* belowParent = below != nullptr ? below->parent() : root;
        for (QTreeWidgetItem* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent()) {
            if (ancestor == belowParent || tree_.CellRect(ancestor).left() <= point.x()) return ancestor;
        }
        return nullptr;
    }
    const CActionItem* item = CActionTreeCtrl::ItemOf(hit);
    const QRect row = tree_.visualItemRect(hit);
    // The topmost pixels of a container's row are left out so that an action can still be placed
    // before the container. With the row's top at 100, y = 105 falls through to null and y = 106
    // drops into it.
    if (item != nullptr && CActionTreeCtrl::IsContainerType(item->GetType()) &&
        point.y() > row.top() + kIntoContainerOffset)
        return hit;
    return nullptr;
}

CActionTreeCtrl::RowPart CActionTreeDropTarget::WhereInRow(const QPoint& point) const {
    using RowPart = CActionTreeCtrl::RowPart;
    QTreeWidgetItem* hit = tree_.itemAt(point);
    if (hit == nullptr || hit == tree_.RootNode()) return RowPart::kNoRow;
    // For a row from 100 with height 20 the bottom is 120, so y = 111 is still before the row and
    // y = 112 is after it.
    return point.y() + kAfterRowZone <= RowBottom(tree_.visualItemRect(hit)) ? RowPart::kBefore
                                                                             : RowPart::kAfter;
}

CActionTreeCtrl::DropPlace CActionTreeDropTarget::DropPlaceAt(const QPoint& point) const {
    QTreeWidgetItem* hit = tree_.itemAt(point);
    if (QTreeWidgetItem* container = GetDropContainer(point)) {
        // Into the container: at its end, or before the child of it that lies just below the point.
        if (hit != nullptr && hit != tree_.RootNode() && hit != container) {
            // One row height further down lies the next row. If it is a child of the container,
            // the actions go between the two rows instead of to the container's end.
            QTreeWidgetItem* below =
                tree_.itemAt(QPoint(point.x(), point.y() + tree_.visualItemRect(hit).height()));
            if (below != nullptr && below->parent() == container) {
                const int index = container->indexOfChild(below);
                // A place is given by the sibling in front of it: before child 3 means after child
                // 2. The first child has none, so null is passed.
                return {container, NodePlace::After(index > 0 ? container->child(index - 1) : nullptr)};
            }
        }
        return {container, NodePlace::Last()};
    }
    switch (WhereInRow(point)) {
        case CActionTreeCtrl::RowPart::kNoRow:
            return {tree_.RootNode(), NodePlace::Last()};
        case CActionTreeCtrl::RowPart::kAfter:
            return {hit->parent(), NodePlace::After(hit)};
        case CActionTreeCtrl::RowPart::kBefore:
            break;
    }
    // kNoRow has covered both a missing row and the root, so hit is an ordinary row here.
    QTreeWidgetItem* parent = hit->parent();
    const int index = parent->indexOfChild(hit);
    return {parent, NodePlace::After(index > 0 ? parent->child(index - 1) : nullptr)};
}

int CActionTreeDropTarget::IconExtent() const {
    // The view's icon size is invalid until one is set; the style's small icon size stands in for
    // it.
    return tree_.iconSize().isValid() ? tree_.iconSize().width()
                                      : tree_.style()->pixelMetric(QStyle::PM_SmallIconSize);
}

// The insertion mark -------------------------------------------------------------------------------------

QRect CActionTreeDropTarget::InsertionMarkRect(const QPoint& point) const {
    const QRect inside = tree_.viewport()->rect();
    if (point.y() < inside.top() || point.y() > inside.bottom()) return {};
    QTreeWidgetItem* hit = tree_.itemAt(point);
    QTreeWidgetItem* container = GetDropContainer(point);
    const int halfIcon = IconExtent() / 2;
    QRect mark;
    if (container != nullptr && hit == nullptr) {
        QTreeWidgetItem* last = tree_.ItemAtRow(tree_.RowCount() - 1);
        const QRect row = tree_.visualItemRect(last);
        mark = HorizontalLine(tree_.CellRect(last).left() - halfIcon, inside.right(), row.bottom() - 1);
    } else if (container != nullptr && container == hit) {
        mark = tree_.CellRect(container);
        // The frame hugs the icon and the text and does not take the whole cell. With half an icon
        // of 8 and a text of 70 it is 16 + 70 + 8 = 94 wide, or as wide as the cell if that is
        // less.
        const int label =
            2 * halfIcon +
            tree_.fontMetrics().horizontalAdvance(container->text(CActionTreeCtrl::kActionColumn)) + 8;
        mark.setWidth(std::min(mark.width(), label));
    } else if (container != nullptr) {
        mark = HorizontalLine(tree_.CellRect(container).left() + halfIcon, inside.right(),
                              tree_.visualItemRect(hit).bottom() - 1);
    } else if (hit != nullptr) {
        const QRect row = tree_.visualItemRect(hit);
        // One indentation further out than the row's own cell, at the middle of an icon on the
        // level above: 60 + 8 - 20 = 48.
        const int left = tree_.CellRect(hit).left() + halfIcon - tree_.indentation();
        const bool under = point.y() + kBottomLineZone > row.bottom();
        mark = HorizontalLine(left, inside.right(), under ? row.bottom() - 1 : row.top());
    }
    // A mark that would stick out of the viewport is not drawn at all, rather than cut.
    return inside.contains(mark) ? mark : QRect();
}

void CActionTreeDropTarget::ShowMarkAt(const QPoint& point) {
    // Kept even when no mark can be drawn here, as MarkPoint has to give the last place pointed
    // at.
    markPoint_ = point;
    DrawMark();
}

void CActionTreeDropTarget::DrawMark() {
    const QRect mark = InsertionMarkRect(markPoint_);
    // An empty rectangle leaves a mark already on screen as it is; hiding is left to EraseMark.
    if (mark.isEmpty()) return;
    if (mark_ == nullptr) {
        mark_ = new QFrame(tree_.viewport());
        // The viewport has to remain the window under the pointer while the mark lies there, or
        // the mouse handling would take the mark for another window.
        mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette colours = mark_->palette();
        colours.setColor(QPalette::Window, tree_.palette().color(QPalette::Text));
        colours.setColor(QPalette::WindowText, tree_.palette().color(QPalette::Text));
        mark_->setPalette(colours);
    }
    // A line between rows, or a frame around the label of the container the actions go into.
    const bool frame = mark.height() > kMarkThickness;
    mark_->setFrameStyle(frame ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    // The line is simply the widget filled with the Window colour. A frame must not be filled, or
    // it would cover the label; it is drawn with WindowText, which is why both roles get the text
    // colour.
    mark_->setAutoFillBackground(!frame);
    mark_->setGeometry(mark);
    mark_->show();
    mark_->raise();
}

void CActionTreeDropTarget::EraseMark() {
    if (mark_ != nullptr) mark_->hide();
}

bool CActionTreeDropTarget::IsMarkShown() const {
    return mark_ != nullptr && !mark_->isHidden();
}

// Dragging over the tree ---------------------------------------------------------------------------------

void CActionTreeDropTarget::OnDragEnter(const QPoint& screenPoint) {
    markHidden_ = false;
    ShowMarkAt(tree_.viewport()->mapFromGlobal(screenPoint));
}

void CActionTreeDropTarget::OnDragScroll(const QPoint& screenPoint) {
    // Hidden before the bar moves, since the mark belongs to rows that are about to shift.
    if (!markHidden_) EraseMark();
    markPoint_ = tree_.viewport()->mapFromGlobal(screenPoint);
    QTreeWidgetItem* hit = tree_.itemAt(markPoint_);
    QScrollBar* bar = tree_.verticalScrollBar();
    const int before = bar->value();
    if (hit != nullptr) {
        const int rowHeight = tree_.visualItemRect(hit).height();
        // The bar counts rows in the per-item mode and pixels otherwise; either way a step is one
        // row.
        const int step = tree_.verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : rowHeight;
        const QRect inside = tree_.viewport()->rect();
        if (markPoint_.y() > inside.bottom() - rowHeight) {
            bar->setValue(before + step);
        } else if (hit != tree_.RootNode() && markPoint_.y() < inside.top() + rowHeight) {
            bar->setValue(before - step);
        }
    }
    // At the end of its range the bar keeps its value. No step was made then, and the mark is
    // drawn again.
    markHidden_ = bar->value() != before;
    if (!markHidden_) DrawMark();
}

void CActionTreeDropTarget::OnDragLeave() {
    if (!markHidden_) EraseMark();
}
