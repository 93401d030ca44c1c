/*
 * Carries criteria, values and joins between fixed-size records and editor rows, and tells whether
 * a page's records changed. Reading a field also leaves its bytes and shown text in the row's
 * KeptFields; writing compares the row with these and copies the old bytes back where nothing was
 * edited. Read a record into a fresh row, since KeptFields appends and its lookup returns the
 * first entry. ResolveColumnRows comes after reading, as it needs the names already in the rows.
 */
#include "controls/QueryPartRecords.h"

#include "browser/common/CatalogInfo.h"
#include "controls/RecordFields.h"
#include "foundation/CharacterBoundary.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <cstring>

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

QString Quoted(QString text) {
    QuoteIdentifier(text);
    return text;
}

// An empty side matches anything: "" fits "dbo", and "dbo" fits "DBO", but "dbo" does not fit
// "sales".
bool EmptyOrEqual(const QString& a, const QString& b) {
    return a.isEmpty() || b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first catalog record for the row's column whose table and owner do not contradict the row's.
bool FindInColumnCatalog(const CColumnInfoArray& catalog, const CColumnBaseInfo& row, QString& table,
                         QString& owner, int32_t& typeCode) {
    // The first match wins, so a row without table or owner takes those of the first record with
    // its column name.
    for (uint32_t index = 0; index < catalog.GetCount(); ++index) {
        const ColumnRecord* record = catalog.ElementAt(index);
        FieldReader read;
        QString recordTable = Unquoted(read(record->table)), recordOwner;
        SplitQualifiedName(recordTable, recordOwner);
        if (Unquoted(read(record->column)).compare(row.GetColumnName(), Qt::CaseInsensitive) != 0 ||
            !EmptyOrEqual(row.GetTableName(), recordTable) || !EmptyOrEqual(row.GetQualifier(), recordOwner))
            continue;
        table = recordTable;
        owner = recordOwner;
        typeCode = int32_t(record->typeCode);
        return true;
    }
    return false;
}

}  // namespace

void ReadCriteriaRecord(const CriterionRecord& record, CCriteriaInfo& row) {
    KeptFields& read = row.readFields;
    // The owner is split off first and set last: SetQualifiedName fills only an empty owner, while
    // SetQualifier replaces it, even with an empty one.
    QString table = read.Read(record, &CriterionRecord::table), owner;
    SplitQualifiedName(table, owner);
    row.SetColumnName(read.Read(record, &CriterionRecord::column));
    row.SetQualifiedName(table);
    row.SetQualifier(owner);
    // The row holds names without their quotes. Noting that form as shown lets an unedited name
    // match on writing and keep its quoted bytes.
    read.SetShown(&CriterionRecord::column, row.GetColumnName());
    read.SetShown(&CriterionRecord::table, row.GetQualifiedName());
    const QString conjunction = read.Read(record, &CriterionRecord::conjunction);
    row.SetConjunction(conjunction.isEmpty() ? QStringLiteral("and ") : conjunction);
    // An empty stored conjunction is shown as "and "; with that noted, an untouched row writes the
    // empty field back.
    read.SetShown(&CriterionRecord::conjunction, row.GetConjunction());
    row.SetOperator(read.Read(record, &CriterionRecord::operatorCode));
    row.SetValue(read.Read(record, &CriterionRecord::value));
    row.SetReservedText(read.Read(record, &CriterionRecord::nullIfEmpty));
    row.SetIncludeEmpty(read.Read(record, &CriterionRecord::includeIfEmpty));
    row.SetQuoteValue(read.Read(record, &CriterionRecord::quoteValue));
}

void WriteCriterionRecord(const CCriteriaInfo& row, const QString& column, const QString& table,
                          bool firstOfGroup, CriterionRecord& record) {
    const KeptFields& kept = row.readFields;
    const QString code = row.GetOperator();
    // These two operators take no value. Only an edited value is blanked: if "5" was read and just
    // the operator changed, the shown text still matches and the stored "5" stays.
    const bool noValue = code == QLatin1String("inul") || code == QLatin1String("nnul");
    // Shown as the row shows them, written as a new or edited record stores them.
    // A group's first conjunction joins nothing: a new one is left empty, a stored one stays as it was.
    kept.Write(record, &CriterionRecord::conjunction, row.GetConjunction(),
               firstOfGroup ? kept.StoredText(&CriterionRecord::conjunction) : row.GetConjunction());
    kept.Write(record, &CriterionRecord::operatorCode, code);
    // The row's plain name decides whether the field was edited; the caller's text, possibly
    // quoted, is what an edit stores.
    kept.Write(record, &CriterionRecord::column, row.GetColumnName(), column);
    kept.Write(record, &CriterionRecord::table, row.GetQualifiedName(), table);
    kept.Write(record, &CriterionRecord::value, row.GetValue(), noValue ? QString() : row.GetValue());
    kept.Write(record, &CriterionRecord::nullIfEmpty, row.GetReservedText());
    kept.Write(record, &CriterionRecord::includeIfEmpty, row.GetIncludeEmpty());
    kept.Write(record, &CriterionRecord::quoteValue, row.GetQuoteValue());
}

void WriteCriteriaRecords(const QList<CCriteriaInfo*>& rows, CCriteriaArray& records) {
    // Starts false so that the first row opens a group. For rows a, b, separator, c the flag
    // passed as firstOfGroup is true, false, false, true; null rows leave it alone.
    bool previousHadColumn = false;
    for (const CCriteriaInfo* row : rows) {
        if (row == nullptr) continue;
        QString table = row->GetQualifiedName(), column = row->GetColumnName();
        // Without a table the column is custom text or a variable tag, which must not be quoted.
        if (!table.isEmpty()) {
            QuoteIdentifier(table);
            QuoteIdentifier(column);
        }
        CriterionRecord record{};
        WriteCriterionRecord(*row, column, table, !previousHadColumn, record);
        records.Add(record);
        previousHadColumn = !column.isEmpty();
    }
}

void ReadValueRecord(const ValueRecord& record, const QString& actionTable, CValueInfo& row) {
    KeptFields& read = row.readFields;
    row.SetColumnName(read.Read(record, &ValueRecord::column));
    read.SetShown(&ValueRecord::column, row.GetColumnName());
    row.SetValue(read.Read(record, &ValueRecord::value));
    // Texts no editor shows: kept as they stand.
    read.Read(record, &ValueRecord::nullIfEmpty);
    read.SetShown(&ValueRecord::nullIfEmpty, QString());
    read.Read(record, &ValueRecord::flagText);
    read.SetShown(&ValueRecord::flagText, QString());
    row.SetQuoteValue(read.Read(record, &ValueRecord::quoteValue));
    QString table = actionTable, owner;
    SplitQualifiedName(table, owner);
    row.SetQualifiedName(table);
    row.SetQualifier(owner);
}

void WriteValueRecord(const CValueInfo& row, ValueRecord& record) {
    const KeptFields& kept = row.readFields;
    record = ValueRecord{};
    // Only a column belonging to a table is quoted; other text is written as the row holds it.
    const QString column = row.GetTableName().isEmpty() ? row.GetColumnName() : Quoted(row.GetColumnName());
    kept.Write(record, &ValueRecord::column, row.GetColumnName(), column);
    kept.Write(record, &ValueRecord::value, row.GetValue());
    // The empty shown text equals what ReadValueRecord noted, so a row that was read keeps its
    // bytes; a new row gets "false" here and "true" below.
    kept.Write(record, &ValueRecord::nullIfEmpty, QString(), kFalse);
    kept.Write(record, &ValueRecord::flagText, QString(), kTrue);
    kept.Write(record, &ValueRecord::quoteValue, row.GetQuoteValue());
}

void ReadJoinRecord(const JoinRecord& record, CJoinInfo& row) {
    KeptFields& read = row.readFields;
    // CJoinInfo's setters store text as given, so the quotes are removed here.
    row.SetLeftColumn(Unquoted(read.Read(record, &JoinRecord::leftColumn)));
    row.SetLeftTable(Unquoted(read.Read(record, &JoinRecord::leftTable)));
    row.SetRightColumn(Unquoted(read.Read(record, &JoinRecord::rightColumn)));
    row.SetRightTable(Unquoted(read.Read(record, &JoinRecord::rightTable)));
    // Read only to keep the bytes. The row starts as no outer join and "false" is noted as shown,
    // so the stored text survives until the flag is set.
    read.Read(record, &JoinRecord::joinType);
    row.SetOperator(record.operatorCode);
    row.SetOuterJoin(false);
    read.SetShown(&JoinRecord::joinType, kFalse);
    // Must follow the setters above, because the owner is looked up by each side's table and
    // column.
    row.QualifyTableNames();
}

void WriteJoinRecord(const CJoinInfo& row, JoinRecord& record) {
    const KeptFields& kept = row.readFields;
    record = JoinRecord{};
    const QString leftTable = Quoted(row.GetLeftTable());
    const QString rightTable = Quoted(row.GetRightTable());
    // No unquoted form was noted for the names, so their bytes are kept when the requoted name
    // equals the stored text.
    kept.Write(record, &JoinRecord::leftColumn, Quoted(row.GetLeftColumn()));
    kept.Write(record, &JoinRecord::leftTable, leftTable);
    kept.Write(record, &JoinRecord::rightColumn, Quoted(row.GetRightColumn()));
    kept.Write(record, &JoinRecord::rightTable, rightTable);
    record.operatorCode = row.GetOperator();
    kept.Write(record, &JoinRecord::joinType, row.IsOuterJoin() ? kTrue : kFalse);
    // Derived anew on each write, ignoring case: "Orders" and "orders" give 1, as do two empty
    // tables.
    record.sameTable = leftTable.compare(rightTable, Qt::CaseInsensitive) == 0 ? 1 : 0;
}

void ResolveColumnRows(TSearchSpecification* specification, const QList<CColumnBaseInfo*>& rows) {
    for (CColumnBaseInfo* row : rows) {
        if (row == nullptr) continue;
        QString table, owner;
        int32_t typeCode = -1;
        if (specification != nullptr &&
            FindInColumnCatalog(specification->ColumnInfo(), *row, table, owner, typeCode)) {
            row->SetQualifiedName(table);
            row->SetQualifier(owner);
            row->SetTypeCode(typeCode);
        } else if (const CColumnInfo* found =
                       FindCurrentColumn(row->GetQualifiedName(), row->GetColumnName())) {
            row->SetQualifiedName(found->GetTableName());
            row->SetQualifier(found->GetQualifier());
            row->SetTypeCode(found->GetTypeCode());
        } else if (row->GetTableName().isEmpty()) {
            // A type code already set is returned unchanged; with -1, a column text such as "<@x>"
            // becomes '!VAR'.
            row->SetTypeCode(GetColumnRowKind(row));
        }
        // A table no catalog here knows keeps its stored name, so that storing the row never loses it.
    }
}

void CStoredRecords::Remember(const CData& records) {
    // Takes a deep copy, so later changes to the records do not alter what is remembered.
    bytes_ = QByteArray(records.GetData(), qsizetype(records.GetLength()));
}

bool CStoredRecords::Holds(const CData& records) const {
    return records.EqualBytes(bytes_.constData(), uint32_t(bytes_.size()));
}

bool CStoredRecords::Changed(const CData& records) {
    // Comparing comes before remembering; a second call with the same records therefore returns
    // false.
    if (Holds(records)) return false;
    Remember(records);
    return true;
}
