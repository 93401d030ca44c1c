#pragma once

#include "actions/ActionWindow.h"
#include "controls/RowObject.h"
#include "platform/ModelText.h"

#include <QPointer>

class CExpressionGridListCtrl;
class CSmartEdit;
class CText;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TExpressionInfoArray;

// The part the If, Else If and While Loop editors share: a condition edited as rows of a grid (the basic
// view) or as free text (the advanced view). The action stores both the text, which the server evaluates,
// and the rows, which the basic view shows; the text is never parsed back into rows, so a stored text
// that the rows do not compose opens the advanced view.
class CConditionActionWindow : public CActionWindow {
  public:
    // Control ids of the condition's part of the form.
    struct ConditionControls {
        int conditionLabel;
        int grid;
        int viewButton;
        int expressionLabel;
        int expressionEdit;
    };

    ~CConditionActionWindow() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    bool IsAdvancedView() const { return advanced_; }
    void SetAdvancedView(bool advanced);
    // Switches the view; leaving a hand-written expression for the basic view asks first.
    void OnViewButton();

    QSize minimumSizeHint() const override;

  protected:
    CConditionActionWindow(ResourceId formId, const ConditionControls& ids, const QString& conditionLabel,
                           const QString& expressionLabel, QWidget* parent);

    // The condition of the action's specification: null texts while the action has none.
    virtual CText* StoredConditionText() = 0;
    virtual void ReadStoredRows(TExpressionInfoArray& rows) const = 0;
    virtual void WriteStoredRows(const TExpressionInfoArray& rows) = 0;
    // Whether the action has a condition at all (an Else has none).
    virtual bool HasCondition() const { return true; }
    // The height of the rows above the condition label.
    virtual int HeadRowHeight() const = 0;
    // The frame's size when it opens, given for normal fonts, and its smallest size in each view.
    virtual QSize InitialFrameSize() const = 0;
    virtual QSize MinimumFrameSize(bool advanced) const = 0;
    // Lays the whole form out; the condition's part through LayoutCondition.
    virtual void LayOut() = 0;
    void resizeEvent(QResizeEvent* event) override;

    // Fills the rows, the grid and the view from the specification; true when the action has neither
    // rows nor text, so that a blank row is due once the window is laid out.
    bool LoadCondition();
    // Takes the condition as now shown, once loaded (its blank row added), as the unedited one.
    void KeepShownCondition();
    // Stores the condition unless it is still the one shown; into a new specification always.
    void StoreCondition(bool newSpecification = false);
    // Lays the condition's controls out from the label's top; false when the window is too small.
    bool LayoutCondition(int labelTop);
    bool HasRows() const { return !rows_.isEmpty(); }
    void ReloadGrid();
    void AppendBlankRow();
    // The expression typed in the advanced view, and the grid's rows hidden and shown again.
    QString ExpressionText() const;
    void SetExpressionText(const QString& text);
    void HideRows();
    void EndCellEdit();

    QLabel* conditionLabel_;
    QLabel* expressionLabel_;

  private:
    // The stored text, then per row its conjunction, operands and operator, as the window would store them
    // (a cell being edited as it was before the edit).
    QStringList ConditionTexts() const;
    void ClearRows();
    void SetUpColumns();
    // At load a frame placed where the action's editor was last keeps its size.
    void ShowView(bool advanced, bool atLoad);
    void ResizeFrameForView(bool advanced, bool atLoad);
    bool HasExpressionFocus() const;
    // The stored condition text, which find and replace in the expression count in.
    CText StoredExpression();

    ConditionControls ids_;
    bool advanced_ = false;
    // The encoding the condition's texts are stored in, so that unedited texts keep their bytes.
    TextEncoding encoding_ = TextEncoding::Utf8;
    RowObjectList rows_;
    QStringList shownTexts_;
    QPointer<CExpressionGridListCtrl> grid_;  // gone once the form is being destroyed
    QPointer<QPlainTextEdit> expressionEdit_;
    CSmartEdit* smartEdit_;
    QPushButton* viewButton_;
};
