/*
 * Draws the cells of the action tree and shows a tip with the whole text where a cell had to cut
 * it. Painting starts from the row's background without text or focus frame, then branches by
 * column: an image with a label, a row of attribute icons, a data-source icon with a name, or
 * plain text. The tip handler and the painters share the label layout and the text-shortening
 * function, so a tip appears for the same texts that are drawn cut. Nothing is kept between calls;
 * all input comes from the style option, the model index and the action item behind the row.
 */
#include "actions/ActionTreeDelegate.h"

#include "actions/ActionImages.h"
#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "controls/TextElision.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

using namespace ActionImageIds;

constexpr int kSlotWidth = kSmallIconSize;
// The label stops this far before the next column; "..." starts this far before that edge.
constexpr int kLabelClipMargin = 6;
constexpr int kEllipsisOffset = 8;
// Room between the node image and its label.
constexpr int kLabelGap = 3;
// The data-source name starts this far right of the cell's left edge, after the icon.
constexpr int kDataSourceTextOffset = 17;
const QString kEllipsis = QStringLiteral("...");

// Attribute bit and icon of each slot of the Attributes column, left to right.
constexpr struct {
    // Tested as a mask, so a value of 5 shows the first and third icons; the second slot stays as
    // a gap.
    int bit;
    ResourceId icon;
} kAttributeSlots[] = {{1, IDB_RESULTS_HTML}, {2, IDB_NO_RESULTS_HTML}, {4, IDB_ERROR_HTML}, {8, IDB_PUSH}};

const QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

// The bottom of the client area of the view the cell belongs to; the cell's own bottom without a view.
int ClientBottom(const QStyleOptionViewItem& option) {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // QRect's bottom is its last pixel row, so adding one gives the edge just past the cell,
    // matching the meaning of the viewport height.
    return view != nullptr ? view->viewport()->height() : option.rect.bottom() + 1;
}

QColor TextColour(const QStyleOptionViewItem& option) {
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    return option.palette.color(
        group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
}

// The row's background in the cell, without text, icon or focus frame.
void PaintBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    // A copy stripped of its content makes the style draw just the panel and selection. The focus
    // state goes too, because PaintLabel draws its own frame around the label alone.
    QStyleOptionViewItem background = option;
    background.text.clear();
    background.icon = QIcon();
    background.state &= ~QStyle::State_HasFocus;
    StyleOf(option)->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
}

void PaintText(QPainter* painter, const QStyleOptionViewItem& option, const QRect& area,
               const QString& text) {
    painter->setPen(TextColour(option));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// The action item of the cell's row, kept in its first cell.
const CActionItem* ItemOfRow(const QModelIndex& index) {
    const QModelIndex first = index.siblingAtColumn(CActionTreeCtrl::kActionColumn);
    // The pointer is stored as an integer; a row without that data yields 0 and so null, which the
    // caller has to check.
    return reinterpret_cast<const CActionItem*>(first.data(CActionTreeCtrl::kItemRole).value<quintptr>());
}

// Centres vertically: a height of 16 in a cell 20 high starts 2 below the cell's top.
QRect IconRect(const QRect& cell, int left, int height) {
    return QRect(left, cell.top() + (cell.height() - height) / 2, kSmallIconSize, height);
}

}  // namespace

QString FirstLine(const QString& text) {
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    return lineFeed < 0 ? text : text.left(lineFeed);
}

QString FitTextWithEllipsis(const QString& text, const QFontMetrics& metrics, int width) {
    // Text may exceed the width by three tenths before it is shortened: a width of 50 allows 65.
    // The painter's clip cuts what runs past the cell.
    const int allowance = width + width * 3 / 10;
    const auto fitsWhole = [&](const QString& prefix) { return metrics.horizontalAdvance(prefix) <= allowance; };
    // The whole text is tried first without the dots, so they take no room from a text that fits.
    // Returning it unchanged matters, as IsCutOff detects a cut by comparing the result with its
    // input.
    if (LongestFittingPrefix(text, text.size(), fitsWhole).size() == text.size()) return text;
    const auto fitsCut = [&](const QString& prefix) {
        return metrics.horizontalAdvance(prefix + kEllipsis) <= allowance;
    };
    return LongestFittingPrefix(text, text.size(), fitsCut) + kEllipsis;
}

// An icon may run over the cell's right edge, where the clip trims it, as long as its left edge is
// inside. At the bottom it must fit completely or it is left out.
bool IconFits(const QRect& cell, int slot, int iconTop, int clientBottom) {
    const int left = cell.left() + slot * kSlotWidth;
    return left <= cell.right() && iconTop + kSmallIconSize <= clientBottom;
}

void CActionTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    PaintBackground(painter, cell);
    // The label sets its own clip, and its focus frame is drawn outside that clip, so this column
    // leaves before the cell-wide one below.
    if (index.column() == CActionTreeCtrl::kActionColumn) {
        PaintLabel(painter, cell, index);
        return;
    }
    painter->save();
    painter->setClipRect(option.rect);
    switch (index.column()) {
        case CActionTreeCtrl::kAttributesColumn:
            PaintAttributes(painter, cell, index.data().toInt());
            break;
        case CActionTreeCtrl::kDataSourceColumn:
            PaintDataSource(painter, cell, index);
            break;
        default:
            PaintText(painter, cell, cell.rect,
                      FitTextWithEllipsis(index.data().toString(), cell.fontMetrics, cell.rect.width()));
            break;
    }
    painter->restore();
}

// With an icon 16 wide in a cell from 0 to 199 and further columns, the text starts at 1 + 16 + 3
// = 20 and the clip edge is 200 - 6 = 194. A label 174 wide still fits; one of 175 does not.
CActionTreeDelegate::LabelLayout CActionTreeDelegate::LayOutLabel(const QStyleOptionViewItem& option,
                                                                  const QModelIndex& index,
                                                                  const QString& label) {
    const QRect& cell = option.rect;
    const QRect imageRect = IconRect(cell, cell.left() + 1, kNodeImageSize.height());
    LabelLayout layout;
    layout.textLeft = imageRect.right() + 1 + kLabelGap;
    // With more columns the label stops short of the next one, and a label cut there ends in "...".
    const bool moreColumns = index.model()->columnCount(index.parent()) > 1;
    layout.clipRight = moreColumns ? cell.right() + 1 - kLabelClipMargin : cell.right() + 1;
    layout.textWidth = option.fontMetrics.horizontalAdvance(label);
    layout.fits = layout.textLeft + layout.textWidth <= layout.clipRight;
    return layout;
}

bool CActionTreeDelegate::IsCutOff(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString text = index.data().toString();
    switch (index.column()) {
        case CActionTreeCtrl::kActionColumn: {
            const QString label = FirstLine(text);
            // A label with further lines counts as cut even when its first line fits, since the
            // others are never drawn.
            return label != text || !LayOutLabel(option, index, label).fits;
        }
        case CActionTreeCtrl::kDataSourceColumn:
        case CActionTreeCtrl::kCommentsColumn:
            return FitTextWithEllipsis(text, option.fontMetrics, option.rect.width()) != text;
        default:
            return false;
    }
}

bool CActionTreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // A label or comment drawn cut off shows its whole text in a tip, as the tree's own tip window did.
    if (event->type() == QEvent::ToolTip && index.isValid() && IsCutOff(option, index)) {
        // The rectangle is in viewport coordinates and makes Qt hide the tip once the mouse leaves
        // this cell.
        QToolTip::showText(event->globalPos(), index.data().toString(), view->viewport(), option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CActionTreeDelegate::PaintLabel(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const QRect& cell = option.rect;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QVariant image =
        index.data(selected ? CActionTreeCtrl::kSelectedImageRole : CActionTreeCtrl::kImageRole);
    const QRect imageRect = IconRect(cell, cell.left() + 1, kNodeImageSize.height());
    // A node with no image set gets image 0.
    painter->drawPixmap(imageRect.topLeft(), NodeImage(image.isValid() ? image.toInt() : 0));

    const QString label = FirstLine(index.data().toString());
    // The names bind by position, so they must follow the order in which LabelLayout declares its
    // fields.
    const auto [textLeft, textWidth, clipRight, fits] = LayOutLabel(option, index, label);
    // For a clip edge of 194 a cut label ends at 186, possibly in the middle of a character, and
    // the dots begin there.
    const int visibleRight = fits ? textLeft + textWidth : clipRight - kEllipsisOffset;
    painter->save();
    painter->setClipRect(QRect(QPoint(cell.left(), cell.top()), QPoint(visibleRight - 1, cell.bottom())));
    PaintText(painter, option, QRect(textLeft, cell.top(), textWidth + 1, cell.height()), label);
    painter->restore();
    // Drawn after the restore, because the label's clip ends exactly where the dots start.
    if (!fits) {
        const int ellipsisWidth = option.fontMetrics.horizontalAdvance(kEllipsis);
        PaintText(painter, option, QRect(visibleRight, cell.top(), ellipsisWidth + 1, cell.height()),
                  kEllipsis);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        // The frame reaches 2 pixels past the text on both sides but follows the clip edge for a
        // long label: with text from 20 and an edge of 194 it spans 18 to 196.
        focus.rect =
            QRect(textLeft - 2, cell.top(), std::min(textWidth, clipRight - textLeft) + 4, cell.height());
        StyleOf(option)->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
}

void CActionTreeDelegate::PaintAttributes(QPainter* painter, const QStyleOptionViewItem& option,
                                          int bits) const {
    const QRect& cell = option.rect;
    const int clientBottom = ClientBottom(option);
    for (int slot = 0; slot < int(std::size(kAttributeSlots)); ++slot) {
        if ((bits & kAttributeSlots[slot].bit) == 0) continue;
        const QRect icon = IconRect(cell, cell.left() + slot * kSlotWidth, kSmallIconSize);
        if (!IconFits(cell, slot, icon.top(), clientBottom)) continue;
        painter->drawPixmap(icon.topLeft(), ActionIcon(kAttributeSlots[slot].icon));
    }
}

void CActionTreeDelegate::PaintDataSource(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const QRect& cell = option.rect;
    const CActionItem* item = ItemOfRow(index);
    const QRect icon = IconRect(cell, cell.left(), kSmallIconSize);
    // A missing item or an icon that does not fit leaves out the icon only; the name is still
    // drawn at the same offset.
    if (item != nullptr && item->UsesDataSource() && IconFits(cell, 0, icon.top(), ClientBottom(option))) {
        painter->drawPixmap(icon.topLeft(), ActionIcon(DataSourceIconId(item->GetDataSourceKind())));
    }
    const QRect textArea = cell.adjusted(kDataSourceTextOffset, 0, 0, 0);
    PaintText(painter, option, textArea,
              FitTextWithEllipsis(index.data().toString(), option.fontMetrics, cell.width()));
}
