/*
 * Shared behaviour of a window that edits an action on one table, with criteria and value rows
 * held in the grids it gets from Grids(). Loading turns the records of the action item's
 * specification into heap-allocated row objects, and storing writes those rows back as records.
 * The bytes of the table name and rows are kept in storedRecords_, which tells whether anything
 * was edited and whether a refresh may reload. LoadSpecification has to find a specification
 * first, because several of the read and store methods use specification_ without checking it.
 */
#include "actions/TableActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "browser/common/CatalogInfo.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/QueryPartRecords.h"
#include "controls/ValueGridListCtrl.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QLabel>
#include <algorithm>

namespace {

// The criteria grid's column edges after the first; the last one follows the window in large-font mode.
const QList<int> kCriteriaEdges = {62, 149, 213, 300, 365, 436};
constexpr int kCriteriaLastEdgeOffset = 7;
// A column widens for long texts to at most this many times its normal width.
constexpr int kWidenLimit = 3;
constexpr int kTextPadding = 8;

// Picks the rows of one type in their list order and skips the others. The pointers are borrowed,
// so the source list still owns the objects.
template <typename Row>
QList<Row*> RowsOf(const RowObjectList& rows) {
    QList<Row*> typed;
    for (CRowObject* object : rows)
        if (auto* row = dynamic_cast<Row*>(object)) typed << row;
    return typed;
}

// The widths between the edges, the first edge being the margin; in large-font mode the last edge
// follows the window's width and every width grows by a quarter.
QList<int> WidthsFromEdges(QList<int> edges, int lastEdgeOffset, int clientWidth) {
    const bool large = IsLargeFontMode();
    // The edges came in by value, so the caller's constant list stays unchanged. The 8/10 here
    // offsets the 10/8 below: a 600 pixel window gives an edge of 480 - 7 = 473, and with the edge
    // before it at 365 the last column becomes 108 * 10 / 8 = 135 wide.
    if (large) edges.last() = clientWidth * 8 / 10 - lastEdgeOffset;
    QList<int> widths;
    int left = large ? 11 : 9;
    for (int edge : edges) {
        // With the first edge at 62 this gives 62 - 9 = 53 normally and (62 - 11) * 10 / 8 = 63 in
        // large-font mode, the fraction being cut off.
        widths << (large ? (edge - left) * 10 / 8 : edge - left);
        left = edge;
    }
    return widths;
}

}  // namespace

CTableActionWindow::CTableActionWindow(ResourceId formId, const QString& prompt, QWidget* parent)
    : CActionWindow(formId, parent), promptLabel_(new QLabel(prompt, this)), tableLabel_(new QLabel(this)) {
    SetControlId(promptLabel_, kPromptLabel);
    SetControlId(tableLabel_, kTableLabel);
    // LayoutHead and minimumSizeHint read the prompt's actual width, so it must have its size
    // before either runs.
    promptLabel_->resize(promptLabel_->sizeHint());
    tableLabel_->resize(tableLabel_->sizeHint());
}

CTableActionWindow::~CTableActionWindow() = default;

// Frees the row objects as well as the list entries, so a grid that shows them has to be cleared
// before or reloaded after.
void CTableActionWindow::DeleteRows(RowObjectList& rows) {
    qDeleteAll(rows);
    rows.clear();
}

// tableText_ is also part of what RowRecords compares, so a changed name alone makes the window
// count as edited.
void CTableActionWindow::SetTableName(const QString& name) {
    for (CGridListCtrl* grid : Grids()) grid->SetTableName(name, false);
    tableText_ = name;
    tableLabel_->setText(name);
}

// The caption doubles as the data source name of the grids.
void CTableActionWindow::SetWindowTitle(const QString& caption) {
    CActionWindow::SetWindowTitle(caption);
    for (CGridListCtrl* grid : Grids()) grid->SetDataSourceName(caption);
}

void CTableActionWindow::EnableControls() {
    const bool editable = IsEditable();
    for (CGridListCtrl* grid : Grids()) grid->setEnabled(editable);
    promptLabel_->setEnabled(editable);
    for (QWidget* label : Labels()) label->setEnabled(editable);
}

void CTableActionWindow::EndCellEdits() {
    for (CGridListCtrl* grid : Grids()) grid->EndCellEdit(true);
}

void CTableActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    if (!activate) EndCellEdits();
}

// The two handled messages answer 0 and stop here; the rest go on to the base class.
bool CTableActionWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_ACTION_TABLE_CHANGED:
            OnTableChanged();
            answer = 0;
            return true;
        case WM_DELETE_SELECTION:
            OnRowsDeleted();
            answer = 0;
            return true;
        default:
            return CActionWindow::OnWindowMessage(message, wParam, lParam, answer);
    }
}

// A dropped table is shown as the current data source names it, with its owner.
void CTableActionWindow::OnTableChanged() {
    // An empty name is not looked up, and a name the catalog does not know is shown as the grid
    // gave it.
    QString name = GridTableName();
    if (const CTableInfo* table = name.isEmpty() ? nullptr : FindCurrentTable(name))
        name = table->GetQualifiedName();
    tableText_ = name;
    tableLabel_->setText(name);
}

// Reloads the rows only when that loses no work: a specification is loaded, no cell editor is open
// and the rows still match storedRecords_.
void CTableActionWindow::RefreshTables() {
    const QList<CGridListCtrl*> grids = Grids();
    const QList<RowObjectList*> rowLists = RowLists();
    const bool editing =
        std::any_of(grids.begin(), grids.end(), [](auto* grid) { return grid->IsEditorActive(); });
    if (specification_ == nullptr || editing ||
        RowRecords({rowLists.begin(), rowLists.end()}) != storedRecords_)
        return;
    // The grids let go of their rows before the row objects behind them are deleted.
    for (CGridListCtrl* grid : grids) grid->clear();
    for (RowObjectList* rows : rowLists) DeleteRows(*rows);
    LoadRows();
}

// One grid that still has rows keeps the table. Only when all are empty are the table name and
// data source cleared.
void CTableActionWindow::OnRowsDeleted() {
    for (CGridListCtrl* grid : Grids())
        if (grid->RowCount() > 0) return;
    SetTableName(QString());
    SetWindowTitle(QString());
}

// ---- loading ----

TDeleteSpecification* CTableActionWindow::LoadSpecification() {
    CActionItem* item = GetActionItem();
    // The result is null when there is no action item or its specification is of another type; the
    // member is then null too.
    specification_ = item ? dynamic_cast<TDeleteSpecification*>(item->GetSpecification()) : nullptr;
    return specification_;
}

QString CTableActionWindow::LoadTableName() {
    CTextArray tables;
    if (specification_ == nullptr || specification_->GetTables(tables) == 0) return QString();
    const QString stored = Unquoted(TextToString(*tables.GetAt(0)));
    // The name was copied into a QString above, so the texts can be released here.
    tables.DeleteAll();
    SetTableName(stored);
    QString table = stored, owner;
    SplitQualifiedName(table, owner);
    // The full stored name is tried first, and the name without its owner is used if the catalog
    // lacks it. The caller gets the full stored name in either case.
    if (CatalogLacksTable(tableText_)) SetTableName(table);
    return stored;
}

// Appends new rows that the caller's list then owns. specification_ must not be null.
void CTableActionWindow::ReadCriteria(RowObjectList& rows, const QString& actionTable,
                                      bool tablesFromAction) const {
    QString table = actionTable, owner;
    SplitQualifiedName(table, owner);
    CCriteriaArray records;
    specification_->GetCriteria(records);
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        auto* row = new CCriteriaInfo;
        ReadCriteriaRecord(*records.ElementAt(index), *row);
        // Rows without a column name are separators, and they get no table.
        if (tablesFromAction && !row->GetColumnName().isEmpty()) row->SetQualifiedName(table);
        // The owner was split off the action's table above, so it is set separately, on each row
        // whether or not the table came from the action.
        row->SetQualifier(owner);
        rows << row;
    }
}

void CTableActionWindow::ReadValues(RowObjectList& rows, const QString& actionTable) const {
    // The cast also gives null for a null specification, so an action without values simply adds
    // no rows.
    auto* insert = dynamic_cast<TInsertSpecification*>(specification_);
    if (insert == nullptr) return;
    CValueArray records;
    insert->GetValues(records);
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        auto* row = new CValueInfo;
        ReadValueRecord(*records.ElementAt(index), actionTable, *row);
        rows << row;
    }
}

void CTableActionWindow::ResolveRows(TDeleteSpecification* specification, const RowObjectList& rows) {
    ResolveColumnRows(specification, RowsOf<CColumnBaseInfo>(rows));
}

void CTableActionWindow::SetUpCriteriaColumns(CCriteriaGridListCtrl* grid, const RowObjectList& rows) {
    SetUpCriteriaColumns(grid, rows, width());
}

void CTableActionWindow::SetUpCriteriaColumns(CCriteriaGridListCtrl* grid, const RowObjectList& rows,
                                              int clientWidth) {
    QList<int> widths = WidthsFromEdges(kCriteriaEdges, kCriteriaLastEdgeOffset, clientWidth);
    const QFontMetrics metrics = grid->fontMetrics();
    int widestColumn = 0;
    int widestValue = 0;
    for (CRowObject* row : rows) {
        QStringList texts;
        // Rows for which the grid gives no texts do not count towards the widths.
        if (!grid->GetRowTexts(row, texts)) continue;
        widestColumn = std::max(widestColumn, metrics.horizontalAdvance(texts[1]) + kTextPadding);
        widestValue = std::max(widestValue, metrics.horizontalAdvance(texts[3]) + kTextPadding);
    }
    // Only the column and value cells widen. At a normal width of 87, a text needing 200 gets 200,
    // while one needing 300 stops at 3 * 87 = 261.
    for (auto [column, widest] : {std::pair{1, widestColumn}, std::pair{3, widestValue}})
        if (widths[column] < widest) widths[column] = std::min(widest, kWidenLimit * widths[column]);
    // The columns are inserted once; later calls only adjust their widths, so this can run again
    // after the rows change.
    if (grid->ColumnCount() == 0) {
        grid->InsertCriteriaColumns(widths);
        return;
    }
    for (int column = 0; column < widths.size(); ++column) grid->SetColumnWidth(column, widths[column]);
}

void CTableActionWindow::SetUpValueColumns(CValueGridListCtrl* grid, const QList<int>& edges,
                                           int lastEdgeOffset) {
    const QList<int> widths = WidthsFromEdges(edges, lastEdgeOffset, width());
    if (grid->ColumnCount() == 0) {
        grid->InsertValueColumns(widths);
        return;
    }
    for (int column = 0; column < widths.size(); ++column) grid->SetColumnWidth(column, widths[column]);
}

// ---- storing ----

QByteArray CTableActionWindow::RowRecords(const QList<const RowObjectList*>& rowLists) const {
    QByteArray records = tableText_.toUtf8();
    // The zero byte marks where the name ends, so its last characters cannot be taken for the
    // start of the first record.
    records.append('\0');
    for (const RowObjectList* rows : rowLists) {
        CCriteriaArray criteria;
        // RowsOf filters by type, so criteria rows and value rows each reach only their own record
        // writer.
        WriteCriteriaRecords(RowsOf<CCriteriaInfo>(*rows), criteria);
        records.append(criteria.GetData(), qsizetype(criteria.GetLength()));
        for (const CValueInfo* row : RowsOf<CValueInfo>(*rows)) {
            ValueRecord record;
            WriteValueRecord(*row, record);
            records.append(reinterpret_cast<const char*>(&record), qsizetype(sizeof record));
        }
    }
    return records;
}

void CTableActionWindow::RememberLoadedRows(const QList<const RowObjectList*>& rowLists) {
    storedRecords_ = RowRecords(rowLists);
}

// Not a mere query: on a difference the new state becomes the remembered one, so a second call
// without further edits returns false.
bool CTableActionWindow::RowsEdited(const QList<const RowObjectList*>& rowLists) {
    QByteArray records = RowRecords(rowLists);
    if (records == storedRecords_) return false;
    storedRecords_ = std::move(records);
    return true;
}

// False has two outcomes behind it. A name the catalog does not know leaves the stored tables
// untouched, while rows without any table name store an empty list.
bool CTableActionWindow::StoreTableList(const RowObjectList& rows) {
    QString name;
    GetFirstTableName(RowsOf<CColumnBaseInfo>(rows), name);
    const CTableInfo* table = name.isEmpty() ? nullptr : FindCurrentTable(name);
    if (!name.isEmpty() && table == nullptr) return false;
    CTextArray tables;
    if (table != nullptr) {
        name = table->GetQualifiedName();
        QuoteIdentifier(name);
        // The stored bytes stay as they were when the name did not change.
        CTextArray stored;
        specification_->GetTables(stored);
        // The first stored text is copied before the array is emptied; with nothing stored it
        // starts as an empty text.
        auto* text = new CText(stored.GetCount() > 0 ? *stored.GetAt(0) : CText());
        stored.DeleteAll();
        // UTF-8 is used only when the first conversion cannot represent the name.
        if (TextToString(*text) != name && !CStringToText(name, *text))
            CStringToText(name, *text, TextEncoding::Utf8);
        tables.Add(text);
    }
    specification_->SetTables(&tables);
    return table != nullptr;
}

// Removes separators, which are rows without a column name, at both ends only: separator, A,
// separator, B, separator becomes A, separator, B. A list of separators alone ends up empty.
void CTableActionWindow::TrimSeparatorRows(RowObjectList& rows, CGridListCtrl* grid) {
    const auto isSeparator = [](CRowObject* object) {
        const auto* row = dynamic_cast<CColumnBaseInfo*>(object);
        return row != nullptr && row->GetColumnName().isEmpty();
    };
    bool trimmed = false;
    while (!rows.isEmpty() && isSeparator(rows.first())) {
        delete rows.takeFirst();
        trimmed = true;
    }
    while (!rows.isEmpty() && isSeparator(rows.last())) {
        delete rows.takeLast();
        trimmed = true;
    }
    // Grid row i shows row object i: the grid must not keep showing the rows just deleted.
    if (trimmed && grid != nullptr) grid->ReloadRows();
}

// Replaces the stored criteria as a whole. Rows of other types in the list are left out.
void CTableActionWindow::StoreCriteria(const RowObjectList& rows) {
    CCriteriaArray records;
    WriteCriteriaRecords(RowsOf<CCriteriaInfo>(rows), records);
    specification_->SetCriteria(&records);
}

void CTableActionWindow::StoreValues(const RowObjectList& rows) {
    auto* insert = dynamic_cast<TInsertSpecification*>(specification_);
    if (insert == nullptr) return;
    CValueArray records;
    for (const CValueInfo* row : RowsOf<CValueInfo>(rows)) {
        ValueRecord record;
        WriteValueRecord(*row, record);
        records.Add(record);
    }
    insert->SetValues(&records);
}

void CTableActionWindow::RebuildColumnCatalog(const QList<const RowObjectList*>& rowLists,
                                              const QString& commonTable) {
    // This is a reference into the specification, so clearing and refilling it changes the
    // specification directly.
    CColumnInfoArray& catalog = specification_->ColumnInfo();
    catalog.RemoveAll();
    for (const RowObjectList* rows : rowLists) {
        for (const CColumnBaseInfo* row : RowsOf<CColumnBaseInfo>(*rows)) {
            // A common table, when given, stands in for the table of each row.
            const QString table = Unquoted(commonTable.isEmpty() ? row->GetQualifiedName() : commonTable);
            const QString column = Unquoted(row->GetColumnName());
            const CColumnInfo* found = FindCurrentColumn(table, column);
            // Rows dropped from a catalog without repeated table names carry no owner; the catalog entry
            // takes it from the data source, as reopening gives the rows their owner from it.
            const CTableInfo* owning = found != nullptr ? FindCurrentTable(table) : nullptr;
            // A column the data source does not know is still entered, under the table name at
            // hand and with type code -1.
            AddFieldValue(catalog, owning != nullptr ? owning->GetQualifiedName() : table, column,
                          found != nullptr ? found->GetTypeCode() : -1);
        }
    }
}

// ---- find and replace ----

int CTableActionWindow::CriteriaColumnOf(int32_t property) {
    switch (property) {
        case search_property::kConjunction:
            return CCriteriaGridListCtrl::kConjunction;
        case search_property::kOperator:
            return CCriteriaGridListCtrl::kOperator;
        case search_property::kValue:
            return CCriteriaGridListCtrl::kValue;
        case search_property::kIncludeIfEmpty:
            return CCriteriaGridListCtrl::kIncludeEmpty;
        case search_property::kQuoteValue:
            return CCriteriaGridListCtrl::kQuoteValue;
        default:
            return -1;
    }
}

int CTableActionWindow::ValueColumnOf(int32_t property) {
    switch (property) {
        case value_property::kValue:
            return CValueGridListCtrl::kValue;
        case value_property::kQuoteValue:
            return CValueGridListCtrl::kQuoteValue;
        default:
            return -1;
    }
}

void CTableActionWindow::SetFindStart(CActionMatch& match, int32_t property, const CGridListCtrl* grid,
                                      bool fromStart) {
    const int selected = grid->GetSelectedRow();
    // Matches count rows from 1 and the grid from 0, so selected row 4 starts the search at 5.
    // With no selection, or when starting over, it begins at 1.
    match.SetProperty(property, fromStart || selected < 0 ? 1 : selected + 1);
    match.SetMatch(0, 0);
}

void CTableActionWindow::ShowFoundCell(CGridListCtrl* grid, int column, const CActionMatch& match) {
    if (column >= 0) grid->SelectRow(match.GetRow() - 1, column);
}

bool CTableActionWindow::ReplaceFoundCell(CGridListCtrl* grid, int column, const CActionMatch& match,
                                          const QString& text) {
    // The change is announced only after the cell was really replaced.
    if (!ReplaceGridCell(grid, match.GetRow() - 1, column, text)) return false;
    NotifyActionChanged();
    return true;
}

// ---- layout ----

// The prompt and the table's name side by side.
QSize CTableActionWindow::minimumSizeHint() const {
    const int margin = IsLargeFontMode() ? 11 : 9;
    // Margin, prompt, a gap of 5, the name and 11 at the right: with a prompt of 60 and a name of
    // 40 this is 9 + 60 + 5 + 40 + 11 = 125. The height of 0 below leaves that to the base class.
    const int head = margin + promptLabel_->width() + 5 + tableLabel_->minimumSizeHint().width() + 11;
    return QSize(head, 0).expandedTo(CActionWindow::minimumSizeHint());
}

int CTableActionWindow::LayoutHead() {
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    promptLabel_->move(margin, margin);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 5;
    // bottom() below needs the same.
    const int left = promptLabel_->geometry().right() + 1 + 5;
    const int labelWidth = width() + (large ? 0 : 2) - left - 11;
    // In a window too narrow for the name the label keeps its earlier geometry, and the returned
    // bottom edge comes from that.
    if (labelWidth > 0) tableLabel_->setGeometry(left, margin, labelWidth, tableLabel_->sizeHint().height());
    return tableLabel_->geometry().bottom() + 1;
}

void CTableActionWindow::LayoutGridBelowHead(int gridId) {
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    // LayoutHead places the labels and gives their bottom edge, so it has to run before the grid
    // is placed. A bottom of 24 puts the grid at 24 - 2 + 11 = 33 in normal mode.
    const int top = LayoutHead() - (large ? 0 : 2) + 11;
    MoveDlgItem(this, gridId, margin, top, width() + (large ? 0 : 4) - 22,
                height() + (large ? 0 : 2) - top - 11);
}
