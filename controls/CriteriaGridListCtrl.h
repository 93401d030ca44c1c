#pragma once

#include "controls/GridListCtrl.h"

class CCriteriaInfo;
class CDataSourceDragList;

// The criteria grid of the Delete and Update editors: one criterion per row (conjunction, column,
// operator, value and the include-empty and quote-value flags). Rows come from columns dropped from the
// data-source browser and from the custom-column, meta-tag and separator commands of its context menu. A
// separator groups the criteria: neither the first row nor a row right below a separator has a
// conjunction.
class CCriteriaGridListCtrl : public CGridListCtrl {
  public:
    enum Column { kConjunction = 0, kColumn, kOperator, kValue, kIncludeEmpty, kQuoteValue, kColumnCount };
    // The conjunction of a row that has none.
    static const QString kNoConjunction;

    explicit CCriteriaGridListCtrl(QWidget* parent = nullptr);

    // The six columns with their titles and the widths.
    bool InsertCriteriaColumns(const QList<int>& widths);
    // Normalises the conjunction of the row object (first row, row below a separator, "none" elsewhere).
    void CheckFirstRowConjunction(CCriteriaInfo* row) const;
    // The conjunction cells and row objects after rows were dropped, deleted or moved.
    void FixConjunctions();

    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsComboColumn(int column) const override;
    bool IsCellReadOnly(int row, int column) const override;
    bool IsCellEditable(int column, int row) const override;
    int GetColumnNameColumn() const override { return kColumn; }
    void PrepareColumnEditor(int column) override;
    void SetCellTextLimit(int column) override;
    void FillCellChoices(int row, int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
    // The base's deletion; the conjunctions are fixed unless it was refused or cancelled.
    int DeleteSelection(uint32_t confirmTextId) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    // Grids with columns of their own right after the conjunction (a group criterion's function) move the
    // criteria columns behind them.
    void SetLeadingColumns(int count) { leadingColumns_ = count; }
    // The list column of a criteria column, and back (-1 for a column of the subclass's own).
    int Cell(Column column) const { return column == kConjunction ? column : column + leadingColumns_; }
    int Logical(int column) const;
    // The include-empty flag of a new criterion.
    virtual QString NewRowIncludeEmpty() const;
    // Fixes the conjunctions the dropped rows changed.
    void OnColumnsDropped() override;

    CCriteriaInfo* RowAt(int row) const;
    int32_t RowKindAt(int row) const;

  private:
    int leadingColumns_ = 0;
};

// What the Criteria page's grid needs of the Search action's sheet.
class ISearchCriteriaSheet {
  public:
    virtual ~ISearchCriteriaSheet() = default;
    // Whether the dropped tables may join the action's tables; false also when the window closed while a
    // question about them was open.
    virtual bool AcceptDroppedTables(const CDataSourceDragList* payload) = 0;
    // Shows the Joins page when dropped tables wait for a join.
    virtual void ActivateJoinsPageIfPending() = 0;
};

// The criteria grid of the Search action's Criteria page: new criteria exclude empty values, and drops are
// the sheet's to accept, so that tables of a join can be dropped.
class CSearchCriteriaListCtrl : public CCriteriaGridListCtrl {
  public:
    using CCriteriaGridListCtrl::CCriteriaGridListCtrl;

    void SetSheet(ISearchCriteriaSheet* sheet) { sheet_ = sheet; }
    ISearchCriteriaSheet* GetSheet() const { return sheet_; }

    bool AcceptDroppedDataSource(const CDataSourceDragList* payload) override;
    // Refused without a payload and while no sheet is set.
    virtual bool AcceptDrop(const CDataSourceDragList* payload);

  protected:
    QString NewRowIncludeEmpty() const override;
    void OnColumnsDropped() override;

  private:
    ISearchCriteriaSheet* sheet_ = nullptr;
};
