#pragma once

#include "builders/FieldWizardDlgs.h"
#include "platform/WindowMessages.h"

class CBoldItemListBox;

// The items of a drop-down list, list box or radio group: label, value and the one selected item. The
// dialog edits a working copy; OK replaces the target's items with it.
class CListWizardDlg : public CValWizardDlg, public IMessageHandler {
  public:
    explicit CListWizardDlg(QWidget* parent = nullptr);

    CFieldValueList* target = nullptr;
    // The record-detail page shows the record's value, never a preselected item.
    bool hideSelected = false;

    void OnInitDialog() override;
    void accept() override;

    // The list's text of an item: label and value, each cut to 25 characters and "...", joined by a tab.
    static QString ItemText(const CFieldValue& item);

    void OnSelectionChanged();
    void OnNew();
    void OnSelectedClicked();
    // Asks first unless Ctrl is held.
    void OnDelete();
    // The working items as they stand.
    const CFieldValueList& Items() const { return items_; }
    int CurrentItem() const { return current_; }

    // Deletes on the list's request; answers that the dialog is editable.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    // Tracks the Ctrl key and the focus entering Name or Value.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Refill(bool keepTopIndex);
    // The edits take what the item's record fields keep.
    void LimitItemEdits(const CFieldValue& item);
    void EnableItemControls(bool enable);
    void OnNameEdited(const QString& text);
    void OnValueEdited(const QString& text);
    // Copies a new label into a value that is still the new item's, then selects the edit's whole text.
    void OnNextField(QLineEdit* focused);

    CFieldValueList items_;
    int current_ = -1;
    int selectedItem_ = -1;
    bool ctrlDown_ = false;
    QLineEdit* name_;
    QLineEdit* value_;
    QCheckBox* selected_;
    CBoldItemListBox* list_;
    QPushButton* ok_;
    QPushButton* delete_;
};
