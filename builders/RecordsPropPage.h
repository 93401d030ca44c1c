#pragma once

#include "builders/SizablePropPage.h"

class COrderbyListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TRecordsInfo;

// The Record List pane's page: the columns the generated record list shows, how each is displayed and
// formatted, the Order By columns with their directions, and how many records a list page holds.
class TRecordsPropPage : public TSizablePropPage {
  public:
    static constexpr int32_t kDialogId = 10002;
    enum : int {
        kListLabel = 1035,
        kList = 1019,
        kOrderByLabel = 1050,
        kOrderBy = 1041,
        kOptionsGroup = 1036,
        kTitleLabel = 1013,
        kTitle = 1015,
        kDisplayLabel = 1628,
        kDisplay = 1629,
        kImagePathLabel = 1630,
        kImagePath = 1631,
        kFormatLabel = 1632,
        kFormat = 1633,
        kDecimalsLabel = 1634,
        kDecimals = 1635,
        kLineBreaks = 1032,
        kMatchesGroup = 1038,
        kLimit = 1053,
        kLimitEdit = 1033,
        kNoMaximum = 1054,
        kMultiplePages = 1057,
    };

    explicit TRecordsPropPage(ISearchBuilderView* view, QWidget* parent = nullptr);
    ~TRecordsPropPage() override;

    COrderbyListBox* GetOrderByList() const { return orderBy_; }

    TInfoBase* GetPageModel() const override;
    void LayOut() override;
    QSize minimumSizeHint() const override;
    void EnableControls() override;
    void PageCommand(uint32_t id, CommandUI* state) override;
    void AddDroppedColumn(const CColumnInfo& column, int index) override;
    // Its sort column goes with it.
    void RemoveColumn(int32_t key) override;
    void ShowCurrentColumn() override { UpdateControls(); }
    void SetDataSourceName(const QString& name) override;
    void LoadFromSpec(TSearchGroupSpecification* spec) override;
    void StoreToSpec() override;
    void StoreTexts() override;
    void LoadTexts() override;
    void OnPageActivated() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) override;
    // The display columns are dragged into the Order By list.
    bool DragsColumnsOut() const override { return true; }

    // Fills both lists and the maximum matches from the model.
    void FillLists();
    // Shows the selected display column's options.
    void UpdateControls();
    // Adds the display column as a sort column at the Order By index (-1: the end); 61306 when it is
    // sorted already. False only without a column or a model.
    bool AddSortColumn(TColumnInfo* column, int32_t key, int32_t direction, int index);
    bool RemoveSortColumn(int32_t key);

    // The user's edits.
    void OnTitleEdited(const QString& text);
    void OnDisplayChosen(int index);
    void OnFormatChosen(int index);
    void OnLineBreaksClicked();
    void OnImagePathEdited(const QString& text);
    void OnDecimalsEdited(const QString& text);
    void OnLimitClicked();
    void OnNoMaximumClicked();
    void OnLimitEdited(const QString& text);
    void OnMultiplePagesClicked();

  protected:
    bool OnColumnsDrop(CDataSourceDragList* payload) override;
    bool OnDeleteSelection() override;

  private:
    class SortListPage;

    struct Rows {
        int height, labelWidth, listLabel, listWidth, third, groupContent, options, matches;
    };
    Rows MeasureRows() const;
    TRecordsInfo* Model() const;
    TColumnInfo* CurrentColumn() const;
    void ReloadSortOrder();

    TSearchGroupSpecification* spec_ = nullptr;
    std::unique_ptr<SortListPage> sortListPage_;
    COrderbyListBox* orderBy_;
    QLabel* listLabel_;
    QLabel* orderByLabel_;
    QGroupBox* optionsGroup_;
    QLabel* titleLabel_;
    QLineEdit* title_;
    QLabel* displayLabel_;
    QComboBox* display_;
    QLabel* imagePathLabel_;
    QLineEdit* imagePath_;
    QLabel* formatLabel_;
    QComboBox* format_;
    QLabel* decimalsLabel_;
    QLineEdit* decimals_;
    QCheckBox* lineBreaks_;
    QGroupBox* matchesGroup_;
    QRadioButton* limit_;
    QLineEdit* limitEdit_;
    QRadioButton* noMaximum_;
    QCheckBox* multiplePages_;
};
