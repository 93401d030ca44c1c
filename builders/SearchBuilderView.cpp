/*
 * Runs the Search Builder window: three panes, each with a General and a Joins tab, over the
 * models of the TSearchBuilder document. LoadAction creates the panes and fills them and the two
 * join lists from the group specification; SaveAction writes them back. Tables and joins are kept
 * for two sides, the search side, shared by the Search and Record List panes, and the detail side.
 * A drop adds tables to the front pane's side, and pruning removes those that neither a column nor
 * a join uses. BuildGroup checks the joins, brings the models up to date and hands them to
 * CSearchGroupBuilder.
 */
#include "builders/SearchBuilderView.h"

#include "actions/ActionItem.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/BuilderActions.h"
#include "builders/DetailsPropPage.h"
#include "builders/JoinsPropPage.h"
#include "builders/RecordsPropPage.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchGroupBuilder.h"
#include "builders/SearchPropPage.h"
#include "builders/resources/BuilderIds.h"
#include "controls/JoinDialogs.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartRecords.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>

using namespace BuilderIds;

namespace {

// Indexed by the pane's Kind, so the titles must keep the order of that enumeration.
const char* const kPaneTitles[] = {" Search", " Record List", " Record Detail"};

TSizablePropPage* MakeGeneralPage(CSearchBuilderTabWnd::Kind kind, ISearchBuilderView* view) {
    switch (kind) {
        case CSearchBuilderTabWnd::kSearch:
            return new TSearchPropPage(view);
        case CSearchBuilderTabWnd::kRecordList:
            return new TRecordsPropPage(view);
        case CSearchBuilderTabWnd::kRecordDetail:
            break;
    }
    return new TDetailsPropPage(view);
}

// Picks the joins out of a grid's rows and skips rows of other types. The pointers are borrowed:
// the row list still owns the objects.
QList<CJoinInfo*> JoinsOf(const RowObjectList& rows) {
    QList<CJoinInfo*> joins;
    for (CRowObject* row : rows)
        if (auto* join = dynamic_cast<CJoinInfo*>(row)) joins << join;
    return joins;
}

// A table by the name the catalog gives it: the columns name a table as the data source lists them
// ("kunden"), a drop and a join by its owner too ("public.kunden"); both are one table.
QString TableName(const QString& name) {
    return CJoinsGridListCtrl::CatalogTableName(name);
}

// Keeps the list free of empty names and of duplicates that differ only in case or in how the
// table was named. With "kunden" in the list, adding "KUNDEN" changes nothing.
void AddOnce(QStringList& list, const QString& name) {
    const QString table = TableName(name);
    if (!table.isEmpty() && !StringListContainsNoCase(list, table)) list << table;
}

// The direction of a join does not matter here: A to B and B to A are the same pair.
bool IsSameTablePair(const CJoinInfo& one, const CJoinInfo& other) {
    const auto same = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    return (same(one.GetLeftTable(), other.GetLeftTable()) &&
            same(one.GetRightTable(), other.GetRightTable())) ||
           (same(one.GetLeftTable(), other.GetRightTable()) &&
            same(one.GetRightTable(), other.GetLeftTable()));
}

// The page whose find property the id names: 5003 the search pane, 5013-5016 the record list, 5024-5026
// the detail; -1 for another.
int PaneOfProperty(int32_t id) {
    using namespace search_group_property;
    if (id == kSearchColumnLabel) return CSearchBuilderTabWnd::kSearch;
    if (id >= kListColumnLabel && id <= kMaxRows) return CSearchBuilderTabWnd::kRecordList;
    if (id >= kDetailColumnLabel && id <= kDetailColumnDecimals) return CSearchBuilderTabWnd::kRecordDetail;
    return -1;
}

}  // namespace

// ---- pane ----

CSearchBuilderTabWnd::CSearchBuilderTabWnd(Kind kind, ISearchBuilderView* view, int windowWidth,
                                           QWidget* parent)
    : QWidget(parent), kind_(kind), tabs_(new QTabWidget(this)) {
    SetControlId(tabs_, kTabWindowId);
    general_ = MakeGeneralPage(kind, view);
    joins_ = new TJoinsPropPage(view, windowWidth);
    tabs_->addTab(general_, QStringLiteral("General"));
    tabs_->addTab(joins_, QStringLiteral("Joins"));
    tabs_->setCurrentIndex(0);
    // Connected after both tabs are added and the first is chosen, so that building the pane does
    // not activate a page whose join list is not set yet.
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this] { FrontPage()->OnPageActivated(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
}

// Index 1 is Joins because it is added second; any other index, including -1 for no tab, gives the
// General page.
TSizablePropPage* CSearchBuilderTabWnd::FrontPage() const {
    return tabs_->currentIndex() == 1 ? static_cast<TSizablePropPage*>(joins_) : general_;
}

void CSearchBuilderTabWnd::ShowGeneral() {
    tabs_->setCurrentIndex(0);
}

// Runs one operation on the General page and then on the Joins page, whichever tab is in front.
// The load, store and enable methods below all go through it, so neither page can be left out of a
// step.
template <class Operation>
void CSearchBuilderTabWnd::ForBothPages(Operation operation) {
    operation(*general_);
    operation(*static_cast<TSizablePropPage*>(joins_));
}

void CSearchBuilderTabWnd::LoadFromSpec(TSearchGroupSpecification* spec) {
    ForBothPages([spec](TSizablePropPage& page) { page.LoadFromSpec(spec); });
}

void CSearchBuilderTabWnd::InitNewAction(TSearchGroupSpecification* spec) {
    ForBothPages([spec](TSizablePropPage& page) { page.InitNewAction(spec); });
}

void CSearchBuilderTabWnd::StoreToSpec() {
    ForBothPages([](TSizablePropPage& page) { page.StoreToSpec(); });
}

void CSearchBuilderTabWnd::StoreTexts() {
    ForBothPages([](TSizablePropPage& page) { page.StoreTexts(); });
}

void CSearchBuilderTabWnd::LoadTexts() {
    ForBothPages([](TSizablePropPage& page) { page.LoadTexts(); });
}

void CSearchBuilderTabWnd::CommitEdits() {
    ForBothPages([](TSizablePropPage& page) { page.CommitEdits(); });
}

void CSearchBuilderTabWnd::SetDataSourceName(const QString& name) {
    ForBothPages([&name](TSizablePropPage& page) { page.SetDataSourceName(name); });
}

void CSearchBuilderTabWnd::EnableControls() {
    ForBothPages([](TSizablePropPage& page) { page.EnableControls(); });
}

// ---- window ----

CSearchBuilderView::CSearchBuilderView() : CActionWindow(kFormId), tabs_(new QTabWidget(this)) {
    // The panes fill the window: no border of the tab window's own around them.
    tabs_->setDocumentMode(true);
    SetControlId(tabs_, CSearchBuilderTabWnd::kTabWindowId);
    // The page commands 600 to 607 are not handled here but passed on to whichever page is in
    // front, for running and for updating alike.
    OnCommandRange(600, 607, [this](CommandId id) { RunPageCommand(id); });
    OnUpdateRange(600, 607, [this](CommandUI& ui) { UpdatePageCommand(ui.Id(), ui); });
    OnCommand(ID_BUILD_ACTIONS, [this] { BuildActions(); });
    CommandTarget::OnUpdate(ID_BUILD_ACTIONS, [this](CommandUI& ui) { ui.Enable(GetDocument() != nullptr); });
}

void CSearchBuilderView::OnInitialUpdate() {
    CreatePanes();
}

// Called from both OnInitialUpdate and LoadAction, whichever comes first; the check of panes_[0]
// makes the second call do nothing.
void CSearchBuilderView::CreatePanes() {
    // The pages take their models from the document, so they are made once the window has one.
    if (panes_[0] != nullptr) return;
    // These are the widths of the frame's default sizes, kDefaultSize and kLargeFontDefaultSize,
    // and should change with them.
    const int width = IsLargeFontMode() ? 593 : 475;
    for (int kind = 0; kind < 3; ++kind) {
        panes_[size_t(kind)] = new CSearchBuilderTabWnd(CSearchBuilderTabWnd::Kind(kind), this, width);
        tabs_->addTab(panes_[size_t(kind)], QString::fromLatin1(kPaneTitles[kind]));
    }
    // The Search and Record List panes edit one shared join list, so a join defined on one belongs
    // to the other as well. The detail pane has its own.
    Pane(CSearchBuilderTabWnd::kSearch)->JoinsPage()->SetJoinList(&searchJoins_);
    Pane(CSearchBuilderTabWnd::kRecordList)->JoinsPage()->SetJoinList(&searchJoins_);
    Pane(CSearchBuilderTabWnd::kRecordDetail)->JoinsPage()->SetJoinList(&detailJoins_);
    for (CSearchBuilderTabWnd* pane : panes_) {
        const Side side = pane->GetKind() == CSearchBuilderTabWnd::kRecordDetail ? kDetailSide : kSearchSide;
        // The grid gets a function rather than a list, so its proposals follow the columns and
        // tables present when it asks.
        pane->JoinsPage()->Grid()->LimitProposalsTo([this, side] { return JoinableTables(side); });
    }
    tabs_->setCurrentIndex(0);
    QObject::connect(tabs_, &QTabWidget::currentChanged, this,
                     [this] { FrontPane()->FrontPage()->OnPageActivated(); });
    FitTabs();
}

CSearchBuilderView::~CSearchBuilderView() {
    // The pages' grids show the lists: they go first.
    delete tabs_;
    // The window owns the join objects, and both lists are freed here.
    qDeleteAll(searchJoins_);
    qDeleteAll(detailJoins_);
}

void CSearchBuilderView::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    FitTabs();
}

void CSearchBuilderView::FitTabs() {
    tabs_->setGeometry(rect());
}

// The pages of every pane need their room; the frame grows to it.
QSize CSearchBuilderView::minimumSizeHint() const {
    return tabs_->minimumSizeHint().expandedTo(CActionWindow::minimumSizeHint());
}

CSearchBuilderTabWnd* CSearchBuilderView::FrontPane() const {
    // Without a tab the index is -1, which is raised to 0. Before CreatePanes that gives a null
    // pane, so callers that can run that early check panes_[0] first.
    return panes_[size_t(std::max(0, tabs_->currentIndex()))];
}

void CSearchBuilderView::ShowPane(int kind) {
    tabs_->setCurrentIndex(kind);
}

TSearchBuilder* CSearchBuilderView::GetDocument() const {
    return dynamic_cast<TSearchBuilder*>(View::GetDocument());
}

// ---- load and store ----

void CSearchBuilderView::LoadAction(IActionItem* item, intptr_t data) {
    CreatePanes();
    CActionWindow::LoadAction(item, data);
    // A missing item or a specification of another type leaves spec_ null; loading ends below, and
    // SaveAction then stores nothing.
    spec_ = item != nullptr ? dynamic_cast<TSearchGroupSpecification*>(item->GetSpecification()) : nullptr;
    CActionItem* action = GetActionItem();
    if (spec_ == nullptr || action == nullptr) return;
    if (action->insertedMark != 0) {
        // A new builder's pages start from the snippet texts, which its HTML window then shows.
        for (CSearchBuilderTabWnd* pane : panes_) {
            pane->InitNewAction(spec_);
            pane->StoreTexts();
        }
    } else {
        for (CSearchBuilderTabWnd* pane : panes_) {
            pane->LoadFromSpec(spec_);
            pane->LoadTexts();
        }
        // The joins are loaded after the panes, because LoadJoins may fall back on the tables of
        // the columns the panes have just put into the models.
        LoadJoins(*spec_);
        CText name;
        spec_->GetDataSourceName(name);
        SetDataSourceName(TextToString(name));
    }
    // Clearing the mark makes the next load read the stored specification instead of starting
    // again from the snippet texts.
    action->insertedMark = 0;
    if (TSearchBuilder* document = GetDocument())
        if (std::unique_ptr<CDSPref> described = MakeDSPrefFromSpec(*spec_))
            document->dataSource.CopyFrom(described.get());
    EnableControls();
}

int32_t CSearchBuilderView::SaveAction() {
    // Without its document the pages' models are gone: the document had the window store them first.
    if (spec_ == nullptr || GetDocument() == nullptr) return 0;
    // The General and Joins pages store first, then the join lists, which belong to the window
    // rather than to a page, are written separately.
    for (CSearchBuilderTabWnd* pane : panes_) pane->StoreToSpec();
    SaveJoins(*spec_);
    return 0;
}

void CSearchBuilderView::LoadJoins(const TSearchGroupSpecification& spec) {
    for (Side side : {kSearchSide, kDetailSide}) {
        // The old join objects are freed before the list is emptied, since clearing it alone would
        // leak them. The grids still show these lists, so the Joins pages are reactivated once
        // both sides are refilled.
        qDeleteAll(Joins(side));
        Joins(side).clear();
        Tables(side).clear();
        CJoinInfoArray records;
        side == kSearchSide ? spec.GetSearchJoins(records) : spec.GetDetailJoins(records);
        for (uint32_t i = 0; i < records.GetCount(); ++i) {
            const JoinInfoRecord& stored = *records.ElementAt(i);
            JoinRecord record{};
            static_assert(offsetof(JoinRecord, sameTable) == offsetof(JoinInfoRecord, sameTable));
            // The fields before sameTable are copied as raw bytes, so both records must lay them
            // out alike. The assertion only checks that sameTable starts at the same offset in
            // each.
            std::memcpy(&record, &stored, offsetof(JoinRecord, sameTable));
            auto* join = new CJoinInfo;
            ReadJoinRecord(record, *join);
            Joins(side) << join;
        }
        AddJoinTables(side);
        // Without joins the tables come from the columns. A side with columns of "kunden" alone
        // starts with [kunden], so dropping a second table later still brings up the join
        // question.
        if (Tables(side).isEmpty()) Tables(side) = ColumnTables(side);
    }
    for (CSearchBuilderTabWnd* pane : panes_) pane->JoinsPage()->OnPageActivated();
}

void CSearchBuilderView::BuildJoinRecords(Side side, CJoinCriteriaArray& records) const {
    AppendJoinRecords(JoinsOf(side == kSearchSide ? searchJoins_ : detailJoins_), records);
}

// Adds to the records already in the array and does not clear it first. It takes any list of
// joins, so it serves one side's own joins as well as the merged list from DetailSearchJoins.
void CSearchBuilderView::AppendJoinRecords(const QList<CJoinInfo*>& joins, CJoinCriteriaArray& records) {
    for (const CJoinInfo* join : joins) {
        JoinRecord record{};
        WriteJoinRecord(*join, record);
        records.Add(record);
    }
}

void CSearchBuilderView::SaveJoins(TSearchGroupSpecification& spec) const {
    for (Side side : {kSearchSide, kDetailSide}) {
        CJoinCriteriaArray records;
        BuildJoinRecords(side, records);
        CJoinInfoArray stored;
        for (uint32_t i = 0; i < records.GetCount(); ++i) {
            const JoinRecord& record = *records.ElementAt(i);
            JoinInfoRecord entry{};
            std::memcpy(&entry, &record, offsetof(JoinRecord, sameTable));
            // The byte copy stops just before sameTable, so this field has to be carried over by
            // itself.
            entry.sameTable = record.sameTable;
            stored.Add(entry);
        }
        // The list is stored even when it is empty, so joins the user has deleted do not survive
        // in the specification.
        side == kSearchSide ? spec.SetSearchJoins(&stored) : spec.SetDetailJoins(&stored);
    }
}

// ---- tables and joins ----

QStringList CSearchBuilderView::ColumnTables(Side side) const {
    // The search side covers the columns of both the search form and the record list, since one
    // search reads them; the detail side covers the detail columns alone. Without a document the
    // result is empty.
    QStringList tables;
    const TSearchBuilder* document = GetDocument();
    if (document == nullptr) return tables;
    QStringList used;
    if (side == kSearchSide) {
        document->searchInfo.GetAllTables(used);
        for (const QString& name : used) AddOnce(tables, name);
        used.clear();
        document->recordsInfo.GetAllTables(used);
    } else {
        document->detailsInfo.GetAllTables(used);
    }
    for (const QString& name : used) AddOnce(tables, name);
    return tables;
}

// Offers more than ColumnTables: tables that were added to the side but have no column yet count
// too. The detail side also takes in the search side's tables when its search finds the record by
// them. That inner call is for the search side, so the recursion ends after one step.
QStringList CSearchBuilderView::JoinableTables(Side side) const {
    QStringList tables;
    const auto add = [&tables](const QStringList& names) {
        for (const QString& name : names) AddOnce(tables, name);
    };
    add(ColumnTables(side));
    add(side == kSearchSide ? searchTables_ : detailTables_);
    const TSearchBuilder* document = GetDocument();
    if (side == kDetailSide && document != nullptr && document->DetailSearchFindsBySearchSide())
        add(JoinableTables(kSearchSide));
    return tables;
}

// A table stays as long as a column or a join of its side uses it. With tables [a, b, c], columns
// from a and a join from a to b, only c is removed.
void CSearchBuilderView::PruneTables(Side side) {
    const QStringList used = ColumnTables(side);
    QStringList joined;
    for (const CJoinInfo* join : JoinsOf(Joins(side)))
        joined << TableName(join->GetLeftTable()) << TableName(join->GetRightTable());
    Tables(side).removeIf([&](const QString& name) {
        return !StringListContainsNoCase(used, TableName(name)) &&
               !StringListContainsNoCase(joined, TableName(name));
    });
}

void CSearchBuilderView::AddJoinTables(Side side) {
    for (const CJoinInfo* join : JoinsOf(Joins(side))) {
        AddOnce(Tables(side), join->GetLeftTable());
        AddOnce(Tables(side), join->GetRightTable());
    }
}

// The joins the detail search runs with: its own first, then those of the search side when that
// side's tables take part. With A-B on the detail side and B-A and B-C on the search side, the
// result is A-B and B-C, so no pair is joined twice. The pointers still belong to the two lists.
QList<CJoinInfo*> CSearchBuilderView::DetailSearchJoins() const {
    QList<CJoinInfo*> joins = JoinsOf(detailJoins_);
    const TSearchBuilder* document = GetDocument();
    if (document == nullptr || !document->DetailSearchFindsBySearchSide()) return joins;
    // A pair of tables the detail side joins itself keeps that join alone.
    const auto joinedOnDetailSide = [this](const CJoinInfo& join) {
        for (const CJoinInfo* own : JoinsOf(detailJoins_))
            if (IsSameTablePair(*own, join)) return true;
        return false;
    };
    for (CJoinInfo* join : JoinsOf(searchJoins_))
        if (!joinedOnDetailSide(*join)) joins << join;
    return joins;
}

bool CSearchBuilderView::CheckJoins() const {
    const TSearchBuilder* document = GetDocument();
    if (document == nullptr) return true;
    QStringList a, b, used;
    document->searchInfo.GetAllTables(used);
    document->recordsInfo.GetAllTables(used);
    for (const QString& name : used) AddOnce(a, name);
    // The detail search reads its own columns' tables and those of the criteria that find its row; the
    // search side's joins join the latter there as they do in the record list.
    used.clear();
    document->detailsInfo.GetAllTables(used);
    // Without detail columns there is no detail search, so the search side's tables are not added
    // and need no check here. With detail columns from "orders" and search columns from "kunden",
    // b becomes [orders, kunden], and the two must be joined.
    if (!used.isEmpty() && document->DetailSearchFindsBySearchSide()) used += a;
    for (const QString& name : used) AddOnce(b, name);
    // A single table needs no join, so the check is left out when neither side has two.
    if (a.size() < 2 && b.size() < 2) return true;
    const auto joinTables = [](const QList<CJoinInfo*>& joins) {
        QList<std::pair<QString, QString>> tables;
        for (const CJoinInfo* join : joins)
            tables.append({TableName(join->GetLeftTable()), TableName(join->GetRightTable())});
        return tables;
    };
    // The detail side is checked only when the search side passes, so the user deals with one
    // side's tables at a time.
    return CheckTablesJoined(a, joinTables(JoinsOf(searchJoins_)), CNotJoinedTablesDlg::Show) &&
           CheckTablesJoined(b, joinTables(DetailSearchJoins()), CNotJoinedTablesDlg::Show);
}

CSearchBuilderView::Side CSearchBuilderView::ActiveSide() const {
    return FrontPane()->GetKind() == CSearchBuilderTabWnd::kRecordDetail ? kDetailSide : kSearchSide;
}

QStringList& CSearchBuilderView::GetActivePaneTables() {
    return Tables(ActiveSide());
}

// Sorts the tables of a drop before their columns are added. Tables already on the side pass
// without a question; a new one is put on the side at once or left in pendingJoinTables_ for
// AddJoinsForNewTables. Returns false when no table is left to drop.
bool CSearchBuilderView::HandleColumnsDrop(CDataSourceDragList& payload) {
    // A table that the pane's own side already joins needs no question.
    AddJoinTables(ActiveSide());
    QStringList& tables = GetActivePaneTables();
    pendingJoinTables_.clear();
    JoinAnswer answer = JoinAnswer::NotAsked;
    // Runs from the end so that removing a table does not shift the indexes still to be visited.
    for (int index = payload.GetTableCount() - 1; index >= 0; --index) {
        const CTableInfo* table = payload.GetTable(index);
        const QString name = table != nullptr ? CJoinsGridListCtrl::DroppedTableName(*table) : QString();
        if (name.isEmpty() || FindCurrentTable(name) == nullptr) {
            payload.RemoveTable(index);
            continue;
        }
        // The first table on an empty side has nothing to join with. Dropping three new tables
        // there takes the last without a question and asks about the middle one; the answer Later
        // then covers the first as well.
        if (tables.isEmpty()) {
            tables << name;
        } else if (StringListContainsNoCase(tables, name)) {
        } else if (answer == JoinAnswer::NotAsked) {
            answer = AskJoin(this, name);
            // Return at once without touching a member, because the window may be gone after the
            // question.
            if (answer == JoinAnswer::WindowClosed) return false;
            if (answer == JoinAnswer::Later) tables << name;
            if (answer == JoinAnswer::Define) pendingJoinTables_ << name;
            if (answer == JoinAnswer::Cancel) payload.RemoveTable(index);
        } else {
            (answer == JoinAnswer::Later ? tables : pendingJoinTables_) << name;
        }
    }
    return payload.GetTableCount() > 0;
}

// Relies on the pending tables left by the last HandleColumnsDrop, so it has to run after that
// call and while the same pane is in front.
void CSearchBuilderView::AddJoinsForNewTables() {
    FrontPane()->JoinsPage()->AddJoinsForNewTables(pendingJoinTables_, GetActivePaneTables());
}

void CSearchBuilderView::PageColumnsChanged() {
    PruneTables(kSearchSide);
    PruneTables(kDetailSide);
}

bool CSearchBuilderView::HasAnyColumns() const {
    const TSearchBuilder* document = GetDocument();
    return document != nullptr &&
           (document->searchInfo.columns.GetCount() > 0 || document->recordsInfo.columns.GetCount() > 0 ||
            document->detailsInfo.columns.GetCount() > 0);
}

void CSearchBuilderView::SetDataSource(const CDSPref& dataSource) {
    TSearchBuilder* document = GetDocument();
    // Only the first data source is taken: once the document has one, later calls change nothing.
    // The action item receives the same source.
    if (document == nullptr || !document->dataSource.IsUnset()) return;
    document->dataSource.CopyFrom(&dataSource);
    if (CActionItem* item = GetActionItem()) item->ApplyDataSource(&document->dataSource);
}

void CSearchBuilderView::SetDataSourceName(const QString& name) {
    for (CSearchBuilderTabWnd* pane : panes_) pane->SetDataSourceName(name);
}

void CSearchBuilderView::RefreshActivePage() {
    FrontPane()->ShowGeneral();
}

void CSearchBuilderView::OpenHtmlWindow(int32_t pageId) {
    CActionItem* item = GetActionItem();
    // When the item reports that it refreshed its HTML window for this page, there is nothing left
    // to open.
    if (item == nullptr || item->RefreshHtmlWindow(pageId)) return;
    if (IActionWindowServices* services = GetActionWindowServices())
        services->OpenHtmlWindow(pageId, GetOwnerDocument(), item);
}

// Null without an action item, or when its window is not an HTML window. SetHtmlPageSet and
// EnableHtmlTab then do nothing.
IHtmlWindow* CSearchBuilderView::OpenHtmlWindowInterface() const {
    CActionItem* item = GetActionItem();
    return item != nullptr ? dynamic_cast<IHtmlWindow*>(item->GetHtmlWindow()) : nullptr;
}

void CSearchBuilderView::SetHtmlPageSet(int32_t pageId) {
    if (IHtmlWindow* html = OpenHtmlWindowInterface()) html->SetPageSet(pageId);
}

void CSearchBuilderView::EnableHtmlTab(int32_t index, bool enabled) {
    if (IHtmlWindow* html = OpenHtmlWindowInterface()) html->EnableTab(index, enabled);
}

// ---- commands ----

void CSearchBuilderView::RunPageCommand(uint32_t id) {
    if (panes_[0] == nullptr) return;
    // A null state tells the page to carry out the command; UpdatePageCommand calls the same
    // method with a state to ask whether it is available.
    FrontPane()->FrontPage()->PageCommand(id, nullptr);
}

void CSearchBuilderView::UpdatePageCommand(uint32_t id, CommandUI& state) {
    if (panes_[0] == nullptr) {
        state.Enable(false);
        return;
    }
    // The Joins tab serves none of them: in front, it disables them rather than leave them silent.
    FrontPane()->FrontPage()->PageCommand(id, &state);
}

void CSearchBuilderView::BuildActions() {
    // A question of the build may close the window.
    const QPointer<CSearchBuilderView> open(this);
    const QStringList built = BuildGroup();
    if (open != nullptr) ShowBuildOutcome(built);
}

// Returns the names of what was built, or an empty list when the window is read-only, the document
// or item is missing, the joins are refused or the build fails. The models must be current before
// the builder reads them, so the steps below keep their order.
QStringList CSearchBuilderView::BuildGroup() {
    if (!IsEditable()) {
        NoticeFor(this, IDS_BUILD_READ_ONLY, MB_ICONSTOP);
        return {};
    }
    TSearchBuilder* document = GetDocument();
    CActionItem* item = GetActionItem();
    if (document == nullptr || item == nullptr) return {};
    // The specification's data source replaces the document's, but one that is missing or unset
    // must not wipe out the source already chosen.
    if (spec_ != nullptr)
        if (std::unique_ptr<CDSPref> described = MakeDSPrefFromSpec(*spec_);
            described && !described->IsUnset())
            document->dataSource.CopyFrom(described.get());
    PruneTables(kSearchSide);
    PruneTables(kDetailSide);
    if (!CheckJoins()) return {};
    // Open windows store first, so that the LoadTexts calls below bring their latest texts into
    // the models.
    item->StoreOpenWindows();
    for (CSearchBuilderTabWnd* pane : panes_) {
        pane->CommitEdits();
        pane->LoadTexts();  // what the HTML window holds
    }
    // A table that only links two others has no columns but must still be in the search, so the
    // joins' tables are added before the lists go to the models.
    AddJoinTables(kSearchSide);
    AddJoinTables(kDetailSide);
    document->searchInfo.SetTables(searchTables_);
    document->recordsInfo.SetTables(searchTables_);
    document->detailsInfo.SetTables(detailTables_);
    CJoinCriteriaArray searchJoins, detailJoins;
    BuildJoinRecords(kSearchSide, searchJoins);
    // The detail search gets the merged joins, because it may also read the search side's tables;
    // the list search needs its own side's joins alone.
    AppendJoinRecords(DetailSearchJoins(), detailJoins);
    CSearchGroupBuilder builder(this, *document, *item);
    return builder.Build(searchJoins, detailJoins) ? builder.BuiltNames() : QStringList();
}

// ---- find, enable, activation ----

bool CSearchBuilderView::GetFindContext(CActionMatch& match, bool fromStart) {
    // Searching works on the General page of the front pane, even while its Joins tab is showing.
    return FrontPane()->GeneralPage()->GetFindContext(match, fromStart);
}

void CSearchBuilderView::ShowFoundText(const CActionMatch& match) {
    const int pane = PaneOfProperty(match.GetPropertyId());
    // A property that belongs to no pane leaves the front pane as it is, and its General page is
    // asked to show the match.
    if (pane >= 0) {
        ShowPane(pane);
        Pane(pane)->ShowGeneral();
    }
    FrontPane()->GeneralPage()->ShowFoundText(match);
}

bool CSearchBuilderView::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                          const QString& replacement) {
    return FrontPane()->GeneralPage()->ReplaceFoundText(match, replacement);
}

void CSearchBuilderView::EnableControls() {
    if (panes_[0] == nullptr) return;
    for (CSearchBuilderTabWnd* pane : panes_) pane->EnableControls();
}

void CSearchBuilderView::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    TSearchBuilder* document = GetDocument();
    if (!activate || document == nullptr || panes_[0] == nullptr) return;
    // The browser follows the window being activated, but an unset data source leaves its
    // selection alone.
    if (IDataSourceBrowser* browser = GetDataSourceBrowser(); browser && !document->dataSource.IsUnset())
        browser->SelectDataSource(document->dataSource);
    // The title falls back on the host name when the data source has no name of its own.
    SetWindowTitle(document->dataSource.Name.isEmpty() ? document->dataSource.HostName
                                                       : document->dataSource.Name);
    // Focus goes to the page's column list; the Joins page is recognised by its type when there is
    // no such list, and its grid takes the focus.
    TSizablePropPage* page = FrontPane()->FrontPage();
    if (page->GetColumnList() != nullptr)
        page->FocusList();
    else if (auto* joins = dynamic_cast<TJoinsPropPage*>(page))
        joins->Grid()->setFocus();
}
