#pragma once

#include "controls/SmartEdit.h"

#include <QString>

class CAssignGridListCtrl;
class QLineEdit;
class QPlainTextEdit;

// The in-place editor of the assignment grid's Name column. Pasting "scope$name" sets the row's scope and
// the name apart.
class CAssignNameEdit : public CSmartEdit {
  public:
    static constexpr int kNameLimit = 255;

    CAssignNameEdit(QLineEdit* field, CAssignGridListCtrl* grid);
    // The text the edit opens with; not a change of the user.
    void SetInitialText(const QString& text);
    void Paste() override;

  private:
    QLineEdit* field_;
    CAssignGridListCtrl* grid_;
    QString lastText_;
};

// The in-place editor of the Value column: several lines, each change reported.
class CAssignValueEdit : public CSmartEdit {
  public:
    explicit CAssignValueEdit(QPlainTextEdit* field);
    // The value with CR LF line ends, not a change of the user.
    void SetInitialText(const QString& value);
    // The value with CR LF line ends.
    QString Value() const;

  private:
    QPlainTextEdit* field_;
    bool loading_ = false;
};
