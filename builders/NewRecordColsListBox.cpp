/*
 * Turns columns dragged from a data source into form columns and keeps the visible items in step
 * with the row list behind them. A WM_COLUMNS_DROP message hands its payload to the drop handler,
 * which checks the data source, holds the list to one table, skips columns already listed and
 * builds a form column from a catalog column. A new object goes into the row list and the list box
 * at the same index, so both must keep the same order. An owner, when set, can refuse the drop and
 * is told after columns were added.
 */
#include "builders/NewRecordColsListBox.h"

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/FormInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"

#include <QPointer>
#include <algorithm>

namespace {

bool IsListOnlyRow(int32_t typeCode) {
    const auto code = static_cast<uint32_t>(typeCode);
    return code == FourCC("!CST") || code == FourCC("!SEP") || code == FourCC("!VAR");
}

bool SameName(const QString& left, const QString& right) {
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

// The same column of the same table; an owner missing on either side matches any owner.
bool IsSameColumn(const CNRFormColumnInfo& row, const CColumnInfo& column) {
    return SameName(row.GetTableName(), column.GetTableName()) &&
           SameName(row.GetColumnName(), column.GetName()) &&
           (row.GetQualifier().isEmpty() || column.GetQualifier().isEmpty() ||
            SameName(row.GetQualifier(), column.GetQualifier()));
}

}  // namespace

CNewRecordColsListBox::CNewRecordColsListBox(QWidget* parent) : CDragandDropListBox(parent) {}

QString CNewRecordColsListBox::GetRowText(CRowObject* row) const {
    // The cast gives null both for a null row and for a row of another type; either way the text
    // is empty.
    const auto* column = dynamic_cast<CNRFormColumnInfo*>(row);
    if (column == nullptr) return QString();
    if (column->GetTableName().isEmpty()) return column->GetColumnName();
    return column->GetTableName() + QLatin1Char('.') + column->GetColumnName();
}

CNRFormColumnInfo* CNewRecordColsListBox::MakeFormColumn(const CColumnInfo* column) {
    if (column == nullptr || IsListOnlyRow(column->GetTypeCode())) return nullptr;
    auto* formColumn = new CNRFormColumnInfo;
    formColumn->CopyFromCatalogColumn(column);
    formColumn->length = column->GetLength();
    formColumn->title = column->GetTitle();
    // Runs once the names, length and title are in place. It can put a remembered title over the
    // one just set, hence the second title assignment below.
    InitializeFieldDefaults(*formColumn);
    // The catalog's own title wins over a remembered one.
    if (!column->GetTitle().isEmpty()) formColumn->title = column->GetTitle();
    formColumn->required = column->AllowsNulls() ? 0 : 1;
    return formColumn;
}

bool CNewRecordColsListBox::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    if (message != WM_COLUMNS_DROP)
        return CDragandDropListBox::OnWindowMessage(message, wParam, lParam, answer);
    OnColumnsDrop(reinterpret_cast<const CDataSourceDragList*>(lParam));
    answer = 0;
    return true;
}

void CNewRecordColsListBox::OnColumnsDrop(const CDataSourceDragList* payload) {
    // A refusal returns before the data source is handed over, so a drop on a read-only action
    // leaves the document's source alone.
    if (payload == nullptr || (owner != nullptr && !owner->AcceptsColumnDrops()) ||
        !CheckDropDataSource(payload->GetDataSource()))
        return;
    if (owner != nullptr && payload->GetDataSource() != nullptr)
        owner->AdoptDataSource(*payload->GetDataSource());
    if (payload->GetTableCount() != 1 || rowList == nullptr) return;
    const CTableInfo* table = payload->GetTable(0);

    // The last row speaks for the whole list, because the list holds one table. An empty list, or
    // a last row of another type, leaves the name empty and lets any table in.
    QString listTable;
    if (!rowList->isEmpty()) {
        if (const auto* last = dynamic_cast<const CNRFormColumnInfo*>(rowList->back()))
            listTable = last->GetQualifiedName();
    }
    if (!listTable.isEmpty() && !SameName(listTable, table->GetName()) &&
        !SameName(listTable, table->GetQualifiedName())) {
        NoticeFor(this, ControlIds::IDS_ONE_TABLE_ONLY, MB_ICONSTOP);
        return;
    }

    clearSelection();
    // A negative hit means the point lies on no item; the columns then go to the end.
    const int hit = ItemFromScreenPoint(payload->dropPoint);
    const int dropPosition = hit >= 0 ? hit : count();
    bool duplicate = false;
    int added = 0;
    for (const auto& column : table->Columns()) {
        if (column == nullptr) continue;
        // The row list grows inside this loop, so the search also covers columns added earlier in
        // the same drop.
        const bool listed = std::any_of(rowList->begin(), rowList->end(), [&](CRowObject* row) {
            const auto* formColumn = dynamic_cast<const CNRFormColumnInfo*>(row);
            return formColumn != nullptr && IsSameColumn(*formColumn, *column);
        });
        if (listed) {
            duplicate = true;
            continue;
        }
        if (column->GetTableName().isEmpty()) continue;
        CNRFormColumnInfo* formColumn = MakeFormColumn(column.get());
        if (formColumn == nullptr) continue;
        // Only added columns move the next one on, so the dropped columns stay together at the drop point.
        const int index = dropPosition + added++;
        // The item is not in the list box yet, so an index equal to count() means the end. With 5
        // items, a drop on index 2 and three columns of which the second is already listed, the
        // new ones land at 2 and 3.
        if (index < count()) {
            rowList->insert(index, formColumn);
        } else {
            rowList->append(formColumn);
        }
        InsertItem(index, GetRowText(formColumn), GetRowData(formColumn));
    }
    if (added > 0 && owner != nullptr) owner->ColumnsDropped();
    // The window may close while the notice is open.
    if (duplicate && !NoticeFor(this, ControlIds::IDS_VALUE_COLUMNS_UNIQUE, MB_ICONINFORMATION)) return;
    // When the drop point was the end and nothing was added, dropPosition equals count() and the
    // selection stays cleared.
    if (dropPosition < count()) setCurrentRow(dropPosition, QItemSelectionModel::ClearAndSelect);
    setFocus();
}
