#pragma once

#include "actions/SearchActionPage.h"
#include "controls/QueryPartRecords.h"
#include "controls/RowObject.h"
#include "platform/WindowMessages.h"

#include <QStringList>

class CActionMatch;
class CSearchActionSheet;
class CSearchCriteriaListCtrl;
class IActionItem;
class QLabel;
class TSearchSpecification;

// The WHERE criteria of the Search action, one row per criterion in the criteria grid; the rows are the
// page's copies of the stored records until the next store.
class CCriteriaPage : public CSearchActionPage, public IMessageHandler {
  public:
    enum : int { kLabel = 1285, kGrid = 1132 };

    explicit CCriteriaPage(CSearchActionSheet* sheet);
    ~CCriteriaPage() override;

    void LoadSpecification(TSearchSpecification* specification);
    // Ends a pending cell edit; when the rows changed, drops the separators before the first and after the
    // last criterion and writes the criteria.
    void StoreSpecification();
    // Whether the page shows what it loaded or last stored, with no cell being edited.
    bool Unedited() const;
    // The rows' qualified tables, each once (case ignored), appended.
    void CollectTables(QStringList& tables) const;
    void SetDataSourceName(const QString& name);
    void SetActionItem(IActionItem* item);
    void EndGridEditing();
    bool HasNoCriteria() const { return rows_.isEmpty(); }

    bool GetFindContext(CActionMatch& match, bool fromStart) const;
    void ShowFoundText(const CActionMatch& match);
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText);

    void EnableControls() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    CSearchCriteriaListCtrl* Grid() const { return grid_; }
    const RowObjectList& Rows() const { return rows_; }

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    CSearchActionSheet* sheet_;
    TSearchSpecification* specification_ = nullptr;
    RowObjectList rows_;
    CStoredRecords stored_;
    QLabel* label_ = nullptr;
    CSearchCriteriaListCtrl* grid_ = nullptr;
    QString dataSourceName_;
    IActionItem* actionItem_ = nullptr;
};
