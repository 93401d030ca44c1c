/*
 * Fills the snippet tree and keeps its items in step with the snippet files. Create loads the
 * sources in a fixed order; nearly all items pass through InsertItem, which sorts them and sets
 * their icon and flags. An item owns its snippet, so deleting the item deletes the snippet.
 * Folders on disk are found again by the exact path their item carries, while generated folders
 * have none. The builders are served from a table of their own, not from the items. A label edit
 * reaches the view as a queued call after the editor has handed over its text.
 */
#include "projects/SnippetView.h"

#include "platform/MessageBox.h"
#include "projects/SnippetProperties.h"
#include "projects/SnippetViewDropTarget.h"
#include "projects/resources/SnippetIds.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMetaObject>
#include <QStyledItemDelegate>

using namespace SnippetIds;

namespace {

// An item of the tree: its kind (image), its folder path (with the trailing "/"), and the snippet it owns.
class SnippetTreeItem : public QTreeWidgetItem {
  public:
    // The tag by which Node recognises these items before its static cast; it lies in the range Qt
    // leaves to applications.
    static constexpr int kType = QTreeWidgetItem::UserType + 34;
    SnippetTreeItem(const QString& text, int image) : QTreeWidgetItem(kType), image(image) {
        setText(0, text);
    }
    // Indexes the table in ImageIcon. Changing it does not change the icon shown, so setIcon has
    // to follow.
    int image;
    // Empty for snippets and for generated folders; FindFolderItem relies on that.
    QString folderPath;
    std::unique_ptr<CSnippet> snippet;
};

// Gives null for a null item or one of another type, so the accessors built on it accept both. It
// also drops const, so a const item yields a node that can be changed.
SnippetTreeItem* Node(const QTreeWidgetItem* item) {
    return item != nullptr && item->type() == SnippetTreeItem::kType
               ? static_cast<SnippetTreeItem*>(const_cast<QTreeWidgetItem*>(item))
               : nullptr;
}

// The image number is used as an index without a range check: it must be 0 to 6, and the table
// must keep the order of the image constants.
QIcon ImageIcon(int image) {
    static const char* const kThemeNames[] = {"",
                                              "user-home",
                                              "folder-documents",
                                              "folder",
                                              "text-x-generic",
                                              "folder-templates",
                                              "preferences-system"};
    return QIcon::fromTheme(QLatin1String(kThemeNames[image]));
}

// The category tree of the standard snippets: each category with the categories below it.
struct Category {
    // Serves twice: as the string resource of the category's name and as the number a standard
    // snippet's category is compared with.
    int32_t id;
    std::vector<Category> children;
};
// The nesting of the braces is the nesting in the tree: 2108 holds 2109, which holds 2110. The
// table is built on the first call and shared afterwards.
const std::vector<Category>& StandardCategories() {
    static const std::vector<Category> categories = {
        {2090,
         {{2091, {}},
          {2092, {}},
          {2093, {}},
          {2094, {}},
          {2095, {}},
          {2105, {}},
          {2106, {}},
          {2107, {}},
          {2108, {{2109, {{2110, {}}}}}},
          {2111, {{2114, {{2115, {}}}}}},
          {2112, {}},
          {2113, {}}}},
        {2116, {{2117, {}}, {2118, {}}, {2119, {}}, {2120, {}}, {2121, {}}}},
        {2122, {{2123, {}}}},
        {2134, {}},
        {2132, {{2133, {}}}},
    };
    return categories;
}

}  // namespace

// The label editor: the edited text goes to the view, which renames the file or folder and rebuilds the
// item; the model never takes the text.
class CSnippetView::LabelDelegate : public QStyledItemDelegate {
  public:
    explicit LabelDelegate(CSnippetView* view) : QStyledItemDelegate(view), view_(view) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // Without an editor the edit does not start, so this is where the view can refuse it.
        if (!view_->OnBeginLabelEdit(view_->itemFromIndex(index))) return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit == nullptr) return;
        // The rename deletes and rebuilds items: it runs once the editor is done with this one.
        const QPersistentModelIndex edited(index);
        QMetaObject::invokeMethod(
            view_,
            [view = view_, edited, text = edit->text()] {
                // The index becomes invalid if the item is deleted before the queued call runs,
                // and the rename is then dropped. The text was copied, so the editor may be gone
                // by now.
                if (edited.isValid()) view->OnEndLabelEdit(view->itemFromIndex(edited), text);
            },
            Qt::QueuedConnection);
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // Runs when the editor closes, after a cancelled edit as well as after a finished one, so
        // the flag cannot stay set.
        view_->labelEditing_ = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

  private:
    CSnippetView* view_;
};

CSnippetView::CSnippetView(QWidget* parent) : CTreeCtrlEx(parent) {
    header()->hide();
    // setItemDelegate takes no ownership; the delegate is deleted as a child of this view.
    setItemDelegate(new LabelDelegate(this));
    // Clicks and keys open no editor by themselves; an edit has to be started from code.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    snippetPage_ = std::make_unique<OwnedPropertyPage<CSnippetProperties>>();
    folderPage_ = std::make_unique<OwnedPropertyPage<CSnippetFolderProperties>>();
    RegisterCommands();
}

// The items go before the pages and the drop target they might still reach.
CSnippetView::~CSnippetView() {
    suppressProperties_ = true;
    clear();
}

// The order of the steps counts. The root path is needed by nearly all of them, and the column
// folder must exist before the standard snippets are sorted in, which have to pass it over. The
// records are written out before My Snippets is read, so that their files show up in the tree. The
// selection is connected last, so filling the tree does not reach OnSelectionChanged through that
// connection.
void CSnippetView::Create() {
    root_ = ::SnippetRoot();
    columnSnippets_ = AddCategory(IDS_COLUMN_SNIPPETS, kFolderImage, QString(), nullptr);
    WritePreviousSnippets(root_);
    const QString mySnippets = MySnippetsFolder(root_);
    // WritePreviousSnippets has just tried to make this folder, so if it is missing here it could
    // not be made.
    if (QFileInfo(mySnippets).isDir()) {
        mySnippets_ = LoadFolder(LoadResourceString(IDS_MY_SNIPPETS), mySnippets, nullptr);
        // LoadFolder takes no image, so both the number and the icon drawn from it are replaced
        // afterwards.
        Node(mySnippets_)->image = kMySnippetsImage;
        mySnippets_->setIcon(0, ImageIcon(kMySnippetsImage));
        // Its items were read before it was known as the user's folder.
        for (QTreeWidgetItemIterator it(mySnippets_); *it && (*it == mySnippets_ || IsUserItem(*it)); ++it)
            if (*it != mySnippets_) (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
    } else {
        NoticeFor(this, IDS_CANNOT_CREATE_DIRECTORY, MB_OK, {mySnippets});
    }
    FillStandardSnippets();
    AddBuilderSnippets();
    AddConfigurationVariables();
    dropTarget_ = std::make_unique<CSnippetViewDropTarget>(this);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

// ---- items ----

int CSnippetView::ItemImage(const QTreeWidgetItem* item) {
    const SnippetTreeItem* node = Node(item);
    return node != nullptr ? node->image : 0;
}

CSnippet* CSnippetView::SnippetOf(const QTreeWidgetItem* item) {
    const SnippetTreeItem* node = Node(item);
    return node != nullptr ? node->snippet.get() : nullptr;
}

// Moves the snippet out to the caller. The item stays in the tree without one, and SnippetOf gives
// null for it from then on.
std::unique_ptr<CSnippet> CSnippetView::TakeSnippet(QTreeWidgetItem* item) {
    SnippetTreeItem* node = Node(item);
    return node != nullptr ? std::move(node->snippet) : nullptr;
}

QString CSnippetView::FolderPathOf(const QTreeWidgetItem* item) {
    const SnippetTreeItem* node = Node(item);
    return node != nullptr ? node->folderPath : QString();
}

// Paths are compared as plain strings, so the trailing "/" must be there. An empty path is refused
// because it would match the first snippet or generated folder.
QTreeWidgetItem* CSnippetView::FindFolderItem(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<CSnippetView*>(this)); *it; ++it)
        if (FolderPathOf(*it) == path) return *it;
    return nullptr;
}

// Needs a path that is not empty: generated snippets have an empty one, and the first of them
// would match.
QTreeWidgetItem* CSnippetView::FindSnippetItem(const QString& filePath) const {
    for (QTreeWidgetItemIterator it(const_cast<CSnippetView*>(this)); *it; ++it)
        if (const CSnippet* snippet = SnippetOf(*it); snippet && snippet->GetFilePath() == filePath)
            return *it;
    return nullptr;
}

// Looks at direct children only, or at the top level for a null parent. Case counts here, unlike
// in InsertItem's sorting, so "Join" and "join" are different names.
QTreeWidgetItem* CSnippetView::FindChild(QTreeWidgetItem* parent, const QString& text) const {
    const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
    for (int index = 0; index < count; ++index) {
        QTreeWidgetItem* child = parent != nullptr ? parent->child(index) : topLevelItem(index);
        if (child->text(0) == text) return child;
    }
    return nullptr;
}

// Climbs to the top-level item and compares that with My Snippets, so My Snippets itself counts as
// a user item. Until mySnippets_ is set, no item does.
bool CSnippetView::IsUserItem(const QTreeWidgetItem* item) const {
    while (item != nullptr && item->parent() != nullptr) item = item->parent();
    return item != nullptr && item == mySnippets_;
}

QList<QTreeWidgetItem*> CSnippetView::SelectedItems() const {
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item))
        items << item;
    return items;
}

// Folders come before snippets; each kind in alphabetical order, ignoring case.
QTreeWidgetItem* CSnippetView::InsertItem(QTreeWidgetItem* parent, QTreeWidgetItem* item) {
    const bool snippet = IsSnippetItem(item);
    const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
    // The end is used unless a child has to come after the new item. Among the folders A and C and
    // the snippet B, a new folder "b" stops at C and gets index 1, while a new snippet "A" passes
    // both folders and gets index 2. A new item goes before one of its kind with an equal name.
    int at = count;
    for (int index = 0; index < count; ++index) {
        QTreeWidgetItem* child = parent != nullptr ? parent->child(index) : topLevelItem(index);
        const bool childIsSnippet = IsSnippetItem(child);
        const bool notLess = child->text(0).compare(item->text(0), Qt::CaseInsensitive) >= 0;
        if ((!snippet && (childIsSnippet || notLess)) || (snippet && childIsSnippet && notLess)) {
            at = index;
            break;
        }
    }
    item->setIcon(0, ImageIcon(ItemImage(item)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Labels can be edited only below My Snippets, where a name belongs to a file or folder of the
    // user.
    if (parent != nullptr && IsUserItem(parent)) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (parent != nullptr)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
    return item;
}

QTreeWidgetItem* CSnippetView::AddCategory(ResourceId nameId, int image, const QString& path,
                                           QTreeWidgetItem* parent) {
    QTreeWidgetItem* item = AddFolderItem(LoadResourceString(nameId), path, parent, image);
    // Remembered by number so that FillStandardSnippets can find the folder for a snippet's
    // category. The pointer is not owned; the tree deletes the item.
    categories_.emplace_back(int32_t(nameId), item);
    return item;
}

QTreeWidgetItem* CSnippetView::AddFolderItem(const QString& name, const QString& path,
                                             QTreeWidgetItem* parent, int image) {
    auto* item = new SnippetTreeItem(name, image);
    item->folderPath = path;
    return InsertItem(parent, item);
}

QTreeWidgetItem* CSnippetView::AddSnippetItem(std::unique_ptr<CSnippet> snippet, QTreeWidgetItem* parent) {
    // The name is read before the snippet is moved into the item, since the pointer is null
    // afterwards.
    auto* item = new SnippetTreeItem(snippet->GetName(), kSnippetImage);
    item->snippet = std::move(snippet);
    return InsertItem(parent, item);
}

// Adds the folder's item and calls itself for each subfolder. The order in which the disk lists
// the entries does not matter, because InsertItem sorts them. A file that is no snippet or cannot
// be read gets no item.
QTreeWidgetItem* CSnippetView::LoadFolder(const QString& name, const QString& path, QTreeWidgetItem* parent) {
    // Override cursors form a stack. Each nested call pushes one and must pop it again, so a
    // return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTreeWidgetItem* folder = AddFolderItem(name, path, parent);
    const QDir directory(path);
    for (const QFileInfo& entry : directory.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot |
                                                          QDir::Hidden | QDir::System)) {
        // The filter above also lists hidden entries, so names beginning with a dot are left out
        // here.
        if (entry.fileName().startsWith(QLatin1Char('.'))) continue;
        if (entry.isDir()) {
            // filePath comes without a trailing "/", which folder paths in this tree carry.
            LoadFolder(entry.fileName(), entry.filePath() + QLatin1Char('/'), folder);
        } else if (IsSnippetFileName(entry.fileName())) {
            auto snippet = std::make_unique<CSnippet>();
            if (snippet->LoadFromFile(entry.filePath())) AddSnippetItem(std::move(snippet), folder);
        }
    }
    QApplication::restoreOverrideCursor();
    return folder;
}

void CSnippetView::FillStandardSnippets() {
    standardSnippets_ = AddCategory(IDS_STANDARD_SNIPPETS, kStandardImage, QString(), nullptr);
    // A std::function, because the lambda has to call itself by name. The category's own item is
    // made as an argument, hence before its children are added below it.
    const std::function<void(const std::vector<Category>&, QTreeWidgetItem*)> add =
        [&](const std::vector<Category>& list, QTreeWidgetItem* parent) {
            for (const Category& category : list)
                add(category.children, AddCategory(ResourceId(category.id), kFolderImage, QString(), parent));
        };
    add(StandardCategories(), standardSnippets_);
    for (int32_t id = kFirstStandardSnippet; id <= kLastStandardSnippet; ++id) {
        auto snippet = std::make_unique<CSnippet>();
        // An id in the range without a usable resource is skipped, so the numbering may have gaps.
        if (!snippet->LoadFromResource(id)) continue;
        // The standard categories only: the column snippets' category is no home for them.
        for (const auto& [categoryId, item] : categories_) {
            // Only the column folder and the standard categories are listed at this point, because
            // Create adds the builder and configuration categories later. A snippet whose category
            // matches none of them is dropped.
            if (categoryId != snippet->GetCategory() || item == columnSnippets_) continue;
            AddSnippetItem(std::move(snippet), item);
            // The loop has to end here: the snippet has been moved away, and the next turn would
            // read the category through a null pointer.
            break;
        }
    }
}

void CSnippetView::AddBuilderSnippets() {
    // Comes first because it also makes the folders and writes the missing files that are read
    // again below.
    builderTemplates_ = LoadBuilderTemplates(root_);
    builderSnippets_ =
        AddCategory(IDS_BUILDER_SNIPPETS, kBuilderImage, BuilderSnippetsFolder(root_), nullptr);
    QTreeWidgetItem* newRecord =
        AddCategory(IDS_NEW_RECORD_FOLDER, kFolderImage, NewRecordTemplatesFolder(root_), builderSnippets_);
    QTreeWidgetItem* search =
        AddCategory(IDS_SEARCH_FOLDER, kFolderImage, SearchTemplatesFolder(root_), builderSnippets_);
    // The items show copies: the builders' table keeps its own snippets.
    for (const auto& [id, snippet] : builderTemplates_) {
        auto shown = std::make_unique<CSnippet>();
        // A template that exists only as its resource has no file to read and gets no item, though
        // the builders can still use it from the table.
        if (!shown->LoadFromFile(snippet->GetFilePath())) continue;
        AddSnippetItem(std::move(shown), id < kFirstSearchTemplate ? newRecord : search);
    }
}

void CSnippetView::AddConfigurationVariables() {
    configuration_ = AddCategory(IDS_CONFIGURATION_VARIABLES, kConfigImage, QString(), nullptr);
    AddSnippetGroups(VariableSnippetsByCategory(),
                     AddCategory(IDS_BY_CATEGORY, kFolderImage, QString(), configuration_));
    AddSnippetGroups(VariableSnippetsByScope(),
                     AddCategory(IDS_BY_SCOPE, kFolderImage, QString(), configuration_));
}

// Takes the groups by value so that the snippets can be moved out of them. The folders get an
// empty path, so FindFolderItem does not find them.
void CSnippetView::AddSnippetGroups(std::vector<SnippetGroup> groups, QTreeWidgetItem* parent) {
    for (SnippetGroup& group : groups) {
        QTreeWidgetItem* folder = AddFolderItem(group.name, QString(), parent);
        for (auto& snippet : group.snippets) AddSnippetItem(std::move(snippet), folder);
    }
}

// ---- services ----

bool CSnippetView::GetSnippetText(int32_t resourceId, QByteArray& text) const {
    // Reads the builders' table, not the copies in the tree. For an unknown id the caller's text
    // stays untouched.
    const auto found = builderTemplates_.find(resourceId);
    if (found == builderTemplates_.end()) return false;
    text = BuilderText(*found->second);
    return true;
}

// Appends the columns in the order given instead of sorting them through InsertItem. Columns
// already there stay, so the folder has to be emptied first when the list is to be replaced.
void CSnippetView::FillColumnSnippets(const QStringList& columns) {
    if (columnSnippets_ == nullptr) return;
    for (const QString& column : columns) {
        QTreeWidgetItem* item = new SnippetTreeItem(column, kSnippetImage);
        Node(item)->snippet = MakeColumnSnippet(column);
        item->setIcon(0, ImageIcon(kSnippetImage));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        columnSnippets_->addChild(item);
    }
    // ExpandToItem opens only the folders above an item, so it is given a child in order to open
    // the column folder itself.
    if (columnSnippets_->childCount() > 0) ExpandToItem(columnSnippets_->child(0));
}

void CSnippetView::DeleteChildItems(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    // Removing selected items can change the selection, so the flag is up until they are gone. The
    // earlier value is put back rather than false: a call made while the flag is already set
    // leaves it set.
    const bool suppressed = std::exchange(suppressProperties_, true);
    qDeleteAll(item->takeChildren());
    suppressProperties_ = suppressed;
}

void CSnippetView::DeleteItem(QTreeWidgetItem* item) {
    const bool suppressed = std::exchange(suppressProperties_, true);
    // Deleting the item takes it out of the tree with all its children and their snippets.
    // Pointers kept to any of them are invalid afterwards.
    delete item;
    suppressProperties_ = suppressed;
}

// ---- names ----

bool CSnippetView::IsNameFreeInFolder(const QString& folderPath, const QString& name) const {
    // Checks the labels in the tree, not the files on disk. An empty name is never free, while a
    // folder that is not in the tree has no names to clash with.
    QTreeWidgetItem* folder = FindFolderItem(folderPath);
    return !name.isEmpty() && (folder == nullptr || FindChild(folder, name) == nullptr);
}

// Gives an empty name when the folder is not in the tree.
QString CSnippetView::MakeUniqueNameInFolder(const QString& folderPath, const QString& name) const {
    QTreeWidgetItem* folder = FindFolderItem(folderPath);
    return folder != nullptr ? MakeUniqueName(folder, name) : QString();
}

// Adds a number only when the name is taken: with "Query" and "Query1" present, "Query" becomes
// "Query2". An empty name starts from the untitled text.
QString CSnippetView::MakeUniqueName(QTreeWidgetItem* parent, const QString& name) const {
    const QString base = name.isEmpty() ? LoadResourceString(IDS_UNTITLED) : name;
    QString candidate = base;
    for (int number = 1; FindChild(parent, candidate) != nullptr; ++number)
        candidate = base + QString::number(number);
    return candidate;
}

// Turns the path into a readable location: below the root, "My Snippets/SQL/Join.txt" with the
// name Join gives "My Snippets : SQL : Join". A path outside the root keeps all its folders, and a
// snippet without a file shows only its name.
void CSnippetView::UpdateLocationText(CSnippet& snippet) const {
    QString relative = snippet.GetFilePath();
    if (relative.startsWith(root_)) relative = relative.mid(root_.size());
    QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) parts.removeLast();
    parts << snippet.GetName();
    snippet.SetLocationText(parts.join(QStringLiteral(" : ")));
}

QTreeWidgetItem* CSnippetView::CreateSnippetFile(const QString& folderPath, const QString& name,
                                                 const QByteArray& text) {
    // Forbidden characters go before the path is put together; otherwise the "/" in "a/b" would be
    // taken as a folder. The file becomes "a_b.txt", and the item shows "a_b" as well.
    QString fileName = name;
    ReplaceForbiddenCharactersWithBeeps(fileName);
    if (fileName.isEmpty()) return nullptr;
    auto snippet = std::make_unique<CSnippet>(fileName, text);
    // The item is made only after the file exists. A name already taken on disk fails here, even
    // if the tree does not show it. The folder path must end in "/".
    if (!snippet->CreateFile(folderPath + fileName + QStringLiteral(".txt"))) return nullptr;
    QTreeWidgetItem* folder = FindFolderItem(folderPath);
    if (folder == nullptr) return nullptr;
    QTreeWidgetItem* item = AddSnippetItem(std::move(snippet), folder);
    ExpandToItem(item);
    return item;
}

// Opens every folder above the item but not the item itself; a null item does nothing.
void CSnippetView::ExpandToItem(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* parent = item != nullptr ? item->parent() : nullptr; parent != nullptr;
         parent = parent->parent())
        parent->setExpanded(true);
}

// Makes the item the only selected one and brings it into view; null just clears the selection.
void CSnippetView::SelectItem(QTreeWidgetItem* item) {
    ClearSelection(0);
    if (item == nullptr) return;
    // NoUpdate moves the current item without touching the selection, which the next line then
    // sets by itself.
    setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    scrollToItem(item);
}

QString CSnippetView::ToolTipText(const QTreeWidgetItem* item) const {
    const CSnippet* snippet = SnippetOf(item);
    if (snippet == nullptr) return QString();
    QString text = snippet->GetDisplayText();
    // A text of exactly the limit is shown whole; a longer one is cut there and gets the dots on
    // top of it.
    if (text.size() > kToolTipLength) text = text.left(kToolTipLength) + QStringLiteral("...");
    // Line ends become spaces so that the tip stays on one line; a CR LF gives two.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
