/*
 * Draws and measures list items in the font and text colour of the record behind each one. A
 * delegate passes Qt's paint and size requests on to the list by row number, and the list gets
 * from the row to its record through the pointer kept in the item's user data. The list does not
 * own the records, so each must stay alive as long as its item.
 */
#include "controls/ColorListBox.h"

#include "controls/ColorRef.h"
#include "shell/SyntaxColorInfo.h"

#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

constexpr int kTextTopOffset = 2;

class ColorListDelegate : public QStyledItemDelegate {
  public:
    explicit ColorListDelegate(CColorListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        list_->DrawItem(*painter, option, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->MeasureItem(index.row()));
    }

  private:
    CColorListBox* list_;
};

}  // namespace

CColorListBox::CColorListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new ColorListDelegate(this));
}

int CColorListBox::AddCategory(const CSyntaxColorInfo* info) {
    auto* item = new QListWidgetItem(info->name, this);
    // Stored as a quintptr, the type ItemInfo has to read back. The info must not be null, since
    // its name has already been read above.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(info)));
    return row(item);
}

const CSyntaxColorInfo* CColorListBox::ItemInfo(int index) const {
    const QListWidgetItem* entry = item(index);
    if (!entry) return nullptr;
    return reinterpret_cast<const CSyntaxColorInfo*>(entry->data(Qt::UserRole).value<quintptr>());
}

void CColorListBox::DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index) const {
    const CSyntaxColorInfo* info = ItemInfo(index);
    if (!info) return;
    const QRect& rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter.save();
    painter.setFont(info->font);
    painter.fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(selected ? palette().color(QPalette::HighlightedText) : ColorFromRef(info->textColor));
    painter.setClipRect(rect);
    painter.drawText(rect.adjusted(0, kTextTopOffset, 0, 0),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, item(index)->text());
    painter.restore();
    // Drawn after the restore, so that neither the text pen nor the clip applies to the focus
    // frame.
    if (isEnabled() && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

int CColorListBox::MeasureItem(int index) const {
    const CSyntaxColorInfo* info = ItemInfo(index);
    const QFontMetrics metrics = info ? QFontMetrics(info->font) : fontMetrics();
    // A font height of 14 needs 2 + 14 + 2 = 18 and is raised to the default minimum of 19; a
    // height of 16 gives 20.
    return std::max(kTextTopOffset + metrics.height() + kTextTopOffset, int(minimumItemHeight));
}
