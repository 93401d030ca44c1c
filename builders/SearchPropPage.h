#pragma once

#include "builders/SizablePropPage.h"

class CGreyItemsComboBox;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TSearchInfo;

// The Search pane's page: the columns of the generated search form and of its criteria. For each column
// the user sets a title and an operator, and whether the visitor enters the value (with a form field
// type) or the value is fixed (with a fixed-value kind).
class TSearchPropPage : public TSizablePropPage {
  public:
    static constexpr int32_t kDialogId = 10000;
    // Controls of the page.
    enum : int {
        kListLabel = 1004,
        kList = 1017,
        kGroup = 1002,
        kTitleLabel = 1013,
        kTitle = 1015,
        kOperatorLabel = 1021,
        kOperator = 1020,
        kUserEnters = 1046,
        kFixedValue = 1047,
        kTypeLabel = 1028,
        kType = 1022,
        kValue = 1026,
        kIncludeIfEmpty = 1048,
    };

    explicit TSearchPropPage(ISearchBuilderView* view, QWidget* parent = nullptr);

    TInfoBase* GetPageModel() const override;
    void LayOut() override;
    QSize minimumSizeHint() const override;
    void RemoveColumn(int32_t key) override;
    void EnableControls() override;
    void PageCommand(uint32_t id, CommandUI* state) override;
    void AddDroppedColumn(const CColumnInfo& column, int index) override;
    void ShowCurrentColumn() override;
    void LoadFromSpec(TSearchGroupSpecification* spec) override;
    void StoreToSpec() override;
    void StoreTexts() override;
    void LoadTexts() override;
    void CommitEdits() override;
    void OnPageActivated() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) override;

    // The user's edits.
    void OnOperatorChosen();
    void OnTitleEdited(const QString& text);
    void OnValueEdited(const QString& text);
    void OnTypeChosen(int index);
    void OnFixedValueClicked();
    void OnUserEntersClicked();
    void OnIncludeClicked();
    // Runs the Field Properties dialog of the column's form field type; true when it was shown.
    bool RunFieldProperties(TColumnInfo& column);

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    struct Rows {
        int height, labelWidth, listLabel, listWidth, groupContent;
    };
    Rows MeasureRows() const;
    TSearchInfo* Model() const;
    // The single selected column; null for none or several.
    TColumnInfo* CurrentColumn() const;
    bool ExactlyOneSelected() const;
    void GreyOperatorsForType(const TColumnInfo& column);
    void SelectOperator(int32_t code);
    int32_t SelectedOperator() const;
    // Shows the radio buttons, type box, value edit and include box for the column and the shown operator;
    // showing changes nothing of the column.
    void ShowValueOptions(const TColumnInfo& column);
    // After the user's edit: an operator that takes no value leaves the visitor nothing to enter, and the
    // include option follows the operator and the value source; then shows them.
    void ApplyValueOptions(TColumnInfo& column);
    void FillTypeBox(bool fieldTypes, int selection);

    TSearchGroupSpecification* spec_ = nullptr;
    int32_t includeRemembered_ = 0;
    // What the type box lists: at first the three value sources, then field types or fixed-value kinds.
    enum class TypeBoxContent { kValueSources, kFieldTypes, kFixedKinds };
    TypeBoxContent typeBoxContent_ = TypeBoxContent::kValueSources;

    QLabel* listLabel_;
    QGroupBox* group_;
    QLabel* titleLabel_;
    QLineEdit* title_;
    QLabel* operatorLabel_;
    CGreyItemsComboBox* operator_;
    QRadioButton* userEnters_;
    QRadioButton* fixedValue_;
    QLabel* typeLabel_;
    QComboBox* type_;
    QLineEdit* value_;
    QCheckBox* includeIfEmpty_;
};
