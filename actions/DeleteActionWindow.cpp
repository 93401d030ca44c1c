/*
 * Edits the table and the criteria rows of a delete specification in one grid. Loading reads the
 * specification into row objects that the window owns and the grid merely points to, then
 * remembers them as the loaded state. Saving compares the rows with that state and stores them
 * only when they differ. Find and replace turn a property id into a grid column before they touch
 * a cell.
 */
#include "actions/DeleteActionWindow.h"

#include "actions/ActionItem.h"
#include "controls/CriteriaGridListCtrl.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

namespace {

constexpr ResourceId kDeleteForm = 170;
const char kDeletePrompt[] = "Delete rows matching these criteria from table:";

}  // namespace

CDeleteActionWindow::CDeleteActionWindow(QWidget* parent)
    : CTableActionWindow(kDeleteForm, QString::fromLatin1(kDeletePrompt), parent),
      grid_(new CCriteriaGridListCtrl(this)) {
    SetControlId(grid_, kCriteriaGrid);
    grid_->rowList = &rows_;
}

CDeleteActionWindow::~CDeleteActionWindow() {
    // The grid is a child widget and is destroyed by the QWidget base destructor, after this body
    // and after rows_ itself, so its pointer to the list is cut before the rows go.
    if (grid_) grid_->rowList = nullptr;
    DeleteRows(rows_);
}

QList<CGridListCtrl*> CDeleteActionWindow::Grids() const {
    if (!grid_) return {};
    return {grid_.data()};
}

QString CDeleteActionWindow::GridTableName() const {
    return grid_ ? grid_->GetTableName() : QString();
}

void CDeleteActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({461, 136}, {kUnset, kUnset}, {461, 250});
    CActionWindow::OnInitialUpdate();
}

void CDeleteActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    if (!GetActionItem() || !LoadSpecification() || !grid_) return;
    LoadRows(false);
    grid_->actionItem = GetActionItem();
}

void CDeleteActionWindow::RefreshFromAction() {
    if (!specification_ || !grid_) return;
    // The grid is cleared before the row objects behind it are deleted; LoadRows then fills both
    // again, this time with the action's table.
    grid_->clear();
    DeleteRows(rows_);
    LoadRows(true);
}

void CDeleteActionWindow::LoadRows(bool tablesFromAction) {
    if (!grid_) return;
    const QString table = LoadTableName();
    ReadCriteria(rows_, table, tablesFromAction);
    ResolveRows(specification_, rows_);
    SetUpCriteriaColumns(grid_, rows_);
    grid_->ReloadRows();
    RememberLoadedRows({&rows_});
}

int32_t CDeleteActionWindow::SaveAction() {
    if (!specification_ || !grid_) return 0;
    // Ends a cell edit still in progress before the comparison, which would otherwise miss text
    // that has not reached rows_ yet.
    grid_->EndCellEdit(true);
    if (!RowsEdited({&rows_})) return 0;
    const bool found = StoreTableList(rows_);
    TrimSeparatorRows(rows_, grid_);
    StoreCriteria(rows_);
    if (found) RebuildColumnCatalog({&rows_});
    // The stored rows become the new reference, so a second save without further edits returns at
    // the RowsEdited check.
    RememberLoadedRows({&rows_});
    return 0;
}

bool CDeleteActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    if (!grid_) return false;
    SetFindStart(match, search_property::kConjunction, grid_, fromStart);
    return true;
}

void CDeleteActionWindow::ShowFoundText(const CActionMatch& match) {
    if (grid_) ShowFoundCell(grid_, CriteriaColumnOf(match.GetPropertyId()), match);
}

// The grid shows the criteria; the row limits the action stores have no field here.
bool CDeleteActionWindow::ShowsFoundText(const CActionMatch& match) const {
    return CriteriaColumnOf(match.GetPropertyId()) >= 0;
}

bool CDeleteActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& /*replacement*/) {
    return ReplaceFoundCell(grid_, CriteriaColumnOf(match.GetPropertyId()), match, wholeText);
}

void CDeleteActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayOut();
}

void CDeleteActionWindow::LayOut() {
    if (!grid_) return;
    LayoutGridBelowHead(kCriteriaGrid);
}
