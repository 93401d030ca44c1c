// The Snippets pane's commands: opening, inserting, copying, deleting, renaming, new folders and snippets,
// the properties, the context menu and the tool tips.

#include "projects/SnippetView.h"

#include "editors/SnippetTargetView.h"
#include "platform/Clipboard.h"
#include "platform/Document.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"
#include "projects/NewSnippetDialog.h"
#include "projects/SnippetProperties.h"
#include "projects/resources/SnippetIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/MainWindowServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHash>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <cerrno>
#include <cstdio>
#include <span>

using namespace SnippetIds;

namespace {

// Runs the user's commands on the snippet tree and keeps the files on disk, the tree items, the
// open editor windows and the Properties bar in step. RegisterCommands ties each command id to a
// handler and an enabling test, and BuildContextMenu asks those same tests for the state of its
// entries. While a label is being edited, labelEditing_ sends copy and clear to the edit line
// instead of the items, and suppressProperties_ holds back property updates while an item is
// replaced. Renaming replaces tree items, so an item pointer must not be used after a successful
// rename.
struct MenuCommand {
    ResourceId id;  // 0: a separator
    const char* text;
};
// The closing separator sets these entries off from actions that already stand in the menu,
// because BuildContextMenu puts the table in front of them.
const MenuCommand kSnippetMenu[] = {
    {ID_SNIPPET_EDIT, "&Edit"},
    {0, nullptr},
    {AppIds::ID_EDIT_COPY, "&Copy"},
    {AppIds::ID_EDIT_INSERT, "&Insert"},
    {ID_SNIPPET_DELETE, "&Delete"},
    {0, nullptr},
    {AppIds::ID_RENAME_ACTION, "Rena&me"},
    {0, nullptr},
    {ID_SNIPPET_PROPERTIES, "P&roperties"},
    {0, nullptr},
};
// Used whenever the first selected item is not a snippet, so it also serves the fixed categories;
// the update handlers then grey out what does not apply there.
const MenuCommand kFolderMenu[] = {
    {AppIds::ID_SNIPPET_NEW_FOLDER, "New &Folder..."},
    {AppIds::ID_SNIPPET_NEW, "New &Snippet..."},
    {ID_SNIPPET_DELETE, "&Delete"},
    {0, nullptr},
    {AppIds::ID_RENAME_ACTION, "Rena&me"},
    {0, nullptr},
    {ID_SNIPPET_PROPERTIES, "P&roperties"},
    {0, nullptr},
};

// Both tests count: a directory whose name looks like a snippet file does not pass.
bool IsSnippetFolderEntry(const QFileInfo& entry) {
    return entry.isFile() && IsSnippetFileName(entry.fileName());
}

// Hidden and system entries are listed, but names starting with a dot are left out. The emptiness
// test and the recursive delete both rely on this list, so a folder that holds only such a file
// counts as empty here, and the rmdir that follows then fails.
QStringList FolderEntries(const QString& path) {
    QStringList names;
    for (const QString& name :
         QDir(path).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (!name.startsWith(QLatin1Char('.'))) names << name;
    return names;
}

// May be null, so callers test the result before using it.
IMainWindowServices* MainFrame() {
    return GetMainWindowServices();
}

}  // namespace

// Handlers do little checking of their own: the OnUpdate tests decide when a command is offered,
// so a change to one usually needs a change to the other.
void CSnippetView::RegisterCommands() {
    using namespace AppIds;
    OnCommand(ID_SNIPPET_EDIT, [this] {
        for (QTreeWidgetItem* item : SelectedItems())
            if (IsSnippetItem(item)) OpenSnippet(item);
    });
    OnUpdate(ID_SNIPPET_EDIT, [this](CommandUI& ui) { ui.Enable(CanEditSelection()); });
    OnCommand(ID_EDIT_COPY, [this] { CopySelectedToClipboard(); });
    OnUpdate(ID_EDIT_COPY,
             [this](CommandUI& ui) { ui.Enable(labelEditing_ || IsSnippetItem(GetFirstSelectedItem())); });
    OnCommand(ID_EDIT_INSERT, [this] { InsertSelectedSnippets(); });
    OnUpdate(ID_EDIT_INSERT, [this](CommandUI& ui) { ui.Enable(CanInsert()); });
    // Shared by the pane's own delete command and the general clear command, so both ask the same
    // question before DeleteSelected runs.
    const auto askAndDelete = [this] {
        if (AskFor(this, IDS_CONFIRM_DELETE_SNIPPETS, MB_YESNO | MB_ICONQUESTION) == IDYES)
            DeleteSelected();
    };
    OnCommand(ID_SNIPPET_DELETE, askAndDelete);
    OnUpdate(ID_SNIPPET_DELETE, [this](CommandUI& ui) { ui.Enable(CanDeleteSelection()); });
    // During a label edit the command deletes text in the focused edit line. Without this branch,
    // clearing a character would ask to delete the selected snippet files.
    OnCommand(ID_EDIT_CLEAR, [this, askAndDelete] {
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); labelEditing_ && editor)
            editor->del();
        else
            askAndDelete();
    });
    OnUpdate(ID_EDIT_CLEAR, [this](CommandUI& ui) { ui.Enable(labelEditing_ || CanDeleteSelection()); });
    OnCommand(ID_RENAME_ACTION, [this] { BeginRename(GetFirstSelectedItem()); });
    // Renaming works on exactly one item, and My Snippets itself is excluded because it is the
    // fixed top of the user part. BeginRename and OnBeginLabelEdit repeat the item test, since an
    // edit can be requested without this command.
    OnUpdate(ID_RENAME_ACTION, [this](CommandUI& ui) {
        QTreeWidgetItem* first = GetFirstSelectedItem();
        ui.Enable(GetSelectedCount() == 1 && IsUserItem(first) && first != mySnippets_);
    });
    for (CommandId id : {ID_VIEW_PROPERTIES, ID_SNIPPET_PROPERTIES}) {
        OnCommand(id, [this] { ShowProperties(true); });
        OnUpdate(id, [this](CommandUI& ui) {
            const bool visible = MainFrame() != nullptr && MainFrame()->IsPropertiesBarVisible();
            // The command stays enabled while the bar is visible even if nothing, or more than one
            // item, is selected, so that the bar can still be toggled; ShowProperties handles that
            // case separately.
            ui.Enable(GetSelectedCount() == 1 || visible);
            ui.SetCheck(visible ? 1 : 0);
        });
    }
    OnCommand(ID_SNIPPET_NEW, [this] { OnNewSnippet(); });
    OnCommand(ID_SNIPPET_NEW_FOLDER, [this] { OnNewFolder(); });
    // New items need the My Snippets branch as their place, so both commands stay disabled until
    // that item exists.
    for (CommandId id : {ID_SNIPPET_NEW, ID_SNIPPET_NEW_FOLDER})
        OnUpdate(id, [this](CommandUI& ui) { ui.Enable(mySnippets_ != nullptr); });
}

// ---- opening and inserting ----

void CSnippetView::OpenSnippet(QTreeWidgetItem* item) {
    CSnippet* snippet = SnippetOf(item);
    // Folders carry no snippet, and a snippet without a file has nothing to open; both are passed
    // over silently.
    if (snippet == nullptr || snippet->GetFilePath().isEmpty()) return;
    // Refreshed first because the document title set further down is read from the location text.
    UpdateLocationText(*snippet);
    // A snippet has one window at most through this path: if it is already open, its frame is
    // activated and no second view is made.
    if (View* open = snippet->GetOpenView()) {
        if (MdiFrameWindow* main = MainMdiFrame(); main && open->ParentFrame())
            main->MDIActivate(open->ParentFrame());
        return;
    }
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr) return;
    View* view = application->OpenTextFile(snippet->GetFilePath());
    auto* text = dynamic_cast<ISnippetTargetView*>(view);
    // A view of another kind stays open but is not tied to the snippet.
    if (text == nullptr) return;
    // The tie goes both ways: the view knows its snippet, and the snippet knows its view, which is
    // what later lets renaming and deleting find the open window.
    text->SetBoundObject(snippet);
    snippet->SetView(view);
    if (!snippet->GetName().isEmpty() && view->GetDocument())
        view->GetDocument()->SetTitle(snippet->GetLocationText());
}

// Each step passes a null on, and a dynamic_cast of null gives null, so one test at the end covers
// no main window, no active child, no view, a view of another kind and one that does not accept
// snippets at the moment.
QWidget* CSnippetView::ActiveEditorView() const {
    MdiFrameWindow* main = MainMdiFrame();
    MdiChildFrame* frame = main != nullptr ? main->ActiveChild() : nullptr;
    View* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    auto* target = dynamic_cast<ISnippetTargetView*>(view);
    return target != nullptr && target->AcceptsSnippets() ? view : nullptr;
}

bool CSnippetView::CanInsert() const {
    return IsSnippetItem(GetFirstSelectedItem()) && ActiveEditorView() != nullptr;
}

// Folders in the selection add nothing, and the texts are joined without a separator. This gives
// the stored bytes, whereas inserting and copying use the display text.
QByteArray CSnippetView::SelectedSnippetsText() const {
    QByteArray text;
    for (QTreeWidgetItem* item : SelectedItems())
        if (const CSnippet* snippet = SnippetOf(item)) text += snippet->GetText();
    return text;
}

// The texts are gathered into one string and handed over in a single call, in the order of
// SelectedItems. The focus then moves from the tree to the editor so that typing continues there.
void CSnippetView::InsertSelectedSnippets() {
    QWidget* view = ActiveEditorView();
    if (view == nullptr) return;
    QString text;
    for (QTreeWidgetItem* item : SelectedItems())
        if (const CSnippet* snippet = SnippetOf(item)) text += snippet->GetDisplayText();
    if (auto* target = dynamic_cast<ISnippetTargetView*>(view)) target->InsertSnippetText(text);
    view->setFocus();
}

void CSnippetView::CopySelectedToClipboard() {
    // With a label edit in progress, copy takes the text marked in the edit line and leaves the
    // snippets alone.
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()); labelEditing_ && editor) {
        editor->copy();
        return;
    }
    QString text;
    for (QTreeWidgetItem* item : SelectedItems())
        if (const CSnippet* snippet = SnippetOf(item)) text += snippet->GetDisplayText();
    QApplication::clipboard()->setText(text);
}

// Snippets qualify only below My Snippets or Builder Snippets, found by climbing to the topmost
// ancestor. One snippet from another category disables the command for the whole selection, while
// folders are skipped because the edit handler opens only snippets.
bool CSnippetView::CanEditSelection() const {
    const QList<QTreeWidgetItem*> items = SelectedItems();
    if (items.isEmpty()) return false;
    for (QTreeWidgetItem* item : items) {
        if (!IsSnippetItem(item)) continue;
        QTreeWidgetItem* top = item;
        while (top->parent() != nullptr) top = top->parent();
        if (top != mySnippets_ && top != builderSnippets_) return false;
    }
    return true;
}

// ---- deleting ----

bool CSnippetView::CanDeleteSelection() const {
    const QList<QTreeWidgetItem*> items = SelectedItems();
    if (items.isEmpty()) return false;
    for (QTreeWidgetItem* item : items)
        if (!IsUserItem(item) || item == mySnippets_) return false;
    return true;
}

void CSnippetView::DeleteSelected() {
    if (!CanDeleteSelection()) return;
    // An item that goes with an earlier folder drops out of the list.
    std::vector<QPersistentModelIndex> pending;
    // Persistent indexes turn invalid when their rows go, where plain item pointers would dangle.
    // With a folder and a snippet inside it both selected, deleting the folder first invalidates
    // the snippet's index and the loop skips it.
    for (QTreeWidgetItem* item : SelectedItems()) pending.emplace_back(indexFromItem(item));
    for (const QPersistentModelIndex& index : pending) {
        if (!index.isValid()) continue;
        QTreeWidgetItem* item = itemFromIndex(index);
        if (IsSnippetItem(item)) {
            DeleteSnippetItem(item);
        } else if (!DeleteFolderItem(item)) {
            // A false answer from the notice ends the run, and the remaining items stay.
            if (!NoticeFor(this, IDS_CANNOT_DELETE_FOLDER, MB_OK)) return;
        }
    }
}

// The open window is closed before the file is removed, and the item goes last, so a file that
// cannot be removed keeps its item in the tree. The item must hold a snippet, because the pointer
// is used unchecked.
bool CSnippetView::DeleteSnippetItem(QTreeWidgetItem* item) {
    CSnippet* snippet = SnippetOf(item);
    if (View* view = snippet->GetOpenView())
        if (MdiChildFrame* frame = view->ParentFrame()) frame->close();
    if (!QFile::remove(snippet->GetFilePath())) return false;
    DeleteItem(item);
    return true;
}

bool CSnippetView::DeleteFolderItem(QTreeWidgetItem* item) {
    const QString path = FolderPathOf(item);
    if (path.isEmpty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool hasEntries = !FolderEntries(path).isEmpty();
    QApplication::restoreOverrideCursor();
    // Declining returns true, not false, because false makes DeleteSelected report that the folder
    // could not be deleted. The question is asked only for a folder with listed entries.
    if (hasEntries && AskFor(this, IDS_CONFIRM_RECURSIVE_DELETE, MB_YESNO | MB_ICONQUESTION, {path}) != IDYES)
        return true;
    // rmdir removes only an empty directory, so the content must go first; the tree item is
    // dropped only after the directory is gone.
    if (!DeleteFolderContent(path) || !QDir().rmdir(path)) return false;
    DeleteItem(item);
    return true;
}

// Deletes depth first and stops at the first failure, without restoring what is already gone.
// Items are removed along with their files, so after a partial delete the tree still matches the
// entries handled so far. The path must end with a slash, since entry names are appended to it
// directly.
bool CSnippetView::DeleteFolderContent(const QString& path) {
    for (const QString& name : FolderEntries(path)) {
        const QFileInfo entry(path + name);
        if (entry.isDir()) {
            const QString subfolder = entry.filePath() + QLatin1Char('/');
            QTreeWidgetItem* child = FindFolderItem(subfolder);
            // The subfolder's own item is deleted after the recursion, which still has to find the
            // items below it.
            if (!DeleteFolderContent(subfolder) || !QDir().rmdir(subfolder)) return false;
            if (child != nullptr) DeleteItem(child);
        } else if (IsSnippetFolderEntry(entry)) {
            QTreeWidgetItem* child = FindSnippetItem(entry.filePath());
            // A snippet file the tree does not show is left, and so is its folder.
            if (child == nullptr || !DeleteSnippetItem(child)) return false;
        } else if (!QFile::remove(entry.filePath())) {
            return false;
        }
    }
    return true;
}

// ---- new folders and snippets ----

void CSnippetView::EnsurePaneShown() {
    if (IMainWindowServices* main = MainFrame()) main->ShowWorkspaceTab(WorkspaceTreeKind::Snippets);
}

// The new folder goes into the selected user folder, beside a selected snippet, or into My
// Snippets when the selection is elsewhere. The directory is made before the item, so a failed
// mkdir leaves the tree unchanged, and the generated name is opened for renaming at once.
void CSnippetView::OnNewFolder() {
    QTreeWidgetItem* target = GetFirstSelectedItem();
    if (!IsUserItem(target)) target = mySnippets_;
    if (IsSnippetItem(target)) target = target->parent();
    EnsurePaneShown();
    const QString parentPath = FolderPathOf(target);
    if (target == nullptr || parentPath.isEmpty()) return;
    // Noted before the new item is added, because afterwards the target always has a child.
    const bool hadChildren = target->childCount() > 0;
    const QString name = MakeUniqueName(target, QString());
    const QString path = parentPath + name;
    if (!QDir().mkdir(path)) {
        NoticeFor(this, IDS_CANNOT_CREATE_DIRECTORY, MB_OK, {path});
        return;
    }
    QTreeWidgetItem* item = AddFolderItem(name, path + QLatin1Char('/'), target);
    if (!hadChildren) target->setExpanded(true);
    ExpandToItem(item);
    SelectItem(item);
    BeginRename(item);
}

void CSnippetView::OnNewSnippet() {
    QTreeWidgetItem* first = GetFirstSelectedItem();
    // Only a selected user folder is offered as the starting place; for a snippet or another
    // category the dialog gets an empty path.
    const QString folder = IsUserFolder(first) ? FolderPathOf(first) : QString();
    // The dialog asks the pane which names are free: it goes with the pane.
    COwnedDialog<CNewSnippetDialog> dialog(this, root_, this, folder);
    if (!dialog.Accepted() || dialog->GetFolderPath().isEmpty()) return;
    QTreeWidgetItem* item = CreateSnippetFile(dialog->GetFolderPath(), dialog->GetName(), QByteArray());
    // The file could not be written, so there is nothing to select or open.
    if (item == nullptr) return;
    SelectItem(item);
    OpenSnippet(item);
}

// ---- renaming ----

void CSnippetView::BeginRename(QTreeWidgetItem* item) {
    if (item == nullptr || !IsUserItem(item) || item == mySnippets_) return;
    scrollToItem(item);
    editItem(item, 0);
}

// Returning false refuses the edit. The starting text is kept so that OnEndLabelEdit can tell an
// unchanged name from a clash with another item.
bool CSnippetView::OnBeginLabelEdit(QTreeWidgetItem* item) {
    if (item == nullptr || !IsUserItem(item) || item == mySnippets_) return false;
    labelAtEditStart_ = item->text(0);
    labelEditing_ = true;
    return true;
}

void CSnippetView::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text) {
    // Cleared before any early return; otherwise copy and clear would go on treating the pane as
    // being in an edit.
    labelEditing_ = false;
    if (item == nullptr || !IsUserItem(item) || item == mySnippets_) return;
    // An unchanged name finds the item itself and so counts as taken; the last branch compares it
    // with the starting text and stays silent. Typing the name of a sibling gets the notice, and
    // an empty name only a beep.
    if (!text.isEmpty() && FindChild(item->parent(), text) == nullptr) {
        if (IsSnippetItem(item))
            RenameSnippetItem(item, text);
        else
            RenameFolderItem(item, text);
    } else if (text.isEmpty()) {
        MessageBeep();
    } else if (text != labelAtEditStart_) {
        NoticeFor(this, IDS_NAME_IN_USE, MB_OK);
    }
}

// Replaces the item instead of changing its text, so that the new one is placed by AddSnippetItem
// like any other. The passed item is gone on return, even if the rename fails, and the selection
// moves to its replacement.
bool CSnippetView::RenameSnippetItem(QTreeWidgetItem* item, const QString& name) {
    QTreeWidgetItem* parent = item->parent();
    // The snippet must leave the item before the item is deleted, or it would be destroyed with it
    // and its open window would lose its object.
    std::unique_ptr<CSnippet> snippet = TakeSnippet(item);
    // Deleting the item can change the selection, and the Properties bar would then briefly show
    // some neighbour. The previous value is put back later rather than false, so an outer
    // suppression survives.
    const bool suppressed = std::exchange(suppressProperties_, true);
    DeleteItem(item);
    QString newName = name;
    ReplaceForbiddenCharactersWithBeeps(newName);
    const bool renamed = snippet->Rename(newName);
    // A file that could not be renamed keeps its name, and so does the item.
    if (!renamed && !snippet->GetFilePath().isEmpty()) MessageBeep();
    // Moving the unique_ptr does not move the snippet itself, so this reference stays good once
    // the new item owns it.
    CSnippet& kept = *snippet;
    QTreeWidgetItem* renamedItem = AddSnippetItem(std::move(snippet), parent);
    suppressProperties_ = suppressed;
    if (View* view = kept.GetOpenView())
        ShowSnippetIn(kept, view);
    else
        UpdateLocationText(kept);
    // Done after the suppression is lifted, so that a visible Properties bar can follow to the
    // renamed snippet.
    SelectItem(renamedItem);
    return renamed;
}

void CSnippetView::ShowSnippetIn(CSnippet& snippet, View* view) {
    if (auto* text = dynamic_cast<ISnippetTargetView*>(view)) text->SetBoundObject(&snippet);
    snippet.SetView(view);
    // Must come before SetTitle, which takes the location text computed here.
    UpdateLocationText(snippet);
    if (Document* document = view->GetDocument()) {
        document->SetPathName(snippet.GetFilePath(), false);
        document->SetTitle(snippet.GetLocationText());
    }
}

namespace {

// Every snippet under the item, with its path below the item's folder.
void CollectSnippets(const QTreeWidgetItem* item, const QString& folder, QHash<QString, CSnippet*>& found) {
    for (int index = 0; index < item->childCount(); ++index) {
        const QTreeWidgetItem* child = item->child(index);
        if (CSnippet* snippet = CSnippetView::SnippetOf(child))
            found.insert(snippet->GetFilePath().mid(folder.size()), snippet);
        else
            CollectSnippets(child, folder, found);
    }
}

}  // namespace

// The directory must already be at the new path, because the items are read from disk again. Old
// snippets and their views are matched with the new ones by relative path. The old item is
// destroyed on the way, so callers go on with the returned one, which may be null.
QTreeWidgetItem* CSnippetView::ReloadMovedFolder(QTreeWidgetItem* item, const QString& name, const QString& path,
                                                 QTreeWidgetItem* parent) {
    QHash<QString, CSnippet*> before;
    // Has to run before DeleteItem: it reads the old folder path and the old snippets, and both go
    // with the item.
    CollectSnippets(item, FolderPathOf(item), before);
    QHash<QString, View*> openViews;
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        View* view = entry.value()->GetOpenView();
        if (view == nullptr) continue;
        // Detached, so that the snippet going with the old item neither closes the window nor stays bound.
        if (auto* text = dynamic_cast<ISnippetTargetView*>(view)) text->SetBoundObject(nullptr);
        entry.value()->SetView(nullptr);
        openViews.insert(entry.key(), view);
    }
    DeleteItem(item);
    QTreeWidgetItem* loaded = LoadFolder(name, path, parent);
    QHash<QString, CSnippet*> after;
    if (loaded != nullptr) CollectSnippets(loaded, path, after);
    for (auto open = openViews.cbegin(); open != openViews.cend(); ++open)
        if (CSnippet* snippet = after.value(open.key())) ShowSnippetIn(*snippet, open.value());
    return loaded;
}

// The error must be the errno of the failed rename; a missing source and a denied access get their
// own messages, and everything else the general one.
void CSnippetView::ReportDirectoryError(int error, const QString& newPath) {
    if (error == EACCES || error == EPERM)
        NoticeFor(this, IDS_CANNOT_CREATE_DIRECTORY, MB_OK, {newPath});
    else if (error == ENOENT)
        NoticeFor(this, IDS_OLD_DIRECTORY_GONE, MB_OK);
    else
        NoticeFor(this, IDS_UNKNOWN_ERROR, MB_OK);
}

bool CSnippetView::RenameFolderItem(QTreeWidgetItem* item, const QString& name) {
    // A typed folder name stays a name inside its folder.
    QString folderName = name;
    ReplaceForbiddenCharactersWithBeeps(folderName);
    // Tested again although OnEndLabelEdit has looked for the typed name, because replacing
    // characters can turn a free name into a taken one. The two dot names would point at the
    // parent directory or the one above it instead of naming a folder.
    if (folderName == QLatin1String(".") || folderName == QLatin1String("..") ||
        FindChild(item->parent(), folderName) != nullptr) {
        MessageBeep();
        return false;
    }
    QString oldPath = FolderPathOf(item);
    oldPath.chop(1);
    // For "/s/old/" renamed to "new", chop leaves "/s/old", the part up to the last slash is
    // "/s/", and the result is "/s/new". Without the chop, the last slash would be the closing one
    // and the folder would be moved into itself.
    const QString newPath = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1) + folderName;
    if (std::rename(QFile::encodeName(oldPath).constData(), QFile::encodeName(newPath).constData()) != 0) {
        ReportDirectoryError(errno, newPath);
        return false;
    }
    // Folder paths in the tree end with a slash, so it is put back here. The parent is read as an
    // argument, before the call destroys the item.
    SelectItem(ReloadMovedFolder(item, folderName, newPath + QLatin1Char('/'), item->parent()));
    return true;
}

// ---- properties ----

CSnippetProperties* CSnippetView::SnippetPage() const {
    return snippetPage_->get();
}

CSnippetFolderProperties* CSnippetView::FolderPage() const {
    return folderPage_->get();
}

// The command passes true, which can show or hide the bar; a selection change passes false, which
// only changes what the bar holds. Without exactly one selected item there is no page to fill, so
// the bar is either toggled as it is or cleared.
void CSnippetView::ShowProperties(bool toggle) {
    IMainWindowServices* main = MainFrame();
    if (main == nullptr) return;
    if (GetSelectedCount() != 1) {
        if (toggle)
            main->TogglePropertiesBar();
        else
            main->ClearPropertiesPages();
        return;
    }
    QTreeWidgetItem* item = GetFirstSelectedItem();
    CPropertyDlgPage* page = nullptr;
    QString caption;
    if (const CSnippet* snippet = SnippetOf(item)) {
        // One page object serves all snippets and is refilled each time before it is handed to the
        // main window.
        SnippetPage()->SetSnippet(*snippet);
        page = SnippetPage();
        caption = LoadResourceString(IDS_SNIPPET_PROPERTIES);
    } else {
        FolderPage()->SetFolder(item->text(0), FolderPathOf(item));
        page = FolderPage();
        caption = LoadResourceString(IDS_SNIPPET_FOLDER_PROPERTIES);
    }
    if (toggle)
        main->ShowPropertiesPage(page, caption);
    else
        main->SetPropertiesPage(page, caption);
}

// Does nothing while the bar is hidden, so moving through the tree never opens it, nor while a
// rename is replacing an item.
void CSnippetView::OnSelectionChanged() {
    IMainWindowServices* main = MainFrame();
    if (suppressProperties_ || main == nullptr || !main->IsPropertiesBarVisible()) return;
    ShowProperties(false);
}

// ---- menu, mouse and tool tips ----

void CSnippetView::BuildContextMenu(QMenu& menu) {
    const bool snippet = IsSnippetItem(GetFirstSelectedItem());
    QList<QAction*> actions;
    const std::span<const MenuCommand> commands =
        snippet ? std::span<const MenuCommand>(kSnippetMenu) : std::span<const MenuCommand>(kFolderMenu);
    for (const MenuCommand& command : commands) {
        // The menu is the parent, so the actions are deleted with it.
        auto* action = new QAction(&menu);
        if (command.id == 0) {
            action->setSeparator(true);
        } else {
            const CommandUI state = UpdateCommand(this, command.id);
            action->setText(QString::fromLatin1(command.text));
            action->setEnabled(state.Enabled());
            action->setCheckable(state.Check() == 1);
            action->setChecked(state.Check() == 1);
            action->setData(command.id);
        }
        actions << action;
    }
    // Inserted before the first action already there, or appended when the menu is empty.
    menu.insertActions(menu.actions().isEmpty() ? nullptr : menu.actions().first(), actions);
}

bool CSnippetView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = itemAt(help->pos());
        const QString tip = ToolTipText(item);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport(), visualItemRect(item));
        // Reported as handled even without a tip, so the base class does not show one of its own.
        return true;
    }
    return CTreeCtrlEx::viewportEvent(event);
}

void CSnippetView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class goes first, so the insertion sees the selection as the click left it.
    CTreeCtrlEx::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && IsSnippetItem(itemAt(event->position().toPoint())))
        InsertSelectedSnippets();
}

void CSnippetView::mouseReleaseEvent(QMouseEvent* event) {
    CTreeCtrlEx::mouseReleaseEvent(event);
    // Releasing the left button over empty space drops the selection.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) == nullptr)
        ClearSelection(1);
}
