#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// "Custom Column Entry": asks for the text of a custom column or a meta-tag row. OK is offered only while
// the text is not empty.
class CCustomColumnTextDlg : public QDialog {
  public:
    explicit CCustomColumnTextDlg(QWidget* parent = nullptr);

    // The initial text, set before the dialog runs.
    void SetText(const QString& text) { text_ = text; }
    // The entered text, read after OK.
    const QString& GetText() const { return text_; }

    // Puts the text into its field; runs when the dialog is first shown.
    void OnInitDialog();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void OnChangeText();

    QString text_;
    QPlainTextEdit* textField_;
    QPushButton* ok_;
    bool initialized_ = false;
};
