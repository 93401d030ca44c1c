#pragma once

#include "actions/ActionWindow.h"

#include <QPointer>

class CSmartEdit;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class TScriptSpecification;

// The editor of the Script action: the JavaScript text and the scope its objects and variables live in.
class CScriptActionWindow : public CActionWindow {
  public:
    // Control ids of the form.
    enum : int { kScopeLabel = 1653, kScopeList = 1464, kScriptLabel = 1654, kScriptEdit = 1467 };

    explicit CScriptActionWindow(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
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
    QLabel* scopeLabel_;
    QPointer<QComboBox> scopeList_;
    QLabel* scriptLabel_;
    QPointer<QPlainTextEdit> scriptEdit_;  // gone once the form is being destroyed
    CSmartEdit* smartEdit_;
    TScriptSpecification* specification_ = nullptr;
};
