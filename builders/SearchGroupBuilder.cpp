/*
 * Turns a search builder document into a group of actions that branches on the _function request
 * argument. Build runs the checks first, then empties the old group, queues specifications in
 * generated_ in the order the actions are to appear, and at the end wraps them in action items for
 * the tree. Parents are linked by name, so a branch is added before its children and the name
 * returned by Add is passed on to them. sqlActionNames_ runs parallel to the search columns and
 * carries the SQL action names from their creation to the criteria that read their results.
 */
#include "builders/SearchGroupBuilder.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "browser/common/DataSourceDescriptor.h"
#include "builders/BuilderActions.h"
#include "builders/ModelTexts.h"
#include "builders/SearchBuilder.h"
#include "builders/resources/BuilderIds.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"
#include "foundation/TextArray.h"
#include "model/ApplicationFileFormat.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <algorithm>

using namespace BuilderIds;

namespace {

// Left operand of the generated branch conditions. The values compared with it here are form, list
// and detail; the update and delete branches get their condition from MakePostedFunctionSpec
// instead.
constexpr char kFunctionArgument[] = "<@ARG _function>";
constexpr char kEqual[] = "iseq";
constexpr char kEmpty[] = "iemp";

// Both tests are needed: a column whose value the visitor enters does not count, even if its fixed
// value kind is still set to SQL.
bool IsSqlColumn(const TColumnInfo& column) {
    return column.visitorEntersValue == 0 && column.fixedValueKind == kSqlStatement;
}

CExpressionInfo ConditionRow(const QString& conjunction, const QString& left, const char* operatorCode,
                             const QString& right) {
    CExpressionInfo row;
    row.SetConjunction(conjunction);
    row.SetLeftOperand(left);
    row.SetOperator(QLatin1String(operatorCode));
    row.SetRightOperand(right);
    return row;
}

// The first row of a condition passes an empty conjunction; later rows pass the one that joins
// them to the row before. For the is-empty operator the value is left blank.
CExpressionInfo FunctionRow(const QString& conjunction, const char* operatorCode, const QString& value) {
    return ConditionRow(conjunction, QLatin1String(kFunctionArgument), operatorCode, value);
}

// Owner-qualified from the catalog when the name has no qualifier, then quoted for SQL.
QString QuotedQualifiedTable(const QString& table) {
    QString name = OwnerQualifiedTableName(table);
    QuoteIdentifier(name);
    return name;
}

}  // namespace

CSearchGroupBuilder::CSearchGroupBuilder(QWidget* owner, TSearchBuilder& document, CActionItem& group)
    : owner_(owner), document_(document), group_(group) {}

// Gives one entry per search column, in column order, with an empty string where the column has no
// SQL. For three columns with SQL on the second, the result is empty, name, empty. These are
// proposals; AddSqlActions later replaces them with names unique in the file.
QStringList CSearchGroupBuilder::MakeSqlActionNames() const {
    const bool multipleTables = document_.searchInfo.tables.size() > 1;
    QStringList names;
    TSqlActionNames sqlActionNames;
    for (const TColumnInfo* column : document_.searchInfo.ColumnsInOrder()) {
        if (!IsSqlColumn(*column)) {
            names.append(QString());
            continue;
        }
        // With several tables the same column name can occur twice, so the form name is the source
        // there; with one table the plain column name is enough.
        const QString source = multipleTables ? column->GetFormName() : column->columnName;
        names.append(sqlActionNames.Take(source));
    }
    return names;
}

// Not a pure check: it can rewrite the display kind of list columns so that detail links and the
// detail page agree. False stops the build before the old group is touched.
bool CSearchGroupBuilder::CheckPages() {
    TSearchInfo& search = document_.searchInfo;
    TRecordsInfo& list = document_.recordsInfo;
    TDetailsInfo& detail = document_.detailsInfo;
    const bool hasList = list.columns.GetCount() > 0;
    const bool hasDetail = detail.columns.GetCount() > 0;
    if (!hasList && !hasDetail) {
        NoticeFor(MainWindow(), IDS_NOT_ENOUGH_TO_BUILD, MB_ICONINFORMATION);
        return false;
    }
    QString tableWithoutKeys;
    if ((hasList && search.CheckPrimaryKeys(tableWithoutKeys) != 0) ||
        (hasDetail && detail.CheckPrimaryKeys(tableWithoutKeys) != 0)) {
        // The key check can fail without naming a table; the build then stops with no notice from
        // here.
        if (!tableWithoutKeys.isEmpty()) NoticeFor(owner_, IDS_TABLE_WITHOUT_KEYS, MB_ICONSTOP, {tableWithoutKeys});
        return false;
    }
    const QList<TColumnInfo*> listColumns = list.ColumnsInOrder();
    const bool linked = std::any_of(listColumns.begin(), listColumns.end(), [](const TColumnInfo* column) {
        return column->displayKind == kDisplayLinkToDetail;
    });
    // Links to a detail page that has no columns would lead nowhere. Unless the user agrees to
    // drop them the build stops; on Yes every list column is set to normal text.
    if (linked && !hasDetail) {
        if (AskFor(owner_, IDS_REMOVE_DETAIL_LINKS, MB_YESNO | MB_ICONINFORMATION) != IDYES) return false;
        for (TColumnInfo* column : listColumns) column->displayKind = kDisplayNormalText;
    } else if (!linked && hasDetail && !listColumns.isEmpty()) {
        // A detail page beside a list with no link could not be reached from that list, so the
        // first list column becomes the link.
        listColumns.front()->displayKind = kDisplayLinkToDetail;
    }
    return true;
}

// Builds the update and delete criteria as a trial and discards them. A table that yields none is
// refused here, because an update or delete without criteria would reach every row.
bool CSearchGroupBuilder::CheckKeyCriteria() const {
    const TDetailsInfo& detail = document_.detailsInfo;
    QStringList tables;
    detail.GetUpdatableTables(tables);
    for (const QString& table : tables) {
        CCriteriaArray criteria;
        CColumnInfoArray columns;
        detail.BuildUpdateCriteria(table, criteria, columns);
        if (criteria.GetCount() == 0) {
            NoticeFor(MainWindow(), IDS_TABLE_WITHOUT_KEYS, MB_ICONSTOP, {table});
            return false;
        }
    }
    if (detail.allowDelete == 0 || detail.deleteTable.isEmpty()) return true;
    CCriteriaArray criteria;
    CColumnInfoArray columns;
    detail.BuildDeleteCriteria(criteria, columns);
    if (criteria.GetCount() > 0) return true;
    NoticeFor(MainWindow(), IDS_TABLE_WITHOUT_KEYS, MB_ICONSTOP, {detail.deleteTable});
    return false;
}

// One object serves one run: the specifications in generated_ are released at the end and the
// lists are not reset here.
bool CSearchGroupBuilder::Build(const CJoinCriteriaArray& searchJoins,
                                const CJoinCriteriaArray& detailJoins) {
    if (!CheckPages() || !CheckKeyCriteria()) return false;
    const bool hasList = document_.recordsInfo.columns.GetCount() > 0;
    const bool hasDetail = document_.detailsInfo.columns.GetCount() > 0;
    const bool canUpdate = document_.detailsInfo.AnyUpdatable();
    const bool canDelete = document_.detailsInfo.allowDelete != 0;
    CActionTreeCtrl* tree = group_.GetTreeControl();
    // Clearing comes last in this test, after the page and key checks, so a refused build leaves
    // the existing actions in place.
    if (tree == nullptr || group_.GetTreeNode() == nullptr || !tree->ClearBuilderGroup(group_.GetTreeNode()))
        return false;

    QString form;
    // An empty form means there is no form branch, and the first branch after it must then open
    // the If chain.
    document_.searchInfo.WriteSearchPage(form, document_.recordsInfo.multiplePages != 0, hasList);
    sqlActionNames_ = MakeSqlActionNames();
    bool first = true;
    if (!form.isEmpty()) {
        CExpressionInfo formRow = FunctionRow(QString(), kEqual, QStringLiteral("form"));
        // A first request carries no _function argument, so the opening branch also accepts an
        // empty one.
        CExpressionInfo emptyRow = FunctionRow(QLatin1String(kOrConjunction), kEmpty, QString());
        const QString ifForm = Add(
            MakeConditionSpecFromRows(UniqueName(QStringLiteral("IfForm")), kIfType, {&formRow, &emptyRow}),
            QString());
        Add(MakeResultsSpec(UniqueName(QStringLiteral("Form")), form), ifForm);
        first = false;
    }
    if (hasList) {
        const QString branch =
            AddBranch(QStringLiteral("IfList"), QStringLiteral("ElseIfList"), first, QStringLiteral("list"));
        first = false;
        AddSqlActions(branch);
        auto search = document_.MakeListSearchSpec(UniqueName(QStringLiteral("RecordList")), &searchJoins);
        // Must follow AddSqlActions, which settles the final names the criteria refer to.
        RetargetSqlCriteria(*search);
        Add(std::move(search), branch, true);
    }
    if (hasDetail) {
        const QString branch = AddBranch(QStringLiteral("IfDetail"), QStringLiteral("ElseIfDetail"), first,
                                         QStringLiteral("detail"));
        // Without a list the detail search takes the search form's criteria, with their SQL actions.
        if (!hasList) AddSqlActions(branch);
        auto search =
            document_.MakeDetailSearchSpec(UniqueName(QStringLiteral("RecordDetail")), &detailJoins);
        if (!hasList) RetargetSqlCriteria(*search);
        Add(std::move(search), branch, true);
    }
    if (canUpdate) {
        const QString branch = AddPostedBranch(QStringLiteral("ElseIfUpdate"), QStringLiteral("update"));
        AddUpdates(branch);
        Add(MakeResultsSpec(UniqueName(QStringLiteral("UpdateResponse")),
                            document_.detailsInfo.updateResponseHtml),
            branch);
    }
    if (canDelete) {
        const QString branch = AddPostedBranch(QStringLiteral("ElseIfDelete"), QStringLiteral("delete"));
        Add(document_.MakeDeleteSpec(UniqueName(QStringLiteral("Delete"))), branch, true);
        Add(MakeResultsSpec(UniqueName(QStringLiteral("DeleteResponse")),
                            document_.detailsInfo.deleteResponseHtml),
            branch);
    }
    // Closes the chain: a _function value that matched no branch gets the invalid-function
    // message.
    const QString elseError = Add(MakeElseSpec(UniqueName(QStringLiteral("ElseError"))), QString());
    Add(MakeResultsSpec(UniqueName(QStringLiteral("InvalidFunction")),
                        LoadResourceString(IDS_INVALID_FUNCTION)),
        elseError);
    Add(MakeReturnSpec(UniqueName(QStringLiteral("Return"))), QString());

    ActionItemList items;
    CWinQueryDocument* owner = document_.GetOwnerDocument();
    for (Generated& each : generated_) {
        each.specification->SetDocument(owner != nullptr ? owner->GetQueryDocument() : nullptr);
        // The raw pointer is handed to the action item; if no item comes back, the specification
        // is deleted here and that action is skipped.
        TQuerySpecification* specification = each.specification.release();
        auto* item = dynamic_cast<CActionItem*>(document_.MakeActionItem(specification));
        if (item == nullptr) {
            delete specification;
            continue;
        }
        item->SetParentName(each.parentName);
        if (each.dataSource) item->ApplyDataSource(&document_.dataSource);
        items.append(item);
    }
    tree->FillBuilderGroup(&items, group_.GetTreeNode());
    for (const CActionItem* item : items) builtNames_.append(item->GetName());
    return true;
}

// Avoids names in the document as well as those handed out in this run, ignoring case for the
// latter. If IfForm was already given out, the next tries are IfForm1, then IfForm2. The base is
// shortened to make room for the digits, so a two-digit number takes up to two characters off a
// base at the length limit.
QString CSearchGroupBuilder::UniqueName(const QString& base) {
    QString name = base;
    document_.MakeUniqueActionName(name);
    // The file does not hold the names of this run yet.
    for (int number = 1; StringListContainsNoCase(usedNames_, name); ++number) {
        const QString digits = QString::number(number);
        name = base.left(qsizetype(kMaxActionNameLength) - digits.size()) + digits;
        document_.MakeUniqueActionName(name);
    }
    usedNames_.append(name);
    return name;
}

// A null specification is dropped and gives an empty name, which lets makers such as
// MakeUpdateSpec decline. The name is read before the move, since the pointer is empty afterwards.
QString CSearchGroupBuilder::Add(std::unique_ptr<TQuerySpecification> specification,
                                 const QString& parentName, bool dataSource) {
    if (specification == nullptr) return QString();
    const QString name = TextToString(specification->Name());
    generated_.push_back({std::move(specification), parentName, dataSource});
    return name;
}

// The opening branch is an If that matches its function or an empty argument; a later one is an
// ElseIf that matches its function alone. Without a form, list thus becomes the default page.
QString CSearchGroupBuilder::AddBranch(const QString& ifName, const QString& elseIfName, bool first,
                                       const QString& function) {
    if (!first)
        return Add(MakeConditionSpec(UniqueName(elseIfName), kElseIfType, QLatin1String(kFunctionArgument),
                                     QLatin1String(kEqual), function),
                   QString());
    CExpressionInfo functionRow = FunctionRow(QString(), kEqual, function);
    CExpressionInfo emptyRow = FunctionRow(QLatin1String(kOrConjunction), kEmpty, QString());
    return Add(MakeConditionSpecFromRows(UniqueName(ifName), kIfType, {&functionRow, &emptyRow}), QString());
}

QString CSearchGroupBuilder::AddPostedBranch(const QString& elseIfName, const QString& function) {
    return Add(MakePostedFunctionSpec(UniqueName(elseIfName), kElseIfType, function), QString());
}

void CSearchGroupBuilder::AddSqlActions(const QString& parentName) {
    const QList<TColumnInfo*> columns = document_.searchInfo.ColumnsInOrder();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (sqlActionNames_[i].isEmpty()) continue;
        // The unique name is written back so that RetargetSqlCriteria refers to the action
        // actually created.
        sqlActionNames_[i] = UniqueName(sqlActionNames_[i]);
        auto sql = MakeCustomSqlSpec(sqlActionNames_[i], columns[i]->fixedValue);
        StoreDSPrefInSpec(document_.dataSource, *sql);
        Add(std::move(sql), parentName);
    }
}

// Pairs criterion i with search column i, so it relies on both being in the same order. With names
// empty, Price1, the first criterion stays as it is and the second takes a reference to the result
// of Price1. Criteria with an empty value are left alone.
void CSearchGroupBuilder::RetargetSqlCriteria(TQuerySpecification& specification) const {
    auto* search = dynamic_cast<TSearchSpecification*>(&specification);
    if (search == nullptr) return;
    CCriteriaArray criteria;
    search->GetCriteria(criteria);
    for (qsizetype i = 0; i < sqlActionNames_.size() && i < qsizetype(criteria.GetCount()); ++i) {
        CriterionRecord* record = criteria.ElementAt(uint32_t(i));
        if (sqlActionNames_[i].isEmpty() || record->value[0] == '\0') continue;
        WriteField(record->value,
                   QStringLiteral("<@ACTIONRESULT ") + sqlActionNames_[i] + QStringLiteral(" 1>"));
    }
    // GetCriteria filled a local array, so the changed values have to be stored back.
    search->SetCriteria(&criteria);
}

void CSearchGroupBuilder::AddUpdates(const QString& parentName) {
    QStringList tables;
    document_.detailsInfo.GetUpdatableTables(tables);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        // Updates are numbered from 1 in table order, and UniqueName may still alter the result.
        const QString name = UniqueName(LoadResourceString(IDS_UPDATE_ACTION_NAME).arg(i + 1));
        Add(MakeUpdateSpec(name, tables[i]), parentName, true);
    }
}

std::unique_ptr<TQuerySpecification> CSearchGroupBuilder::MakeUpdateSpec(const QString& name,
                                                                         const QString& table) const {
    auto update = std::make_unique<TUpdateSpecification>();
    update->SetName(NewModelText(name));
    CTextArray tables;
    tables.Add(new CText(NewModelText(QuotedQualifiedTable(table))));
    update->SetTables(&tables);
    CCriteriaArray criteria;
    CValueArray values;
    CColumnInfoArray columns;
    document_.detailsInfo.BuildUpdateCriteria(table, criteria, columns);
    if (criteria.GetCount() == 0) return nullptr;  // never an update of the whole table
    // The same column array passes through the criteria and then the values, so it describes the
    // columns of both.
    document_.detailsInfo.BuildUpdateValues(table, values, columns);
    update->SetCriteria(&criteria);
    update->SetValues(&values);
    update->SetColumnInfo(&columns);
    update->SetCommit(1);
    return update;
}
