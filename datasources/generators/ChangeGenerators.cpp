/*
 * Builds and runs the SQL that changes data: INSERT, UPDATE and DELETE from an action's value and
 * criteria records, and the statement text a direct action brings along. Prepare must come before
 * Run: it collects the table, value and condition texts and joins them into statement_, which a
 * built statement leaves alone when a needed part is empty. Run in the shared change class then
 * checks the condition, counts the rows when a key criterion is present, executes, and commits on
 * request. Bound values live in the data source, so the extra count has to set them aside.
 */
#include "datasources/generators/ChangeGenerators.h"

#include "datasources/DataSource.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

// Tells the update for which column types an empty value stays an empty text; with other types it
// becomes NULL.
bool IsUpdateCharacterType(uint32_t type) {
    return type == FourCC("TEXT") || type == FourCC("vcha") || type == FourCC("lcha");
}

}  // namespace

TSQLChangeGenerator::TSQLChangeGenerator(TRequestContext* context, TDeleteSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLSearchGenerator(context, specification, dataSource), deleteSpecification_(specification) {
    returnsRows_ = false;
}

bool TSQLChangeGenerator::HasCriterionRows() const {
    const CCriteriaArray& criteria = deleteSpecification_->Criteria();
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        // A row without a column does not count, so an action that names no criterion column is
        // not stopped by the guard in Run.
        if (!FieldText(criteria.ElementAt(i)->column).IsEmpty()) return true;
    }
    return false;
}

bool TSQLChangeGenerator::HasKeyCriterion() const {
    const CCriteriaArray& criteria = deleteSpecification_->Criteria();
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        if (IsKeyCriterion(*criteria.ElementAt(i))) return true;
    }
    return false;
}

// Keys the developer marked need not be unique in the table: the rows they name are counted first and a
// change of more than one row is not made. It fails as a failed statement does: only a transaction opened
// with rollback on error loses its earlier work.
int16_t TSQLChangeGenerator::ExecuteOnOneRow() {
    // Without a data source, or with a statement already refused, no count is attempted and the
    // base Run deals with the case.
    if (dataSource_ == nullptr || IsRefused()) return TSQLSearchGenerator::Run();
    const int32_t rows = CountKeyedRows();
    // A count of 0 or 1 lets the statement run; -1, a count that failed, stops it just as 2 does.
    if (rows >= 0 && rows <= 1) return TSQLSearchGenerator::Run();
    if (context_ != nullptr) context_->SetAffectedRows(0);
    return Fail(rows > 1 ? "The key values name more than one row: nothing was changed."
                         : "The rows the key values name could not be counted: nothing was changed.");
}

// The count binds values of its own: the statement's are set aside meanwhile.
int32_t TSQLChangeGenerator::CountKeyedRows() {
    // There is no return between here and RestoreParameters: leaving early would lose the
    // statement's own values.
    const TDataSource::ParameterList statementValues = dataSource_->TakeParameters();
    CCriteriaArray criteria;
    deleteSpecification_->GetCriteria(criteria);
    CText where;
    BuildCriteria(criteria, false, where);
    CText count("SELECT COUNT(*) FROM ");
    count += tableList_;
    count += " WHERE ";
    count += where;
    // The refusal is asked for again because the criteria have just been built a second time. A
    // refusal or a failed query both end as -1.
    const bool counted =
        !IsRefused() && dataSource_->ExecuteCount(count) == DataSourceStatus::Success;
    dataSource_->RestoreParameters(statementValues);
    // A kind may fetch a count through a one-row window: later statements get every row again.
    dataSource_->SetFetchWindow(CText("1"), CText());
    return counted ? dataSource_->GetCount() : -1;
}

int16_t TSQLChangeGenerator::Run() {
    // Trips when criteria name columns but Prepare left where_ empty. An insert has no condition
    // and leaves guardsCriteria_ false.
    if (guardsCriteria_ && !IsRefused() && context_ != nullptr && where_.IsEmpty() && HasCriterionRows())
        return Fail(
            "Every criterion of the action came out empty: the statement would change every row of the table "
            "and was not run.");
    const int16_t status = HasKeyCriterion() ? ExecuteOnOneRow() : TSQLSearchGenerator::Run();
    const bool commits = deleteSpecification_->GetCommit() != 0 && dataSource_ != nullptr;
    if (status != DataSourceStatus::Success || !commits) return status;
    // The commit's own status becomes the result, so a commit that fails is not reported as a
    // success.
    return dataSource_->CommitAndWait(false);
}

void TSQLChangeGenerator::ValueColumn(const ValueRecord& record, CText& column, CText& table) {
    column = FieldText(record.column);
    ExpandColumnName(column);
    table = "";
    ResolveColumnReference(column, table);
}

// Answers whether the value already came quoted. Such a value is kept as typed, without expansion,
// and origin stays as the caller made it; otherwise the column's type steers the expansion.
bool TSQLChangeGenerator::PrepareValue(const ValueRecord& record, const CText& column, const CText& table,
                                       CText& value, TValueOrigin& origin) {
    value = FieldText(record.value);
    if (value.IsQuoted()) return true;
    ExpandValue(value, ColumnType(table, column), origin);
    return false;
}

TSQLInsertGenerator::TSQLInsertGenerator(TRequestContext* context, TInsertSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLChangeGenerator(context, specification, dataSource), insertSpecification_(specification) {}

void TSQLInsertGenerator::Prepare() {
    TSQLQueryGenerator::Prepare();
    // The lists are emptied first, so that a second Prepare does not append to the text of the one
    // before.
    tableList_ = "";
    columnList_ = "";
    valueList_ = "";
    TableList(false);
    CValueArray values;
    insertSpecification_->GetValues(values);
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const ValueRecord& record = *values.ElementAt(i);
        CText column, table, value;
        ValueColumn(record, column, table);
        TValueOrigin origin;
        const bool quoted = PrepareValue(record, column, table, value, origin);
        CText nullFlag = FieldText(record.nullIfEmpty);
        Expand(nullFlag);
        // When the expanded flag reads true, NULL is written whatever the value holds, empty or
        // not.
        const bool asNull = ReadsTrue(nullFlag);
        // Both lists get their comma together, which keeps the nth value with the nth column.
        if (i > 0) {
            columnList_ += ",";
            valueList_ += ",";
        }
        columnList_ += column;
        CText quoteFlag = FieldText(record.quoteValue);
        Expand(quoteFlag);
        // MakeTypedLiteral comes last in the condition because it may rewrite the value: it is
        // tried only when quoting is wanted and the value is not quoted yet. When it answers true,
        // no quotes are added.
        bool quote =
            ReadsTrue(quoteFlag) && !quoted && !MakeTypedLiteral(column, table, value, false, &origin);
        // This has the last word and quotes the value even when the record's flag does not ask for
        // it.
        if (origin.MustQuote()) quote = true;
        if (asNull) {
            if (dataSource_ != nullptr) dataSource_->AppendNullLiteral(valueList_);
        } else if (value.IsEmpty() && (IsHarnelSQL() || !IsCharacterType(ColumnType(table, column)))) {
            valueList_ += "NULL";
        } else {
            if (quote) QuoteValue(value);
            valueList_ += value;
        }
    }
    if (tableList_.IsEmpty() || columnList_.IsEmpty() || valueList_.IsEmpty()) return;
    statement_ = "INSERT INTO ";
    statement_ += tableList_;
    statement_ += " (";
    statement_ += columnList_;
    statement_ += ") VALUES (";
    statement_ += valueList_;
    statement_ += ")";
}

TSQLUpdateGenerator::TSQLUpdateGenerator(TRequestContext* context, TUpdateSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLChangeGenerator(context, specification, dataSource), updateSpecification_(specification) {
    guardsCriteria_ = true;
}

void TSQLUpdateGenerator::Prepare() {
    TSQLQueryGenerator::Prepare();
    tableList_ = "";
    setList_ = "";
    where_ = "";
    TableList(false);
    CValueArray values;
    updateSpecification_->GetValues(values);
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const ValueRecord& record = *values.ElementAt(i);
        CText column, table, value;
        ValueColumn(record, column, table);
        CText nullFlag = FieldText(record.nullIfEmpty);
        Expand(nullFlag);
        bool asNull = ReadsTrue(nullFlag);
        // The reverse of the insert's quote: true means the value is written as it stands, false
        // that AppendOperatorAndValue is to treat it as text to quote.
        bool literal = true;
        if (!asNull) {
            TValueOrigin origin;
            const bool quoted = PrepareValue(record, column, table, value, origin);
            CText quoteFlag = FieldText(record.quoteValue);
            Expand(quoteFlag);
            const bool quote = ReadsTrue(quoteFlag);
            // With the quote flag on and an unquoted value this gives false; a typed literal turns
            // it back to true, and MustQuote, tested last, overrides both.
            literal = !quote || quoted;
            if (quote && !quoted && MakeTypedLiteral(column, table, value, false, &origin)) literal = true;
            if (origin.MustQuote()) literal = false;
            // An empty value for a "vcha" column stays an empty text, while one for a type outside
            // the three codes is set to NULL.
            if (value.IsEmpty()) asNull = IsHarnelSQL() || !IsUpdateCharacterType(ColumnType(table, column));
        }
        if (asNull) {
            // AppendNullLiteral adds to the text it is given, so the value is emptied first;
            // literal then keeps the NULL from being quoted.
            value = "";
            if (dataSource_ != nullptr) dataSource_->AppendNullLiteral(value);
            literal = true;
        }
        if (i > 0) setList_ += ",";
        setList_ += column;
        AppendOperatorAndValue(setList_, FourCC("iseq"), value, literal);
    }
    CCriteriaArray criteria;
    updateSpecification_->GetCriteria(criteria);
    BuildCriteria(criteria, false, where_);
    if (tableList_.IsEmpty() || setList_.IsEmpty()) return;
    statement_ = "UPDATE ";
    statement_ += tableList_;
    statement_ += " ";
    statement_ += " SET ";
    statement_ += setList_;
    // The statement is complete without a condition here; whether it may run is left to the guard
    // in Run.
    if (where_.IsEmpty()) return;
    statement_ += " WHERE ";
    statement_ += where_;
}

TSQLDeleteGenerator::TSQLDeleteGenerator(TRequestContext* context, TDeleteSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLChangeGenerator(context, specification, dataSource) {
    guardsCriteria_ = true;
}

void TSQLDeleteGenerator::Prepare() {
    TSQLQueryGenerator::Prepare();
    tableList_ = "";
    where_ = "";
    TableList(false);
    CCriteriaArray criteria;
    searchSpecification_->GetCriteria(criteria);
    BuildCriteria(criteria, false, where_);
    if (tableList_.IsEmpty()) return;
    statement_ = "DELETE FROM ";
    statement_ += tableList_;
    statement_ += " ";
    // As in the update, an empty condition leaves a statement for the whole table, which Run
    // refuses when criterion columns were given.
    if (where_.IsEmpty()) return;
    statement_ += " WHERE ";
    statement_ += where_;
}

TSQLCustomGenerator::TSQLCustomGenerator(TRequestContext* context, TCustomSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLQueryGenerator(context, specification, dataSource), customSpecification_(specification) {}

void TSQLCustomGenerator::Prepare() {
    TSQLQueryGenerator::Prepare();
    customSpecification_->GetSql(statement_);
    // Without a context the SQL stays as written, its tags unexpanded.
    if (context_ == nullptr) return;
    CText noEncoding;
    if (TServerState* server = context_->GetServerState())
        server->GetVariableValue(context_, CText("noSQLEncoding"), CText("system"), noEncoding);
    // Values are encoded unless the variable is exactly "true". The stronger mode is chosen only
    // with encoding on and a database that reads a backslash as an escape.
    uint8_t sqlEncode = noEncoding == CText("true") ? 0 : 1;
    if (sqlEncode != 0 && dataSource_ != nullptr &&
        dataSource_->ReadBackslashReading() == TDataSource::BackslashReading::Escape)
        sqlEncode = kSqlEscapingBackslashes;
    context_->ExpandMetaTags(statement_, -1, 0, 0, 1, sqlEncode);
    CText startRow;
    customSpecification_->GetStartRow(startRow);
    ShowStartRow(startRow);
}

int16_t TSQLCustomGenerator::Run() {
    CText startRow, maximum;
    customSpecification_->GetStartRow(startRow);
    customSpecification_->GetMaxMatches(maximum);
    // The start row and the maximum limit the fetching and are not written into the SQL, so the
    // window has to be set before the statement runs. The criterion guard and the commit of the
    // change class do not apply to this one.
    ApplyFetchWindow(startRow, maximum);
    return TSQLQueryGenerator::Run();
}
