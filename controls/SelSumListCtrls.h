#pragma once

#include "controls/CriteriaGridListCtrl.h"

#include <QString>
#include <cstdint>

class CColumnBaseInfo;

// What the summary grids need of the Search action's Select page, their parent: it keeps the group-by
// columns in step with the columns' functions and knows which data source the action uses.
class ISelectionSummaryPage : public ICustomColumnRenamer {
  public:
    // A summary column lost its function: it becomes a group-by column unless it is one.
    virtual void AddGroupByColumn(CColumnBaseInfo* column) = 0;
    // A summary column got a function: it is no group-by column any more.
    virtual void RemoveGroupByColumn(CColumnBaseInfo* column) = 0;
    // The function of the last summary column of that table and column (ignoring case); empty for none.
    virtual QString GetColumnFunction(const QString& table, const QString& column) const = 0;
    // The data source whose columns the page's lists accept.
    virtual void SetDataSourceName(const QString& name) = 0;
};

// The summary functions as the grids show them: an empty function is "NONE", and "NONE" stores as empty.
QString SummaryFunctionText(const QString& function);
QString SummaryFunctionFromText(const QString& text);

// The selected columns of a Search action that summarises: each with its summary function, which a
// drop-down list changes. While the page summarises all rows, "NONE" is not offered.
class CSelSumColumnListCtrl : public CGridListCtrl {
  public:
    enum Column { kFunction = 0, kColumn };

    explicit CSelSumColumnListCtrl(QWidget* parent = nullptr);

    void SetSheet(ISearchCriteriaSheet* sheet) { sheet_ = sheet; }
    // Refused without a payload or a sheet; else the sheet's answer.
    bool AcceptDrop(const CDataSourceDragList* payload);
    // Custom and meta-tag rows named oldName (ignoring case) take the new text.
    void RenameCustomColumn(const QString& oldName, const QString& newText);

    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsCellEditable(int column, int row) const override;
    bool IsComboColumn(int column) const override { return column == kFunction; }
    void PrepareColumnEditor(int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
    bool AcceptDroppedDataSource(const CDataSourceDragList* payload) override;
    int GetColumnNameColumn() const override { return kColumn; }

    int32_t omitNone = 0;

  protected:
    void OnColumnsDropped() override;

  private:
    ISearchCriteriaSheet* sheet_ = nullptr;
};

// The criteria on summarised columns (HAVING): the criteria grid with a function column after the
// conjunction. A new criterion takes the function its column has among the summary columns.
class CSelSumCriteriaListCtrl : public CSearchCriteriaListCtrl {
  public:
    enum Column { kConjunction = 0, kFunction, kColumn, kOperator, kValue, kIncludeEmpty, kQuoteValue };

    explicit CSelSumCriteriaListCtrl(QWidget* parent = nullptr);

    // The seven columns with their titles and the widths.
    bool InsertGroupCriteriaColumns(const QList<int>& widths);
    void RenameCustomColumn(const QString& oldName, const QString& newText);

    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    int GetColumnNameColumn() const override { return kColumn; }
    void PrepareColumnEditor(int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
};

// Renames the custom-column and meta-tag rows of a grid named oldName (ignoring case), and their cells
// of the column-name column while the grid is shown.
void RenameCustomColumnRows(CGridListCtrl& grid, const QString& oldName, const QString& newText);
