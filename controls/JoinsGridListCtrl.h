#pragma once

#include "controls/GridListCtrl.h"

#include <QStringList>
#include <functional>
#include <memory>

class CJoinInfo;
class CTableInfo;

// The joins of a Search: one row per join naming a column of a left table, a join operator and a column
// of a right table. Its drop-downs list the tables of the data source current in the data-source browser
// and the columns of the table chosen in the same row, so that only names the catalog knows are picked.
// Tables are named as the catalog qualifies them ("owner.table", or the table alone without an owner).
class CJoinsGridListCtrl : public CGridListCtrl {
  public:
    enum Column { kLeftTable = 0, kLeftColumn, kOperator, kRightTable, kRightColumn, kColumnCount };

    explicit CJoinsGridListCtrl(QWidget* parent = nullptr);

    // The five columns with the titles "Table", "Column", "Oper.", "Table", "Column" and the widths.
    bool InsertJoinColumns(const QList<int>& widths);

    // A join of the first row's left table (the first proposable table in an empty grid) with the first
    // other proposable table; null without a current table list. Proposable are the catalog's tables, or
    // those the owner names when it limits proposals to what it uses.
    std::unique_ptr<CJoinInfo> NewDefaultJoin() const;
    void LimitProposalsTo(std::function<QStringList()> usedTables) { usedTables_ = std::move(usedTables); }
    // Appends the join (the proposal for null) with each side's first catalog column when the side's
    // table is known, selects it and opens the editor on its right table (left table for a proposal).
    void AddJoin(std::unique_ptr<CJoinInfo> join);
    // Dropped columns become joins: taken two tables at a time, the first column of each; a join operator
    // carried in a column's length field (rows dragged out of a joins grid) is kept.
    int DropColumns(const CDataSourceDragList* payload);

    // The display text of a join operator code, and back ("standard" for anything unknown).
    static QString OperatorText(uint32_t code);
    static uint32_t OperatorCode(const QString& text);
    // The catalog's qualified name of the table when the current data source has it, else the name.
    static QString CatalogTableName(const QString& name);
    // The name a dropped table goes by: its first column's owner-qualified table, as the catalog names it.
    static QString DroppedTableName(const CTableInfo& table);

    void AppendRow() override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsCellEditable(int column, int row) const override;
    bool IsComboColumn(int column) const override;
    void PrepareColumnEditor(int column) override;
    void FillCellChoices(int row, int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    CJoinInfo* JoinAt(int row) const;
    // A join of the dropped columns (the second may be null); null without a current table list.
    std::unique_ptr<CJoinInfo> JoinFromColumns(const CColumnInfo* first, const CColumnInfo* second) const;
    void InsertJoin(std::unique_ptr<CJoinInfo> join, int position);
    QStringList ProposableTables() const;

    std::function<QStringList()> usedTables_;
};
