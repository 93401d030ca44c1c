/*
 * Carries an action type from a toolbar button to the window under the pointer by drag and drop.
 * An event filter on the buttons turns left presses, moves and releases into OnLButtonDown,
 * OnMouseMove and OnLButtonUp: the press arms the drag, the first move starts it, later moves tell
 * the windows passed over, and the release posts a copy of the type's prototype. pressedButton_,
 * captured_ and dragging_ carry the state from one call to the next, so the calls must come in
 * that order.
 */
#include "actions/ActionsPalette.h"

#include "actions/ActionDragList.h"
#include "actions/ActionImages.h"
#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"
#include "controls/DragProtocol.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// The palette's selection tool; the types' tools follow it in type order.
constexpr int32_t kSelectTool = 32820;
// Where the drag image shows, from the pointer, as the action tree shows its own.
constexpr QPoint kDragImageOffset{12, 60};

// The index of a palette button's command: 0 the selection tool, 1 to 24 the types; -1 for none.
int ButtonIndexOf(const QAction* action) {
    if (action == nullptr) return -1;
    // An action without command data converts to 0, which lands far below the range and gives -1;
    // 32820 gives 0 and 32823 gives 3.
    const int index = action->data().toInt() - kSelectTool;
    return index >= 0 && index <= kLastActionType ? index : -1;
}

}  // namespace

CActionsPalette::CActionsPalette(const QString& title, QWidget* parent) : CFixedToolbar(title, parent) {
    // The order of this loop is what GetPrototype relies on when it turns a command into an index,
    // and every type in the range must have an entry that FindActionType finds.
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        auto prototype = std::make_unique<CActionItem>(type, QString());
        prototype->Rename(LoadResourceString(ResourceId(FindActionType(type)->nameId)));
        prototypes_.push_back(std::move(prototype));
    }
}

CActionsPalette::~CActionsPalette() {
    // The override cursor belongs to the application, not to the palette, so a drag cut short here
    // must still take it off.
    if (dragging_) EndDrag();
    delete dragImage_;
}

CActionItem* CActionsPalette::GetPrototype(int32_t commandId) const {
    // 32821 gives index 0, the first type, and 32844 gives 23; the selection tool gives -1 and so
    // null.
    const int32_t index = commandId - (kSelectTool + 1);
    if (index < 0 || index >= int32_t(prototypes_.size())) return nullptr;
    return prototypes_[size_t(index)].get();
}

void CActionsPalette::OnLButtonDown(int button, Qt::KeyboardModifiers keys) {
    dragging_ = false;
    // Index 0, the selection tool, is remembered but not captured, so it cannot be dragged.
    pressedButton_ = button;
    // Alt with a press never drags: the buttons of the main frame's toolbars are not rearranged.
    captured_ = pressedButton_ > 0 && !(keys & Qt::AltModifier);
}

void CActionsPalette::OnMouseMove(const QPoint& point) {
    if (!captured_) return;
    // The first move after a press starts the drag at once; no minimum distance is asked for.
    if (!dragging_) {
        BeginDrag(point);
        return;
    }
    MoveDragImage();
    // The old window hears the leave before the new one hears the enter, so a drag is over one
    // window at a time.
    if (WindowAt(point) == WindowAt(lastPoint_)) {
        SendToWindowAt(point, WM_TREE_DRAG_SCROLL, true);
    } else {
        SendToWindowAt(lastPoint_, WM_TREE_DRAG_LEAVE, false);
        SendToWindowAt(point, WM_TREE_DRAG_ENTER, true);
    }
    lastPoint_ = point;
}

bool CActionsPalette::OnLButtonUp(const QPoint& point, Qt::KeyboardModifiers keys) {
    if (!captured_) return false;
    captured_ = false;
    // Taken before EndDrag clears the flag. A press released without a move returns false, and the
    // button clicks as usual.
    const bool dropped = dragging_;
    if (dragging_) {
        SendToWindowAt(point, WM_TREE_DRAG_LEAVE, false);
        EndDrag();
        Drop(point, keys);
    }
    return dropped;
}

void CActionsPalette::BeginDrag(const QPoint& point) {
    dragging_ = true;
    QWidget* over = MainWindow() != nullptr ? MainWindow() : window();
    // The label is kept between drags and made anew when the window it lies on changed, as it is
    // placed in its parent's coordinates.
    if (dragImage_ == nullptr || dragImage_->parentWidget() != over) {
        delete dragImage_;
        dragImage_ = new QLabel(over);
        // Otherwise widgetAt could find the label itself under the pointer and take it for the
        // drag's target.
        dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    dragImage_->setPixmap(NodeImage(ActionTypeImage(pressedButton_)));
    dragImage_->adjustSize();
    MoveDragImage();
    dragImage_->show();
    lastPoint_ = point;
    SendToWindowAt(point, WM_TREE_DRAG_ENTER, true);
    QApplication::setOverrideCursor(Qt::DragCopyCursor);
    dragCursorSet_ = true;
}

void CActionsPalette::MoveDragImage() {
    if (dragImage_ == nullptr) return;
    dragImage_->move(dragImage_->parentWidget()->mapFromGlobal(QCursor::pos()) + kDragImageOffset);
    dragImage_->raise();
}

void CActionsPalette::EndDrag() {
    if (dragImage_ != nullptr) dragImage_->hide();
    dragging_ = false;
    // Override cursors form a stack: the flag pairs each set with one restore, even when EndDrag
    // runs twice.
    if (dragCursorSet_) QApplication::restoreOverrideCursor();
    dragCursorSet_ = false;
}

void CActionsPalette::Drop(const QPoint& point, Qt::KeyboardModifiers keys) {
    QWidget* target = WindowAt(point);
    // Nothing is dropped outside the application's windows or back on the palette and its buttons.
    if (target == nullptr || target == this || isAncestorOf(target)) return;
    // Every drop hands over a list of its own.
    auto payload = std::make_unique<CActionDragList>();
    payload->dropPoint = mapToGlobal(point);
    payload->openFlag = (keys & Qt::ControlModifier) ? 0 : 1;
    // Just buttons above 0 are captured, so a prototype is there: button 3 asks for 32823, the one
    // at index 2.
    payload->AddClone(*GetPrototype(kSelectTool + pressedButton_));
    PostDrop(target, WM_TREE_DROP, std::move(payload));
}

QWidget* CActionsPalette::WindowAt(const QPoint& point) const {
    return QApplication::widgetAt(mapToGlobal(point));
}

void CActionsPalette::SendToWindowAt(const QPoint& point, uint32_t message, bool withPoint) const {
    // Looked up anew at each call, so a leave goes to whatever lies at the old point now.
    QWidget* window = WindowAt(point);
    if (window == nullptr) return;
    SendToParents(window, message, 0, withPoint ? PackScreenPoint(mapToGlobal(point)) : 0);
}

void CActionsPalette::actionEvent(QActionEvent* event) {
    // The base class makes the button for the added action, so it has to run before
    // widgetForAction can find one.
    CFixedToolbar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded) return;
    if (QWidget* button = widgetForAction(event->action())) button->installEventFilter(this);
}

bool CActionsPalette::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if (button == nullptr || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                              type != QEvent::MouseButtonRelease)) {
        return CFixedToolbar::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = button->mapTo(this, mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        const auto* toolButton = qobject_cast<QToolButton*>(button);
        const int index = ButtonIndexOf(toolButton != nullptr ? toolButton->defaultAction() : nullptr);
        if (index >= 0) OnLButtonDown(index, mouse->modifiers());
    } else if (type == QEvent::MouseMove && captured_) {
        OnMouseMove(point);
        return dragging_;  // while dragging the button stays as it is
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
               OnLButtonUp(point, mouse->modifiers())) {
        // A drag ends without clicking the button.
        if (auto* toolButton = qobject_cast<QToolButton*>(button)) toolButton->setDown(false);
        return true;
    }
    // The press goes on to the button as well, or a press without a drag would not click it.
    return false;
}
