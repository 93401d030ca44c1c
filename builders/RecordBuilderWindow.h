#pragma once

#include "actions/ActionWindow.h"
#include "builders/NewRecordColsListBox.h"
#include "controls/RowObject.h"
#include "foundation/Text.h"

#include <QPointer>

class CNRFormColumnInfo;
class CRecordBuilderDocument;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TInsertGroupSpecification;

// The editor of a New Record Builder action: the form's columns, the options of the one column selected
// alone, and Build Actions. The document's form owns the columns; the list box works on a mirror of them
// (its row list), which is handed back to the form after every change of the list.
class CRecordBuilderWindow : public CActionWindow, public INewRecordColsOwner {
  public:
    enum ControlId {
        kColumnsLabel = 1005,
        kColumnList = 1018,
        kOptionsGroup = 1003,
        kTitleLabel = 1014,
        kTitleEdit = 1016,
        kUserEnters = 1289,
        kFixedValue = 1290,
        kTypeLabel = 1029,
        kTypeCombo = 1023,
        kValueEdit = 1027,
        kRequired = 1258,
    };

    explicit CRecordBuilderWindow(QWidget* parent = nullptr);
    ~CRecordBuilderWindow() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    void AdoptDataSource(const CDSPref& source) override;
    bool AcceptsColumnDrops() const override { return IsEditable(); }
    void ColumnsDropped() override;

    // Runs the properties dialog of the current column's field type; true when one was shown, whichever
    // button closed it, and the window is still open.
    bool ShowFieldProperties();
    // The current column and the open HTML windows stored, the form's HTML read from the specification.
    void StoreBeforeBuild();
    // Replaces the builder's group with newly built actions; the status bar then names them or says that
    // none were built.
    void OnBuildActions();
    // The names of the actions that replaced the group; none when the build stopped.
    QStringList BuildGroup();

    // The column of the exact name; null when none.
    CNRFormColumnInfo* FindColumnByName(const QString& name) const;
    CNRFormColumnInfo* CurrentColumn() const { return current_; }
    CNewRecordColsListBox* ColumnList() const { return list_; }

    // Handlers of the controls.
    void OnSelectionChange();
    void OnTypeAccepted(int index);
    void OnUserEntersClicked();
    void OnFixedValueClicked();
    void OnRequiredClicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    CRecordBuilderDocument* Document() const;
    void SelectCurrentColumn();
    void ShowCurrentColumn();
    static QString ShownTitle(const CNRFormColumnInfo& column);
    void ShowColumnOptions();
    void FillTypeCombo(bool fieldTypes);
    void StoreCurrentColumn();
    void ClearColumnOptions();
    // The value edit shows the fixed value of kinds that have one and is usable only for them.
    void ShowFixedValue();
    void OnTextEdited(QLineEdit* edit, QString CNRFormColumnInfo::*field);
    // The form takes the list's rows, in list order; the list takes the form's columns.
    void FormFromRows();
    void RowsFromForm();
    void FillList();
    void LayOutControls();
    void SetSpacingForFont();

    CText StoredTitle() const;

    TInsertGroupSpecification* specification_ = nullptr;
    CNRFormColumnInfo* current_ = nullptr;
    RowObjectList rows_;
    QLabel* columnsLabel_;
    QPointer<CNewRecordColsListBox> list_;
    QGroupBox* options_;
    QLabel* titleLabel_;
    QLineEdit* title_;
    QRadioButton* userEnters_;
    QRadioButton* fixedValue_;
    QLabel* typeLabel_;
    QComboBox* type_;
    QLineEdit* value_;
    QCheckBox* required_;
};
