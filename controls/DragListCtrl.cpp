/*
 * Runs a list whose rows can be dragged, acting as source and as target. Left-button events go
 * from the Qt handlers to OnLButtonDown, OnBeginDrag, OnMouseMove and OnLButtonUp, which move a
 * feedback outline and send drag messages to the window under the pointer. As a target the list
 * answers such messages by drawing an insertion mark and scrolling. A release inside the list
 * reorders rowList and the tree items, or copies with Ctrl; a release elsewhere drops a payload.
 * dragging_, draggedIndex_ and lastDragPoint_ carry the source's state between events, markFlag_
 * and insertionMarkPoint_ the target's.
 */
#include "controls/DragListCtrl.h"

#include "browser/common/DataSourceDragList.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// A drag this close to the top or the bottom of the control lets the target scroll.
constexpr int kScrollZoneTop = 40;
constexpr int kScrollZoneBottom = 25;
constexpr int kMarkHeight = 2;

}  // namespace

CDragListCtrl::CDragListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);
    // With ScrollPerItem one step of the scroll bar is one row, which ScrollOneRow relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(false);  // the drag protocol below replaces the view's own
    // A tree widget starts with one column; without this call the first inserted title would land
    // in column 1.
    setColumnCount(0);
}

CDragListCtrl::~CDragListCtrl() = default;

bool CDragListCtrl::InsertColumns(const QList<uint32_t>& titleIds, const QList<int>& widths) {
    QStringList titles;
    for (uint32_t id : titleIds) titles << (id != 0 ? LoadResourceString(id) : QString());
    return InsertColumnTitles(titles, widths);
}

bool CDragListCtrl::InsertColumnTitles(const QStringList& titles, const QList<int>& widths) {
    if (titles.isEmpty() || titles.size() != widths.size()) return false;
    columnCount_ = 0;
    QTreeWidgetItem* header = headerItem();
    const int first = columnCount();
    setColumnCount(first + static_cast<int>(titles.size()));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const int column = first + static_cast<int>(i);
        header->setText(column, titles[i]);
        header->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
        SetColumnWidth(column, widths[i]);
        ++columnCount_;
    }
    return true;
}

void CDragListCtrl::SetColumnWidth(int column, int width) {
    setColumnWidth(column, std::max(width, TitleWidth(column)));
}

int CDragListCtrl::TitleWidth(int column) const {
    return header()->sectionSizeHint(column);
}

// Widths only grow here, so a return to a smaller font leaves the columns wide. A hidden column
// reports a width of 0 and is skipped, or it would pass for too narrow.
void CDragListCtrl::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    // The header has taken the new font before the control hears of it.
    if (event->type() == QEvent::FontChange)
        for (int column = 0; column < columnCount(); ++column)
            if (!isColumnHidden(column) && columnWidth(column) < TitleWidth(column))
                setColumnWidth(column, TitleWidth(column));
}

// Texts beyond the columns are dropped and the row is clamped: row 9 in a list of 4 is appended at
// 4, row -1 goes in at 0. Without columns or texts nothing is added.
void CDragListCtrl::AddRowTexts(const QStringList& texts, int row) {
    const int cells = std::min(static_cast<int>(texts.size()), static_cast<int>(columnCount_));
    if (cells <= 0) return;
    auto* item = new QTreeWidgetItem;
    for (int cell = 0; cell < cells; ++cell) item->setText(cell, texts[cell]);
    insertTopLevelItem(std::clamp(row, 0, topLevelItemCount()), item);
}

void CDragListCtrl::SetRowSelected(int row, bool selected) {
    if (row < 0) {
        for (int each = 0; each < topLevelItemCount(); ++each) topLevelItem(each)->setSelected(selected);
    } else if (QTreeWidgetItem* item = topLevelItem(row)) {
        item->setSelected(selected);
    }
}

// A point outside the viewport gives -1; OnDragAutoScroll uses this to recognise the last visible
// row.
int CDragListCtrl::HitTest(const QPoint& point) const {
    if (!viewport()->rect().contains(point)) return -1;
    QTreeWidgetItem* item = itemAt(point);
    return item != nullptr ? indexOfTopLevelItem(item) : -1;
}

// With rows present the answer is at least 0, even if no row lies under the probed point; an empty
// list gives -1.
int CDragListCtrl::TopIndex() const {
    return topLevelItemCount() > 0 ? std::max(HitTest(QPoint(1, 1)), 0) : -1;
}

// An index without a row gives a null rectangle. The result of a row wider than the viewport
// reaches beyond it, which OnBeginDrag trims.
QRect CDragListCtrl::RowRect(int row) const {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) return {};
    QRect rect = visualItemRect(item);
    for (int column = 1; column < columnCount(); ++column) rect |= visualRect(indexFromItem(item, column));
    return rect;
}

// Needs a drag to have set draggedIndex_; dropping on the dragged row itself changes nothing. With
// rows A B C D, B and D selected and `to` 0, the first pass gives B A C D and raises `to` to 1,
// the second takes D from 3 and gives B D A C.
void CDragListCtrl::MoveSelectedRows(int to) {
    if (rowList == nullptr || topLevelItemCount() == 0 || draggedIndex_ < 0 ||
        draggedIndex_ >= topLevelItemCount() || to == draggedIndex_)
        return;
    // The target is held as an object, since its index can shift while rows are taken out and put
    // back.
    CRowObject* before = to >= 0 && to < rowList->size() ? rowList->at(to) : nullptr;
    // A moved row is no longer selected, so each pass takes the next one.
    while (true) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        int first = -1;
        for (QTreeWidgetItem* item : selected) {
            const int index = indexOfTopLevelItem(item);
            if (index >= 0 && (first < 0 || index < first)) first = index;
        }
        if (first < 0) break;
        MoveRowObject(first, before);
        MoveRowTexts(first, to);
        // A row brought up from below pushes the target down by one; a row taken from above leaves
        // the target's index as it was.
        if (to >= 0 && to < first) ++to;
    }
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

// Taking the row out moves the later rows up by one, so from 1 to 4 inserts at 3. For a negative
// `to` the count is read after the removal and is therefore the end position.
bool CDragListCtrl::MoveRowTexts(int from, int to) {
    QTreeWidgetItem* item = takeTopLevelItem(from);
    if (item == nullptr) return true;
    item->setSelected(false);
    const int target = from < to ? to - 1 : (to < 0 ? topLevelItemCount() : to);
    insertTopLevelItem(std::clamp(target, 0, topLevelItemCount()), item);
    // MoveSelectedRows loops until no row is selected, so a row left selected here would be picked
    // again and again.
    item->setSelected(false);
    return true;
}

int CDragListCtrl::MoveRowObject(int from, CRowObject* before) {
    if (rowList == nullptr || from < 0 || from >= rowList->size() || rowList->at(from) == nullptr) return 0;
    CRowObject* moved = rowList->takeAt(from);
    // The lookup comes after the row is taken out, so the index already allows for the gap.
    const qsizetype at = before != nullptr ? rowList->indexOf(before) : -1;
    rowList->insert(at >= 0 ? at : rowList->size(), moved);
    return 0;
}

bool CDragListCtrl::GetRowTexts(CRowObject* /*row*/, QStringList& /*texts*/) const {
    return false;
}

// The base class makes no payload, so its drags can reorder rows but copy or drop nothing; a
// subclass overrides this to supply one.
std::unique_ptr<CDataSourceDragList> CDragListCtrl::MakeDragPayload(const QPoint& /*screenPoint*/,
                                                                    bool /*ctrl*/) {
    return nullptr;
}

QWidget* CDragListCtrl::WindowAtPoint(const QPoint& point) const {
    return WindowAtScreenPoint(viewport()->mapToGlobal(point));
}

// WindowAtScreenPoint reports a viewport as its scroll area, so over the rows the window is the
// list itself and over the titles it is the header.
bool CDragListCtrl::IsSelf(const QWidget* window) const {
    return window == this || window == header() || window == viewport();
}

void CDragListCtrl::DragOver(const QPoint& point) {
    SendDragOver(viewport(), point);
}

void CDragListCtrl::DragLeave(const QPoint& point) {
    SendDragLeave(viewport(), point);
}

bool CDragListCtrl::DragScroll(const QPoint& point) {
    return SendDragScroll(viewport(), point);
}

void CDragListCtrl::DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload) {
    PostColumnsDrop(target, std::move(payload));
}

// ---- the drag protocol ----

void CDragListCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    pressPoint_ = point;
    pressedRow_ = HitTest(point);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), QPointF(viewport()->mapToGlobal(point)),
                      Qt::LeftButton, Qt::LeftButton, keys);
    // A press on a selected row keeps the selection for a drag of all of them.
    QTreeWidgetItem* item = topLevelItem(pressedRow_);
    // The view would reduce the selection to the pressed row at once, so a plain press on a
    // selected row is withheld from it. OnLButtonUp makes up for the click if no drag follows. A
    // press below the rows has no item and goes to the view.
    deferredClick_ =
        item != nullptr && item->isSelected() && !(keys & (Qt::ShiftModifier | Qt::ControlModifier));
    if (!deferredClick_) QTreeWidget::mousePressEvent(&press);
}

// Sets the state that OnMouseMove and OnLButtonUp work from. The point is where the button went
// down, so the outline keeps its place relative to the pointer.
bool CDragListCtrl::OnBeginDrag(int row, const QPoint& point) {
    // This dragEnabled is the control's own field, not the view property that the constructor
    // turns off.
    if (dragEnabled == 0 || row < 0 || row >= topLevelItemCount()) {
        dragging_ = false;
        return false;
    }
    dragging_ = true;
    feedback_.copies = selectedItems().size() > 1 ? 3 : 1;
    draggedIndex_ = row;
    QRect rect = RowRect(row);
    if (rect.width() > viewport()->width()) {
        rect.setLeft(0);
        rect.setRight(viewport()->width() - 1);
    }
    feedback_.setRect(rect.x(), rect.y(), rect.width(), rect.height());
    feedback_.Begin(point, viewport());
    lastDragPoint_ = point;
    DragOver(point);
    // With the mouse grabbed, moves and the release still arrive here while the pointer is over
    // other windows; OnLButtonUp lets it go.
    viewport()->grabMouse();
    return true;
}

void CDragListCtrl::OnMouseMove(Qt::KeyboardModifiers /*keys*/, const QPoint& point) {
    if (!dragging_) return;
    // After a scroll the outline reappears where it was last drawn. Its reference point has not
    // changed either, so the next MoveTo covers the whole distance moved since.
    if (feedbackHidden_) {
        feedbackHidden_ = false;
        feedback_.Draw();
    } else {
        feedback_.MoveTo(point);
    }
    QWidget* over = WindowAtPoint(point);
    QWidget* before = WindowAtPoint(lastDragPoint_);
    // The scroll message is sent on every move within one window, since the target also moves its
    // insertion mark by it. The distance to the edges is measured at the previous point, in the
    // target's client area: with a height of 200, y from 40 to 175 is the middle.
    if (over == before) {
        const QPoint global = viewport()->mapToGlobal(lastDragPoint_);
        auto* area = qobject_cast<QAbstractScrollArea*>(over);
        QWidget* client = area != nullptr ? area->viewport() : over;
        const int y = client != nullptr ? client->mapFromGlobal(global).y() : 0;
        if (client != nullptr && y >= kScrollZoneTop && y <= client->height() - kScrollZoneBottom) {
            DragScroll(point);
        } else {
            // Near an edge the outline is taken away before the target may scroll. If it did
            // scroll, the outline stays hidden until the next move.
            feedback_.Erase();
            feedbackHidden_ = DragScroll(point);
            if (!feedbackHidden_) feedback_.Draw();
        }
    } else {
        DragLeave(lastDragPoint_);
        DragOver(point);
    }
    lastDragPoint_ = point;
}

// Ends the drag before anything is dropped: the target loses its mark, the outline goes and the
// mouse is released, so that a window opened by a drop handler does not meet a grabbed mouse.
void CDragListCtrl::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    const bool dragged = dragging_;
    if (dragging_) {
        dragging_ = false;
        DragLeave(lastDragPoint_);
        feedback_.End();
        feedbackHidden_ = false;
        viewport()->releaseMouse();
    }
    // Without a drag the press and release make a click; one on a selected row selects it alone.
    if (!dragged && deferredClick_) {
        if (QTreeWidgetItem* pressed = topLevelItem(pressedRow_)) {
            clearSelection();
            setCurrentItem(pressed);
        }
    }
    deferredClick_ = false;
    // dropEnabled also governs the source: with 0 a finished drag delivers nothing, not even to
    // another window.
    if (dragged && dropEnabled != 0) {
        if (SendToParents(this, WM_QUERY_EDITABLE, 0, 0) == 0) return;
        const QPoint screenPoint = viewport()->mapToGlobal(point);
        QWidget* target = WindowAtPoint(point);
        const bool ctrl = (keys & Qt::ControlModifier) != 0;
        if (IsSelf(target)) {
            // Below the last row the hit is -1, which MoveSelectedRows takes as the end of the
            // list.
            const int hit = HitTest(point);
            if (draggedIndex_ >= 0 && draggedIndex_ < topLevelItemCount() && draggedIndex_ != hit) {
                if (ctrl) {
                    if (std::unique_ptr<CDataSourceDragList> payload = MakeDragPayload(screenPoint, true))
                        DropPayload(this, std::move(payload));
                } else if (reorder != 0) {
                    MoveSelectedRows(hit);
                    viewport()->repaint();
                    SendToParents(this, WM_FIX_CONJUNCTIONS, 0, 0);
                }
            }
            setFocus();
        } else if (target != nullptr) {
            if (std::unique_ptr<CDataSourceDragList> payload = MakeDragPayload(screenPoint, ctrl))
                DropPayload(target, std::move(payload));
        }
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), QPointF(viewport()->mapToGlobal(point)),
                        Qt::LeftButton, Qt::NoButton, keys);
    QTreeWidget::mouseReleaseEvent(&release);
}

// ---- the target side ----

void CDragListCtrl::DrawInsertionMark() {
    const QPoint point = insertionMarkPoint_;
    if (point.y() < 0 || topLevelItemCount() == 0) {
        insertionMark_.Erase();
        return;
    }
    const int row = HitTest(point);
    const QRect width(0, 0, viewport()->width(), kMarkHeight);
    if (row < 0) {
        const int bottom = RowRect(topLevelItemCount() - 1).bottom();
        insertionMark_.Draw(viewport(), width.translated(0, bottom));
    } else {
        insertionMark_.Draw(viewport(), width.translated(0, RowRect(row).top()));
    }
}

LRESULT CDragListCtrl::OnDragOverPoint(LPARAM packedPoint) {
    if (dropEnabled == 0) return 0;
    insertionMarkPoint_ = viewport()->mapFromGlobal(UnpackScreenPoint(packedPoint));
    markFlag_ = true;
    DrawInsertionMark();
    return 0;
}

LRESULT CDragListCtrl::OnDragLeave() {
    if (dropEnabled != 0 && markFlag_) {
        insertionMark_.Erase();
        markFlag_ = false;
    }
    return 0;
}

// The scroll bar keeps its value within its range, so an unchanged value means that the end was
// reached.
bool CDragListCtrl::ScrollOneRow(int step) {
    const int before = verticalScrollBar()->value();
    verticalScrollBar()->setValue(before + step);
    return verticalScrollBar()->value() != before;
}

// Moves the mark and scrolls at the edges. markFlag_ makes the messages alternate there: one that
// finds the mark shown removes it and scrolls, the next only shows it again. If the list cannot
// scroll, the mark comes back at once.
LRESULT CDragListCtrl::OnDragAutoScroll(LPARAM packedPoint) {
    if (dropEnabled == 0) return 0;
    const bool wasDrawn = markFlag_;
    insertionMark_.Erase();
    insertionMarkPoint_ = viewport()->mapFromGlobal(UnpackScreenPoint(packedPoint));
    const int hit = HitTest(insertionMarkPoint_);
    const int top = TopIndex();
    const int lastRow = topLevelItemCount() - 1;
    // In a viewport 100 high with rows of 20, a pointer at y 90 is on the last visible row, as y
    // 110 lies outside. Row 0 is excluded by both tests below.
    const int rowHeight = hit >= 0 ? RowRect(hit).height() : 0;
    // Resting on the last or the top visible row scrolls on every second message.
    const bool onLastVisible =
        hit >= 1 && hit < lastRow && HitTest(insertionMarkPoint_ + QPoint(0, rowHeight)) < 0;
    const bool onTop = hit >= 1 && hit == top;
    LRESULT scrolled = 0;
    if (onLastVisible || onTop) {
        if (wasDrawn) {
            markFlag_ = false;
            if (ScrollOneRow(onLastVisible ? 1 : -1)) {
                scrolled = 1;
            } else {
                markFlag_ = true;
            }
        } else {
            markFlag_ = true;
        }
    } else if (hit >= top) {
        markFlag_ = true;
    }
    if (markFlag_) DrawInsertionMark();
    return scrolled;
}

// The drag messages carry their data in lParam alone; the senders pass 0 as wParam.
bool CDragListCtrl::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& answer) {
    return AnswerDragMessage(*this, message, lParam, answer);
}

// ---- events ----

void CDragListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    } else {
        QTreeWidget::mousePressEvent(event);
    }
}

// The move that begins a drag is also handled as its first step, which brings the outline from the
// press point to the pointer. During a drag the view gets no moves, so it cannot change the
// selection.
void CDragListCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (!dragging_ && (event->buttons() & Qt::LeftButton) && pressedRow_ >= 0 &&
        (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        OnBeginDrag(pressedRow_, pressPoint_);
    }
    if (dragging_) {
        OnMouseMove(event->modifiers(), point);
    } else {
        QTreeWidget::mouseMoveEvent(event);
    }
}

void CDragListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(event->modifiers(), event->position().toPoint());
        // Cleared only now, because OnLButtonUp still needs the row for a deferred click.
        pressedRow_ = -1;
    } else {
        QTreeWidget::mouseReleaseEvent(event);
    }
}

void CDragListCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        // The control sends this to itself, and the view does not see the key.
        SendWindowMessage(this, WM_DELETE_SELECTION, 0, 0);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CDragListCtrl::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    DrawFrameOnParent(this);
}

void CDragListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    EraseFrameOnParent(this);
}
