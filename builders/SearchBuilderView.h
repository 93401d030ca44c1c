#pragma once

#include "actions/ActionWindow.h"
#include "builders/DetailsPropPage.h"
#include "builders/SearchBuilderViewInterface.h"
#include "controls/RowObject.h"

#include <QStringList>
#include <QWidget>
#include <array>

class CJoinCriteriaArray;
class CJoinInfo;
class CommandUI;
class IHtmlWindow;
class QTabWidget;
class TJoinsPropPage;
class TSearchGroupSpecification;
class TSizablePropPage;

// One pane of the Search Builder window: its page on the "General" tab and the joins of its side on the
// "Joins" tab.
class CSearchBuilderTabWnd : public QWidget {
  public:
    enum Kind : int { kSearch = 0, kRecordList = 1, kRecordDetail = 2 };
    static constexpr int kDialogId = 10029;
    static constexpr int kTabWindowId = 59648;

    CSearchBuilderTabWnd(Kind kind, ISearchBuilderView* view, int windowWidth, QWidget* parent = nullptr);

    Kind GetKind() const { return kind_; }
    TSizablePropPage* GeneralPage() const { return general_; }
    TJoinsPropPage* JoinsPage() const { return joins_; }
    // The page whose tab is in front.
    TSizablePropPage* FrontPage() const;
    void ShowGeneral();

    // Passed to both pages, the General page first.
    void LoadFromSpec(TSearchGroupSpecification* spec);
    void InitNewAction(TSearchGroupSpecification* spec);
    void StoreToSpec();
    // The model's HTML texts into the specification, and back.
    void StoreTexts();
    void LoadTexts();
    void CommitEdits();
    void SetDataSourceName(const QString& name);
    void EnableControls();

  private:
    template <class Operation>
    void ForBothPages(Operation operation);

    Kind kind_;
    QTabWidget* tabs_;
    TSizablePropPage* general_;
    TJoinsPropPage* joins_;
};

// The editor window of a Search Builder action: the Search, Record List and Record Detail panes, the
// tables and joins of the search side (search and record-list panes) and of the detail side, and Build
// Actions. The texts of a new builder's pages are stored for its HTML window, and Build Actions takes what
// that window holds.
class CSearchBuilderView : public CActionWindow, public ISearchBuilderView, public IDetailResponseTabs {
  public:
    static constexpr ResourceId kFormId = 10008;
    enum Side { kSearchSide, kDetailSide };

    CSearchBuilderView();
    ~CSearchBuilderView() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;

    // The pages' view of the window.
    TSearchBuilder* GetDocument() const override;
    bool IsEditable() const override { return CActionWindow::IsEditable(); }
    void NotifyActionChanged() override { CActionWindow::NotifyActionChanged(); }
    void SetDataSource(const CDSPref& dataSource) override;
    void SetDataSourceName(const QString& name) override;
    bool HandleColumnsDrop(CDataSourceDragList& payload) override;
    bool HasPendingJoinTables() const override { return !pendingJoinTables_.isEmpty(); }
    void RefreshActivePage() override;
    void AddJoinsForNewTables() override;
    void PageColumnsChanged() override;
    bool HasAnyColumns() const override;
    void OpenHtmlWindow(int32_t pageId) override;
    void SetHtmlPageSet(int32_t pageId) override;
    void EnableHtmlTab(int32_t index, bool enabled) override;

    // Command 64060; the status bar then names the actions built or says that none were.
    void BuildActions();

    CSearchBuilderTabWnd* Pane(int kind) const { return panes_[size_t(kind)]; }
    CSearchBuilderTabWnd* FrontPane() const;
    void ShowPane(int kind);
    // The detail side when the detail pane is in front, else the search side.
    Side ActiveSide() const;
    // The tables of the side in front.
    QStringList& GetActivePaneTables();
    QStringList& Tables(Side side) { return side == kSearchSide ? searchTables_ : detailTables_; }
    RowObjectList& Joins(Side side) { return side == kSearchSide ? searchJoins_ : detailJoins_; }
    const QStringList& PendingJoinTables() const { return pendingJoinTables_; }

    // One join record per join of the side, in list order.
    void BuildJoinRecords(Side side, CJoinCriteriaArray& records) const;
    // The joins the detail search is built with: the detail side's, then, when it finds its row by the
    // search side's criteria, those of the search side's joins whose pair of tables the detail side does
    // not join itself.
    QList<CJoinInfo*> DetailSearchJoins() const;
    void LoadJoins(const TSearchGroupSpecification& spec);
    void SaveJoins(TSearchGroupSpecification& spec) const;
    void PruneTables(Side side);
    void AddJoinTables(Side side);
    bool CheckJoins() const;

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The names of the actions that replaced the group; none when the build stopped.
    QStringList BuildGroup();
    static void AppendJoinRecords(const QList<CJoinInfo*>& joins, CJoinCriteriaArray& records);
    // The tables a join of the side may name: those its pages and joins use, on the detail side also
    // those of the search side the detail search reads.
    QStringList JoinableTables(Side side) const;
    // The tables the columns of the side's pages use.
    QStringList ColumnTables(Side side) const;
    void CreatePanes();
    // The action's open HTML window; null when none is open.
    IHtmlWindow* OpenHtmlWindowInterface() const;
    void FitTabs();
    void RunPageCommand(uint32_t id);
    void UpdatePageCommand(uint32_t id, CommandUI& state);

    QTabWidget* tabs_;
    std::array<CSearchBuilderTabWnd*, 3> panes_{};
    QStringList searchTables_;
    QStringList detailTables_;
    QStringList pendingJoinTables_;
    // The joins of each side, owned.
    RowObjectList searchJoins_;
    RowObjectList detailJoins_;
    TSearchGroupSpecification* spec_ = nullptr;
};
