#pragma once

#include "controls/DragandDropListBox.h"

#include <QFont>
#include <QList>
#include <QPixmap>

class IBuilderListPage;

// A list box that draws a small bitmap before each item's text: the low 16 bits of the item data name the
// bitmap (0: none), whose white pixels are transparent.
class CBitmapListBox : public CDragandDropListBox {
  public:
    explicit CBitmapListBox(QWidget* parent = nullptr);
    void SetMinItemHeight(int height);
    // The item height: room for a line of the list's font below the text's top offset, at least the minimum.
    int ItemHeight() const;
    // The bitmap drawn for the item; null for none.
    virtual QPixmap ItemBitmap(int index) const;
    // The bitmap with its white pixels transparent.
    static QPixmap TransparentBitmap(const QPixmap& bitmap);

  protected:
    int minItemHeight_ = 16;
};

// The sort columns of a builder's Records page: each item shows its column's direction as an arrow, which
// a click near the left edge flips. Reordering tells the page its new key order.
class COrderbyListBox : public CBitmapListBox {
  public:
    explicit COrderbyListBox(QWidget* parent = nullptr);
    void SetPage(IBuilderListPage* page) { page_ = page; }
    QPixmap ItemBitmap(int index) const override;
    int MoveSelectionTo(int index) override;
    void OnLButtonDownFlipping(Qt::KeyboardModifiers keys, const QPoint& point);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    IBuilderListPage* page_ = nullptr;
};

// The column list of a builder page: items are reordered by dragging and, on the Records page, dragged
// out as columns.
class CColsListBox : public CDragandDropListBox {
  public:
    explicit CColsListBox(QWidget* parent = nullptr);
    void SetPage(IBuilderListPage* page) { page_ = page; }
    int MoveSelectionTo(int index) override;
    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;

  private:
    IBuilderListPage* page_ = nullptr;
};

// Two tab-separated text columns (the second 183 pixels in); items whose data is not 0 are bold.
class CBoldItemListBox : public CDragandDropListBox {
  public:
    explicit CBoldItemListBox(QWidget* parent = nullptr);
    int ItemHeight() const;
    const QFont& BoldFont() const { return boldFont_; }
    // Where the text columns start, from the item's left edge.
    static const QList<int>& TabPositions();

  private:
    QFont boldFont_;
};
