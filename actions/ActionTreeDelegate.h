#pragma once

#include <QStyledItemDelegate>

class QFontMetrics;

// Paints the cells of the action tree: the node image and the one-line label (column 0), the attribute
// icons (column 1), the data-source icon and name (column 2) and the comment (column 3).
class CActionTreeDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    struct LabelLayout {
        int textLeft = 0;
        int textWidth = 0;
        int clipRight = 0;
        bool fits = true;
    };
    // Where column 0 draws the label and whether it is cut at the next column.
    static LabelLayout LayOutLabel(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QString& label);
    // The cell shows less than its whole text.
    static bool IsCutOff(const QStyleOptionViewItem& option, const QModelIndex& index);

    void PaintLabel(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintAttributes(QPainter* painter, const QStyleOptionViewItem& option, int bits) const;
    void PaintDataSource(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const;
};

// The label of a node: its text up to the first line feed.
QString FirstLine(const QString& text);
// A text that is wider than the cell width plus three tenths of it loses characters from its end until it
// fits there with "..." appended.
QString FitTextWithEllipsis(const QString& text, const QFontMetrics& metrics, int width);
// Whether the icon of a slot (16 pixels each from the cell's left edge) shows: at least one column of it
// lies in the cell and all of it above the bottom of the tree's client area.
bool IconFits(const QRect& cell, int slot, int iconTop, int clientBottom);
