#pragma once

#include "actions/SearchActionPage.h"
#include "controls/QueryPartRecords.h"
#include "controls/RowObject.h"

#include <QStringList>

class CDataSourceDragList;
class CJoinCriteriaArray;
class CJoinsGridListCtrl;
class CSearchActionSheet;
class IActionItem;
class TSearchSpecification;

// The joins of the Search action and the tables it uses. When columns of a table the action does not use
// yet are dropped on another page, this page asks the user whether a join is wanted and proposes it; on
// store it names the tables that no join reaches.
class CSearchJoinsPage : public CSearchActionPage {
  public:
    enum : int { kGrid = 1658 };

    explicit CSearchJoinsPage(CSearchActionSheet* sheet);
    ~CSearchJoinsPage() override;

    void LoadSpecification(TSearchSpecification* specification);
    void StoreSpecification();
    // Whether the page shows what it loaded or last stored, with no cell being edited.
    bool Unedited() const;
    // The joins' tables, left then right, each once (case ignored), appended.
    void CollectTables(QStringList& tables) const;
    void SetDataSourceName(const QString& name);
    void SetActionItem(IActionItem* item);
    void EndGridEditing();

    // Whether the payload's tables may be dropped: known tables and the action's first table are; a new
    // table asks once per drop (Define, Later, Cancel); refused tables leave the payload. False also when
    // the editor closed while asking: the caller then touches nothing of it.
    bool AcceptDroppedTables(CDataSourceDragList* payload);
    bool HasPendingTables() const { return !pending_.isEmpty(); }
    // A join from each table waiting for one to the action's first table.
    void ProposePendingJoins();
    bool IsTableInJoins(const QString& name) const;
    // Forgets the tables that neither the columns nor the criteria nor a join use any more.
    void PruneUnusedTables();
    // True when no column and no criterion is left and no join either; the table list is then emptied.
    bool NoColumnsLeft();
    // Shows the tables of the columns and criteria that no join reaches; true when all are joined.
    bool CheckJoins() const;

    void EnableControls() override;
    bool OnSetActive() override;

    CJoinsGridListCtrl* Grid() const { return grid_; }
    const RowObjectList& Joins() const { return joins_; }
    const QStringList& Tables() const { return tables_; }
    const QStringList& PendingTables() const { return pending_; }

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    void AddJoinTablesToTableList();
    void WriteRecords(CJoinCriteriaArray& records) const;
    QList<std::pair<QString, QString>> JoinTables() const;

    CSearchActionSheet* sheet_;
    CJoinsGridListCtrl* grid_ = nullptr;
    TSearchSpecification* specification_ = nullptr;
    QStringList tables_;
    RowObjectList joins_;
    CStoredRecords stored_;
    QStringList pending_;
    QString dataSourceName_;
    IActionItem* actionItem_ = nullptr;
};
