/*
 * Paints list box items through item delegates and passes reordering, sort flips and drags on to
 * the page behind the list. The delegates ask their list for item height, bitmap or bold flag
 * while painting, so nothing drawn is stored in them. In the order-by and column lists the item
 * data is the key by which the page knows the entry. After a move both lists hand the page their
 * keys in the new order through ReloadKeyOrder.
 */
#include "controls/OwnerDrawnListBoxes.h"

#include "browser/common/DataSourceDragList.h"
#include "controls/resources/ControlIds.h"
#include "shell/services/BuilderServices.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int kBitmapLeft = 5;
constexpr int kTextGap = 10;
// Counted into the item heights as well as the text position, so that the shifted text still fits
// its item.
constexpr int kTextTop = 2;
// A click this far from the left edge, exclusive, flips a sort direction.
constexpr int kArrowZone = 20;
// The page's sort directions; a direction of 0 means there is nothing to flip.
constexpr int kAscending = 1;
constexpr int kDescending = 2;
constexpr int kBoldMinItemHeight = 10;
// The gap left after each text column.
constexpr int kColumnGap = 8;
constexpr int kBoldFontPixels = 11;

// A list box item spans the list's width, whatever its text needs.
QStyleOptionViewItem FullWidth(const QStyleOptionViewItem& option, const QAbstractItemView* list) {
    // The right edge of a QRect is inclusive, hence the - 1: in a viewport 200 wide an item ending
    // at 119 is stretched to 199. An item already reaching further keeps its edge.
    QStyleOptionViewItem full = option;
    full.rect.setRight(std::max(option.rect.right(), list->viewport()->width() - 1));
    return full;
}

// Fills the item with the highlight when selected and sets the pen for its text.
void PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

void PaintFocus(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* list) {
    // A disabled list shows no focus frame.
    if (!(option.state & QStyle::State_HasFocus) || !list->isEnabled()) return;
    painter->save();
    QPen pen(option.palette.color(QPalette::Text));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    // An outline drawn with a thin pen falls one pixel outside the rectangle at the right and
    // bottom, so it is shrunk to stay within the item.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

class BitmapItemDelegate : public QStyledItemDelegate {
  public:
    // The list is also the delegate's parent, so it outlives the delegate and the plain pointer
    // stays valid.
    explicit BitmapItemDelegate(CBitmapListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& itemOption,
               const QModelIndex& index) const override {
        // Bitmap and text are looked up by row, so a row past the end is not painted.
        if (index.row() >= list_->count()) return;
        const QStyleOptionViewItem option = FullWidth(itemOption, list_);
        painter->save();
        painter->setClipRect(option.rect);
        PaintItemBackground(painter, option);
        const QPixmap bitmap = CBitmapListBox::TransparentBitmap(list_->ItemBitmap(index.row()));
        // A bitmap 16 wide is drawn from 5 and the text starts at 26, both from the item's left
        // edge. A null bitmap has width 0, which puts the text at 10.
        const int textLeft = option.rect.left() + bitmap.width() + kTextGap;
        const QRect textRect(textLeft, option.rect.top() + kTextTop, option.rect.right() - textLeft,
                             option.rect.height() - kTextTop);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        if (!bitmap.isNull())
            painter->drawPixmap(option.rect.left() + kBitmapLeft, option.rect.top(), bitmap);
        // Drops the clip and the text pen before the focus frame is drawn.
        painter->restore();
        PaintFocus(painter, option, list_);
    }
    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override {
        return {list_->viewport()->width(), list_->ItemHeight()};
    }

  private:
    CBitmapListBox* list_;
};

class BoldItemDelegate : public QStyledItemDelegate {
  public:
    explicit BoldItemDelegate(CBoldItemListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& itemOption,
               const QModelIndex& index) const override {
        if (index.row() >= list_->count()) return;
        const QStyleOptionViewItem option = FullWidth(itemOption, list_);
        painter->save();
        PaintItemBackground(painter, option);
        // Any item data other than 0 means bold. The font lasts until the restore at the end of
        // the item.
        if (list_->ItemData(index.row()) != 0) painter->setFont(list_->BoldFont());
        const QList<int>& tabs = CBoldItemListBox::TabPositions();
        const QStringList pieces = index.data().toString().split('\t');
        // Pieces beyond the last tab position are not drawn.
        for (int piece = 0; piece < tabs.size() && piece < pieces.size(); ++piece) {
            const int left = option.rect.left() + tabs[piece];
            // With tabs at 0 and 183 the first column ends at 175, which leaves the gap before the
            // second; the last column runs to the item's edge.
            const int right = piece + 1 < tabs.size() ? option.rect.left() + tabs[piece + 1] - kColumnGap
                                                      : option.rect.right();
            // In an item narrower than the second tab position the width would be negative, so it
            // is held at 0.
            const QRect textRect(left, option.rect.top() + kTextTop, std::max(right - left, 0),
                                 option.rect.height() - kTextTop);
            // Each piece has its own clip, so a long first text is cut off instead of running into
            // the next column.
            painter->save();
            painter->setClipRect(textRect);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, pieces[piece]);
            painter->restore();
        }
        painter->restore();
        PaintFocus(painter, option, list_);
    }
    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override {
        return {list_->viewport()->width(), list_->ItemHeight()};
    }

  private:
    CBoldItemListBox* list_;
};

// After a move the page takes the new order of the keys; its count is the answer (0 without a page).
int ReloadKeyOrder(IBuilderListPage* page, bool moved, int answer, const QList<uint32_t>& keys) {
    // Without a move the page's order still holds and it is not reloaded.
    if (!moved) return answer;
    return page != nullptr ? page->LoadKeyOrder(keys) : 0;
}

}  // namespace

// ---- CBitmapListBox ----

CBitmapListBox::CBitmapListBox(QWidget* parent) : CDragandDropListBox(parent) {
    setItemDelegate(new BitmapItemDelegate(this));
}

void CBitmapListBox::SetMinItemHeight(int height) {
    minItemHeight_ = height;
}

int CBitmapListBox::ItemHeight() const {
    // With a font 13 high the text needs 15, and a minimum of 16 raises that to 16; a larger font
    // outgrows the minimum.
    return std::max(kTextTop + fontMetrics().height(), minItemHeight_);
}

QPixmap CBitmapListBox::ItemBitmap(int index) const {
    // The low 16 bits of the item data are the bitmap's id, and 0 there means the item has no
    // bitmap.
    const uint32_t id = ItemData(index) & 0xFFFF;
    return id != 0 ? LoadItemBitmap(id) : QPixmap();
}

QPixmap CBitmapListBox::TransparentBitmap(const QPixmap& bitmap) {
    if (bitmap.isNull()) return bitmap;
    QPixmap transparent = bitmap;
    // Every exactly white pixel becomes transparent, so the highlight of a selected item shows
    // through, also where white lies inside the picture.
    transparent.setMask(bitmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return transparent;
}

// ---- COrderbyListBox ----

COrderbyListBox::COrderbyListBox(QWidget* parent) : CBitmapListBox(parent) {
    SetWideDragFeedback(false);
    minItemHeight_ = 16;
}

QPixmap COrderbyListBox::ItemBitmap(int index) const {
    // Without a page, and for any direction other than descending, the ascending bitmap is shown.
    const bool descending = page_ != nullptr && page_->GetSortDirection(ItemData(index)) == kDescending;
    return LoadItemBitmap(descending ? ControlIds::IDB_SORT_DESCENDING : ControlIds::IDB_SORT_ASCENDING);
}

void COrderbyListBox::OnLButtonDownFlipping(Qt::KeyboardModifiers keys, const QPoint& point) {
    // When the parents answer 0 the click is dropped altogether: it does not reach OnLButtonDown
    // either.
    if (SendToParents(this, WM_QUERY_EDITABLE, 0, 0) == 0) return;
    // Both bounds are exclusive, so x from 1 to 19 counts.
    if (count() > 0 && point.x() > 0 && point.x() < kArrowZone && page_ != nullptr) {
        const int index = ItemFromPoint(point);
        // A click beside the items gives a negative index; direction then stays 0 and nothing is
        // flipped.
        const uint32_t key = index >= 0 ? ItemData(index) : 0;
        const int32_t direction = index >= 0 ? page_->GetSortDirection(key) : 0;
        // The document is reported as modified only when the page accepts the new direction. The
        // repaint is needed because the bitmap follows the page's direction and no item data has
        // changed.
        if (direction != 0 &&
            page_->SetSortDirection(key, direction == kDescending ? kAscending : kDescending)) {
            SendToParents(this, WM_DOC_MODIFIED, 0, 0);
            viewport()->update();
        }
    }
    // A click that flipped the direction goes on as an ordinary click too.
    OnLButtonDown(keys, point);
}

void COrderbyListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDownFlipping(event->modifiers(), event->position().toPoint());
    } else {
        CBitmapListBox::mousePressEvent(event);
    }
}

int COrderbyListBox::MoveSelectionTo(int index) {
    bool moved = false;
    const int answer = MoveSelectedItemsOnly(index, &moved);
    // The keys are read after the move, so they are already in the new order.
    return ReloadKeyOrder(page_, moved, answer, AllItemData());
}

// ---- CColsListBox ----

CColsListBox::CColsListBox(QWidget* parent) : CDragandDropListBox(parent) {
    SetWideDragFeedback(false);
}

int CColsListBox::MoveSelectionTo(int index) {
    bool moved = false;
    const int answer = MoveSelectedItemsOnly(index, &moved);
    return ReloadKeyOrder(page_, moved, answer, AllItemData());
}

std::unique_ptr<CDataSourceDragList> CColsListBox::MakeDragPayload(const QPoint& screenPoint, bool /*ctrl*/) {
    const QList<int> selected = SelectedIndexes();
    // The page decides whether its columns may leave the list at all.
    if (page_ == nullptr || !page_->DragsColumnsOut() || selected.isEmpty()) return nullptr;
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    payload->SetDataSource(page_->GetDataSource());
    // The payload's one table is described by the first selected column, and the copies below are
    // all added under it.
    const CColumnInfo* first = page_->FindColumn(ItemData(selected.first()));
    CTableInfo table;
    if (first != nullptr) {
        table.SetName(first->GetTableName());
        table.SetOwner(first->GetQualifier());
    }
    for (int index : selected) {
        const CColumnInfo* column = page_->FindColumn(ItemData(index));
        // A key the page has no column for is left out, and the rest still travel.
        if (column == nullptr) continue;
        // A fresh copy for each column, holding just the fields set below.
        CColumnInfo copy;
        copy.SetName(column->GetName());
        copy.SetTableName(column->GetTableName());
        copy.SetQualifier(column->GetQualifier());
        copy.SetLength(column->GetLength());
        copy.SetTypeCode(column->GetTypeCode());
        copy.SetPrimaryKey(column->IsPrimaryKey());
        payload->AddColumn(&table, &copy, false);
    }
    return payload;
}

// ---- CBoldItemListBox ----

CBoldItemListBox::CBoldItemListBox(QWidget* parent) : CDragandDropListBox(parent) {
    // Starts from the list's font at construction and replaces family, size and weight.
    boldFont_ = font();
    boldFont_.setFamily(QStringLiteral("MS Sans Serif"));
    boldFont_.setPixelSize(kBoldFontPixels);
    boldFont_.setBold(true);
    setItemDelegate(new BoldItemDelegate(this));
}

int CBoldItemListBox::ItemHeight() const {
    // Bold and plain items share one height, so the taller of the two fonts counts.
    const int textHeight = std::max(fontMetrics().height(), QFontMetrics(boldFont_).height());
    return std::max(kTextTop + textHeight, kBoldMinItemHeight);
}

const QList<int>& CBoldItemListBox::TabPositions() {
    // Pixel offsets from the item's left edge, in ascending order because each column ends where
    // the next begins.
    static const QList<int> positions{0, 183};
    return positions;
}
