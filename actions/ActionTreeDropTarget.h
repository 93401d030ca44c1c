#pragma once

#include "actions/ActionTreeCtrl.h"

#include <QPoint>
#include <QRect>

class QFrame;
class QTreeWidgetItem;

// Where actions pasted, dropped or inserted at a point of the action tree go, and the insertion mark that
// shows the place while actions are dragged over the tree or a palette tool is held over it.
class CActionTreeDropTarget {
  public:
    explicit CActionTreeDropTarget(CActionTreeCtrl& tree) : tree_(tree) {}

    // The container the point drops into; null when it places among the rows instead.
    QTreeWidgetItem* GetDropContainer(const QPoint& point) const;
    CActionTreeCtrl::RowPart WhereInRow(const QPoint& point) const;
    CActionTreeCtrl::DropPlace DropPlaceAt(const QPoint& point) const;
    // Where the insertion mark goes for a viewport point; empty when it is not drawn there.
    QRect InsertionMarkRect(const QPoint& point) const;

    // The mark at a viewport point, which becomes the point a drop menu's command uses.
    void ShowMarkAt(const QPoint& point);
    void EraseMark();
    bool IsMarkShown() const;
    const QPoint& MarkPoint() const { return markPoint_; }
    // Feedback for actions dragged over the tree, with screen points: the mark, and scrolling near the
    // viewport's top and bottom edges (the mark stays hidden while a step scrolled).
    void OnDragEnter(const QPoint& screenPoint);
    void OnDragScroll(const QPoint& screenPoint);
    void OnDragLeave();

  private:
    int IconExtent() const;
    void DrawMark();

    CActionTreeCtrl& tree_;
    // Owned by the tree's viewport.
    QFrame* mark_ = nullptr;
    bool markHidden_ = false;
    // The viewport point of the last mark or drop.
    QPoint markPoint_;
};
