#pragma once

#include "actions/TableActionWindow.h"
#include "controls/CriteriaGridListCtrl.h"

#include <QPointer>

// The editor of the Delete action: the table and the criteria of the rows to delete from it.
class CDeleteActionWindow : public CTableActionWindow {
  public:
    enum : int { kCriteriaGrid = 1160 };

    explicit CDeleteActionWindow(QWidget* parent = nullptr);
    ~CDeleteActionWindow() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    void RefreshFromAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ShowsFoundText(const CActionMatch& match) const override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;

    CCriteriaGridListCtrl* Grid() const { return grid_; }
    const RowObjectList& Rows() const { return rows_; }

  protected:
    QList<CGridListCtrl*> Grids() const override;
    QString GridTableName() const override;
    QList<RowObjectList*> RowLists() override { return {&rows_}; }
    void LoadRows() override { LoadRows(false); }
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The table, the rows and the grid from the specification; after a replace in the actions the rows
    // take the action's table rather than their records'.
    void LoadRows(bool tablesFromAction);
    void LayOut();

    RowObjectList rows_;
    QPointer<CCriteriaGridListCtrl> grid_;  // gone once the form is being destroyed
};
