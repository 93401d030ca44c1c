#pragma once

#include <QDialog>
#include <QList>
#include <cstdint>

class IHtmlButton;
class QLabel;
class QLineEdit;
class QPushButton;

// "Button Titles": retitles the buttons of a form that a builder generates. The caller fills the list
// with up to three buttons in the order Save, Reset Values, Delete; the third pair of fields shows only
// when a third button is listed.
class CButtonTitlesDlg : public QDialog {
  public:
    static constexpr int kButtonCount = 3;

    // The builders pass their document's editable state as the OK-enabled flag.
    CButtonTitlesDlg(int32_t okEnabled, QWidget* parent = nullptr);

    QList<IHtmlButton*> buttons;

    // Shows each listed button's label and title; runs when the dialog is first shown.
    void OnInitDialog();
    // An emptied field leaves its button's title as it was.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    int ListedButtons() const;

    int32_t okEnabled_;
    bool initialized_ = false;
    QLabel* labels_[kButtonCount];
    QLineEdit* titles_[kButtonCount];
    QPushButton* ok_;
};
