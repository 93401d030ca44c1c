#pragma once

#include "actions/ActionWindow.h"

#include <QPointer>

class QGroupBox;
class QRadioButton;
class TTransCloseSpecification;
class TTransOpenSpecification;

// The transaction editors: one group of two radio buttons each. Neither takes part in find and replace.

// A form with a group box holding two radio buttons, which change the action when clicked.
class CTwoChoiceActionWindow : public CActionWindow {
  public:
    enum : int { kGroupBox = 1501 };

    void EnableControls() override;

  protected:
    CTwoChoiceActionWindow(ResourceId formId, const QString& title, int firstId, const QString& first,
                           int secondId, const QString& second, QWidget* parent);
    // Checks the first, the second or (any other choice) neither button.
    void ShowChoice(int choice);
    bool IsFirstChecked() const;
    // Whether the buttons differ from the choice last shown: an unchanged choice stores nothing.
    bool ChoiceChanged() const;
    // False once the form is being destroyed.
    bool HasControls() const;

  private:
    QGroupBox* groupBox_;
    QPointer<QRadioButton> first_;
    QPointer<QRadioButton> second_;
    int shownChoice_ = -1;
};

// The editor of the Begin Transaction action: the isolation level of the transaction it opens.
class CBeginTransActionWindow : public CTwoChoiceActionWindow {
  public:
    enum : int { kReadUncommittedButton = 1495, kReadWriteExclusiveButton = 1496 };

    explicit CBeginTransActionWindow(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;

  private:
    TTransOpenSpecification* specification_ = nullptr;
};

// The editor of the End Transaction action: commit or roll back the open transaction.
class CEndTransActionWindow : public CTwoChoiceActionWindow {
  public:
    enum : int { kCommitButton = 1498, kRollbackButton = 1499 };

    explicit CEndTransActionWindow(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;

  private:
    TTransCloseSpecification* specification_ = nullptr;
};
