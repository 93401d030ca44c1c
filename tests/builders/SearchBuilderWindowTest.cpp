// The Search Builder window over shop.vaf: its panes and their commands, finds, joins stored with the
// pages, and Build Actions from the window.

#include "OpenQuestion.h"
#include "shell/HeldWrites.h"
#include "SearchBuilderAppSupport.h"
#include "browser/BrowserTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/ColumnInfo.h"
#include "builders/JoinsPropPage.h"
#include "builders/RecordsPropPage.h"
#include "builders/SearchBuilder.h"
#include "builders/SizablePropPage.h"
#include "builders/resources/BuilderIds.h"
#include "controls/DragProtocol.h"
#include "controls/JoinDialogs.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "controls/QueryPartInfo.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/MessageBox.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/services/ActionWindowInterface.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>

namespace {

// Before each test this fixture opens a builder window on a "Customers" action, over a catalog
// whose customers and orders tables share a customer_id column. Tests work through the raw window
// pointer; a test that closes the window sets it to null, and the tests that loop over closings
// open it again from item.
class SearchBuilderWindowTest : public SearchBuilderAppTest {
  public:
    // The base SetUp runs first because the actions used here come from it. The tables go into the
    // catalog before any drop looks them up. A window that fails to open is a fatal failure here,
    // so the test body, which uses window without checking, does not run.
    void SetUp() override {
        SearchBuilderAppTest::SetUp();
        catalog.AddTable("", "customers", {{"customer_id", "long", 0, true}, {"name", "vcha", 60}});
        catalog.AddTable("", "orders", {{"order_id", "long", 0, true}, {"customer_id", "long"}});
        item = AddAction(*actions, 23, "Customers");
        window = Open(item);
        ASSERT_NE(window, nullptr);
    }
    // The enabled states of commands 600 to 607 as the window reports them, "1" or "0" each.
    std::string CommandStates() {
        std::string states;
        // Every id gets a fresh CommandUI, so no state carries over from the command before. The
        // character at position n stands for command 600 + n: "11101000" means 600, 601, 602 and
        // 604 are enabled and 603, 605, 606 and 607 are not.
        for (uint32_t id = 600; id <= 607; ++id) {
            CommandUI ui(id);
            window->OnCmdMsg(id, CommandPass::Update, &ui);
            states += ui.Enabled() ? '1' : '0';
        }
        return states;
    }

  public:
    // Makes a join on customer_id in both tables, whatever tables are named, with no check that
    // they have that column. The caller gets a plain new object and appends it to one of the
    // window's join lists. It is static and public because FillBuilder, outside the class, uses it
    // too.
    static CJoinInfo* Join(const char* left, const char* right) {
        auto* join = new CJoinInfo;
        join->SetLeftTable(left);
        join->SetLeftColumn("customer_id");
        join->SetRightTable(right);
        join->SetRightColumn("customer_id");
        return join;
    }

    // Drops customers, then orders, on the pane's column list and takes the join the Joins page proposes
    // for them: the first join of side, null when none was proposed.
    CJoinInfo* DropTwoJoinedTables(int pane, CSearchBuilderView::Side side) {
        window->ShowPane(pane);
        QListWidget* list = window->Pane(pane)->GeneralPage()->GetColumnList();
        // The answer is armed before the drops because the prompt runs modally inside the drop.
        // One object covers both drops, so its count tells whether the first table, which has
        // nothing to join to yet, stayed without a question.
        ModalAnswer<CPromptJoinDlg> define([](CPromptJoinDlg& prompt) { prompt.accept(); });
        for (const char* table : {"customers", "orders"}) {
            auto payload = std::make_unique<CDataSourceDragList>();
            payload->AddTable(FindCurrentTable(table));
            // The drop point is in screen coordinates, taken a few pixels inside the list's
            // viewport so that the drop hits this list.
            payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
            PostColumnsDrop(list, std::move(payload));
            // The posted drop waits as a queued call on the application object. Sending just that
            // object's MetaCall events handles the drop here, including the modal question, before
            // the next table is dropped.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
        EXPECT_EQ(define.shown, 1);
        // value(0) gives null for an empty list instead of failing, and the cast passes null on,
        // so the caller's own assertion reports a join that was not proposed.
        return dynamic_cast<CJoinInfo*>(window->Joins(side).value(0));
    }

    TestCatalog catalog;
    CActionItem* item = nullptr;
    CSearchBuilderView* window = nullptr;
};

TEST_F(SearchBuilderWindowTest, PanesHoldTheirPagesAndJoinsTabs) {
    QStringList titles;
    for (int kind = 0; kind < 3; ++kind) {
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is two parents
        // above the pane. The cast gives null if the nesting changes, and the assertion then stops
        // the test before tabs is used.
        auto* tabs = dynamic_cast<QTabWidget*>(window->Pane(kind)->parentWidget()->parentWidget());
        ASSERT_NE(tabs, nullptr);
        titles << tabs->tabText(kind);
        // Dialog numbers do not follow the order of the panes: Search is 10000, Record List 10002
        // and Record Detail 10001.
        EXPECT_EQ(window->Pane(kind)->GeneralPage()->GetDialogId(), 10000 + (kind == 1   ? 2
                                                                             : kind == 2 ? 1
                                                                                         : 0));
        // Addresses are compared, not contents: the grid has to edit the window's own join list
        // rather than a copy. Search and Record List share the search side's list, so a join made
        // on either pane is seen on both.
        EXPECT_EQ(
            window->Pane(kind)->JoinsPage()->Grid()->rowList,
            &window->Joins(kind == 2 ? CSearchBuilderView::kDetailSide : CSearchBuilderView::kSearchSide));
    }
    EXPECT_EQ(titles, (QStringList{" Search", " Record List", " Record Detail"}));
}

TEST_F(SearchBuilderWindowTest, AttributeCommandsFollowThePageInFront) {
    // The joinsTab rows put the Joins page in front. The last case is the Record List again with
    // its Joins page in front: there all eight commands are off, although three are on for its
    // general page.
    const struct {
        int pane;
        bool joinsTab;
        const char* states;  // 600 to 607
    } cases[] = {
        {CSearchBuilderTabWnd::kSearch, false, "11111000"},
        {CSearchBuilderTabWnd::kRecordList, false, "11100000"},
        {CSearchBuilderTabWnd::kRecordDetail, false, "11101000"},
        {CSearchBuilderTabWnd::kRecordList, true, "00000000"},
    };
    for (const auto& each : cases) {
        window->ShowPane(each.pane);
        // Bringing the general page forward first gives every case the same start, whichever tab
        // was left in front. The joins case then switches to tab 1.
        window->Pane(each.pane)->ShowGeneral();
        if (each.joinsTab)
            dynamic_cast<QTabWidget*>(window->Pane(each.pane)->GeneralPage()->parentWidget()->parentWidget())
                ->setCurrentIndex(1);
        EXPECT_EQ(CommandStates(), each.states) << each.pane << each.joinsTab;
    }
}

TEST_F(SearchBuilderWindowTest, AFindMatchBringsItsPaneForward) {
    // Pairs a property number, as a find match carries it, with the pane that has to come forward.
    // Record List and Record Detail appear with two numbers each, so the mapping is from many
    // properties to one pane.
    const struct {
        int32_t property;
        int pane;
    } cases[] = {{5003, CSearchBuilderTabWnd::kSearch},
                 {5013, CSearchBuilderTabWnd::kRecordList},
                 {5016, CSearchBuilderTabWnd::kRecordList},
                 {5024, CSearchBuilderTabWnd::kRecordDetail},
                 {5026, CSearchBuilderTabWnd::kRecordDetail}};
    for (const auto& each : cases) {
        // Starts on a different pane, so the match has to cause the switch: for a match on pane 0
        // the window first shows pane 2, for the others pane 0. Without this a find that did
        // nothing could pass.
        window->ShowPane(each.pane == 0 ? 2 : 0);
        CActionMatch match;
        match.SetProperty(each.property, 1);
        window->ShowFoundText(match);
        EXPECT_EQ(window->FrontPane()->GetKind(), each.pane) << each.property;
        // The pane alone is not enough: the general page, where the found text is, must be in
        // front of the Joins page as well.
        EXPECT_EQ(window->FrontPane()->FrontPage(), window->FrontPane()->GeneralPage());
    }
}

TEST_F(SearchBuilderWindowTest, JoinsOfBothSidesAreStoredAndLoadedWithTheirTables) {
    // The joins are appended straight to the window's lists, past the Joins page, and no table
    // list is set. The tables checked at the end can therefore come from nothing but the joins.
    window->Joins(CSearchBuilderView::kSearchSide) << Join("customers", "orders");
    window->Joins(CSearchBuilderView::kDetailSide) << Join("orders", "orders");
    window->SaveAction();
    auto* spec = dynamic_cast<TSearchGroupSpecification*>(item->GetSpecification());
    ASSERT_NE(spec, nullptr);
    CJoinInfoArray detail;
    spec->GetDetailJoins(detail);
    ASSERT_EQ(detail.GetCount(), 1u);
    // The flag is not set by this test: it follows from both ends of the join naming orders.
    EXPECT_EQ(detail.ElementAt(0)->sameTable, 1) << "a self-join";
    // The lists still hold the joins from above when they are loaded again. A size of 1 afterwards
    // shows that loading replaces what is there; appending would give 2.
    window->LoadJoins(*spec);
    ASSERT_EQ(window->Joins(CSearchBuilderView::kSearchSide).size(), 1);
    auto* join = dynamic_cast<CJoinInfo*>(window->Joins(CSearchBuilderView::kSearchSide).front());
    EXPECT_EQ(join->GetLeftTable(), "customers");
    EXPECT_EQ(join->GetRightColumn(), "customer_id");
    // Each side's table list follows from its joins, a table named twice being listed once:
    // customers to orders gives both names, orders to orders gives just "orders".
    EXPECT_EQ(window->Tables(CSearchBuilderView::kSearchSide), (QStringList{"customers", "orders"}));
    EXPECT_EQ(window->Tables(CSearchBuilderView::kDetailSide), QStringList{"orders"});
}

// The detail search finds its row by the record list's keys, or without a record list by the search
// form's columns: those tables and its own must be joined.
TEST_F(SearchBuilderWindowTest, UnjoinedTablesStopBuildActionsWithTheirList) {
    TSearchBuilder* document = window->GetDocument();
    // A child from an earlier build. A refused build must leave it in place, so finding exactly
    // this child afterwards shows that nothing was added or replaced.
    AddAction(*actions, 8, "Old", item->GetTreeNode());
    item->changed = 0;
    // Runs once for each page that can supply the finding columns. Both pages are emptied on each
    // round and one is filled again, so the second round really has no record list to fall back
    // on.
    for (TInfoBase* finder :
         {static_cast<TInfoBase*>(&document->recordsInfo), static_cast<TInfoBase*>(&document->searchInfo)}) {
        SCOPED_TRACE(finder == &document->searchInfo ? "search form" : "record list");
        for (TInfoBase* page : {static_cast<TInfoBase*>(&document->searchInfo),
                                static_cast<TInfoBase*>(&document->recordsInfo)}) {
            page->columns.Clear();
            // Columns and their order are kept apart, the order holding the columns' keys. They
            // are emptied together, and below each AddColumn with key 1 is followed by loading the
            // order {1}; otherwise the order would not match the columns.
            page->columnOrder.LoadKeys({});
        }
        finder->AddColumn(Column("customers", "name", "vcha", 60), 1);
        finder->columnOrder.LoadKeys({1});
        document->detailsInfo.columns.Clear();
        document->detailsInfo.AddColumn(Column("orders", "order_id", "long"), 1);
        document->detailsInfo.columnOrder.LoadKeys({1});
        QStringList listed;
        // Any message box is answered OK at once, so that none can block the build and keep the
        // list dialog from being reached.
        auto previous = SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
        // The list dialog runs modally: close it once it is up and keep what it lists.
        QTimer::singleShot(0, [&listed] {
            if (auto* dialog = dynamic_cast<CNotJoinedTablesDlg*>(QApplication::activeModalWidget())) {
                for (int row = 0; row < dialog->TableList()->count(); ++row)
                    listed << dialog->TableList()->item(row)->text();
                dialog->accept();
            }
        });
        // The build does not return until the dialog is closed. The timer armed above fires in the
        // dialog's own event loop, which is why it has to be set before this call.
        window->BuildActions();
        SetMessageBoxResponder(previous);
        // customers comes from the finding page and orders from the details page. No join on
        // either side connects them, so both are listed in both rounds.
        EXPECT_EQ(listed, (QStringList{"customers", "orders"}));
        EXPECT_EQ(Children(item->GetTreeNode()), QStringList{"Old"});
    }
}

TEST_F(SearchBuilderWindowTest, ReadOnlyWindowRefusesBuildActions) {
    MakeFileReadOnly();
    // The file's state is changed after the window has opened, so the window has to be told to
    // take it up before the command is tried.
    window->UpdateEditableState(false);
    AddAction(*actions, 8, "Old", item->GetTreeNode());
    window->BuildActions();
    // Comparing the whole list requires exactly this one message: the refusal comes before any
    // other question or report of the build. The status text is then the outcome of a build with
    // no actions.
    EXPECT_EQ(boxes.texts, QStringList{LoadResourceString(BuilderIds::IDS_BUILD_READ_ONLY)});
    EXPECT_EQ(Children(item->GetTreeNode()), QStringList{"Old"});
    EXPECT_EQ(MainStatusText(), BuildOutcomeText({}));
}

TEST_F(SearchBuilderWindowTest, AReadOnlyWindowRefusesColumnDrops) {
    MakeFileReadOnly();
    window->UpdateEditableState(false);
    const TSearchBuilder& document = *window->GetDocument();
    // The item and its document are marked unchanged just before the drops, so either flag being
    // set at the end can come from nothing but a drop that got through.
    item->changed = 0;
    owner->SetModifiedFlag(false);
    for (int kind : {CSearchBuilderTabWnd::kSearch, CSearchBuilderTabWnd::kRecordList,
                     CSearchBuilderTabWnd::kRecordDetail}) {
        window->ShowPane(kind);
        TSizablePropPage* page = window->Pane(kind)->GeneralPage();
        // This drop is sent, not posted: the handler runs inside the call and gets the payload's
        // address as its parameter. The payload can therefore live on the stack, as it outlasts
        // the handling.
        CDataSourceDragList payload;
        CDSPref source;
        source.HostType = FourCC("odbc");
        source.Name = source.HostName = QStringLiteral("VessaSample");
        // The payload names a data source, so that an accepted drop would have one to give to the
        // builder. That gives the later check for an unset data source something to catch.
        payload.SetDataSource(&source);
        payload.AddTable(FindCurrentTable("customers"));
        payload.dropPoint = page->GetColumnList()->viewport()->mapToGlobal(QPoint(5, 5));
        SendWindowMessage(page, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
        EXPECT_EQ(page->GetColumnList()->count(), 0) << kind;
    }
    EXPECT_EQ(document.searchInfo.columns.GetCount() + document.recordsInfo.columns.GetCount() +
                  document.detailsInfo.columns.GetCount(),
              0);
    EXPECT_TRUE(document.dataSource.IsUnset()) << "no data source adopted";
    EXPECT_EQ(item->changed, 0);
    EXPECT_FALSE(owner->IsModified());
}

TEST_F(SearchBuilderWindowTest, DroppedTablesWithoutAJoinAskOncePerDrop) {
    catalog.AddTable("", "notes", {{"note_id", "long", 0, true}});
    enum Answer { kDefine, kLater, kCancel };
    // Define leaves the dropped tables waiting, Later makes them the side's at once, and Cancel
    // refuses the drop if it held one table. Cancelling orders and notes together keeps the drop:
    // orders waits and notes is in neither list. Both lists come out sorted, so dropping orders
    // before notes still gives "notes,orders".
    const struct {
        Answer answer;
        std::vector<const char*> dropped;
        bool kept;
        const char* tables;   // the search side's afterwards
        const char* waiting;  // tables waiting for a join
    } cases[] = {
        {kDefine, {"orders"}, true, "customers", "orders"},
        {kLater, {"orders"}, true, "customers,orders", ""},
        {kCancel, {"orders"}, false, "customers", ""},
        {kLater, {"orders", "notes"}, true, "customers,notes,orders", ""},
        {kDefine, {"orders", "notes"}, true, "customers", "notes,orders"},
        {kCancel, {"orders", "notes"}, true, "customers", "orders"},
    };
    for (const auto& each : cases) {
        // The side's tables start from customers in every case, but the waiting list is not reset.
        // Its expected value thus also covers what the case before left: after "notes,orders" the
        // last case must end with "orders".
        window->Tables(CSearchBuilderView::kSearchSide) = QStringList{"customers"};
        CDataSourceDragList payload;
        for (const char* table : each.dropped) payload.AddTable(FindCurrentTable(table));
        int prompts = 0;
        // Runs from a zero timer inside the prompt's own event loop. If no prompt is up it returns
        // without counting, and the check for one prompt then fails. The timer fires once per
        // drop, so one answer has to settle all the dropped tables.
        std::function<void()> answer = [&] {
            auto* prompt = dynamic_cast<CPromptJoinDlg*>(QApplication::activeModalWidget());
            if (prompt == nullptr) return;
            ++prompts;
            if (each.answer == kLater) prompt->OnLater();
            if (each.answer == kDefine) prompt->accept();
            if (each.answer == kCancel) prompt->reject();
        };
        QTimer::singleShot(0, answer);
        EXPECT_EQ(window->HandleColumnsDrop(payload), each.kept) << each.answer;
        EXPECT_EQ(window->Tables(CSearchBuilderView::kSearchSide).join(','), each.tables) << each.answer;
        EXPECT_EQ(window->PendingJoinTables().join(','), each.waiting) << each.answer;
        EXPECT_EQ(prompts, 1) << each.answer;
    }
}

// Every list of the builder's panes that takes dropped columns, sent a real drop of a table the pane's side
// does not join yet: the join question is answered while the drop is handled, and the drop's columns, read
// after the answer, land on the list. A join of the pane's own side makes its table the side's without a
// question; the other side's joins count for nothing there, and the other side's tables stay as they were.
TEST_F(SearchBuilderWindowTest, EveryDropThatAsksForAJoinReadsItsColumnsAfterTheAnswer) {
    using Kind = CSearchBuilderTabWnd::Kind;
    using Side = CSearchBuilderView::Side;
    enum Joined { kNowhere, kOnItsSide, kOnTheOtherSide };
    // A table joined nowhere or just on the other side must bring the question, and is tried with
    // both answers. A join on the pane's own side brings none, so one row is enough and its later
    // value goes unused.
    const struct {
        Joined joined;
        bool later;  // the answer, when asked
        bool asked;
    } cases[] = {
        {kNowhere, false, true},        {kNowhere, true, true},        {kOnItsSide, false, false},
        {kOnTheOtherSide, false, true}, {kOnTheOtherSide, true, true},
    };
    // Drops the table's columns on the pane's list, answering a join question as the case says.
    const auto drop = [this](Kind pane, const CTableInfo* table, bool later) {
        window->ShowPane(pane);
        QListWidget* list = window->Pane(pane)->GeneralPage()->GetColumnList();
        auto payload = std::make_unique<CDataSourceDragList>();
        payload->AddTable(table);
        payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
        ModalAnswer<CPromptJoinDlg> answer([later](CPromptJoinDlg& prompt) {
            // Lets queued events run while the question is still open and the drop is half
            // handled. The handler must have kept the dropped data alive through this, because it
            // reads the columns after the answer.
            RunEventsWhileAsking();
            later ? prompt.OnLater() : prompt.accept();
        });
        PostColumnsDrop(list, std::move(payload));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        return answer.shown;
    };
    // Both sides use customers first.
    for (const Kind pane : {Kind::kSearch, Kind::kRecordDetail})
        ASSERT_EQ(drop(pane, FindCurrentTable("customers"), false), 0);
    int dropped = 0;
    for (const Kind pane : {Kind::kSearch, Kind::kRecordList, Kind::kRecordDetail}) {
        const Side side = pane == Kind::kRecordDetail ? Side::kDetailSide : Side::kSearchSide;
        const Side otherSide = side == Side::kSearchSide ? Side::kDetailSide : Side::kSearchSide;
        for (const auto& each : cases) {
            SCOPED_TRACE(std::to_string(pane) + ", joined " + std::to_string(each.joined) +
                         (each.later ? ", later" : ", define"));
            // A table of its own for each drop: none of the side's columns comes from it yet.
            const QString table = QStringLiteral("extra%1").arg(++dropped);
            const CTableInfo* extra = catalog.AddTable("", table, {{"extra_id", "long", 0, true}});
            for (const Side eachSide : {side, otherSide}) {
                // The lists hold plain pointers, so the joins are deleted before the list is
                // cleared. Both sides are reset, so that a join or table from the case before
                // cannot decide this one.
                qDeleteAll(window->Joins(eachSide));
                window->Joins(eachSide).clear();
                window->Tables(eachSide) = QStringList{"customers"};
            }
            // The join names customer_id in the extra table too, although that table has just
            // extra_id. For the question it is the table names that count.
            if (each.joined != kNowhere)
                window->Joins(each.joined == kOnItsSide ? side : otherSide)
                    << Join("customers", table.toLatin1().constData());
            QListWidget* list = window->Pane(pane)->GeneralPage()->GetColumnList();
            const int before = list->count();
            EXPECT_EQ(drop(pane, extra, each.later), each.asked ? 1 : 0);
            // A table waits if the question came and was answered by defining a join. Joined
            // nowhere with define: it is in the waiting list and not among the side's tables. With
            // later, or joined on its own side: the other way round.
            const bool waits = each.asked && !each.later;
            EXPECT_EQ(window->Tables(side).contains(table), !waits) << "joined or joined later: the side's";
            EXPECT_EQ(window->PendingJoinTables().contains(table), waits) << "a defined join waits";
            EXPECT_EQ(window->Tables(otherSide).join(','), "customers") << "the other side keeps its tables";
            // Each extra table has one column, so one row is added whatever the answer was.
            EXPECT_EQ(list->count(), before + 1) << "the dropped column lands after the answer";
        }
    }
}

// Every drop on the builder's panes that asks a question, the window closed while the question is open: the
// answer ends the drop there, and the window reopens on what the drops before it brought.
TEST_F(SearchBuilderWindowTest, AWindowClosedWhileADropAsksEndsTheDrop) {
    using Kind = CSearchBuilderTabWnd::Kind;
    struct Drop {
        Kind pane;
        bool orderBy;  // on the Record List's Order By list rather than the columns
        const char* table;
    };
    // The cases run in order on one action, and the window is opened anew for each. The drops
    // before the last one prepare the state that makes the last one ask, and must not ask anything
    // themselves.
    const struct {
        const char* question;
        std::vector<Drop> drops;  // the last one asks
    } cases[] = {
        {"join", {{Kind::kSearch, false, "customers"}, {Kind::kSearch, false, "orders"}}},
        {"repeated column",
         {{Kind::kRecordDetail, false, "customers"}, {Kind::kRecordDetail, false, "customers"}}},
        {"sort column not listed", {{Kind::kRecordList, true, "orders"}}},
        {"sort column twice",
         {{Kind::kRecordList, false, "customers"},
          {Kind::kRecordList, true, "customers"},
          {Kind::kRecordList, true, "customers"}}},
    };
    int asked = 0;
    // Each question is answered once the window has closed and the events have run.
    const auto closeWindow = [&] {
        ++asked;
        if (window != nullptr) window->CloseFrame();
        window = nullptr;
        RunEventsWhileAsking();
    };
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        closeWindow();
        return IDOK;
    });
    for (const auto& each : cases) {
        SCOPED_TRACE(each.question);
        if (window == nullptr) window = Open(item);
        ASSERT_NE(window, nullptr);
        asked = 0;
        ModalAnswer<CPromptJoinDlg> join([&](CPromptJoinDlg& prompt) {
            // The prompt can be destroyed along with the window that opened it. The QPointer turns
            // null in that case, so accept is called just on a prompt that still exists.
            const QPointer<CPromptJoinDlg> open(&prompt);
            closeWindow();
            if (open != nullptr) open->accept();
        });
        for (const Drop& drop : each.drops) {
            // Were an earlier drop of the case to ask, it would have closed the window. This stops
            // the case there instead of using a null window.
            ASSERT_NE(window, nullptr) << "closed before its last drop";
            window->ShowPane(drop.pane);
            TSizablePropPage* page = window->Pane(drop.pane)->GeneralPage();
            QListWidget* list = page->GetColumnList();
            // The Order By list belongs to the Record List's page alone, so orderBy may be set
            // just for drops on that pane; on another page the cast would give null.
            if (drop.orderBy) list = dynamic_cast<TRecordsPropPage*>(page)->GetOrderByList();
            auto payload = std::make_unique<CDataSourceDragList>();
            payload->AddTable(FindCurrentTable(drop.table));
            payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
            PostColumnsDrop(list, std::move(payload));
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
        EXPECT_EQ(asked, 1);
        // The action no longer knows an editor window, so the rest of the drop neither kept the
        // closed one registered nor opened another.
        EXPECT_EQ(item->GetEditorWindow(), nullptr);
    }
    // The responder is shared by the whole program and captures this test's locals by reference,
    // so it must be put back before they go.
    SetMessageBoxResponder(previous);
}

// Every question a page or Build Actions asks, the window closed while it is open and the question then
// answered Yes: the command ends there, touching nothing of the closed window.
TEST_F(SearchBuilderWindowTest, AWindowClosedWhileAPageAsksEndsTheCommand) {
    using Kind = CSearchBuilderTabWnd::Kind;
    // Drops the table's columns on the pane's column list and selects the first.
    const auto drop = [&](Kind pane, const char* table) {
        window->ShowPane(pane);
        TSizablePropPage* page = window->Pane(pane)->GeneralPage();
        QListWidget* list = page->GetColumnList();
        auto payload = std::make_unique<CDataSourceDragList>();
        payload->AddTable(FindCurrentTable(table));
        payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
        PostColumnsDrop(list, std::move(payload));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        list->item(0)->setSelected(true);
        return page;
    };
    const struct {
        const char* question;
        std::function<void()> ask;
    } cases[] = {
        {"delete columns", [&] { drop(Kind::kSearch, "customers")->DeleteSelectedColumns(false); }},
        {"remove links to a missing detail page",
         [&] {
             drop(Kind::kRecordList, "customers");
             // The column links to a detail page, but no detail column has been dropped, so the
             // build has to ask before it goes on. That question is the one during which the
             // window closes.
             window->GetDocument()->recordsInfo.ColumnsInOrder().front()->displayKind = kDisplayLinkToDetail;
             window->BuildActions();
         }},
    };
    int asked = 0;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        ++asked;
        // The member is set to null before CloseFrame runs, so nothing that runs during the
        // closing can reach the old window through it.
        if (window != nullptr) std::exchange(window, nullptr)->CloseFrame();
        RunEventsWhileAsking();
        // Yes is the answer that lets the command go on. With No it would end anyway, and the test
        // would not show that it notices the closed window.
        return IDYES;
    });
    for (const auto& each : cases) {
        SCOPED_TRACE(each.question);
        if (window == nullptr) window = Open(item);
        ASSERT_NE(window, nullptr);
        asked = 0;
        each.ask();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(item->GetEditorWindow(), nullptr);
    }
    SetMessageBoxResponder(previous);
}

// The window closes while a page's Page Format or Button Titles dialog is open: the dialog goes with it,
// once, and nothing of the closed window is touched, also when the dialog would have been answered OK.
TEST_F(SearchBuilderWindowTest, AWindowClosedWhileAPageDialogIsOpenTakesTheDialogAlong) {
    using Kind = CSearchBuilderTabWnd::Kind;
    // Record List appears with 602 alone, since 604 is not enabled on that pane, as the command
    // states above show.
    const struct {
        Kind pane;
        uint32_t command;  // 602 Page Format, 604 Button Titles
    } cases[] = {
        {Kind::kSearch, 602},       {Kind::kSearch, 604},       {Kind::kRecordList, 602},
        {Kind::kRecordDetail, 602}, {Kind::kRecordDetail, 604},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::to_string(each.pane) + " " + std::to_string(each.command));
        if (window == nullptr) window = Open(item);
        ASSERT_NE(window, nullptr);
        window->ShowPane(each.pane);
        const QPointer<CSearchBuilderView> open(window);
        // The closing is arranged before the command, because the command below does not return
        // while its dialog is up. The view is followed through open, as window is already null
        // when the closing starts.
        CloseWhileModal([&] { std::exchange(window, nullptr)->CloseFrame(); });
        open->Pane(each.pane)->GeneralPage()->PageCommand(each.command, nullptr);
        // Closing leaves the deletion of the view to the event loop. The pending deletions have to
        // run before the pointer can be expected to be null.
        FlushDeletes();
        EXPECT_TRUE(open.isNull());
    }
}

// The Delete key on a column list asks; meanwhile the file changes on disk and the program becomes active
// again, twice. The reload, which closes the builder, is offered once, after the answer, never over the
// open question under the key's handler.
TEST_F(SearchBuilderWindowTest, AReloadOfferedWhileTheDeleteKeyAsksWaitsForTheAnswer) {
    window->ShowPane(CSearchBuilderTabWnd::kSearch);
    QListWidget* list = window->Pane(CSearchBuilderTabWnd::kSearch)->GeneralPage()->GetColumnList();
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->AddTable(FindCurrentTable("customers"));
    payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
    PostColumnsDrop(list, std::move(payload));
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    ASSERT_GT(list->count(), 0);
    list->item(0)->setSelected(true);
    // The key handler acts for a list that has the focus. Activating a window and moving the focus
    // take effect through events, hence the wait.
    frame_->activateWindow();
    list->setFocus();
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));

    const QPointer<CSearchBuilderView> open(window);
    const int columns = list->count();
    QStringList asked;
    // The first question is the one about deleting: it is answered No after the file has been
    // replaced. Every later one is answered Yes, which accepts the reload.
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        if (asked.size() > 1) return IDYES;
        // Another program rewrites the file while the question is open.
        EXPECT_TRUE(QFile::remove(path));
        EXPECT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/assign.vaf", path));
        // Each round tells the program that it has become active and then runs events, giving the
        // reload every chance to come up too early. The second round shows that a repeated
        // activation does not add a second offer.
        for (int activation = 0; activation < 2; ++activation) {
            emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
            RunEventsWhileAsking();
        }
        return IDNO;
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key directly, so the question, the file change and the answer all
    // happen inside this call. One text in asked afterwards means the reload was held back
    // meanwhile.
    QApplication::sendEvent(list, &press);
    EXPECT_EQ(asked.size(), 1) << "nothing is offered over the open question";
    ASSERT_FALSE(open.isNull());
    EXPECT_EQ(list->count(), columns) << "No keeps the columns";

    ASSERT_TRUE(WaitFor([&] { return asked.size() > 1; })) << "the reload is offered after the answer";
    EXPECT_TRUE(asked[1].contains("changed outside")) << asked[1].toStdString();
    // Reading the file again goes on after the offer is answered. The closed view is checked once
    // that has ended and the pending deletions have run.
    ASSERT_TRUE(WaitFor([&] { return !owner->IsReading(); }));
    FlushDeletes();
    EXPECT_TRUE(open.isNull()) << "the reload closed the builder";
    window = nullptr;
    EXPECT_EQ(asked.size(), 2) << "offered once";
    SetMessageBoxResponder(previous);
}

// Two tables dropped on the Record List, joined as the Joins page proposes, on the column both have.
TEST_F(SearchBuilderWindowTest, ARecordListOfTwoJoinedTablesBuilds) {
    CJoinInfo* join = DropTwoJoinedTables(CSearchBuilderTabWnd::kRecordList, CSearchBuilderView::kSearchSide);
    ASSERT_NE(join, nullptr) << "the Joins page proposes the join";
    // The table dropped last stands on the left: customers came first and orders second, so the
    // proposal runs from orders to customers.
    EXPECT_EQ((join->GetLeftTable() + "." + join->GetLeftColumn() + "=" + join->GetRightTable() + "." +
               join->GetRightColumn())
                  .toStdString(),
              "orders.customer_id=customers.customer_id");

    // If the build did find unjoined tables, this would close the dialog instead of leaving the
    // test waiting, and the count below would report it.
    ModalAnswer<CNotJoinedTablesDlg> notJoined([](CNotJoinedTablesDlg& dialog) { dialog.accept(); });
    window->BuildActions();
    EXPECT_EQ(notJoined.shown, 0);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_NE(Find("RecordList"), nullptr) << Children(item->GetTreeNode()).join(", ").toStdString();
    // The detail pane got no columns, so the build makes no detail action.
    EXPECT_EQ(Find("RecordDetail"), nullptr);
}

// Tables an owner holds, as a PostgreSQL schema's: the catalog names them "public.customers" while their
// columns name them "customers". The second table dropped asks for its join, the Joins page proposes the
// join on the column both tables have, and Build Actions builds the list and the detail over them.
TEST_F(SearchBuilderWindowTest, TwoJoinedTablesOfAnOwnerBuildTheListAndTheDetail) {
    // The tables from SetUp are replaced although the window is already open. This works because
    // nothing has been dropped yet, so neither side uses the old tables.
    catalog.tables.clear();
    catalog.AddTable("public", "customers", {{"customer_id", "long", 0, true}, {"name", "vcha", 60}});
    catalog.AddTable("public", "orders", {{"order_id", "long", 0, true}, {"customer_id", "long"}});
    // The helper looks the tables up by their bare names. The joins checked below carry the owner,
    // which shows that "customers" was found as "public.customers".
    CJoinInfo* join = DropTwoJoinedTables(CSearchBuilderTabWnd::kRecordList, CSearchBuilderView::kSearchSide);
    ASSERT_NE(join, nullptr) << "the Joins page proposes the join";
    EXPECT_EQ((join->GetLeftTable() + "." + join->GetLeftColumn() + "=" + join->GetRightTable() + "." +
               join->GetRightColumn())
                  .toStdString(),
              "public.orders.customer_id=public.customers.customer_id");
    window->ShowPane(CSearchBuilderTabWnd::kRecordDetail);
    QListWidget* list = window->Pane(CSearchBuilderTabWnd::kRecordDetail)->GeneralPage()->GetColumnList();
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->AddTable(FindCurrentTable("public.customers"));
    payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
    PostColumnsDrop(list, std::move(payload));
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    // Without detail columns the build would make no detail action. Checking here tells a failed
    // drop from a failed build.
    ASSERT_GT(window->GetDocument()->detailsInfo.columns.GetCount(), 0);

    ModalAnswer<CNotJoinedTablesDlg> notJoined([](CNotJoinedTablesDlg& dialog) { dialog.accept(); });
    window->BuildActions();
    EXPECT_EQ(notJoined.shown, 0);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_NE(Find("RecordList"), nullptr) << Children(item->GetTreeNode()).join(", ").toStdString();
    EXPECT_NE(Find("RecordDetail"), nullptr);
}

// A second table dropped on the Record Detail pane and joined there: Build Actions makes a detail search over
// both tables with that join, and the search side stays without either.
TEST_F(SearchBuilderWindowTest, ATableJoinedOnTheDetailPaneReachesTheBuiltDetailSearch) {
    CJoinInfo* join =
        DropTwoJoinedTables(CSearchBuilderTabWnd::kRecordDetail, CSearchBuilderView::kDetailSide);
    ASSERT_NE(join, nullptr) << "the Joins page proposes the join";
    EXPECT_EQ(join->GetLeftTable() + "-" + join->GetRightTable(), "orders-customers");
    join->SetLeftColumn("customer_id");
    join->SetRightColumn("customer_id");
    // A join made on the detail pane must stay on that side. If it reached the search side as
    // well, the Record List would take it up too.
    EXPECT_TRUE(window->Joins(CSearchBuilderView::kSearchSide).isEmpty());

    window->BuildActions();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    CActionItem* detail = Find("RecordDetail");
    ASSERT_NE(detail, nullptr) << Children(item->GetTreeNode()).join(", ").toStdString();
    auto* spec = dynamic_cast<TSearchSpecification*>(detail->GetSpecification());
    ASSERT_NE(spec, nullptr);
    CTextArray tables;
    spec->GetTables(tables);
    QStringList names;
    // The names are copied out before DeleteAll removes the texts from the array.
    for (uint32_t i = 0; i < tables.GetCount(); ++i) names << TextToString(*tables.GetAt(i));
    tables.DeleteAll();
    // The tables come sorted by name, while the join below keeps its direction with orders on the
    // left. The two orders are independent of each other.
    EXPECT_EQ(names.join(','), "customers,orders");
    CJoinCriteriaArray built;
    spec->GetJoins(built);
    ASSERT_EQ(built.GetCount(), 1u);
    EXPECT_STREQ(built.ElementAt(0)->leftTable, "orders");
    EXPECT_STREQ(built.ElementAt(0)->rightTable, "customers");
    EXPECT_EQ(Find("RecordList"), nullptr);
    EXPECT_TRUE(window->Tables(CSearchBuilderView::kSearchSide).isEmpty());
}

// The names of the search's tables and its joins ("left-right" each).
std::pair<QString, QString> TablesAndJoins(const TSearchSpecification& spec) {
    CTextArray tables;
    spec.GetTables(tables);
    QStringList names;
    for (uint32_t i = 0; i < tables.GetCount(); ++i) names << TextToString(*tables.GetAt(i));
    tables.DeleteAll();
    CJoinCriteriaArray joins;
    spec.GetJoins(joins);
    QStringList joined;
    for (uint32_t i = 0; i < joins.GetCount(); ++i)
        joined << QString("%1-%2").arg(joins.ElementAt(i)->leftTable, joins.ElementAt(i)->rightTable);
    return {names.join(','), joined.join(',')};
}

// The record list's own join joins its tables in the detail search that finds the row its link names; a
// join the detail pane proposes names only tables the builder uses, never another table of the catalog.
TEST_F(SearchBuilderWindowTest, ADetailOverARecordListOfTwoJoinedTablesBuildsWithTheListsJoin) {
    // A table the builder does not use, first in the catalog.
    catalog.AddTable("", "products", {{"name", "vcha", 60}});
    // Moves the table added last to the front: customers, orders, products becomes products,
    // customers, orders. products also shares the column name with customers, so a proposal that
    // simply took the first matching table would name it.
    std::rotate(catalog.tables.begin(), catalog.tables.end() - 1, catalog.tables.end());
    ASSERT_NE(DropTwoJoinedTables(CSearchBuilderTabWnd::kRecordList, CSearchBuilderView::kSearchSide),
              nullptr);
    window->ShowPane(CSearchBuilderTabWnd::kRecordDetail);
    QListWidget* list = window->Pane(CSearchBuilderTabWnd::kRecordDetail)->GeneralPage()->GetColumnList();
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->AddTable(FindCurrentTable("customers"));
    payload->dropPoint = list->viewport()->mapToGlobal(QPoint(5, 5));
    PostColumnsDrop(list, std::move(payload));
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    ASSERT_GT(window->GetDocument()->detailsInfo.columns.GetCount(), 0);

    CJoinsGridListCtrl* grid = window->Pane(CSearchBuilderTabWnd::kRecordDetail)->JoinsPage()->Grid();
    // The proposal belongs to the caller and is not put into the side's list. It is freed with
    // this pointer, and the detail side's list is still empty at the end.
    const std::unique_ptr<CJoinInfo> proposed = grid->NewDefaultJoin();
    ASSERT_NE(proposed, nullptr);
    EXPECT_EQ(proposed->GetLeftTable() + "-" + proposed->GetRightTable(), "customers-orders");

    ModalAnswer<CNotJoinedTablesDlg> notJoined([](CNotJoinedTablesDlg& dialog) { dialog.accept(); });
    window->BuildActions();
    EXPECT_EQ(notJoined.shown, 0);
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    ASSERT_NE(Find("RecordList"), nullptr) << Children(item->GetTreeNode()).join(", ").toStdString();
    CActionItem* detail = Find("RecordDetail");
    ASSERT_NE(detail, nullptr);
    auto* spec = dynamic_cast<TSearchSpecification*>(detail->GetSpecification());
    ASSERT_NE(spec, nullptr);
    const auto [tables, joins] = TablesAndJoins(*spec);
    EXPECT_EQ(tables, "customers,orders");
    // The direction tells where the join came from. The detail pane proposed customers to orders,
    // while the record list's join runs from orders to customers, so this one was taken from the
    // list.
    EXPECT_EQ(joins, "orders-customers");
    EXPECT_TRUE(window->Joins(CSearchBuilderView::kDetailSide).isEmpty())
        << "the detail side's own stay its own";
}

// Every page of a Search Builder over the sample's customers and orders, with changed captions and
// formats and joins on both sides, as the window stores it.
void FillBuilder(CSearchBuilderView& window) {
    CDSPref sample;
    sample.HostType = FourCC("odbc");
    sample.HostName = sample.Name = QStringLiteral("VessaSample");
    window.SetDataSource(sample);
    window.SetDataSourceName(sample.Name);
    TSearchBuilder& document = *window.GetDocument();
    document.searchInfo.SetTables({"customers"});
    Add(document.searchInfo, Column("customers", "name", "vcha", 60));
    document.searchInfo.buttons[0]->caption = QStringLiteral("Look Up");
    document.searchInfo.pageFormat.cellPadding = QStringLiteral("4");
    document.recordsInfo.SetTables({"customers", "orders"});
    // The link to the detail page goes with the detail columns added below; a link without any
    // makes the build ask a question.
    Add(document.recordsInfo, Column("customers", "name", "vcha", 60))->displayKind = kDisplayLinkToDetail;
    Add(document.recordsInfo, Column("orders", "status", "vcha", 20));
    document.recordsInfo.pageFormat.border = QStringLiteral("3");
    document.detailsInfo.SetTables({"orders"});
    Add(document.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
    document.detailsInfo.allowDelete = 1;
    document.detailsInfo.deleteTable = QStringLiteral("orders");
    document.detailsInfo.pageFormat.backgroundColour = QStringLiteral("#FFFFCC");
    // The two sides get the same tables in opposite directions, so that exchanged sides can be
    // told apart after loading.
    window.Joins(CSearchBuilderView::kSearchSide) << SearchBuilderWindowTest::Join("customers", "orders");
    window.Joins(CSearchBuilderView::kDetailSide) << SearchBuilderWindowTest::Join("orders", "customers");
}

// Reads in binary mode, so no line ends are translated and the comparison is exact. A file that
// cannot be opened gives an empty vector.
std::vector<char> FileBytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(SearchBuilderWindowTest, StoreAndLoadKeepEveryPageAndWriteBackTheSameBytes) {
    FillBuilder(*window);
    // FillBuilder writes into the pages directly, so the window has to be told of the change
    // before saving.
    window->NotifyActionChanged();
    ASSERT_TRUE(RunCommand(window, FrameworkIds::ID_FILE_SAVE));
    // The bytes are read after the writes have ended; reading earlier could give an unfinished
    // file.
    EXPECT_TRUE(AllWritesEnded());
    const std::vector<char> written = FileBytes(path);
    // The document is closed and the file opened again, so everything checked below was read from
    // disk. The old window and item are gone with it, which is why the action is found by name and
    // window is set anew.
    owner->OnCloseDocument();
    FlushDeletes();
    OpenOwner();
    window = Open(Find("Customers"));
    ASSERT_NE(window, nullptr);

    const TSearchBuilder& document = *window->GetDocument();
    EXPECT_EQ(document.searchInfo.columns.GetCount(), 1);
    EXPECT_EQ(document.recordsInfo.columns.GetCount(), 2);
    EXPECT_EQ(document.detailsInfo.columns.GetCount(), 1);
    EXPECT_EQ(document.searchInfo.buttons[0]->caption, "Look Up");
    EXPECT_EQ(document.searchInfo.pageFormat.cellPadding, "4");
    EXPECT_EQ(document.recordsInfo.pageFormat.border, "3");
    EXPECT_EQ(document.detailsInfo.pageFormat.backgroundColour, "#FFFFCC");
    EXPECT_EQ(document.detailsInfo.deleteTable, "orders");
    EXPECT_EQ(document.dataSource.Name, "VessaSample");
    ASSERT_EQ(window->Joins(CSearchBuilderView::kDetailSide).size(), 1);
    // customers on the right identifies the detail side's join; the search side's has orders
    // there.
    EXPECT_EQ(
        dynamic_cast<CJoinInfo*>(window->Joins(CSearchBuilderView::kDetailSide).front())->GetRightTable(),
        "customers");
    EXPECT_EQ(window->Tables(CSearchBuilderView::kSearchSide), (QStringList{"customers", "orders"}));

    // Marks the action as changed although nothing was edited, so that the save stores the pages
    // again. Equal bytes then show that loading and storing lose nothing.
    window->NotifyActionChanged();
    ASSERT_TRUE(RunCommand(window, FrameworkIds::ID_FILE_SAVE));
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(FileBytes(path), written) << "read and written back unchanged";
}

TEST_F(SearchBuilderWindowTest, TextsTypedInTheHtmlWindowReachTheBuiltActions) {
    FillBuilder(*window);
    auto* spec = dynamic_cast<TSearchGroupSpecification*>(item->GetSpecification());
    ASSERT_NE(spec, nullptr);
    // What the HTML window stores from its tabs.
    spec->SetSearchHeaderHtml(CText("<H1>Find</H1>"));
    spec->SetSearchFooterHtml(CText("<P>find foot</P>"));
    spec->SetNoRecordsHtml(CText("<P>nothing</P>"));
    spec->SetListHeaderHtml(CText("<H1>List</H1>"));
    spec->SetListFooterHtml(CText("<P>list foot</P>"));
    spec->SetDetailHeaderHtml(CText("<H1>Detail</H1>"));
    spec->SetDetailFooterHtml(CText("<P>detail foot</P>"));
    spec->SetUpdateHtml(CText("<P>saved</P>"));
    spec->SetDeleteHtml(CText("<P>gone</P>"));
    window->BuildActions();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    // The status line names the built actions. Their names are trimmed first, because the tree can
    // hold them with spaces around them.
    QStringList built = Children(item->GetTreeNode());
    for (QString& name : built) name = name.trimmed();
    EXPECT_EQ(MainStatusText(), BuildOutcomeText(built));

    // A missing action gives a text with its name instead of a null pointer, so the comparison
    // fails with a readable message. noResults picks the page shown when nothing is found rather
    // than the results.
    const auto html = [this](const char* name, bool noResults = false) {
        CActionItem* found = Find(name);
        if (found == nullptr) return std::string("no action ") + name;
        CText text;
        noResults ? found->GetSpecification()->GetNoResultsHtml(text)
                  : found->GetSpecification()->GetResultsHtml(text);
        return TextToString(text).toStdString();
    };
    using ::testing::HasSubstr;
    // Headers and footers stand inside a larger built page, so they are searched for. The
    // no-records, update and delete texts are the whole page and are compared in full.
    EXPECT_THAT(html("Form"), HasSubstr("<H1>Find</H1>"));
    EXPECT_THAT(html("Form"), HasSubstr("<P>find foot</P>"));
    EXPECT_EQ(html("RecordList", true), "<P>nothing</P>");
    EXPECT_THAT(html("RecordList"), HasSubstr("<H1>List</H1>"));
    EXPECT_THAT(html("RecordList"), HasSubstr("<P>list foot</P>"));
    EXPECT_THAT(html("RecordDetail"), HasSubstr("<H1>Detail</H1>"));
    EXPECT_THAT(html("RecordDetail"), HasSubstr("<P>detail foot</P>"));
    EXPECT_EQ(html("UpdateResponse"), "<P>saved</P>");
    EXPECT_EQ(html("DeleteResponse"), "<P>gone</P>");
}

// An HTML window as the builder's window sees it.
class RecordingHtmlWindow : public QWidget, public IHtmlWindow {
  public:
    void ShowPage(int32_t) override {}
    int32_t StoreAllPages() override { return 0; }
    void LoadAllPages() override {}
    void RefreshTitle() override {}
    void ApplyOptions() override {}
    void SetPageSet(int32_t pageId) override { calls << QStringLiteral("set %1").arg(pageId); }
    void EnableTab(int index, bool enable) override {
        // The flag is written as a number, so enabling tab 4 gives "tab 4 1" and disabling tab 3
        // gives "tab 3 0".
        calls << QStringLiteral("tab %1 %2").arg(index).arg(enable);
    }
    QStringList calls;
};

TEST_F(SearchBuilderWindowTest, AnOpenHtmlWindowFollowsThePageInFrontAndTheResponseFlags) {
    RecordingHtmlWindow html;
    // The action gets the address of a local object, so it must be taken back before the test
    // ends.
    item->SetHtmlWindow(&html);
    window->ShowPane(CSearchBuilderTabWnd::kRecordList);
    EXPECT_EQ(html.calls, QStringList{"set 5010"});
    html.calls.clear();
    TSearchBuilder& document = *window->GetDocument();
    // The updatable column is added before the pane comes forward, because the tabs are switched
    // according to the columns at that moment.
    Add(document.detailsInfo, Column("orders", "status", "vcha", 20))->allowUpdate = 1;
    window->ShowPane(CSearchBuilderTabWnd::kRecordDetail);
    // Whatever is called before the detail page set is left out of the comparison. From there on
    // the order counts: the page set comes first, then its tabs.
    const qsizetype pageSet = html.calls.indexOf("set 5020");
    ASSERT_GE(pageSet, 0) << html.calls.join(", ").toStdString();
    EXPECT_EQ(html.calls.mid(pageSet), (QStringList{"set 5020", "tab 3 0", "tab 4 1"}))
        << "no delete response; the update response of an updatable column";
    item->SetHtmlWindow(nullptr);
}

// The application file the writer made with that builder.
class SearchBuilderFixtureTest : public SearchBuilderAppTest {
  public:
    std::string FixturePath() const override {
        return std::string(VESSA_FIXTURES_DIR) + "/builders/search-builder.vaf";
    }
};

TEST_F(SearchBuilderFixtureTest, AStoredBuilderIsReadAndWrittenBackByteForByte) {
    CSearchBuilderView* window = Open(Find("Customers"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetDocument()->recordsInfo.columns.GetCount(), 2);
    EXPECT_EQ(window->Joins(CSearchBuilderView::kSearchSide).size(), 1);
    // Without a change the save could leave the file as it was, and equal bytes would prove
    // nothing. Marking the action as changed makes the builder store its pages again.
    window->NotifyActionChanged();
    ASSERT_TRUE(RunCommand(window, FrameworkIds::ID_FILE_SAVE));
    EXPECT_TRUE(AllWritesEnded());
    // The test saves to path, not to the stored file itself, which stays as it is and serves as
    // the expected result.
    EXPECT_EQ(FileBytes(path), FileBytes(QString::fromStdString(FixturePath())));
}

}  // namespace
