#pragma once

#include "actions/ActionWindow.h"
#include "controls/RowObject.h"

class CCriteriaGridListCtrl;
class CGridListCtrl;
class CValueGridListCtrl;
class QLabel;
class TDeleteSpecification;

// What the Delete, Insert and Update editors share: one table, shown in a label and taken from the first
// columns dropped on the grids; grids of rows the window owns; the table list, criteria, values and column
// catalog of the specification read and written; and deleting every row freeing the action from its table
// and data source, so that the next drop may come from anywhere.
class CTableActionWindow : public CActionWindow {
  public:
    enum : int { kPromptLabel = 1237, kTableLabel = 1233 };

    ~CTableActionWindow() override;

    // The name becomes the grids' table (without them telling the window) and the label's text.
    void SetTableName(const QString& name);
    QString GetTableText() const { return tableText_; }
    void SetWindowTitle(const QString& caption) override;
    void EnableControls() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
    // Rows the user has not changed are read again, now resolved against the data source's tables.
    void RefreshTables() override;

    // Shared with the Search action's Criteria page, whose grid holds criteria too.
    // Drops the separator rows before the first and after the last criterion from the rows and the grid.
    static void TrimSeparatorRows(RowObjectList& rows, CGridListCtrl* grid);
    // Find and replace in a criteria grid: the cell of a criteria property (-1 for another property), and
    // the find's start at the grid's selected row (rows of matches count from 1).
    static int CriteriaColumnOf(int32_t property);
    static void SetFindStart(CActionMatch& match, int32_t property, const CGridListCtrl* grid,
                             bool fromStart);
    static void ShowFoundCell(CGridListCtrl* grid, int column, const CActionMatch& match);
    // Sets up the grid's criteria columns for a window of the client width, widened to the rows' texts.
    static void SetUpCriteriaColumns(CCriteriaGridListCtrl* grid, const RowObjectList& rows, int clientWidth);

    QSize minimumSizeHint() const override;

  protected:
    CTableActionWindow(ResourceId formId, const QString& prompt, QWidget* parent);

    // The window's grids, in the order their edits end.
    virtual QList<CGridListCtrl*> Grids() const = 0;
    // The table the grids were given by the first drop.
    virtual QString GridTableName() const = 0;
    // Labels enabled with the grids besides the prompt.
    virtual QList<QWidget*> Labels() const { return {}; }
    // The rows of the grids, in the order their records are remembered.
    virtual QList<RowObjectList*> RowLists() = 0;
    // Shows the stored table and reads the rows from the specification into the grids, which show no rows
    // before; the rows are remembered as loaded.
    virtual void LoadRows() = 0;

    // Remembers the item's specification; null when the action has none.
    TDeleteSpecification* LoadSpecification();
    // Shows the stored table (owner-qualified while the current data source has it) and returns it as
    // stored, without quotes.
    QString LoadTableName();
    // Rows of the stored criteria and values; they take the owner, and values the table, of the action
    // (criteria too when asked).
    void ReadCriteria(RowObjectList& rows, const QString& actionTable, bool tablesFromAction = false) const;
    void ReadValues(RowObjectList& rows, const QString& actionTable) const;
    static void ResolveRows(TDeleteSpecification* specification, const RowObjectList& rows);
    // Sets up the grid's criteria columns at the widths of the form, widened to the rows' texts.
    void SetUpCriteriaColumns(CCriteriaGridListCtrl* grid, const RowObjectList& rows);
    void SetUpValueColumns(CValueGridListCtrl* grid, const QList<int>& edges, int lastEdgeOffset);

    // Remembers the records the rows just loaded give. While the rows give them, the window stores nothing:
    // showing an action never rewrites it.
    void RememberLoadedRows(const QList<const RowObjectList*>& rowLists);
    // Whether the rows give other records than they gave when loaded or last stored; the new ones are
    // remembered.
    bool RowsEdited(const QList<const RowObjectList*>& rowLists);

    // The table list from the first row that names a table: replaced when the current data source has
    // the table or no row names one, left as stored otherwise. True when the table was found.
    bool StoreTableList(const RowObjectList& rows);
    void StoreCriteria(const RowObjectList& rows);
    void StoreValues(const RowObjectList& rows);
    // The column catalog of the criteria and value rows, typed from the current data source; every row
    // is looked up in the common table when one is given (Insert's custom columns belong to its table).
    void RebuildColumnCatalog(const QList<const RowObjectList*>& rowLists, const QString& commonTable = {});
    void EndCellEdits();
    // Find and replace in the grids: the cell of a criteria or value property (-1 for another property),
    // and the find's start at the grid's selected row (rows of matches count from 1).
    static int ValueColumnOf(int32_t property);
    // true when the cell took the text; a refusal tells the user why.
    bool ReplaceFoundCell(CGridListCtrl* grid, int column, const CActionMatch& match, const QString& text);
    static void DeleteRows(RowObjectList& rows);
    // The grids' layout from the table label down; the labels are placed here.
    int LayoutHead();
    // The labels, and the one grid below them filling the window.
    void LayoutGridBelowHead(int gridId);

    TDeleteSpecification* specification_ = nullptr;
    QLabel* promptLabel_;
    QLabel* tableLabel_;

  private:
    void OnTableChanged();
    void OnRowsDeleted();
    // The shown table with the criteria and value records of the rows.
    QByteArray RowRecords(const QList<const RowObjectList*>& rowLists) const;

    QString tableText_;
    QByteArray storedRecords_;
};
