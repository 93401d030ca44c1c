#pragma once

#include "builders/FormOptions.h"
#include "platform/ModelText.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Field Properties" dialogs of a form field. The caller sets the target (and the encoding of the
// record the field is stored in) before the dialog runs; OK writes the target, Cancel leaves it as it was.
class CValWizardDlg : public QDialog {
  public:
    // The edit takes at most what its record field keeps in the encoding that field is stored in (the list
    // wizard's items carry their own).
    TextEncoding fieldEncoding = TextEncoding::Utf8;

  protected:
    CValWizardDlg(int dialogId, QWidget* parent);

    // Shows the target; runs once, when the dialog is first shown.
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override;

  private:
    bool initialized_ = false;
};

// A text field: default value, maximum length, width, height and scrolling flag.
class CEditWizardDlg : public CValWizardDlg {
  public:
    explicit CEditWizardDlg(QWidget* parent = nullptr);

    CTextOptions* target = nullptr;
    // The record-detail page shows the record's value, never a default.
    bool hideDefaultValue = false;

    void OnInitDialog() override;
    // Refuses a height outside 1 to 100 or a width outside 1 to 500 with a message, keeping the dialog open.
    void accept() override;
    // Maximum length only without scrolling, height only with it.
    void OnScrollingClicked();

  private:
    QLabel* defaultLabel_;
    QLineEdit* defaultValue_;
    QLineEdit* maxLength_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* scrolling_;
};

// A check box: the value it sends when checked, and whether it starts checked.
class CCheckboxWizardDlg : public CValWizardDlg {
  public:
    explicit CCheckboxWizardDlg(QWidget* parent = nullptr);

    CCheckboxValues* target = nullptr;

    void OnInitDialog() override;
    void accept() override;

  private:
    // OK only while the checked value is not empty.
    void OnValueChanged();

    QLineEdit* checkedValue_;
    QCheckBox* initiallyChecked_;
    QPushButton* ok_;
};
