#pragma once

#include "actions/ActionWindow.h"

#include <QPointer>

#include <array>

class CText;
class QLabel;
class TEmailSpecification;

// The editor of the Mail action: sender, recipients, copy and blind-copy recipients, subject and message.
// The mail server and port of the action are not edited here.
class CTEmailActionWindow : public CActionWindow {
  public:
    // Control ids of the edits; each label's id is its edit's plus 246.
    enum : int { kFromEdit = 1434, kToEdit, kCcEdit, kBccEdit, kSubjectEdit, kMessageEdit };
    static constexpr int kLabelOffset = 246;

    explicit CTEmailActionWindow(QWidget* parent = nullptr);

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
        QPointer<QWidget> edit;  // gone once the form is being destroyed
        int32_t property;
        CText TEmailSpecification::*text;
    };
    static constexpr int kFieldCount = 6;

    // The field of the property, or of the focused edit with property 0; null when none.
    const Field* FieldOf(int32_t property) const;
    const Field* FocusedField() const;
    int RowHeight(const Field& field) const;
    int PlaceRows(int width);

    std::array<Field, kFieldCount> fields_;
    TEmailSpecification* specification_ = nullptr;
};
