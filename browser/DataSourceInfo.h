#pragma once

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class TDataSource;

// Short-lived access to the catalog of one data source: made for one operation, it creates the data
// source through the manager of the descriptor's kind (with the descriptor's login, unconnected), opens
// it, loads tables and columns as the user's settings and remembered choice allow, and closes it.
// Statuses: 0 success, -1 no data source, cancelled, stopped or failed, else the data source's.
//
// A load may run on a worker thread in three steps: ListAllTables and LoadColumnsOfTables (with Open and
// Close) on the worker, NarrowTables (which may run the Select Tables dialog) on the UI thread between them.
// Stop may come from any thread.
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
    // Replaces the columns of every table by the catalog's, marks default keys and, when two tables share a
    // name, qualifies every column by its owner. -1 for a null list, when the listing failed or was stopped.
    virtual int16_t LoadColumnsOfTables(TableList* tables);
    // Replaces the table's columns by the catalog's and marks a default key.
    virtual int16_t LoadColumns(CTableInfo* table);

    // Every table of the catalog (user tables only unless the user asked for system tables).
    TableList ListAllTables();
    // The tables to load of all of them: the Select Tables dialog's choice above the user's limit (null when
    // cancelled), otherwise those of the remembered choice. UI thread only.
    std::unique_ptr<TableList> NarrowTables(const QString& dataSourceName, std::unique_ptr<TableList> all);
    // The Select Tables dialog over all tables when there are any (null when cancelled). UI thread only.
    std::unique_ptr<TableList> ChooseFrom(std::unique_ptr<TableList> all);
    // Ends the listing under way as soon as the data source lets it, and every later one.
    void Stop();
    bool IsStopped() const { return stopped_; }

    TDataSource* GetDataSource() const { return dataSource_.get(); }

  private:
    std::unique_ptr<TableList> RunSelectTablesDialog(TableList& tables);
    void ApplyTableChoice(const QString& dataSourceName, TableList& tables);
    int16_t LoadColumnsTableByTable(TableList& tables);

    std::unique_ptr<TDataSource> dataSource_;
    CDSPref descriptor_;
    // Read on the UI thread when made, since the listing may run on a worker.
    bool includeSystemTables_ = false;
    int32_t tableLimit_ = 0;
    // The number of tables the last ListAllTables found.
    size_t listedTableCount_ = 0;
    std::atomic<bool> stopped_ = false;
    // Keeps Stop from cancelling on a connection that Close is taking down.
    std::mutex connectionMutex_;
    bool open_ = false;
};
// Columns that can serve as a key: the first of them in a table is marked as its default key.
bool IsKeyableType(int32_t typeCode);
void MarkDefaultKey(CTableInfo& table);
// When two tables share a name, every column of every table names its table by the owner.
void QualifyDuplicateTableNames(TableList& tables);
