#pragma once

#include "builders/ColumnInfo.h"
#include "controls/RecordFields.h"

#include <memory>

class CFieldValueInfoArray;
class TInfoBase;

// The stored records of the Search Builder pages' columns. The three column records begin alike (name,
// type, table, qualifier, title, length, key flag). A column keeps the record it was read from field by
// field (TColumnInfo::storedFields), so texts saved unedited keep their bytes and an edited one keeps its
// field's encoding.

// A column with the common fields of the record, which it keeps.
template <class Record>
std::unique_ptr<TColumnInfo> ColumnFromRecord(const Record& record) {
    KeptFields stored;
    const QString table = stored.Read(record, &Record::table);
    const QString name = stored.Read(record, &Record::column);
    auto column =
        std::make_unique<TColumnInfo>(table, name, record.columnSize, static_cast<int32_t>(record.typeCode),
                                      record.catalogAttribute > 0 ? 1 : 0);
    column->tableQualifier = stored.Read(record, &Record::qualifier);
    column->fieldTitle = stored.Read(record, &Record::label);
    column->storedFields = std::move(stored);
    return column;
}

// The field layout the Search and Detail columns store alike: type, text size, default and check box.
template <class Record>
void FieldLayoutFromRecord(const Record& record, TColumnInfo& column) {
    column.fieldType = static_cast<int16_t>(record.fieldType);
    column.textOptions.scrolling = record.multiLine;
    column.textOptions.width = static_cast<int16_t>(record.width);
    column.textOptions.maxLength = record.maxLength;
    column.textOptions.height = static_cast<int16_t>(record.rows);
    column.textOptions.defaultValue = column.storedFields.Read(record, &Record::defaultText);
    column.checkboxValues.checkedValue = column.storedFields.Read(record, &Record::checkedValue);
}

template <class Record>
void FieldLayoutToRecord(const TColumnInfo& column, Record& record) {
    record.fieldType = column.fieldType;
    record.multiLine = column.textOptions.scrolling;
    record.width = column.textOptions.width;
    record.maxLength = column.textOptions.maxLength;
    record.rows = column.textOptions.height;
    column.storedFields.Write(record, &Record::defaultText, column.textOptions.defaultValue);
    column.storedFields.Write(record, &Record::checkedValue, column.checkboxValues.checkedValue);
}

template <class Record>
void ColumnToRecord(const TColumnInfo& column, Record& record) {
    const KeptFields& stored = column.storedFields;
    stored.Write(record, &Record::column, column.columnName);
    record.typeCode = static_cast<uint32_t>(column.typeCode);
    stored.Write(record, &Record::table, column.tableName);
    stored.Write(record, &Record::qualifier, column.tableQualifier);
    stored.Write(record, &Record::label, column.fieldTitle);
    record.columnSize = column.length;
    record.catalogAttribute = column.primaryKey;
}

// Stores a column read from the specification under the key with the field title it was stored with: the
// page gives new columns titles of their own, but a loaded title stays as stored. The column stored there
// before is handed back.
std::unique_ptr<TColumnInfo> AddStoredColumn(TInfoBase& page, std::unique_ptr<TColumnInfo> column,
                                             int32_t key);

// One record per item of each column's values, columns in display order; with separators, nameless records
// separate the items of columns that share a table and name (for a reader that passes over them); the
// page's unattached items go back to their places.
void FieldValuesToRecords(const TInfoBase& page, CFieldValueInfoArray& records, bool separators = true);
// Each item goes to the page's column of its table and name (the first such column in display order, or a
// later one past nameless records); items of no column are kept on the page with their place. The stored
// items replace the ones a column starts with.
void FieldValuesFromRecords(const CFieldValueInfoArray& records, TInfoBase& page);
