#include "builders/ColumnRecords.h"

#include "builders/PageInfo.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <set>

void FieldValuesToRecords(const TInfoBase& page, CFieldValueInfoArray& records) {
    for (const TColumnInfo* column : page.ColumnsInOrder()) {
        for (const CFieldValue& value : column->fieldValues) {
            FieldValueInfoRecord record{};
            const TextEncoding encoding = column->recordEncoding;
            WriteField(record.column, column->columnName, encoding);
            WriteField(record.table, column->tableName, encoding);
            WriteField(record.qualifier, column->tableQualifier, encoding);
            WriteField(record.label, value.label, encoding);
            WriteField(record.value, value.value, encoding);
            record.selected = value.selected;
            records.Add(record);
        }
    }
}

void FieldValuesFromRecords(const CFieldValueInfoArray& records, TInfoBase& page) {
    std::set<TColumnInfo*> replaced;
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        const FieldValueInfoRecord& record = *records.ElementAt(index);
        FieldReader read;
        const QString qualifier = read(record.qualifier);
        const QString table = read(record.table);
        const QString qualified = qualifier.isEmpty() ? table : qualifier + QLatin1Char('.') + table;
        TColumnInfo* column = page.FindColumn(qualified, read(record.column));
        if (column == nullptr) continue;
        if (replaced.insert(column).second) column->fieldValues.clear();
        column->fieldValues.append(CFieldValue(read(record.label), read(record.value), record.selected));
    }
}
