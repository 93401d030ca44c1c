#pragma once

#include "controls/DragProtocol.h"
#include "controls/RowObject.h"
#include "platform/CommandTarget.h"

#include <QListWidget>
#include <QString>
#include <cstdint>
#include <memory>

class CDSPref;
class QMenu;
class CDataSourceDragList;

// The list box under the column and action lists. Item i shows row object i of the list its window keeps
// (when it sets one). Items are dragged out to other windows (WM_COLUMNS_DROP), reordered by dragging
// inside the list, dropped on the list itself with Ctrl, and deleted with confirmation. While something is
// dragged over it the list shows an insertion mark and scrolls one item near its edges. Before any change
// it asks WM_QUERY_EDITABLE up its parents.
class CDragandDropListBox : public QListWidget, public IMessageHandler, public CommandTarget {
  public:
    explicit CDragandDropListBox(QWidget* parent = nullptr);
    ~CDragandDropListBox() override;

    // Feedback over the main window (the default) or over the parent only; returns the setting.
    bool SetWideDragFeedback(bool wide);
    int AddItem(const QString& text, uint32_t data);
    // An index below 0 or at or beyond the count appends.
    int InsertItem(int index, const QString& text, uint32_t data);
    bool DeleteItemByData(uint32_t data);
    uint32_t ItemData(int index) const;
    // Points in viewport coordinates; -1 over no item.
    int ItemFromPoint(const QPoint& point) const;
    int ItemFromScreenPoint(const QPoint& screenPoint) const;
    // The item containing the point and its rectangle clipped to the viewport; the item count for a point
    // inside the viewport below the last item; -1 otherwise.
    int ItemFromPointClipped(const QPoint& point, QRect* itemRect) const;
    // Moves one item, text and data, to before the item at `to` (to the end past the last index).
    void MoveItem(int from, int to);
    int TopIndex() const;
    void SetTopIndex(int index);
    // The black frame around the list on its parent while it has the focus.
    void DrawFocusFrame();
    void EraseFocusFrame();
    // Whether a payload's data source is the list's (which the first accepted drop sets); a different one
    // is refused with a message.
    bool CheckDropDataSource(const CDSPref* source);

    // The mouse protocol, with points in viewport coordinates.
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point);
    void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point);
    bool IsTracking() const { return tracking_; }
    bool IsDragging() const { return dragging_; }
    bool IsFeedbackDrawn() const { return feedback_.IsDrawn(); }
    bool IsInsertionMarkDrawn() const { return insertionMark_.IsDrawn(); }
    QRect InsertionMarkRect() const { return insertionMark_.Mark(); }
    int PressedIndex() const { return pressedIndex_; }

    virtual void DragOver(const QPoint& point);
    virtual void DragLeave(const QPoint& point);
    virtual bool DragScroll(const QPoint& point);
    virtual void OnInsertCommand(uint32_t commandId);
    virtual void ReloadItems(int topIndex);
    // Moves the selected items before the item at the index (past the end: to the end); returns the
    // number moved (the count when nothing moves).
    virtual int MoveSelectionTo(int index);
    virtual std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl);
    virtual void DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload);
    virtual QString GetRowText(CRowObject* row) const;
    virtual uint32_t GetRowData(CRowObject* row) const;
    // 0 when it ran, -1 when it refused. The text id 0 asks the default question.
    virtual int DeleteSelection(uint32_t confirmTextId);
    virtual LRESULT OnDragOverPoint(LPARAM packedPoint);
    virtual LRESULT OnDragLeave();
    virtual LRESULT OnDragAutoScroll(LPARAM packedPoint);

    // The context menu: the "GridList" popup with the insert entries the flags ask for.
    void BuildContextMenu(QMenu& menu);
    void OnMenuCommand(uint32_t commandId);

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // Set by the owning window.
    RowObjectList* rowList = nullptr;
    int32_t insertionMarkEnabled = 1;
    int32_t reorder = 1;
    int32_t focusFrame = 1;
    int32_t customColumnMenu = 0;
    int32_t metaTagMenu = 0;
    int32_t deleteEnabled = 1;
    QString dataSourceName;

  protected:
    bool IsSingleSelection() const { return selectionMode() == QAbstractItemView::SingleSelection; }
    bool IsEditable();
    QList<int> SelectedIndexes() const;
    void SelectItems(int first, int count);
    // The item count to which a target index past the list or below 0 is taken.
    int ClampTarget(int index) const;
    // For lists without row objects: moves the selected items before the index as MoveSelectionTo does
    // (nothing, answering 0, when read-only or empty; the count when the target is the pressed item) and
    // selects them; the answer is the number moved, and `moved` tells whether anything moved.
    int MoveSelectedItemsOnly(int index, bool* moved);
    QList<uint32_t> AllItemData() const;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QWidget* WindowAtPoint(const QPoint& point) const;
    void DrawInsertionMark(const QPoint& point);
    void ShowContextMenu(const QPoint& globalPoint);
    // Moves the selected items, and their row objects when there are rows, before the index.
    int MoveSelected(int index, RowObjectList* rows);
    bool CtrlHeld() const;

    QPoint lastDragPoint_;
    QPoint pressPoint_;
    int pressedIndex_ = -1;
    int draggedCount_ = 0;
    CDragFocusRect feedback_;
    CInsertionMark insertionMark_;
    bool feedbackSuppressed_ = false;
    bool tracking_ = false;
    bool dragging_ = false;
    bool selectionPending_ = false;
    Qt::KeyboardModifiers keyModifiers_ = Qt::NoModifier;
};
