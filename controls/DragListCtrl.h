#pragma once

#include "controls/DragProtocol.h"
#include "controls/RowObject.h"

#include <QStringList>
#include <QTreeWidget>
#include <cstdint>
#include <memory>

class CDataSourceDragList;

// The report-style list under the grids. Row i shows row object i of the list its window keeps. Selected
// rows are dragged out to other windows (WM_COLUMNS_DROP), reordered by dragging inside the control and
// copied by dragging with Ctrl (the control receives its own drop). As a drop target it shows an
// insertion mark and scrolls one row near its edges. Points are in viewport coordinates: the header lies
// above the viewport.
class CDragListCtrl : public QTreeWidget, public IMessageHandler {
  public:
    explicit CDragListCtrl(QWidget* parent = nullptr);
    ~CDragListCtrl() override;

    // Appends one column per title string id (an empty title for 0) with its width; false, doing
    // nothing, when there are no titles or the two lists differ in size.
    bool InsertColumns(const QList<uint32_t>& titleIds, const QList<int>& widths);
    int32_t ColumnCount() const { return columnCount_; }
    // Sets a column's width, never narrower than its title at the control's font, so that no title is cut.
    // Titles keep their room when the font changes: a column that became too narrow for its title widens.
    void SetColumnWidth(int column, int width);
    // Inserts a row at the index with as many of the texts as there are columns.
    void AddRowTexts(const QStringList& texts, int row);
    // Moves the selected rows, in their order, before the row at the index (below 0: to the end).
    void MoveSelectedRows(int to);
    // Sets the selection of one row, or of every row for a row below 0.
    void SetRowSelected(int row, bool selected);
    int RowCount() const { return topLevelItemCount(); }
    // The row under a viewport point; -1 over none.
    int HitTest(const QPoint& point) const;
    int TopIndex() const;
    QRect RowRect(int row) const;

    // The drag protocol: a drag begins once the pointer moved beyond the drag distance with the button
    // held; points in viewport coordinates.
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point);
    bool OnBeginDrag(int row, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point);
    bool IsDragging() const { return dragging_; }
    bool IsFeedbackDrawn() const { return feedback_.IsDrawn(); }
    bool IsFeedbackHidden() const { return feedbackHidden_; }
    bool IsInsertionMarkDrawn() const { return insertionMark_.IsDrawn(); }
    QRect InsertionMarkRect() const { return insertionMark_.Mark(); }

    virtual bool GetRowTexts(CRowObject* row, QStringList& texts) const;
    virtual std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl);
    virtual void DragOver(const QPoint& point);
    virtual void DragLeave(const QPoint& point);
    virtual bool DragScroll(const QPoint& point);
    virtual void DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload);
    // Moves one row, its cells whole, to before the row at `to` (below 0: to the end); unselected.
    virtual bool MoveRowTexts(int from, int to);
    // Moves the row object at the index before the object `before` (to the end for null or one not in
    // the list); nothing for an index outside the list or a null object.
    virtual int MoveRowObject(int from, CRowObject* before);

    LRESULT OnDragOverPoint(LPARAM packedPoint);
    LRESULT OnDragLeave();
    // 1 only when the control scrolled.
    LRESULT OnDragAutoScroll(LPARAM packedPoint);

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // Set by the owning window.
    RowObjectList* rowList = nullptr;
    int32_t dragEnabled = 1;
    int32_t dropEnabled = 1;
    int32_t reorder = 1;

  protected:
    // As InsertColumns with the titles given as texts.
    bool InsertColumnTitles(const QStringList& titles, const QList<int>& widths);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The width the column's title needs: its text at the header's font, with the header's margins.
    int TitleWidth(int column) const;
    QWidget* WindowAtPoint(const QPoint& point) const;
    bool IsSelf(const QWidget* window) const;
    void DrawInsertionMark();
    // Scrolls one row down (1) or up (-1); true when the view moved.
    bool ScrollOneRow(int step);

    CDragFocusRect feedback_;
    CInsertionMark insertionMark_;
    bool dragging_ = false;
    bool markFlag_ = false;
    bool feedbackHidden_ = false;
    QPoint insertionMarkPoint_;
    QPoint lastDragPoint_;
    QPoint pressPoint_;
    int pressedRow_ = -1;
    bool deferredClick_ = false;
    int draggedIndex_ = -1;
    int32_t columnCount_ = 0;
};
