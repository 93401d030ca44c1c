/*
 * Builds the text of a SELECT and of the matching row count from a search specification, then runs
 * both. Prepare fills one member text for each clause and AppendUnorderedSelect joins them;
 * CountQuery reuses the same clause texts, so it has to come after they are built. Table aliases
 * are the state shared by the clauses: the table list registers them before columns, criteria or
 * joins are qualified. Dialects change the result through the virtual FromJoins, JoinCondition and
 * CountQuery.
 */
#include "datasources/generators/SelectGenerator.h"

#include "datasources/DataSource.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/runtime/RequestContext.h"
#include "model/specs/SearchSpecification.h"

TSQLSelectGenerator::TSQLSelectGenerator(TRequestContext* context, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLSearchGenerator(context, specification, dataSource) {}

// Can be called again on the same object: aliases and clause texts are emptied first, because the
// builders below append to them. When no column or no table results, it returns before adding
// anything to statement_.
void TSQLSelectGenerator::Prepare() {
    TSQLQueryGenerator::Prepare();
    ResetAliases();
    for (CText* text : {&selectList_, &joinConditions_, &orderBy_, &groupBy_, &having_, &distinct_,
                        &countStatement_, &tableList_, &where_})
        *text = "";
    aggregateWarned_ = false;
    CText startRow, maximum;
    searchSpecification_->GetStartRow(startRow);
    ShowStartRow(startRow);
    searchSpecification_->GetMaxMatches(maximum);
    CheckMaximumRows(maximum);
    // FromJoins runs ahead of TableList so that a dialect can write its outer-joined tables first.
    // Both must precede the clause builders, which look up the aliases made here.
    FromJoins();
    TableList(true);
    BuildSelectList();
    BuildJoinConditions();
    CCriteriaArray criteria;
    searchSpecification_->GetCriteria(criteria);
    BuildCriteria(criteria, true, where_);
    BuildOrderBy();
    BuildGroupBy();
    searchSpecification_->GetHaving(criteria);
    BuildCriteria(criteria, true, having_);
    if (searchSpecification_->GetDistinctRows() != 0) distinct_ = " DISTINCT ";
    CountQuery();
    if (dataSource_ != nullptr) dataSource_->SetCountWanted(searchSpecification_->GetTotalRows() != 0);
    if (selectList_.IsEmpty() || tableList_.IsEmpty()) return;
    AppendUnorderedSelect(statement_);
    if (!orderBy_.IsEmpty()) {
        statement_ += " ORDER BY ";
        statement_ += orderBy_;
    }
    // Done on the finished text, after ORDER BY is added; CountQuery does the same for its own
    // statement.
    ReplaceQualifiers(statement_);
}

// Leaves ORDER BY to the caller, because CountQuery also uses this text as a subquery, where order
// has no effect on the count and some databases reject the clause.
void TSQLSelectGenerator::AppendUnorderedSelect(CText& statement) const {
    statement += "SELECT ";
    statement += distinct_;
    statement += selectList_;
    statement += " FROM ";
    statement += tableList_;
    AppendWhere(statement);
    for (auto [keyword, clause] : {std::pair{" GROUP BY ", &groupBy_}, std::pair{" HAVING ", &having_}}) {
        if (clause->IsEmpty()) continue;
        statement += keyword;
        statement += *clause;
    }
}

// The refusal test comes first, so a refused statement runs neither its count nor its search. The
// count is executed before the search itself.
int16_t TSQLSelectGenerator::Run() {
    if (IsRefused()) return FailRefused();
    if (searchSpecification_->GetTotalRows() != 0 && dataSource_ != nullptr)
        dataSource_->ExecuteCount(countStatement_);
    return TSQLSearchGenerator::Run();
}

// A plain search gives SELECT COUNT(*) FROM tables WHERE conditions. With DISTINCT, GROUP BY or
// HAVING the whole select is wrapped instead, as in SELECT COUNT(*) FROM (SELECT DISTINCT ...)
// counted_rows.
void TSQLSelectGenerator::CountQuery() {
    if (selectList_.IsEmpty() || tableList_.IsEmpty()) return;
    countStatement_ = "SELECT ";
    countStatement_ += "COUNT(*)";
    countStatement_ += " FROM ";
    // Rows merged by DISTINCT or GROUP BY (and those HAVING drops) are counted as the search returns them.
    if (distinct_.IsEmpty() && groupBy_.IsEmpty() && having_.IsEmpty()) {
        countStatement_ += tableList_;
        AppendWhere(countStatement_);
    } else {
        countStatement_ += "(";
        AppendUnorderedSelect(countStatement_);
        // The subquery is named because several databases demand a name for a derived table; it is
        // written without AS, which Oracle does not accept there.
        countStatement_ += ") counted_rows";
    }
    ReplaceQualifiers(countStatement_);
}

void TSQLSelectGenerator::AppendWhere(CText& statement) const {
    if (!where_.IsEmpty()) {
        statement += " WHERE ";
        statement += where_;
    }
    if (joinConditions_.IsEmpty()) return;
    // Join conditions open the clause themselves when there are no criteria, and otherwise follow
    // them with AND. They already carry their outer parentheses from BuildJoinConditions.
    statement += where_.IsEmpty() ? " WHERE " : " AND ";
    statement += joinConditions_;
}

void TSQLSelectGenerator::JoinCondition(CText& text, const JoinRecord& join) {
    AppendJoinCondition(text, join);
}

void TSQLSelectGenerator::AppendJoinCondition(CText& text, const JoinRecord& join) {
    text += "(";
    AppendTableQualifier(text, FieldText(join.leftTable));
    text += FieldText(join.leftColumn);
    OperatorText(text, join.operatorCode);
    AppendTableQualifier(text, FieldText(join.rightTable));
    text += FieldText(join.rightColumn);
    text += ")";
}

// The marker goes on the side that may lack a matching row. For " *= " the left rows are all kept,
// giving (A.id=B.id(+)); for " =* " the right rows are kept, giving (A.id(+)=B.id).
void TSQLSelectGenerator::AppendOracleJoinCondition(CText& text, const JoinRecord& join) {
    const uint32_t code = join.operatorCode;
    const bool outer = code == FourCC(" *= ") || code == FourCC(" =* ");
    text += "(";
    AppendTableQualifier(text, FieldText(join.leftTable));
    text += FieldText(join.leftColumn);
    if (code == FourCC(" =* ")) text += "(+)";
    // Outer joins take a plain equals sign here, since the marker alone expresses the outer side;
    // other codes go through OperatorText.
    if (outer)
        text += "=";
    else
        OperatorText(text, code);
    AppendTableQualifier(text, FieldText(join.rightTable));
    text += FieldText(join.rightColumn);
    if (code == FourCC(" *= ")) text += "(+)";
    text += ")";
}

// An unqualified name adopts the full name already listed for it, so orders and a listed
// dbo.orders share one alias. full is set in both outcomes, while a false result tells the caller
// that the table was registered earlier.
bool TSQLSelectGenerator::RegisterJoinTable(const CText& table, CText& full, CText& alias) {
    CText owner, bare;
    SplitAtChar(table, owner, bare, '.', false);
    full = table;
    CText listed;
    if (table.Find(".", 0, true) < 0 && FindFullTableName(bare, listed)) full = listed;
    if (FindAlias(full, alias)) return false;
    MakeAlias(bare, alias);
    AddAlias(bare, full, alias);
    return true;
}

void TSQLSelectGenerator::BuildSelectList() {
    const CSearchColumnArray& columns = searchSpecification_->SelectColumns();
    for (uint32_t i = 0; i < columns.GetCount(); ++i) {
        const SelectColumnRecord& record = *columns.ElementAt(i);
        if (i > 0) selectList_ += ",";
        CText table = FieldText(record.table);
        CText column = FieldText(record.column);
        // Looks at the column as stored, before expansion. Expansion must then precede
        // ResolveColumnReference, because the table prefix may only appear in the expanded name.
        WarnAboutAggregate(column);
        ExpandColumnName(column);
        ResolveColumnReference(column, table);
        AppendTableQualifier(selectList_, table);
        selectList_ += column;
        CText alias = FieldText(record.alias);
        if (alias.IsEmpty()) continue;
        selectList_ += " ";
        selectList_ += alias;
    }
}

void TSQLSelectGenerator::WarnAboutAggregate(const CText& column) {
    if (context_ == nullptr || aggregateWarned_) return;
    // The cast yields null for another kind of data source and for none at all, so both skip the
    // warning.
    auto odbc = dynamic_cast<TODBCDataSource*>(dataSource_);
    if (odbc == nullptr || odbc->GetSqlConformance() != 0 || !IsAggregateCall(column)) return;
    if (context_->GetLogLevel() < 2) return;
    context_->WriteLog("[Warning] The ODBC driver may not support all aggregate functions");
    // Set only once the warning is really written; Prepare clears it again.
    aggregateWarned_ = true;
}

void TSQLSelectGenerator::BuildJoinConditions() {
    const CJoinCriteriaArray& joins = searchSpecification_->Joins();
    CText accumulated;
    for (uint32_t i = 0; i < joins.GetCount(); ++i) {
        const JoinRecord& join = *joins.ElementAt(i);
        // Joins flagged sameTable add no condition to the WHERE clause.
        if (join.sameTable != 0) continue;
        CText condition;
        JoinCondition(condition, join);
        // JoinCondition may be overridden to write nothing, so AND is added only between two
        // non-empty texts. Two generic joins give ((A.x=B.x) AND (B.y=C.y)).
        if (!accumulated.IsEmpty() && !condition.IsEmpty()) accumulated += " AND ";
        accumulated += condition;
    }
    if (accumulated.IsEmpty()) return;
    joinConditions_ = "(";
    joinConditions_ += accumulated;
    joinConditions_ += ")";
}

void TSQLSelectGenerator::AppendColumnReference(CText& list, const char (&columnField)[128],
                                                const char (&tableField)[128]) {
    // The comma depends on the list text, not on an index, so the list must be empty before its
    // first column.
    if (!list.IsEmpty()) list += ",";
    CText column = FieldText(columnField);
    CText table = FieldText(tableField);
    ExpandColumnName(column);
    ResolveColumnReference(column, table);
    AppendTableQualifier(list, table);
    list += column;
}

void TSQLSelectGenerator::BuildOrderBy() {
    COrderInfoArray order;
    searchSpecification_->GetOrderBy(order);
    for (uint32_t i = 0; i < order.GetCount(); ++i) {
        const OrderRecord& record = *order.ElementAt(i);
        AppendColumnReference(orderBy_, record.column, record.table);
        CText ascending = FieldText(record.ascending);
        Expand(ascending);
        // Anything that does not read as true, an empty field included, sorts descending. The
        // direction follows its column directly, so two entries read like A.name ASC,A.id DESC.
        orderBy_ += ReadsTrue(ascending) ? " ASC" : " DESC";
    }
}

void TSQLSelectGenerator::BuildGroupBy() {
    CColumnReferenceArray groups;
    searchSpecification_->GetGroupBy(groups);
    for (uint32_t i = 0; i < groups.GetCount(); ++i) {
        const GroupByRecord& record = *groups.ElementAt(i);
        AppendColumnReference(groupBy_, record.column, record.table);
    }
}
