// Shaping the project: the guard every change passes, folders, adding and removing files, moving by
// dragging and renaming folders in place. Files on disk are only ever referenced.

#include "controls/HitsEditor.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/resources/ProjectIds.h"
#include "shell/ProjectPaths.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyleHints>

using namespace ProjectIds;

namespace {

// Labels the file can store and find again: no backslash (the separator of folder paths), no line end.
bool IsStorableLabel(const QString& label) {
    return !label.contains(u'\\') && !label.contains(u'\r') && !label.contains(u'\n');
}

QString LastComponent(const QString& path) {
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

}  // namespace

// Decides whether a change may go ahead, and unless quiet it may ask, check the project file out
// or tell the user why not. A quiet call looks at read-only and damaged alone: it returns true for
// a writable file even while source control holds it. A damaged project is never offered for
// check-out.
bool CProjectView::CanModifyProject(bool quiet) {
    const bool writable = !status_.readOnly && !damaged_;
    if (writable && !IsHeldBySourceControl()) return true;
    if (quiet) return writable;
    if (!damaged_ && OffersProjectCheckOut()) return CheckOutProjectFile();
    if (readOnlyNotice_) {
        // The full notice appears once; after that each refused attempt just beeps until the flag
        // is set again.
        readOnlyNotice_ = false;
        NoticeFor(this, AppIds::IDS_READ_ONLY_FILE, MB_ICONSTOP, {projectPath_});
    } else {
        MessageBeep();
    }
    return false;
}

// New items go into the first selected folder, or into the folder that holds the first selected
// file. With no selection it is the root, which is null when there is none.
QTreeWidgetItem* CProjectView::TargetOfSelection() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    QTreeWidgetItem* first = selected.isEmpty() ? nullptr : selected.first();
    if (!first) return Root();
    return ItemOf(first) ? first->parent() : first;
}

void CProjectView::ExpandOrRepaint(QTreeWidgetItem* target) {
    if (target && !target->isExpanded())
        target->setExpanded(true);
    else if (Root() && !Root()->isExpanded())
        Root()->setExpanded(true);
    else
        viewport()->update();
}

// True means refused, the reverse of IsStorableProjectPath, so that callers can leave on a true
// result.
bool CProjectView::RefuseUnstorablePath(const QString& path) {
    if (IsStorableProjectPath(path)) return false;
    NoticeFor(this, AppFileIds::IDS_PATH_NOT_STORABLE, MB_ICONSTOP, {path});
    return true;
}

void CProjectView::OnNewFolder() {
    if (!Root() || !CanModifyProject(false)) return;
    // Must come before the target is looked up: an accepted rename replaces the folder's tree
    // items, and a pointer taken earlier would refer to a deleted one.
    EndRename();
    QTreeWidgetItem* parent = TargetOfSelection();
    QString path = GetItemPath(parent) + u'\\' + LoadResourceString(IDS_NEW_FOLDER);
    MakeUniqueFolderName(path);
    QTreeWidgetItem* folder = InsertFolderItem(parent, LastComponent(path), true);
    if (!parent->isExpanded()) parent->setExpanded(true);
    // The folder is stored under its proposed name before renaming starts, so cancelling the
    // rename still leaves a folder in the project. A new label is stored by EndRename as a second
    // change.
    StoreChange();
    SelectOnly(folder);
    scrollToItem(folder);
    BeginRename();
}

// Looks through the whole subtree for a folder with this full path, ignoring case. The excluded
// item is not compared itself, which lets a rename or move pass over the folder being changed, but
// the folders inside it are still searched.
bool CProjectView::FolderPathExists(QTreeWidgetItem* parent, const QString& path,
                                    QTreeWidgetItem* excluded) const {
    if (!parent) return false;
    for (int index = 0; index < parent->childCount(); ++index) {
        QTreeWidgetItem* child = parent->child(index);
        // Relies on folders standing before files among siblings; a folder placed after a file
        // would be missed.
        if (!IsFolder(child)) break;
        if (child != excluded && GetItemPath(child).compare(path, Qt::CaseInsensitive) == 0) return true;
        if (FolderPathExists(child, path, excluded)) return true;
    }
    return false;
}

// Changes the path in place and leaves it alone when it is free. Trailing digits are dropped
// before counting, so a taken "Src7" leads to "Src1", "Src2" and so on instead of "Src71".
void CProjectView::MakeUniqueFolderName(QString& path) const {
    if (!FolderPathExists(Root(), path, nullptr)) return;
    const qsizetype cut = path.lastIndexOf(u'\\');
    const QString parentPart = path.left(cut);
    QString name = path.mid(cut + 1);
    bool stripped = false;
    // At least one character is kept, so an all-digit name such as "123" shrinks to "1" and the
    // first candidate is "11".
    while (name.size() > 1 && name.back().isDigit()) {
        name.chop(1);
        stripped = true;
    }
    if (!stripped && !FolderPathExists(Root(), parentPart + u'\\' + name, nullptr)) {
        path = parentPart + u'\\' + name;
        return;
    }
    for (int32_t number = 1;; ++number) {
        const QString suffix = QString::number(number);
        QString candidate = name + suffix;
        // A candidate over the limit loses the end of its name, not of its number. With a limit of
        // 10, "Components" and 12 leave room for 8 characters and give "Componen12".
        if (candidate.size() > kMaxFolderName) {
            const qsizetype room = kMaxFolderName - suffix.size();
            if (room <= 0) {
                path = parentPart + u'\\' + name;
                return;
            }
            candidate = name.left(room) + suffix;
        }
        if (!FolderPathExists(Root(), parentPart + u'\\' + candidate, nullptr)) {
            path = parentPart + u'\\' + candidate;
            return;
        }
    }
}

// Returns how many files were added and stores nothing; that is left to the caller. A path already
// in the project is passed over silently, an unstorable one is collected for a single message
// later. Of five paths with one present and one unstorable, three are added and one ends up in
// refused.
int CProjectView::AddFileItems(const QStringList& paths, QTreeWidgetItem* target, QStringList* addedPaths,
                               RefusedFiles& refused) {
    int added = 0;
    for (const QString& path : paths) {
        const QString name = GetFileNameFromPath(path);
        if (name.isEmpty() || HasItemWithPath(path)) continue;
        if (!IsStorableProjectPath(path)) {
            refused.unstorablePaths << path;
            continue;
        }
        AddFileItem(std::make_unique<CProjectItem>(name, path), target ? target : Root());
        if (addedPaths) addedPaths->append(path);
        ++added;
    }
    return added;
}

// True when there was nothing to tell or each notice returned true. On false the callers stop at
// once and do not go on using the view.
bool CProjectView::TellRefusedFiles(const RefusedFiles& refused) {
    if (refused.badFolderLabel && !NoticeFor(this, IDS_BAD_FOLDER_LABEL, MB_ICONSTOP)) return false;
    // Each path in its own quotes, one a line.
    return refused.unstorablePaths.isEmpty() ||
           NoticeFor(this, AppFileIds::IDS_PATH_NOT_STORABLE, MB_ICONSTOP,
                     {refused.unstorablePaths.join(QStringLiteral("\"\n\""))});
}

// An empty result means that a notice returned false, which can happen after files were added; it
// is not the same as 0. The change is not stored here.
std::optional<int> CProjectView::AddFiles(const QStringList& paths, QTreeWidgetItem* target,
                                          QStringList* addedPaths) {
    RefusedFiles refused;
    const int added = AddFileItems(paths, target, addedPaths, refused);
    if (!TellRefusedFiles(refused)) return std::nullopt;
    return added;
}

// Each chosen path is taken whole: names may hold commas.
void CProjectView::OnAddFiles() {
    if (!Root() || !CanModifyProject(false)) return;
    FileDialogRequest request;
    request.multiple = true;
    request.mustExist = true;
    request.title = LoadResourceString(IDS_ADD_FILES_TITLE);
    request.filters = ParseFileFilters(LoadResourceString(IDS_ADD_FILES_FILTER));
    request.defaultSuffix = LoadResourceString(AppFileIds::IDS_APPLICATION_FILE_EXTENSION);
    GetLastDirectory(request.folder);
    const FileDialogResult chosen = RunFileDialog(request, this);
    if (!chosen.accepted || chosen.paths.isEmpty()) return;
    SaveLastDirectory(chosen.paths.first());
    // Has to be gathered before adding, since afterwards the newly added paths would be found in
    // the project as well.
    QStringList present;
    for (const QString& path : chosen.paths)
        if (HasItemWithPath(path)) present << path;
    // Looked up after the file dialog has closed, so no item pointer is held while it is open.
    QTreeWidgetItem* target = TargetOfSelection();
    QStringList added;
    RefusedFiles refused;
    {
        // The inner block ends the wait cursor before any message box opens.
        ProjectWaitCursor wait;
        if (AddFileItems(chosen.paths, target, &added, refused) > 0) StoreChange();
        ExpandOrRepaint(target);
    }
    // A chosen file that is not added is named, with the reason.
    if (!TellRefusedFiles(refused)) return;
    if (!present.isEmpty() && !NoticeFor(this,
                                         LoadResourceString(IDS_ITEMS_ALREADY_IN_PROJECT) +
                                             QStringLiteral("\n\n") + present.join(u'\n'),
                                         MB_ICONINFORMATION, LoadResourceString(AppIds::IDR_MAINFRAME)))
        return;
    // Source control is offered just the files that went in, not those refused or already present.
    if (!added.isEmpty()) OfferAddToSourceControl(added);
}

// Takes global screen coordinates, while itemAt expects those of the viewport, hence the mapping.
// A file stands for the folder that holds it, and empty space for the root.
QTreeWidgetItem* CProjectView::FolderOrRootAt(const QPoint& screenPoint) const {
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(screenPoint));
    if (!item) return Root();
    return ItemOf(item) ? item->parent() : item;
}

bool CProjectView::AddFileToProject(const QString& path, IActionsWindow* window, QWidget* textView,
                                    bool automatic) {
    if (!Root()) return false;
    // The questions below can close the windows: one gone by then is not stored.
    const QPointer<QWidget> actionsWidget = dynamic_cast<QWidget*>(window);
    // A QPointer turns null when its widget is destroyed, so a view closed during the questions is
    // stored as null and not as a dangling pointer.
    const QPointer<QWidget> view = textView;
    if (!automatic && !addingOpenFiles_ &&
        AskFor(this, IDS_ADD_FILE_QUESTION, MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return false;
    // Comes after the question, so a user who declines is not asked to check out the project file.
    if (!CanModifyProject(false)) return false;
    const QString name = GetFileNameFromPath(path);
    // The order decides what the user sees: a file already in the project is turned away silently
    // before the check that shows a notice.
    if (name.isEmpty() || HasItemWithPath(path) || RefuseUnstorablePath(path)) return false;
    auto item = std::make_unique<CProjectItem>(name, path);
    // The interface pointer itself can't tell whether its window still exists, so the guarded
    // widget decides. A window that is no QWidget fails the cast and is not stored either.
    item->actionsWindow = actionsWidget != nullptr ? window : nullptr;
    item->textView = view;
    // The file goes to the folder under the mouse pointer at this moment, whatever is selected.
    QTreeWidgetItem* parent = FolderOrRootAt(QCursor::pos());
    AddFileItem(std::move(item), parent);
    ExpandOrRepaint(parent);
    StoreChange();
    OfferAddToSourceControl({path});
    return true;
}

// Only a drop on the pane is the pane's: the main frame opens the files of any other drop.
bool CProjectView::OnDropFiles(const QStringList& paths, const QPoint& screenPoint) {
    // False leaves the drop to the main frame. Past the next check the result is true even if
    // nothing was added.
    if (!Root() || !isVisible() || !rect().contains(mapFromGlobal(screenPoint))) return false;
    if (!CanModifyProject(false)) return false;
    bool added = false;
    RefusedFiles refused;
    {
        ProjectWaitCursor wait;
        // The folder under the pointer is found first and then followed through the end of a
        // rename, which may replace its tree item.
        QTreeWidgetItem* target = EndRenameKeeping(FolderOrRootAt(screenPoint));
        for (const QString& path : paths) {
            // The |= evaluates its right side each time, so all paths are handled; a
            // short-circuiting || would stop after the first success.
            if (QFileInfo(path).isDir())
                added |= AddFolderItems(path, target, refused);
            else
                added |= AddFileItems({path}, target, nullptr, refused) > 0;
        }
        if (added) {
            StoreChange();
            ExpandOrRepaint(target);
        }
    }
    if (!TellRefusedFiles(refused)) return true;
    if (!added && !paths.isEmpty())
        NoticeFor(this, LoadResourceString(IDS_ITEMS_ALREADY_IN_PROJECT), MB_ICONSTOP,
                  LoadResourceString(AppIds::IDR_MAINFRAME));
    return true;
}

// Adds a folder with the files directly inside it; subfolders on disk are not entered. False means
// no folder was made, and the caller has to store the change.
bool CProjectView::AddFolderItems(const QString& directory, QTreeWidgetItem* under, RefusedFiles& refused) {
    const QFileInfo info(directory);
    if (!info.isDir()) return false;
    // Does nothing when no rename is open, as after OnDropFiles has ended it; for
    // AddFolderFromDisk this is where a rename ends.
    under = EndRenameKeeping(under);
    QTreeWidgetItem* parent = under ? (ItemOf(under) ? under->parent() : under) : Root();
    const QString label = info.fileName();
    if (!IsStorableLabel(label)) {
        refused.badFolderLabel = true;
        return false;
    }
    // A folder with the same path is not merged with: its files on disk are not looked at.
    if (FolderPathExists(parent, GetItemPath(parent) + u'\\' + label, nullptr)) return false;
    QTreeWidgetItem* folder = InsertFolderItem(parent, label, false);
    if (!parent->isExpanded()) parent->setExpanded(true);
    const QDir listing(directory);
    QStringList files;
    for (const QString& name : listing.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        files << listing.filePath(name);
    // The count is ignored because the new folder is a change in itself, even if it is empty or
    // its files are already elsewhere in the project.
    AddFileItems(files, folder, nullptr, refused);
    ExpandOrRepaint(folder);
    return true;
}

std::optional<bool> CProjectView::AddFolderFromDisk(const QString& directory, QTreeWidgetItem* under) {
    RefusedFiles refused;
    const bool added = AddFolderItems(directory, under, refused);
    // Works as in AddFiles: an empty result says that a notice returned false, whether or not the
    // folder was added.
    if (!TellRefusedFiles(refused)) return std::nullopt;
    return added;
}

// The selected items that no other selected item holds, in selection order.
static QList<QTreeWidgetItem*> OutermostItems(const QList<QTreeWidgetItem*>& selected) {
    // With Src and Src\a.cpp both selected only Src is kept. RemoveItem and MoveItem take a
    // folder's contents along, so a child listed as well would be a deleted item by the time its
    // turn came.
    QList<QTreeWidgetItem*> outermost;
    for (QTreeWidgetItem* item : selected) {
        bool inside = false;
        for (QTreeWidgetItem* parent = item->parent(); parent && !inside; parent = parent->parent())
            inside = selected.contains(parent);
        if (!inside) outermost << item;
    }
    return outermost;
}

// Returns 0 after removing and -1 when nothing was removed: the project can't be changed, the
// selection is empty or starts with the root, or the user did not say yes.
int CProjectView::OnDeleteSelection() {
    if (!CanModifyProject(false)) return -1;
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.isEmpty() || selected.first() == Root()) return -1;
    const std::optional<int> answer = AskFor(this, LoadResourceString(IDS_REMOVE_SELECTED),
                                             MB_YESNO | MB_ICONWARNING, LoadResourceString(AppIds::IDR_MAINFRAME));
    if (!answer) return -1;
    if (answer != IDYES) {
        setFocus();
        return -1;
    }
    ProjectWaitCursor wait;
    // Taken while the first selected item still exists.
    QTreeWidgetItem* above = itemAbove(selected.first());
    for (QTreeWidgetItem* item : OutermostItems(selected)) RemoveItem(item);
    ClearSelection();
    // NoUpdate moves the caret without selecting the item.
    if (above) setCurrentItem(above, 0, QItemSelectionModel::NoUpdate);
    StoreChange();
    setFocus();
    return 0;
}

void CProjectView::RemoveItem(QTreeWidgetItem* item) {
    while (item->childCount() > 0) RemoveItem(item->child(0));
    // Runs before the file's data is destroyed below.
    ClearBarOfPages();
    if (CProjectItem* file = ItemOf(item)) {
        // The path has to be forgotten first, because erasing the entry destroys the CProjectItem
        // that file points to. The tree item goes last.
        ForgetItemPath(file);
        std::erase_if(items_, [file](const auto& entry) { return entry.get() == file; });
    }
    DeleteItem(item);
}

// Starts with the item itself, so a selected item counts, and climbs to the top.
bool CProjectView::IsSelectedOrBelowSelected(QTreeWidgetItem* item) const {
    for (; item; item = item->parent())
        if (item->isSelected()) return true;
    return false;
}

void CProjectView::MoveSelectedItems(QTreeWidgetItem* target) {
    // These drops are ignored without a sound: no target, a file as target, or a selected folder
    // that is empty.
    if (!target || ItemOf(target) || (target->isSelected() && target->childCount() == 0)) return;
    if (IsSelectedOrBelowSelected(target)) {
        MessageBeep();
        return;
    }
    ProjectWaitCursor wait;
    QList<QTreeWidgetItem*> moved;
    bool stayed = false;
    for (QTreeWidgetItem* item : OutermostItems(SelectedItemsInOrder())) {
        // The item is excluded, so dropping it on the folder it is already in is no clash. Files
        // take the same test, so one whose text equals a folder's label there stays behind too.
        if (FolderPathExists(target, GetItemPath(target) + u'\\' + item->text(0), item)) {
            stayed = true;
            continue;
        }
        // A move makes a new tree item and then deletes the old one, so pointers to moved items
        // are invalid afterwards; the new ones are kept in moved.
        moved << MoveItem(item, target);
        DeleteItem(item);
    }
    if (!moved.isEmpty()) {
        if (!target->isExpanded()) target->setExpanded(true);
        SelectOnly(moved.first());
    }
    if (stayed && !NoticeFor(this, IDS_ITEMS_ALREADY_HERE, MB_ICONWARNING)) return;
    viewport()->update();
    if (!moved.isEmpty()) StoreChange();
    setFocus();
}

// Builds the item anew under the new parent and returns it. The old tree item is left for the
// caller to delete, without its children if it was a folder. For a file the CProjectItem is kept
// and just gets a new place in the tree.
QTreeWidgetItem* CProjectView::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent) {
    if (CProjectItem* file = ItemOf(item)) return InsertFileItem(newParent, file);
    QTreeWidgetItem* folder = InsertFolderItem(newParent, item->text(0), false);
    // The new folder is made from the displayed text, so the label kept under this role has to be
    // carried over separately.
    folder->setData(0, kStoredLabelRole, item->data(0, kStoredLabelRole));
    const bool expanded = item->isExpanded();
    // Taking child 0 each time works because DeleteItem shortens the list; without it the loop
    // would not end.
    while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        MoveItem(child, folder);
        DeleteItem(child);
    }
    folder->setExpanded(expanded);
    SetFolderImage(folder);
    return folder;
}

void CProjectView::MoveDrop(const QPoint& point) {
    QTreeWidgetItem* target = itemAt(point);
    // A drop in the item's row but outside its cell moves nothing.
    if (target && CellRect(target).contains(point)) MoveSelectedItems(target);
}

// While dragging, a folder or the root under the pointer shows where the items would go.
void CProjectView::OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) {
    CCheckTreeCtrl::OnMouseMove(keys, point);
    if (!IsDragging()) return;
    QTreeWidgetItem* item = itemAt(point);
    // Files, the caret item and selected items are not offered as targets and show the forbidden
    // cursor.
    const bool target = item && !ItemOf(item) && item != currentItem() && !item->isSelected();
    SelectDropTarget(target ? item : nullptr);
    viewport()->setCursor(target ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

// ---- Renaming folders in place ----

bool CProjectView::IsRenaming() const {
    // The editor object outlives a rename, so its existence alone proves nothing; its window must
    // be open and an item set.
    return renameEditor_ && renameEditor_->IsCreated() && renameItem_;
}

void CProjectView::BeginRename() {
    if (IsRenaming() || !SingleFolderSelected()) return;
    renameItem_ = SelectedItemsInOrder().first();
    // Made at the first rename and reused, so the event filter is installed once.
    if (!renameEditor_) {
        renameEditor_ = new CHitsEditor(viewport());
        renameEditor_->installEventFilter(this);
    }
    renameEditor_->SetAcceptedText(renameItem_->text(0));
    scrollToItem(renameItem_);
    // The rectangle is in viewport coordinates and is read after scrolling, which can move the
    // row. An item at x 20 and 60 wide gets an editor at x 17 and 71 wide, and 2 taller.
    renameEditor_->CreateInCell(viewport(), visualItemRect(renameItem_).adjusted(-3, 0, 8, 2));
    renameEditor_->show();
    renameEditor_->setFocus();
    renameEditor_->selectAll();
}

// Closes the editor without touching the label. Setting focus is left to the caller, and clearing
// the item makes IsRenaming false.
void CProjectView::CancelRename() {
    if (IsRenaming()) renameEditor_->DestroyWindow();
    renameItem_ = nullptr;
}

bool CProjectView::RenameAccepted(const QString& label) {
    if (!IsStorableLabel(label)) {
        NoticeFor(this, IDS_BAD_FOLDER_LABEL, MB_ICONSTOP);
        return false;
    }
    QTreeWidgetItem* parent = renameItem_->parent();
    // The folder itself is excluded and case is ignored, so changing just the case, "src" to
    // "Src", is accepted, while a sibling called "SRC" blocks it.
    return !FolderPathExists(parent, GetItemPath(parent) + u'\\' + label, renameItem_);
}

// Returns null when no rename was open, otherwise the folder's current tree item, which is a new
// one after an accepted change. A refused label leaves the editor open, so a caller that must know
// has to ask IsRenaming afterwards.
QTreeWidgetItem* CProjectView::EndRename() {
    if (!IsRenaming()) return nullptr;
    QTreeWidgetItem* folder = renameItem_;
    const QString label = renameEditor_->text();
    // An unchanged or empty text counts as a cancel, and nothing is stored.
    if (label == folder->text(0) || label.isEmpty()) {
        CancelRename();
    } else if (RenameAccepted(label)) {
        // Closed before the tree changes, because renameItem_ points to the item that is deleted
        // below.
        CancelRename();
        folder->setText(0, label);
        // Inserting the folder again under the same parent gives it the place that fits its new
        // label.
        QTreeWidgetItem* sorted = MoveItem(folder, folder->parent());
        DeleteItem(folder);
        folder = sorted;
        SelectOnly(folder);
        scrollToItem(folder);
        StoreChange();
    } else {
        MessageBeep();
        // The old label comes back into the open editor, fully selected, for another try.
        renameEditor_->setText(folder->text(0));
        renameEditor_->selectAll();
        return folder;
    }
    setFocus();
    return folder;
}

// Ending a rename builds the folder and every folder in it anew: an item inside it is found again by the
// labels that lead to it, which are unique among their siblings.
QTreeWidgetItem* CProjectView::EndRenameKeeping(QTreeWidgetItem* item) {
    QStringList labels;
    const QTreeWidgetItem* inside = item;
    for (; inside != nullptr && IsRenaming() && inside != renameItem_; inside = inside->parent())
        labels.prepend(inside->text(0));
    QTreeWidgetItem* renamed = EndRename();
    if (inside == nullptr || renamed == nullptr) return item;
    QTreeWidgetItem* found = renamed;
    for (const QString& label : labels) {
        QTreeWidgetItem* parent = found;
        found = nullptr;
        for (int index = 0; index < parent->childCount() && found == nullptr; ++index)
            if (parent->child(index)->text(0) == label) found = parent->child(index);
        // When a label can't be found again, the renamed folder stands in for the item.
        if (found == nullptr) return renamed;
    }
    return found;
}

bool CProjectView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == renameEditor_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
                // The key is consumed even if the label is refused and the editor stays open.
                // Otherwise Tab would go on to move the focus.
                EndRename();
                return true;
            case Qt::Key_Escape:
                CancelRename();
                setFocus();
                return true;
            default:
                break;
        }
    }
    return CCheckTreeCtrl::eventFilter(watched, event);
}

void CProjectView::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    const bool wasRenaming = IsRenaming();
    EndRename();
    // Still renaming means that the label was refused: the click is dropped so that the selection
    // stays and the user can correct the text.
    if (wasRenaming && IsRenaming()) return;
    // Noted after EndRename, which may replace items, and before the base class handles the press
    // and may move the caret. Only a press on the item that already was the caret can start a
    // rename.
    pressedOnCaret_ = itemAt(point) && itemAt(point) == currentItem();
    CCheckTreeCtrl::OnLButtonDown(keys, point);
}

// A slow second click on the caret's label renames it, once the double-click time has passed.
void CProjectView::OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point) {
    // Read before the base class handles the release, which may end the drag; the end of a drag
    // must not arm a rename.
    const bool dragged = IsDragging();
    CCheckTreeCtrl::OnLButtonUp(keys, point);
    QTreeWidgetItem* item = itemAt(point);
    if (dragged || !pressedOnCaret_ || !item || item != currentItem() || !IsFolder(item)) return;
    renameArmed_ = true;
    // With a double-click time of 400 ms the timer fires after 410 ms, leaving a second click time
    // to disarm the rename.
    if (!renameTimer_.isActive())
        renameTimer_.start(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10, this);
}

void CProjectView::timerEvent(QTimerEvent* event) {
    // Other timers belong to the base class and are passed on.
    if (event->timerId() != renameTimer_.timerId()) {
        CCheckTreeCtrl::timerEvent(event);
        return;
    }
    // The timer repeats until stopped, and one shot is wanted.
    renameTimer_.stop();
    // The armed flag is cleared whatever the other tests say. The check is quiet, since a mere
    // click should bring up no message.
    if (std::exchange(renameArmed_, false) && !IsDragging() && CanModifyProject(true)) BeginRename();
}

void CProjectView::OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    EndRename();
    QTreeWidgetItem* item = itemAt(point);
    // A press inside a multiple selection keeps it, so what follows applies to all of it; a press
    // on another item selects that item alone.
    if (!item)
        ClearSelection();
    else if (!item->isSelected())
        SelectOnly(item);
    CCheckTreeCtrl::OnRButtonDown(keys, point);
}

// A double click on a file opens it; on a folder it only expands or collapses it.
void CProjectView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Clears what the first click armed; a timer already running then fires without effect.
    renameArmed_ = false;
    CCheckTreeCtrl::mouseDoubleClickEvent(event);
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    if (selected.size() == 1 && ItemOf(selected.first())) OpenSelectedItems();
}

void CProjectView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2 && !IsRenaming()) {
        // F2 is an explicit wish, so unlike the slow click it uses the check that tells the user
        // why renaming is refused. The key is consumed either way.
        if (CanModifyProject(false)) BeginRename();
        return;
    }
    CCheckTreeCtrl::keyPressEvent(event);
}
