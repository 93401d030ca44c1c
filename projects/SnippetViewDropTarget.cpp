/*
 * Decides what a drag over the pane's folders may do and carries out the drop. The viewport's
 * events arrive through eventFilter and go to HandleDragEvent, which asks OnDragOver for an effect
 * and, on a drop, passes that effect to OnDrop. The dragged items are not in the mime data:
 * JudgeOwnDrag and DropOwnItems read them from the view's selection, so the selection must stay
 * unchanged until the drop is done. Foreign text takes the other branch and ends in DropText.
 */
#include "projects/SnippetViewDropTarget.h"

#include "projects/SnippetView.h"
#include "projects/resources/SnippetIds.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPersistentModelIndex>

namespace {

// The walk starts at the item itself, so an item counts as below itself; a null item is below
// nothing.
bool IsBelow(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor) {
    for (const QTreeWidgetItem* parent = item; parent != nullptr; parent = parent->parent())
        if (parent == ancestor) return true;
    return false;
}

}  // namespace

// The view is also the QObject parent, so it deletes this object and view_ stays valid for as long
// as the filter lives.
CSnippetViewDropTarget::CSnippetViewDropTarget(CSnippetView* view) : QObject(view), view_(view) {
    view_->viewport()->setAcceptDrops(true);
    // A scroll area gets its drag events on the viewport, not on the view itself, so the filter
    // has to sit there.
    view_->viewport()->installEventFilter(this);
}

// Empty space gives null, as does an item that is not a user folder, so callers need only the one
// check.
QTreeWidgetItem* CSnippetViewDropTarget::TargetAt(const QPoint& point) const {
    QTreeWidgetItem* target = view_->itemAt(point);
    return view_->IsUserFolder(target) ? target : nullptr;
}

// The first selected item that decides gives the effect: none for an item that is the target, lies
// directly below it, or would hold the target itself; a move for a user item without Ctrl. Others copy.
Qt::DropAction CSnippetViewDropTarget::JudgeOwnDrag(QTreeWidgetItem* target,
                                                    Qt::KeyboardModifiers keys) const {
    // This stays the answer when nothing is selected.
    Qt::DropAction effect = Qt::IgnoreAction;
    for (QTreeWidgetItem* item : view_->SelectedItems()) {
        if (item == target || item->parent() == target || IsBelow(target, item)) return Qt::IgnoreAction;
        if (view_->IsUserItem(item) && !(keys & Qt::ControlModifier)) return Qt::MoveAction;
        // A copy is only provisional, because a later item can still refuse or turn it into a
        // move: a built-in item followed by a user item, without Ctrl, gives a move.
        effect = Qt::CopyAction;
    }
    return effect;
}

Qt::DropAction CSnippetViewDropTarget::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys,
                                                  const QPoint& point) {
    QTreeWidgetItem* target = TargetAt(point);
    Qt::DropAction effect = Qt::IgnoreAction;
    if (target != nullptr) {
        if (view_->IsOwnDrag(data))
            effect = JudgeOwnDrag(target, keys);
        else if (data->hasText())
            effect = Qt::CopyAction;
    }
    // The current item marks the folder under the pointer. NoUpdate keeps the selection as it is;
    // without it the target would replace the dragged items that the drop reads from there.
    view_->setCurrentItem(effect != Qt::IgnoreAction ? target : view_->currentItem(), 0,
                          QItemSelectionModel::NoUpdate);
    return effect;
}

bool CSnippetViewDropTarget::OnDrop(const QMimeData* data, Qt::DropAction effect, const QPoint& point) {
    QTreeWidgetItem* target = TargetAt(point);
    if (target == nullptr) return false;
    if (view_->IsOwnDrag(data)) {
        // A drop is judged again: the refusals hold whatever the drag reported.
        const Qt::DropAction allowed = JudgeOwnDrag(target, Qt::NoModifier);
        if (allowed == Qt::IgnoreAction) return false;
        // Judging without keys gives the widest effect the selection permits, so a copy asked for
        // with Ctrl stays a copy. A move is lowered to a copy only when no user item is selected.
        if (effect == Qt::MoveAction && allowed != Qt::MoveAction) effect = Qt::CopyAction;
        return DropOwnItems(target, effect);
    }
    return data->hasText() && DropText(target, data);
}

void CSnippetViewDropTarget::OnDragLeave() {
    view_->viewport()->update();
}

bool CSnippetViewDropTarget::DropOwnItems(QTreeWidgetItem* target, Qt::DropAction effect) {
    if (effect != Qt::MoveAction && effect != Qt::CopyAction) return false;
    // Moving an item can delete it or close a window, so plain item pointers could dangle between
    // rounds. Persistent indexes follow the tree and turn invalid when their item goes, and such
    // items are skipped.
    const QPersistentModelIndex targetIndex(view_->indexFromItem(target));
    std::vector<QPersistentModelIndex> items;
    for (QTreeWidgetItem* item : view_->SelectedItems()) items.emplace_back(view_->indexFromItem(item));
    QTreeWidgetItem* last = nullptr;
    for (const QPersistentModelIndex& index : items) {
        if (!index.isValid() || !targetIndex.isValid()) continue;
        QTreeWidgetItem* item = view_->itemFromIndex(index);
        // The target is looked up afresh in each round, since the previous one may have changed
        // the tree.
        target = view_->itemFromIndex(targetIndex);
        // Only the user's own items move; the built-in ones are copied.
        const bool move = effect == Qt::MoveAction && view_->IsUserItem(item);
        if (CSnippetView::IsSnippetItem(item))
            last = move ? view_->MoveSnippetItem(target, item) : view_->CopySnippetItem(target, item);
        else
            last = move ? view_->MoveFolderItem(target, item) : view_->CopyFolderItem(target, item);
    }
    if (last == nullptr || !targetIndex.isValid()) return false;
    view_->SelectItem(view_->itemFromIndex(targetIndex));
    return true;
}

// Text from elsewhere becomes a new snippet, whole, ready to be named.
bool CSnippetViewDropTarget::DropText(QTreeWidgetItem* target, const QMimeData* data) {
    const QString name = view_->MakeUniqueName(target, QString());
    QTreeWidgetItem* item =
        view_->CreateSnippetFile(CSnippetView::FolderPathOf(target), name, data->text().toUtf8());
    // Without a file there is nothing to select or rename, and the drop is reported as refused.
    if (item == nullptr) return false;
    view_->SelectItem(item);
    view_->BeginRename(item);
    return true;
}

bool CSnippetViewDropTarget::eventFilter(QObject* watched, QEvent* event) {
    // A handled drag event stops here, so the tree widget's own drag and drop code does not run
    // for it.
    return HandleDragEvent(event) || QObject::eventFilter(watched, event);
}

bool CSnippetViewDropTarget::HandleDragEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction effect =
                OnDragOver(drag->mimeData(), drag->modifiers(), drag->position().toPoint());
            if (effect == Qt::IgnoreAction) {
                drag->ignore();
            } else {
                drag->setDropAction(effect);
                drag->accept();
            }
            return true;
        }
        case QEvent::DragLeave:
            OnDragLeave();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The effect is worked out again with the keys held at the moment of release, not
            // taken from the last move event.
            const Qt::DropAction effect =
                OnDragOver(drop->mimeData(), drop->modifiers(), drop->position().toPoint());
            const bool dropped =
                effect != Qt::IgnoreAction && OnDrop(drop->mimeData(), effect, drop->position().toPoint());
            OnDragLeave();
            if (dropped) {
                drop->setDropAction(effect);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}
