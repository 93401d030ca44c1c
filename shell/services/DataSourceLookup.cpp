// The browser handed over at start-up and the lookups in its current data source, apart from the other
// services: what quotes names and reads stored records finds tables without linking the windows.

#include "shell/services/DataSourceBrowserServices.h"

namespace {
IDataSourceBrowser* dataSourceBrowser = nullptr;
}  // namespace

void SetDataSourceBrowser(IDataSourceBrowser* browser) {
    dataSourceBrowser = browser;
}

IDataSourceBrowser* GetDataSourceBrowser() {
    return dataSourceBrowser;
}

const CTableInfo* FindCurrentTable(const QString& name) {
    const TableList* tables = dataSourceBrowser != nullptr ? dataSourceBrowser->CurrentTables() : nullptr;
    if (tables == nullptr) return nullptr;
    for (const auto& table : *tables) {
        if (table->GetQualifiedName().compare(name, Qt::CaseInsensitive) == 0 ||
            table->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return table.get();
    }
    return nullptr;
}

const CColumnInfo* FindCurrentColumn(const QString& table, const QString& column) {
    const CTableInfo* found = FindCurrentTable(table);
    if (found == nullptr) return nullptr;
    for (const auto& each : found->Columns())
        if (each->GetName().compare(column, Qt::CaseInsensitive) == 0) return each.get();
    return nullptr;
}
