// The records of the generated Search, Update and Delete actions, made from the page models. Names in
// records are quoted where SQL needs it; argument names match those the generated pages send.

#include "builders/BuilderActions.h"
#include "builders/ModelTexts.h"
#include "builders/PageInfo.h"
#include "controls/RecordFields.h"
#include "foundation/TextArray.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "shell/WindowUtilities.h"

#include <algorithm>

namespace {

// Takes the name by value, since QuoteIdentifier edits its argument in place and the caller's copy
// must stay unquoted.
QString Quoted(QString name) {
    QuoteIdentifier(name);
    return name;
}

const char* FlagText(bool flag) {
    return flag ? kRecordTrue : kRecordFalse;
}

// Takes the number of criteria already in the array, so it must be asked before the new one is
// added: 0 gives the opening text, 1 or more gives "and ".
const char* Conjunction(size_t written) {
    return written == 0 ? kFirstConjunction : kAndConjunction;
}

// The position counts from 1 in the caller's key list and becomes part of the argument name: the
// second key of a table whose HTML name is orders reads the argument orders_uid2. A different list
// or order of keys would read another argument.
QString KeyValue(const TColumnInfo& key, size_t position) {
    return QStringLiteral("<@ARG ") + HTMLNameOf(key.GetQualifiedTableName()) + QStringLiteral("_uid") +
           QString::number(position) + QLatin1Char('>');
}

// These two tests compare with no value, so TSearchInfo::BuildCriteria gives their criteria an
// empty, unquoted one.
bool IsNullTest(const TColumnInfo& column) {
    return static_cast<uint32_t>(column.operatorCode) == FourCC("inul") ||
           static_cast<uint32_t>(column.operatorCode) == FourCC("nnul");
}

// A criterion on a key column: an empty key (a NULL part of the shown row's key) names no row, so the
// detail search finds nothing and an update or delete is refused rather than changing every match.
void AddKeyCriterion(CCriteriaArray& criteria, const TColumnInfo& key, size_t position, bool includeIfEmpty) {
    CriterionRecord record;
    FillCriterionRecord(record, key, KeyValue(key, position), Conjunction(criteria.GetCount()), "iseq",
                        includeIfEmpty);
    // Written after FillCriterionRecord, which clears the whole record first and would wipe the
    // mark.
    WriteField(record.nullIfEmpty, QLatin1String(kKeyCriterionMark));
    criteria.Add(record);
}

}  // namespace

void FillCriterionRecord(CriterionRecord& record, const TColumnInfo& column, const QString& value,
                         const char* conjunction, const char* operatorCode, bool includeIfEmpty) {
    // Clears every field, so anything a caller sets itself must be written after this call.
    record = CriterionRecord{};
    WriteField(record.conjunction, QLatin1String(conjunction != nullptr ? conjunction : kFirstConjunction));
    WriteField(record.operatorCode, QLatin1String(operatorCode != nullptr ? operatorCode : "iseq"));
    WriteField(record.column, Quoted(column.columnName));
    WriteField(record.table, Quoted(column.GetQualifiedTableName()));
    WriteField(record.value, value);
    WriteField(record.includeIfEmpty, QLatin1String(FlagText(includeIfEmpty)));
    WriteField(record.quoteValue, QLatin1String(FlagText(column.NeedsQuotes())));
}

void TInfoBase::BuildTableList(CTextArray& list) const {
    BuildTableList(tables, list);
}

void TInfoBase::BuildTableList(const QStringList& names, CTextArray& list) {
    // The owner is looked up on the name as given, and quoting comes last, on the qualified
    // result.
    for (const QString& name : names)
        list.Add(new CText(NewModelText(Quoted(OwnerQualifiedTableName(name)))));
}

void TInfoBase::BuildSelectedColumns(CSearchColumnArray& records) const {
    auto add = [&records](const TColumnInfo& column) {
        SelectColumnRecord record{};
        WriteField(record.column, Quoted(column.columnName));
        WriteField(record.table, Quoted(column.GetQualifiedTableName()));
        records.Add(record);
    };
    const QList<TColumnInfo*> ordered = ColumnsInOrder();
    KeyColumnList keys;
    CollectKeyColumns(keys);
    // Keys the page does not show are selected ahead of the shown columns, so the result carries
    // them too: a page showing name and city of a table with key id selects id, name, city.
    for (const auto& key : keys) {
        const bool shown = std::any_of(ordered.begin(), ordered.end(), [&](const TColumnInfo* column) {
            return IsKeyInCatalog(*column) &&
                   column->GetQualifiedTableName().compare(key->GetQualifiedTableName(),
                                                           Qt::CaseInsensitive) == 0 &&
                   column->columnName.compare(key->columnName, Qt::CaseInsensitive) == 0;
        });
        if (!shown) add(*key);
    }
    for (const TColumnInfo* column : ordered) add(*column);
}

void TInfoBase::BuildKeyCriteria(CCriteriaArray& criteria, const TInfoBase& page) {
    KeyColumnList keys;
    page.CollectKeyColumns(keys);
    // Positions run from 1 through the keys of all the page's tables together. These criteria are
    // not flagged to be included when empty, unlike those of an update or delete; the key mark is
    // set either way.
    for (size_t i = 0; i < keys.size(); ++i) AddKeyCriterion(criteria, *keys[i], i + 1, false);
}

void TInfoBase::AddColumnRecord(CColumnInfoArray& records, const TColumnInfo& column) {
    // Both sides are compared without quotes, because records in the array may already hold quoted
    // names.
    const QString table = Unquoted(column.GetQualifiedTableName());
    const QString name = Unquoted(column.columnName);
    for (uint32_t i = 0; i < records.GetCount(); ++i) {
        FieldReader read;
        const ColumnRecord& record = *records.ElementAt(i);
        if (Unquoted(read(record.table)).compare(table, Qt::CaseInsensitive) == 0 &&
            Unquoted(read(record.column)).compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    ColumnRecord record;
    MakeColumnRecord(record, column.GetQualifiedTableName(), column.columnName, column.typeCode);
    records.Add(record);
}

void TInfoBase::AddAllColumnRecords(CColumnInfoArray& records) const {
    for (const TColumnInfo* column : ColumnsInOrder()) AddColumnRecord(records, *column);
}

void TSearchInfo::BuildCriteria(CCriteriaArray& criteria) const {
    const QStringList names = FieldNames();
    const QList<TColumnInfo*> ordered = ColumnsInOrder();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const TColumnInfo& column = *ordered[i];
        QString value, operatorText;
        if (!IsNullTest(column)) column.GetValueExpression(value, names[i]);
        CriterionRecord record;
        // The null operator and the false flag only fill the record for now; the column's own
        // operator and include-if-empty setting replace them below.
        FillCriterionRecord(record, column, value, i == 0 ? kFirstConjunction : kAndConjunction, nullptr,
                            false);
        column.GetOperatorText(operatorText, names[i]);
        WriteField(record.operatorCode, operatorText);
        WriteField(record.includeIfEmpty, QLatin1String(FlagText(column.includeIfEmpty != 0)));
        // Replaces the flag taken from the column, which could ask for quotes around the empty
        // value.
        if (IsNullTest(column)) WriteField(record.quoteValue, QLatin1String(kRecordFalse));
        criteria.Add(record);
    }
}

void TRecordsInfo::BuildOrder(COrderInfoArray& order) const {
    for (int32_t i = 0; i < sortColumns.GetCount(); ++i) {
        const TSortColumn* sort = sortColumns.Find(sortOrder.GetKey(i));
        // A key without a sort column, or a sort column without its column, gives no record, so
        // the order may be shorter than the list.
        if (sort == nullptr || sort->column == nullptr) continue;
        OrderRecord record{};
        WriteField(record.column, Quoted(sort->column->columnName));
        WriteField(record.table, Quoted(sort->column->GetQualifiedTableName()));
        WriteField(record.ascending, QLatin1String(FlagText(sort->direction == TSortColumn::kAscending)));
        order.Add(record);
    }
}

void TDetailsInfo::BuildUpdateCriteria(const QString& qualifiedTable, CCriteriaArray& criteria,
                                       CColumnInfoArray& records) const {
    KeyColumnList keys;
    CollectKeyColumns(keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        // Skipped keys still use up their position. With keys A.id and B.id, updating B reads
        // number 2, the place B.id has among the keys of the whole page.
        if (!IsSameTable(keys[i]->GetQualifiedTableName(), qualifiedTable)) continue;
        AddKeyCriterion(criteria, *keys[i], i + 1, true);
        AddColumnRecord(records, *keys[i]);
    }
}

void TDetailsInfo::BuildUpdateValues(const QString& qualifiedTable, CValueArray& values,
                                     CColumnInfoArray& records) const {
    const QStringList names = UpdateFieldNames();
    qsizetype updated = 0;
    for (const TColumnInfo* column : ColumnsInOrder()) {
        if (column->allowUpdate == 0) continue;
        // The index moves on for each updatable column, before the table test, because the names
        // cover every table. For updatable columns A.x, B.y and A.z, an update of B takes names[1]
        // for y.
        const QString& name = names[updated++];
        if (!IsSameTable(column->GetQualifiedTableName(), qualifiedTable)) continue;
        ValueRecord record{};
        WriteField(record.column, Quoted(column->columnName));
        WriteField(record.value, QStringLiteral("<@ARG ") + name + QLatin1Char('>'));
        WriteField(record.nullIfEmpty, QLatin1String(kRecordFalse));
        WriteField(record.flagText, QLatin1String(kRecordTrue));
        WriteField(record.quoteValue, QLatin1String(FlagText(column->NeedsQuotes())));
        values.Add(record);
        AddColumnRecord(records, *column);
    }
}

void TDetailsInfo::BuildDeleteCriteria(CCriteriaArray& criteria, CColumnInfoArray& records) const {
    KeyColumnList keys;
    // Only the delete table's keys are listed, so numbering restarts at 1: with keys A.id and
    // B.id, deleting from B reads number 1 where the update reads 2.
    CollectKeyColumnsOfTable(deleteTable, keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        AddKeyCriterion(criteria, *keys[i], i + 1, true);
        AddColumnRecord(records, *keys[i]);
    }
}
