/*
 * Draws a cell holding a decimal bit set as small lettered squares. The style paints the empty
 * cell first, then each set bit adds its square in a slot of fixed position.
 */
#include "actions/AttributeIconsDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kSlotWidth = 16;
constexpr int kIconSize = 14;

// The array index is the slot. A value of 5 paints R in slot 0 and E in slot 2, leaving slot 1
// blank.
const struct {
    int bit;
    const char* letter;
    QRgb colour;
} kSlots[] = {{1, "R", 0x2e7d32}, {2, "N", 0xef6c00}, {4, "E", 0xc62828}, {8, "P", 0x1565c0}};

}  // namespace

void CAttributeIconsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without this the style would also draw the number itself.
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter);

    const int bits = index.data().toInt();
    painter->save();
    QFont font = painter->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter->setFont(font);
    for (int slot = 0; slot < 4; ++slot) {
        if ((bits & kSlots[slot].bit) == 0) continue;
        // In a cell starting at x 100, slot 2 begins at 100 + 2 * 16 + 1 = 133.
        const QRect icon(option.rect.left() + slot * kSlotWidth + 1, option.rect.center().y() - kIconSize / 2,
                         kIconSize, kIconSize);
        if (icon.left() >= option.rect.right()) break;  // only slots that show at least one column
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor::fromRgb(kSlots[slot].colour));
        painter->drawRoundedRect(icon, 3, 3);
        painter->setPen(Qt::white);
        painter->drawText(icon, Qt::AlignCenter, kSlots[slot].letter);
    }
    painter->restore();
}
