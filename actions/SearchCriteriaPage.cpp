/*
 * Shows the search's criteria as rows of a grid and writes them back when they have changed.
 * LoadSpecification turns the stored records into row objects that the page owns, and the grid
 * works on that same list through a plain pointer. A snapshot of the records, taken on load and
 * after each store, is what StoreSpecification and Unedited compare the rows with. Leaving the
 * page stores it, so a pending cell edit is ended first. The setters may run before the grid
 * exists, as their values are kept and handed over in CreateControls.
 */
#include "actions/SearchCriteriaPage.h"

#include "actions/EditorTextFields.h"
#include "actions/SearchActionWindow.h"
#include "actions/SearchJoinsPage.h"
#include "actions/TableActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/QueryPartRecords.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using ActionIds::IDD_SEARCH_CRITERIA;

// Picks the criteria out of the mixed row list in their order; rows of another type are skipped.
// The pointers still belong to the list passed in.
QList<CCriteriaInfo*> CriteriaOf(const RowObjectList& rows) {
    QList<CCriteriaInfo*> criteria;
    for (CRowObject* row : rows)
        if (auto* criterion = dynamic_cast<CCriteriaInfo*>(row)) criteria << criterion;
    return criteria;
}

}  // namespace

CCriteriaPage::CCriteriaPage(CSearchActionSheet* sheet)
    : CSearchActionPage(IDD_SEARCH_CRITERIA), sheet_(sheet) {}

// The grid is a child widget, so Qt deletes it only after this body and the page's members are
// gone. Its pointer to rows_ is cut first so that it cannot reach a dead list.
CCriteriaPage::~CCriteriaPage() {
    if (grid_ != nullptr) grid_->rowList = nullptr;
    qDeleteAll(rows_);
}

void CCriteriaPage::CreateControls() {
    const int margin = IsLargeFontMode() ? 11 : 9;
    label_ = new QLabel(QStringLiteral("Return rows matching these criteria:"), this);
    SetControlId(label_, kLabel);
    grid_ = new CSearchCriteriaListCtrl(this);
    SetControlId(grid_, kGrid);
    grid_->rowList = &rows_;
    grid_->SetSheet(sheet_);
    grid_->SetDataSourceName(dataSourceName_);
    grid_->actionItem = actionItem_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(5);
    layout->addWidget(label_);
    layout->addWidget(grid_, 1);
}

bool CCriteriaPage::OnInitDialog() {
    // The column widths are worked out from the sheet's width; without a sheet the page's own
    // width serves.
    CTableActionWindow::SetUpCriteriaColumns(grid_, rows_, sheet_ != nullptr ? sheet_->width() : width());
    grid_->ReloadRows();
    return true;
}

// A null specification only detaches the page: the rows stay, and later stores write nothing.
void CCriteriaPage::LoadSpecification(TSearchSpecification* specification) {
    specification_ = specification;
    if (specification == nullptr) return;
    // qDeleteAll frees the objects but leaves their pointers in the list, hence the clear.
    qDeleteAll(rows_);
    rows_.clear();
    CCriteriaArray records;
    specification->GetCriteria(records);
    QList<CColumnBaseInfo*> rows;
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        auto* row = new CCriteriaInfo;
        ReadCriteriaRecord(*records.ElementAt(index), *row);
        rows_ << row;
        rows << row;
    }
    ResolveColumnRows(specification, rows);
    if (grid_ != nullptr) grid_->ReloadRows();
    // The snapshot is made from the resolved rows, not from the records read, so that later
    // comparisons see only what changed after loading.
    CCriteriaArray loaded;
    WriteCriteriaRecords(CriteriaOf(rows_), loaded);
    stored_.Remember(loaded);
}

void CCriteriaPage::StoreSpecification() {
    // Brings text still in the cell editor into the rows; comparing before this would miss it.
    EndGridEditing();
    if (specification_ == nullptr) return;
    CCriteriaArray shown;
    WriteCriteriaRecords(CriteriaOf(rows_), shown);
    // Compared before trimming, so a page nobody changed keeps its separator rows as loaded.
    if (!stored_.Changed(shown)) return;
    CTableActionWindow::TrimSeparatorRows(rows_, grid_);
    // Written a second time because the first set still holds the separators that were just
    // trimmed.
    CCriteriaArray records;
    WriteCriteriaRecords(CriteriaOf(rows_), records);
    specification_->SetCriteria(&records);
    stored_.Remember(records);
    wroteQuery = true;
}

// An open cell editor counts as an edit, since its text has not reached the rows yet. Without a
// specification there is nothing to differ from.
bool CCriteriaPage::Unedited() const {
    if (specification_ == nullptr) return true;
    if (grid_ != nullptr && grid_->IsEditorActive()) return false;
    CCriteriaArray shown;
    WriteCriteriaRecords(CriteriaOf(rows_), shown);
    return stored_.Holds(shown);
}

void CCriteriaPage::CollectTables(QStringList& tables) const {
    for (const CCriteriaInfo* row : CriteriaOf(rows_)) {
        const QString name = row->GetQualifiedName();
        if (!name.isEmpty() && !StringListContainsNoCase(tables, name)) tables << name;
    }
}

void CCriteriaPage::SetDataSourceName(const QString& name) {
    dataSourceName_ = name;
    if (grid_ != nullptr) grid_->SetDataSourceName(name);
}

void CCriteriaPage::SetActionItem(IActionItem* item) {
    actionItem_ = item;
    if (grid_ != nullptr) grid_->actionItem = item;
}

void CCriteriaPage::EndGridEditing() {
    if (grid_ != nullptr) grid_->EndCellEdit(true);
}

void CCriteriaPage::EnableControls() {
    if (grid_ == nullptr) return;
    label_->setEnabled(editable != 0);
    grid_->setEnabled(editable != 0);
}

bool CCriteriaPage::OnSetActive() {
    if (!CSearchActionPage::OnSetActive()) return false;
    // Fills a grid that shows nothing although the page has rows; a grid with rows is left as it
    // is.
    if (!rows_.isEmpty() && grid_->RowCount() == 0) grid_->ReloadRows();
    return true;
}

bool CCriteriaPage::OnKillActive() {
    StoreSpecification();
    return CSearchActionPage::OnKillActive();
}

bool CCriteriaPage::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT& answer) {
    if (message != WM_DELETE_SELECTION) return false;
    // The walk goes on to the window, which forgets the data source once nothing is left.
    if (sheet_ != nullptr && sheet_->JoinsPage() != nullptr) sheet_->JoinsPage()->PruneUnusedTables();
    answer = 0;
    return true;
}

bool CCriteriaPage::GetFindContext(CActionMatch& match, bool fromStart) const {
    if (grid_ == nullptr) {
        // Without a grid the search starts at the first criteria property, at row 0 and position
        // 0.
        match.SetProperty(search_property::kConjunction, 1);
        match.SetMatch(0, 0);
        return true;
    }
    CTableActionWindow::SetFindStart(match, search_property::kConjunction, grid_, fromStart);
    return true;
}

void CCriteriaPage::ShowFoundText(const CActionMatch& match) {
    if (grid_ != nullptr)
        CTableActionWindow::ShowFoundCell(grid_, CTableActionWindow::CriteriaColumnOf(match.GetPropertyId()),
                                          match);
}

bool CCriteriaPage::ReplaceFoundText(const CActionMatch& match, const QString& wholeText) {
    const int column = CTableActionWindow::CriteriaColumnOf(match.GetPropertyId());
    // Rows in a match count from 1 and grid rows from 0: match row 3 is grid row 2. The action is
    // marked changed only when the cell was replaced.
    if (!ReplaceGridCell(grid_, match.GetRow() - 1, column, wholeText)) return false;
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    return true;
}
