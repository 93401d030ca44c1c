/*
 * Fills a tree with folders, data sources, tables and columns and keeps it in step with catalog
 * loads that end later. Expanding a node, or an open request, leads to StartLoad; the load reports
 * to OnLoadEnded, the tables move into the record, and a TableFill turns them into items slice by
 * slice. Items hold plain pointers to records, tables and columns, so fills, pages and items must
 * let go when ReplaceTables swaps a list. An entry in loads_ outlives its stop until the
 * connection is free, and pendingOpens_ keeps callers waiting until the record's load settles.
 */
#include "browser/DataSourceView.h"

#include "browser/DSrcTypeManager.h"
#include "browser/DataSourceDlg.h"
#include "browser/DataSourceInfo.h"
#include "browser/DataSourceLoginDlg.h"
#include "browser/DataSourcePropertyPages.h"
#include "browser/PaneFeedback.h"
#include "browser/resources/BrowserIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"
#include "platform/Registry.h"
#include "shell/services/MainWindowServices.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <iterator>

using namespace BrowserIds;

namespace {

// Holds the address of the record, table or column behind an item. The role does not say which of
// the three it is; that follows from the item's depth, so read it through RecordOf, TableOf or
// ColumnOf.
constexpr int kItemDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kBoldWeight = 700;

// The pane's images by index; an item's selected image (the next index) looks the same here, since the
// tree marks the selection itself.
const char* const kImageThemeNames[] = {
    "folder",         "folder-open",     "x-office-spreadsheet", "x-office-spreadsheet", "text-x-generic",
    "text-x-generic", "dialog-password", "dialog-password",      "network-server",       "network-server",
    "drive-harddisk", "drive-harddisk",  "network-workgroup",    "network-workgroup",
};

int NodeImageOf(uint32_t kind) {
    if (kind == FourCC("oci ")) return CDataSourceView::kOracleImage;
    if (kind == FourCC("dal ")) return CDataSourceView::kDalImage;
    return CDataSourceView::kOdbcImage;
}

// The cast is unchecked, so the caller must already know the item's kind. An item that was given
// no object, such as a folder or a placeholder, yields null because an unset variant converts to
// 0.
template <typename Object>
Object* ItemObject(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<Object*>(item->data(0, kItemDataRole).value<quintptr>()) : nullptr;
}

// Stores the bare address without taking ownership: the item has to be deleted, or left unread,
// once the object is gone.
void SetItemObject(QTreeWidgetItem* item, const void* object) {
    item->setData(0, kItemDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

}  // namespace

CDataSourceView::CDataSourceView(QWidget* parent)
    : CDragTreeCtrl(parent),
      tablePage_(std::make_unique<OwnedPropertyPage<CPropertyTablePage>>()),
      columnPage_(std::make_unique<OwnedPropertyPage<CPropertyColumnPage>>()),
      dataSourcePage1_(std::make_unique<OwnedPropertyPage<CPropertyDataSourcePage1>>()),
      dataSourcePage2_(std::make_unique<OwnedPropertyPage<CPropertyDataSourcePage2>>()),
      dataSourcePage3_(std::make_unique<OwnedPropertyPage<CPropertyDataSourcePage3>>()) {
    setHeaderHidden(true);
    setColumnCount(1);
    // Folders come first, since AddDataSourceNode looks up its parent through Folder and adds
    // nothing while that is null. The signals are connected after both calls, so building the tree
    // triggers no load and no page change.
    CreateFolders();
    AddDataSourceNodes();
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    // RecordOf is null for folders and tables, so collapsing one of those stops nothing.
    // OfferNewLoad also collapses nodes and so arrives here from inside the load code.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (CDSInfo* record = RecordOf(item)) StopLoad(*record);
    });
    // Both signals are needed because the pages depend on the selection and on the current item,
    // and either can change without the other.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelectionProperties(); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { ShowSelectionProperties(); });
    RegisterCommands();
}

// The pages leave the Properties bar before the records they show go.
CDataSourceView::~CDataSourceView() {
    // The tree's own teardown changes the selection: nothing may reach the half-destroyed pane.
    blockSignals(true);
    // The callbacks handed to the loads capture this pane, so the loads go while the members those
    // callbacks reach still exist.
    loads_.clear();
    if (GetDataSourceBrowser() == this) SetDataSourceBrowser(nullptr);
    dataSourcePage1_.reset();
    dataSourcePage2_.reset();
    dataSourcePage3_.reset();
    tablePage_.reset();
    columnPage_.reset();
    current_ = nullptr;
}

// ---- building the tree ----

void CDataSourceView::CreateFolders() {
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    for (const auto& manager : managers) {
        if (manager->GetTypeCode() == FourCC("dal ")) continue;
        auto* folder = new QTreeWidgetItem(this, QStringList(manager->GetName()));
        SetImage(folder, kFolderImage);
        // Folder and IsFolder know only these two pointers. A folder of another kind would stay
        // empty, as AddDataSourceNode finds no parent for it, and items placed under it would not
        // count as data sources.
        if (manager->GetTypeCode() == FourCC("odbc")) odbcFolder_ = folder;
        if (manager->GetTypeCode() == FourCC("oci ")) oracleFolder_ = folder;
    }
}

void CDataSourceView::AddDataSourceNodes() {
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    for (const auto& manager : managers) {
        if (manager->GetTypeCode() == FourCC("dal ")) continue;
        CDSBasicInfoArray entries;
        manager->EnumerateDataSources(entries);
        for (const auto& entry : entries)
            if (!entry->Name.isEmpty()) AddDataSourceNode(*manager, entry->Name, entry->Description);
    }
}

QTreeWidgetItem* CDataSourceView::AddDataSourceNode(TDSrcTypeManager& manager, const QString& name,
                                                    const QString& description) {
    QTreeWidgetItem* folder = Folder(manager.GetTypeCode());
    if (folder == nullptr) return nullptr;
    auto record = std::make_unique<CDSInfo>();
    CDSPref loaded;
    // Zero means the settings were read. On any other result the node is still added, with a
    // record that has only its description and tree item filled in here.
    if (manager.LoadDataSource(name, loaded) == 0) record->Assign(loaded);
    record->Description = description;
    QTreeWidgetItem* node = InsertInLabelOrder(folder, name, NodeImageOf(manager.GetTypeCode()));
    // Must be set before AddPlaceholder, which hangs its child under the record's TreeItem.
    record->TreeItem = node;
    SetItemObject(node, record.get());
    AddPlaceholder(*record);
    // Moving the pointer leaves the record at its address, so the address stored in the item stays
    // right however often the vector grows.
    records_.push_back(std::move(record));
    return node;
}

// After the last child whose label does not compare greater, ignoring case; the children are in that order,
// so a binary search finds the place.
QTreeWidgetItem* CDataSourceView::InsertInLabelOrder(QTreeWidgetItem* parent, const QString& label,
                                                     int image) {
    // An empty label goes to the front. Example: inserting "beta" among "alpha", "Beta", "gamma"
    // starts with the range 0 to 3; middle 1 compares equal, so index becomes 2; middle 2 is
    // greater, so end becomes 2, and the item lands at 2, behind its equal.
    int index = 0;
    if (!label.isEmpty()) {
        int end = parent->childCount();
        while (index < end) {
            const int middle = index + (end - index) / 2;
            if (parent->child(middle)->text(0).compare(label, Qt::CaseInsensitive) <= 0)
                index = middle + 1;
            else
                end = middle;
        }
    }
    auto* item = new QTreeWidgetItem(QStringList(label));
    parent->insertChild(index, item);
    SetImage(item, image);
    return item;
}

// The child that lets a data source without loaded tables be expanded says what expanding it does.
void CDataSourceView::AddPlaceholder(const CDSInfo& record) {
    // The placeholder sits at table depth, so IsTableItem accepts it, but it carries no object and
    // TableOf returns null for it. Code that needs a real table must test the pointer and not just
    // the kind.
    auto* placeholder =
        new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(record.TreeItem), QStringList(LoadingText(record)));
    SetImage(placeholder, kTableImage);
}

// The index is stored beside the icon so that ImageOf can tell it later. It is used unchecked as
// an array index and must lie between 0 and 13.
void CDataSourceView::SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, QIcon::fromTheme(QLatin1String(kImageThemeNames[image])));
}

int CDataSourceView::ImageOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kImageRole).toInt() : -1;
}

// takeChildren detaches the whole list before the first delete, so the tree holds none of the
// items while they are destroyed; deleting a table item takes its column items along.
void CDataSourceView::DeleteChildren(QTreeWidgetItem* node) {
    for (QTreeWidgetItem* child : node->takeChildren()) delete child;
}

// ---- item kinds ----

QTreeWidgetItem* CDataSourceView::Folder(uint32_t kind) const {
    if (kind == FourCC("odbc")) return odbcFolder_;
    if (kind == FourCC("oci ")) return oracleFolder_;
    return nullptr;
}

bool CDataSourceView::IsFolder(const QTreeWidgetItem* item) const {
    return item != nullptr && (item == odbcFolder_ || item == oracleFolder_);
}

// An item's kind follows from its depth alone: each test asks the next one up about the parent,
// ending at the two folder pointers. An item that is not yet attached to the tree therefore fails
// these tests.
bool CDataSourceView::IsDataSourceNode(const QTreeWidgetItem* item) const {
    return item != nullptr && IsFolder(item->parent());
}

bool CDataSourceView::IsTableItem(const QTreeWidgetItem* item) const {
    return item != nullptr && IsDataSourceNode(item->parent());
}

bool CDataSourceView::IsColumnItem(const QTreeWidgetItem* item) const {
    return item != nullptr && IsTableItem(item->parent());
}

// The kind is tested before the pointer is read because ItemObject would reinterpret any address
// as the requested type. TableOf and ColumnOf follow the same rule.
CDSInfo* CDataSourceView::RecordOf(const QTreeWidgetItem* item) const {
    return IsDataSourceNode(item) ? ItemObject<CDSInfo>(item) : nullptr;
}

CTableInfo* CDataSourceView::TableOf(const QTreeWidgetItem* item) const {
    return IsTableItem(item) ? ItemObject<CTableInfo>(item) : nullptr;
}

CColumnInfo* CDataSourceView::ColumnOf(const QTreeWidgetItem* item) const {
    return IsColumnItem(item) ? ItemObject<CColumnInfo>(item) : nullptr;
}

QList<QTreeWidgetItem*> CDataSourceView::SelectedInTreeOrder() const {
    QList<QTreeWidgetItem*> selected;
    // Walking the tree gives the order from top to bottom, which selectedItems does not promise.
    // The iterator accepts only a non-const tree, hence the cast; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<CDataSourceView*>(this), QTreeWidgetItemIterator::Selected);
         *it; ++it)
        selected.append(*it);
    return selected;
}

// Returns the item itself when it is a data source, and null for a folder or null, as the walk up
// then runs out of parents.
QTreeWidgetItem* CDataSourceView::DataSourceNodeAbove(QTreeWidgetItem* item) const {
    while (item != nullptr && !IsDataSourceNode(item)) item = item->parent();
    return item;
}

// ---- loading ----

void CDataSourceView::OnItemExpanded(QTreeWidgetItem* item) {
    CDSInfo* record = RecordOf(item);
    // A loaded node expands without loading again. Retry is set, so an earlier failure does not
    // keep the user from trying once more by expanding the node.
    if (record != nullptr && record->Loaded == 0)
        StartLoad(*record, true, true, CDataSourceLoad::Choice::kNarrow, false);
}

// A stopped load has lost its record and so no longer counts, unless a follow-up waits in next;
// then the record is loading although its own load has not started.
bool CDataSourceView::IsLoading(const CDSInfo& record) const {
    return std::any_of(loads_.begin(), loads_.end(), [&](const auto& each) {
        return each.record == &record || (each.connectionOf == &record && each.next);
    });
}

bool CDataSourceView::StartLoad(CDSInfo& record, bool retry, bool askLogin, CDataSourceLoad::Choice choice,
                                bool expand) {
    if (IsLoading(record)) return false;
    // A stopped load still holds the data source's connection: the new one follows it.
    auto held = std::find_if(loads_.begin(), loads_.end(),
                             [&](const auto& each) { return each.connectionOf == &record; });
    if (held != loads_.end()) {
        // Runs later from ForgetLoad, so the arguments are copied, while the record is held by
        // reference and must still exist then; StopLoad clears the function. Once it is set,
        // IsLoading is true and a second request is turned away above instead of replacing this
        // one.
        held->next = [this, &record, retry, askLogin, choice, expand] {
            StartLoad(record, retry, askLogin, choice, expand);
        };
        // Being queued counts as started, so OpenDataSource keeps its caller waiting.
        return true;
    }
    const QString name = DisplayName(record);
    const bool narrow = choice == CDataSourceLoad::Choice::kNarrow;
    // Without retry, a record whose last connection failed is not tried again. Only a narrow load
    // resets the node; with another choice the tables shown so far stay.
    if ((!retry && record.LoadFailed != 0) || name.isEmpty()) {
        if (narrow) OfferNewLoad(record);
        return false;
    }
    CDSPref descriptor;
    descriptor.CopyFrom(&record);
    auto access = std::make_shared<CDataSourceInfo>(descriptor);
    const bool login = narrow && askLogin && record.AskForLogin != 0 && record.Loaded == 0;
    if (login) {
        // An empty result means this pane was destroyed while the dialog was open, so neither its
        // members nor the record may be touched. False is a cancel: the node is reset and
        // collapsed, so expanding it asks again.
        const std::optional<bool> loggedIn = RunLogin(record, name, access);
        if (!loggedIn) return false;  // the pane went with the dialog
        if (!*loggedIn) {
            OfferNewLoad(record);
            return false;
        }
    }
    // A narrow load drops the old tables at once and leaves the node's expansion as it is, so an
    // expanded node shows the loading text. Other choices keep the old tables until
    // ShowLoadOutcome has new ones.
    if (narrow) ShowNoTables(record);
    ShowPaneStatus(LoadingText(record));
    // Both record pointers start out equal. A stop or the end clears the first, while connectionOf
    // goes on marking the connection as taken until the entry is erased.
    loads_.push_back({&record,
                      &record,
                      std::make_unique<CDataSourceLoad>(std::move(access), login, name, choice,
                                                        [this](CDataSourceLoad& load) { OnLoadEnded(load); }),
                      expand,
                      {}});
    return true;
}

void CDataSourceView::StopLoad(CDSInfo& record) {
    SettleOpens(record, true);
    // Dropped before the search below, because a follow-up can wait on an entry that has already
    // lost its record and that the search would not find.
    for (RunningLoad& each : loads_)
        if (each.connectionOf == &record) each.next = nullptr;
    auto running =
        std::find_if(loads_.begin(), loads_.end(), [&](const auto& each) { return each.record == &record; });
    if (running == loads_.end()) return;
    // From here on OnLoadEnded ignores this load's result and StartLoad sees only a held
    // connection.
    running->record = nullptr;
    CDataSourceLoad* load = running->load.get();
    // ForgetLoad merely queues the removal, so load is still valid in the lines below even if Stop
    // answers at once.
    load->Stop([this, load] { ForgetLoad(*load); });
    ShowPaneStatus(LoadResourceString(IDS_READY));
    if (load->GetChoice() == CDataSourceLoad::Choice::kNarrow) OfferNewLoad(record);
}

// Once the step that reports the end (and any message box it shows) has returned, the load goes and a
// load that waited for its connection starts.
void CDataSourceView::ForgetLoad(CDataSourceLoad& load) {
    // The lambda uses the load's address only for comparison, so a second call for a load already
    // erased finds nothing and returns. With the pane as context, Qt discards the queued call if
    // the pane is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, &load] {
            auto ended = std::find_if(loads_.begin(), loads_.end(),
                                      [&](const auto& each) { return each.load.get() == &load; });
            if (ended == loads_.end()) return;
            // Taken out before the entry is erased, and the entry is erased before next runs.
            // Otherwise StartLoad would find the connection still held by this entry and queue
            // itself again instead of starting.
            const std::function<void()> next = std::move(ended->next);
            CDSInfo* waiting = next ? ended->connectionOf : nullptr;
            loads_.erase(ended);
            if (next) next();
            // The load that waited may not have started after all: its opens have their answer.
            if (waiting != nullptr && !IsLoading(*waiting)) SettleOpens(*waiting, false);
        },
        Qt::QueuedConnection);
}

void CDataSourceView::OnLoadEnded(CDataSourceLoad& load) {
    // The guard also covers the early return, so a stopped load that reports its end is removed
    // from loads_ as well.
    const auto forgetLoad = qScopeGuard([this, &load] { ForgetLoad(load); });
    auto running = std::find_if(loads_.begin(), loads_.end(),
                                [&](const auto& each) { return each.load.get() == &load; });
    if (running == loads_.end() || running->record == nullptr) return;
    CDSInfo& record = *running->record;
    const bool expand = running->expand;
    // Cleared before the outcome is shown: a failed load collapses its node, the collapse signal
    // calls StopLoad, and that would otherwise find this load still running and stop it. Expand is
    // copied first because the iterator is not relied on after these calls.
    running->record = nullptr;
    ShowPaneStatus(LoadResourceString(IDS_READY));
    const bool connected = ShowLoadOutcome(record, load, expand);
    const QString name = DisplayName(record);
    SettleOpens(record, false);
    // Last, with nothing of the record used after it: the data source may be removed while the message
    // waits for its answer.
    if (!connected) NoticeFor(this, IDS_CANNOT_CONNECT, MB_ICONSTOP, {name});
}

bool CDataSourceView::ShowLoadOutcome(CDSInfo& record, CDataSourceLoad& load, bool expand) {
    CDataSourceLoad::Outcome& outcome = load.Result();
    const bool narrow = load.GetChoice() == CDataSourceLoad::Choice::kNarrow;
    std::unique_ptr<TableList> tables = std::move(outcome.tables);
    // Example: a narrow load that connects with status 0 and an empty list loses the list here, so
    // the node goes back to its placeholder and LoadFailed stays as it was. The method still
    // returns true, so no connection message appears, and SettleOpens answers false because Loaded
    // is 0. With another choice an empty list is accepted.
    if (!outcome.connected || outcome.status != 0 || (narrow && tables && tables->empty())) tables.reset();
    if (!tables) {
        if (!outcome.connected) record.LoadFailed = 1;
        if (narrow) OfferNewLoad(record);
        return outcome.connected;
    }
    ReplaceTables(record, std::move(tables));
    // Set before the node is expanded below, since OnItemExpanded would start another load for a
    // record that is not marked as loaded.
    record.Loaded = 1;
    ShowTables(record);
    auto* node = static_cast<QTreeWidgetItem*>(record.TreeItem);
    if ((expand || !narrow) && !node->isExpanded()) node->setExpanded(true);
    return true;
}

// The tables shown before are gone with their list: the node offers a new load instead.
void CDataSourceView::OfferNewLoad(CDSInfo& record) {
    ShowNoTables(record);
    auto* node = static_cast<QTreeWidgetItem*>(record.TreeItem);
    // Collapsing lets the next expansion signal start a load. The collapse signal itself calls
    // StopLoad for this record, so no entry in loads_ may still name it as running here.
    if (node->isExpanded()) node->setExpanded(false);
}

void CDataSourceView::ShowNoTables(CDSInfo& record) {
    // Goes before DeleteChildren, because DetachPages finds the shown column's data source by
    // climbing from its tree item, which must still exist.
    ReplaceTables(record, nullptr);
    record.Loaded = 0;
    auto* node = static_cast<QTreeWidgetItem*>(record.TreeItem);
    DeleteChildren(node);
    AddPlaceholder(record);
}

std::optional<bool> CDataSourceView::RunLogin(CDSInfo& record, const QString& title,
                                              std::shared_ptr<CDataSourceInfo> access) {
    COwnedDialog<CDataSourceLoginDlg> dialog(this);
    dialog->SetDataSourceInfo(std::move(access));
    dialog->SetName(title);
    const std::optional<int> result = dialog.Exec();
    if (!result) return std::nullopt;
    if (*result != QDialog::Accepted) return false;
    // The record takes the login whether or not it is to be remembered, and this changes only the
    // copy in memory. Clearing AskForLogin for a remembered one spares later loads the dialog.
    record.UID = dialog->UserName();
    record.PWD = dialog->Password();
    record.AskForLogin = dialog->Remember() ? 0 : 1;
    if (!dialog->Remember()) return true;
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    if (TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, record.HostType)) {
        // Only the three login fields are taken from the record; the other fields written back are
        // not, so settings changed just in memory do not slip into the store here.
        CDSPref stored;
        manager->LoadDataSource(record.Name, stored);
        stored.AskForLogin = 0;
        stored.UID = record.UID;
        stored.PWD = record.PWD;
        manager->StoreDataSource(record.Name, stored);
    }
    return true;
}

// The tables go in sorted by label (ties keep list order) with their columns, a slice of items per turn of
// the event loop so that a large catalog never holds the program up; the stored keys are read once.
void CDataSourceView::ShowTables(CDSInfo& record) {
    auto* node = static_cast<QTreeWidgetItem*>(record.TreeItem);
    // The label is part of the registry path that PrimaryKeysPath builds, so it has to be final
    // before the keys are read below. A source "Sales" loaded as user "ann" keeps its keys under
    // "Sales (ann)", apart from those of another user.
    if (!record.UID.isEmpty()) node->setText(0, QStringLiteral("%1 (%2)").arg(record.Name, record.UID));
    CancelFill(record);
    DeleteChildren(node);
    if (record.GetTables() == nullptr) return;
    auto fill = std::make_unique<TableFill>();
    fill->record = &record;
    // Posted calls name the fill by this number and not by address, so one left over from a
    // cancelled fill finds nothing and ends.
    fill->serial = ++fillSerial_;
    // Plain pointers into the list the record owns; ReplaceTables cancels the fill before it lets
    // that list go.
    for (const auto& table : *record.GetTables()) fill->tables.push_back(table.get());
    std::stable_sort(fill->tables.begin(), fill->tables.end(), [](const CTableInfo* a, const CTableInfo* b) {
        return a->GetName().compare(b->GetName(), Qt::CaseInsensitive) < 0;
    });
    fill->storedKeys = ReadStoredPrimaryKeys(node);
    fills_.push_back(std::move(fill));
    ContinueFill(fillSerial_);
}

bool CDataSourceView::IsFilling(const CDSInfo& record) const {
    return std::any_of(fills_.begin(), fills_.end(),
                       [&](const auto& fill) { return fill->record == &record; });
}

void CDataSourceView::CancelFill(const CDSInfo& record) {
    std::erase_if(fills_, [&](const auto& fill) { return fill->record == &record; });
}

// One slice of the fill; the next one is posted, so that the program's other events come between.
void CDataSourceView::ContinueFill(uint64_t serial) {
    auto found =
        std::find_if(fills_.begin(), fills_.end(), [&](const auto& fill) { return fill->serial == serial; });
    if (found == fills_.end()) return;
    if (FillSlice(**found)) {
        fills_.erase(found);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, serial] { ContinueFill(serial); }, Qt::QueuedConnection);
}

// At most kItemsPerFillSlice items, tables and columns counted alike; a table may get its columns over
// several slices. The items of a slice join the tree together. True once every table is shown.
bool CDataSourceView::FillSlice(TableFill& fill) {
    auto* node = static_cast<QTreeWidgetItem*>(fill.record->TreeItem);
    // Example with a budget of 500 and a table of 700 columns: the first slice adds the table item
    // and columns 0 to 498. The second finds tableItem still set, adds the remaining 201 columns
    // and has 299 items left for the next tables.
    int budget = kItemsPerFillSlice;
    QList<QTreeWidgetItem*> newTables;
    while (budget > 0 && fill.nextTable < fill.tables.size()) {
        CTableInfo& table = *fill.tables[fill.nextTable];
        if (fill.tableItem == nullptr) {
            fill.tableItem = new QTreeWidgetItem(QStringList(table.GetName()));
            SetImage(fill.tableItem, kTableImage);
            SetItemObject(fill.tableItem, &table);
            table.SetTreeItem(fill.tableItem);
            newTables.append(fill.tableItem);
            --budget;
        }
        // With the budget used up by the table item itself, end equals nextColumn and no column is
        // added. A table without columns still counts as finished below, so the loop moves on.
        const size_t end = std::min(table.Columns().size(), fill.nextColumn + static_cast<size_t>(budget));
        fill.tableItem->addChildren(ColumnItems(table, fill.nextColumn, end, fill.storedKeys));
        budget -= static_cast<int>(end - fill.nextColumn);
        fill.nextColumn = end;
        if (fill.nextColumn == table.Columns().size()) {
            ++fill.nextTable;
            fill.nextColumn = 0;
            fill.tableItem = nullptr;
        }
    }
    // Only tables begun in this slice are attached here; one carried over from an earlier slice is
    // already in the tree and received its columns directly.
    node->addChildren(newTables);
    return fill.nextTable == fill.tables.size();
}

QList<QTreeWidgetItem*> CDataSourceView::ColumnItems(CTableInfo& table, size_t first, size_t end,
                                                     const QSet<QString>& storedKeys) {
    QList<QTreeWidgetItem*> items;
    for (size_t index = first; index < end; ++index) {
        CColumnInfo& column = *table.Columns()[index];
        // The flag is set before the image is chosen, so a stored key shows the key image at once.
        // A column missing from the set keeps the flag the catalog gave it.
        if (storedKeys.contains(StoredKeyName(column.GetQualifiedName(), column.GetName())))
            column.SetPrimaryKey(true);
        auto* item = new QTreeWidgetItem(QStringList(column.GetName()));
        SetImage(item, column.IsPrimaryKey() ? kKeyColumnImage : kColumnImage);
        SetItemObject(item, &column);
        column.SetTreeItem(item);
        items.append(item);
    }
    return items;
}

// ---- stored primary keys ----

QString CDataSourceView::PrimaryKeysPath(const QTreeWidgetItem* node) {
    // The node must be a data-source node, as its parent's label is one part of the path and its
    // own label, user included, the next. Changing either label points to other stored keys.
    return LoadResourceString(IDS_REG_DATA_SOURCES_KEY) + QLatin1Char('\\') + node->parent()->text(0) +
           QLatin1Char('\\') + node->text(0) + QLatin1Char('\\') + LoadResourceString(IDS_REG_PRIMARY_KEYS);
}

QString CDataSourceView::PrimaryKeysPathOf(const QTreeWidgetItem* tableItem, const CColumnInfo& column) {
    return PrimaryKeysPath(tableItem->parent()) + QLatin1Char('\\') + column.GetQualifiedName();
}

QString CDataSourceView::StoredKeyName(const QString& table, const QString& column) {
    // The line break keeps the pairs "a" with "bc" and "ab" with "c" apart, and folding makes the
    // lookup ignore case: "HR.Emp" and "ID" give "hr.emp", a line break and "id".
    return (table + QLatin1Char('\n') + column).toCaseFolded();
}

// Every column stored as a key under the data source's node, in one pass over its key: a value whose data
// fit in 4 bytes, whatever its type and content. A stored value only adds a key: the catalog's default key
// stays one.
QSet<QString> CDataSourceView::ReadStoredPrimaryKeys(const QTreeWidgetItem* node) {
    QSet<QString> keys;
    HKEY tables = nullptr;
    // A data source without stored keys has nothing to open here, and the empty set leaves the
    // catalog's own keys as they are.
    if (RegistryOpenKey(HKEY_CURRENT_USER, PrimaryKeysPath(node), KEY_READ, &tables) != ERROR_SUCCESS)
        return keys;
    QString table;
    for (uint32_t t = 0; RegistryEnumKey(tables, t, &table) == ERROR_SUCCESS; ++t) {
        HKEY columns = nullptr;
        if (RegistryOpenKey(tables, table, KEY_READ, &columns) != ERROR_SUCCESS) continue;
        QString column;
        for (uint32_t c = 0; RegistryEnumValue(columns, c, &column) == ERROR_SUCCESS; ++c) {
            QByteArray data;
            uint32_t type = 0;
            if (RegistryQueryValue(columns, column, &type, &data) == ERROR_SUCCESS && data.size() <= 4)
                keys.insert(StoredKeyName(table, column));
        }
        RegistryCloseKey(columns);
    }
    RegistryCloseKey(tables);
    return keys;
}

void CDataSourceView::StorePrimaryKeyFlag(CColumnInfo* column) {
    auto* item = column ? static_cast<QTreeWidgetItem*>(column->GetTreeItem()) : nullptr;
    if (item == nullptr || !IsColumnItem(item)) return;
    const QString path = PrimaryKeysPathOf(item->parent(), *column);
    HKEY key = nullptr;
    // Stores the state the column already has, so the caller sets the flag first. Marking creates
    // the table's subkey when needed, while unmarking only opens an existing one, so forgetting a
    // key does not create an empty subkey.
    if (column->IsPrimaryKey()) {
        if (RegistryCreateKey(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegistrySetDword(key, column->GetName(), 1);
            RegistryCloseKey(key);
        }
    } else if (RegistryOpenKey(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegistryDeleteValue(key, column->GetName());
        RegistryCloseKey(key);
    }
    SetImage(item, column->IsPrimaryKey() ? kKeyColumnImage : kColumnImage);
}

// ---- the browser services ----

bool CDataSourceView::IsDataSourceOpen(const CDSPref& descriptor) {
    // The first record with the same kind and host decides; name and user are not compared.
    for (const auto& record : records_)
        if (record->HostType == descriptor.HostType && record->HostName == descriptor.HostName)
            return record->Loaded != 0;
    return false;
}

void CDataSourceView::OpenDataSource(const CDSPref& descriptor, DataSourceOpened opened) {
    auto found = std::find_if(records_.begin(), records_.end(), [&](const auto& record) {
        return record->HostType == descriptor.HostType && record->HostName == descriptor.HostName;
    });
    if (descriptor.IsUnset() || found == records_.end()) return AnswerOpen(descriptor, false, opened);
    CDSInfo& record = **found;
    if (record.Loaded != 0) return AnswerOpen(descriptor, true, opened);
    // A request that meets a load already under way just joins it: its own login is not applied.
    if (!IsLoading(record)) {
        // The descriptor's login is used instead of asking for one.
        record.UID = descriptor.UID;
        record.PWD = descriptor.PWD;
        if (!StartLoad(record, descriptor.RetryOpen != 0, false, CDataSourceLoad::Choice::kNarrow, false))
            return AnswerOpen(descriptor, false, opened);
    }
    // Queued only after StartLoad agreed. A refusal can collapse the node, and the StopLoad that
    // follows would answer an entry queued earlier, in addition to the answer given above.
    pendingOpens_.push_back({&record, descriptor, std::move(opened)});
}

void CDataSourceView::SettleOpens(const CDSInfo& record, bool stopped) {
    // Example: with opens waiting for A, B, A, settling A leaves B in the list and answers the two
    // others in the order they came. They are moved out and erased before any callback runs, since
    // a callback may open a data source and change pendingOpens_.
    const auto answered =
        std::stable_partition(pendingOpens_.begin(), pendingOpens_.end(),
                              [&](const PendingOpen& each) { return each.record != &record; });
    const std::vector<PendingOpen> settled(std::make_move_iterator(answered),
                                           std::make_move_iterator(pendingOpens_.end()));
    pendingOpens_.erase(answered, pendingOpens_.end());
    if (settled.empty()) return;
    // Worked out once before the callbacks, so the record is not read again after one of them has
    // run.
    const bool open = !stopped && record.Loaded != 0 && record.GetTables() != nullptr;
    for (const PendingOpen& each : settled) AnswerOpen(each.descriptor, open, each.opened);
}

// The current data source is changed before the callback runs, so a callback that asks for
// CurrentTables sees the new state. A negative answer leaves none current, even if another source
// was current before.
void CDataSourceView::AnswerOpen(const CDSPref& descriptor, bool open, const DataSourceOpened& opened) {
    if (open)
        SetCurrentDataSource(descriptor);
    else
        ClearCurrentDataSource();
    if (opened) opened(open);
}

void CDataSourceView::SetCurrentDataSource(const CDSPref& descriptor) {
    // An unset descriptor leaves the current data source alone, while one that matches no loaded
    // record clears it.
    if (descriptor.IsUnset()) return;
    ClearCurrentDataSource();
    auto found = std::find_if(records_.begin(), records_.end(), [&](const auto& record) {
        return record->Loaded != 0 && record->GetTables() != nullptr &&
               record->HostType == descriptor.HostType && record->HostName == descriptor.HostName &&
               record->UID == descriptor.UID;
    });
    if (found == records_.end()) return;
    current_ = found->get();
    auto* node = static_cast<QTreeWidgetItem*>(current_->TreeItem);
    QFont bold = font();
    bold.setWeight(QFont::Weight(kBoldWeight));
    node->setFont(0, bold);
    if (!node->parent()->isExpanded()) node->parent()->setExpanded(true);
    // The record is loaded, so the expansion signal starts no load.
    if (!node->isExpanded()) node->setExpanded(true);
    viewport()->update();
}

void CDataSourceView::ClearCurrentDataSource() {
    if (current_ != nullptr) static_cast<QTreeWidgetItem*>(current_->TreeItem)->setFont(0, font());
    current_ = nullptr;
}

QString CDataSourceView::DisplayName(const CDSPref& record) {
    return record.Name.isEmpty() ? record.HostName : record.Name;
}

QString CDataSourceView::LoadingText(const CDSPref& record) {
    return LoadResourceString(IDS_LOADING_TABLES) + QLatin1Char('"') + DisplayName(record) + QLatin1Char('"');
}

const TableList* CDataSourceView::CurrentTables() {
    return current_ != nullptr ? current_->GetTables() : nullptr;
}

CTableInfo* CDataSourceView::FindTable(const QString& name) const {
    if (current_ == nullptr || current_->GetTables() == nullptr) return nullptr;
    QString tableName = name;
    QString qualifier;
    // Splits in place, so "HR.EMP" leaves "EMP" to compare with the name and "HR" with the owner.
    // Without a qualifier the first table of that name in list order wins, whoever owns it.
    SplitQualifiedName(tableName, qualifier);
    for (const auto& table : *current_->GetTables()) {
        if (table->GetName().compare(tableName, Qt::CaseInsensitive) != 0) continue;
        if (qualifier.isEmpty() || table->GetOwner().compare(qualifier, Qt::CaseInsensitive) == 0)
            return table.get();
    }
    return nullptr;
}

CColumnInfo* CDataSourceView::FindColumn(const QString& table, const QString& column) const {
    const CTableInfo* found = FindTable(table);
    if (found == nullptr) return nullptr;
    for (const auto& each : found->Columns())
        if (each->GetName().compare(column, Qt::CaseInsensitive) == 0) return each.get();
    return nullptr;
}

bool CDataSourceView::ChooseDataSource(QWidget* parent, CDSPref& descriptor) {
    // The qualifier selects the global function; the bare name would find this member instead.
    return ::ChooseDataSource(nullptr, &descriptor, this, parent) == IDOK;
}

QString CDataSourceView::GetDataSourceDescription(const QString& name) {
    for (const auto& record : records_)
        if (record->Name == name) return record->Description;
    return QString();
}

void CDataSourceView::GetSelectedNames(QStringList& names) {
    for (QTreeWidgetItem* item : SelectedInTreeOrder()) {
        if ((IsTableItem(item) || IsColumnItem(item)) && !item->text(0).isEmpty())
            names.append(item->text(0));
    }
}

const CDSInfo* CDataSourceView::SelectedDataSource() const {
    // A focused table or column stands for the data source above it; with a folder or nothing
    // focused, the current data source is used.
    if (const CDSInfo* focused = RecordOf(DataSourceNodeAbove(FocusedItem()))) return focused;
    return current_;
}

bool CDataSourceView::GetSelectedDataSource(CDSPref& descriptor) {
    const CDSInfo* selected = SelectedDataSource();
    if (selected == nullptr) return false;
    descriptor.CopyFrom(selected);
    return true;
}

// The login is tried on the data source the record names, whatever the descriptor held before.
int CDataSourceView::EnsureLogin(const QString& name, uint32_t kind, CDSPref& descriptor) {
    auto found = std::find_if(records_.begin(), records_.end(), [&](const auto& record) {
        return record->HostType == kind && record->Name == name;
    });
    if (found == records_.end()) return 0;
    CDSInfo& record = **found;
    int answer = 1;
    if (record.Loaded == 0 && record.AskForLogin != 0) {
        CDSPref target;
        target.CopyFrom(&record);
        auto access = std::make_shared<CDataSourceInfo>(target);
        const std::optional<bool> loggedIn = RunLogin(record, name, access);
        if (!loggedIn) return 0;  // the pane went with the dialog
        answer = *loggedIn ? 1 : 0;
        // The access served only to try the login; a later load creates its own, so this one is
        // closed now.
        if (answer == 1) access->Close();
    }
    // Reached after a cancelled login too: the answer is then 0, yet the descriptor holds the
    // record's settings. Only an unknown name, or a pane that closed, leaves it untouched.
    descriptor.CopyFrom(&record);
    return answer;
}

// ---- Properties bar ----

void CDataSourceView::ShowSelectionProperties() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr || !frame->IsPropertiesBarVisible()) return;
    const QList<QTreeWidgetItem*> selected = SelectedInTreeOrder();
    // Several selected items leave the bar as it is. With none selected, focused is null, the
    // three lookups fail and the pages are cleared.
    if (selected.size() > 1) return;
    QTreeWidgetItem* focused = selected.size() == 1 ? FocusedItem() : nullptr;
    if (CDSInfo* record = RecordOf(focused)) {
        frame->SetPropertiesPages(DataSourcePages(record), LoadResourceString(IDS_DATA_SOURCE_PROPERTIES));
    } else if (CTableInfo* table = TableOf(focused)) {
        (*tablePage_)->SetTable(table);
        frame->SetPropertiesPage(tablePage_->get(), LoadResourceString(IDS_TABLE_PROPERTIES));
    } else if (CColumnInfo* column = ColumnOf(focused)) {
        (*columnPage_)->SetColumn(this, column);
        frame->SetPropertiesPage(columnPage_->get(), LoadResourceString(IDS_COLUMN_PROPERTIES));
    } else {
        frame->ClearPropertiesPages();
    }
    setFocus();
}

CPropertyColumnPage* CDataSourceView::ColumnPage() const {
    return columnPage_->get();
}

QList<CPropertyDlgPage*> CDataSourceView::DataSourcePages(CDSInfo* record) {
    (*dataSourcePage1_)->SetObject(record, this);
    (*dataSourcePage2_)->SetObject(record, this);
    (*dataSourcePage3_)->SetObject(record, this);
    return {dataSourcePage1_->get(), dataSourcePage2_->get(), dataSourcePage3_->get()};
}

void CDataSourceView::ReplaceTables(CDSInfo& record, std::unique_ptr<TableList> tables) {
    // The order matters: the fill and the column page point into the old list, which SetTables
    // replaces last.
    CancelFill(record);
    DetachPages(record, false);
    record.SetTables(std::move(tables));
}

void CDataSourceView::DetachPages(const CDSInfo& record, bool recordGoes) {
    // The page is matched by climbing from its column's item to the data-source node, so pages
    // showing a column of another source keep it.
    if (const CColumnInfo* shown = (*columnPage_)->Column();
        shown != nullptr && DataSourceNodeAbove(static_cast<QTreeWidgetItem*>(shown->GetTreeItem())) ==
                                static_cast<QTreeWidgetItem*>(record.TreeItem))
        (*columnPage_)->SetColumn(this, nullptr);
    // When only the tables go, the record stays valid and the data-source pages may go on showing
    // it.
    if (!recordGoes) return;
    for (CPropertyDataSourcePageBase* page :
         {static_cast<CPropertyDataSourcePageBase*>(dataSourcePage1_->get()),
          static_cast<CPropertyDataSourcePageBase*>(dataSourcePage2_->get()),
          static_cast<CPropertyDataSourcePageBase*>(dataSourcePage3_->get())})
        if (page->Descriptor() == &record) page->SetObject(nullptr, this);
}

QRect CDataSourceView::LastSelectedItemRect() const {
    const QList<QTreeWidgetItem*> selected = SelectedInTreeOrder();
    return selected.isEmpty() ? QRect() : visualItemRect(selected.last());
}

bool CDataSourceView::IsItemAt(const QPoint& point) const {
    QTreeWidgetItem* item = itemAt(point);
    return item != nullptr && InDragArea(item, point);
}

// The view is installed as the browser before it is returned, and its destructor withdraws it. It
// also has a Qt parent, which deletes the children it still has, so the returned pointer must let
// go of the view before that parent is destroyed.
std::unique_ptr<IWorkspaceTree> CreateDataSourceTree(QWidget* parent) {
    auto view = std::make_unique<CDataSourceView>(parent);
    SetDataSourceBrowser(view.get());
    return view;
}
