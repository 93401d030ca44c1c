#pragma once

#include "controls/DragListCtrl.h"
#include "controls/GreyItemsComboBox.h"
#include "controls/HitsEditor.h"
#include "platform/CommandTarget.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class CColumnBaseInfo;
class CColumnInfo;
class CDSPref;
class IActionItem;
class QMenu;

// A page that lists the custom columns of a grid elsewhere too (the Search action's Select page): it
// renames them there when the grid's custom column is renamed.
class ICustomColumnRenamer {
  public:
    virtual ~ICustomColumnRenamer() = default;
    virtual void RenameCustomColumn(const QString& oldText, const QString& newText) = 0;
};

// The grid of the action editors: a report list whose rows show the row objects of the owning window,
// with grid lines, grey read-only cells and a cell cursor. Columns dropped from the data-source browser
// become rows; meta-tag, custom-column and separator rows come from the context menu; cells are edited in
// place with a drop-down or a text editor laid over the cell (child widgets of the viewport). A subclass
// gives the grid its meaning through the virtual operations; texts of the cells are kept by the list and
// stored into the row objects by SetCellText.
//
// The cell cursor: a current row and a current column (-1 when only a row is current). The first click
// selects a row, a second click on a cell of the selected row edits it; Enter opens and stores, Tab and
// Shift+Tab walk the editable cells, Escape closes without storing. A click, the context menu, Delete, a
// drop and scrolling end an edit storing its text.
class CGridListCtrl : public CDragListCtrl, public CommandTarget {
  public:
    explicit CGridListCtrl(QWidget* parent = nullptr);
    ~CGridListCtrl() override;

    // ---- what a subclass defines ----
    // A new row object for the dropped column (the caller owns both); null refuses the column.
    virtual std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column);
    // One table only, and the grid's table when it has one (61304 otherwise); takes the table when none.
    virtual bool AcceptDroppedDataSource(const CDataSourceDragList* payload);
    // Row -1 stands for the selected row.
    virtual bool IsCellEditable(int column, int row) const;
    virtual bool IsComboColumn(int column) const;
    // The column that shows a row's column name; -1 for none.
    virtual int GetColumnNameColumn() const;
    // After the drop-down loaded the cell's choices: grey or adjust them.
    virtual void FillCellChoices(int row, int column);
    virtual bool IsCellReadOnly(int row, int column) const;
    // The row of the Insert command.
    virtual void AppendRow();
    virtual void SetCellTextLimit(int column);
    // Before the drop-down opens on the column: its choices.
    virtual void PrepareColumnEditor(int column);
    // Writes the cell; subclasses store the text into the row object too.
    virtual bool SetCellText(int row, int column, const QString& text);
    virtual QString GetCellText(int row, int column) const;
    virtual LRESULT OnCellEditorEvent(WPARAM wParam, LPARAM lParam);
    virtual int32_t GetRowKind(const CColumnBaseInfo* row) const;

    // ---- in-place editing ----
    // Virtual for grids that edit some columns with editors of their own.
    virtual bool IsEditorActive() const;
    // 1 when an editor opened.
    virtual int BeginCellEdit(int row, int column);
    virtual void EndCellEdit(bool store);
    // 2: a drop-down with an edit field; 3: a drop-down list.
    void SetComboStyle(int32_t style) { comboStyle_ = style; }
    bool GetCellRect(QRect* rect, int row, int column);
    void ScrollCellIntoView(int* row, int* column);
    bool FindNextEditableCell(int* row, int* column, bool forward);
    int MoveToNextEditableCell(bool forward);
    virtual void RepositionEditor();
    bool IsComboFocused() const;
    int CurrentRow() const { return currentRow_; }
    int CurrentColumn() const { return currentColumn_; }
    CHitsEditor& TextEditor() { return textEditor_; }
    CHitsComboList& ComboList() { return comboList_; }
    // The rectangle the open editor was last placed at; empty while none is open.
    QRect EditorRect() const { return editorRect_; }

    // ---- rows ----
    // One list row per row object whose texts the grid can make.
    void ReloadRows();
    bool InsertColumnsFromTitles(const QStringList& titles, const QList<int>& widths);
    // The owning window hears of the change (WM_ACTION_TABLE_CHANGED) unless it set the name itself.
    void SetTableName(const QString& name, bool notify = true);
    QString GetTableName() const { return tableName_; }
    void SetDataSourceName(const QString& name) { dataSourceName_ = name; }
    QString GetDataSourceName() const { return dataSourceName_; }
    // Columns of another data source are refused with 61336; an empty grid takes the dropped one.
    bool CheckDropDataSource(const CDSPref* source);
    // The column under the viewport point's x on a row; -1 off the rows and columns.
    int ColumnFromPoint(const QPoint& point) const;
    // The text, or its longest prefix that fits with "..." after it; empty below 3 pixels.
    static QString EllipsizeText(const QFontMetrics& metrics, const QString& text, int width, int margin);
    // The row height of a grid in the font: every grid of the application font shares it.
    static int RowHeight(const QFontMetrics& metrics);
    void EditSpecialRow();
    // Searching: the next editable cell with text from (row, column); a row below 0 is the selected row.
    bool FindNextTextCell(int* row, int* column, QString* text);
    int GetSelectedRow(int* row = nullptr) const;
    QList<int> SelectedRows() const;
    void SelectRow(int row, int column);
    // 0 when deleted (or nothing to delete), -1 refused or cancelled.
    virtual int DeleteSelection(uint32_t confirmTextId);
    // 0, or -1 when a row's texts were refused or the grid has no row list. A question the drop asks may
    // close the window: the drop then ends without touching the grid.
    int DropColumns(const CDataSourceDragList* payload);
    void InsertSpecialRow(uint32_t command);
    // The grid's commands (Insert, Delete, Edit and the three insert commands).
    void RunCommand(uint32_t command);

    // The context menu at a screen point; from the keyboard the point is null.
    void PrepareContextMenu(QPoint screenPoint, bool fromKeyboard);
    void BuildContextMenu(QMenu& menu) const;

    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // Set by the owning window.
    IActionItem* actionItem = nullptr;
    const char* contextPopup;
    int32_t customColumnMenu = 0;
    int32_t metaTagMenu = 0;
    int32_t separatorMenu = 0;
    // Set by every drop; subclasses read and clear it.
    int32_t rowsDropped = 1;
    int32_t insertEnabled = 1;
    int32_t deleteEnabled = 1;

  protected:
    // After a drop, refused or not, on a grid still open.
    virtual void OnColumnsDropped() {}
    // The result of a drop the grid refuses (not editable, no rows, another data source), else none; an
    // open data source dropped on an empty grid, or one whose action lacks it, becomes the action's.
    std::optional<int> RefusedDrop(const CDataSourceDragList* payload);
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab, Enter and Escape of the grid and of its editors.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool IsEditable() { return SendToParents(this, WM_QUERY_EDITABLE, 0, 0) != 0; }
    // For editors of a subclass's own: the cell they edit becomes the current cell.
    void SetCurrentCell(int row, int column) {
        currentRow_ = row;
        currentColumn_ = column;
    }

  private:
    void RegisterCommands();
    // DropColumns without what follows the drop; 0 once the window is no longer open.
    int InsertDroppedColumns(const CDataSourceDragList* payload, const QPointer<CGridListCtrl>& open);
    bool OnEditKey(QKeyEvent* event);
    void OnClick(QMouseEvent* event);
    // Inserts the row object at the position (appended at or beyond the end) with its list row; false
    // when its texts were refused.
    bool InsertRowObject(std::unique_ptr<CRowObject> row, int position);
    void RepaintRow(int row);

    QString dataSourceName_;
    QString tableName_;
    CHitsComboList comboList_;
    CHitsEditor textEditor_;
    int32_t comboStyle_ = 2;
    int currentRow_ = -1;
    int currentColumn_ = -1;
    int editedColumnWidth_ = 0;
    QPoint lastClick_;
    int32_t editMenu_ = 0;
    QRect editorRect_;
};
