/*
 * Collects copies of dragged tables and columns, so the payload does not depend on the lifetime of
 * the source's objects. AddTable and AddColumn both find or make the table copy through CopyOf,
 * then add columns through AddColumnCopy, which skips names already held.
 */
#include "browser/common/DataSourceDragList.h"

const CTableInfo* CDataSourceDragList::GetTable(int index) const {
    return index >= 0 && index < GetTableCount() ? tables_[size_t(index)].get() : nullptr;
}

void CDataSourceDragList::RemoveAll() {
    dataSource_.reset();
    tables_.clear();
}

void CDataSourceDragList::SetDataSource(const CDSPref* dataSource) {
    // Copies only the CDSPref part, so a CDSInfo passed here does not bring its loaded tables.
    dataSource_ = dataSource != nullptr ? std::make_unique<CDSPref>(*dataSource) : nullptr;
}

// When separate, a second entry with the same owner and name arises; later calls that are not
// separate use the first match.
CTableInfo& CDataSourceDragList::CopyOf(const CTableInfo& table, bool separate) {
    if (!separate) {
        for (const auto& copy : tables_)
            if (copy->GetOwner() == table.GetOwner() && copy->GetName() == table.GetName()) return *copy;
    }
    tables_.push_back(std::make_unique<CTableInfo>(&table));
    return *tables_.back();
}

void CDataSourceDragList::AddColumnCopy(CTableInfo& copy, const CColumnInfo& column) {
    for (const auto& held : copy.Columns())
        if (held->GetName() == column.GetName()) return;
    copy.AddColumn(std::make_unique<CColumnInfo>(&column));
}

void CDataSourceDragList::AddTable(const CTableInfo* table) {
    if (table == nullptr) return;
    CTableInfo& copy = CopyOf(*table, false);
    for (const auto& column : table->Columns()) AddColumnCopy(copy, *column);
}

void CDataSourceDragList::AddColumn(const CTableInfo* table, const CColumnInfo* column, bool separate) {
    if (table == nullptr || column == nullptr) return;
    AddColumnCopy(CopyOf(*table, separate), *column);
}

void CDataSourceDragList::RemoveTable(int index) {
    if (index < 0 || index >= GetTableCount()) return;
    // Later tables move down by one index.
    tables_.erase(tables_.begin() + index);
}
