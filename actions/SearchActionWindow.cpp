/*
 * Edits a search action on a sheet of four pages inside an action window. The window loads the
 * specification into the pages and has them store into it; what it derives, such as the table
 * list, the column catalog and the column references, is mostly read back from the specification,
 * so the pages must store first. Pages raise a flag when they write query records, and only then
 * are joins checked and tables rebuilt. The window also keeps the last checked results text and
 * column names, so an unchanged action is not checked again. Find and replace are routed to the
 * page that shows the property.
 */
#include "actions/SearchActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionSheetKeys.h"
#include "actions/EditorTextFields.h"
#include "actions/SearchCriteriaPage.h"
#include "actions/SearchJoinsPage.h"
#include "actions/SearchResultsPage.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDragList.h"
#include "model/SearchEngine.h"
#include "model/TagIterator.h"
#include "model/specs/SearchSpecification.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <cstring>

namespace {

const char kSearchCaption[] = "Search";
// How far the frame grows for the group criteria.
constexpr int kGroupCriteriaHeight = 89;
constexpr int kGroupCriteriaHeightLarge = 110;

// A name may fill all 128 bytes without a terminating zero, so the length is bounded by the size
// of the field.
QString Field(const char (&field)[128]) {
    return DecodeModelText(field, qsizetype(strnlen(field, sizeof field)));
}

// The NAME of the @COLUMN tag the iterator stands on (NAME=... or the first attribute).
bool ColumnTagName(const CTagIterator& tags, CText& name) {
    return tags.GetAttribute("NAME", 1, name);
}

bool SameName(const CText& a, const CText& b) {
    return TextToString(a).compare(TextToString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- the sheet ----

CSearchActionSheet::CSearchActionSheet(QWidget* parent)
    : PropertySheet(QString::fromLatin1(kSearchCaption), parent, false),
      selectionPage_(std::make_unique<CSelectionPage>()),
      criteriaPage_(std::make_unique<CCriteriaPage>(this)),
      resultsPage_(std::make_unique<CResultsPage>(this)),
      joinsPage_(std::make_unique<CSearchJoinsPage>(this)) {
    // The Widget flag embeds the sheet in its parent instead of making it a window of its own.
    setWindowFlags(Qt::Widget);
    selectionPage_->SetSheet(this);
    // Pages are added in the order of Pages(), because ActivatePage uses a page's position in that
    // list as its tab index.
    for (CSearchActionPage* page : Pages()) AddPage(page);
    CSheetKeyFilter::Install(TabControl());
    // The state is asked of the parent windows, so the request is posted and handled only after
    // construction, from the message loop.
    PostWindowMessage(this, WM_APPLY_EDITABLE_STATE);
}

CSearchActionSheet::~CSearchActionSheet() {
    // The pages are the sheet's members: handed back before they go, the active one last, so that no
    // other page is shown (and made) while the sheet is being destroyed.
    PropertyPage* active = GetActivePage();
    for (CSearchActionPage* page : Pages())
        if (page != active) RemovePage(page);
    RemoveAllPages();
}

QList<CSearchActionPage*> CSearchActionSheet::Pages() const {
    return {selectionPage_.get(), criteriaPage_.get(), resultsPage_.get(), joinsPage_.get()};
}

bool CSearchActionSheet::ActivatePage(CSearchActionPage* page) {
    // A page that is not in the list gives index -1 and the answer false; a page already in front
    // counts as success without being activated again.
    const int index = Pages().indexOf(page);
    return index >= 0 && (GetActiveIndex() == index || SetActivePage(index));
}

void CSearchActionSheet::LoadSpecification(TSearchSpecification* specification) {
    selectionPage_->LoadSpecification(specification);
    criteriaPage_->LoadSpecification(specification);
    resultsPage_->LoadSpecification(specification);
    joinsPage_->LoadSpecification(specification);
}

void CSearchActionSheet::RefreshTables(TSearchSpecification* specification) {
    // One edited page keeps all three from reloading, since loading would replace edits not yet
    // stored. The results page is left out of both the test and the reload.
    if (!selectionPage_->Unedited() || !criteriaPage_->Unedited() || !joinsPage_->Unedited()) return;
    selectionPage_->LoadSpecification(specification);
    criteriaPage_->LoadSpecification(specification);
    joinsPage_->LoadSpecification(specification);
}

void CSearchActionSheet::StoreSpecification() {
    selectionPage_->StoreSpecification();
    criteriaPage_->StoreSpecification();
    resultsPage_->StoreSpecification();
    joinsPage_->StoreSpecification();
}

bool CSearchActionSheet::TakeWroteQuery() {
    bool wrote = false;
    // The loop runs through every page even after a set flag is found, so that all flags are
    // cleared; a second call right after returns false.
    for (CSearchActionPage* page : Pages()) {
        wrote = wrote || page->wroteQuery;
        page->wroteQuery = false;
    }
    return wrote;
}

void CSearchActionSheet::CollectColumnTables(QStringList& tables) const {
    selectionPage_->CollectTables(tables);
    criteriaPage_->CollectTables(tables);
}

void CSearchActionSheet::CollectTables(QStringList& tables) const {
    CollectColumnTables(tables);
    joinsPage_->CollectTables(tables);
}

// Custom columns and criteria count too: this is true only when both the select list and the
// criteria are empty.
bool CSearchActionSheet::HasNoColumns() const {
    return !HasSelectedColumns() && criteriaPage_->HasNoCriteria();
}

int32_t CSearchActionSheet::SelectType() const {
    return selectionPage_->GetSelectType();
}

bool CSearchActionSheet::HasSelectedColumns() const {
    return !selectionPage_->IsSelectListEmpty();
}

void CSearchActionSheet::SetDataSourceName(const QString& name) {
    selectionPage_->SetDataSourceName(name);
    criteriaPage_->SetDataSourceName(name);
    joinsPage_->SetDataSourceName(name);
}

void CSearchActionSheet::SetActionItem(IActionItem* item) {
    selectionPage_->SetActionItem(item);
    criteriaPage_->SetActionItem(item);
    joinsPage_->SetActionItem(item);
}

void CSearchActionSheet::EndGridEditing() {
    selectionPage_->EndGridEditing();
    criteriaPage_->EndGridEditing();
}

void CSearchActionSheet::ApplyEditableState() {
    const int32_t editable = SendToParents(this, WM_QUERY_EDITABLE, 1, 0) != 0 ? 1 : 0;
    // The flag is written to all pages before any controls are touched. A page not created yet has
    // no controls to enable and follows the flag when it becomes active.
    for (CSearchActionPage* page : Pages()) page->editable = editable;
    for (CSearchActionPage* page : Pages())
        if (page->IsCreated()) page->EnableControls();
}

void CSearchActionSheet::RelayoutPages() {
    // Until the window's initial update sets ready, resizes leave the tab control alone.
    if (ready == 0 || TabControl() == nullptr) return;
    TabControl()->setGeometry(rect());
}

bool CSearchActionSheet::AcceptDroppedTables(const CDataSourceDragList* payload) {
    // Each drop carries a payload of its own, which the Joins page trims of the tables it refuses.
    auto* ownPayload = const_cast<CDataSourceDragList*>(payload);
    if (!joinsPage_->AcceptDroppedTables(ownPayload)) return false;
    // The data source is taken over only after the Joins page has accepted the drop, so a refused
    // drop leaves the name unchanged.
    if (const CDSPref* source = payload->GetDataSource()) SetDataSourceName(source->Name);
    return true;
}

void CSearchActionSheet::ActivateJoinsPageIfPending() {
    // Joins are proposed only when tables are waiting and the Joins page could be brought to the
    // front; otherwise nothing happens.
    if (!joinsPage_->HasPendingTables() || !ActivatePage(joinsPage_.get())) return;
    joinsPage_->ProposePendingJoins();
}

void CSearchActionSheet::PruneUnusedTables() {
    joinsPage_->PruneUnusedTables();
}

bool CSearchActionSheet::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                         LRESULT& answer) {
    switch (message) {
        case WM_SHEET_RELAYOUT:
            RelayoutPages();
            break;
        case WM_APPLY_EDITABLE_STATE:
            ApplyEditableState();
            break;
        default:
            return false;
    }
    answer = 0;
    return true;
}

void CSearchActionSheet::resizeEvent(QResizeEvent* event) {
    PropertySheet::resizeEvent(event);
    RelayoutPages();
}

void CSearchActionSheet::mouseReleaseEvent(QMouseEvent* event) {
    // A right click released on the sheet opens the menu of the action window around it; the base
    // class still gets the event afterwards.
    if (event->button() == Qt::RightButton) {
        if (auto* window = dynamic_cast<CActionWindow*>(FindParentActionWindow(parentWidget())))
            window->ShowContextMenu(event->globalPosition().toPoint());
    }
    PropertySheet::mouseReleaseEvent(event);
}

// ---- the window ----

CSearchActionWindow::CSearchActionWindow(QWidget* parent)
    : CActionWindow(ActionIds::IDD_SEARCH_FORM, parent), sheet_(new CSearchActionSheet(this)) {
    sheet_->show();
}

CSearchActionWindow::~CSearchActionWindow() = default;

void CSearchActionWindow::OnInitialUpdate() {
    // ready is set before the base update, so that a resize during that update already reaches the
    // tab control.
    if (sheet_) sheet_->ready = 1;
    CActionWindow::OnInitialUpdate();
    SetFrameTrackSizes({311, 215}, {kUnset, kUnset}, {467, 290});
    RefreshTitle();
    if (sheet_) {
        sheet_->show();
        sheet_->RelayoutPages();
    }
}

void CSearchActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    const int top = IsLargeFontMode() ? 6 : 5;
    // With the small font, a window of 400 by 300 gives the sheet 396 by 293 at (2, 5), which
    // leaves two pixels at the left, right and bottom.
    if (sheet_) sheet_->setGeometry(2, top, width() - 4, height() - top - 2);
}

void CSearchActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    // Cell editing in the grids ends when the view loses activation.
    if (!activate && sheet_) sheet_->EndGridEditing();
}

void CSearchActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    auto* specification = action ? dynamic_cast<TSearchSpecification*>(action->GetSpecification()) : nullptr;
    if (specification == nullptr) return;
    specification_ = specification;
    if (!sheet_) return;
    sheet_->SetActionItem(action);
    sheet_->LoadSpecification(specification);
    // Called for its side effect: it records the loaded results text and columns as already
    // checked, so that SaveAction complains only about later changes. It needs specification_ to
    // be set.
    ReferencesChangedSinceChecked();
}

void CSearchActionWindow::RefreshTables() {
    if (specification_ != nullptr && sheet_) sheet_->RefreshTables(specification_);
}

void CSearchActionWindow::StorePages() {
    if (specification_ != nullptr && sheet_) sheet_->StoreSpecification();
}

int32_t CSearchActionWindow::SaveAction() {
    if (specification_ == nullptr || !sheet_) return 0;
    // Storing comes first, because the steps below read the specification and the flags that the
    // pages set while storing.
    sheet_->StoreSpecification();
    // The tables and the catalog follow the query's records; unedited records keep them as stored, and are
    // not checked again: closing an untouched action says nothing.
    if (sheet_->TakeWroteQuery()) {
        // The joins are checked before the tables are collected, as the Joins page supplies some
        // of those tables.
        sheet_->JoinsPage()->CheckJoins();
        StoreTablesAndCatalog();
    }
    // This does not depend on the query flag: a change to the results text alone can add a
    // reference to an unknown column.
    if (ReferencesChangedSinceChecked()) CheckResultsColumnReferences(checkedHtml_);
    return 0;
}

bool CSearchActionWindow::ReferencesChangedSinceChecked() {
    CText html;
    specification_->GetResultsHtml(html);
    QString htmlText = TextToString(html);
    QStringList columns = CollectColumnReferences();
    // Both parts must be unchanged for false. On a change the new state is remembered at once, so
    // the same unknown reference is reported once and not at each save.
    if (htmlText == checkedHtml_ && columns == checkedColumns_) return false;
    checkedHtml_ = std::move(htmlText);
    checkedColumns_ = std::move(columns);
    return true;
}

void CSearchActionWindow::StoreTablesAndCatalog() {
    QStringList names;
    sheet_->CollectTables(names);
    CTextArray stored;
    specification_->GetTables(stored);
    CTextArray tables;
    int looked = 0;
    bool allFound = true;
    QStringList kept;
    // Suppose the pages name "emp" and "dbo.emp" and both resolve to one table: looked becomes 2,
    // both get the same qualified name, and the second is skipped, leaving one entry. An unknown
    // name is kept as written but clears allFound, which blocks both the table list and the
    // catalog from being replaced.
    for (const QString& each : names) {
        if (each.isEmpty()) continue;
        ++looked;
        QString name = each;
        if (const CTableInfo* table = FindCurrentTable(name)) {
            name = table->GetQualifiedName();
            QuoteIdentifier(name);
        } else {
            allFound = false;
        }
        // The pages may name one table with and without its owner.
        if (StringListContainsNoCase(kept, name)) continue;
        kept << name;
        // A name stored before keeps its bytes.
        const uint32_t index = tables.GetCount();
        // The old name is looked up by position in the new list, so skipped empty and repeated
        // names do not shift the pairing. Past the end of the stored list, an empty text stands
        // in.
        const CText* before = index < stored.GetCount() ? stored.GetAt(index) : nullptr;
        tables.Add(new CText(KeptText(name, before != nullptr ? *before : CText())));
    }
    // The pointers into the stored list were used only inside the loop, so its texts can be
    // deleted now. With no names at all, looked is 0 and allFound is still true, so HasNoColumns
    // decides whether the empty list is stored.
    stored.DeleteAll();
    // A table no catalog here knows leaves the list as stored, and so do rows naming no table (custom
    // columns only); an action without any column left is freed from its tables.
    if (allFound && (looked > 0 || sheet_->HasNoColumns()))
        specification_->SetTables(&tables);
    else
        tables.DeleteAll();
    // The catalog is only rebuilt from a data source that knows every table: a missing table's columns
    // would be stored as custom columns.
    if (looked > 0 && allFound) RebuildColumnCatalog();
}

void CSearchActionWindow::RebuildColumnCatalog() {
    // This is a reference to the specification's own array, so clearing and adding change it
    // directly. The records read below are the stored ones, which is why the pages must have
    // stored before this runs.
    CColumnInfoArray& catalog = specification_->ColumnInfo();
    catalog.RemoveAll();
    // A column the data source has is entered under its table's qualified name: columns of a catalog
    // without repeated table names carry no owner, and one table must not be entered twice.
    const auto add = [&catalog](const QString& table, const QString& column) {
        // A column the data source does not have keeps the table name it came with and gets the
        // type code -1.
        const CColumnInfo* found = FindCurrentColumn(table, column);
        const CTableInfo* owning = found != nullptr ? FindCurrentTable(table) : nullptr;
        AddFieldValue(catalog, owning != nullptr ? owning->GetQualifiedName() : table, column,
                      found != nullptr ? found->GetTypeCode() : -1);
    };
    CJoinCriteriaArray joins;
    specification_->GetJoins(joins);
    for (uint32_t index = 0; index < joins.GetCount(); ++index) {
        const JoinRecord& join = *joins.ElementAt(index);
        // Both sides of a join are entered, since either column may appear nowhere else in the
        // query.
        add(Unquoted(Field(join.leftTable)), Unquoted(Field(join.leftColumn)));
        add(Unquoted(Field(join.rightTable)), Unquoted(Field(join.rightColumn)));
    }
    CSearchColumnArray selected;
    specification_->GetSelectColumns(selected);
    for (uint32_t index = 0; index < selected.GetCount(); ++index) {
        const SelectColumnRecord& record = *selected.ElementAt(index);
        QString column = Unquoted(Field(record.column));
        QString table = Unquoted(Field(record.table));
        // A select record without a table may hold a summary expression, from which column and
        // table are taken before the entry is added.
        if (table.isEmpty()) SplitSummaryColumn(column, table);
        add(table, column);
    }
    CCriteriaArray criteria;
    specification_->GetCriteria(criteria);
    for (uint32_t index = 0; index < criteria.GetCount(); ++index) {
        const CriterionRecord& record = *criteria.ElementAt(index);
        add(Unquoted(Field(record.table)), Unquoted(Field(record.column)));
    }
}

void CSearchActionWindow::SplitSummaryColumn(QString& column, QString& table) {
    QString owner, function;
    CSelectionPage::SplitSummaryColumn(table, owner, column, function);
    // The owner is put in front only when a function was found: owner "dbo" and table "emp" give
    // "dbo.emp". Without a function or an owner the table stays as the split left it.
    if (!function.isEmpty() && !owner.isEmpty()) table = owner + QLatin1Char('.') + table;
}

QStringList CSearchActionWindow::CollectColumnReferences() const {
    QStringList names;
    if (specification_ == nullptr) return names;
    CSearchColumnArray selected;
    specification_->GetSelectColumns(selected);
    for (uint32_t index = 0; index < selected.GetCount(); ++index) {
        const SelectColumnRecord& record = *selected.ElementAt(index);
        const QString column = Unquoted(Field(record.column));
        const QString table = Unquoted(Field(record.table));
        QString name;
        // A custom column loses its angle brackets, so "<Total>" gives "Total"; other columns
        // become "emp.name", or just "name" when no table is stored.
        if (column.startsWith(QLatin1Char('<')) && column.endsWith(QLatin1Char('>')))
            name = column.mid(1, column.size() - 2);
        else
            name = table.isEmpty() ? column : table + QLatin1Char('.') + column;
        // Quotes are replaced after the bracket test, because the inserted tags have brackets
        // themselves: a name that begins and ends with a quote would otherwise look like a custom
        // column and lose its outer characters.
        name.replace(QLatin1Char('"'), QLatin1String("<@DQ>"));
        name.replace(QLatin1Char('\''), QLatin1String("<@SQ>"));
        names << name;
    }
    return names;
}

void CSearchActionWindow::CheckResultsColumnReferences(const QString& html) {
    if (specification_ == nullptr) return;
    QList<CText> provided;
    // Each selected column is formatted as a column tag and read back with the same iterator that
    // reads the results text, so both sides are compared in the same parsed form.
    for (const QString& name : CollectColumnReferences()) {
        CText tag;
        CStringToText(LoadResourceString(ActionIds::IDS_COLUMN_TAG_FORMAT).arg(name), tag,
                      TextEncoding::Utf8);
        CTagIterator entry(tag);
        CText value;
        if (entry.FindTag("@COLUMN") && ColumnTagName(entry, value)) provided << value;
    }
    CText source;
    // If the text cannot be converted in the default encoding, it is converted as UTF-8 instead.
    if (!CStringToText(html, source)) CStringToText(html, source, TextEncoding::Utf8);
    CTagIterator tags(source);
    // A tag whose name cannot be read counts as unknown. The first unknown one ends the loop, so a
    // text with several bad references shows a single notice.
    while (tags.FindTag("@COLUMN")) {
        CText name;
        const bool known = ColumnTagName(tags, name) &&
                           std::any_of(provided.begin(), provided.end(),
                                       [&name](const CText& each) { return SameName(each, name); });
        if (!known) {
            NoticeFor(this, ActionIds::IDS_UNKNOWN_COLUMN_REFERENCES, MB_ICONSTOP);
            return;
        }
    }
}

void CSearchActionWindow::ClearDataSourceIfEmpty() {
    // Clearing the title also clears the data source name on the pages, because SetWindowTitle
    // passes its caption on to the sheet.
    if (sheet_ && sheet_->JoinsPage()->NoColumnsLeft()) SetWindowTitle(QString());
}

void CSearchActionWindow::ResizeFrame(bool grow) {
    MdiChildFrame* frame = ParentFrame();
    if (frame == nullptr) return;
    // The frame is restored first, so that the rectangle read below is its normal one and not that
    // of the minimized or maximized state.
    if (frame->isMinimized() || frame->isMaximized()) frame->showNormal();
    const int step = IsLargeFontMode() ? kGroupCriteriaHeightLarge : kGroupCriteriaHeight;
    QRect rectangle = frame->geometry();
    // Only the bottom edge moves: with the small font, 500 becomes 589 when growing and 500 again
    // when shrinking.
    rectangle.setBottom(rectangle.bottom() + (grow ? step : -step));
    frame->setGeometry(rectangle);
}

void CSearchActionWindow::SetWindowTitle(const QString& caption) {
    CActionWindow::SetWindowTitle(caption);
    if (sheet_) sheet_->SetDataSourceName(caption);
}

void CSearchActionWindow::EnableControls() {
    // The sheet asks the parents for the editable state again instead of being handed a value.
    if (sheet_) sheet_->ApplyEditableState();
}

bool CSearchActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    if (!sheet_) return false;
    PropertyPage* active = sheet_->GetActivePage();
    // The results page answers only when a find continues from it. A find from the start goes to
    // the criteria page whatever page is active, and so does one begun on the Joins page.
    if (active == sheet_->ResultsPage() && !fromStart)
        return sheet_->ResultsPage()->GetFindContext(match, false);
    // From the Select page a find starts at the first criterion.
    return sheet_->CriteriaPage()->GetFindContext(match, fromStart || active == sheet_->SelectionPage());
}

namespace {

bool IsResultsProperty(int32_t property) {
    return property == search_property::kMaxMatches || property == search_property::kStartRow;
}

}  // namespace

void CSearchActionWindow::ShowFoundText(const CActionMatch& match) {
    if (!sheet_) return;
    // The property decides the page: the maximum and the start row belong to the results page,
    // everything else to the criteria. The page is activated before the match is shown on it.
    if (IsResultsProperty(match.GetPropertyId())) {
        sheet_->ActivatePage(sheet_->ResultsPage());
        sheet_->ResultsPage()->ShowFoundText(match);
        return;
    }
    sheet_->ActivatePage(sheet_->CriteriaPage());
    sheet_->CriteriaPage()->ShowFoundText(match);
}

// The match goes to the page that shows its property, whatever page is in front: the user may have turned
// to another page since the match was shown, and an edit's selection may have moved.
bool CSearchActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& replacement) {
    if (!sheet_) return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    // Showing the match again brings its page to the front and renews the selection before
    // anything is replaced. The results page is then given just the replacement, the criteria page
    // the whole text.
    ShowFoundText(match);
    if (IsResultsProperty(match.GetPropertyId()))
        return sheet_->ResultsPage()->ReplaceFoundText(match, replacement);
    return sheet_->CriteriaPage()->ReplaceFoundText(match, wholeText);
}

bool CSearchActionWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    // Messages handled here are answered with 0; all others go to the base window, which sets its
    // own answer.
    switch (message) {
        case WM_RESIZE_SEARCH_FRAME:
            ResizeFrame(wParam != 0);
            break;
        case WM_DELETE_SELECTION:
            ClearDataSourceIfEmpty();
            break;
        default:
            return CActionWindow::OnWindowMessage(message, wParam, lParam, answer);
    }
    answer = 0;
    return true;
}
