#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QPlainTextEdit;

// The note shown before a help page opens in the user's browser: where the page lies, for browsers that
// are not associated with HTML files, and a box to skip the note from then on.
class CHelpInfoDialog : public QDialog {
  public:
    explicit CHelpInfoDialog(const QString& pagePath, QWidget* parent = nullptr);

    // The box "Don't show me this dialog again." is ticked.
    bool Skip() const;
    QCheckBox* SkipBox() const { return skip_; }
    QPlainTextEdit* TextControl() const { return text_; }

  private:
    QPlainTextEdit* text_;
    QCheckBox* skip_;
};
