#pragma once

#include <QStyledItemDelegate>

// Paints the Attributes column: one 16-pixel slot per attribute bit (Results, No Results and Error HTML,
// push), left to right, empty for a bit that is not set. The cell's text holds the bits in decimal.
class CAttributeIconsDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
