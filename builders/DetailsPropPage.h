#pragma once

#include "builders/SizablePropPage.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TDetailsInfo;

// What the record-detail page asks of the Search Builder window beyond the pages' interface: the tabs of
// the action's HTML window that show the delete and update responses follow the page's options. The
// window implements it beside ISearchBuilderView.
class IDetailResponseTabs {
  public:
    static constexpr int32_t kDeleteResponseTab = 3;
    static constexpr int32_t kUpdateResponseTab = 4;

    virtual ~IDetailResponseTabs() = default;
    // Enables or disables the tab (counted from 0) of the action's open HTML window; nothing when closed.
    virtual void EnableHtmlTab(int32_t index, bool enabled) = 0;
};

// The Record Detail page of the Search Builder: the columns the detail page shows, how each is titled,
// shown and formatted, which the visitor may update and with which form field, and whether the record may
// be deleted and from which table.
class TDetailsPropPage : public TSizablePropPage {
  public:
    static constexpr int32_t kDialogId = 10001;
    // Control ids.
    static constexpr int kDisplayColumns = 1019;
    static constexpr int kTitle = 1015;
    static constexpr int kAllowUpdate = 1031;
    static constexpr int kFieldType = 1049;
    static constexpr int kDisplay = 1629;
    static constexpr int kImagePath = 1631;
    static constexpr int kFormat = 1633;
    static constexpr int kDecimals = 1635;
    static constexpr int kLineBreaks = 1032;
    static constexpr int kAllowDelete = 1042;
    static constexpr int kDeleteTable = 1043;
    // Commands of the Search Builder window that the page serves.
    static constexpr uint32_t kHeaderHtmlCommand = 600;
    static constexpr uint32_t kFooterHtmlCommand = 601;
    static constexpr uint32_t kPageFormatCommand = 602;
    static constexpr uint32_t kButtonTitlesCommand = 604;
    static constexpr uint32_t kDeleteResponseCommand = 605;
    static constexpr uint32_t kUpdateResponseCommand = 606;
    static constexpr uint32_t kFieldPropertiesCommand = 607;
    // The HTML pages of the action that commands 600, 601, 605 and 606 open.
    static constexpr int32_t kDetailHeaderPage = 5020;
    // Texts that find and replace reach, by property id; the row is the display position plus 1.
    static constexpr int32_t kTitleProperty = 5024;
    static constexpr int32_t kImagePathProperty = 5025;
    static constexpr int32_t kDecimalsProperty = 5026;

    // The document's detail model gets the Save, Reset Values and Delete buttons.
    explicit TDetailsPropPage(ISearchBuilderView* view, QWidget* parent = nullptr);

    // Fills the controls from the model; runs when the page is first shown.
    void OnInitDialog();
    void UpdateControls();
    void UpdateAnyUpdatable();
    // One entry per qualified table of the page's columns, counting them; names compared whole, ignoring
    // case.
    void AddDeleteTable(const QString& qualifiedTable);
    void ReleaseDeleteTable(const QString& qualifiedTable);
    void EnableDeleteControls();
    // Runs the wizard of the selected column's field type: 1 for OK (or when nothing ran), 0 for Cancel.
    int EditFieldProperties();

    // The control notifications. Every change of a column or record option marks the action changed, so
    // that closing the window offers to save it.
    void OnTitleChanged();
    void OnDisplayChanged();
    void OnFormatChanged();
    void OnLineBreaksClicked();
    void OnImagePathChanged();
    void OnDecimalsChanged();
    void OnFieldTypeChanged();
    void OnAllowUpdateClicked();
    void OnAllowDeleteClicked();
    void OnDeleteTableChanged();

    int32_t GetDeleteResponseFlag() const { return deleteResponse_; }
    int32_t GetUpdateResponseFlag() const { return updateResponse_; }

    void InsertDroppedColumns(const CDataSourceDragList& payload) override;
    void RemoveColumn(int32_t key) override;
    void EnableControls() override;
    void PageCommand(uint32_t id, CommandUI* state) override;
    void AddDroppedColumn(const CColumnInfo& column, int index) override;
    void ShowCurrentColumn() override { UpdateControls(); }
    TInfoBase* GetPageModel() const override;
    // Before the page is first shown, which then fills the controls from the model.
    void LoadFromSpec(TSearchGroupSpecification* spec) override;
    void StoreToSpec() override;
    void StoreTexts() override;
    void LoadTexts() override;
    void OnPageActivated() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();
    TColumnInfo* SelectedColumn() const;
    QList<TColumnInfo*> SelectedColumns() const;
    // The delete-table entry of the name; -1 when none.
    int FindDeleteTable(const QString& qualifiedTable) const;
    void EnableHtmlTab(int32_t index, bool enabled);
    void ShowColumnOptions(const TColumnInfo& column);
    void ClearColumnOptions();
    // The edit of a find property; null for another id.
    QLineEdit* PropertyEdit(int32_t propertyId) const;

    TDetailsInfo* model_ = nullptr;
    TSearchGroupSpecification* specification_ = nullptr;
    bool initialized_ = false;
    // Set while the page fills its controls, whose notifications then change nothing.
    bool updating_ = false;
    int32_t fieldProperties_ = 0;
    int32_t deleteResponse_ = 0;
    int32_t updateResponse_ = 0;

    CColsListBox* columns_;
    QLineEdit* title_;
    QCheckBox* allowUpdate_;
    QComboBox* fieldType_;
    QComboBox* display_;
    QLineEdit* imagePath_;
    QComboBox* format_;
    QLineEdit* decimals_;
    QCheckBox* lineBreaks_;
    QCheckBox* allowDelete_;
    QComboBox* deleteTable_;
};
