/*
 * Edits the column side of a search: the selected columns with their summary functions, the sort
 * order, the grouping and the criteria on groups. Four lists of row objects hold the state, and
 * the list boxes and grids show them through pointers, so a changed list needs a reload of its
 * controls. LoadSpecification turns stored records into rows, derives the select type from them
 * and has ApplySelectType arrange the page. StoreSpecification turns the rows back into records
 * and writes just the kinds that differ from those remembered after loading. The select type
 * decides which controls show, which functions the columns carry and which records are written.
 */
#include "actions/SearchSelectionPage.h"

#include "actions/SearchColumnListBoxes.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "controls/QueryPartInfo.h"
#include "controls/QueryPartRecords.h"
#include "controls/RecordFields.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <iterator>

namespace {

using namespace ActionIds;


// Pixels between a label and the list below it, as used by LayoutControls.
int Gap() {
    return IsLargeFontMode() ? 6 : 5;
}

// Table, column and function names are matched without regard to case, so "Orders" and "ORDERS"
// are one table. Result names in MakeOrderItem are the exception and must match exactly.
bool SameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Gives null for a null object or a row of another type, so callers test the result before using
// it.
template <typename Row>
Row* RowOf(CRowObject* object) {
    return dynamic_cast<Row*>(object);
}

// Copies the pointers of one row type in list order and skips other rows. An index into the result
// therefore need not be an index into the source list.
template <typename Row>
QList<Row*> RowsOf(const RowObjectList& list) {
    QList<Row*> rows;
    for (CRowObject* object : list)
        if (auto* row = dynamic_cast<Row*>(object)) rows << row;
    return rows;
}

// Leaves the summary function out of the comparison: MAX(Price) and MIN(Price) over the same table
// count as one column. Callers that must tell them apart compare GetFunction as well.
bool SameColumn(const CColumnBaseInfo& a, const CColumnBaseInfo& b) {
    return SameText(a.GetTableName(), b.GetTableName()) && SameText(a.GetColumnName(), b.GetColumnName());
}

QString SummaryKeyword(int index) {
    return LoadResourceString(ControlIds::IDS_SUMMARY_FUNCTIONS[index]);
}

// The first entry of the function table serves as the default for columns that need a function, so
// the order of that table matters.
QString MaxFunction() {
    return SummaryKeyword(0);
}

// The comparison is case-sensitive: a function spelled in another case than the resource string is
// not recognised, and SplitSummaryColumn then leaves the column text whole.
bool IsSummaryKeyword(const QString& name) {
    for (ResourceId id : ControlIds::IDS_SUMMARY_FUNCTIONS)
        if (LoadResourceString(id) == name) return true;
    return false;
}

// The numeric types whose criteria values are not quoted.
bool IsUnquotedType(int32_t type) {
    static const int32_t kUnquoted[] = {
        int32_t(FourCC("bool")), int32_t(FourCC("deci")), int32_t(FourCC("dobl")), int32_t(FourCC("floa")),
        int32_t(FourCC("long")), int32_t(FourCC("mone")), int32_t(FourCC("rowi")), int32_t(FourCC("shor"))};
    return std::find(std::begin(kUnquoted), std::end(kUnquoted), type) != std::end(kUnquoted);
}

// The column and table fields of a selected column or a group criterion: an aggregate column is written
// as the function over the qualified column, with an empty table field.
void FormatColumnFields(const CColumnBaseInfo& row, const QString& function, QString* column,
                        QString* table) {
    QString tableText = row.GetQualifiedName();
    QString name = row.GetColumnName();
    // Text without a table name can be an expression such as Price * 2. Quoting it would turn it
    // into the name of a single column, so it is written as it stands.
    if (!row.GetTableName().isEmpty()) QuoteIdentifier(name);
    if (function.isEmpty()) {
        if (!tableText.isEmpty()) QuoteIdentifier(tableText);
        *column = name;
        *table = tableText;
        return;
    }
    QString argument = name;
    if (!row.GetTableName().isEmpty()) {
        // A row without an owner gets the catalog's full name for its table if the table is found
        // there; otherwise the name it has is used.
        if (row.GetQualifier().isEmpty())
            if (const CTableInfo* found = FindCurrentTable(tableText)) tableText = found->GetQualifiedName();
        QuoteIdentifier(tableText);
        // Passing both texts in one arg() call fills the two markers in a single pass, so a "%1"
        // inside a table name is not taken for a marker. The same holds for the pattern below.
        argument = QStringLiteral("%1.%2").arg(tableText, name);
    }
    // The count function alone gets DISTINCT: Id in Orders becomes COUNT(DISTINCT Orders.Id),
    // apart from quoting. SplitSummaryColumn takes the word out again on loading.
    const QString pattern = function == LoadResourceString(ControlIds::IDS_SUMMARY_COUNT)
                                ? QStringLiteral("%1(DISTINCT %2)")
                                : QStringLiteral("%1(%2)");
    *column = pattern.arg(function, argument);
    // The table now stands inside the argument. The empty field makes SplitSummaryColumn look for
    // it there.
    table->clear();
}

// The table text of a record without one pair of quotes, split into owner and table.
void ReadTableText(QString table, QString* name, QString* owner) {
    StripMatchingQuotes(table);
    // Emptied before the split, so that whatever the caller's string held before plays no part in
    // the result.
    owner->clear();
    SplitQualifiedName(table, *owner);
    *name = table;
}

// Criteria on groups use the same column and table form as selected columns, so a criterion on an
// aggregate ends up with the function in the column text and an empty table.
void FillCriterionRecord(const CGroupCriteriaInfo& row, CriterionRecord& record) {
    QString column, table;
    FormatColumnFields(row, row.GetFunction(), &column, &table);
    WriteCriterionRecord(row, column, table, false, record);
}

// Places the control unless it is missing or would have no size; false tells the caller to stop placing
// the controls that depend on it.
bool Place(QWidget* control, int x, int y, int width, int height) {
    if (control == nullptr || width <= 0 || height <= 0) return false;
    control->setGeometry(x, y, width, height);
    return true;
}

}  // namespace

// The controls are made later by CreateControls, which is why the setters, the layout and the
// destructor test their pointers for null.
CSelectionPage::CSelectionPage() : CSearchActionPage(IDD_SEARCH_SELECT) {}

// Child widgets are deleted by the QWidget base destructor, after this body has run and the member
// lists are gone. Their rowList pointers are therefore cleared here, before the rows are deleted.
CSelectionPage::~CSelectionPage() {
    // The controls point at the lists: they go first.
    for (CDragandDropListBox* list :
         {static_cast<CDragandDropListBox*>(columnsList_), static_cast<CDragandDropListBox*>(orderList_),
          static_cast<CDragandDropListBox*>(groupList_)})
        if (list != nullptr) list->rowList = nullptr;
    if (summaryGrid_ != nullptr) summaryGrid_->rowList = nullptr;
    if (criteriaGrid_ != nullptr) criteriaGrid_->rowList = nullptr;
    DeleteRows();
}

// Each list owns its rows. The lists refer to one another by table and column name and not by
// pointer, so the order of deletion does not matter.
void CSelectionPage::DeleteRows() {
    for (RowObjectList* list : {&selectedColumns_, &orderEntries_, &groupByColumns_, &groupCriteria_})
        DeleteAllObjects(*list);
}

// The extra height taken by the shown group criteria. ToggleGroupCriteria changes the frame's
// minimum by it and LayoutControls reserves the same amount at the bottom of the page, so both
// must use this one value.
int CSelectionPage::GroupCriteriaHeight() {
    return IsLargeFontMode() ? 110 : 89;
}

// ---- controls ----

void CSelectionPage::CreateControls() {
    typeLabel_ = new QLabel(QStringLiteral("Select &Type:"), this);
    typeCombo_ = new QComboBox(this);
    // The items stand in the order of the SelectType values, because GetSelectType casts the index
    // and LoadSpecification sets it from the type. Moving or inserting an item means changing the
    // enumeration too.
    typeCombo_->addItems({QStringLiteral("Normal"), QStringLiteral("Summaries of Groups"),
                          QStringLiteral("Summary of All  Rows")});
    typeLabel_->setBuddy(typeCombo_);
    columnsLabel_ = new QLabel(QStringLiteral("Select &Columns:"), this);
    columnsList_ = new CSelColumnsListBox(this);
    columnsList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    columnsLabel_->setBuddy(columnsList_);
    orderLabel_ = new QLabel(QStringLiteral("O&rder By Columns:"), this);
    orderList_ = new CSelOrderbyListBox(this);
    orderList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    orderLabel_->setBuddy(orderList_);
    groupLabel_ = new QLabel(QStringLiteral("&Group By Columns:"), this);
    groupList_ = new CSelGroupbyListBox(this);
    groupList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    groupLabel_->setBuddy(groupList_);
    groupButton_ = new QPushButton(LoadResourceString(IDS_SHOW_GROUP_CRITERIA), this);
    criteriaGrid_ = new CSelSumCriteriaListCtrl(this);
    summaryGrid_ = new CSelSumColumnListCtrl(this);
    for (auto [control, id] :
         std::initializer_list<std::pair<QWidget*, int>>{{typeLabel_, kTypeLabel},
                                                         {typeCombo_, kTypeCombo},
                                                         {columnsLabel_, kColumnsLabel},
                                                         {columnsList_, kColumnsList},
                                                         {orderLabel_, kOrderLabel},
                                                         {orderList_, kOrderList},
                                                         {groupLabel_, kGroupLabel},
                                                         {groupList_, kGroupList},
                                                         {groupButton_, kGroupCriteriaButton},
                                                         {criteriaGrid_, kGroupCriteriaGrid},
                                                         {summaryGrid_, kSummaryGrid}})
        SetControlId(control, id);
    // The page starts out looking like the Normal type; ApplySelectType shows these controls when
    // the type calls for them.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{groupLabel_, groupList_, groupButton_, criteriaGrid_, summaryGrid_})
        hidden->hide();
    // No Qt layout manages this page. LayoutControls places the controls from the measured sizes
    // of the labels, so the labels need their real size before that.
    for (QLabel* label : {typeLabel_, columnsLabel_, orderLabel_, groupLabel_}) label->adjustSize();
    typeCombo_->adjustSize();

    // The column list and the summary grid are two views of the same rows. A change made through
    // one is seen in the other only after a reload, which ApplySelectType does for the view it
    // shows.
    columnsList_->rowList = &selectedColumns_;
    summaryGrid_->rowList = &selectedColumns_;
    orderList_->rowList = &orderEntries_;
    groupList_->rowList = &groupByColumns_;
    criteriaGrid_->rowList = &groupCriteria_;
    // These setters may have run before the controls existed and then only kept their value.
    // Calling them again hands the kept values to the new controls.
    SetDataSourceName(dataSourceName_);
    SetSheet(sheet_);
    SetActionItem(actionItem_);

    // Connected after the items are added: the first item moves the index from -1 to 0, which
    // would otherwise run the handler while the page is half built.
    OnChange(typeCombo_, qOverload<int>(&QComboBox::currentIndexChanged), [this] {
        ApplySelectType();
        SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    });
    connect(groupButton_, &QPushButton::clicked, this, [this] { ToggleGroupCriteria(); });
}

bool CSelectionPage::OnInitDialog() {
    SetSheet(sheet_);
    return true;
}

// Keeps the pointer without owning it. A null sheet is allowed for, since OnDeleteSelection tests
// it before use. The order list is not given the sheet.
void CSelectionPage::SetSheet(ISearchSelectionSheet* sheet) {
    sheet_ = sheet;
    if (columnsList_ == nullptr) return;
    columnsList_->SetSheet(sheet);
    groupList_->SetSheet(sheet);
    summaryGrid_->SetSheet(sheet);
    criteriaGrid_->SetSheet(sheet);
}

void CSelectionPage::SetActionItem(IActionItem* item) {
    actionItem_ = item;
    if (columnsList_ == nullptr) return;
    columnsList_->SetActionItem(item);
    groupList_->SetActionItem(item);
    summaryGrid_->actionItem = item;
    criteriaGrid_->actionItem = item;
}

void CSelectionPage::SetDataSourceName(const QString& name) {
    dataSourceName_ = name;
    if (columnsList_ == nullptr) return;
    columnsList_->dataSourceName = name;
    orderList_->dataSourceName = name;
    groupList_->dataSourceName = name;
    summaryGrid_->SetDataSourceName(name);
    criteriaGrid_->SetDataSourceName(name);
}

// CreateControls makes both grids together, so testing one pointer covers the other.
void CSelectionPage::EndGridEditing() {
    if (summaryGrid_ == nullptr) return;
    summaryGrid_->EndCellEdit(true);
    criteriaGrid_->EndCellEdit(true);
}

void CSelectionPage::EnableControls() {
    if (typeCombo_ == nullptr) return;
    for (QWidget* control : std::initializer_list<QWidget*>{
             criteriaGrid_, summaryGrid_, typeCombo_, orderLabel_, groupLabel_, columnsList_, orderList_,
             groupList_, groupButton_, typeLabel_, columnsLabel_})
        control->setEnabled(editable != 0);
}

// Hiding the group criteria ends the cell edit in that grid and gives the frame back its former
// minimum height, so it comes before the rows are stored. The base class alone decides the answer;
// storing does not affect it.
bool CSelectionPage::OnKillActive() {
    const bool answer = CSearchActionPage::OnKillActive();
    HideGroupCriteriaIfShown();
    StoreSpecification();
    return answer;
}

void CSelectionPage::SetUpGridColumns() {
    // The columns are inserted once, on the first load, and later loads keep them. Their widths
    // follow from the page width at that moment and are not worked out again when the page is
    // resized.
    if (summaryGrid_->ColumnCount() > 0) return;
    const int m = WindowMargin();
    const bool large = IsLargeFontMode();
    const int width = this->width();
    // The grid takes about half the page. With a width of 628 and normal fonts, split is 600 / 2 +
    // 6 = 306, leaving 306 - 62 = 244 for the column name. In large font mode the width is first
    // reduced to 8/10, since scaled() enlarges the results by 10/8 afterwards.
    const int split = large ? (width * 8 / 10 - 27) / 2 + 7 : (width - 28) / 2 + 6;
    const auto scaled = [large](QList<int> widths) {
        if (large)
            for (int& w : widths) w = w * 10 / 8;
        return widths;
    };
    summaryGrid_->InsertColumns({ControlIds::IDS_COLUMN_FUNCTION, ControlIds::IDS_COLUMN_COLUMN},
                                scaled({62 - m, split - 62}));
    criteriaGrid_->InsertGroupCriteriaColumns(scaled({62 - m, 45, 68, 64, 68, 65, 64}));
}

// ---- loading ----

void CSelectionPage::SplitSummaryColumn(QString& table, QString& owner, QString& column, QString& function) {
    // Takes a stored text such as MAX(Sales.Orders.Price) apart into function, owner, table and
    // column, changing its arguments in place. It undoes what FormatColumnFields writes for an
    // aggregate. Text that is no known summary leaves all but the cleared function as it was.
    function.clear();
    const qsizetype open = column.indexOf(QLatin1Char('('));
    // Covers both a text without a parenthesis (-1) and one that begins with it (0); neither has a
    // function name in front.
    if (open <= 0) return;
    const QString name = column.left(open);
    // Searching from the end keeps inner parentheses in the argument: MAX(ABS(Price)) gives
    // ABS(Price).
    const qsizetype close = column.lastIndexOf(QLatin1Char(')'));
    QString argument = close > open ? column.mid(open + 1, close - open - 1) : QString();
    // The 9 is the length of "DISTINCT " with its blank, so COUNT(DISTINCT Id) leaves Id.
    // FormatColumnFields adds the word again when it writes the count function.
    if (const qsizetype distinct = argument.indexOf(QLatin1String("DISTINCT ")); distinct >= 0)
        argument.remove(distinct, 9);
    // Up to here only local texts have changed, so an expression such as LEFT(Name, 3) keeps its
    // full column text and gets no function, unless LEFT is one of the summary functions.
    if (!IsSummaryKeyword(name)) return;
    function = name;
    if (!table.isEmpty()) {
        // With the table already known, only the part after the last point is the column. Without
        // a point lastIndexOf gives -1, so mid(0) keeps the whole argument.
        argument = argument.mid(argument.lastIndexOf(QLatin1Char('.')) + 1);
    } else {
        // The first part goes to the owner and the next to the table: Sales.Orders.Price gives
        // Sales, then Orders, and leaves Price as the column.
        for (qsizetype point = argument.indexOf(QLatin1Char('.')); point >= 0;
             point = argument.indexOf(QLatin1Char('.'))) {
            (owner.isEmpty() ? owner : table) = argument.left(point);
            argument.remove(0, point + 1);
        }
        // With a single point, as in Orders.Price, the loop has put Orders into the owner. There
        // is no owner in that case, so the text moves to the table.
        if (table.isEmpty()) {
            table = owner;
            owner.clear();
        }
    }
    column = argument;
}

// Replaces the rows with those of another specification; the old rows are deleted without being
// stored. The selected columns are read first because order entries and group columns are matched
// against them. With null the lists stay empty, and StoreSpecification then does nothing.
void CSelectionPage::LoadSpecification(TSearchSpecification* specification) {
    Create();
    specification_ = specification;
    SetUpGridColumns();
    EndGridEditing();
    HideGroupCriteriaIfShown();
    DeleteRows();
    // Reloaded straight after the deletion so that the controls do not go on showing rows that no
    // longer exist.
    ReloadAllLists();
    if (specification == nullptr) return;
    bool anyFunction = false;
    const CSearchColumnArray& select = specification->SelectColumns();
    for (uint32_t i = 0; i < select.GetCount(); ++i) {
        const SelectColumnRecord& record = *select.ElementAt(i);
        auto* row = new CSearchColumnInfo;
        // The reader stays with the row, and WriteRecords later writes the same fields through it.
        KeptFields& read = row->readFields;
        QString column = read.Read(record, &SelectColumnRecord::column), table, owner, function;
        ReadTableText(read.Read(record, &SelectColumnRecord::table), &table, &owner);
        StripMatchingQuotes(column);
        SplitSummaryColumn(table, owner, column, function);
        row->SetColumnName(column);
        row->SetQualifiedName(table);
        row->SetQualifier(owner);
        row->SetFunction(function);
        row->SetResultName(read.Read(record, &SelectColumnRecord::alias));
        // -1 stands for a type that is not known. ResolveColumnRows is given these rows below,
        // once all of them have been read.
        row->SetTypeCode(-1);
        selectedColumns_ << row;
        anyFunction = anyFunction || !function.isEmpty();
    }
    // Must come before the order and group records are read, since their entries copy the type
    // code and owner of the selected column they match.
    ResolveColumnRows(specification, RowsOf<CColumnBaseInfo>(selectedColumns_));

    COrderInfoArray order;
    specification->GetOrderBy(order);
    for (uint32_t i = 0; i < order.GetCount(); ++i) MakeOrderItem(*order.ElementAt(i));

    CColumnReferenceArray groups;
    specification->GetGroupBy(groups);
    for (uint32_t i = 0; i < groups.GetCount(); ++i) {
        // Read into a local first, as an entry is made only if a selected column matches; it is
        // then copied into the entry.
        KeptFields read;
        QString column = read.Read(*groups.ElementAt(i), &GroupByRecord::column), table, owner;
        ReadTableText(read.Read(*groups.ElementAt(i), &GroupByRecord::table), &table, &owner);
        StripMatchingQuotes(column);
        // A group column that is not among the selected columns gets no row on the page. Owners
        // are compared only if both sides have one, so a record without an owner still matches.
        // The first match ends the search, giving at most one entry per record.
        for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
            if (!SameText(selected->GetTableName(), table) || !SameText(selected->GetColumnName(), column) ||
                (!owner.isEmpty() && !selected->GetQualifier().isEmpty() &&
                 !SameText(owner, selected->GetQualifier())))
                continue;
            auto* entry = new CColumnBaseInfo;
            entry->SetColumnName(column);
            entry->SetQualifiedName(table);
            entry->SetTypeCode(selected->GetTypeCode());
            entry->SetQualifier(selected->GetQualifier());
            entry->readFields = read;
            groupByColumns_ << entry;
            break;
        }
    }

    CCriteriaArray having;
    specification->GetHaving(having);
    for (uint32_t i = 0; i < having.GetCount(); ++i) MakeGroupCriterion(*having.ElementAt(i));
    if (having.GetCount() > 0) ResolveColumnRows(specification, RowsOf<CColumnBaseInfo>(groupCriteria_));

    // Grouping outweighs functions: a group column together with MAX(Price) means summaries of
    // groups, MAX(Price) alone means a summary of all rows, and neither means normal. Criteria on
    // groups have no say.
    const SelectType type = !groupByColumns_.isEmpty() ? kSummariesOfGroups
                            : anyFunction              ? kSummaryOfAllRows
                                                       : kNormal;
    {
        // Without the blocker a changed index would send WM_DOC_MODIFIED and mark an action as
        // modified merely because it was loaded. ApplySelectType is called directly below, so it
        // also runs when the index stays the same.
        const QSignalBlocker quiet(typeCombo_);
        typeCombo_->setCurrentIndex(type);
    }
    ReloadAllLists();
    ApplySelectType();
    // Comes last because ApplySelectType may itself add or clear functions and delete rows.
    // Remembered any earlier, those changes would look like edits by the user.
    RememberLoadedRecords();
}

void CSelectionPage::ReloadAllLists() {
    for (CDragandDropListBox* list :
         {static_cast<CDragandDropListBox*>(columnsList_), static_cast<CDragandDropListBox*>(orderList_),
          static_cast<CDragandDropListBox*>(groupList_)})
        list->ReloadItems(0);
    summaryGrid_->ReloadRows();
    criteriaGrid_->ReloadRows();
}

// The stored column can be a one-based position in the select list, a result name or a plain
// column. With three selected columns, "2" refers to the second, while "7" is out of range, is
// then tried as a result name and, failing that, kept as column text.
void CSelectionPage::MakeOrderItem(const OrderRecord& record) {
    auto* entry = new COrderInfo;
    KeptFields& read = entry->readFields;
    const QString column = read.Read(record, &OrderRecord::column);
    entry->SetQualifiedName(read.Read(record, &OrderRecord::table));
    entry->SetAscending(read.Read(record, &OrderRecord::ascending) == QLatin1String("true"));
    // Copies the function as well as the names, because FindSelectPosition later needs both to
    // find the selected column again.
    const auto take = [entry](const CSearchColumnInfo& selected) {
        entry->SetQualifiedName(selected.GetTableName());
        entry->SetFunction(selected.GetFunction());
        entry->SetColumnName(selected.GetColumnName());
        entry->SetTypeCode(selected.GetTypeCode());
        entry->SetQualifier(selected.GetQualifier());
    };
    int32_t position = 0;
    bool linked = false;
    if (!column.isEmpty() && column.front().isDigit() && ParseInt(column, &position) == 1 && position >= 1 &&
        position <= selectedColumns_.size()) {
        auto* selected = RowOf<CSearchColumnInfo>(selectedColumns_.at(position - 1));
        if (selected != nullptr) {
            take(*selected);
            selected->SetOrdered(true);
            linked = true;
        }
    }
    if (!linked) {
        for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
            // The loop does not stop at a match. If several selected columns share the result
            // name, all are marked as ordered and the entry takes its data from the last.
            if (selected->GetResultName() != column) continue;
            selected->SetOrdered(true);
            entry->SetSelectedColumnName(selected->GetResultName());
            take(*selected);
            linked = true;
        }
    }
    if (!linked) entry->SetColumnName(column);
    orderEntries_ << entry;
}

void CSelectionPage::MakeGroupCriterion(const CriterionRecord& record) {
    auto* row = new CGroupCriteriaInfo;
    ReadCriteriaRecord(record, *row);
    FieldReader read;
    QString column = read(record.column), tableText = read(record.table);
    const CColumnInfo* found = nullptr;
    if (!column.isEmpty() && !tableText.isEmpty()) {
        StripMatchingQuotes(column);
        StripMatchingQuotes(tableText);
        // Only a criterion with its own table text can be looked up here. An aggregate is stored
        // with an empty table, so found stays null and its type comes from the grid further down.
        found = FindCurrentColumn(tableText, column);
    }
    QString table, owner, function;
    ReadTableText(tableText, &table, &owner);
    SplitSummaryColumn(table, owner, column, function);
    row->SetColumnName(column);
    row->ClearTable();
    row->SetQualifiedName(table);
    row->SetQualifier(owner);
    row->SetFunction(function);
    // Fills in the flag only if the record has none; a stored value is kept. A criterion on a
    // column of type "long", for instance, gets "false".
    if (row->GetQuoteValue().isEmpty() && found != nullptr && IsUnquotedType(found->GetTypeCode()))
        row->SetQuoteValue(QStringLiteral("false"));
    if (found != nullptr) {
        if (row->GetQualifier().isEmpty()) row->SetQualifier(found->GetQualifier());
        row->SetTypeCode(found->GetTypeCode());
    } else {
        // The row is set to an unknown type before it is handed to GetRowKind, so the answer
        // cannot rest on a type left over from reading the record.
        row->SetTypeCode(-1);
        row->SetTypeCode(criteriaGrid_->GetRowKind(row));
    }
    groupCriteria_ << row;
}

// ---- storing ----

int32_t CSelectionPage::FindSelectPosition(const COrderInfo& entry) const {
    // Gives the one-based position, or 0 if the entry matches no selected column. The function
    // counts here: with Id and MAX(Price) selected, an entry for MAX(Price) gives 2, but one for
    // MIN(Price) gives 0.
    for (int index = 0; index < selectedColumns_.size(); ++index) {
        const auto* selected = RowOf<CSearchColumnInfo>(selectedColumns_.at(index));
        if (selected != nullptr && SameColumn(*selected, entry) &&
            SameText(selected->GetFunction(), entry.GetFunction()))
            return index + 1;
    }
    return 0;
}

void CSelectionPage::StoreSpecification() {
    if (specification_ == nullptr) return;
    CSearchColumnArray select;
    COrderInfoArray order;
    CColumnReferenceArray groups;
    CCriteriaArray having;
    WriteRecords(select, order, groups, having);
    // Only the lists the user changed are written: rows that merely read back otherwise than stored (a
    // summary's form, an order or group the select type leaves out) are no edit.
    bool wrote = false;
    if (storedSelect_.Changed(select)) {
        specification_->SetSelectColumns(&select);
        wrote = true;
    }
    if (storedOrder_.Changed(order)) {
        specification_->SetOrderBy(&order);
        wrote = true;
    }
    if (storedGroups_.Changed(groups)) {
        specification_->SetGroupBy(&groups);
        wrote = true;
    }
    if (storedHaving_.Changed(having)) {
        specification_->SetHaving(&having);
        wrote = true;
    }
    // Adds up over several calls: a later store that finds nothing changed does not take back an
    // earlier one that wrote.
    wroteQuery = wroteQuery || wrote;
}

// Makes the same comparison as a store but writes nothing to the specification. An open cell
// editor counts as an edit, because its text is not yet in the rows that WriteRecords reads.
bool CSelectionPage::Unedited() const {
    if (specification_ == nullptr) return true;
    if (summaryGrid_->IsEditorActive() || criteriaGrid_->IsEditorActive()) return false;
    CSearchColumnArray select;
    COrderInfoArray order;
    CColumnReferenceArray groups;
    CCriteriaArray having;
    WriteRecords(select, order, groups, having);
    return storedSelect_.Holds(select) && storedOrder_.Holds(order) && storedGroups_.Holds(groups) &&
           storedHaving_.Holds(having);
}

// The yardstick is what the page itself would write, not the records as they were read.
// Differences in form that come from reading and writing back are thus no edits.
void CSelectionPage::RememberLoadedRecords() {
    CSearchColumnArray select;
    COrderInfoArray order;
    CColumnReferenceArray groups;
    CCriteriaArray having;
    WriteRecords(select, order, groups, having);
    storedSelect_.Remember(select);
    storedOrder_.Remember(order);
    storedGroups_.Remember(groups);
    storedHaving_.Remember(having);
}

// The select type decides what is filled: Normal gives select and order records, summaries of
// groups all four kinds, and a summary of all rows select records only. Kinds left out keep their
// arrays empty. It changes no rows, so Unedited can use it as well.
void CSelectionPage::WriteRecords(CSearchColumnArray& select, COrderInfoArray& order,
                                  CColumnReferenceArray& groups, CCriteriaArray& having) const {
    const SelectType type = GetSelectType();
    for (const CSearchColumnInfo* row : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        QString column, table;
        FormatColumnFields(*row, row->GetFunction(), &column, &table);
        SelectColumnRecord record{};
        row->readFields.Write(record, &SelectColumnRecord::column, column);
        row->readFields.Write(record, &SelectColumnRecord::table, table);
        row->readFields.Write(record, &SelectColumnRecord::alias, row->GetResultName());
        select.Add(record);
    }

    // A summary of all rows yields a single row, so there is nothing to sort. The order entries
    // stay in their list and are just not written.
    if (type != kSummaryOfAllRows) {
        for (const COrderInfo* entry : RowsOf<COrderInfo>(orderEntries_)) {
            OrderRecord record{};
            QString column = entry->GetColumnName(), table;
            // An entry for a selected column is written as its number with an empty table, which
            // also works for aggregates. The numbers follow the select list, so moving or removing
            // a selected column can change the order records too.
            if (const int32_t position = FindSelectPosition(*entry); position > 0) {
                column = QString::number(position);
            } else {
                table = entry->GetQualifiedName();
                // Without a table the text may be an expression and stays unquoted, as in
                // FormatColumnFields.
                if (!table.isEmpty()) {
                    QuoteIdentifier(table);
                    QuoteIdentifier(column);
                }
            }
            entry->readFields.Write(record, &OrderRecord::column, column);
            entry->readFields.Write(record, &OrderRecord::table, table);
            entry->readFields.Write(record, &OrderRecord::ascending,
                                    entry->IsAscending() ? QStringLiteral("true") : QStringLiteral("false"));
            order.Add(record);
        }
    }

    if (type == kSummariesOfGroups) {
        for (const CColumnBaseInfo* entry : RowsOf<CColumnBaseInfo>(groupByColumns_)) {
            QString column = entry->GetColumnName(), table = entry->GetQualifiedName();
            if (!table.isEmpty()) {
                QuoteIdentifier(table);
                QuoteIdentifier(column);
            }
            GroupByRecord record{};
            entry->readFields.Write(record, &GroupByRecord::column, column);
            entry->readFields.Write(record, &GroupByRecord::table, table);
            groups.Add(record);
        }
        // Criteria on groups are written only along with at least one group column.
        if (!groupByColumns_.isEmpty()) {
            for (const CGroupCriteriaInfo* row : RowsOf<CGroupCriteriaInfo>(groupCriteria_)) {
                CriterionRecord record{};
                FillCriterionRecord(*row, record);
                having.Add(record);
            }
        }
    }
}

// Adds to the names already in the list and skips repeats regardless of case. Only selected
// columns are consulted, not order entries or group criteria; columns without a table add nothing.
void CSelectionPage::CollectTables(QStringList& tables) const {
    for (const CSearchColumnInfo* row : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        const QString table = row->GetQualifiedName();
        if (!table.isEmpty() && !StringListContainsNoCase(tables, table)) tables << table;
    }
}

// ---- select type ----

CSelectionPage::SelectType CSelectionPage::GetSelectType() const {
    // A missing combo box and an index of -1 both count as Normal.
    const int index = typeCombo_ != nullptr ? typeCombo_->currentIndex() : 0;
    return index == kSummariesOfGroups || index == kSummaryOfAllRows ? SelectType(index) : kNormal;
}

// A changed index runs the connected handler, which applies the type and reports a modification.
// Choosing the type already set does neither.
void CSelectionPage::ChooseSelectType(SelectType type) {
    Create();
    typeCombo_->setCurrentIndex(type);
}

// Columns that already have a function keep it. In a summary without group columns, SQL needs an
// aggregate around each selected column, so none may be left bare.
void CSelectionPage::GiveMaxToColumnsWithout() {
    for (CSearchColumnInfo* row : RowsOf<CSearchColumnInfo>(selectedColumns_))
        if (row->GetFunction().isEmpty()) row->SetFunction(MaxFunction());
}

// The order entries have to lose their functions along with the selected columns, or
// FindSelectPosition would no longer match the two.
void CSelectionPage::ClearFunctions(bool orderEntriesToo) {
    for (CSearchColumnInfo* row : RowsOf<CSearchColumnInfo>(selectedColumns_)) row->SetFunction(QString());
    if (orderEntriesToo)
        for (COrderInfo* entry : RowsOf<COrderInfo>(orderEntries_)) entry->SetFunction(QString());
}

// The rows are really deleted: switching to Normal and back does not bring the grouping back. Both
// controls are reloaded at once because their rows are gone.
void CSelectionPage::DeleteGroupByAndCriteria() {
    DeleteAllObjects(groupByColumns_);
    DeleteAllObjects(groupCriteria_);
    ReloadGroupList();
    criteriaGrid_->ReloadRows();
}

// The toggle only flips the state, so calling it while the criteria are hidden would show them.
void CSelectionPage::HideGroupCriteriaIfShown() {
    if (groupCriteriaShown_ != 0) ToggleGroupCriteria();
}

// Fits both the controls and the rows to the chosen type. It runs on loading and on each change by
// the user, and it can alter functions and delete grouping. The open edit in the summary grid is
// ended before any of the rows change.
void CSelectionPage::ApplySelectType() {
    Create();
    summaryGrid_->EndCellEdit(true);
    const SelectType type = GetSelectType();
    const auto show = [](std::initializer_list<QWidget*> controls, bool visible) {
        for (QWidget* control : controls) control->setVisible(visible);
    };
    switch (type) {
        case kSummariesOfGroups: {
            columnsList_->hide();
            show(
                {orderLabel_, orderList_, groupLabel_, groupList_, groupButton_, summaryGrid_, criteriaGrid_},
                true);
            const bool anyFunction =
                std::any_of(selectedColumns_.begin(), selectedColumns_.end(), [](CRowObject* o) {
                    const auto* row = RowOf<CSearchColumnInfo>(o);
                    return row != nullptr && !row->GetFunction().isEmpty();
                });
            // Applies to a plain column list just switched to grouping. A search that already has
            // a group column or a function keeps its functions, since a column without one may be
            // meant for grouping.
            if (groupByColumns_.isEmpty() && !anyFunction) GiveMaxToColumnsWithout();
            summaryGrid_->omitNone = 0;
            summaryGrid_->ReloadRows();
            // Runs after the functions are settled, so that the order entries carry the same ones
            // as their selected columns.
            SyncOrderFunctions();
            ReloadGroupList();
            break;
        }
        case kSummaryOfAllRows:
            // The combo box already holds the new type, so ToggleGroupCriteria also hides the
            // criteria grid instead of leaving it visible as it does for groups.
            HideGroupCriteriaIfShown();
            show(
                {columnsList_, orderLabel_, orderList_, groupLabel_, groupList_, groupButton_, criteriaGrid_},
                false);
            summaryGrid_->show();
            GiveMaxToColumnsWithout();
            // omitNone is 1 for this select type alone; each selected column has a function at
            // this point.
            summaryGrid_->omitNone = 1;
            summaryGrid_->ReloadRows();
            DeleteGroupByAndCriteria();
            break;
        case kNormal:
            HideGroupCriteriaIfShown();
            show({columnsList_, orderLabel_, orderList_}, true);
            show({groupLabel_, groupList_, groupButton_, criteriaGrid_, summaryGrid_}, false);
            // Normal selects plain columns, so functions chosen in a summary are lost on the way
            // here. Going back to a summary starts again from the default function.
            ClearFunctions(true);
            summaryGrid_->omitNone = 0;
            columnsList_->ReloadItems(0);
            SyncOrderFunctions();
            DeleteGroupByAndCriteria();
            break;
    }
    LayoutControls();
}

void CSelectionPage::ToggleGroupCriteria() {
    Create();
    groupCriteriaShown_ = groupCriteriaShown_ != 0 ? 0 : 1;
    const bool shown = groupCriteriaShown_ != 0;
    // The frame's minimum height follows, so that the grown page cannot be squeezed back by the user.
    if (auto* frame = [this]() -> QWidget* {
            // Looks for the MDI window around the page. If there is none, the minimum height is
            // left alone and the rest of the method still runs.
            for (QWidget* window = parentWidget(); window != nullptr; window = window->parentWidget())
                if (window->inherits("QMdiSubWindow")) return window;
            return nullptr;
        }()) {
        const QSize minimum = frame->minimumSize();
        // Showing adds and hiding subtracts the same amount, so a minimum of 300 goes to 389 and
        // back to 300 with normal fonts.
        frame->setMinimumSize(minimum.width(), minimum.height() + (shown ? 1 : -1) * GroupCriteriaHeight());
    }
    // Sent after the minimum has changed: on hiding, the old minimum would keep the frame from
    // becoming smaller.
    SendToParents(this, WM_RESIZE_SEARCH_FRAME, shown ? 1 : 0, 0);
    groupButton_->setText(LoadResourceString(shown ? IDS_HIDE_GROUP_CRITERIA : IDS_SHOW_GROUP_CRITERIA));
    // For summaries of groups the grid stays visible even when the criteria are folded away.
    // LayoutControls then puts it below the lower edge of the page, out of sight.
    criteriaGrid_->setVisible(shown || GetSelectType() == kSummariesOfGroups);
    if (shown)
        criteriaGrid_->ReloadRows();
    else
        criteriaGrid_->EndCellEdit(true);
    LayoutControls();
}

void CSelectionPage::resizeEvent(QResizeEvent* event) {
    CSearchActionPage::resizeEvent(event);
    LayoutControls();
}

void CSelectionPage::LayoutControls() {
    if (typeCombo_ == nullptr) return;
    const int m = WindowMargin();
    const int d = Gap();
    const int w = width();
    const int h = height();
    // Two columns of equal width with a margin at each side and one between. With a width of 630
    // and a margin of 10, half is 300 and right is 320, so the columns cover 10 to 310 and 320 to
    // 620.
    const int right = (w - 3 * m) / 2 + 2 * m;
    const int half = (w - 3 * m) / 2;
    typeLabel_->move(m, m);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1; bottom() works the
    // same way below.
    typeCombo_->move(typeLabel_->geometry().right() + 1, IsLargeFontMode() ? 7 : 5);
    columnsLabel_->move(m, typeLabel_->geometry().bottom() + 1 + 2 * m);
    orderLabel_->move(right, columnsLabel_->y());
    const int listTop = columnsLabel_->geometry().bottom() + 1 + d;
    const int orderTop = orderLabel_->geometry().bottom() + 1 + d;
    // Parks the grid just under the visible page. Only the shown group criteria move it up into
    // view.
    Place(criteriaGrid_, m, h + m, w - 2 * m, GroupCriteriaHeight() - m);
    switch (GetSelectType()) {
        case kSummariesOfGroups: {
            int frameBottom = h;
            if (groupCriteriaShown_ != 0) {
                // With a height of 489, a criteria height of 89 and a margin of 10, the grid
                // starts at 410 and is 69 high, ending a margin above the page's edge. The other
                // controls then have 400 pixels left.
                Place(criteriaGrid_, m, h + m - GroupCriteriaHeight(), w - 2 * m,
                      GroupCriteriaHeight() - 2 * m);
                frameBottom -= GroupCriteriaHeight();
            }
            groupButton_->adjustSize();
            // Keeps a strip of 40 pixels at the bottom for the button; the summary grid ends a
            // margin above it.
            groupButton_->move(m, frameBottom - 40);
            Place(summaryGrid_, m, listTop, half, groupButton_->y() - m - listTop);
            // The order list gets half the height left after 40 pixels are set aside: with
            // frameBottom 400 and orderTop 60 that is 150. If it cannot be placed, the group label
            // and list are skipped too, because their position is taken from it.
            if (!Place(orderList_, right, orderTop, half, (frameBottom - orderTop - 40) / 2)) break;
            groupLabel_->move(right, orderList_->geometry().bottom() + 1 + m);
            const int groupTop = groupLabel_->geometry().bottom() + 1 + d;
            Place(groupList_, right, groupTop, half, frameBottom - m - groupTop);
            break;
        }
        case kSummaryOfAllRows:
            Place(summaryGrid_, m, listTop, half, h - m - listTop);
            break;
        case kNormal:
            // The order list takes two thirds of the column list's new height, 200 for 300, so it
            // is placed only after the column list has been.
            if (!Place(columnsList_, m, listTop, half, h - m - listTop)) break;
            Place(orderList_, right, orderTop, half, columnsList_->height() * 2 / 3);
            break;
    }
}

// ---- the lists kept in step ----

void CSelectionPage::ReloadOrderList() {
    if (orderList_ != nullptr) orderList_->ReloadItems(0);
}

void CSelectionPage::ReloadGroupList() {
    if (groupList_ != nullptr) groupList_->ReloadItems(0);
}

void CSelectionPage::ReloadSummaryGrid() {
    // A hidden grid is passed over; ApplySelectType reloads it when it shows it again.
    if (summaryGrid_ != nullptr && summaryGrid_->isVisible()) summaryGrid_->ReloadRows();
}

// Keeps each order entry's function equal to that of its selected column, so that
// FindSelectPosition still finds it: when Price becomes MAX(Price) above, its entry follows. Only
// columns marked as ordered take part, and if a column is selected twice the later row decides.
void CSelectionPage::SyncOrderFunctions() {
    for (const CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        if (!selected->IsOrdered()) continue;
        for (COrderInfo* entry : RowsOf<COrderInfo>(orderEntries_))
            if (SameColumn(*selected, *entry)) entry->SetFunction(selected->GetFunction());
    }
    ReloadOrderList();
}

// Takes over the function of the matching selected column and marks that column as ordered.
// Without a match nothing changes.
void CSelectionPage::LinkOrderItem(COrderInfo* entry) {
    if (entry == nullptr) return;
    const auto link = [entry](CSearchColumnInfo* selected) {
        entry->SetFunction(selected->GetFunction());
        selected->SetOrdered(true);
    };
    // A column can be selected twice, say as MAX(Price) and MIN(Price). The row highlighted in the
    // grid is tried first, as it tells which one is meant; otherwise the first match is used.
    if (summaryGrid_ != nullptr && summaryGrid_->isVisible()) {
        for (int row : summaryGrid_->SelectedRows()) {
            auto* selected =
                row < selectedColumns_.size() ? RowOf<CSearchColumnInfo>(selectedColumns_.at(row)) : nullptr;
            if (selected != nullptr && SameColumn(*selected, *entry)) {
                link(selected);
                return;
            }
        }
    }
    for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        if (SameColumn(*selected, *entry)) {
            link(selected);
            return;
        }
    }
}

bool CSelectionPage::IsSelectColumn(const CColumnInfo* column) const {
    if (column == nullptr) return false;
    const QString table = column->GetTableName().isEmpty() ? QString() : column->GetQualifiedName();
    for (const CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_))
        if (SameText(selected->GetQualifiedName(), table) &&
            SameText(selected->GetColumnName(), column->GetName()))
            return true;
    return false;
}

// True means that a row was added, and the controls have not been reloaded yet. If the column is
// already selected, each of its rows loses its function, so that it can serve as a group column,
// and the answer is false. Null also gives false.
bool CSelectionPage::AddSelectColumnFromCatalog(const CColumnInfo* column) {
    if (column == nullptr) return false;
    const QString table = column->GetTableName().isEmpty() ? QString() : column->GetQualifiedName();
    bool grouped = false;
    for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        if (SameText(selected->GetQualifiedName(), table) &&
            SameText(selected->GetColumnName(), column->GetName())) {
            selected->SetFunction(QString());
            grouped = true;
        }
    }
    if (grouped) {
        ReloadSummaryGrid();
        SyncOrderFunctions();
        return false;
    }
    auto* row = new CSearchColumnInfo;
    row->CopyFromCatalogColumn(column);
    selectedColumns_ << row;
    return true;
}

// Gives the default function to each row of the column; which function it had before is not
// remembered. Only the order list is reloaded here.
void CSelectionPage::RestoreColumnFunction(CColumnBaseInfo* column) {
    if (column == nullptr) return;
    bool restored = false;
    for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
        if (!SameColumn(*selected, *column)) continue;
        selected->SetFunction(MaxFunction());
        restored = true;
    }
    if (restored) SyncOrderFunctions();
}

// Makes a new entry from the column's names, so the object passed in stays with the caller. A
// column that is already grouped is not added twice, but the order functions are brought in line
// in either case.
void CSelectionPage::AddGroupByColumn(CColumnBaseInfo* column) {
    if (column == nullptr) return;
    const bool present = std::any_of(groupByColumns_.begin(), groupByColumns_.end(), [column](CRowObject* o) {
        const auto* entry = RowOf<CColumnBaseInfo>(o);
        return entry != nullptr && SameText(entry->GetQualifiedName(), column->GetQualifiedName()) &&
               SameText(entry->GetColumnName(), column->GetColumnName());
    });
    if (!present) {
        auto* entry = new CColumnBaseInfo;
        entry->SetColumnName(column->GetColumnName());
        entry->SetQualifiedName(column->GetTableName());
        entry->SetQualifier(column->GetQualifier());
        groupByColumns_ << entry;
        ReloadGroupList();
    }
    SyncOrderFunctions();
}

void CSelectionPage::RemoveGroupByColumn(CColumnBaseInfo* column) {
    if (column == nullptr) return;
    for (int index = 0; index < groupByColumns_.size(); ++index) {
        const auto* entry = RowOf<CColumnBaseInfo>(groupByColumns_.at(index));
        if (entry != nullptr && SameColumn(*entry, *column)) {
            // takeAt removes the pointer from the list before the object is deleted, so the reload
            // that follows finds no dead row. At most one entry is removed.
            delete groupByColumns_.takeAt(index);
            ReloadGroupList();
            break;
        }
    }
    SyncOrderFunctions();
}

// Empty both for a column that is not selected and for one without a function. If the column is
// selected more than once, the last row decides.
QString CSelectionPage::GetColumnFunction(const QString& table, const QString& column) const {
    QString function;
    for (const CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_))
        if (SameText(selected->GetTableName(), table) && SameText(selected->GetColumnName(), column))
            function = selected->GetFunction();
    return function;
}

void CSelectionPage::RenameCustomColumn(const QString& oldText, const QString& newText) {
    // The five controls are created together, so one test covers them all. Hidden ones are told of
    // the new text as well, since another select type may show them later.
    if (columnsList_ == nullptr) return;
    columnsList_->RenameCustomColumn(oldText, newText);
    orderList_->RenameCustomColumn(oldText, newText);
    summaryGrid_->RenameCustomColumn(oldText, newText);
    criteriaGrid_->RenameCustomColumn(oldText, newText);
    groupList_->RenameCustomColumn(oldText, newText);
}

// ---- deleting ----

bool CSelectionPage::OnWindowMessage(uint32_t message, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                     LRESULT& answer) {
    // False leaves the message unhandled and the answer untouched.
    if (message != WM_DELETE_SELECTION) return false;
    OnDeleteSelection();
    answer = 0;
    return true;
}

// Does not remove the highlighted rows itself. It brings the ordered flags, the order entries and
// the group columns in line with the rows that are left, and the control with the focus decides
// which of these steps are needed.
void CSelectionPage::OnDeleteSelection() {
    QWidget* focus = QApplication::focusWidget();
    // When entries left the order list, a selected column keeps its ordered flag only while an
    // entry with the same column and function remains. A stale flag would keep the column taking
    // part in SyncOrderFunctions.
    if (focus == orderList_) {
        for (CSearchColumnInfo* selected : RowsOf<CSearchColumnInfo>(selectedColumns_)) {
            if (!selected->IsOrdered()) continue;
            const bool referred =
                std::any_of(orderEntries_.begin(), orderEntries_.end(), [selected](CRowObject* o) {
                    const auto* entry = RowOf<COrderInfo>(o);
                    return entry != nullptr && SameColumn(*entry, *selected) &&
                           SameText(entry->GetFunction(), selected->GetFunction());
                });
            if (!referred) selected->SetOrdered(false);
        }
    }
    // Order-by entries of catalog columns that are no longer selected go.
    for (int index = int(orderEntries_.size()) - 1; index >= 0; --index) {
        // Counting down keeps the indexes still to be visited valid when takeAt removes a row.
        const auto* entry = RowOf<COrderInfo>(orderEntries_.at(index));
        // Entries of type "!VAR" and those whose type is unknown stay, whether or not a selected
        // column matches them.
        if (entry == nullptr || entry->GetTypeCode() == int32_t(FourCC("!VAR")) || entry->GetTypeCode() == -1)
            continue;
        const bool selected =
            std::any_of(selectedColumns_.begin(), selectedColumns_.end(), [entry](CRowObject* o) {
                const auto* row = RowOf<CSearchColumnInfo>(o);
                // The function is not compared, so an entry for MAX(Price) stays as long as Price
                // is selected in some form.
                return row != nullptr && SameColumn(*row, *entry);
            });
        if (!selected) delete orderEntries_.takeAt(index);
    }
    ReloadOrderList();
    // Group columns are checked only if the focus is in the summary grid, the view of the selected
    // columns in a summary. A group column whose selected column is gone is dropped there.
    if (focus == summaryGrid_) {
        for (int index = int(groupByColumns_.size()) - 1; index >= 0; --index) {
            const auto* entry = RowOf<CColumnBaseInfo>(groupByColumns_.at(index));
            const bool selected =
                std::any_of(selectedColumns_.begin(), selectedColumns_.end(), [entry](CRowObject* o) {
                    const auto* row = RowOf<CSearchColumnInfo>(o);
                    return row != nullptr && entry != nullptr && SameColumn(*row, *entry);
                });
            if (!selected) delete groupByColumns_.takeAt(index);
        }
        ReloadGroupList();
    }
    ReloadSummaryGrid();
    // The message goes on up to the editor window, which clears the action's data source when no column
    // is left.
    if (sheet_ != nullptr) sheet_->PruneUnusedTables();
}
