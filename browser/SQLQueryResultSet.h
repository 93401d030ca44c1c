#pragma once

#include "controls/RowObject.h"

#include <QStringList>
#include <memory>

// One result row of the SQL Query tool: one text per column, in column order.
class CSQLResultRow : public CRowObject {
  public:
    QStringList values;
};

// The rows of the last result, in fetch order, owned by the set. The results grid shows them through
// Rows() and never deletes one.
class CSQLResultSet {
  public:
    CSQLResultSet() = default;
    ~CSQLResultSet() { RemoveAll(); }
    CSQLResultSet(const CSQLResultSet&) = delete;
    CSQLResultSet& operator=(const CSQLResultSet&) = delete;

    void AddTail(std::unique_ptr<CSQLResultRow> row) { rows_.append(row.release()); }
    // Deletes every row.
    void RemoveAll();
    int GetCount() const { return int(rows_.size()); }
    const CSQLResultRow* GetAt(int index) const;
    // 0 when empty, else the number of texts in the first row.
    int GetColumnCount() const;
    RowObjectList& Rows() { return rows_; }

  private:
    RowObjectList rows_;
};
