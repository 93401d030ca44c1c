#pragma once

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"

#include <QPoint>
#include <memory>

// The tables and columns of one drag, handed from a drag source to a drop target. Each drag fills a new
// payload and posts it with its drop message, so a later drag can never change what an earlier drop reads.
class CDataSourceDragList {
  public:
    // The table copy at the index (list order); null out of range.
    const CTableInfo* GetTable(int index) const;
    int GetTableCount() const { return int(tables_.size()); }
    // Forgets the data source and every table copy.
    void RemoveAll();
    // The copy of the table (same owner and name, letter case included), made when missing, with every
    // column of the table it does not hold yet; nothing for null.
    void AddTable(const CTableInfo* table);
    // The column under the copy of its table, or under a new copy of the table when separate; nothing for
    // a null table or column. A table copy holds a column name once.
    void AddColumn(const CTableInfo* table, const CColumnInfo* column, bool separate);
    // Nothing out of range.
    void RemoveTable(int index);

    // Where the drag ended, in screen coordinates.
    QPoint dropPoint;
    // The data source of the dragged tables (a copy); null when the drag source has none.
    void SetDataSource(const CDSPref* dataSource);
    const CDSPref* GetDataSource() const { return dataSource_.get(); }

  private:
    CTableInfo& CopyOf(const CTableInfo& table, bool separate);
    static void AddColumnCopy(CTableInfo& copy, const CColumnInfo& column);

    std::unique_ptr<CDSPref> dataSource_;
    TableList tables_;
};
