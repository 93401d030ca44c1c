#pragma once

#include "actions/TableActionWindow.h"
#include "controls/ValueGridListCtrl.h"

#include <QPointer>

// The editor of the Insert action: the table and the value of each column of the row to add.
class CInsertActionWindow : public CTableActionWindow {
  public:
    enum : int { kValueGrid = 1287 };

    explicit CInsertActionWindow(QWidget* parent = nullptr);
    ~CInsertActionWindow() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ShowsFoundText(const CActionMatch& match) const override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;

    CValueGridListCtrl* Grid() const { return grid_; }
    const RowObjectList& Rows() const { return rows_; }

  protected:
    QList<CGridListCtrl*> Grids() const override;
    QString GridTableName() const override;
    QList<RowObjectList*> RowLists() override { return {&rows_}; }
    void LoadRows() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SetUpColumns();
    void LayOut();

    RowObjectList rows_;
    QPointer<CValueGridListCtrl> grid_;  // gone once the form is being destroyed
};
