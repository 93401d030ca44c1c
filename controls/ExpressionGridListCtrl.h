#pragma once

#include "controls/GridListCtrl.h"

class CExpressionInfo;

// The condition grid of the If, Else If and While Loop editors: one comparison per row (conjunction, left
// operand, operator, right operand), joined into the condition text the action stores. Rows come from the
// Insert Criterion command or the window; nothing can be dropped on it.
class CExpressionGridListCtrl : public CGridListCtrl {
  public:
    explicit CExpressionGridListCtrl(QWidget* parent = nullptr);

    // The four columns with their titles and widths.
    bool InsertConditionColumns(const QList<int>& widths);
    // A new row ("and " after the first, "=") with the editor open on its left operand.
    void AppendCondition();
    // "('x'='1') or (!LEN('y'))": every row's test in parentheses, joined by its conjunction.
    QString GetConditionText() const;
    // The first row has no conjunction, every other row one.
    void FixConjunctions();

    bool IsComboColumn(int column) const override;
    void AppendRow() override { AppendCondition(); }
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    void PrepareColumnEditor(int column) override;
    void SetCellTextLimit(int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
    bool IsCellReadOnly(int row, int column) const override;
    bool IsCellEditable(int column, int row) const override;
    // The base's deletion; the conjunctions are fixed unless it was refused.
    int DeleteSelection(uint32_t confirmTextId) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    enum Column { kConjunction = 0, kLeftOperand, kOperator, kRightOperand };

  private:
    CExpressionInfo* RowAt(int row) const;
};
