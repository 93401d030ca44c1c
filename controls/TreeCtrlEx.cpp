/*
 * Turns mouse and arrow-key input into selection changes, drag notices and label edits for a tree
 * with several selected items. The Qt event overrides at the end hand their events to the On...
 * handlers, and defaultPress_ tells them whether the base class gets the press and what follows
 * it. A press on a selected label waits: the release reselects, a long enough move starts a drag
 * instead, and the click timer may open the label editor. The pressed, timer and anchor items are
 * plain pointers kept between events, so they are cleared before their rows leave the model.
 */
#include "controls/TreeCtrlEx.h"

#include "platform/DialogControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimerEvent>

#include <climits>

namespace {

constexpr uint32_t kNotifyMask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
// Room around a label's text inside its rectangle.
constexpr int kLabelMargins = 8;

// Takes a snapshot of the item's state at the time of the call: a selected and expanded item gives
// 0x2 | 0x20 = 0x22. For a null item the mask is set all the same, with state 0 and an invalid
// param.
TreeNotifyItem NotifyItem(QTreeWidgetItem* item) {
    TreeNotifyItem notice;
    notice.mask = kNotifyMask;
    notice.item = item;
    if (item != nullptr) {
        notice.state = (item->isSelected() ? TVIS_SELECTED : 0) | (item->isExpanded() ? TVIS_EXPANDED : 0);
        notice.param = item->data(0, Qt::UserRole);
    }
    return notice;
}

}  // namespace

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);  // only the slow second click edits a label
    // The selection walks use itemBelow, which visits visible items only, so a selected item
    // hidden by a collapse would be out of reach of ClearSelection and GetSelectedCount.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) { DeselectBelow(node); });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) { ForgetRemoved(parent, first, last); });
    // An invalid parent with the full row range matches the top-level ancestor of any remembered
    // item, so a reset forgets all three.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { ForgetRemoved({}, 0, INT_MAX); });
}

// The base's destruction empties the model after this part of the tree is gone.
CTreeCtrlEx::~CTreeCtrlEx() {
    disconnect(model(), nullptr, this, nullptr);
}

// The items the tree remembers must not outlive their rows.
void CTreeCtrlEx::ForgetRemoved(const QModelIndex& parent, int first, int last) {
    for (QTreeWidgetItem** remembered : {&timerItem_, &pressedItem_, &anchor_}) {
        if (*remembered == nullptr) continue;
        // Climbs through the ancestors because removing a row takes its whole subtree: a
        // remembered grandchild of top-level row 2 is forgotten when row 2 goes.
        for (QModelIndex index = indexFromItem(*remembered); index.isValid(); index = index.parent()) {
            if (index.parent() == parent && index.row() >= first && index.row() <= last) {
                *remembered = nullptr;
                break;
            }
        }
    }
}

bool CTreeCtrlEx::CreateEx(const QRect& rect, QWidget* parent, int id) {
    KillClickTimer();
    timerItem_ = nullptr;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    return true;
}

int32_t CTreeCtrlEx::GetSelectedCount() const {
    int32_t count = 0;
    for (QTreeWidgetItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item)) {
        ++count;
    }
    return count;
}

QTreeWidgetItem* CTreeCtrlEx::GetFirstSelectedItem() const {
    QTreeWidgetItem* first = topLevelItem(0);
    return first == nullptr || first->isSelected() ? first : GetNextSelectedItem(first);
}

QTreeWidgetItem* CTreeCtrlEx::GetNextSelectedItem(QTreeWidgetItem* item) const {
    for (item = item != nullptr ? itemBelow(item) : nullptr; item != nullptr; item = itemBelow(item)) {
        if (item->isSelected()) return item;
    }
    return nullptr;
}

int32_t CTreeCtrlEx::SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item) {
    QTreeWidgetItem* first = topLevelItem(0);
    while (first != nullptr && first != anchor && first != item) first = itemBelow(first);
    if (first == nullptr) return 0;
    // Whichever end the walk met first is the top of the range, so the two ends may be given in
    // either order.
    QTreeWidgetItem* last = first == anchor ? item : anchor;
    SetCaret(item);
    bool inRange = false;
    for (QTreeWidgetItem* each = topLevelItem(0); each != nullptr; each = itemBelow(each)) {
        // The range opens before the item's own turn and closes after it, so both ends are
        // selected, and an anchor equal to the item selects just that one.
        if (each == first) inRange = true;
        if (each->isSelected() != inRange) each->setSelected(inRange);
        if (each == last) inRange = false;
    }
    return 1;
}

void CTreeCtrlEx::ClearSelection(int32_t keepCaret) {
    if (keepCaret == 0) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) {
        if (item->isSelected()) item->setSelected(false);
    }
}

// NoUpdate moves the current item without touching the selection; the tree changes the two
// separately throughout.
void CTreeCtrlEx::SetCaret(QTreeWidgetItem* item) {
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

// Shift selects from the anchor and leaves the anchor in place, so after a plain click on B, Shift
// on D gives B to D and Shift on A then gives A to B. Control toggles one item and sets the anchor
// only if there is none. A plain click selects the item alone and moves the anchor to it. The
// notice goes out last, when the parent can already see the finished selection.
void CTreeCtrlEx::SelectWithKeys(QTreeWidgetItem* item, Qt::KeyboardModifiers keys) {
    QTreeWidgetItem* oldCaret = currentItem();
    if (keys & Qt::ShiftModifier) {
        if (anchor_ == nullptr) anchor_ = oldCaret;
        SelectRange(anchor_, item);
    } else if (keys & Qt::ControlModifier) {
        const bool wasSelected = item->isSelected();
        SetCaret(item);
        item->setSelected(!wasSelected);
        if (anchor_ == nullptr) anchor_ = item;
    } else {
        ClearSelection(0);
        SetCaret(item);
        item->setSelected(true);
        anchor_ = item;
    }
    Notify(TVN_SELCHANGED, oldCaret, item, QPoint());
}

int CTreeCtrlEx::IconWidth(const QTreeWidgetItem* item) const {
    if (item->icon(0).isNull()) return 0;
    return iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize);
}

QTreeWidgetItem* CTreeCtrlEx::ItemHit(const QPoint& point) const {
    QTreeWidgetItem* item = itemAt(point);
    if (item == nullptr) return nullptr;
    QRect area = visualRect(indexFromItem(item, 0));
    // itemAt accepts the item's whole row, so the area is cut down to icon, text and margins: a 16
    // pixel icon and a 40 pixel text give 16 + 40 + 8 = 64.
    area.setWidth(IconWidth(item) + fontMetrics().horizontalAdvance(item->text(0)) + kLabelMargins);
    return area.contains(point) ? item : nullptr;
}

// Tests the left edge only; the caller gets the item from ItemHit, which has already limited the
// right side.
bool CTreeCtrlEx::OnLabel(QTreeWidgetItem* item, const QPoint& point) const {
    return point.x() >= visualRect(indexFromItem(item, 0)).left() + IconWidth(item);
}

void CTreeCtrlEx::StartClickTimer(QTreeWidgetItem* item) {
    KillClickTimer();
    clickTimer_ = startTimer(kLabelEditDelay);
    timerItem_ = item;
}

// Leaves timerItem_ alone: OnTimer stops the timer first and then edits that item. An id of 0
// means no timer runs.
void CTreeCtrlEx::KillClickTimer() {
    if (clickTimer_ != 0) killTimer(clickTimer_);
    clickTimer_ = 0;
}

void CTreeCtrlEx::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    QTreeWidgetItem* item = ItemHit(point);
    defaultPress_ = item == nullptr;
    if (item == nullptr) return;
    // The base class does not see a press on an item, so the focus has to be taken here.
    setFocus(Qt::MouseFocusReason);
    pressedItem_ = item;
    pressPoint_ = point;  // of every press, so that a drag is measured from where it began
    // Selecting now would reduce a multiple selection to one item before it could be dragged, so
    // the change waits for the release.
    if (item->isSelected() && OnLabel(item, point)) {
        selectOnRelease_ = 1;
        if (item == currentItem()) StartClickTimer(item);
    } else if (item == timerItem_) {
        // Reached for the last timed item when its label is not a selected one, for example by a
        // press on its icon: the press only clears the mark and selects nothing.
        timerItem_ = nullptr;
        selectOnRelease_ = 0;
        pressedItem_ = nullptr;
    } else {
        // A timer still running finds no item when it fires and edits nothing.
        timerItem_ = nullptr;
        SelectWithKeys(item, keys);
    }
}

void CTreeCtrlEx::OnLButtonUp(Qt::KeyboardModifiers keys) {
    // Uses the modifiers held at the release, not at the press. The item is null if a drag began
    // or its row was removed meanwhile.
    if (selectOnRelease_ != 0 && pressedItem_ != nullptr) SelectWithKeys(pressedItem_, keys);
    selectOnRelease_ = 0;
    pressedItem_ = nullptr;
}

bool CTreeCtrlEx::OnMouseMove(const QPoint& point) {
    if (pressedItem_ == nullptr) return false;
    const QPoint moved = point - pressPoint_;
    const int distance = QApplication::startDragDistance();
    // Passing the distance on one axis is enough: with a distance of 10, a move of (10, 10) is
    // still a click and (11, 0) is a drag.
    if (std::abs(moved.x()) <= distance && std::abs(moved.y()) <= distance) return false;
    selectOnRelease_ = 0;
    Notify(TVN_BEGINDRAG, nullptr, pressedItem_, point);
    // Forgetting the item after the notice limits each press to one drag.
    pressedItem_ = nullptr;
    return true;
}

void CTreeCtrlEx::OnRButtonDown(const QPoint& point) {
    QTreeWidgetItem* item = itemAt(point);
    defaultPress_ = false;
    if (item == nullptr) return;
    setFocus(Qt::MouseFocusReason);
    pressedItem_ = item;
    pressPoint_ = point;
    // A press on a selected item goes to the base and leaves the selection here unchanged.
    defaultPress_ = item->isSelected();
    if (defaultPress_) return;
    QTreeWidgetItem* oldCaret = currentItem();
    ClearSelection(1);
    // Beside the label nothing is selected and the caret stays where it was, yet the notice below
    // still names the row's item.
    if (ItemHit(point) == item) {
        SetCaret(item);
        item->setSelected(true);
    }
    timerItem_ = nullptr;
    Notify(TVN_SELCHANGED, oldCaret, item, QPoint());
}

bool CTreeCtrlEx::OnKeyDown(int key, Qt::KeyboardModifiers keys) {
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    if (!(keys & Qt::ShiftModifier)) {
        // Returning false lets the base move the caret once the old selection is gone.
        ClearSelection(1);
        return false;
    }
    QTreeWidgetItem* caret = currentItem();
    QTreeWidgetItem* next = caret == nullptr    ? nullptr
                            : key == Qt::Key_Up ? itemAbove(caret)
                                                : itemBelow(caret);
    // At either end of the tree the key counts as handled, so the base does nothing with it.
    if (next == nullptr) return true;
    // Moving onto an unselected item extends the selection; moving onto a selected one shrinks it.
    // With B and C selected and the caret on C, Up deselects C.
    const bool grows = !next->isSelected();
    SetCaret(next);
    next->setSelected(true);
    caret->setSelected(grows);
    scrollToItem(next);
    return true;
}

void CTreeCtrlEx::OnTimer(int timerId) {
    if (timerId != clickTimer_ || clickTimer_ == 0) return;
    // Qt timers repeat, so this one is stopped at its first tick.
    KillClickTimer();
    if (timerItem_ != nullptr) editItem(timerItem_, 0);
}

void CTreeCtrlEx::OnLButtonDblClk() {
    KillClickTimer();
}

// Goes through the child lists, not the visible items, since the children of a collapsed node are
// no longer reached by itemBelow.
void CTreeCtrlEx::DeselectBelow(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (child->isSelected()) child->setSelected(false);
        DeselectBelow(child);
    }
}

void CTreeCtrlEx::Notify(int32_t code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem,
                         const QPoint& dragPoint) {
    NMTREEVIEW notice;
    notice.from = this;
    notice.idFrom = ControlId(this);
    notice.code = code;
    if (code == TVN_SELCHANGED) {
        notice.action = TVC_BYMOUSE;
        notice.itemOld = NotifyItem(oldItem);
    }
    notice.itemNew = NotifyItem(newItem);
    notice.dragPoint = dragPoint;
    SendWindowMessage(parentWidget(), WM_NOTIFY, static_cast<WPARAM>(notice.idFrom),
                      reinterpret_cast<LPARAM>(&notice));
}

// The control's own handling runs only for what the tree leaves to it: presses beside the items, and
// the moves and releases that follow them.
void CTreeCtrlEx::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown(event->modifiers(), point);
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(point);
    } else {
        defaultPress_ = true;
    }
    if (defaultPress_) QTreeWidget::mousePressEvent(event);
}

// A released button also ends the press, so that a later move drags nothing.
void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* event) {
    // Must run before pressedItem_ is cleared, as the deferred selection needs it.
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->modifiers());
    pressedItem_ = nullptr;
    if (defaultPress_) QTreeWidget::mouseReleaseEvent(event);
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
    if (defaultPress_ || event->buttons() == Qt::NoButton) QTreeWidget::mouseMoveEvent(event);
}

void CTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDblClk();
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CTreeCtrlEx::keyPressEvent(QKeyEvent* event) {
    if (!OnKeyDown(event->key(), event->modifiers())) QTreeWidget::keyPressEvent(event);
}

void CTreeCtrlEx::timerEvent(QTimerEvent* event) {
    OnTimer(event->timerId());
    QTreeWidget::timerEvent(event);
}

void CTreeCtrlEx::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // Repaints the whole viewport, since the look of every selected item can depend on the focus.
    viewport()->update();
}

void CTreeCtrlEx::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}
