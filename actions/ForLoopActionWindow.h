#pragma once

#include "actions/ActionWindow.h"

#include <QPointer>

#include <array>

class CText;
class QComboBox;
class QGroupBox;
class QLabel;
class TForSpecification;

// The editor of the For Loop action: the local counter variable, its start value, the direction, the end
// value and the step, stored as typed (the server checks them when it runs the loop).
class CForLoopActionWindow : public CActionWindow {
  public:
    // Control ids of the form.
    enum : int {
        kCounterEdit = 1119,
        kStartEdit = 1547,
        kDirectionList = 1548,
        kEndEdit = 1549,
        kStepLabel = 1550,
        kStepEdit = 1551,
        kGroupBox = 1568,
        kCounterLabel = 1569,
        kStartLabel = 1570,
        kDirectionLabel = 1571,
        kEndLabel = 1572,
    };

    explicit CForLoopActionWindow(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Field {
        QLabel* label;
        QPointer<QWidget> control;  // gone once the form is being destroyed
        int32_t property;           // 0: the direction list
    };
    static constexpr int kFieldCount = 5;

    const Field* FieldOf(int32_t property) const;
    static int FieldHeight(const Field& field);
    std::array<int, kFieldCount + 1> RowTops() const;
    CText* TextOf(int32_t property) const;
    void ShowDirection(int index);

    QGroupBox* groupBox_;
    QComboBox* directionList_;
    std::array<Field, kFieldCount> fields_;
    TForSpecification* specification_ = nullptr;
};
