#pragma once

#include "actions/TableActionWindow.h"
#include "controls/CriteriaGridListCtrl.h"
#include "controls/ValueGridListCtrl.h"

#include <QPointer>

// The editor of the Update action: the table, the criteria of the rows to change and the values to give
// their columns. The table comes from the values, else from the criteria, and stays while either grid
// has rows.
class CUpdateActionWindow : public CTableActionWindow {
  public:
    enum : int { kCriteriaLabel = 1285, kCriteriaGrid = 1162, kValuesLabel = 1164, kValueGrid = 1163 };

    explicit CUpdateActionWindow(QWidget* parent = nullptr);
    ~CUpdateActionWindow() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    // The focused grid decides where a find starts; from the start it is the criteria grid.
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ShowsFoundText(const CActionMatch& match) const override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;

    CCriteriaGridListCtrl* CriteriaGrid() const { return criteriaGrid_; }
    CValueGridListCtrl* ValueGrid() const { return valueGrid_; }
    const RowObjectList& CriteriaRows() const { return criteriaRows_; }
    const RowObjectList& ValueRows() const { return valueRows_; }

  protected:
    QList<CGridListCtrl*> Grids() const override;
    QString GridTableName() const override;
    QList<QWidget*> Labels() const override;
    QList<RowObjectList*> RowLists() override { return {&criteriaRows_, &valueRows_}; }
    void LoadRows() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void LayOut();

    RowObjectList valueRows_;
    RowObjectList criteriaRows_;
    QPointer<CValueGridListCtrl> valueGrid_;  // gone once the form is being destroyed
    QPointer<CCriteriaGridListCtrl> criteriaGrid_;
    QLabel* criteriaLabel_;
    QLabel* valuesLabel_;
};
