#pragma once

#include "actions/ActionWindow.h"
#include "actions/SearchSelectionPage.h"
#include "platform/PropertySheet.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class CCriteriaPage;
class CDataSourceDragList;
class CResultsPage;
class CSearchActionPage;
class CSearchJoinsPage;

// The sheet of the Search action's editor: its pages in the order Select, Criteria, Results, Joins. It hands
// every load, store, table and data-source call to the pages, passes the window's editable state on to them
// and decides, through the Joins page, whether dropped tables may join the action's tables.
class CSearchActionSheet : public PropertySheet, public ISearchSelectionSheet, public IMessageHandler {
  public:
    explicit CSearchActionSheet(QWidget* parent);
    ~CSearchActionSheet() override;

    CSelectionPage* SelectionPage() const { return selectionPage_.get(); }
    CCriteriaPage* CriteriaPage() const { return criteriaPage_.get(); }
    CResultsPage* ResultsPage() const { return resultsPage_.get(); }
    CSearchJoinsPage* JoinsPage() const { return joinsPage_.get(); }
    QList<CSearchActionPage*> Pages() const;
    // Shows the page; false when the active page refused to be left.
    bool ActivatePage(CSearchActionPage* page);

    void LoadSpecification(TSearchSpecification* specification);
    void StoreSpecification();
    // Reads the pages that look tables up again, unless one of them was changed since it was loaded.
    void RefreshTables(TSearchSpecification* specification);
    // Whether a page wrote query records since the last call (the tables may then have changed).
    bool TakeWroteQuery();
    // The qualified names of the tables the pages' rows use, each once (case ignored).
    void CollectTables(QStringList& tables) const;
    // The tables of the selected columns and the criteria only (what must be joined).
    void CollectColumnTables(QStringList& tables) const;
    // True when neither a column is selected nor a criterion left.
    bool HasNoColumns() const;
    // The select type of the selected columns (0 Normal, 1 Summaries of Groups, 2 Summary of All Rows) and
    // whether any column is selected.
    int32_t SelectType() const;
    bool HasSelectedColumns() const;
    void SetDataSourceName(const QString& name);
    void SetActionItem(IActionItem* item);
    void EndGridEditing();
    // Asks the window chain once whether the action may be edited and enables every created page by it.
    void ApplyEditableState();
    void RelayoutPages();

    bool AcceptDroppedTables(const CDataSourceDragList* payload) override;
    void ActivateJoinsPageIfPending() override;
    void PruneUnusedTables() override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // Set by the window's initial update; the pages are not laid out before.
    int32_t ready = 0;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::unique_ptr<CSelectionPage> selectionPage_;
    std::unique_ptr<CCriteriaPage> criteriaPage_;
    std::unique_ptr<CResultsPage> resultsPage_;
    std::unique_ptr<CSearchJoinsPage> joinsPage_;
};

// The editor of the Search action: the sheet fills the form. Storing keeps the action's table list and
// column catalog in step with the pages and warns when the Results HTML names a column that is not
// selected.
class CSearchActionWindow : public CActionWindow {
  public:
    explicit CSearchActionWindow(QWidget* parent = nullptr);
    ~CSearchActionWindow() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    void SetWindowTitle(const QString& caption) override;
    void RefreshTables() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // The pages into the specification, without the table and catalog bookkeeping (the HTML window reads
    // the selected columns this way).
    void StorePages();
    // A summary column "FUNC(owner.table.column)" without a table gives the table and the column.
    static void SplitSummaryColumn(QString& column, QString& table);
    // The name of each selected column as a Results HTML tag refers to it.
    QStringList CollectColumnReferences() const;
    // Shows 61321 at the first @COLUMN tag of the HTML that names no selected column.
    void CheckResultsColumnReferences(const QString& html);
    // With no column and no criterion left, the action forgets its data source.
    void ClearDataSourceIfEmpty();
    // Grows (or shrinks) the frame for the group criteria.
    void ResizeFrame(bool grow);

    CSearchActionSheet* Sheet() const { return sheet_; }
    TSearchSpecification* Specification() const { return specification_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void StoreTablesAndCatalog();
    void RebuildColumnCatalog();
    // Whether the stored Results HTML or selected columns changed since they were loaded or last checked;
    // they are remembered as checked.
    bool ReferencesChangedSinceChecked();

    TSearchSpecification* specification_ = nullptr;
    QString checkedHtml_;
    QStringList checkedColumns_;
    QPointer<CSearchActionSheet> sheet_;  // gone once the form is being destroyed
};
