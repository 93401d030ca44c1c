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

QString Unquoted(QString text) {
    StripMatchingQuotes(text);
    return text;
}

bool EmptyOrEqual(const QString& a, const QString& b) {
    return a.isEmpty() || b.isEmpty() || a.compare(b, Qt::CaseInsensitive) == 0;
}

// The first catalog record for the row's column whose table and owner do not contradict the row's.
bool FindInColumnCatalog(const CColumnInfoArray& catalog, const CColumnBaseInfo& row, QString& table,
                         QString& owner, int32_t& typeCode) {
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
    FieldReader read;
    QString table = read(record.table), owner;
    SplitQualifiedName(table, owner);
    row.SetColumnName(read(record.column));
    row.SetQualifiedName(table);
    row.SetQualifier(owner);
    const QString conjunction = read(record.conjunction);
    row.SetConjunction(conjunction.isEmpty() ? QStringLiteral("and ") : conjunction);
    row.SetOperator(read(record.operatorCode));
    row.SetValue(read(record.value));
    row.SetReservedText(read(record.nullIfEmpty));
    row.SetIncludeEmpty(read(record.includeIfEmpty));
    row.SetQuoteValue(read(record.quoteValue));
    row.recordEncoding = read.encoding;
}

void WriteCriteriaRecords(const QList<CCriteriaInfo*>& rows, CCriteriaArray& records) {
    bool previousHadColumn = false;
    for (const CCriteriaInfo* row : rows) {
        if (row == nullptr) continue;
        QString table = row->GetQualifiedName(), column = row->GetColumnName();
        if (!table.isEmpty()) {
            QuoteIdentifier(table);
            QuoteIdentifier(column);
        }
        const TextEncoding encoding = row->recordEncoding;
        const QString code = row->GetOperator();
        const bool noValue = code == QLatin1String("inul") || code == QLatin1String("nnul");
        CriterionRecord record{};
        WriteField(record.column, column, encoding);
        WriteField(record.table, table, encoding);
        WriteField(record.conjunction, previousHadColumn ? row->GetConjunction() : QString(), encoding);
        WriteField(record.operatorCode, code, encoding);
        WriteField(record.nullIfEmpty, row->GetReservedText(), encoding);
        WriteField(record.includeIfEmpty, row->GetIncludeEmpty(), encoding);
        WriteField(record.quoteValue, row->GetQuoteValue(), encoding);
        WriteField(record.value, noValue ? QString() : row->GetValue(), encoding);
        records.Add(record);
        previousHadColumn = !column.isEmpty();
    }
}

void ReadValueRecord(const ValueRecord& record, const QString& actionTable, CValueInfo& row) {
    FieldReader read;
    row.SetColumnName(read(record.column));
    row.SetValue(read(record.value));
    row.SetQuoteValue(read(record.quoteValue));
    row.recordEncoding = read.encoding;
    QString table = actionTable, owner;
    SplitQualifiedName(table, owner);
    row.SetQualifiedName(table);
    row.SetQualifier(owner);
}

void WriteValueRecord(const CValueInfo& row, ValueRecord& record) {
    const TextEncoding encoding = row.recordEncoding;
    record = ValueRecord{};
    const QString column = row.GetTableName().isEmpty() ? row.GetColumnName() : Quoted(row.GetColumnName());
    WriteField(record.column, column, encoding);
    WriteField(record.value, row.GetValue(), encoding);
    WriteField(record.nullIfEmpty, kFalse, encoding);
    WriteField(record.flagText, kTrue, encoding);
    WriteField(record.quoteValue, row.GetQuoteValue(), encoding);
}

void ReadJoinRecord(const JoinRecord& record, CJoinInfo& row) {
    FieldReader read;
    row.SetLeftColumn(Unquoted(read(record.leftColumn)));
    row.SetLeftTable(Unquoted(read(record.leftTable)));
    row.SetRightColumn(Unquoted(read(record.rightColumn)));
    row.SetRightTable(Unquoted(read(record.rightTable)));
    row.SetOperator(record.operatorCode);
    row.SetOuterJoin(false);
    row.recordEncoding = read.encoding;
    row.QualifyTableNames();
}

void WriteJoinRecord(const CJoinInfo& row, JoinRecord& record) {
    const TextEncoding encoding = row.recordEncoding;
    record = JoinRecord{};
    const QString leftTable = Quoted(row.GetLeftTable());
    const QString rightTable = Quoted(row.GetRightTable());
    WriteField(record.leftColumn, Quoted(row.GetLeftColumn()), encoding);
    WriteField(record.leftTable, leftTable, encoding);
    WriteField(record.rightColumn, Quoted(row.GetRightColumn()), encoding);
    WriteField(record.rightTable, rightTable, encoding);
    record.operatorCode = row.GetOperator();
    WriteField(record.joinType, row.IsOuterJoin() ? kTrue : kFalse, encoding);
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
            row->SetTypeCode(GetColumnRowKind(row));
        }
        // A table no catalog here knows keeps its stored name, so that storing the row never loses it.
    }
}

void CStoredRecords::Remember(const CData& records) {
    bytes_ = QByteArray(records.GetData(), qsizetype(records.GetLength()));
}

bool CStoredRecords::Changed(const CData& records) {
    if (records.EqualBytes(bytes_.constData(), uint32_t(bytes_.size()))) return false;
    Remember(records);
    return true;
}
