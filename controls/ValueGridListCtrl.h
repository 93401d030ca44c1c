#pragma once

#include "controls/GridListCtrl.h"

class CValueInfo;

// The value grid of the Insert and Update editors: one row per table column the action writes, with the
// value and whether it is quoted. Rows come from dropped columns (each column once) and from custom
// columns and meta tags of the context menu; separators have no place here.
class CValueGridListCtrl : public CGridListCtrl {
  public:
    enum Column { kColumn = 0, kValue, kQuoteValue, kColumnCount };

    explicit CValueGridListCtrl(QWidget* parent = nullptr);

    bool InsertValueColumns(const QList<int>& widths);
    // Whether a row of the grid names the same column: table and name equal ignoring case, and the owners
    // equal ignoring case unless one of them is empty.
    bool HasRowForColumn(const CColumnInfo& column) const;

    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsComboColumn(int column) const override { return column != kValue; }
    bool IsCellReadOnly(int row, int column) const override;
    bool IsCellEditable(int column, int row) const override;
    int GetColumnNameColumn() const override { return kColumn; }
    void PrepareColumnEditor(int column) override;
    void SetCellTextLimit(int column) override;
    bool SetCellText(int row, int column, const QString& text) override;

  private:
    CValueInfo* RowAt(int row) const;
};
