#pragma once

#include <QListWidget>
#include <cstdint>

struct CSyntaxColorInfo;
class QPainter;
class QStyleOptionViewItem;

// The list of text-colouring categories: each item is drawn in its category's font and text colour. The
// items refer to records of the owning page, which outlive the list.
class CColorListBox : public QListWidget {
  public:
    explicit CColorListBox(QWidget* parent = nullptr);

    // Appends an item showing the category's name; answers its index.
    int AddCategory(const CSyntaxColorInfo* info);
    // The category of an item; null for an index out of range.
    const CSyntaxColorInfo* ItemInfo(int index) const;

    void DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index) const;
    // The item's height: a line of its category's font (of the list's font for no item) with room above
    // and below, at least the minimum.
    int MeasureItem(int index = -1) const;

    int32_t minimumItemHeight = 19;
};
