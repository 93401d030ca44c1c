#pragma once

#include "builders/SizablePropPage.h"
#include "controls/RowObject.h"

#include <QStringList>

class CJoinsGridListCtrl;
class QLabel;

// The Joins tab of a Search Builder pane: the joins of its side in a grid. The window owns the joins and
// stores them; the page only shows and edits the list it is given.
class TJoinsPropPage : public TSizablePropPage {
  public:
    static constexpr int32_t kDialogId = 10021;
    enum : int { kLabel = 1659, kGrid = 1658 };

    explicit TJoinsPropPage(ISearchBuilderView* view, int windowWidth, QWidget* parent = nullptr);

    TInfoBase* GetPageModel() const override { return nullptr; }
    void LayOut() override {}
    void EnableControls() override;
    void SetDataSourceName(const QString& name) override;
    void LoadFromSpec(TSearchGroupSpecification* spec) override;
    void StoreToSpec() override;
    void OnPageActivated() override;

    // The grid shows the list, which the window keeps owning.
    void SetJoinList(RowObjectList* joins);
    // A proposed join row from each waiting table to the first table of the pane's side.
    void AddJoinsForNewTables(const QStringList& waitingTables, const QStringList& sideTables);
    CJoinsGridListCtrl* Grid() const { return grid_; }

  protected:
    // Columns dropped on the Joins tab are not the page's.
    bool OnColumnsDrop(CDataSourceDragList* /*payload*/) override { return false; }

  private:
    QString dataSourceName_;
    QLabel* label_;
    CJoinsGridListCtrl* grid_;
};
