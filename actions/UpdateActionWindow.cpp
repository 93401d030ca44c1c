/*
 * Edits an update's table, criteria and new values in two grids, each working on a row list that
 * the window owns. Loading reads the specification into the lists, resolves them, fills the grids
 * and remembers the records as a baseline. Saving first ends open cell edits, then compares the
 * rows with that baseline, and only if they differ writes the table list, criteria, values and
 * column catalog. Find and replace choose the grid by the property of the match. Grid pointers are
 * checked in most entry points because the grids can be destroyed before the window is.
 */
#include "actions/UpdateActionWindow.h"

#include "actions/ActionItem.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/ValueGridListCtrl.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QLabel>

namespace {

constexpr ResourceId kUpdateForm = 173;
const char kUpdatePrompt[] = "Update the table:";
const char kCriteriaPrompt[] = "Select rows matching these criteria:";
const char kValuesPrompt[] = "Update them with these values:";
const QList<int> kUpdateValueEdges = {187, 365, 436};
constexpr int kUpdateLastEdgeOffset = 9;

// A row of another type becomes a null entry, so the result has the length and order of the rows.
QList<CColumnBaseInfo*> ColumnRows(const RowObjectList& rows) {
    QList<CColumnBaseInfo*> typed;
    for (CRowObject* row : rows) typed << dynamic_cast<CColumnBaseInfo*>(row);
    return typed;
}

}  // namespace

CUpdateActionWindow::CUpdateActionWindow(QWidget* parent)
    : CTableActionWindow(kUpdateForm, QString::fromLatin1(kUpdatePrompt), parent),
      valueGrid_(new CValueGridListCtrl(this)),
      criteriaGrid_(new CCriteriaGridListCtrl(this)),
      criteriaLabel_(new QLabel(QString::fromLatin1(kCriteriaPrompt), this)),
      valuesLabel_(new QLabel(QString::fromLatin1(kValuesPrompt), this)) {
    SetControlId(valueGrid_, kValueGrid);
    SetControlId(criteriaGrid_, kCriteriaGrid);
    SetControlId(criteriaLabel_, kCriteriaLabel);
    SetControlId(valuesLabel_, kValuesLabel);
    // LayOut only moves the labels and computes the grids' tops from their heights, so they need
    // their size beforehand.
    for (QLabel* label : {criteriaLabel_, valuesLabel_}) label->resize(label->sizeHint());
    valueGrid_->rowList = &valueRows_;
    criteriaGrid_->rowList = &criteriaRows_;
    // Clicking into one grid ends the editing in the other, storing its text.
    criteriaGrid_->viewport()->installEventFilter(this);
    valueGrid_->viewport()->installEventFilter(this);
}

// The grids are child widgets, which Qt deletes after this body and after the row lists are gone.
// Their pointers to the lists are cleared first, so that no grid reaches deleted rows in between.
CUpdateActionWindow::~CUpdateActionWindow() {
    if (valueGrid_) valueGrid_->rowList = nullptr;
    if (criteriaGrid_) criteriaGrid_->rowList = nullptr;
    DeleteRows(valueRows_);
    DeleteRows(criteriaRows_);
}

QList<CGridListCtrl*> CUpdateActionWindow::Grids() const {
    QList<CGridListCtrl*> grids;
    if (criteriaGrid_) grids << criteriaGrid_.data();
    if (valueGrid_) grids << valueGrid_.data();
    return grids;
}

// The values' table wins; the criteria grid is asked only when the value grid is gone or names no
// table.
QString CUpdateActionWindow::GridTableName() const {
    const QString values = valueGrid_ ? valueGrid_->GetTableName() : QString();
    if (!values.isEmpty() || !criteriaGrid_) return values;
    return criteriaGrid_->GetTableName();
}

QList<QWidget*> CUpdateActionWindow::Labels() const {
    return {tableLabel_, criteriaLabel_, valuesLabel_};
}

void CUpdateActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({461, 265}, {kUnset, kUnset}, {461, 370});
    CActionWindow::OnInitialUpdate();
}

void CUpdateActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    if (!GetActionItem() || !LoadSpecification() || !criteriaGrid_ || !valueGrid_) return;
    LoadRows();
    criteriaGrid_->actionItem = GetActionItem();
    valueGrid_->actionItem = GetActionItem();
}

void CUpdateActionWindow::LoadRows() {
    if (!criteriaGrid_ || !valueGrid_) return;
    const QString table = LoadTableName();
    ReadCriteria(criteriaRows_, table);
    ResolveRows(specification_, criteriaRows_);
    ReadValues(valueRows_, table);
    ResolveRows(specification_, valueRows_);
    // The criteria columns are widened to the rows' texts, so the rows must be read by now. The
    // value columns use fixed edges.
    SetUpCriteriaColumns(criteriaGrid_, criteriaRows_);
    SetUpValueColumns(valueGrid_, kUpdateValueEdges, kUpdateLastEdgeOffset);
    criteriaGrid_->ReloadRows();
    valueGrid_->ReloadRows();
    RememberLoadedRows({&criteriaRows_, &valueRows_});
}

int32_t CUpdateActionWindow::SaveAction() {
    if (!specification_ || !criteriaGrid_ || !valueGrid_) return 0;
    // Text still being typed must reach the rows before they are compared, or the save would miss
    // it.
    EndCellEdits();
    if (!RowsEdited({&criteriaRows_, &valueRows_})) return 0;
    QString table;
    GetFirstTableName(ColumnRows(valueRows_), table);
    // The table comes from the values if one of them names a table. With no value rows and
    // criteria on "orders", the name stays empty and the criteria rows supply the table.
    const bool found = StoreTableList(table.isEmpty() ? criteriaRows_ : valueRows_);
    // Trimmed before storing, so that separators at either end do not reach the specification.
    TrimSeparatorRows(criteriaRows_, criteriaGrid_);
    StoreCriteria(criteriaRows_);
    StoreValues(valueRows_);
    // The catalog takes its types from the current data source, so the stored one stays when the
    // table was not found there.
    if (found) RebuildColumnCatalog({&criteriaRows_, &valueRows_});
    // RowsEdited remembered the rows before trimming. With a trailing separator removed since, the
    // next save would otherwise see a difference and store again.
    RememberLoadedRows({&criteriaRows_, &valueRows_});
    return 0;
}

bool CUpdateActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    if (!criteriaGrid_ || !valueGrid_) return false;
    if (fromStart || QApplication::focusWidget() == criteriaGrid_)
        SetFindStart(match, search_property::kConjunction, criteriaGrid_, fromStart);
    else
        SetFindStart(match, value_property::kValue, valueGrid_, fromStart);
    return true;
}

void CUpdateActionWindow::ShowFoundText(const CActionMatch& match) {
    if (!criteriaGrid_ || !valueGrid_) return;
    const int32_t property = match.GetPropertyId();
    // A property that is not a grid's own gives column -1, so both calls are made without choosing
    // a grid here.
    ShowFoundCell(criteriaGrid_, CriteriaColumnOf(property), match);
    ShowFoundCell(valueGrid_, ValueColumnOf(property), match);
}

// The grids show the criteria and the values; the row limits the action stores have no field here.
bool CUpdateActionWindow::ShowsFoundText(const CActionMatch& match) const {
    const int32_t propertyId = match.GetPropertyId();
    return CriteriaColumnOf(propertyId) >= 0 || ValueColumnOf(propertyId) >= 0;
}

// The cell is given the whole new text, so the replacement alone is not needed. Whatever is not a
// criteria property goes to the value grid.
bool CUpdateActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& /*replacement*/) {
    const int32_t property = match.GetPropertyId();
    if (CriteriaColumnOf(property) >= 0)
        return ReplaceFoundCell(criteriaGrid_, CriteriaColumnOf(property), match, wholeText);
    return ReplaceFoundCell(valueGrid_, ValueColumnOf(property), match, wholeText);
}

// Mouse presses in a scrolling widget arrive at its viewport, hence the comparison with viewports.
// The press is passed on, so it still acts on the grid clicked.
bool CUpdateActionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && criteriaGrid_ && valueGrid_) {
        if (watched == criteriaGrid_->viewport()) valueGrid_->EndCellEdit(true);
        if (watched == valueGrid_->viewport()) criteriaGrid_->EndCellEdit(true);
    }
    return CTableActionWindow::eventFilter(watched, event);
}

void CUpdateActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayOut();
}

void CUpdateActionWindow::LayOut() {
    if (!criteriaGrid_ || !valueGrid_) return;
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int extra = large ? 0 : 2;
    const int headBottom = LayoutHead();
    criteriaLabel_->move(margin, headBottom + 15);
    const int criteriaTop = criteriaLabel_->geometry().bottom() + 1 + 5;
    // Leaves the margin on both sides: width - 18 normally, width - 22 with large fonts.
    const int gridWidth = width() + 2 * extra - 22;
    // Halves what remains after the second label and the gaps. With normal fonts, height 301 and
    // criteriaTop 70, each grid gets (301 + 2 - 70 - 51) / 2 = 91. A label 15 high then starts at
    // 181 and the value grid at 201, ending at 292, 9 above the bottom.
    const int gridHeight = (height() + extra - criteriaTop - 51) / 2;
    if (!MoveDlgItem(this, kCriteriaGrid, margin, criteriaTop, gridWidth, gridHeight)) return;
    // QRect's bottom() is one less than the real edge, hence the + 1.
    valuesLabel_->move(margin, criteriaGrid_->geometry().bottom() + 1 + 20);
    MoveDlgItem(this, kValueGrid, margin, valuesLabel_->geometry().bottom() + 1 + 5, gridWidth, gridHeight);
}
