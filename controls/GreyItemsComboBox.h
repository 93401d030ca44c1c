#pragma once

#include "controls/SmartEdit.h"
#include "platform/Resources.h"
#include "platform/WindowMessages.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <span>

class CGridListCtrl;

// A combo box whose items can be grey: drawn grey and refused when chosen (the last valid item comes back
// with a beep). A valid choice is told to the parent with WM_COMBO_ITEM_CHOSEN.
class CGreyItemsComboBox : public CSmartComboBox, public IMessageHandler {
  public:
    explicit CGreyItemsComboBox(QWidget* parent = nullptr);

    // Adds the text of the string with the item data (1 grey, 0 normal).
    void AddStringId(ResourceId id, uint32_t data);
    // Marks the item with exactly this text; 1 when done, -1 without such an item.
    int SetItemGrey(const QString& text, bool grey);
    bool IsItemGrey(int index) const;
    int LastValidIndex() const { return lastValidIndex_; }
    // Shows the item as the valid choice a refused grey item returns to; nothing is told to the parent.
    void SetValidIndex(int index) {
        setCurrentIndex(index);
        lastValidIndex_ = index;
    }

    // The user chose the item.
    virtual void OnSelChange(int index);
    LRESULT OnGreyItemRefused();

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    int32_t lastValidIndex_ = 0;
};

// The grids' in-place drop-down. Its choices are a table of string ids the grid sets before each edit; it
// keeps the chosen text, which the grid stores when the edit ends. It is laid over a cell for one edit
// and taken off again; the chosen text survives that.
class CHitsComboList : public CGreyItemsComboBox {
  public:
    explicit CHitsComboList(QWidget* parent = nullptr);

    // The choices of the next edit (not owned) and the longest text typed into the field.
    void SetChoices(std::span<const ResourceId> choices) { choices_ = choices; }
    void SetTextLimit(int32_t limit) { textLimit_ = limit; }

    // Lays the box over the rectangle of the parent, not yet visible: style 2 has an edit field, 3 is a
    // list only. Nothing for a rectangle narrower than 30 pixels.
    void CreateInCell(int32_t style, const QRect& rect, QWidget* parent);
    // Shows the box over the cell with its choices, or takes it off the grid (repainting the grid). False
    // without choices or, when showing, without a cell.
    bool ShowInCell(bool show, int32_t style, const QRect& cell, CGridListCtrl* grid);
    bool IsCreated() const { return created_; }
    void LoadChoices();

    // A four-letter operator code shows as its display text.
    void SetText(const QString& text);
    const QString& ChosenText() const { return chosenText_; }
    // Runs the Insert Meta Tag dialog; OK makes its tag the chosen text. False when the window closed
    // while the dialog was open: nothing of it may be touched then.
    bool RunMetaTagDialog();
    bool IsDialogOpen() const { return dialogOpen_; }

    void OnSelChange(int index) override;
    void OnEditChange(const QString& text);
    LRESULT OnCellComboApply(WPARAM wParam);
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void ShowChosenText();

    std::span<const ResourceId> choices_;
    QString chosenText_;
    bool dialogOpen_ = false;
    int32_t textLimit_ = 0;
    bool created_ = false;
};
