#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class IActionItem;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Insert Meta Tag": composes one meta tag (a form field or URL argument, a variable, the current date or
// time, a request parameter or an item of an action's result) for the caller to insert where the user
// works. Variable names and result-bearing actions come from the application file's action items, when the
// caller gives them.
class CVariablesWindow : public QDialog {
  public:
    enum Category { kArgument = 0, kVariable, kDateTime, kRequestParameter, kActionResult };

    explicit CVariablesWindow(QWidget* parent = nullptr);

    void SetActionList(const QList<IActionItem*>& items) { actionItems_ = items; }
    // The finished tag after Insert; empty after Cancel.
    const QString& GetMetaTagText() const { return metaTagText_; }

    // Fills the controls; runs when the dialog is first shown.
    void OnInitDialog();
    void ShowCategory(int category);
    void UpdateInsertButton();
    void FillFormatList();
    // Builds the tag and closes the dialog.
    void OnOK();
    QString BuildTagText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void FillVariableNames();
    void FillActions();
    QString FormatText() const;

    QList<IActionItem*> actionItems_;
    QString metaTagText_;
    bool initialized_ = false;

    QComboBox* category_;
    QLineEdit* argumentName_;
    QRadioButton* singleValue_;
    QRadioButton* arrayOfValues_;
    QRadioButton* either_;
    QRadioButton* formField_;
    QRadioButton* urlArgument_;
    QComboBox* variableName_;
    QComboBox* scope_;
    QCheckBox* arrayElement_;
    QLineEdit* row_;
    QLineEdit* column_;
    QRadioButton* currentDate_;
    QRadioButton* currentTime_;
    QRadioButton* currentTimestamp_;
    QComboBox* format_;
    QListWidget* parameters_;
    QComboBox* action_;
    QLineEdit* itemNumber_;
    QPushButton* insert_;
    // Each control with the categories that show it.
    QList<QPair<QWidget*, QList<int>>> categoryControls_;
};
