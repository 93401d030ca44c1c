#pragma once

#include "actions/ConditionActionWindow.h"

class QComboBox;
class TIfSpecification;

// The editor of the If, Else If and Else actions: the action's kind and, for If and Else If, the
// condition. Choosing another kind gives the action a specification of that kind when it is saved.
class CIfElseActionWindow : public CConditionActionWindow {
  public:
    // Control ids of the form.
    enum : int {
        kGrid = 1272,
        kActionLabel = 1492,
        kKindList = 1563,
        kViewButton = 1564,
        kExpressionLabel = 1565,
        kExpressionEdit = 1566,
        kConditionLabel = 1567,
    };
    // Entries of the kind list.
    enum Kind : int { kIfKind = 0, kElseIfKind = 1, kElseKind = 2 };

    explicit CIfElseActionWindow(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    void EnableControls() override;

    // Shows the chosen kind: its labels and icon, and the rows hidden for an Else.
    void ApplyActionKind();
    // An If or Else If holds a then and an else container, an Else one.
    void AdjustContainers(CActionItem* item);

  protected:
    CText* StoredConditionText() override;
    void ReadStoredRows(TExpressionInfoArray& rows) const override;
    void WriteStoredRows(const TExpressionInfoArray& rows) override;
    bool HasCondition() const override;
    int HeadRowHeight() const override;
    QSize InitialFrameSize() const override;
    QSize MinimumFrameSize(bool advanced) const override;
    void LayOut() override;

  private:
    TIfSpecification* Condition() const;
    void ReplaceSpecification(CActionItem* item, int32_t type);

    QLabel* actionLabel_;
    QPointer<QComboBox> kindList_;  // gone once the form is being destroyed
    // While Else is chosen the grid shows no rows and the typed expression waits here.
    bool rowsHidden_ = true;
    QString savedExpression_;
};
