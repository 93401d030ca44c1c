/*
 * Edits the values an Insert action writes into a table, one grid row for each value. LoadRows
 * reads the values into a row list owned by the window, and the grid works on that same list
 * through a pointer. SaveAction ends an open cell edit, stores tables and values only if the rows
 * were edited, and then rebuilds the column catalog. Find and replace work on the grid's cells by
 * way of the match's property.
 */
#include "actions/InsertActionWindow.h"

#include "actions/ActionItem.h"
#include "controls/QueryPartInfo.h"
#include "controls/ValueGridListCtrl.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

namespace {

constexpr ResourceId kInsertForm = 172;
const char kInsertPrompt[] = "Insert the following rows into the table:";
// The value grid's column edges after the first; the last one follows the window in large-font mode.
const QList<int> kInsertValueEdges = {139, 269, 340};
constexpr int kInsertLastEdgeOffset = 9;

}  // namespace

CInsertActionWindow::CInsertActionWindow(QWidget* parent)
    : CTableActionWindow(kInsertForm, QString::fromLatin1(kInsertPrompt), parent),
      grid_(new CValueGridListCtrl(this)) {
    SetControlId(grid_, kValueGrid);
    // The grid gets a pointer to the window's list, not a list of its own, so both see the same
    // rows.
    grid_->rowList = &rows_;
}

CInsertActionWindow::~CInsertActionWindow() {
    // The grid is a child widget and is destroyed only after this destructor's body and the row
    // list. Its pointer is cleared first, so that it cannot reach deleted rows.
    if (grid_) grid_->rowList = nullptr;
    DeleteRows(rows_);
}

QList<CGridListCtrl*> CInsertActionWindow::Grids() const {
    if (!grid_) return {};
    return {grid_.data()};
}

QString CInsertActionWindow::GridTableName() const {
    return grid_ ? grid_->GetTableName() : QString();
}

void CInsertActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({365, 136}, {kUnset, kUnset}, {365, 250});
    CActionWindow::OnInitialUpdate();
    SetUpColumns();
}

void CInsertActionWindow::SetUpColumns() {
    if (grid_) SetUpValueColumns(grid_, kInsertValueEdges, kInsertLastEdgeOffset);
}

void CInsertActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    if (!GetActionItem() || !LoadSpecification() || !grid_) return;
    LoadRows();
    grid_->actionItem = GetActionItem();
}

void CInsertActionWindow::LoadRows() {
    if (!grid_) return;
    // The table name is needed to read the values, and the rows are resolved before the grid shows
    // them.
    const QString table = LoadTableName();
    ReadValues(rows_, table);
    ResolveRows(specification_, rows_);
    SetUpColumns();
    grid_->ReloadRows();
    // Remembered last, so that the changes made by resolving the rows do not count as edits in
    // SaveAction.
    RememberLoadedRows({&rows_});
}

int32_t CInsertActionWindow::SaveAction() {
    if (!specification_ || !grid_) return 0;
    // Must come before the test for edits, or a value still being typed would be missed.
    grid_->EndCellEdit(true);
    if (!RowsEdited({&rows_})) return 0;
    // The values are stored whatever the result; only the rebuilding of the catalog depends on it.
    const bool found = StoreTableList(rows_);
    StoreValues(rows_);
    if (!found) return 0;
    QString table;
    QList<CColumnBaseInfo*> rows;
    for (CRowObject* row : rows_) rows << dynamic_cast<CColumnBaseInfo*>(row);
    GetFirstTableName(rows, table);
    RebuildColumnCatalog({&rows_}, table);
    return 0;
}

bool CInsertActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    if (!grid_) return false;
    SetFindStart(match, value_property::kValue, grid_, fromStart);
    return true;
}

void CInsertActionWindow::ShowFoundText(const CActionMatch& match) {
    if (grid_) ShowFoundCell(grid_, ValueColumnOf(match.GetPropertyId()), match);
}

// The grid shows the values; the criteria and row limits the action stores have no field here.
bool CInsertActionWindow::ShowsFoundText(const CActionMatch& match) const {
    // A negative column means that the property has no column in the grid.
    return ValueColumnOf(match.GetPropertyId()) >= 0;
}

bool CInsertActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& /*replacement*/) {
    // The cell takes the whole text, unlike an edit field, where only the selection is replaced.
    return ReplaceFoundCell(grid_, ValueColumnOf(match.GetPropertyId()), match, wholeText);
}

void CInsertActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayOut();
}

void CInsertActionWindow::LayOut() {
    if (!grid_) return;
    LayoutGridBelowHead(kValueGrid);
}
