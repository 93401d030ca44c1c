/*
 * Builds the Project pane's tree of a root, folders and files, and routes the pane's commands,
 * messages and context menu. A file node carries a pointer to its CProjectItem as item data, and a
 * node without one is the root or a folder; much of the code tells them apart that way.
 * AddFileItem is where a file enters: it makes the node, files the pointer under its path in
 * itemsByPath_ and hands ownership to items_, so the three must be kept in step. Icons come from
 * images_, whose fixed entries precede those added per extension.
 */
#include "projects/ProjectView.h"

#include "controls/HitsEditor.h"
#include "platform/MessageBox.h"
#include "projects/resources/ProjectIds.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"

#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>

using namespace ProjectIds;

namespace {

struct KindExtensions {
    ProjectKind kind;
    std::initializer_list<const char*> extensions;
};

// Extensions stand without their dot and match in either case, so "XSL" also covers xsl. The first
// entry that matches decides the kind.
const KindExtensions kKinds[] = {
    {ProjectKind::ApplicationFile, {"vaf", "qry"}},
    {ProjectKind::TextFile, {"txt", "css", "inc", "log", "xml", "XSL", "dtd", "sql", "java"}},
    {ProjectKind::HtmlFile, {"html", "htm", "htx"}},
    {ProjectKind::ProjectFile, {"vep"}},
    {ProjectKind::Image, {"gif", "jpg"}},
    {ProjectKind::Program, {"exe", "dll"}},
};

QIcon ThemeIcon(const char* name) {
    return QIcon::fromTheme(QLatin1String(name));
}

}  // namespace

// Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz". A path with no dot
// gives an empty string, which GetFileKind turns into Other.
QString GetFileExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1);
}

ProjectKind GetFileKind(const QString& path) {
    const QString extension = GetFileExtension(path);
    for (const KindExtensions& entry : kKinds)
        for (const char* known : entry.extensions)
            if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return entry.kind;
    return ProjectKind::Other;
}

CProjectView::CProjectView(QWidget* parent) : CCheckTreeCtrl(kDragging, parent) {
    setHeaderHidden(true);
    // The editors and the find dialogs reach the open project's files through this tree while it lives.
    SetProjectFiles(this);
    // The images must exist before the marks, and the marks before the other user's versions,
    // which are drawn on top of them. Boxes stay hidden until RefreshItemStatus finds a bound
    // project.
    CreateImages();
    SetSourceControlMarks();
    AddOtherUserStateImages();
    ShowCheckBoxes(false);
    RegisterCommands();
    // The file keeps whether each folder is expanded: the user opening or closing one changes the project
    // (one that cannot be written keeps its file as it is).
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        SetFolderImage(item);
        if (IsFolder(item) && !status_.readOnly && !damaged_) MarkModified();
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        // The root stays open.
        if (item == Root()) {
            // Expanding the root raises itemExpanded again; leaving here keeps the attempt to
            // close it from marking the project modified.
            item->setExpanded(true);
            return;
        }
        SetFolderImage(item);
        if (!status_.readOnly && !damaged_) MarkModified();
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshPropertyPages(); });
}

// A change not written yet is written one last time; the pages leave the Properties bar before they go.
CProjectView::~CProjectView() {
    // Another tree may have registered itself since, and its registration must stay.
    if (GetProjectFiles() == this) SetProjectFiles(nullptr);
    if (!projectTitle_.isEmpty() && !SaveProjectFile()) ReportSaveFailure();
    ClearBarOfPages();
    DestroyItems();
    // The rename editor leaves the viewport after each rename, so the tree's children do not take it along.
    delete renameEditor_;
}

void CProjectView::CreateImages() {
    // The order has to follow the image constants. The default file image must stay last, at index
    // 5, because AddFileIcon appends from 6 on and GetFileImageIndex counts from the default.
    images_ = {
        ThemeIcon("folder-documents"), ThemeIcon("folder"), ThemeIcon("folder-open"), ProgramIcon(), QIcon(),
        ThemeIcon("text-x-generic")};
    if (images_[kProjectImage].isNull()) images_[kProjectImage] = images_[kClosedFolderImage];
}

// Programs are keyed by full path, so each has an entry of its own; other files share one per
// extension.
QString CProjectView::IconKey(const QString& path) const {
    return GetFileKind(path) == ProjectKind::Program ? path : GetFileExtension(path);
}

// One image per extension, from the desktop's icon for the file's type; a file whose type has no icon
// keeps the default image.
void CProjectView::AddFileIcon(const QString& path) {
    const QString key = IconKey(path);
    if (path.isEmpty() || GetFileExtension(path).isEmpty() || iconKeys_.contains(key, Qt::CaseInsensitive))
        return;
    // MatchExtension goes by the name alone, so the file is not opened and need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) return;
    // Both lists must grow together: key number i belongs to the image at kDefaultFileImage + 1 +
    // i. A type without an icon returned above and added to neither.
    images_.push_back(icon);
    iconKeys_.append(key);
}

// Project and application files have fixed images, whatever AddFileIcon added for their extension.
// For other files the key's place gives the image: the third key, index 2, gives 5 + 2 + 1 = 8.
int CProjectView::GetFileImageIndex(const QString& path) const {
    switch (GetFileKind(path)) {
        case ProjectKind::ProjectFile:
            return kProjectImage;
        case ProjectKind::ApplicationFile:
            return kApplicationFileImage;
        default:
            break;
    }
    const QString key = IconKey(path);
    if (!key.isEmpty())
        for (qsizetype index = 0; index < iconKeys_.size(); ++index)
            if (iconKeys_[index].compare(key, Qt::CaseInsensitive) == 0)
                return kDefaultFileImage + int(index) + 1;
    return kDefaultFileImage;
}

void CProjectView::SetFolderImage(QTreeWidgetItem* item) {
    if (IsFolder(item)) item->setIcon(0, ImageAt(item->isExpanded() ? kOpenFolderImage : kClosedFolderImage));
}

void CProjectView::CreateRootItem() {
    if (projectTitle_.isEmpty()) return;
    CCheckTreeInsert insert;
    insert.text = LoadResourceString(IDS_ROOT_LABEL).arg(projectTitle_);
    insert.icon = ImageAt(kProjectImage);
    // While the boxes show (a project under source control, reloaded), a new item shows its box at once:
    // a status equal to the new item's would otherwise never draw one.
    InsertItem(insert, CheckBoxesShown());
}

CProjectItem* CProjectView::ItemOf(QTreeWidgetItem* item) const {
    return item ? reinterpret_cast<CProjectItem*>(GetItemData(item)) : nullptr;
}

// Joins the labels from the root down, as in Root\Docs\a.txt. This is a place in the tree, not a
// path on disk.
QString CProjectView::GetItemPath(QTreeWidgetItem* item) const {
    QStringList labels;
    for (; item; item = item->parent()) labels.prepend(item->text(0));
    return labels.join(u'\\');
}

// Searches depth first and returns the first match, ignoring case. The path must begin with the
// root's label even when start is a folder further down.
QTreeWidgetItem* CProjectView::FindItemByPath(QTreeWidgetItem* start, const QString& path) const {
    if (!start) return nullptr;
    if (GetItemPath(start).compare(path, Qt::CaseInsensitive) == 0) return start;
    for (int index = 0; index < start->childCount(); ++index)
        if (QTreeWidgetItem* found = FindItemByPath(start->child(index), path)) return found;
    return nullptr;
}

// The child is taken out first, so index counts the siblings without it.
void CProjectView::MoveToPosition(QTreeWidgetItem* parent, QTreeWidgetItem* child, int index) {
    parent->takeChild(parent->indexOfChild(child));
    parent->insertChild(index, child);
}

// Folders come first, in label order; the new one goes before the first that sorts after it.
QTreeWidgetItem* CProjectView::InsertFolderItem(QTreeWidgetItem* parent, const QString& label, bool atEnd) {
    CCheckTreeInsert insert;
    insert.parent = parent;
    insert.text = label;
    insert.icon = ImageAt(kClosedFolderImage);
    QTreeWidgetItem* folder = InsertItem(insert, CheckBoxesShown());
    if (atEnd) return folder;
    // The new folder is itself the last child, hence childCount() - 1. With Alpha, Gamma and a
    // file present, Beta passes Alpha, stops at Gamma and lands at 1. An equal label is passed
    // too, so the newcomer goes after it.
    int position = 0;
    while (position < parent->childCount() - 1 && IsFolder(parent->child(position)) &&
           parent->child(position)->text(0).compare(label, Qt::CaseInsensitive) <= 0)
        ++position;
    MoveToPosition(parent, folder, position);
    return folder;
}

// The icon is added before its index is looked up. The node keeps a bare pointer to the item,
// which therefore has to outlive it.
QTreeWidgetItem* CProjectView::InsertFileItem(QTreeWidgetItem* parent, CProjectItem* item, bool atEnd) {
    AddFileIcon(item->path);
    CCheckTreeInsert insert;
    insert.parent = parent;
    insert.text = item->name;
    insert.icon = ImageAt(GetFileImageIndex(item->path));
    insert.data = reinterpret_cast<LPARAM>(item);
    QTreeWidgetItem* node = InsertItem(insert, CheckBoxesShown());
    item->treeItem = node;
    if (atEnd) return node;
    // Skips the folders first, then the files that sort no later. With two folders, a.txt and
    // c.txt, a new b.txt goes to 3.
    int position = 0;
    while (position < parent->childCount() - 1 && IsFolder(parent->child(position))) ++position;
    while (position < parent->childCount() - 1 &&
           parent->child(position)->text(0).compare(item->name, Qt::CaseInsensitive) <= 0)
        ++position;
    MoveToPosition(parent, node, position);
    return node;
}

// The pointer is moved into items_ last, since item is null after that. Without a root the item is
// destroyed on return.
void CProjectView::AddFileItem(std::unique_ptr<CProjectItem> item, QTreeWidgetItem* parent, bool inFileOrder) {
    if (!item || !Root()) return;
    InsertFileItem(parent ? parent : Root(), item.get(), inFileOrder);
    itemsByPath_[item->path].append(item.get());
    items_.push_back(std::move(item));
}

CProjectItem* CProjectView::FindItemByFilePath(const QString& path) const {
    const auto found = itemsByPath_.constFind(path);
    return found != itemsByPath_.cend() ? found->first() : nullptr;
}

// Must run while the item still has the path it was filed under. An emptied list is erased, which
// is what lets FindItemByFilePath call first() without a test.
void CProjectView::ForgetItemPath(CProjectItem* item) {
    const auto found = itemsByPath_.find(item->path);
    if (found == itemsByPath_.end()) return;
    found->removeOne(item);
    if (found->isEmpty()) itemsByPath_.erase(found);
}

bool CProjectView::HasItemWithPath(const QString& path) const {
    return FindItemByFilePath(path) != nullptr;
}

QRect CProjectView::LastSelectedItemRect() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    return selected.isEmpty() ? QRect() : visualItemRect(selected.last());
}

bool CProjectView::SingleFolderSelected() const {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    return selected.size() == 1 && IsFolder(selected.first());
}

void CProjectView::RegisterCommands() {
    using AppIds::ID_EDIT_CLEAR;
    using AppIds::ID_VIEW_PROPERTIES;
    const auto canRemove = [this](CommandUI& ui) {
        const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
        ui.Enable(!selected.isEmpty() && selected.first() != Root());
    };
    RegisterSourceControlCommands();
    OnCommand(ID_PROJECT_REMOVE, [this] { OnDeleteSelection(); });
    OnUpdate(ID_PROJECT_REMOVE, canRemove);
    OnCommand(ID_EDIT_CLEAR, [this] {
        if (!CanModifyProject(false)) return;
        // During a rename the command deletes text in the editor, not the selected items.
        if (IsRenaming())
            renameEditor_->del();
        else
            OnDeleteSelection();
    });
    OnUpdate(ID_EDIT_CLEAR, canRemove);
    OnCommand(ID_PROJECT_RENAME, [this] {
        if (CanModifyProject(false)) BeginRename();
    });
    OnUpdate(ID_PROJECT_RENAME, [this](CommandUI& ui) { ui.Enable(SingleFolderSelected()); });
    OnCommand(ID_PROJECT_OPEN_ITEM, [this] { OpenSelectedItems(); });
    OnUpdate(ID_PROJECT_OPEN_ITEM, [this](CommandUI& ui) { ui.Enable(!SelectedItemsInOrder().isEmpty()); });
    OnCommand(ID_VIEW_PROPERTIES, [this] { ShowPropertyPages(); });
}

// Returns true for a message handled here, even if the project refuses the change; answer carries
// the result, 0 by default.
bool CProjectView::OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT& answer) {
    answer = 0;
    switch (message) {
        case WM_DELETE_SELECTION:
            answer = OnDeleteSelection();
            return true;
        case WM_BEGIN_RENAME:
            if (CanModifyProject(false)) BeginRename();
            return true;
        case WM_CHECK_TOGGLED:
            OnCheckToggled(reinterpret_cast<QTreeWidgetItem*>(lParam));
            return true;
        default:
            return false;
    }
}

// The pane's items go on top of the menu the Workspace bar supplies.
void CProjectView::FillContextMenu(QMenu& menu) {
    const QList<QTreeWidgetItem*> selected = SelectedItemsInOrder();
    QTreeWidgetItem* first = selected.isEmpty() ? nullptr : selected.first();
    const bool oneFolder = SingleFolderSelected();
    // An entry with null text stands for a separator.
    struct Entry {
        ResourceId id;
        const char* text;
        bool enabled;
    };
    std::vector<Entry> entries;
    if (!first || first == Root())
        entries = {{AppIds::ID_PROJECT_ADD_FILES, "A&dd Files...", true},
                   {AppIds::ID_PROJECT_CLOSE, "&Close", true}};
    else if (ItemOf(first))
        entries = {{ID_PROJECT_OPEN_ITEM, "&Open", true}, {ID_PROJECT_REMOVE, "&Remove", true}};
    else
        entries = {{AppIds::ID_PROJECT_ADD_FILES, "A&dd Files to Folder...", oneFolder},
                   {ID_PROJECT_REMOVE, "&Remove", true}};
    entries.push_back({0, nullptr, true});
    entries.push_back({AppIds::ID_VIEW_PROPERTIES, "P&roperties", selected.size() <= 1});
    entries.push_back({0, nullptr, true});
    entries.push_back({AppIds::ID_PROJECT_NEW_FOLDER, "New &Folder", true});
    if (first && IsFolder(first)) entries.push_back({ID_PROJECT_RENAME, "Rena&me", oneFolder});
    entries.push_back({0, nullptr, true});

    // The source control items go above the supplied ones, so the first action is looked up again
    // before the pane's entries are added. That point then stays put, which keeps the entries in
    // list order at the top.
    QAction* before = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    FillSourceControlMenu(menu, before);
    before = menu.actions().isEmpty() ? nullptr : menu.actions().first();
    for (const Entry& entry : entries) {
        if (!entry.text) {
            menu.insertSeparator(before);
            continue;
        }
        auto* action = new QAction(QString::fromLatin1(entry.text), &menu);
        action->setEnabled(entry.enabled);
        action->setData(entry.id);
        menu.insertAction(before, action);
    }
}
