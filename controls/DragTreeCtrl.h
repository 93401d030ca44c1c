#pragma once

#include "platform/WindowMessages.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <memory>

class QLabel;

// What a drag tree's default drop hands to another window: the labels of the dragged items, taken when
// the drop happens, so a later drag never changes what an earlier drop carried. It lives until the drop's
// handlers have returned.
class CTreeItemsPayload {
  public:
    explicit CTreeItemsPayload(const QStringList& labels) : labels_(labels) {}
    const QStringList& Labels() const { return labels_; }

  private:
    const QStringList labels_;
};

// A multi-column tree whose items can be selected several at a time (a caret row and an anchor row) and
// dragged. While dragging it tells the windows under the pointer; what a drop does is left to subclasses.
class CDragTreeCtrl : public QTreeWidget {
  public:
    explicit CDragTreeCtrl(QWidget* parent = nullptr);
    ~CDragTreeCtrl() override;

    // Rows count the visible items from the top, from 0.
    int32_t RowCount() const;
    int32_t RowOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemAtRow(int32_t row) const;
    int32_t CaretRow() const;
    int32_t AnchorRow() const { return anchorRow_; }
    void SetAnchorRow(int32_t row) { anchorRow_ = row; }
    QList<QTreeWidgetItem*> SelectedItemsInOrder() const;
    // The rectangle of an item's first cell from its icon on, in viewport coordinates.
    QRect CellRect(QTreeWidgetItem* item) const { return visualRect(indexFromItem(item, 0)); }

    void ClearSelection();
    void ExpandSubtree(QTreeWidgetItem* node, bool expand);
    void SelectDropTarget(QTreeWidgetItem* item);
    QTreeWidgetItem* DropTarget() const { return dropTarget_; }
    // Makes the item the caret and the only selected item.
    void SelectOnly(QTreeWidgetItem* item);

    // One-row keyboard steps (Up and Down); Ctrl is ignored.
    void SelectPreviousRow(int32_t caretRow, bool shift, bool ctrl);
    void SelectNextRow(int32_t caretRow, bool shift, bool ctrl);

    // The mouse protocol, with points in viewport coordinates.
    virtual void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point);
    virtual void OnMouseMove(Qt::KeyboardModifiers keys, const QPoint& point);
    virtual void OnLButtonUp(Qt::KeyboardModifiers keys, const QPoint& point);
    // The toolkit's own handling of a right press.
    virtual void OnRButtonDown(Qt::KeyboardModifiers keys, const QPoint& point);
    virtual void OnRButtonUp(const QPoint& point);
    bool OnBeginDrag();
    void CancelDrag();

    bool IsDragging() const { return dragging_; }
    QTreeWidgetItem* DragCandidate() const { return dragCandidate_; }
    bool PressChangedSelection() const { return pressChangedSelection_; }
    bool InKeyDown() const { return inKeyDown_; }

    int32_t moveDropAllowed = 1;
    int32_t dragEnabled = 1;

  protected:
    virtual void DragOver(const QPoint& point);
    virtual void DragLeave(const QPoint& point);
    virtual bool DragScroll(const QPoint& point);
    virtual void DropOnWindow(QWidget* window, std::unique_ptr<CTreeItemsPayload> payload);
    virtual void MoveDrop(const QPoint& point);
    virtual void CopyDrop(const QPoint& screenPoint);

    // Whether a press at the point may drag the item: on its label, or a little left of its icon.
    bool InDragArea(QTreeWidgetItem* item, const QPoint& point) const;
    // A drag by another button starts from this item once the mouse moves.
    void SetDragCandidate(QTreeWidgetItem* item) { dragCandidate_ = item; }
    // The top-level window under a viewport point, null over none.
    QWidget* WindowAtPoint(const QPoint& point) const;
    static LPARAM PackPoint(const QPoint& screenPoint);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void StepToRow(int32_t caretRow, int32_t newRow, bool shift);
    void PassPressToBase(Qt::KeyboardModifiers keys, const QPoint& point);
    void MoveDragImage();
    void EndDragImage();

    QPoint dragImageOffset_{12, 60};
    QPoint lastDragPoint_;
    QLabel* dragImage_ = nullptr;
    bool dragging_ = false;
    QTreeWidgetItem* dragCandidate_ = nullptr;
    QTreeWidgetItem* dropTarget_ = nullptr;
    bool pressChangedSelection_ = true;
    bool deferredClick_ = false;
    bool inKeyDown_ = false;
    int32_t anchorRow_ = -1;
};
