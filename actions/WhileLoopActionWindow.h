#pragma once

#include "actions/ConditionActionWindow.h"

class TWhileSpecification;

// The editor of the While Loop action: the condition under which the server repeats the contained actions.
class CWhileLoopActionWindow : public CConditionActionWindow {
  public:
    // Control ids of the form.
    enum : int {
        kGrid = 1429,
        kViewButton = 1541,
        kExpressionLabel = 1542,
        kConditionLabel = 1543,
        kExpressionEdit = 1545,
    };

    explicit CWhileLoopActionWindow(QWidget* parent = nullptr);

    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;

  protected:
    CText* StoredConditionText() override;
    void ReadStoredRows(TExpressionInfoArray& rows) const override;
    void WriteStoredRows(const TExpressionInfoArray& rows) override;
    int HeadRowHeight() const override { return 0; }
    QSize InitialFrameSize() const override;
    QSize MinimumFrameSize(bool advanced) const override;
    void LayOut() override;

  private:
    TWhileSpecification* Condition() const;
};
