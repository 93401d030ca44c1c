/*
 * These two grids edit a summarising search: its selected columns with their functions, and the
 * criteria on the summarised columns. Rows store an empty function where the grid shows "NONE",
 * and texts are converted on the way in and out. When a function changes in the first grid, its
 * parent page is told, so that the column enters or leaves the group-by list. The second grid asks
 * the same page which function a new criterion should start with. Both find the page through their
 * immediate parent widget, while the sheet that takes drops has to be set beforehand.
 */
#include "controls/SelSumListCtrls.h"

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/ColumnTypes.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "shell/resources/AppIds.h"

#include <span>

namespace {

using namespace ControlIds;

constexpr int32_t kComboDropDown = 2;
constexpr int32_t kComboDropDownList = 3;

// The five functions that summarise; "NONE" follows them.
constexpr std::span<const ResourceId> kSummariesOnly(IDS_SUMMARY_FUNCTIONS, 5);

// Table "Orders" and column "Total" give "Orders.Total"; a row without a table gives the bare
// column name, with no leading dot.
QString ColumnText(const CColumnBaseInfo& row) {
    return row.GetTableName().isEmpty() ? row.GetColumnName()
                                        : row.GetTableName() + QLatin1Char('.') + row.GetColumnName();
}

// Looks at the immediate parent alone. A widget placed between grid and page makes this null, and
// callers then skip the group-by update or fall back to a default function.
ISelectionSummaryPage* SummaryPageOf(const QWidget* grid) {
    return dynamic_cast<ISelectionSummaryPage*>(grid->parentWidget());
}

void DisableInsertCommand(CGridListCtrl& grid) {
    grid.customColumnMenu = 1;
    grid.metaTagMenu = 1;
    grid.insertEnabled = 0;
}

}  // namespace

QString SummaryFunctionText(const QString& function) {
    return function.isEmpty() ? LoadResourceString(IDS_SUMMARY_NONE) : function;
}

// The comparison is exact and respects case: text that differs from the loaded "NONE" string in
// any way is stored as a function name.
QString SummaryFunctionFromText(const QString& text) {
    return text == LoadResourceString(IDS_SUMMARY_NONE) ? QString() : text;
}

// Walks the row list rather than the grid's cells, so the stored names change even while the grid
// is hidden.
void RenameCustomColumnRows(CGridListCtrl& grid, const QString& oldName, const QString& newText) {
    if (grid.rowList == nullptr || grid.rowList->isEmpty()) return;
    for (int index = 0; index < grid.rowList->size(); ++index) {
        auto* row = dynamic_cast<CColumnBaseInfo*>(grid.rowList->at(index));
        if (row == nullptr) continue;
        // A row with type code -1 and no table does not know its own kind, so the grid is asked;
        // other rows are judged by their type code.
        const int32_t kind = row->GetTypeCode() == -1 && row->GetTableName().isEmpty() ? grid.GetRowKind(row)
                                                                                       : row->GetTypeCode();
        // Rows of other kinds are left alone, so a catalog column that happens to have the same
        // name keeps it.
        if (kind != int32_t(FourCC("!CST")) && kind != int32_t(FourCC("!VAR"))) continue;
        if (row->GetColumnName().compare(oldName, Qt::CaseInsensitive) == 0) row->SetColumnName(newText);
        // The list may be longer than the filled grid, hence the index test. The qualified call
        // bypasses the overrides of SetCellText, so a rename does not run their function handling
        // or send WM_DOC_MODIFIED from there.
        if (grid.isVisible() && index < grid.RowCount())
            grid.CGridListCtrl::SetCellText(index, grid.GetColumnNameColumn(), row->GetColumnName());
    }
}

// ---- summary columns ----

CSelSumColumnListCtrl::CSelSumColumnListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    DisableInsertCommand(*this);
}

std::unique_ptr<CRowObject> CSelSumColumnListCtrl::CreateRowFromColumn(const CColumnInfo* column) {
    // The null test must come first, because the other two read the column.
    if (column == nullptr || IsSeparatorColumnType(column->GetTypeCode()) || column->GetName().isEmpty())
        return nullptr;
    auto row = std::make_unique<CSearchColumnInfo>();
    row->CopyFromCatalogColumn(column);
    // Starting with a function means the new column is not a group-by column; it becomes one when
    // "NONE" is chosen in SetCellText.
    row->SetFunction(LoadResourceString(IDS_SUMMARY_MAX));
    return row;
}

bool CSelSumColumnListCtrl::GetRowTexts(CRowObject* object, QStringList& texts) const {
    const auto* row = dynamic_cast<CSearchColumnInfo*>(object);
    if (row == nullptr) return false;
    // The order must match the Column enum: the function at 0, the column at 1.
    texts = {SummaryFunctionText(row->GetFunction()), ColumnText(*row)};
    return true;
}

bool CSelSumColumnListCtrl::IsCellEditable(int column, int /*row*/) const {
    return column == kFunction && SelectedRows().size() <= 1;
}

void CSelSumColumnListCtrl::PrepareColumnEditor(int column) {
    if (column != kFunction) return;
    // Only a function from the list may be chosen.
    SetComboStyle(kComboDropDownList);
    // Choosing "NONE" would turn the column into a group-by column, so omitNone cuts the list to
    // its first five entries.
    ComboList().SetChoices(omitNone != 0 ? kSummariesOnly
                                         : std::span<const ResourceId>(IDS_SUMMARY_FUNCTIONS));
}

// The base grid must accept the text before the row is touched, so a refusal leaves the function
// and the group-by list as they were.
bool CSelSumColumnListCtrl::SetCellText(int row, int column, const QString& text) {
    if (!IsEditable()) return false;
    // A row outside the list, or of another type, gives null: the cell can still be set, but no
    // function is stored and the page is not told.
    auto* info = rowList != nullptr && row >= 0 && row < rowList->size()
                     ? dynamic_cast<CSearchColumnInfo*>(rowList->at(row))
                     : nullptr;
    if (!CGridListCtrl::SetCellText(row, column, text)) return false;
    // Empty text does not clear the function; that takes "NONE". Choosing "NONE" stores an empty
    // function and adds the group-by column, while another choice stores its name and removes it.
    if (info != nullptr && column == kFunction && !text.isEmpty()) {
        info->SetFunction(SummaryFunctionFromText(text));
        if (ISelectionSummaryPage* page = SummaryPageOf(this)) {
            if (info->GetFunction().isEmpty())
                page->AddGroupByColumn(info);
            else
                page->RemoveGroupByColumn(info);
        }
    }
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    return true;
}

bool CSelSumColumnListCtrl::AcceptDroppedDataSource(const CDataSourceDragList* payload) {
    return AcceptDrop(payload);
}

bool CSelSumColumnListCtrl::AcceptDrop(const CDataSourceDragList* payload) {
    if (payload == nullptr) return false;
    // The first drop into an empty grid decides the page's data source. Once there are rows, a
    // further drop leaves the name alone.
    if (payload->GetDataSource() != nullptr && RowCount() == 0)
        if (ISelectionSummaryPage* page = SummaryPageOf(this))
            page->SetDataSourceName(payload->GetDataSource()->Name);
    return sheet_ != nullptr && sheet_->AcceptDroppedTables(payload);
}

void CSelSumColumnListCtrl::RenameCustomColumn(const QString& oldName, const QString& newText) {
    RenameCustomColumnRows(*this, oldName, newText);
}

void CSelSumColumnListCtrl::OnColumnsDropped() {
    if (sheet_ != nullptr) sheet_->ActivateJoinsPageIfPending();
}

// ---- group criteria ----

CSelSumCriteriaListCtrl::CSelSumCriteriaListCtrl(QWidget* parent) : CSearchCriteriaListCtrl(parent) {
    SetLeadingColumns(1);
    separatorMenu = 1;
    DisableInsertCommand(*this);
}

bool CSelSumCriteriaListCtrl::InsertGroupCriteriaColumns(const QList<int>& widths) {
    // The titles must stay in the order of the Column enum, which the other methods use to address
    // the cells.
    return InsertColumns(
        {IDS_COLUMN_CONJUNCTION, IDS_COLUMN_FUNCTION_SHORT, IDS_COLUMN_COLUMN, IDS_COLUMN_OPERATOR,
         IDS_COLUMN_VALUE, IDS_COLUMN_INCLUDE_EMPTY, IDS_COLUMN_QUOTE_VALUE},
        widths);
}

std::unique_ptr<CRowObject> CSelSumCriteriaListCtrl::CreateRowFromColumn(const CColumnInfo* column) {
    // The base class decides whether the column can become a criterion. Its row is then copied
    // into the larger group row, which adds the function, and is freed on return.
    std::unique_ptr<CRowObject> base = CSearchCriteriaListCtrl::CreateRowFromColumn(column);
    auto* criterion = dynamic_cast<CCriteriaInfo*>(base.get());
    if (criterion == nullptr) return nullptr;
    auto row = std::make_unique<CGroupCriteriaInfo>();
    static_cast<CCriteriaInfo&>(*row) = *criterion;
    if (!IsSeparatorColumnType(column->GetTypeCode())) {
        const ISelectionSummaryPage* page = SummaryPageOf(this);
        const QString function =
            page != nullptr ? page->GetColumnFunction(row->GetTableName(), row->GetColumnName()) : QString();
        // A column without a function among the summary columns, or a grid without a page, starts
        // with the maximum, so a new criterion does not begin as "NONE".
        row->SetFunction(function.isEmpty() ? LoadResourceString(IDS_SUMMARY_MAX) : function);
    }
    return row;
}

bool CSelSumCriteriaListCtrl::GetRowTexts(CRowObject* object, QStringList& texts) const {
    const auto* row = dynamic_cast<CGroupCriteriaInfo*>(object);
    if (row == nullptr || !CSearchCriteriaListCtrl::GetRowTexts(object, texts)) return false;
    // The column alone: the function names the table.
    texts[CCriteriaGridListCtrl::kColumn] = row->GetColumnName();
    // This must follow the assignment above, which uses the base class's index. Inserting at 1
    // moves the later texts one place right: conjunction, column, operator become conjunction,
    // function, column, operator. A separator shows a blank here, not "NONE".
    texts.insert(kFunction, IsSeparatorColumnType(GetRowKind(row)) ? QString()
                                                                   : SummaryFunctionText(row->GetFunction()));
    return true;
}

void CSelSumCriteriaListCtrl::PrepareColumnEditor(int column) {
    // The style is set on each call, since the last edited column may have needed the other one.
    // Functions come from a closed list; the other columns get a combo that also takes typed text.
    SetComboStyle(column == kFunction ? kComboDropDownList : kComboDropDown);
    if (column == kFunction) {
        ComboList().SetChoices(IDS_SUMMARY_FUNCTIONS);
        SetCellTextLimit(column);
        return;
    }
    CSearchCriteriaListCtrl::PrepareColumnEditor(column);
}

bool CSelSumCriteriaListCtrl::SetCellText(int row, int column, const QString& text) {
    if (column != kFunction) return CSearchCriteriaListCtrl::SetCellText(row, column, text);
    // The row is checked first, so a cell without a group criterion behind it is not changed. The
    // page is not told, because a criterion's function does not decide the grouping.
    auto* info = dynamic_cast<CGroupCriteriaInfo*>(RowAt(row));
    if (info == nullptr || !CGridListCtrl::SetCellText(row, column, text)) return false;
    info->SetFunction(SummaryFunctionFromText(text));
    return true;
}

void CSelSumCriteriaListCtrl::RenameCustomColumn(const QString& oldName, const QString& newText) {
    RenameCustomColumnRows(*this, oldName, newText);
}
