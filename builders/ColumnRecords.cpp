#include "builders/ColumnRecords.h"

#include "builders/PageInfo.h"
#include "model/specs/SearchBuilderSpecification.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

// The items of a page's columns are stored one after another, in display order, each naming its column.
// Two columns over the same database column (a range on the search form) name the same one: the items of
// the second, third, ... column of a name follow one nameless record per column of that name passed over,
// so each column reads back its own items. A page without such columns stores no nameless record. Items
// that name no column of the page are kept and written back where they stood.

namespace {

QString NameKey(const QString& qualifiedTable, const QString& column) {
    return (qualifiedTable + QLatin1Char('\n') + column).toCaseFolded();
}

bool IsNameless(const FieldValueInfoRecord& record) {
    return record.column[0] == '\0' && record.table[0] == '\0' && record.qualifier[0] == '\0';
}

std::vector<FieldValueInfoRecord> ColumnItemRecords(const TInfoBase& page, bool separators) {
    std::vector<FieldValueInfoRecord> records;
    std::map<QString, int> columnsOfName;  // the columns of each name seen so far
    std::map<QString, int> readerAt;       // the column of each name a reader gives the next item
    for (const TColumnInfo* column : page.ColumnsInOrder()) {
        const QString key = NameKey(column->GetQualifiedTableName(), column->columnName);
        const int position = columnsOfName[key]++;
        if (column->fieldValues.isEmpty()) continue;
        for (int& at = readerAt[key]; separators && at < position; ++at) records.push_back(FieldValueInfoRecord{});
        for (const CFieldValue& value : column->fieldValues) {
            FieldValueInfoRecord record{};
            FieldValueTexts(value, column->columnName, record);
            value.stored.Write(record, &FieldValueInfoRecord::table, column->tableName);
            value.stored.Write(record, &FieldValueInfoRecord::qualifier, column->tableQualifier);
            record.selected = value.selected;
            records.push_back(record);
        }
    }
    return records;
}

}  // namespace

std::unique_ptr<TColumnInfo> AddStoredColumn(TInfoBase& page, std::unique_ptr<TColumnInfo> column,
                                             int32_t key) {
    const QString storedTitle = column->fieldTitle;
    std::unique_ptr<TColumnInfo> replaced = page.AddColumn(std::move(column), key);
    page.GetColumn(key)->fieldTitle = storedTitle;
    return replaced;
}

void FieldValuesToRecords(const TInfoBase& page, CFieldValueInfoArray& records, bool separators) {
    std::vector<FieldValueInfoRecord> all = ColumnItemRecords(page, separators);
    for (const auto& [place, record] : page.unattachedFieldValues)
        all.insert(all.begin() + std::min<size_t>(place, all.size()), record);
    for (const FieldValueInfoRecord& record : all) records.Add(record);
}

void FieldValuesFromRecords(const CFieldValueInfoArray& records, TInfoBase& page) {
    std::map<QString, std::vector<TColumnInfo*>> columnsOfName;
    for (TColumnInfo* column : page.ColumnsInOrder())
        columnsOfName[NameKey(column->GetQualifiedTableName(), column->columnName)].push_back(column);
    std::map<QString, size_t> at;
    size_t passed = 0;
    std::set<TColumnInfo*> replaced;
    page.unattachedFieldValues.clear();
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        const FieldValueInfoRecord& record = *records.ElementAt(index);
        if (IsNameless(record)) {
            ++passed;
            continue;
        }
        FieldReader read;
        const QString qualifier = read(record.qualifier);
        const QString table = read(record.table);
        const QString key =
            NameKey(qualifier.isEmpty() ? table : qualifier + QLatin1Char('.') + table, read(record.column));
        const auto found = columnsOfName.find(key);
        const size_t position = found != columnsOfName.end() ? at[key] + passed : 0;
        if (found == columnsOfName.end() || position >= found->second.size()) {
            page.unattachedFieldValues.emplace_back(index, record);
            continue;
        }
        at[key] = position;
        passed = 0;
        TColumnInfo* column = found->second[position];
        if (replaced.insert(column).second) column->fieldValues.clear();
        column->fieldValues.append(FieldValueFromRecord(record, record.selected));
    }
}
