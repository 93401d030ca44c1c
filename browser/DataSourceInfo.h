#pragma once

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"

#include <QString>
#include <cstdint>
#include <memory>

class TDataSource;
class VariableStore;
struct TTableCatalogRecord;

// Short-lived access to the catalog of one data source: made for one operation, it creates the data
// source through the manager of the descriptor's kind (with the descriptor's login, unconnected), opens
// it, loads tables and columns as the user's settings and remembered choice allow, and closes it.
// Statuses: 0 success, -1 no data source, cancelled or failed, else the data source's.
class CDataSourceInfo {
  public:
    explicit CDataSourceInfo(const CDSPref& descriptor);
    // Deletes the data source without disconnecting it: callers Close first.
    virtual ~CDataSourceInfo();
    CDataSourceInfo(const CDataSourceInfo&) = delete;
    CDataSourceInfo& operator=(const CDataSourceInfo&) = delete;

    void SetLogin(const QString& user, const QString& password);

    virtual int16_t Open();
    virtual int16_t Close();
    // Every table, narrowed by the Select Tables dialog when there are any; the list is null when the user
    // cancelled. 0 unless there is no data source.
    virtual int16_t ChooseTables(std::unique_ptr<TableList>& tables);
    // The tables with their columns, narrowed by the remembered choice or, above the user's limit, by the
    // Select Tables dialog (cancelled: -1 and a null list).
    virtual int16_t LoadTables(const QString& dataSourceName, std::unique_ptr<TableList>& tables);
    virtual int16_t LoadColumnsOfTables(TableList* tables);
    // Replaces the table's columns by the catalog's and marks a default key.
    virtual int16_t LoadColumns(CTableInfo* table);

    TDataSource* GetDataSource() const { return dataSource_.get(); }

  private:
    // Every table of the catalog (user tables only unless the user asked for system tables).
    TableList ListAllTables();
    std::unique_ptr<TableList> RunSelectTablesDialog(TableList& tables);
    void ApplyTableChoice(const QString& dataSourceName, TableList& tables);

    std::unique_ptr<TDataSource> dataSource_;
    CDSPref descriptor_;
};

// The store the catalog listings are fetched into; one for the program, made on first use.
VariableStore& CatalogStore();
// Columns that can serve as a key: the first of them in a table is marked as its default key.
bool IsKeyableType(int32_t typeCode);
void MarkDefaultKey(CTableInfo& table);
// When two tables share a name, every column of every table names its table by the owner.
void QualifyDuplicateTableNames(TableList& tables);
