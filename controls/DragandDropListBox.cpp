/*
 * Lets a list be both the source and the target of a drag. On the source side a left press notes
 * the pressed item and grabs the mouse, moves drag a dotted rectangle along and message the window
 * under the pointer, and the release either reorders this list or hands a payload to the other
 * window. On the target side the messages of a passing drag draw, scroll and erase an insertion
 * mark. Where rowList is set, ReloadItems fills the items from it in order, and MoveSelectionTo
 * and DeleteSelection change rows and items together.
 */
#include "controls/DragandDropListBox.h"

#include "browser/common/DataSourceDragList.h"
#include "controls/DragListCtrl.h"
#include "controls/resources/ControlIds.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"
#include "platform/PopupMenu.h"
#include "shell/resources/AppIds.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace {

// A drag this close to the top or the bottom of a list view lets it scroll.
constexpr int kScrollZoneTop = 40;
constexpr int kScrollZoneBottom = 25;
// Where a keyboard-opened menu appears without a current item.
const QPoint kKeyboardMenuOffset(5, 5);

QMouseEvent MakeMouseEvent(QEvent::Type type, QWidget* viewport, const QPoint& point,
                           Qt::KeyboardModifiers keys) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, held,
                       keys);
}

}  // namespace

CDragandDropListBox::CDragandDropListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Makes the scroll bar count rows instead of pixels, which SetTopIndex relies on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setDragEnabled(false);  // the drag protocol below replaces the view's own
    setUniformItemSizes(true);
    for (const auto& command : {std::pair{AppIds::ID_INSERT_META_TAG, &metaTagMenu},
                                std::pair{AppIds::ID_INSERT_CUSTOM_COLUMN, &customColumnMenu}}) {
        const auto id = command.first;
        // The update handler keeps the address of the flag, not its value, so switching
        // metaTagMenu or customColumnMenu later takes effect at the next update.
        const auto* flag = command.second;
        OnCommand(id, [this, id] { OnMenuCommand(id); });
        OnUpdate(id, [this, flag](CommandUI& ui) { ui.Enable(*flag != 0 && IsEditable()); });
    }
}

CDragandDropListBox::~CDragandDropListBox() = default;

bool CDragandDropListBox::SetWideDragFeedback(bool wide) {
    feedback_.wide = wide ? 1 : 0;
    return wide;
}

int CDragandDropListBox::AddItem(const QString& text, uint32_t data) {
    return InsertItem(-1, text, data);
}

int CDragandDropListBox::InsertItem(int index, const QString& text, uint32_t data) {
    if (index < 0 || index >= count()) index = count();
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, data);
    insertItem(index, item);
    return index;
}

// Removes the first match only; later items with the same data stay, and rowList is not touched.
bool CDragandDropListBox::DeleteItemByData(uint32_t data) {
    for (int index = 0; index < count(); ++index) {
        if (ItemData(index) == data) {
            delete takeItem(index);
            return true;
        }
    }
    return false;
}

uint32_t CDragandDropListBox::ItemData(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry != nullptr ? entry->data(Qt::UserRole).toUInt() : 0;
}

// Searches from the first visible row and stops once rows begin below the viewport. Empty space
// under the last item gives -1, where ItemFromPointClipped gives count().
int CDragandDropListBox::ItemFromPoint(const QPoint& point) const {
    for (int index = std::max(TopIndex(), 0); index < count(); ++index) {
        const QRect rect = visualItemRect(item(index));
        if (rect.top() > viewport()->height()) break;
        if (rect.contains(point)) return index;
    }
    return -1;
}

int CDragandDropListBox::ItemFromScreenPoint(const QPoint& screenPoint) const {
    return ItemFromPoint(viewport()->mapFromGlobal(screenPoint));
}

// Tells three cases apart: an item's index with its rectangle cut to the viewport, count() for the
// empty space below the last item, and -1 otherwise, also for an empty list. With 3 rows ending at
// y 59 in a viewport 200 high, y 80 gives 3. itemRect is filled in the first case only.
int CDragandDropListBox::ItemFromPointClipped(const QPoint& point, QRect* itemRect) const {
    const QRect client = viewport()->rect();
    for (int index = 0; index < count(); ++index) {
        QRect rect = visualItemRect(item(index));
        if (!rect.contains(point)) continue;
        rect.setRight(std::min(rect.right(), client.right()));
        rect.setBottom(std::min(rect.bottom(), client.bottom()));
        if (itemRect != nullptr) *itemRect = rect;
        return index;
    }
    if (count() > 0 && client.contains(point) && point.y() > visualItemRect(item(count() - 1)).bottom())
        return count();
    return -1;
}

// The target is an insertion position counted before the item is taken out. Moving A in A B C D
// from 0 to 2 leaves B C D and inserts at 1, giving B A C D; a target of 4 is past the last index
// 3 and appends.
void CDragandDropListBox::MoveItem(int from, int to) {
    if (from < 0 || from >= count()) return;
    const int last = count() - 1;
    QListWidgetItem* moved = takeItem(from);
    if (to > last) {
        addItem(moved);
    } else {
        insertItem(from < to ? to - 1 : to, moved);
    }
}

int CDragandDropListBox::TopIndex() const {
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : (count() > 0 ? 0 : -1);
}

void CDragandDropListBox::SetTopIndex(int index) {
    verticalScrollBar()->setValue(std::max(index, 0));
}

void CDragandDropListBox::DrawFocusFrame() {
    if (focusFrame != 0 && hasFocus()) DrawFrameOnParent(this, true);
}

void CDragandDropListBox::EraseFocusFrame() {
    EraseFrameOnParent(this);
}

bool CDragandDropListBox::CheckDropDataSource(const CDSPref* source) {
    return ::CheckDropDataSource(this, dataSourceName, source);
}

bool CDragandDropListBox::IsEditable() {
    return SendToParents(this, WM_QUERY_EDITABLE, 0, 0) != 0;
}

// The indexes come in ascending order; MoveSelected and DeleteSelection walk them backwards and
// rely on that. In single selection the current row stands for the selection.
QList<int> CDragandDropListBox::SelectedIndexes() const {
    QList<int> indexes;
    if (IsSingleSelection()) {
        if (currentRow() >= 0) indexes << currentRow();
        return indexes;
    }
    for (int index = 0; index < count(); ++index) {
        if (item(index)->isSelected()) indexes << index;
    }
    return indexes;
}

void CDragandDropListBox::SelectItems(int first, int number) {
    clearSelection();
    for (int index = first; index < first + number && index < count(); ++index)
        item(index)->setSelected(true);
    if (number > 0 && first < count()) setCurrentRow(first, QItemSelectionModel::NoUpdate);
}

// Maps the -1 of a drop below the last item, and an index past the end, to the append position
// count().
int CDragandDropListBox::ClampTarget(int index) const {
    return index < 0 || index > count() ? count() : index;
}

QWidget* CDragandDropListBox::WindowAtPoint(const QPoint& point) const {
    return WindowAtScreenPoint(viewport()->mapToGlobal(point));
}

// ---- the mouse protocol ----

void CDragandDropListBox::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    draggedCount_ = 0;
    QMouseEvent press = MakeMouseEvent(QEvent::MouseButtonPress, viewport(), point, keys);
    // Shift extends a range, which is the view's own work; tracking_ stays false, so no drag
    // starts and the release goes to the view as well.
    if (keys & Qt::ShiftModifier) {
        QListWidget::mousePressEvent(&press);
        return;
    }
    QRect itemRect;
    pressedIndex_ = ItemFromPointClipped(point, &itemRect);
    if (pressedIndex_ < 0 || pressedIndex_ >= count()) {
        QListWidget::mousePressEvent(&press);
        return;
    }
    feedback_.setRect(itemRect.x(), itemRect.y(), itemRect.width(), itemRect.height());
    dragging_ = false;
    feedbackSuppressed_ = false;
    // True means this press itself selects the item, false that it was selected before.
    // OnLButtonUp uses it to decide what a Ctrl click does.
    selectionPending_ = true;
    if (IsSingleSelection()) {
        draggedCount_ = 1;
        if (currentRow() == pressedIndex_) selectionPending_ = false;
        setCurrentRow(pressedIndex_);
    } else {
        // A press on a selected item keeps the selection for a drag; the release decides.
        if (item(pressedIndex_)->isSelected()) {
            selectionPending_ = false;
        } else {
            QListWidget::mousePressEvent(&press);
        }
        draggedCount_ = static_cast<int>(selectedItems().size());
    }
    pressPoint_ = point;
    tracking_ = true;
    viewport()->grabMouse();
}

void CDragandDropListBox::OnMouseMove(Qt::KeyboardModifiers /*keys*/, const QPoint& point) {
    if (!tracking_) return;
    if (dragging_) {
        // After a scroll the last move drew no rectangle, so there is nothing to erase.
        if (feedbackSuppressed_) {
            feedbackSuppressed_ = false;
        } else {
            feedback_.Erase();
        }
    } else {
        // The first move begins the drag: the window under the pointer is told, and the rectangle
        // is set up at the press point but erased at once, because the end of the method draws it
        // in its new place.
        lastDragPoint_ = point;
        DragOver(point);
        dragging_ = true;
        feedback_.copies = std::min(draggedCount_, 3);
        feedback_.Begin(pressPoint_, viewport());
        feedback_.Erase();
    }
    // pressPoint_ becomes the previous point, so only the movement since the last event is added:
    // a press at (10, 10) and moves to (14, 18) and (15, 20) shift the rectangle by (4, 8) and
    // then (1, 2).
    feedback_.translate(point - pressPoint_);
    feedback_.referencePoint = point;
    pressPoint_ = point;

    QWidget* over = WindowAtPoint(point);
    QWidget* before = WindowAtPoint(lastDragPoint_);
    if (over != before) {
        DragLeave(lastDragPoint_);
        DragOver(point);
    } else if (auto* listView = dynamic_cast<CDragListCtrl*>(over)) {
        const QPoint client = listView->viewport()->mapFromGlobal(viewport()->mapToGlobal(lastDragPoint_));
        // In a viewport 300 high this is y below 40 or above 275, tested on the previous point. If
        // such a list view reports a scroll, the rectangle is left out for this move; away from
        // the edges the answer to DragScroll is ignored.
        const bool nearEdge =
            client.y() < kScrollZoneTop || client.y() > listView->viewport()->height() - kScrollZoneBottom;
        const bool scrolled = DragScroll(point);
        if (nearEdge) feedbackSuppressed_ = scrolled;
    } else {
        DragScroll(point);
    }
    lastDragPoint_ = point;
    if (!feedbackSuppressed_) feedback_.Draw();
}

void CDragandDropListBox::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (!tracking_) {
        QMouseEvent release = MakeMouseEvent(QEvent::MouseButtonRelease, viewport(), point, keys);
        QListWidget::mouseReleaseEvent(&release);
        return;
    }
    if (dragging_) {
        DragLeave(lastDragPoint_);
        feedback_.End();
    }
    tracking_ = false;
    viewport()->releaseMouse();
    const QPoint screenPoint = viewport()->mapToGlobal(point);
    QWidget* target = WindowAtPoint(point);
    const bool ctrl = (keys & Qt::ControlModifier) != 0;
    // Made before the code below changes the selection, and also for a click without a drag, so
    // overrides must cope with that.
    std::unique_ptr<CDataSourceDragList> payload = MakeDragPayload(screenPoint, ctrl);
    const int dropIndex = ItemFromScreenPoint(screenPoint);
    if (target == this) {
        if (!IsEditable()) return;
        const bool pressChangedSelection = selectionPending_;
        bool moved = false;
        bool ctrlDropped = false;
        if (pressedIndex_ >= 0 && pressedIndex_ < count() && pressedIndex_ != dropIndex) {
            if (ctrl) {
                DropPayload(this, std::move(payload));
                ctrlDropped = true;
            } else if (reorder != 0) {
                // A release below the last item has dropIndex -1, which differs from the pressed
                // index and which ClampTarget turns into a move to the end.
                MoveSelectionTo(dropIndex);
                viewport()->repaint();
                SendToParents(this, WM_FIX_CONJUNCTIONS, 0, 0);
                moved = true;
            }
            selectionPending_ = true;
        }
        // With nothing moved or dropped, the release is treated as a click. A plain one leaves
        // only the pressed item selected; with Ctrl, an item the press selected stays selected and
        // one selected before is deselected.
        if (!moved && !ctrlDropped && !IsSingleSelection() && pressedIndex_ >= 0 && pressedIndex_ < count()) {
            QListWidgetItem* pressed = item(pressedIndex_);
            if (!ctrl) {
                clearSelection();
                pressed->setSelected(true);
                setCurrentRow(pressedIndex_, QItemSelectionModel::NoUpdate);
            } else {
                pressed->setSelected(pressChangedSelection);
            }
        }
        setFocus();
    } else if (target != nullptr) {
        DropPayload(target, std::move(payload));
    }
    dragging_ = false;
    pressedIndex_ = dropIndex;
}

void CDragandDropListBox::DragOver(const QPoint& point) {
    SendDragOver(viewport(), point);
}

void CDragandDropListBox::DragLeave(const QPoint& point) {
    SendDragLeave(viewport(), point);
}

bool CDragandDropListBox::DragScroll(const QPoint& point) {
    return SendDragScroll(viewport(), point);
}

void CDragandDropListBox::OnInsertCommand(uint32_t /*commandId*/) {}

// Rebuilds the items from rowList, or does nothing without one. The scroll position is set only if
// the rows overflow the viewport: 10 rows of 20 pixels do so in a height of 150, not in 250.
void CDragandDropListBox::ReloadItems(int topIndex) {
    if (rowList == nullptr) return;
    clear();
    for (CRowObject* row : *rowList) AddItem(GetRowText(row), GetRowData(row));
    viewport()->update();
    if (topIndex <= 0 || count() == 0) return;
    const int rowHeight = std::max(sizeHintForRow(0), 1);
    if (count() * rowHeight > viewport()->height()) SetTopIndex(std::min(topIndex, count() - 1));
}

int CDragandDropListBox::MoveSelectionTo(int index) {
    if (rowList == nullptr || rowList->isEmpty()) return count();
    return MoveSelected(index, rowList);
}

// Moves the shown items but leaves rowList in its old order. The moved flag is needed because a
// result of count() is ambiguous: it comes back when nothing moved and also when every item was
// selected and moved.
int CDragandDropListBox::MoveSelectedItemsOnly(int index, bool* moved) {
    *moved = false;
    if (!IsEditable() || count() == 0) return 0;
    if (pressedIndex_ >= 0 && pressedIndex_ < count() && pressedIndex_ == index) return count();
    *moved = true;
    return MoveSelected(index, nullptr);
}

// The target is lowered whenever an item from above it is taken out. With A B C D E, B and D
// selected and index 5, D goes to the end and target becomes 4; then B is inserted before D and
// target becomes 3, giving A C E B D with rows 3 and 4 selected.
int CDragandDropListBox::MoveSelected(int index, RowObjectList* rows) {
    if (pressedIndex_ >= 0 && pressedIndex_ < count() && pressedIndex_ == index) return count();
    int target = ClampTarget(index);
    QList<int> selected = SelectedIndexes();
    // From the last to the first: each move keeps the indexes still to be moved valid.
    for (int i = static_cast<int>(selected.size()) - 1; i >= 0; --i) {
        const int from = selected[i];
        CRowObject* row = rows != nullptr && from < rows->size() ? rows->takeAt(from) : nullptr;
        MoveItem(from, target);
        if (from < target) {
            --target;
        } else {
            for (int j = 0; j < i; ++j) {
                if (selected[j] > target) ++selected[j];
            }
        }
        // target is by now the index where the item landed, so the row goes to the same place in
        // its own list.
        if (row != nullptr) rows->insert(std::min<qsizetype>(target, rows->size()), row);
    }
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    if (IsSingleSelection()) {
        setCurrentRow(target);
        return 1;
    }
    SelectItems(target, static_cast<int>(selected.size()));
    return static_cast<int>(selected.size());
}

QList<uint32_t> CDragandDropListBox::AllItemData() const {
    QList<uint32_t> data;
    for (int index = 0; index < count(); ++index) data << ItemData(index);
    return data;
}

std::unique_ptr<CDataSourceDragList> CDragandDropListBox::MakeDragPayload(const QPoint& /*screenPoint*/,
                                                                          bool /*ctrl*/) {
    return nullptr;
}

void CDragandDropListBox::DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload) {
    PostColumnsDrop(target, std::move(payload));
}

QString CDragandDropListBox::GetRowText(CRowObject* /*row*/) const {
    return QString();
}

uint32_t CDragandDropListBox::GetRowData(CRowObject* /*row*/) const {
    return 0;
}

// The stored modifiers of the Delete key count as well as the keys held now; a deletion chosen
// from the menu has none stored and depends on the live state.
bool CDragandDropListBox::CtrlHeld() const {
    return ((keyModifiers_ | QGuiApplication::queryKeyboardModifiers()) & Qt::ControlModifier) != 0;
}

// Answers -1 when refused, by state or by the question, and 0 otherwise. Without rowList the list
// deletes nothing itself and passes the request to its parents.
int CDragandDropListBox::DeleteSelection(uint32_t confirmTextId) {
    if (!IsEditable() || !hasFocus() || deleteEnabled == 0) return -1;
    if (rowList == nullptr) {
        SendToParents(parentWidget(), WM_DELETE_SELECTION, 0, 0);
        return 0;
    }
    if (!CtrlHeld()) {
        const ResourceId text = confirmTextId != 0 ? confirmTextId : ControlIds::IDS_CONFIRM_DELETE_ROWS;
        if (!ConfirmFor(this, text)) return -1;
    }
    const QList<int> selected = SelectedIndexes();
    // From the last index to the first, so a removal does not shift those still to come. Row and
    // item are both deleted here; the size check covers a rowList shorter than the list.
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
        if (*index < rowList->size()) delete rowList->takeAt(*index);
        delete takeItem(*index);
    }
    if (selected.isEmpty()) return 0;
    // Deleting the last of 5 rows asks for index 4, but only 4 rows remain, so row 3 becomes
    // current.
    if (IsSingleSelection() && count() > 0) setCurrentRow(std::min(selected.first(), count() - 1));
    const int rowHeight = std::max(sizeHintForRow(0), 1);
    if (count() * rowHeight <= viewport()->height() && TopIndex() > 0) SetTopIndex(0);
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    SendToParents(parentWidget(), WM_DELETE_SELECTION, 0, 0);
    return 0;
}

// ---- the target side ----

void CDragandDropListBox::DrawInsertionMark(const QPoint& point) {
    QRect itemRect;
    const int index = ItemFromPointClipped(point, &itemRect);
    if (index < 0) {
        insertionMark_.Erase();
        return;
    }
    // count() comes back only for a list with items, so a last item exists. The mark goes under
    // it, while for an item it runs along the top, since a drop inserts before that item.
    if (index == count()) {
        const QRect last = visualItemRect(item(count() - 1));
        insertionMark_.Draw(viewport(), QRect(last.left(), last.bottom(), last.width(), 2));
        return;
    }
    insertionMark_.Draw(viewport(), QRect(itemRect.left(), itemRect.top(), itemRect.width(), 2));
}

LRESULT CDragandDropListBox::OnDragOverPoint(LPARAM packedPoint) {
    if (insertionMarkEnabled == 0) return 0;
    DrawInsertionMark(viewport()->mapFromGlobal(UnpackScreenPoint(packedPoint)));
    return 0;
}

LRESULT CDragandDropListBox::OnDragLeave() {
    if (insertionMarkEnabled != 0) insertionMark_.Erase();
    return 0;
}

LRESULT CDragandDropListBox::OnDragAutoScroll(LPARAM packedPoint) {
    if (insertionMarkEnabled == 0) return 0;
    // The mark has to go before scrolling, because its rectangle belongs to the old position of
    // the rows; the end of the method places it anew for the item now under the pointer.
    insertionMark_.Erase();
    const QPoint point = viewport()->mapFromGlobal(UnpackScreenPoint(packedPoint));
    const int index = ItemFromPointClipped(point, nullptr);
    if (index > 0) {
        const int rowHeight = std::max(sizeHintForRow(0), 1);
        // Scrolls one row per message: with 20 pixel rows in a height of 200, y above 180 scrolls
        // down unless the pointer is on the last item. On the top visible row it scrolls up; row 0
        // does not get here, as nothing lies above it.
        if (index < count() - 1 && point.y() > viewport()->height() - rowHeight) {
            SetTopIndex(TopIndex() + 1);
        } else if (index == TopIndex()) {
            SetTopIndex(TopIndex() - 1);
        }
    }
    DrawInsertionMark(point);
    return 0;
}

bool CDragandDropListBox::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_DELETE_SELECTION:
            answer = DeleteSelection(static_cast<uint32_t>(wParam));
            return true;
        default:
            return AnswerDragMessage(*this, message, lParam, answer);
    }
}

// ---- context menu ----

void CDragandDropListBox::BuildContextMenu(QMenu& menu) {
    if (const MenuItem* popup = AppIds::FindContextPopup(AppIds::kGridListPopup)) {
        for (const MenuItem& entry : popup->children) {
            if (entry.IsSeparator()) {
                menu.addSeparator();
                continue;
            }
            QAction* action = menu.addAction(entry.text);
            action->setData(entry.command);
            // Entries other than ID_EDIT_CLEAR are shown but disabled, and that one too when
            // nothing is selected.
            action->setEnabled(entry.command == AppIds::ID_EDIT_CLEAR && !SelectedIndexes().isEmpty());
        }
    }
    if (metaTagMenu == 0 && customColumnMenu == 0) return;
    menu.addSeparator();
    if (metaTagMenu != 0)
        menu.addAction(LoadResourceString(ControlIds::IDS_INSERT_META_TAG))
            ->setData(AppIds::ID_INSERT_META_TAG);
    if (customColumnMenu != 0) {
        menu.addAction(LoadResourceString(ControlIds::IDS_INSERT_CUSTOM_COLUMN))
            ->setData(AppIds::ID_INSERT_CUSTOM_COLUMN);
    }
}

void CDragandDropListBox::OnMenuCommand(uint32_t commandId) {
    if (commandId == AppIds::ID_EDIT_CLEAR) {
        DeleteSelection(0);
    } else if (commandId == AppIds::ID_INSERT_META_TAG || commandId == AppIds::ID_INSERT_CUSTOM_COLUMN) {
        OnInsertCommand(commandId);
    }
}

void CDragandDropListBox::ShowContextMenu(const QPoint& globalPoint) {
    // DeleteSelection refuses to work without the focus, so the list takes it before the menu
    // opens.
    setFocus();
    ShowPopupMenu(
        this, globalPoint, [this](QMenu& menu) { BuildContextMenu(menu); },
        [this](CommandId command) { OnMenuCommand(command); });
}

void CDragandDropListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() != QContextMenuEvent::Keyboard) {
        ShowContextMenu(event->globalPos());
        return;
    }
    const QList<int> selected = SelectedIndexes();
    const int current = IsSingleSelection() ? currentRow() : (selected.isEmpty() ? -1 : selected.last());
    const QPoint point = current >= 0 ? visualItemRect(item(current)).center() : kKeyboardMenuOffset;
    ShowContextMenu(viewport()->mapToGlobal(point));
}

// ---- events ----

void CDragandDropListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), event->position().toPoint());
    } else {
        QListWidget::mousePressEvent(event);
    }
}

void CDragandDropListBox::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_) {
        OnMouseMove(event->modifiers(), event->position().toPoint());
    } else {
        QListWidget::mouseMoveEvent(event);
    }
}

void CDragandDropListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(event->modifiers(), event->position().toPoint());
    } else {
        QListWidget::mouseReleaseEvent(event);
    }
}

void CDragandDropListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // Stored for CtrlHeld, which DeleteSelection asks during the message below; cleared afterwards
    // so a later deletion from the menu does not see it.
    keyModifiers_ = event->modifiers();
    // The question about deleting can close the window, and the list with it.
    const QPointer<CDragandDropListBox> open(this);
    SendWindowMessage(this, WM_DELETE_SELECTION, 0, 0);
    if (open != nullptr) keyModifiers_ = Qt::NoModifier;
}

void CDragandDropListBox::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    DrawFocusFrame();
}

void CDragandDropListBox::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    EraseFocusFrame();
}
