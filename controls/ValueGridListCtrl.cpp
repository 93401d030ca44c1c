/*
 * Turns dropped catalog columns into grid rows and keeps each row object in step with its cells.
 * CreateRowFromColumn builds a row or refuses the column, GetRowTexts reads the cell texts from
 * the row, and SetCellText writes an edit back to it. The cell methods reach rows through RowAt,
 * whose null for a bad index or another row type means there is no such cell.
 */
#include "controls/ValueGridListCtrl.h"

#include "browser/common/CatalogInfo.h"
#include "controls/ColumnTypes.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "platform/MessageBox.h"

namespace {

using namespace ControlIds;

constexpr ResourceId kValueFlags[] = {IDS_FLAG_FALSE, IDS_FLAG_TRUE};
// A cell's text is stored in a 128-byte record field: 127 bytes and its end.
constexpr int32_t kValueCellLimit = 127;

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

CValueGridListCtrl::CValueGridListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    customColumnMenu = 1;
    metaTagMenu = 1;
    insertEnabled = 0;
    SetComboStyle(2);
}

bool CValueGridListCtrl::InsertValueColumns(const QList<int>& widths) {
    return InsertColumns({IDS_COLUMN_COLUMN, IDS_COLUMN_VALUE, IDS_COLUMN_QUOTE_VALUE}, widths);
}

CValueInfo* CValueGridListCtrl::RowAt(int row) const {
    return rowList != nullptr && row >= 0 && row < rowList->size()
               ? dynamic_cast<CValueInfo*>(rowList->at(row))
               : nullptr;
}

bool CValueGridListCtrl::HasRowForColumn(const CColumnInfo& column) const {
    if (rowList == nullptr) return false;
    for (const CRowObject* object : *rowList) {
        const auto* row = dynamic_cast<const CValueInfo*>(object);
        if (row == nullptr || !SameName(row->GetTableName(), column.GetTableName()) ||
            !SameName(row->GetColumnName(), column.GetName()))
            continue;
        // An empty owner on either side matches any owner, so a row for table T with an owner
        // blocks the same column dropped without one.
        if (row->GetQualifier().isEmpty() || column.GetQualifier().isEmpty() ||
            SameName(row->GetQualifier(), column.GetQualifier()))
            return true;
    }
    return false;
}

std::unique_ptr<CRowObject> CValueGridListCtrl::CreateRowFromColumn(const CColumnInfo* column) {
    if (column == nullptr) return nullptr;
    if (HasRowForColumn(*column)) {
        // The base arms the flag before each drop: one message per drop, however many duplicates.
        if (rowsDropped != 0) {
            rowsDropped = 0;
            NoticeFor(this, IDS_VALUE_COLUMNS_UNIQUE, MB_ICONINFORMATION);
        }
        return nullptr;
    }
    const bool separator = IsSeparatorColumnType(column->GetTypeCode());
    // A column without a name is refused silently; only separators and duplicates bring up a
    // message.
    if (!separator && column->GetName().isEmpty()) return nullptr;
    if (separator) {
        NoticeFor(this, IDS_VALUE_COLUMN_REFUSED, MB_ICONSTOP);
        return nullptr;
    }
    auto row = std::make_unique<CValueInfo>();
    row->CopyFromCatalogColumn(column);
    row->SetValue(QString());
    // Numeric columns start unquoted and all others quoted; the user can change this later unless
    // the cell is read-only.
    row->SetQuoteValue(IsNumericColumnType(column->GetTypeCode()) ? QStringLiteral("false")
                                                                  : QStringLiteral("true"));
    return row;
}

bool CValueGridListCtrl::GetRowTexts(CRowObject* object, QStringList& texts) const {
    const auto* row = dynamic_cast<const CValueInfo*>(object);
    if (row == nullptr) return false;
    // The order has to match the Column enum, since a cell's column number picks its text here.
    texts = {row->GetColumnName(), row->GetValue(), row->GetQuoteValue()};
    return true;
}

bool CValueGridListCtrl::IsCellReadOnly(int row, int column) const {
    const CValueInfo* info = RowAt(row);
    // Rows of the bool kind keep the quote flag they have; their value cell can still be edited.
    return column == kQuoteValue && info != nullptr && GetRowKind(info) == int32_t(FourCC("bool"));
}

bool CValueGridListCtrl::IsCellEditable(int column, int row) const {
    // A negative row stands for the selected one, which may also be missing; RowAt then gives null
    // and the cell is not editable. Note that the column comes first here but second in
    // IsCellReadOnly.
    if (row < 0) row = GetSelectedRow();
    if (RowAt(row) == nullptr || (column != kValue && column != kQuoteValue)) return false;
    return !IsCellReadOnly(row, column);
}

void CValueGridListCtrl::PrepareColumnEditor(int column) {
    if (column == kQuoteValue) ComboList().SetChoices(kValueFlags);
    SetCellTextLimit(column);
}

void CValueGridListCtrl::SetCellTextLimit(int column) {
    // The value is typed in the text editor and the other columns use the combo list, in line with
    // IsComboColumn.
    if (column == kValue)
        TextEditor().SetTextLimit(kValueCellLimit);
    else
        ComboList().SetTextLimit(kValueCellLimit);
}

bool CValueGridListCtrl::SetCellText(int row, int column, const QString& text) {
    CValueInfo* info = RowAt(row);
    // The base goes first: if it refuses the text, the row object keeps its old value and the two
    // do not drift apart.
    if (info == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
    if (column == kValue) info->SetValue(text);
    if (column == kQuoteValue) info->SetQuoteValue(text);
    return true;
}
