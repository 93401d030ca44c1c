#pragma once

#include "builders/ColumnInfo.h"
#include "controls/RecordFields.h"

#include <memory>

class CFieldValueInfoArray;
class TInfoBase;

// The stored records of the Search Builder pages' columns. The three column records begin alike (name,
// type, table, qualifier, title, length, key flag); a column is written back in the encoding its record
// was read in, so texts saved unedited keep their bytes.

// A column with the common fields of the record; the reader notes the record's encoding.
template <class Record>
std::unique_ptr<TColumnInfo> ColumnFromRecord(const Record& record, FieldReader& read) {
    auto column = std::make_unique<TColumnInfo>(read(record.table), read(record.column), record.columnSize,
                                                static_cast<int32_t>(record.typeCode),
                                                record.catalogAttribute > 0 ? 1 : 0);
    column->tableQualifier = read(record.qualifier);
    column->fieldTitle = read(record.label);
    return column;
}

// The field layout the Search and Detail columns store alike: type, text size, default and check box.
template <class Record>
void FieldLayoutFromRecord(const Record& record, FieldReader& read, TColumnInfo& column) {
    column.fieldType = static_cast<int16_t>(record.fieldType);
    column.textOptions.scrolling = record.multiLine;
    column.textOptions.width = static_cast<int16_t>(record.width);
    column.textOptions.maxLength = record.maxLength;
    column.textOptions.height = static_cast<int16_t>(record.rows);
    column.textOptions.defaultValue = read(record.defaultText);
    column.checkboxValues.checkedValue = read(record.checkedValue);
}

template <class Record>
void ColumnToRecord(const TColumnInfo& column, Record& record) {
    const TextEncoding encoding = column.recordEncoding;
    WriteField(record.column, column.columnName, encoding);
    record.typeCode = static_cast<uint32_t>(column.typeCode);
    WriteField(record.table, column.tableName, encoding);
    WriteField(record.qualifier, column.tableQualifier, encoding);
    WriteField(record.label, column.fieldTitle, encoding);
    record.columnSize = column.length;
    record.catalogAttribute = column.primaryKey;
}

// One record per item of each column's values, columns in display order; nameless records separate the
// items of columns that share a table and name; the page's unattached items go back to their places.
void FieldValuesToRecords(const TInfoBase& page, CFieldValueInfoArray& records);
// Each item goes to the page's column of its table and name (the first such column in display order, or a
// later one past nameless records); items of no column are kept on the page with their place. The stored
// items replace the ones a column starts with.
void FieldValuesFromRecords(const CFieldValueInfoArray& records, TInfoBase& page);
