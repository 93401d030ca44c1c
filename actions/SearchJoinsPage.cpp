/*
 * Keeps the search's joins in a grid, together with the list of tables the action uses. Three
 * lists work together: joins_ holds the row objects, tables_ the tables already known, and
 * pending_ those for which the user asked to define a join. A drop first goes through
 * AcceptDroppedTables, which sorts its tables into these lists or takes them out of the payload;
 * ProposePendingJoins then adds a join row for each pending one. The first entry of tables_
 * matters, as proposed joins lead to it. Table names are compared in their catalog form wherever
 * the table list is checked.
 */
#include "actions/SearchJoinsPage.h"

#include "actions/SearchActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/JoinDialogs.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/QueryPartRecords.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Picks the joins out of the row list in their order; the objects still belong to that list.
QList<CJoinInfo*> JoinsOf(const RowObjectList& rows) {
    QList<CJoinInfo*> joins;
    for (CRowObject* row : rows)
        if (auto* join = dynamic_cast<CJoinInfo*>(row)) joins << join;
    return joins;
}

// Names of one table may come qualified or not (rows dropped from a catalog without repeated table names
// carry no owner): they are compared as the current catalog names them.
bool ContainsTable(const QStringList& tables, const QString& name) {
    const QString wanted = CJoinsGridListCtrl::CatalogTableName(name);
    for (const QString& table : tables)
        if (CJoinsGridListCtrl::CatalogTableName(table).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Empty names are passed over, so a join with only one side filled in adds just that side.
void AddTableOnce(QStringList& tables, const QString& name) {
    if (!name.isEmpty() && !ContainsTable(tables, name)) tables << name;
}

}  // namespace

CSearchJoinsPage::CSearchJoinsPage(CSearchActionSheet* sheet)
    : CSearchActionPage(ActionIds::IDD_SEARCH_JOINS), sheet_(sheet) {}

// Qt deletes the child grid after this body, when joins_ is already gone; the grid therefore loses
// its pointer to the list first.
CSearchJoinsPage::~CSearchJoinsPage() {
    if (grid_ != nullptr) grid_->rowList = nullptr;
    DeleteAllObjects(joins_);
}

void CSearchJoinsPage::CreateControls() {
    const int margin = IsLargeFontMode() ? 11 : 9;
    grid_ = new CJoinsGridListCtrl(this);
    SetControlId(grid_, kGrid);
    grid_->rowList = &joins_;
    grid_->SetDataSourceName(dataSourceName_);
    grid_->actionItem = actionItem_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(grid_);
}

bool CSearchJoinsPage::OnInitDialog() {
    const bool large = IsLargeFontMode();
    const int clientWidth = sheet_ != nullptr ? sheet_->width() : width();
    // Four table and column cells share what is left beside the fixed middle one. At a width of
    // 462 in the normal font, (462 - 62) / 4 gives 100, so the widths are 100, 100, 40, 100, 100.
    // In the large font a width of 466 also gives 100, which is then scaled by 10/8 to 125, and
    // the middle one to 50.
    const int side = (clientWidth - (large ? 66 : 62)) / 4;
    QList<int> widths = {side, side, 40, side, side};
    if (large)
        for (int& width : widths) width = width * 10 / 8;
    grid_->InsertJoinColumns(widths);
    grid_->ReloadRows();
    return true;
}

void CSearchJoinsPage::LoadSpecification(TSearchSpecification* specification) {
    specification_ = specification;
    if (specification == nullptr) return;
    DeleteAllObjects(joins_);
    CJoinCriteriaArray records;
    specification->GetJoins(records);
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        auto* join = new CJoinInfo;
        ReadJoinRecord(*records.ElementAt(index), *join);
        joins_ << join;
    }
    // With joins, the table list comes from them alone. Without joins, only the first stored table
    // is taken, and only if the current catalog knows it and it has columns; otherwise the list
    // stays empty and the next dropped table becomes the first.
    tables_.clear();
    if (!joins_.isEmpty()) {
        AddJoinTablesToTableList();
    } else {
        CTextArray stored;
        specification->GetTables(stored);
        if (stored.GetCount() > 0) {
            QString first = TextToString(*stored.GetAt(0));
            StripMatchingQuotes(first);
            const CTableInfo* table = FindCurrentTable(first);
            // The name is taken from the table's first column rather than from the stored text, so
            // it has the form the catalog uses.
            if (table != nullptr && !table->Columns().empty())
                tables_ << CJoinsGridListCtrl::CatalogTableName(table->Columns().front()->GetQualifiedName());
        }
        stored.DeleteAll();
    }
    if (grid_ != nullptr) grid_->ReloadRows();
    // Taken from the rows just built, by the same conversion that the later comparisons use.
    CJoinCriteriaArray loaded;
    WriteRecords(loaded);
    stored_.Remember(loaded);
}

void CSearchJoinsPage::WriteRecords(CJoinCriteriaArray& records) const {
    for (const CJoinInfo* join : JoinsOf(joins_)) {
        JoinRecord record;
        WriteJoinRecord(*join, record);
        records.Add(record);
    }
}

void CSearchJoinsPage::StoreSpecification() {
    // A cell still being edited must reach its join before the records are written and compared.
    EndGridEditing();
    if (specification_ == nullptr) return;
    CJoinCriteriaArray records;
    WriteRecords(records);
    if (!stored_.Changed(records)) return;
    specification_->SetJoins(&records);
    wroteQuery = true;
}

bool CSearchJoinsPage::Unedited() const {
    if (specification_ == nullptr) return true;
    if (grid_ != nullptr && grid_->IsEditorActive()) return false;
    CJoinCriteriaArray records;
    WriteRecords(records);
    // Tables waiting for a join count as an edit even when the join rows are unchanged.
    return stored_.Holds(records) && pending_.isEmpty();
}

void CSearchJoinsPage::CollectTables(QStringList& tables) const {
    for (const CJoinInfo* join : JoinsOf(joins_)) {
        for (const QString& name : {join->GetLeftTable(), join->GetRightTable()})
            if (!name.isEmpty() && !StringListContainsNoCase(tables, name)) tables << name;
    }
}

void CSearchJoinsPage::SetDataSourceName(const QString& name) {
    dataSourceName_ = name;
    if (grid_ != nullptr) grid_->SetDataSourceName(name);
    EnableControls();
}

void CSearchJoinsPage::SetActionItem(IActionItem* item) {
    actionItem_ = item;
    if (grid_ != nullptr) grid_->actionItem = item;
}

void CSearchJoinsPage::EndGridEditing() {
    if (grid_ != nullptr) grid_->EndCellEdit(true);
}

void CSearchJoinsPage::EnableControls() {
    if (grid_ != nullptr) grid_->setEnabled(editable != 0);
}

bool CSearchJoinsPage::OnSetActive() {
    // Catches joins added or removed while the grid was not reloaded; only the counts are
    // compared, not the contents.
    if (grid_ != nullptr && grid_->RowCount() != joins_.size()) grid_->ReloadRows();
    return CSearchActionPage::OnSetActive();
}

void CSearchJoinsPage::AddJoinTablesToTableList() {
    for (const CJoinInfo* join : JoinsOf(joins_)) {
        AddTableOnce(tables_, join->GetLeftTable());
        AddTableOnce(tables_, join->GetRightTable());
    }
}

// For example, a payload of A and B, both known to the catalog, is dropped on an action without
// tables. B is visited first and becomes the first table without a question. A is then asked
// about; on Define it goes to pending_, and ProposePendingJoins adds a join with A on the left and
// B on the right.
bool CSearchJoinsPage::AcceptDroppedTables(CDataSourceDragList* payload) {
    pending_.clear();
    if (payload == nullptr) return false;
    // The editor may close while a question about a table is open: the drop ends there, refused.
    JoinAnswer answer = JoinAnswer::NotAsked;
    // Walks from the end because RemoveTable shortens the payload: the indexes still to come stay
    // valid.
    for (int index = payload->GetTableCount() - 1; index >= 0; --index) {
        const QString name = CJoinsGridListCtrl::DroppedTableName(*payload->GetTable(index));
        // The joins are read again for each table, so tables they already name need no question.
        AddJoinTablesToTableList();
        bool refused = false;
        if (tables_.isEmpty()) {
            tables_ << name;  // the action's first table needs no join
        } else if (ContainsTable(tables_, name)) {
        } else if (FindCurrentTable(name) == nullptr) {
            if (!NoticeFor(this, ActionIds::IDS_JOIN_TABLE_NOT_FOUND, MB_ICONSTOP, {name})) return false;
            refused = true;
        } else if (answer == JoinAnswer::NotAsked) {
            answer = AskJoin(this, name);
            // Returns at once, as the page itself may be gone: neither members nor payload may be
            // touched here.
            if (answer == JoinAnswer::WindowClosed) return false;
            if (answer == JoinAnswer::Later) tables_ << name;
            if (answer == JoinAnswer::Define) pending_ << name;
            refused = answer == JoinAnswer::Cancel;
        } else {
            (answer == JoinAnswer::Later ? tables_ : pending_) << name;
        }
        if (refused) payload->RemoveTable(index);
    }
    return payload->GetTableCount() > 0;
}

// The new rows go through the grid, which takes over their ownership. pending_ stays filled until
// the next AcceptDroppedTables clears it.
void CSearchJoinsPage::ProposePendingJoins() {
    if (grid_ == nullptr) return;
    const QString base = tables_.isEmpty() ? QString() : tables_.first();
    for (const QString& table : pending_) {
        auto join = std::make_unique<CJoinInfo>();
        join->SetLeftTable(table);
        join->SetRightTable(base);
        grid_->AddJoin(std::move(join));
    }
}

bool CSearchJoinsPage::IsTableInJoins(const QString& name) const {
    for (const CJoinInfo* join : JoinsOf(joins_))
        if (ContainsTable({join->GetLeftTable(), join->GetRightTable()}, name)) return true;
    return false;
}

// A table stays if the sheet's columns or a join still name it. Without a sheet only the joins
// count.
void CSearchJoinsPage::PruneUnusedTables() {
    QStringList used;
    if (sheet_ != nullptr) sheet_->CollectColumnTables(used);
    tables_.removeIf(
        [this, &used](const QString& name) { return !ContainsTable(used, name) && !IsTableInJoins(name); });
}

// More than a query: when it answers true it has emptied the table list, so the next dropped table
// counts as the first again. Without a sheet it answers false and changes nothing.
bool CSearchJoinsPage::NoColumnsLeft() {
    if (sheet_ == nullptr || !sheet_->HasNoColumns() || !joins_.isEmpty()) return false;
    tables_.clear();
    return true;
}

// Both sides are given in catalog form, the same form CheckJoins uses for its tables, so the two
// can be matched.
QList<std::pair<QString, QString>> CSearchJoinsPage::JoinTables() const {
    QList<std::pair<QString, QString>> tables;
    for (const CJoinInfo* join : JoinsOf(joins_))
        tables.append({CJoinsGridListCtrl::CatalogTableName(join->GetLeftTable()),
                       CJoinsGridListCtrl::CatalogTableName(join->GetRightTable())});
    return tables;
}

bool CSearchJoinsPage::CheckJoins() const {
    QStringList used;
    if (sheet_ != nullptr) sheet_->CollectColumnTables(used);
    QStringList tables;
    // Several columns of one table, or its name with and without owner, leave a single entry to
    // check.
    for (const QString& name : used) AddTableOnce(tables, CJoinsGridListCtrl::CatalogTableName(name));
    return CheckTablesJoined(tables, JoinTables(), CNotJoinedTablesDlg::Show);
}
