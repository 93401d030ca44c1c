#pragma once

#include "actions/SearchActionPage.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/QueryPartRecords.h"
#include "controls/RowObject.h"
#include "controls/SelSumListCtrls.h"
#include "platform/WindowMessages.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class CColumnBaseInfo;
class CColumnReferenceArray;
class CCriteriaArray;
class COrderInfoArray;
class CSearchColumnArray;
class CColumnInfo;
class COrderInfo;
class CSearchColumnInfo;
class CSelColumnsListBox;
class CSelGroupbyListBox;
class CSelOrderbyListBox;
class IActionItem;
class QComboBox;
class QLabel;
class QPushButton;
class TSearchSpecification;
struct CriterionRecord;
struct OrderRecord;

// What the Select page needs of the Search action's sheet besides what its grids and lists ask.
class ISearchSelectionSheet : public ISearchCriteriaSheet {
  public:
    // After the page deleted rows: the Joins page forgets the tables no row uses any more.
    virtual void PruneUnusedTables() = 0;
};

// The Select page of the Search editor: the selected columns (with their summary functions), the order-by
// entries, the group-by columns and the group criteria. Its select type decides which lists show and what
// is stored; the type itself is not stored but derived from the stored lists when the page loads.
class CSelectionPage : public CSearchActionPage, public IMessageHandler, public ISelectionSummaryPage {
  public:
    enum : int {
        kTypeLabel = 1010,
        kTypeCombo = 1364,
        kColumnsLabel = 1164,
        kColumnsList = 1138,
        kOrderLabel = 1148,
        kOrderList = 1139,
        kGroupLabel = 1145,
        kGroupList = 1146,
        kGroupCriteriaButton = 1142,
        kGroupCriteriaGrid = 1149,
        kSummaryGrid = 1143
    };
    enum SelectType { kNormal = 0, kSummariesOfGroups = 1, kSummaryOfAllRows = 2 };

    CSelectionPage();
    ~CSelectionPage() override;

    // The sheet, through which the lists and grids accept drops and propose joins.
    void SetSheet(ISearchSelectionSheet* sheet);
    void LoadSpecification(TSearchSpecification* specification);
    void StoreSpecification();
    // Whether the page shows what it loaded or last stored, with no cell being edited.
    bool Unedited() const;
    // Appends the qualified tables of the selected columns, each once.
    void CollectTables(QStringList& tables) const;
    void SetDataSourceName(const QString& name) override;
    void SetActionItem(IActionItem* item);
    void EndGridEditing();
    void EnableControls() override;
    bool OnKillActive() override;

    // ---- what the grids and lists ask ----
    void AddGroupByColumn(CColumnBaseInfo* column) override;
    void RemoveGroupByColumn(CColumnBaseInfo* column) override;
    QString GetColumnFunction(const QString& table, const QString& column) const override;
    void RenameCustomColumn(const QString& oldText, const QString& newText) override;
    bool IsSelectColumn(const CColumnInfo* column) const;
    void LinkOrderItem(COrderInfo* entry);
    bool AddSelectColumnFromCatalog(const CColumnInfo* column);
    void RestoreColumnFunction(CColumnBaseInfo* column);
    void ReloadSummaryGrid();
    bool IsSelectListEmpty() const { return selectedColumns_.isEmpty(); }
    // Order-by entries take the functions of the selected columns they refer to.
    void SyncOrderFunctions();
    // The 1-based position among the selected columns of the entry's column and function; 0 for none.
    int32_t FindSelectPosition(const COrderInfo& entry) const;

    // ---- select type and group criteria ----
    SelectType GetSelectType() const;
    // As choosing the type in the combo.
    void ChooseSelectType(SelectType type);
    void ApplySelectType();
    void ToggleGroupCriteria();
    bool AreGroupCriteriaShown() const { return groupCriteriaShown_ != 0; }
    // How far the group criteria grow the page: 110 pixels in large-font mode, 89 otherwise.
    static int GroupCriteriaHeight();
    // A stored column text split as a summary column ("SUM(DISTINCT owner.table.column)"): the function
    // when it is one of the summary keywords, with the table, owner and column it names; else the function
    // is empty and nothing else changes.
    static void SplitSummaryColumn(QString& table, QString& owner, QString& column, QString& function);

    const RowObjectList& SelectedColumns() const { return selectedColumns_; }
    const RowObjectList& OrderEntries() const { return orderEntries_; }
    const RowObjectList& GroupByColumns() const { return groupByColumns_; }
    const RowObjectList& GroupCriteria() const { return groupCriteria_; }
    CSelSumColumnListCtrl* SummaryGrid() const { return summaryGrid_; }
    CSelSumCriteriaListCtrl* GroupCriteriaGrid() const { return criteriaGrid_; }
    CSelColumnsListBox* ColumnsList() const { return columnsList_; }
    CSelOrderbyListBox* OrderList() const { return orderList_; }
    CSelGroupbyListBox* GroupList() const { return groupList_; }
    QComboBox* TypeCombo() const { return typeCombo_; }
    QPushButton* GroupCriteriaButton() const { return groupButton_; }

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void DeleteRows();
    // The records the rows give, as the store writes them.
    void WriteRecords(CSearchColumnArray& select, COrderInfoArray& order, CColumnReferenceArray& groups,
                      CCriteriaArray& having) const;
    void RememberLoadedRecords();
    // Every list and grid shows its rows again (after the rows were replaced).
    void ReloadAllLists();
    void SetUpGridColumns();
    void MakeOrderItem(const OrderRecord& record);
    void MakeGroupCriterion(const CriterionRecord& record);
    void ClearFunctions(bool orderEntriesToo);
    void GiveMaxToColumnsWithout();
    void DeleteGroupByAndCriteria();
    void HideGroupCriteriaIfShown();
    void LayoutControls();
    void OnDeleteSelection();
    void ReloadOrderList();
    void ReloadGroupList();

    CSelSumCriteriaListCtrl* criteriaGrid_ = nullptr;
    CSelSumColumnListCtrl* summaryGrid_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QLabel* orderLabel_ = nullptr;
    QLabel* groupLabel_ = nullptr;
    CSelColumnsListBox* columnsList_ = nullptr;
    CSelOrderbyListBox* orderList_ = nullptr;
    CSelGroupbyListBox* groupList_ = nullptr;
    QPushButton* groupButton_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QLabel* columnsLabel_ = nullptr;
    int32_t groupCriteriaShown_ = 0;
    TSearchSpecification* specification_ = nullptr;
    ISearchSelectionSheet* sheet_ = nullptr;
    IActionItem* actionItem_ = nullptr;
    QString dataSourceName_;
    RowObjectList selectedColumns_;
    RowObjectList orderEntries_;
    RowObjectList groupByColumns_;
    RowObjectList groupCriteria_;
    CStoredRecords storedSelect_;
    CStoredRecords storedOrder_;
    CStoredRecords storedGroups_;
    CStoredRecords storedHaving_;
};
