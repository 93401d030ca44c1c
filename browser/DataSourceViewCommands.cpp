// The Data Sources pane's commands, its share of the Workspace bar's context menu, the right button and
// dragging tables and columns out of it.

#include "browser/DSrcTypeManager.h"
#include "browser/DataSourceInfo.h"
#include "browser/DataSourcePropertyPages.h"
#include "browser/DataSourceView.h"
#include "browser/common/DataSourceDragList.h"
#include "browser/resources/BrowserIds.h"
#include "controls/DragProtocol.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "shell/resources/AppIds.h"
#include "shell/services/MainWindowServices.h"

#include <QGuiApplication>
#include <QMenu>

using namespace AppIds;
using namespace BrowserIds;

namespace {

// The DataSource menu's fourth and fifth items (a separator and Set Data Source) stay out of the pane's menu.
constexpr int kFirstSkippedItem = 3;
// Both bounds are zero-based, inclusive positions among the popup's children, so adding a menu
// item ahead of them means moving both.
constexpr int kLastSkippedItem = 4;

}  // namespace

// The whole data source range shares one handler and one updater, while Properties gets its own
// pair because its state follows the Properties bar. IsCommandEnabled and GetCommandCheck also
// feed BuildContextMenu, so a change in either shows there as well.
void CDataSourceView::RegisterCommands() {
    OnCommandRange(ID_DATASOURCE_NEW_DAL, ID_DATASOURCE_PRIMARY_KEY,
                   [this](CommandId id) { OnDataSourceCommand(id); });
    OnUpdateRange(ID_DATASOURCE_NEW_DAL, ID_DATASOURCE_PRIMARY_KEY, [this](CommandUI& ui) {
        ui.Enable(IsCommandEnabled(ui.Id()));
        ui.SetCheck(GetCommandCheck(ui.Id()) ? 1 : 0);
    });
    OnCommand(ID_VIEW_PROPERTIES, [this] { OnProperties(); });
    OnUpdate(ID_VIEW_PROPERTIES, [this](CommandUI& ui) {
        const IMainWindowServices* frame = GetMainWindowServices();
        const bool visible = frame != nullptr && frame->IsPropertiesBarVisible();
        ui.SetCheck(visible ? 1 : 0);
        // A visible bar keeps the command enabled whatever is selected, so that it can still be
        // closed; a hidden one needs a single item that is not a folder.
        ui.Enable(visible || PropertiesEnabledBySelection());
    });
}

// Selection and focus are separate in a Qt tree, so both are tested: one selected item, and a data
// source under the focus. The handlers then work on FocusedItem() alone.
bool CDataSourceView::OneDataSourceNodeFocused() const {
    return selectedItems().size() == 1 && IsDataSourceNode(FocusedItem());
}

bool CDataSourceView::PropertiesEnabledBySelection() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.size() == 1 && !IsFolder(selected.first());
}

bool CDataSourceView::IsCommandEnabled(CommandId id) const {
    switch (id) {
        case ID_DATASOURCE_NEW_DAL:
        case ID_DATASOURCE_NEW_ODBC:
        case ID_DATASOURCE_NEW_ORACLE:
            return true;
        case ID_DATASOURCE_SET:
            return false;
        case ID_DATASOURCE_SELECT_TABLES:
            // RecordOf is dereferenced only after the left side has shown that the focus is on a
            // data source node.
            return OneDataSourceNodeFocused() && RecordOf(FocusedItem())->Loaded != 0;
        case ID_DATASOURCE_PRIMARY_KEY:
            return selectedItems().size() == 1 && IsColumnItem(FocusedItem());
        case ID_VIEW_PROPERTIES:
            // Looser than PropertiesEnabledBySelection: an empty or multiple selection passes, and
            // only a lone selection with the focus on a folder fails.
            return selectedItems().size() != 1 || !IsFolder(FocusedItem());
        default:
            return OneDataSourceNodeFocused();
    }
}

bool CDataSourceView::GetCommandCheck(CommandId id) const {
    if (id == ID_DATASOURCE_PRIMARY_KEY) {
        const CColumnInfo* column = ColumnOf(FocusedItem());
        return column != nullptr && column->IsPrimaryKey();
    }
    if (id == ID_VIEW_PROPERTIES) {
        const IMainWindowServices* frame = GetMainWindowServices();
        return frame != nullptr && frame->IsPropertiesBarVisible();
    }
    return false;
}

void CDataSourceView::OnDataSourceCommand(CommandId id) {
    switch (id) {
        case ID_DATASOURCE_MODIFY:
            OnModifyDataSource();
            break;
        case ID_DATASOURCE_DELETE:
            OnDeleteDataSource(QGuiApplication::queryKeyboardModifiers());
            break;
        case ID_DATASOURCE_SELECT_TABLES:
            OnSelectTables();
            break;
        case ID_DATASOURCE_RELOAD:
            OnReload();
            break;
        case ID_DATASOURCE_PRIMARY_KEY:
            OnPrimaryKey();
            break;
        default:
            OnNewDataSource(id);
            break;
    }
}

// ---- New, Modify, Delete ----

TDSrcTypeManager* CDataSourceView::ManagerOfFolder(const TDSrcTypeManagerArray& managers,
                                                   QTreeWidgetItem* folder) const {
    // The folder's visible text is the lookup key, so relabelling a folder would cut it off from
    // its manager.
    return folder != nullptr ? FindDSrcTypeManagerByName(managers, folder->text(0)) : nullptr;
}

// The manager is found by its type: a kind the pane shows no folder for (DAL) is still created.
void CDataSourceView::OnNewDataSource(CommandId id) {
    const uint32_t kind = id == ID_DATASOURCE_NEW_DAL      ? FourCC("dal ")
                          : id == ID_DATASOURCE_NEW_ODBC   ? FourCC("odbc")
                          : id == ID_DATASOURCE_NEW_ORACLE ? FourCC("oci ")
                                                           : 0;
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, kind);
    if (manager == nullptr || manager->NewDataSource(this) != 0) return;
    if (QTreeWidgetItem* folder = Folder(kind)) RefreshCategory(folder);
}

void CDataSourceView::RefreshDataSources() {
    for (int i = 0; i < topLevelItemCount(); ++i) RefreshCategory(topLevelItem(i));
}

// Adds the data sources the folder does not show yet; nodes of data sources gone stay.
void CDataSourceView::RefreshCategory(QTreeWidgetItem* folder) {
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    TDSrcTypeManager* manager = ManagerOfFolder(managers, folder);
    if (manager == nullptr) return;
    CDSBasicInfoArray entries;
    manager->EnumerateDataSources(entries);
    // Entries are matched against record names, not labels, because a label may carry extra text.
    // Entries without a name are passed over.
    for (const auto& entry : entries) {
        bool shown = false;
        for (int i = 0; i < folder->childCount() && !shown; ++i) {
            const CDSInfo* record = RecordOf(folder->child(i));
            shown = record != nullptr && record->Name == entry->Name;
        }
        if (!entry->Name.isEmpty() && !shown) AddDataSourceNode(*manager, entry->Name, QString());
    }
}

// The type managers know the record's name, whatever the label shows beside it.
void CDataSourceView::OnModifyDataSource() {
    QTreeWidgetItem* node = FocusedItem();
    CDSInfo* record = RecordOf(node);
    if (record == nullptr) return;
    // The folder is taken now because RemoveRecord deletes the node, after which its parent could
    // no longer be asked for.
    QTreeWidgetItem* folder = node->parent();
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    TDSrcTypeManager* manager = ManagerOfFolder(managers, folder);
    if (manager == nullptr) return;
    const QString name = record->Name;
    if (manager->ModifyDataSource(this, name) != 0) return;
    CDSPref changed;
    // Loading by the old name tells an edit in place from a rename. If Sales became Sales2 and
    // Sales no longer loads, the old definition and its node go, and RefreshCategory adds Sales2
    // as a new node.
    if (manager->LoadDataSource(name, changed) != 0) {
        manager->RemoveDataSource(name);
        RemoveRecord(record);
        RefreshCategory(folder);
        return;
    }
    StopLoad(*record);
    record->Assign(changed);
    // The tables listed before may not be those of the changed source.
    OfferNewLoad(*record);
}

void CDataSourceView::OnDeleteDataSource(Qt::KeyboardModifiers keys) {
    QTreeWidgetItem* node = FocusedItem();
    CDSInfo* record = RecordOf(node);
    if (record == nullptr) return;
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    TDSrcTypeManager* manager = ManagerOfFolder(managers, node->parent());
    if (manager == nullptr) return;
    // Ctrl skips the question. Otherwise No is the default button, and any answer but IDYES leaves
    // the data source in place.
    if (!(keys & Qt::ControlModifier) &&
        AskFor(this, IDS_CONFIRM_REMOVE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {node->text(0)}) != IDYES)
        return;
    // The record goes only after the manager reports success, so a failed removal keeps the node
    // in the tree.
    if (manager->RemoveDataSource(record->Name) == 0) RemoveRecord(record);
}

// Nothing keeps pointing at the record: not its load, the current data source or the Properties pages.
void CDataSourceView::RemoveRecord(CDSInfo* record) {
    StopLoad(*record);
    CancelFill(*record);
    // Other entries in loads_ can refer to this record as their connection, so each match is
    // cleared before the record is freed.
    for (RunningLoad& each : loads_)
        if (each.connectionOf == record) each.connectionOf = nullptr;
    DetachPages(*record, true);
    if (current_ == record) ClearCurrentDataSource();
    auto found = std::find_if(records_.begin(), records_.end(),
                              [record](const auto& each) { return each.get() == record; });
    if (found == records_.end()) return;
    // Ownership moves to a local so that the record is out of records_ when its tree item is
    // deleted, yet still alive to supply TreeItem. Deleting a QTreeWidgetItem also takes it and
    // its children out of the tree; the record itself is freed on return.
    std::unique_ptr<CDSInfo> removed = std::move(*found);
    records_.erase(found);
    delete static_cast<QTreeWidgetItem*>(removed->TreeItem);
}

// ---- Select Tables, Reload, Primary Key ----

void CDataSourceView::OnSelectTables() {
    CDSInfo* record = RecordOf(FocusedItem());
    if (record == nullptr || record->Loaded == 0) return;
    CDSPref descriptor;
    descriptor.CopyFrom(record);
    if (descriptor.IsUnset()) return;
    StartLoad(*record, true, false, CDataSourceLoad::Choice::kChoose, true);
}

void CDataSourceView::OnReload() {
    QTreeWidgetItem* node = FocusedItem();
    // This test is what allows the unchecked dereference of RecordOf below.
    if (!IsDataSourceNode(node)) return;
    if (node->isExpanded()) node->setExpanded(false);
    StartLoad(*RecordOf(node), true, true, CDataSourceLoad::Choice::kNarrow, true);
}

void CDataSourceView::OnPrimaryKey() {
    CColumnInfo* column = ColumnOf(FocusedItem());
    if (column == nullptr) return;
    // The flag is flipped first because StorePrimaryKeyFlag receives just the column and no
    // separate value.
    column->SetPrimaryKey(!column->IsPrimaryKey());
    StorePrimaryKeyFlag(column);
}

// ---- Properties ----

void CDataSourceView::OnProperties() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr) return;
    const QList<QTreeWidgetItem*> selected = SelectedInTreeOrder();
    // value(0) yields nullptr for an empty selection, which falls through to the toggle at the
    // end, as do a folder, several items and a bar already on show.
    QTreeWidgetItem* first = selected.value(0);
    if (selected.size() <= 1 && !frame->IsPropertiesBarVisible() && first != nullptr && !IsFolder(first)) {
        if (CDSInfo* record = RecordOf(first)) {
            frame->ShowPropertiesPages(DataSourcePages(record),
                                       LoadResourceString(IDS_DATA_SOURCE_PROPERTIES));
            return;
        }
        // One table page serves whichever table is chosen, so SetTable has to come before the page
        // is shown; the column page works the same way.
        if (CTableInfo* table = TableOf(first)) {
            (*tablePage_)->SetTable(table);
            frame->ShowPropertiesPage(tablePage_->get(), LoadResourceString(IDS_TABLE_PROPERTIES));
            return;
        }
        if (CColumnInfo* column = ColumnOf(first)) {
            (*columnPage_)->SetColumn(this, column);
            frame->ShowPropertiesPage(columnPage_->get(), LoadResourceString(IDS_COLUMN_PROPERTIES));
            return;
        }
    }
    frame->TogglePropertiesBar();
}

// ---- context menu ----

void CDataSourceView::BuildContextMenu(QMenu& menu) {
    const MenuItem* popup = FindContextPopup(kDataSourcePopup);
    if (popup == nullptr) return;
    // Everything the pane adds is inserted before this separator, which itself goes ahead of the
    // first action already there. With A and B in the menu, New and Modify end up as New, Modify,
    // separator, A, B. In an empty menu value(0) is nullptr and the separator is appended.
    QAction* end = new QAction(&menu);
    end->setSeparator(true);
    menu.insertAction(menu.actions().value(0), end);
    auto addCommand = [this](QMenu& target, QAction* before, const MenuItem& entry) {
        auto* action = new QAction(entry.text, &target);
        // With nothing selected IsCommandEnabled lets Properties through, as 0 differs from 1, so
        // while the bar is hidden the selection is tested more strictly.
        bool enabled = IsCommandEnabled(entry.command);
        if (entry.command == ID_VIEW_PROPERTIES && !GetCommandCheck(ID_VIEW_PROPERTIES))
            enabled = enabled && PropertiesEnabledBySelection();
        action->setEnabled(enabled);
        action->setCheckable(GetCommandCheck(entry.command));
        action->setChecked(GetCommandCheck(entry.command));
        action->setData(entry.command);
        target.insertAction(before, action);
    };
    for (int index = 0; index < int(popup->children.size()); ++index) {
        if (index >= kFirstSkippedItem && index <= kLastSkippedItem) continue;
        const MenuItem& entry = popup->children[index];
        if (entry.IsSeparator()) {
            menu.insertSeparator(end);
        } else if (entry.IsPopup()) {
            auto* submenu = new QMenu(entry.text, &menu);
            // A null position makes insertAction append, so the submenu keeps the order of the
            // popup's entries. New DAL is left out here although its command stays registered.
            for (const MenuItem& child : entry.children)
                if (child.command != ID_DATASOURCE_NEW_DAL) addCommand(*submenu, nullptr, child);
            menu.insertMenu(end, submenu);
        } else {
            addCommand(menu, end, entry);
        }
    }
}

// ---- the right button ----

void CDataSourceView::OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    // The press leaves the selection alone beside the items and inside a selected item's drag
    // area, so several items can be dragged together. Elsewhere on a selected item it just clears
    // the selection; on an unselected one it clears, then lets the base class handle the press.
    QTreeWidgetItem* item = itemAt(point);
    if (item == nullptr) return;
    if (item->isSelected()) {
        if (!InDragArea(item, point)) ClearSelection();
        return;
    }
    ClearSelection();
    CDragTreeCtrl::OnRButtonDown(keys, point);
}

// A right click beside the items keeps the selection for the menu's commands.
void CDataSourceView::OnRButtonUp(const QPoint& /*point*/) {}

// ---- dragging ----

void CDataSourceView::OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point) {
    // The candidate is dropped before the base class sees the move, so a refused selection has
    // nothing to start a drag with. Once a drag is running the check is skipped.
    if (!IsDragging() && DragCandidate() != nullptr && IsDragRefused()) SetDragCandidate(nullptr);
    CDragTreeCtrl::OnMouseMove(keys, point);
}

// Refuses a folder selected with anything else, and items from different folders. A lone folder
// passes here and is turned away by BuildDragPayload. Two tables from different data sources in
// one folder pass as well.
bool CDataSourceView::IsDragRefused() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* firstFolder = nullptr;
    for (QTreeWidgetItem* item : selected) {
        if (IsFolder(item) && selected.size() > 1) return true;
        QTreeWidgetItem* folder = item;
        while (folder != nullptr && !IsFolder(folder)) folder = folder->parent();
        if (firstFolder == nullptr) firstFolder = folder;
        if (folder != firstFolder) return true;
    }
    return false;
}

// An empty selection gives a payload with only the drop point, while nullptr means the selection
// cannot be dragged: it holds a folder, or a data source together with other items.
std::unique_ptr<CDataSourceDragList> CDataSourceView::BuildDragPayload(const QPoint& screenPoint) const {
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    const QList<QTreeWidgetItem*> selected = SelectedInTreeOrder();
    if (selected.isEmpty()) return payload;
    QTreeWidgetItem* source = DataSourceNodeAbove(selected.first());
    for (QTreeWidgetItem* item : selected) {
        if (IsFolder(item)) return nullptr;
        if (IsDataSourceNode(item)) {
            if (selected.size() > 1) return nullptr;
            source = item;
        }
        // One payload describes one data source, that of the first item in tree order. With T1
        // from Sales and T2 from Stock selected, T2 is skipped and the payload names Sales.
        if (DataSourceNodeAbove(item) != source) continue;
        if (const CTableInfo* table = TableOf(item)) payload->AddTable(table);
        if (const CColumnInfo* column = ColumnOf(item))
            payload->AddColumn(TableOf(item->parent()), column, false);
    }
    payload->SetDataSource(RecordOf(source));
    return payload;
}

// A drop on no window or on the pane itself sends nothing, and the payload is freed on return;
// otherwise its ownership moves to PostColumnsDrop.
void CDataSourceView::CopyDrop(const QPoint& screenPoint) {
    std::unique_ptr<CDataSourceDragList> payload = BuildDragPayload(screenPoint);
    QWidget* window = WindowAtScreenPoint(screenPoint);
    if (window != nullptr && window != this) PostColumnsDrop(window, std::move(payload));
}
