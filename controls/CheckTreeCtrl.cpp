/*
 * Provides a tree whose items can carry a check box, an enabled flag and a caller's value. That
 * state lives in records owned by records_, and an item holds a raw pointer to its record plus the
 * index of its state image, both as data of column 0. The setters change the record and then
 * recompute the index, which the delegate uses to paint the picture in front of the cell. A left
 * click on the picture is acted on at mouse release, where OnClick toggles the check and notifies
 * the parent window and the tree.
 */
#include "controls/CheckTreeCtrl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Holds the record's address as a void pointer; the item does not own the record.
constexpr int kRecordRole = Qt::UserRole + 0x4B0;
// Holds an index into StateImages(), where 0 means that no picture is drawn.
constexpr int kStateImageRole = Qt::UserRole + 0x4B1;
constexpr int kStandardStateImages = 6;

// Draws the item's state image in front of the first cell while the tree shows its state images.
class StateImageDelegate : public QStyledItemDelegate {
  public:
    explicit StateImageDelegate(CCheckTreeCtrl* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Other columns, and the first one while the boxes are hidden, are painted as usual.
        if (!Reserves(index)) return QStyledItemDelegate::paint(painter, option, index);
        const int image = index.data(kStateImageRole).toInt();
        const auto& images = tree_->StateImages();
        if (image > 0 && image < static_cast<int>(images.size())) {
            const int top = option.rect.top() + (option.rect.height() - CCheckTreeCtrl::kStateImageSize) / 2;
            painter->drawPixmap(option.rect.left(), top, images[image]);
        }
        // The text and icon move right even when the index gives no picture, so cells with and
        // without a box stay aligned.
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + CCheckTreeCtrl::kStateImageSize);
        QStyledItemDelegate::paint(painter, rest, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (Reserves(index)) {
            size.rwidth() += CCheckTreeCtrl::kStateImageSize;
            // Keeps the row at least as tall as the picture, which paint centres vertically.
            size.setHeight(std::max(size.height(), CCheckTreeCtrl::kStateImageSize));
        }
        return size;
    }

  private:
    // paint and sizeHint share this test, so the width that is asked for matches the width that is
    // used.
    bool Reserves(const QModelIndex& index) const { return index.column() == 0 && tree_->CheckBoxesShown(); }

    CCheckTreeCtrl* tree_;
};

// The standard state images: none, unchecked, checked, disabled unchecked, disabled checked, no box.
std::vector<QPixmap> StandardStateImages(QWidget* widget) {
    std::vector<QPixmap> images;
    for (int image = 0; image < kStandardStateImages; ++image) {
        QPixmap pixmap(CCheckTreeCtrl::kStateImageSize, CCheckTreeCtrl::kStateImageSize);
        pixmap.fill(Qt::transparent);
        // The first and last images stay transparent. For 1 to 4, an even index is checked and an
        // index up to 2 is enabled, so 3 is the disabled unchecked box and 4 the disabled checked
        // one.
        if (image >= 1 && image <= 4) {
            QStyleOptionViewItem box;
            box.initFrom(widget);
            box.rect = QRect(1, 1, CCheckTreeCtrl::kStateImageSize - 2, CCheckTreeCtrl::kStateImageSize - 2);
            box.state = (image % 2 == 0 ? QStyle::State_On : QStyle::State_Off);
            if (image <= 2) box.state |= QStyle::State_Enabled;
            QPainter painter(&pixmap);
            widget->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &painter, widget);
        }
        images.push_back(pixmap);
    }
    return images;
}

// The pixmap of a resource icon at its own size; null when there is none.
QPixmap LoadBitmap(ResourceId id) {
    const QIcon icon = Resources::Instance().Icon(id);
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) return {};
    // Compares by area, so the biggest stored size wins.
    const QSize largest = *std::max_element(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    // A device pixel ratio of 1 keeps the result in the image's own pixels, which the strip
    // cutting in AddStateImages counts on.
    return icon.pixmap(largest, 1.0);
}

}  // namespace

CCheckTreeCtrl::CCheckTreeCtrl(uint32_t style, QWidget* parent) : CDragTreeCtrl(parent), style_(style) {
    const int32_t dragging = (style_ & kDragging) != 0 ? 1 : 0;
    dragEnabled = dragging;
    moveDropAllowed = dragging;
    // A view does not own its delegate; the tree passed to the constructor becomes its parent and
    // deletes it.
    setItemDelegate(new StateImageDelegate(this));
    // These fill the first slots, so strips added later start behind them.
    stateImages_ = StandardStateImages(this);
    stateImagesInstalled_ = true;
}

CCheckTreeCtrl::~CCheckTreeCtrl() = default;

QTreeWidgetItem* CCheckTreeCtrl::InsertItem(const CCheckTreeInsert& insert, bool withState) {
    auto record = std::make_unique<CCheckTreeCtrlData>();
    record->userData = insert.data;
    record->enabled = (style_ & kNewDisabled) == 0 ? 1 : 0;
    // Keeps the raw style bit, not 1; readers must test it for being non-zero, as ChangeFlag does.
    record->checked = static_cast<int32_t>(style_ & kNewChecked);
    record->hasBox = (style_ & kNewWithoutBox) == 0 ? 1 : 0;

    auto* item = new QTreeWidgetItem(QStringList{insert.text});
    item->setIcon(0, insert.icon);
    item->setData(0, kRecordRole, QVariant::fromValue(static_cast<void*>(record.get())));
    // Without this the item has no picture until a refresh computes one from its record.
    if (withState) {
        // An enabled unchecked box is 1, checked adds 1 and disabled adds 2, so a checked disabled
        // item gets 1 + 1 + 2 = 4. RefreshStateImage uses the same sum.
        const int32_t image = (style_ & kNewWithoutBox) != 0 ? kNoBoxImage
                                                             : 1 + ((style_ & kNewChecked) != 0 ? 1 : 0) +
                                                                   ((style_ & kNewDisabled) != 0 ? 2 : 0);
        item->setData(0, kStateImageRole, image);
    }
    // Moving the pointer leaves the record where it is on the heap, so the address stored in the
    // item stays valid even when the vector grows.
    records_.push_back(std::move(record));

    if (insert.parent != nullptr) {
        // A null "after" appends. An "after" that is not a child of this parent has index -1, so
        // the new item goes first.
        const int at = insert.after != nullptr ? insert.parent->indexOfChild(insert.after) + 1
                                               : insert.parent->childCount();
        insert.parent->insertChild(at, item);
    } else {
        const int at = insert.after != nullptr ? indexOfTopLevelItem(insert.after) + 1 : topLevelItemCount();
        insertTopLevelItem(at, item);
    }
    return item;
}

void CCheckTreeCtrl::DeleteItem(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    // Must run before the delete, as it reads the record pointers and children from the items.
    ForgetRecords(item);
    delete item;
}

void CCheckTreeCtrl::DeleteAllItems() {
    records_.clear();
    clear();
}

// Deleting an item deletes its descendants too, so their records go with them.
void CCheckTreeCtrl::ForgetRecords(QTreeWidgetItem* item) {
    // Descendants first, then the item itself; each record is found by its address in the whole
    // list.
    for (int i = 0; i < item->childCount(); ++i) ForgetRecords(item->child(i));
    const CCheckTreeCtrlData* record = Record(item);
    std::erase_if(records_, [record](const auto& each) { return each.get() == record; });
}

CCheckTreeCtrlData* CCheckTreeCtrl::Record(const QTreeWidgetItem* item) const {
    if (item == nullptr) return nullptr;
    // An item that was not given a record yields null, which the accessors below handle.
    return static_cast<CCheckTreeCtrlData*>(item->data(0, kRecordRole).value<void*>());
}

LPARAM CCheckTreeCtrl::GetItemData(QTreeWidgetItem* item) const {
    const CCheckTreeCtrlData* record = Record(item);
    // A result of 0 can mean either a stored 0 or no record.
    return record != nullptr ? record->userData : 0;
}

bool CCheckTreeCtrl::SetItemData(QTreeWidgetItem* item, LPARAM data) {
    CCheckTreeCtrlData* record = Record(item);
    if (record == nullptr) return false;
    record->userData = data;
    return true;
}

int32_t CCheckTreeCtrl::GetCheck(QTreeWidgetItem* item) const {
    const CCheckTreeCtrlData* record = Record(item);
    return record != nullptr ? record->checked : 0;
}

int32_t CCheckTreeCtrl::IsItemEnabled(QTreeWidgetItem* item) const {
    const CCheckTreeCtrlData* record = Record(item);
    return record != nullptr ? record->enabled : 0;
}

namespace {

// Stores the flag when it differs as a truth value; returns whether it did.
bool ChangeFlag(int32_t& stored, int32_t value) {
    // Two different non-zero values count as equal, so the stored one is kept and the caller skips
    // the repaint.
    if ((stored != 0) == (value != 0)) return false;
    stored = value;
    return true;
}

}  // namespace

int32_t CCheckTreeCtrl::SetCheck(QTreeWidgetItem* item, int32_t check) {
    CCheckTreeCtrlData* record = Record(item);
    if (record == nullptr) return 0;
    // The caller gets the stored value as it was, which can be the style bit from InsertItem
    // instead of 1.
    const int32_t previous = record->checked;
    if (ChangeFlag(record->checked, check)) RefreshStateImage(item);
    return previous;
}

void CCheckTreeCtrl::SetItemEnabled(QTreeWidgetItem* item, int32_t enabled) {
    CCheckTreeCtrlData* record = Record(item);
    if (record != nullptr && ChangeFlag(record->enabled, enabled)) RefreshStateImage(item);
}

void CCheckTreeCtrl::SetItemAltImages(QTreeWidgetItem* item, int32_t altImages) {
    CCheckTreeCtrlData* record = Record(item);
    if (record != nullptr && ChangeFlag(record->altImages, altImages)) RefreshStateImage(item);
}

int32_t CCheckTreeCtrl::StateImage(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kStateImageRole).toInt() : 0;
}

void CCheckTreeCtrl::RefreshStateImage(QTreeWidgetItem* item) {
    const CCheckTreeCtrlData* record = Record(item);
    if (record == nullptr) return;
    int32_t image = kNoBoxImage;
    if (record->hasBox != 0) {
        // Both sets use the order unchecked, checked, disabled unchecked, disabled checked. With a
        // strip of four pictures starting at index 6, a checked disabled item shows 6 + 1 + 2 = 9.
        const int32_t first = record->altImages != 0 ? firstAltImage_ : 1;
        image = first + (record->checked != 0 ? 1 : 0) + (record->enabled == 0 ? 2 : 0);
    }
    item->setData(0, kStateImageRole, image);
}

void CCheckTreeCtrl::RefreshVisibleStateImages() {
    // itemBelow follows the displayed rows, so children of collapsed parents are passed over. An
    // empty tree has no first item and the loop does not start.
    for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) {
        RefreshStateImage(item);
    }
    // Showing or hiding the boxes changes the size hints, so a repaint without a new layout would
    // not be enough.
    doItemsLayout();
    viewport()->update();
}

bool CCheckTreeCtrl::ShowCheckBoxes(bool show) {
    const bool wasShown = stateImagesInstalled_;
    stateImagesInstalled_ = show;
    RefreshVisibleStateImages();
    return wasShown;
}

int32_t CCheckTreeCtrl::AddStateImages(uint32_t bitmapId, const QColor& maskColour) {
    // Id 0 forgets where the alternative set starts; pictures added earlier stay in the list.
    if (bitmapId == 0) {
        firstAltImage_ = 0;
        return 0;
    }
    // The low 16 bits are used as the resource id. If nothing is found, the pixmap is null, has
    // width 0, and the overload returns 0.
    return AddStateImages(LoadBitmap(bitmapId & 0xFFFF), maskColour);
}

int32_t CCheckTreeCtrl::AddStateImages(QPixmap strip, const QColor& maskColour) {
    if (strip.width() < kStateImageSize) return 0;
    // Pixels of the mask colour become transparent. The strip was passed by value, so the caller's
    // pixmap keeps its look.
    strip.setMask(strip.createMaskFromColor(maskColour, Qt::MaskInColor));
    // Taken before the pictures are appended, so it is the index of the strip's first one. A
    // further call appends another set and moves this start to it.
    firstAltImage_ = static_cast<int32_t>(stateImages_.size());
    // A remainder at the right edge that is narrower than one picture is dropped.
    for (int left = 0; left + kStateImageSize <= strip.width(); left += kStateImageSize) {
        stateImages_.push_back(strip.copy(left, 0, kStateImageSize, kStateImageSize));
    }
    stateImagesInstalled_ = true;
    RefreshVisibleStateImages();
    return firstAltImage_;
}

void CCheckTreeCtrl::SetBoxImages(const QPixmap& strip) {
    // Replaces slots 1 to 4, taking the strip's pictures in the order unchecked, checked, disabled
    // unchecked, disabled checked. Slot 0 and the slots from 5 on are kept.
    for (int box = 0; box < 4; ++box)
        stateImages_[size_t(1 + box)] =
            strip.copy(box * kStateImageSize, 0, kStateImageSize, kStateImageSize);
    RefreshVisibleStateImages();
}

bool CCheckTreeCtrl::OnStateImage(QTreeWidgetItem* item, const QPoint& point) const {
    if (item == nullptr || !stateImagesInstalled_) return false;
    const QRect cell = CellRect(item);
    // The picture covers the first kStateImageSize pixels of the cell, the same strip that paint
    // reserves.
    return cell.contains(point) && point.x() < cell.left() + kStateImageSize;
}

void CCheckTreeCtrl::OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) {
    // A press on the picture just takes the focus and does not reach the base class; the toggle
    // follows on release.
    if (!OnStateImage(itemAt(point), point)) return CDragTreeCtrl::OnLButtonDown(keys, point);
    setFocus(Qt::MouseFocusReason);
}

// Returns false when the click toggled a box and true when it was left alone, as with a disabled
// item or one without a box.
bool CCheckTreeCtrl::OnClick(const QPoint& point) {
    if (!stateImagesInstalled_) return true;
    QTreeWidgetItem* item = itemAt(point);
    const CCheckTreeCtrlData* record = Record(item);
    if (!OnStateImage(item, point) || record == nullptr || record->enabled == 0 || record->hasBox == 0) {
        return true;
    }
    // An item that is already selected keeps the whole selection as it is.
    if (!item->isSelected()) SelectOnly(item);
    SetCheck(item, GetCheck(item) != 0 ? 0 : 1);
    // Sent after SetCheck, so receivers read the new state from the item. The parent hears first,
    // then the tree itself; without a parent neither message goes out.
    if (QWidget* parent = parentWidget()) {
        const auto tree = reinterpret_cast<WPARAM>(this);
        const auto toggled = reinterpret_cast<LPARAM>(item);
        SendWindowMessage(parent, WM_CHECK_TOGGLED, tree, toggled);
        SendWindowMessage(this, WM_CHECK_TOGGLED, tree, toggled);
    }
    return false;
}

bool CCheckTreeCtrl::OnDblClk(const QPoint& point) {
    return stateImagesInstalled_ || !OnStateImage(itemAt(point), point);
}

void CCheckTreeCtrl::mouseReleaseEvent(QMouseEvent* event) {
    // Decided before the base class handles the release, since that may end the drag and change
    // what IsDragging reports. A double click arrives as press, release, double click, release:
    // the first release toggles and the last one is ignored, so the box changes once.
    const bool click = event->button() == Qt::LeftButton && !IsDragging() && !releaseEndsDoubleClick_;
    releaseEndsDoubleClick_ = false;
    CDragTreeCtrl::mouseReleaseEvent(event);
    if (click) OnClick(event->position().toPoint());
}

// The release that ends a double click is no click of its own.
void CCheckTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    releaseEndsDoubleClick_ = true;
    CDragTreeCtrl::mouseDoubleClickEvent(event);
}
