// The action tree's mouse: inserting with a palette tool, dragging actions with either button, the
// feedback while actions are dragged over it and the menu of a right-button drop.

#include "actions/ActionDragList.h"
#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTreeDropTarget.h"
#include "actions/ActionTypes.h"
#include "actions/resources/ActionIds.h"
#include "platform/PopupMenu.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <cstdlib>

namespace {

// Moves that stay this close to the press point never start a drag.
constexpr int kDragThreshold = 3;
// The popup of the drop menu is found by comparing its text with this one; if the two differ,
// ShowDropMenu returns without a menu.
constexpr char kDropMenuTitle[] = "DragActions";

// The low 16 bits carry x and the next 16 carry y. Each half passes through int16_t to regain its
// sign, since screen points left of or above the primary screen are negative: 0xFFF6 comes out as
// -10, not as 65526.
QPoint UnpackPoint(LPARAM packed) {
    const auto bits = static_cast<uint32_t>(packed);
    return {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
}

// Type numbers without an entry are passed over. Null means that the tool stands for no action
// type, and InsertWithTool then inserts nothing.
const ActionTypeInfo* ActionTypeOfTool(int32_t tool) {
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const ActionTypeInfo* info = FindActionType(type);
        if (info != nullptr && info->commandId == tool) return info;
    }
    return nullptr;
}

}  // namespace

// Without main window services the select tool is assumed, so the mouse selects and drags and
// never inserts.
int32_t CActionTreeCtrl::CurrentTool() {
    const IMainWindowServices* frame = GetMainWindowServices();
    return frame != nullptr ? frame->CurrentTool() : int32_t(AppIds::ID_TOOL_SELECT);
}

bool CActionTreeCtrl::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_DOC_MODIFIED:
            // While a name is typed the label editor reports each key: the file changes only when the
            // rename is applied. The tree's own edits report past the tree.
            if (!IsRenaming()) return false;
            answer = 1;
            return true;
        // The payload is only read here. It may be null, which OnTreeDrop treats as nothing to
        // drop.
        case WM_TREE_DROP:
            OnTreeDrop(reinterpret_cast<const CActionDragList*>(lParam));
            return true;
        // The drag messages carry screen points, because the sender can be another tree;
        // dropTarget_ maps them to this viewport.
        case WM_TREE_DRAG_ENTER:
            OnTreeDragEnter(UnpackPoint(lParam));
            return true;
        case WM_TREE_DRAG_SCROLL:
            OnTreeDragScroll(UnpackPoint(lParam));
            return true;
        case WM_TREE_DRAG_LEAVE:
            OnTreeDragLeave();
            return true;
        default:
            return false;
    }
}

// Left button --------------------------------------------------------------------------------------------

void CActionTreeCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    // Stored before the tests below, whatever the tool, because OnMouseMove measures the way moved
    // from this point.
    pressPoint_ = point;
    if (CurrentTool() != AppIds::ID_TOOL_SELECT || FocusedLabelEditor() != nullptr) return;
    CDragTreeCtrl::OnLButtonDown(keys, point);
}

void CActionTreeCtrl::OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (CurrentTool() == AppIds::ID_TOOL_SELECT) {
        const QPoint moved = point - pressPoint_;
        // Both distances must stay within the threshold for the move to be ignored. After a press
        // at (50, 50) a move to (53, 47) does nothing, while (54, 50) reaches the base class. Once
        // a drag runs, even the smallest move has to get through.
        if (!IsDragging() && std::abs(moved.x()) <= kDragThreshold && std::abs(moved.y()) <= kDragThreshold)
            return;
        CDragTreeCtrl::OnMouseMove(keys, point);
        return;
    }
    // The old mark goes first: where no mark can be drawn, ShowMarkAt leaves the one on screen
    // untouched.
    dropTarget_->EraseMark();
    if (viewport()->rect().contains(point) && WindowAtPoint(point) == viewport()) {
        viewport()->setCursor(Qt::CrossCursor);
        // The grab keeps moves coming after the pointer has left the viewport, so the other branch
        // gets its chance to restore the cursor and let the mouse go.
        viewport()->grabMouse();
        dropTarget_->ShowMarkAt(point);
    } else {
        viewport()->unsetCursor();
        SetArrowCursor();
        viewport()->releaseMouse();
    }
}

void CActionTreeCtrl::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (CurrentTool() != AppIds::ID_TOOL_SELECT) {
        InsertWithTool(keys, point);
        return;
    }
    if (FocusedLabelEditor() != nullptr) return;
    CDragTreeCtrl::OnLButtonUp(keys, point);
}

// Runs on release, so the user can still move the pointer to another place while the button is
// down. Whether or not an action is inserted, the grab and the cross cursor are given up at the
// end; an early return would leave the mouse captured.
void CActionTreeCtrl::InsertWithTool(Qt::KeyboardModifiers keys, const QPoint& point) {
    dropTarget_->EraseMark();
    const ActionTypeInfo* type = ActionTypeOfTool(CurrentTool());
    if (type != nullptr && viewport()->rect().contains(point) && IsEditable(0)) {
        RaiseFrame();
        std::unique_ptr<CActionItem> item = NewActionItem(type->type, type->name);
        if (item != nullptr) {
            item->newAction = 1;
            // Flag 1 makes InsertNewItemAt post the message that opens the new action. With Ctrl
            // held the flag is 0 and the action is inserted without being opened.
            InsertNewItem(point, std::move(item), (keys & Qt::ControlModifier) ? 0 : 1);
        }
    }
    viewport()->releaseMouse();
    viewport()->unsetCursor();
    SetArrowCursor();
    viewport()->update();
}

// Right button -------------------------------------------------------------------------------------------

void CActionTreeCtrl::OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    pressPoint_ = point;
    // Set on each right press; OnRButtonUp clears it when the press has turned into a drag.
    menuRequest = 1;
    if (FocusedLabelEditor() != nullptr) return;
    QTreeWidgetItem* hit = dragEnabled != 0 ? itemAt(point) : nullptr;
    QTreeWidgetItem* candidate = hit != nullptr && hit != rootNode_ && InDragArea(hit, point) ? hit : nullptr;
    SetDragCandidate(candidate);
    // A right press on a selected action keeps a multiple selection.
    if (candidate == nullptr || !candidate->isSelected()) CDragTreeCtrl::OnRButtonDown(keys, point);
}

void CActionTreeCtrl::OnRButtonUp(const QPoint& point) {
    if (FocusedLabelEditor() != nullptr) return;
    if (!IsDragging()) {
        CDragTreeCtrl::OnRButtonUp(point);
        SetDragCandidate(nullptr);
        // The window shows its menu now that no drag can start any more.
        QContextMenuEvent request(QContextMenuEvent::Other, point, viewport()->mapToGlobal(point));
        // sendEvent returns after the request has been handled, so the event can live on the
        // stack.
        if (parentWidget() != nullptr) QCoreApplication::sendEvent(parentWidget(), &request);
        return;
    }
    menuRequest = 0;
    // Read before the drag is cancelled and set again afterwards, so the drop does not depend on
    // what CancelDrag leaves behind.
    QTreeWidgetItem* candidate = DragCandidate();
    DragLeave(point);
    CancelDrag();
    // The candidate stays known while the drop is handled: a dragged file row copies every action.
    SetDragCandidate(candidate);
    // Outside the viewport the actions are copied at once, without a menu. Inside it the menu
    // asks, except over the dragged row itself, where the release does nothing.
    if (!viewport()->rect().contains(point)) {
        CopyDrop(viewport()->mapToGlobal(point));
    } else if (itemAt(point) != candidate) {
        ShowDropMenu(point);
    }
    SetDragCandidate(nullptr);
}

void CActionTreeCtrl::ShowDropMenu(const QPoint& point) {
    const std::vector<MenuItem>* menus = Resources::Instance().Menu(ActionIds::IDR_ACTIONS_MENU);
    if (menus == nullptr) return;
    const auto popup = std::find_if(menus->begin(), menus->end(),
                                    [](const MenuItem& item) { return item.text == kDropMenuTitle; });
    if (popup == menus->end()) return;
    // Erasing the mark keeps its point, so the commands use the place last shown to the user and
    // not the exact point of release. The copy taken here stays the same if the mark moves later.
    const QPoint dropPoint = dropTarget_->MarkPoint();
    ShowPopupMenu(
        this, viewport()->mapToGlobal(point),
        [&entries = popup->children](QMenu& menu) {
            for (const MenuItem& entry : entries) {
                if (entry.IsSeparator()) {
                    menu.addSeparator();
                } else {
                    menu.addAction(entry.text)->setData(entry.command);
                }
            }
        },
        [this, dropPoint](CommandId command) {
            // Copying takes a screen point, because CopyDrop looks up the window that lies there;
            // moving stays in this tree and takes the viewport point. Other commands leave the
            // tree alone.
            if (command == AppIds::ID_EDIT_COPY) {
                CopyDrop(viewport()->mapToGlobal(dropPoint));
            } else if (command == ActionIds::ID_DRAG_MOVE) {
                MoveDrop(dropPoint);
            }
        });
}

// Dragging over the tree ---------------------------------------------------------------------------------

void CActionTreeCtrl::DragOver(const QPoint& point) {
    // The message starts from the window under the pointer and not from this tree, so another tree
    // can show the feedback for actions dragged from here. With no window there, nothing is sent.
    if (QWidget* window = WindowAtPoint(point))
        SendToParents(window, WM_TREE_DRAG_ENTER, 0, PackPoint(viewport()->mapToGlobal(point)));
}

void CActionTreeCtrl::DragLeave(const QPoint& point) {
    if (QWidget* window = WindowAtPoint(point)) SendToParents(window, WM_TREE_DRAG_LEAVE, 0, 0);
}

bool CActionTreeCtrl::DragScroll(const QPoint& point) {
    if (QWidget* window = WindowAtPoint(point))
        SendToParents(window, WM_TREE_DRAG_SCROLL, 0, PackPoint(viewport()->mapToGlobal(point)));
    // True in every case, even when there was no window to tell or nothing scrolled.
    return true;
}

void CActionTreeCtrl::OnTreeDragEnter(const QPoint& screenPoint) {
    dropTarget_->OnDragEnter(screenPoint);
}

void CActionTreeCtrl::OnTreeDragScroll(const QPoint& screenPoint) {
    dropTarget_->OnDragScroll(screenPoint);
}

void CActionTreeCtrl::OnTreeDragLeave() {
    dropTarget_->OnDragLeave();
    // The mark and the drop highlight are separate, so the highlight has to be cleared as well.
    SelectDropTarget(nullptr);
}

// Where things go ----------------------------------------------------------------------------------------

QTreeWidgetItem* CActionTreeCtrl::GetDropContainer(const QPoint& point) const {
    // The placing rules live in dropTarget_. This and the queries after it hand their viewport
    // point over unchanged.
    return dropTarget_->GetDropContainer(point);
}

CActionTreeCtrl::RowPart CActionTreeCtrl::WhereInRow(const QPoint& point) const {
    return dropTarget_->WhereInRow(point);
}

CActionTreeCtrl::DropPlace CActionTreeCtrl::DropPlaceAt(const QPoint& point) const {
    return dropTarget_->DropPlaceAt(point);
}

QRect CActionTreeCtrl::InsertionMarkRect(const QPoint& point) const {
    return dropTarget_->InsertionMarkRect(point);
}

bool CActionTreeCtrl::IsInsertionMarkShown() const {
    return dropTarget_->IsMarkShown();
}
