#pragma once

#include "controls/DragTreeCtrl.h"
#include "platform/Resources.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <memory>
#include <vector>

// The record each item of a check tree carries: the caller's item data and the state of its box.
class CCheckTreeCtrlData {
  public:
    virtual ~CCheckTreeCtrlData() = default;

    LPARAM userData = 0;
    int32_t enabled = 1;
    int32_t checked = 0;  // non-zero when checked
    int32_t hasBox = 1;
    int32_t altImages = 0;
};

// Where and what a check tree inserts.
struct CCheckTreeInsert {
    QTreeWidgetItem* parent = nullptr;  // null: a top-level item
    QTreeWidgetItem* after = nullptr;   // null: the last of its siblings
    QString text;
    QIcon icon;
    LPARAM data = 0;
};

// A drag tree with a check box drawn in front of each item from the tree's state images. Toggling a box
// with the mouse sends WM_CHECK_TOGGLED (wParam the tree, lParam the item) to the parent, then to the tree.
class CCheckTreeCtrl : public CDragTreeCtrl {
  public:
    // Style bits.
    static constexpr uint32_t kDragging = 0x1;
    static constexpr uint32_t kNewDisabled = 0x2;
    static constexpr uint32_t kNewChecked = 0x4;
    static constexpr uint32_t kNewWithoutBox = 0x8;

    static constexpr ResourceId kStateBitmap = 667;
    static constexpr int kStateImageSize = 16;
    static constexpr int32_t kNoBoxImage = 5;

    explicit CCheckTreeCtrl(uint32_t style, QWidget* parent = nullptr);
    ~CCheckTreeCtrl() override;

    // Inserts an item carrying a new record; with the state, its box shows at once.
    QTreeWidgetItem* InsertItem(const CCheckTreeInsert& insert, bool withState);
    // Deletes the item with its descendants and their records.
    void DeleteItem(QTreeWidgetItem* item);
    void DeleteAllItems();

    LPARAM GetItemData(QTreeWidgetItem* item) const;
    bool SetItemData(QTreeWidgetItem* item, LPARAM data);
    int32_t GetCheck(QTreeWidgetItem* item) const;
    int32_t IsItemEnabled(QTreeWidgetItem* item) const;
    // Returns the previous check state.
    int32_t SetCheck(QTreeWidgetItem* item, int32_t check);
    void SetItemEnabled(QTreeWidgetItem* item, int32_t enabled);
    void SetItemAltImages(QTreeWidgetItem* item, int32_t altImages);

    // Installs or removes the state images; returns whether they were installed before.
    bool ShowCheckBoxes(bool show);
    bool CheckBoxesShown() const { return stateImagesInstalled_; }
    // Appends the images of a bitmap (the resource icon of the id's low 16 bits, 16 pixels each) as the
    // alternative state images; returns the index of the first, 0 on failure or for id 0.
    int32_t AddStateImages(uint32_t bitmapId, const QColor& maskColour);
    // The same for images drawn by the caller: a strip of 16-pixel images; 0 for an empty strip.
    int32_t AddStateImages(QPixmap strip, const QColor& maskColour);

    // Replaces the four boxes (unchecked, checked, disabled unchecked, disabled checked) by the caller's own
    // marks: a strip of four 16-pixel images.
    void SetBoxImages(const QPixmap& strip);

    // The item's state image, 0 for none.
    int32_t StateImage(const QTreeWidgetItem* item) const;
    const std::vector<QPixmap>& StateImages() const { return stateImages_; }
    // Whether a viewport point lies on the item's state image.
    bool OnStateImage(QTreeWidgetItem* item, const QPoint& point) const;

    // A left click at a viewport point: toggles an enabled box under it. Both answer whether the click
    // stops at the tree (true) or concerns the parent too.
    virtual bool OnClick(const QPoint& point);
    virtual bool OnDblClk(const QPoint& point);

    // A press on a state image leaves the selection and dragging to the click.
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point) override;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    CCheckTreeCtrlData* Record(const QTreeWidgetItem* item) const;
    void ForgetRecords(QTreeWidgetItem* item);
    void RefreshStateImage(QTreeWidgetItem* item);
    void RefreshVisibleStateImages();

    int32_t firstAltImage_ = 0;
    uint32_t style_ = 0;
    std::vector<QPixmap> stateImages_;
    bool stateImagesInstalled_ = false;
    bool releaseEndsDoubleClick_ = false;
    std::vector<std::unique_ptr<CCheckTreeCtrlData>> records_;
};
