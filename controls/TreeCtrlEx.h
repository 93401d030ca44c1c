#pragma once

#include "platform/WindowMessages.h"

#include <QPoint>
#include <QTreeWidget>
#include <QVariant>
#include <cstdint>

// Tree notifications a CTreeCtrlEx sends its parent with WM_NOTIFY.
constexpr int32_t TVN_SELCHANGED = -402;
constexpr int32_t TVN_BEGINDRAG = -407;
constexpr uint32_t TVC_BYMOUSE = 1;
// What a notice's item carries: the item, its state and its data (Qt::UserRole of the first column).
constexpr uint32_t TVIF_PARAM = 0x4;
constexpr uint32_t TVIF_STATE = 0x8;
constexpr uint32_t TVIF_HANDLE = 0x10;
constexpr uint32_t TVIS_SELECTED = 0x2;
constexpr uint32_t TVIS_EXPANDED = 0x20;

struct TreeNotifyItem {
    uint32_t mask = 0;
    QTreeWidgetItem* item = nullptr;
    uint32_t state = 0;
    QVariant param;
};

struct NMTREEVIEW {
    QWidget* from = nullptr;
    int idFrom = 0;
    int32_t code = 0;
    uint32_t action = 0;
    TreeNotifyItem itemOld;
    TreeNotifyItem itemNew;
    QPoint dragPoint;  // viewport coordinates
};

// A tree that keeps several items selected: the current item is the caret, the others are selected by the
// tree itself, which therefore takes over the mouse and the arrow keys. It tells its parent when the mouse
// changed the selection or started a drag, and edits the caret's label after a slow second click.
class CTreeCtrlEx : public QTreeWidget {
  public:
    static constexpr int kLabelEditDelay = 500;  // milliseconds

    explicit CTreeCtrlEx(QWidget* parent = nullptr);
    ~CTreeCtrlEx() override;

    // Places the tree in the parent with the control id; the label-edit timer starts idle.
    bool CreateEx(const QRect& rect, QWidget* parent, int id);

    // The selection among the visible items, walking down from the first top-level item.
    int32_t GetSelectedCount() const;
    QTreeWidgetItem* GetFirstSelectedItem() const;
    QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
    // Selects the visible items from the anchor to the item, which becomes the caret, and deselects the
    // rest; 0 when neither end is visible.
    int32_t SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item);
    // Deselects every visible item; without keep caret the tree has no caret afterwards.
    void ClearSelection(int32_t keepCaret);

    QTreeWidgetItem* AnchorItem() const { return anchor_; }
    int ClickTimer() const { return clickTimer_; }

    // The mouse and key protocol, with points in viewport coordinates.
    void OnLButtonDown(Qt::KeyboardModifiers keys, const QPoint& point);
    void OnLButtonUp(Qt::KeyboardModifiers keys);
    // True when the move started a drag.
    bool OnMouseMove(const QPoint& point);
    void OnRButtonDown(const QPoint& point);
    // True when the key was handled without the control's default handling.
    bool OnKeyDown(int key, Qt::KeyboardModifiers keys);
    void OnTimer(int timerId);
    void OnLButtonDblClk();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void SelectWithKeys(QTreeWidgetItem* item, Qt::KeyboardModifiers keys);
    void SetCaret(QTreeWidgetItem* item);
    int IconWidth(const QTreeWidgetItem* item) const;
    // The item whose icon or label lies under the point; null elsewhere.
    QTreeWidgetItem* ItemHit(const QPoint& point) const;
    bool OnLabel(QTreeWidgetItem* item, const QPoint& point) const;
    void StartClickTimer(QTreeWidgetItem* item);
    void KillClickTimer();
    void DeselectBelow(QTreeWidgetItem* node);
    void ForgetRemoved(const QModelIndex& parent, int first, int last);
    void Notify(int32_t code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, const QPoint& dragPoint);

    int clickTimer_ = 0;
    QTreeWidgetItem* timerItem_ = nullptr;
    QTreeWidgetItem* pressedItem_ = nullptr;
    int32_t selectOnRelease_ = 0;
    QPoint pressPoint_;
    QTreeWidgetItem* anchor_ = nullptr;
    bool defaultPress_ = false;
};
