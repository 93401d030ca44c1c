/*
 * Fills and edits the selected-column, order-by and group-by lists of the Search action's
 * selection page. Rows come in from a dropped payload, which arrives as WM_COLUMNS_DROP, or from
 * the dialog of an insert command. Each list keeps a row list and the widget's items in parallel,
 * so an index must mean the same column in both, and the helpers change the two together. The
 * selected-column and group-by lists may adopt the payload's data source and then ask the sheet
 * about its tables before inserting. The order-by list instead checks columns against those
 * already selected, and group-by additions are also offered to the selected columns through the
 * page.
 */
#include "actions/SearchColumnListBoxes.h"

#include "actions/SearchSelectionPage.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/ColumnTypes.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/CustomColumnTextDlg.h"
#include "platform/OwnedDialog.h"
#include "controls/QueryPartInfo.h"
#include "controls/VariablesWindow.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QGuiApplication>
#include <QMouseEvent>

namespace {

using namespace ActionIds;

// These two values are stored as the type code of rows made by the insert commands; a row whose
// kind is neither of them cannot be renamed or edited by double click.
const int32_t kCustomColumn = int32_t(FourCC("!CST"));
const int32_t kMetaTag = int32_t(FourCC("!VAR"));

// The list does not decide this itself: the question goes up the parent chain, and a zero answer
// means no.
bool MayEdit(QWidget* list) {
    return SendToParents(list, WM_QUERY_EDITABLE, 0, 0) != 0;
}

// Callers send this after row objects and items have been changed together, so a handler that
// looks at the list finds both in step.
void NotifyModified(QWidget* list) {
    SendToParents(list, WM_DOC_MODIFIED, 0, 0);
}

// False when the list closed while the notice was open.
bool ShowInformation(QWidget* list, ResourceId text) {
    return NoticeFor(list, text, MB_ICONINFORMATION);
}

// Only the direct parent is looked at. Putting a list into an intermediate container widget would
// make this return null, and the steps that depend on the page would be skipped or refused.
CSelectionPage* PageOf(const QWidget* list) {
    return dynamic_cast<CSelectionPage*>(list->parentWidget());
}

// Null covers a missing row list, an index out of range and a row of another class, so callers
// need a single test.
CColumnBaseInfo* RowAt(const CDragandDropListBox& list, int index) {
    return list.rowList != nullptr && index >= 0 && index < list.rowList->size()
               ? dynamic_cast<CColumnBaseInfo*>(list.rowList->at(index))
               : nullptr;
}

// Table Orders with column Id gives "Orders.Id"; a row without a table, such as an inserted custom
// column, shows its column name alone.
QString ColumnText(const CColumnBaseInfo& row) {
    return row.GetTableName().isEmpty() ? row.GetColumnName()
                                        : row.GetTableName() + QLatin1Char('.') + row.GetColumnName();
}

bool IsCustomKind(int32_t kind) {
    return kind == kCustomColumn || kind == kMetaTag;
}

// The columns a payload carries, in payload order, without separators and nameless ones.
QList<const CColumnInfo*> DroppedColumns(const CDataSourceDragList& payload) {
    // The pointers still belong to the payload's tables, so the result must not be used after the
    // payload is gone.
    QList<const CColumnInfo*> columns;
    for (int index = 0; index < payload.GetTableCount(); ++index)
        for (const auto& column : payload.GetTable(index)->Columns())
            if (!IsSeparatorColumnType(column->GetTypeCode()) && !column->GetName().isEmpty())
                columns << column.get();
    return columns;
}

// Where dropped rows go: before the item under the drop point, or at the end.
int DropIndex(CDragandDropListBox& list, const CDataSourceDragList& payload) {
    // Besides finding the position this drops the old selection and takes the focus, so call it
    // only once the drop has passed its checks.
    list.clearSelection();
    list.setFocus();
    const int index = list.ItemFromScreenPoint(payload.dropPoint);
    return index >= 0 ? index : list.count();
}

// Inserts the row at the index (appended past the end) into the row list and the items.
void InsertRow(CDragandDropListBox& list, CRowObject* row, int index) {
    // The position is settled against the row list and then used for both insertions, which keeps
    // row and item at the same index. With 3 rows, an index of -1 or 7 becomes 3. The row list
    // holds the object from here on, and whoever takes the row out must delete it.
    if (index < 0 || index > list.rowList->size()) index = int(list.rowList->size());
    list.rowList->insert(index, row);
    list.InsertItem(index, list.GetRowText(row), list.GetRowData(row));
}

// The index is capped to the last item: 5 in a list of 3 selects item 2. In an empty list it
// becomes -1, for which there is no item, so nothing is selected.
void SelectOnly(CDragandDropListBox& list, int index) {
    list.clearSelection();
    if (QListWidgetItem* item = list.item(std::min(index, list.count() - 1))) {
        item->setSelected(true);
        // NoUpdate moves the current item without letting the widget change the selection that was
        // just set.
        list.setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

// An entry of the same qualified table (exactly) and column (ignoring case) is in the list already.
bool ListHolds(const CDragandDropListBox& list, const QString& qualifiedTable, const QString& column) {
    // The row list is used without a null test, so callers check it first. Columns "Id" and "ID"
    // of one table count as the same entry, while tables whose qualified names differ only in case
    // are kept apart.
    for (CRowObject* object : *list.rowList) {
        const auto* row = dynamic_cast<const CColumnBaseInfo*>(object);
        if (row != nullptr && row->GetQualifiedName() == qualifiedTable &&
            row->GetColumnName().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The insertion index of the insert commands: the first selected item, or the end.
int InsertCommandIndex(const CDragandDropListBox& list) {
    for (int index = 0; index < list.count(); ++index)
        if (list.item(index)->isSelected()) return index;
    return list.count();
}

// The text of a new custom column or meta-tag row from its dialog; false when cancelled.
bool AskInsertedRow(QWidget* list, uint32_t command, QString* name, int32_t* kind) {
    // Name and kind are written only when the dialog is accepted; after a false result the caller
    // must not use them.
    if (command == AppIds::ID_INSERT_META_TAG) {
        COwnedDialog<CVariablesWindow> dialog(list);
        if (IActionWindow* window = FindParentActionWindow(list))
            dialog->SetActionList(window->GetActionItems());
        if (!dialog.Accepted()) return false;
        *name = dialog->GetMetaTagText();
        *kind = kMetaTag;
        return true;
    }
    // Any other command is answered like a cancelled dialog, so the caller inserts nothing.
    if (command != AppIds::ID_INSERT_CUSTOM_COLUMN) return false;
    COwnedDialog<CCustomColumnTextDlg> dialog(list);
    if (!dialog.Accepted()) return false;
    *name = dialog->GetText();
    *kind = kCustomColumn;
    return true;
}

// Renames the custom rows of a list and, while it is shown, replaces their items in place.
void RenameRows(CDragandDropListBox& list, const QString& oldText, const QString& newText) {
    if (list.rowList == nullptr) return;
    // Selection belongs to the items, and replacing an item loses it. Since each new item goes
    // back to the same index, remembering the indexes is enough to restore it at the end.
    QList<int> selected;
    for (int index = 0; index < list.count(); ++index)
        if (list.item(index)->isSelected()) selected << index;
    for (int index = 0; index < list.rowList->size(); ++index) {
        CColumnBaseInfo* row = RowAt(list, index);
        if (row == nullptr || !IsCustomKind(GetColumnRowKind(row)) ||
            row->GetColumnName().compare(oldText, Qt::CaseInsensitive) != 0)
            continue;
        row->SetColumnName(newText);
        // The row object already has the new text here. For a hidden list, or a row without an
        // item, only the item replacement is left out.
        if (!list.isVisible() || index >= list.count()) continue;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete list.takeItem(index);
        list.InsertItem(index, list.GetRowText(row), list.GetRowData(row));
    }
    for (int index : selected)
        if (QListWidgetItem* item = list.item(index)) item->setSelected(true);
}

// Works only with exactly one selected row of a custom kind; for catalog columns, several selected
// rows or a list that may not be edited it returns without opening a dialog.
void EditCustomRow(CDragandDropListBox& list) {
    if (!MayEdit(&list) || list.rowList == nullptr) return;
    QList<int> selected;
    for (int index = 0; index < list.count(); ++index)
        if (list.item(index)->isSelected()) selected << index;
    CColumnBaseInfo* row = selected.size() == 1 ? RowAt(list, selected.first()) : nullptr;
    if (row == nullptr || !IsCustomKind(GetColumnRowKind(row))) return;
    // The old text is copied before the dialog opens and the row pointer is not used afterwards,
    // so the rename finds its rows by text and not by this pointer.
    const QString oldText = row->GetColumnName();
    COwnedDialog<CCustomColumnTextDlg> dialog(&list);
    dialog->SetText(oldText);
    if (!dialog.Accepted()) return;
    const QString newText = dialog->GetText();
    // This comparison respects case, so changing "total" to "Total" is a rename, whereas
    // RenameRows ignores case when it looks for the old text. An empty new text leaves the rows as
    // they are. The rename goes through the page instead of straight to this list.
    if (!newText.isEmpty() && newText != oldText)
        if (CSelectionPage* page = PageOf(&list)) page->RenameCustomColumn(oldText, newText);
    NotifyModified(&list);
}

}  // namespace

// ---- the lists that ask the sheet ----

CSearchActionListBox::CSearchActionListBox(QWidget* parent) : CDragandDropListBox(parent) {
    customColumnMenu = 1;
    metaTagMenu = 1;
    SetWideDragFeedback(false);
}

// A list that has no sheet refuses the drop; otherwise the sheet's answer decides whether the
// caller may insert any rows.
bool CSearchActionListBox::AcceptDrop(const CDataSourceDragList* payload) {
    return sheet_ != nullptr && sheet_->AcceptDroppedTables(payload);
}

int32_t CSearchActionListBox::GetRowKind(const CRowObject* row) const {
    return GetColumnRowKind(dynamic_cast<const CColumnBaseInfo*>(row));
}

CSelectionPage* CSearchActionListBox::Page() const {
    return PageOf(this);
}

void CSearchActionListBox::AdoptDropDataSource(const CDataSourceDragList* payload) {
    const CDSPref* source = payload->GetDataSource();
    // The source is taken over when the list is still empty or the action has none yet. With 3
    // rows present and a source already set, the action keeps its own.
    if (actionItem_ == nullptr || source == nullptr || (count() != 0 && !actionItem_->LacksDataSource()))
        return;
    // Only a data source the browser has open: a payload dragged out of a list names one without its
    // login, and applying it would empty the action's.
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    if (browser == nullptr || !browser->IsDataSourceOpen(*source)) return;
    // The action gets the full source first, then the page is told the name.
    actionItem_->ApplyDataSource(source);
    if (CSelectionPage* page = Page()) page->SetDataSourceName(source->Name);
}

void CSearchActionListBox::RenameCustomColumn(const QString& oldText, const QString& newText) {
    RenameRows(*this, oldText, newText);
}

void CSearchActionListBox::EditCustomColumn() {
    EditCustomRow(*this);
}

void CSearchActionListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    CDragandDropListBox::mouseDoubleClickEvent(event);
    // The base class handles the double click first. On a catalog column the edit call then
    // returns without doing anything.
    if (event->button() == Qt::LeftButton) EditCustomColumn();
}

// ---- selected columns ----

int CSelColumnsListBox::DropColumns(const CDataSourceDragList* payload) {
    if (payload == nullptr || rowList == nullptr || !IsEditable() ||
        !CheckDropDataSource(payload->GetDataSource()))
        return 0;
    // The source is adopted before the sheet is asked, so the tables are judged with the action's
    // data source already in place.
    AdoptDropDataSource(payload);
    if (!AcceptDrop(payload)) return 0;
    const int index = DropIndex(*this, *payload);
    int inserted = 0;
    for (const CColumnInfo* column : DroppedColumns(*payload)) {
        // There is no duplicate test here, unlike in the other two lists: the same column may be
        // selected more than once.
        auto* row = new CSearchColumnInfo;
        row->CopyFromCatalogColumn(column);
        // Counting up the offset keeps the payload's order: columns A, B and C dropped on item 2
        // land at 2, 3 and 4. Inserting each at the plain index would reverse them.
        InsertRow(*this, row, index + inserted++);
    }
    // Called after the loop, when the new rows are already in the list.
    if (sheet_ != nullptr) sheet_->ActivateJoinsPageIfPending();
    NotifyModified(this);
    if (inserted > 0) SelectOnly(*this, index);
    return 0;
}

void CSelColumnsListBox::OnInsertCommand(uint32_t commandId) {
    if (!IsEditable() || rowList == nullptr) return;
    // The position is fixed before the dialog opens. Should the list have become shorter by the
    // time it closes, InsertRow appends the row instead.
    const int index = InsertCommandIndex(*this);
    QString name;
    int32_t kind = 0;
    if (!AskInsertedRow(this, commandId, &name, &kind)) return;
    auto* row = new CSearchColumnInfo;
    row->SetColumnName(name);
    // The kind takes the place of a database type code and is what later marks the row as editable
    // text.
    row->SetTypeCode(kind);
    InsertRow(*this, row, index);
    SelectOnly(*this, index);
    NotifyModified(this);
}

std::unique_ptr<CDataSourceDragList> CSelColumnsListBox::MakeDragPayload(const QPoint& screenPoint,
                                                                         bool /*ctrl*/) {
    QList<CColumnBaseInfo*> rows;
    for (int index = 0; index < count(); ++index)
        if (item(index)->isSelected())
            if (CColumnBaseInfo* row = RowAt(*this, index)) rows << row;
    // Without a usable selected row there is no payload, so callers must expect null.
    if (rows.isEmpty()) return nullptr;
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    CDSPref source;
    // Only the name of the source is known here. That is why AdoptDropDataSource insists on a
    // source the browser has open before it applies one from a payload.
    source.Name = dataSourceName;
    payload->SetDataSource(&source);
    CTableInfo table;
    table.SetName(rows.first()->GetTableName());
    table.SetOwner(rows.first()->GetQualifier());
    for (const CColumnBaseInfo* row : rows) {
        CColumnInfo column;
        column.SetQualifier(row->GetQualifier());
        column.SetTableName(row->GetTableName());
        column.SetName(row->GetColumnName());
        column.SetTypeCode(row->GetTypeCode());
        payload->AddColumn(&table, &column, false);
    }
    return payload;
}

QString CSelColumnsListBox::GetRowText(CRowObject* object) const {
    const auto* row = dynamic_cast<const CColumnBaseInfo*>(object);
    return row != nullptr ? ColumnText(*row) : QString();
}

bool CSelColumnsListBox::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_COLUMNS_DROP)
        return CSearchActionListBox::OnWindowMessage(message, wParam, lParam, answer);
    // The payload pointer travels in lParam, and DropColumns tests it for null. It returns 0 on
    // every path, so the answer does not tell whether anything was inserted.
    answer = DropColumns(reinterpret_cast<const CDataSourceDragList*>(lParam));
    return true;
}

// ---- order by ----

CSelOrderbyListBox::CSelOrderbyListBox(QWidget* parent) : CBitmapListBox(parent) {
    customColumnMenu = 1;
    metaTagMenu = 1;
    SetMinItemHeight(16);
    SetWideDragFeedback(false);
}

int32_t CSelOrderbyListBox::GetRowKind(const CRowObject* row) const {
    return GetColumnRowKind(dynamic_cast<const CColumnBaseInfo*>(row));
}

int CSelOrderbyListBox::DropColumns(const CDataSourceDragList* payload) {
    if (payload == nullptr || rowList == nullptr || !IsEditable()) return 0;
    // This list never adopts a source from a drop. Without a data source the drop ends with the
    // same notice as a column that is not selected.
    if (dataSourceName.isEmpty()) {
        ShowInformation(this, IDS_ORDER_BY_NOT_SELECTED);
        return 0;
    }
    if (!CheckDropDataSource(payload->GetDataSource()) || payload->GetTableCount() == 0) return 0;
    CSelectionPage* page = PageOf(this);
    const int index = DropIndex(*this, *payload);
    int inserted = 0;
    bool duplicate = false;
    bool unselected = false;
    for (const CColumnInfo* column : DroppedColumns(*payload)) {
        // Rows inserted earlier in this loop are already in the row list, so a selected column
        // that occurs twice in the payload is added once and its second occurrence counts as a
        // duplicate. A column already in the list is reported as a duplicate even if it is no
        // longer selected.
        if (ListHolds(*this, column->GetQualifiedName(), column->GetName())) {
            duplicate = true;
            continue;
        }
        // Without a page nothing counts as selected, so the page is known to exist when the new
        // row is linked below.
        if (page == nullptr || !page->IsSelectColumn(column)) {
            unselected = true;
            continue;
        }
        auto* row = new COrderInfo;
        row->CopyFromCatalogColumn(column);
        page->LinkOrderItem(row);
        InsertRow(*this, row, index + inserted++);
    }
    if (inserted > 0) {
        // Only the first of the new rows is selected, whatever their number.
        SelectOnly(*this, index);
        NotifyModified(this);
    }
    // Told last: the editor may close while a message is open.
    if (unselected && !ShowInformation(this, IDS_ORDER_BY_NOT_SELECTED)) return 0;
    // When both problems occurred, this second notice appears only if the list survived the first
    // one; otherwise the function has already returned and must not touch the list.
    if (duplicate) ShowInformation(this, IDS_ORDER_BY_NOT_UNIQUE);
    return 0;
}

void CSelOrderbyListBox::OnInsertCommand(uint32_t commandId) {
    if (!IsEditable() || rowList == nullptr) return;
    const int index = InsertCommandIndex(*this);
    QString name;
    int32_t kind = 0;
    if (!AskInsertedRow(this, commandId, &name, &kind)) return;
    CSelectionPage* page = PageOf(this);
    // The name is looked up without a table and ignoring case, before the test for a selected
    // column, so a repeated name gets the "not unique" notice first.
    if (ListHolds(*this, QString(), name)) {
        ShowInformation(this, IDS_ORDER_BY_NOT_UNIQUE);
        return;
    }
    CColumnInfo custom;
    custom.SetName(name);
    // Only a custom column must already be among the selected columns; a meta tag goes in without
    // that test. If there is no page, a custom column is refused, while a meta tag is inserted but
    // not linked.
    if (kind == kCustomColumn && (page == nullptr || !page->IsSelectColumn(&custom))) {
        ShowInformation(this, IDS_ORDER_BY_NOT_SELECTED);
        return;
    }
    auto* row = new COrderInfo;
    row->SetColumnName(name);
    row->SetTypeCode(kind);
    if (page != nullptr) page->LinkOrderItem(row);
    InsertRow(*this, row, index);
    SelectOnly(*this, index);
    NotifyModified(this);
}

QString CSelOrderbyListBox::GetRowText(CRowObject* object) const {
    const auto* row = dynamic_cast<const COrderInfo*>(object);
    if (row == nullptr) return QString();
    const QString text = ColumnText(*row);
    const QString function = row->GetFunction();
    if (function.isEmpty()) return text;
    // The function is recognised by its resource text, so the row must store exactly that text. If
    // the resource reads COUNT, column Orders.Id is shown as "COUNT(DISTINCT Orders.Id)"; another
    // function such as SUM gives "SUM(Orders.Id)".
    if (function == LoadResourceString(ControlIds::IDS_SUMMARY_COUNT))
        return QStringLiteral("%1(DISTINCT %2)").arg(function, text);
    // Both parts go into one arg call, which replaces the markers in a single pass, so a "%2"
    // inside a function or column name stays as it is.
    return QStringLiteral("%1(%2)").arg(function, text);
}

// The item data is the resource id of the arrow bitmap. It is handed over when the item is
// inserted, so a change of direction shows only after the item has been replaced.
uint32_t CSelOrderbyListBox::GetRowData(CRowObject* object) const {
    const auto* row = dynamic_cast<const COrderInfo*>(object);
    if (row == nullptr) return 0;
    return row->IsAscending() ? ControlIds::IDB_SORT_ASCENDING : ControlIds::IDB_SORT_DESCENDING;
}

void CSelOrderbyListBox::OnLButtonDownToggling(Qt::KeyboardModifiers keys, const QPoint& point) {
    if (!IsEditable()) return;
    // The ordinary click handling runs first, so a click on the arrow is also handled as a click
    // on the item.
    OnLButtonDown(keys, point);
    // Only a point strictly between 0 and kArrowZone reverses the direction; clicks further right
    // stop here.
    if (count() == 0 || point.x() <= 0 || point.x() >= kArrowZone) return;
    const int index = ItemFromPoint(point);
    auto* row = index >= 0 && rowList != nullptr && index < rowList->size()
                    ? dynamic_cast<COrderInfo*>(rowList->at(index))
                    : nullptr;
    if (row == nullptr) return;
    row->SetAscending(!row->IsAscending());
    // The replacement item is fetched with the reversed direction's bitmap. It starts unselected,
    // which is why the row is selected again afterwards.
    delete takeItem(index);
    InsertItem(index, GetRowText(row), GetRowData(row));
    SelectOnly(*this, index);
    NotifyModified(this);
}

void CSelOrderbyListBox::RenameCustomColumn(const QString& oldText, const QString& newText) {
    RenameRows(*this, oldText, newText);
}

void CSelOrderbyListBox::EditCustomColumn() {
    EditCustomRow(*this);
}

bool CSelOrderbyListBox::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_COLUMNS_DROP) return CBitmapListBox::OnWindowMessage(message, wParam, lParam, answer);
    answer = DropColumns(reinterpret_cast<const CDataSourceDragList*>(lParam));
    return true;
}

void CSelOrderbyListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        CBitmapListBox::mousePressEvent(event);
        return;
    }
    // The left button does not reach the base class handler from here. OnLButtonDownToggling does
    // the whole work and returns at once when the list is not editable, so such a list ignores
    // left clicks.
    OnLButtonDownToggling(event->modifiers(), event->position().toPoint());
}

void CSelOrderbyListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    CBitmapListBox::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) EditCustomColumn();
}

// ---- group by ----

int CSelGroupbyListBox::DropColumns(const CDataSourceDragList* payload) {
    if (payload == nullptr || rowList == nullptr || !IsEditable() ||
        !CheckDropDataSource(payload->GetDataSource()))
        return 0;
    AdoptDropDataSource(payload);
    if (!AcceptDrop(payload)) return 0;
    CSelectionPage* page = Page();
    const int index = DropIndex(*this, *payload);
    int inserted = 0;
    bool duplicate = false;
    bool selectionGrew = false;
    for (const CColumnInfo* column : DroppedColumns(*payload)) {
        // A duplicate is skipped completely: it is not offered to the selected columns either.
        if (ListHolds(*this, column->GetQualifiedName(), column->GetName())) {
            duplicate = true;
            continue;
        }
        auto* row = new CColumnBaseInfo;
        row->CopyFromCatalogColumn(column);
        InsertRow(*this, row, index + inserted++);
        // A column to group by is also offered to the selected columns. The result is only
        // remembered here, so the summary grid is reloaded once after the loop and not for each
        // column.
        if (page != nullptr && page->AddSelectColumnFromCatalog(column)) selectionGrew = true;
    }
    // The flag can be set only through an existing page, so the pointer needs no further test.
    if (selectionGrew) page->ReloadSummaryGrid();
    if (sheet_ != nullptr) sheet_->ActivateJoinsPageIfPending();
    if (inserted > 0) {
        SelectOnly(*this, index);
        NotifyModified(this);
    }
    // Told last: the editor may close while a message is open.
    if (duplicate) ShowInformation(this, IDS_GROUP_BY_NOT_UNIQUE);
    return 0;
}

void CSelGroupbyListBox::OnInsertCommand(uint32_t commandId) {
    if (!IsEditable() || rowList == nullptr) return;
    const int index = InsertCommandIndex(*this);
    QString name;
    int32_t kind = 0;
    if (!AskInsertedRow(this, commandId, &name, &kind)) return;
    if (ListHolds(*this, QString(), name)) {
        ShowInformation(this, IDS_GROUP_BY_NOT_UNIQUE);
        return;
    }
    auto* row = new CColumnBaseInfo;
    row->SetColumnName(name);
    row->SetTypeCode(kind);
    InsertRow(*this, row, index);
    // The page takes catalog columns, so the new text and its kind are wrapped in one to offer the
    // same entry to the selected columns.
    CColumnInfo custom;
    custom.SetName(name);
    custom.SetTypeCode(kind);
    if (CSelectionPage* page = Page(); page != nullptr && page->AddSelectColumnFromCatalog(&custom))
        page->ReloadSummaryGrid();
    SelectOnly(*this, index);
    NotifyModified(this);
}

QString CSelGroupbyListBox::GetRowText(CRowObject* object) const {
    const auto* row = dynamic_cast<const CColumnBaseInfo*>(object);
    return row != nullptr ? ColumnText(*row) : QString();
}

// Returns -1 when the list is not editable, the user declines or there is no row list, and 0 when
// the rows were deleted or nothing was selected. The text id passed in is not used; the list asks
// with its own question.
int CSelGroupbyListBox::DeleteSelection(uint32_t /*confirmTextId*/) {
    if (!IsEditable()) return -1;
    QList<int> selected;
    for (int index = 0; index < count(); ++index)
        if (item(index)->isSelected()) selected << index;
    if (selected.isEmpty()) return 0;
    // Holding Ctrl while deleting skips the confirmation.
    const bool ctrl = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0;
    if (!ctrl && !ConfirmFor(this, IDS_CONFIRM_DELETE_COLUMNS)) return -1;
    if (rowList == nullptr) return -1;
    CSelectionPage* page = Page();
    // Deleting from the highest index down keeps the remaining indexes valid. With 1 and 3
    // selected, 3 goes first and 1 still names its row; the other way round, 3 would by then name
    // the row that used to be 4.
    for (auto index = selected.rbegin(); index != selected.rend(); ++index) {
        if (*index < rowList->size()) {
            CRowObject* row = rowList->takeAt(*index);
            // The page gets the row after it has left the list but before it is deleted, as it
            // needs the object to find the column. It must not keep the pointer.
            if (page != nullptr) page->RestoreColumnFunction(dynamic_cast<CColumnBaseInfo*>(row));
            delete row;
        }
        delete takeItem(*index);
    }
    // Sent once, after the last selected row and item are gone.
    if (page != nullptr) SendToParents(page, WM_DELETE_SELECTION, 0, 0);
    NotifyModified(this);
    return 0;
}

bool CSelGroupbyListBox::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_COLUMNS_DROP)
        return CSearchActionListBox::OnWindowMessage(message, wParam, lParam, answer);
    answer = DropColumns(reinterpret_cast<const CDataSourceDragList*>(lParam));
    return true;
}

void CSelGroupbyListBox::mousePressEvent(QMouseEvent* event) {
    // Items are neither dragged out nor reordered: the list box's own selection only.
    QListWidget::mousePressEvent(event);
}
