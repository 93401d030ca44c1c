// The Search editor's Select page over real catalogs (a SQLite database and, when the test script runs the
// server, PostgreSQL), hosted by a stand-in for the editor's sheet inside a real MDI frame. Payloads are
// built from the catalog tables the Data Sources pane loaded.

#include "ActionTestSupport.h"
#include "browser/BrowserTestSupport.h"
#include "shell/ActionTreeDoubles.h"
#include "shell/AppTestSupport.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include "actions/SearchColumnListBoxes.h"
#include "actions/SearchSelectionPage.h"
#include "browser/DataSourceView.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/CustomColumnTextDlg.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"
#include "controls/resources/ControlIds.h"
#include "model/specs/SearchSpecification.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Qualified gives the name under which the loaded catalog is searched: with the owner "public",
// "sel_orders" becomes "public.sel_orders"; without an owner the table name stands alone.
struct Catalog {
    QString dsn;
    QString owner;  // empty for SQLite
    QString Qualified(const QString& table) const { return owner.isEmpty() ? table : owner + "." + table; }
};

// The editor's sheet as the page sees it: it answers whether the action may be edited and records what
// the page asks of it and tells it.
class SheetDouble : public QWidget, public IMessageHandler, public ISearchSelectionSheet {
  public:
    // Messages that only need recording break out of the switch and share the zero answer below
    // it. The editability query returns at once, since its answer must not be overwritten. For an
    // unknown message the result is false and the answer stays untouched.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM /*lParam*/, LRESULT& answer) override {
        switch (message) {
            case WM_QUERY_EDITABLE:
                answer = editable ? 1 : 0;
                return true;
            case WM_DOC_MODIFIED:
                ++modified;
                break;
            // The values are kept in the order they arrive, so a test can check the whole
            // sequence: 1 when the group criteria are shown, then 0 when they are hidden again.
            case WM_RESIZE_SEARCH_FRAME:
                frameResizes << int(wParam);
                break;
            case WM_DELETE_SELECTION:
                ++deletions;
                break;
            default:
                return false;
        }
        answer = 0;
        return true;
    }
    // As the editor's sheet, the page learns the data source of accepted columns.
    bool AcceptDroppedTables(const CDataSourceDragList* payload) override {
        // The page pointer is null until SetUp links the two. A payload without a data source
        // leaves the page's name as it was, and the drop is accepted all the same.
        if (page != nullptr && payload->GetDataSource() != nullptr)
            page->SetDataSourceName(payload->GetDataSource()->Name);
        return true;
    }
    void ActivateJoinsPageIfPending() override { ++joinChecks; }
    void PruneUnusedTables() override { ++prunes; }

    CSelectionPage* page = nullptr;
    // Tests switch this off in the middle of a run to check that the page and its lists ask before
    // they change something.
    bool editable = true;
    int modified = 0;
    QList<int> frameResizes;
    int deletions = 0;
    int joinChecks = 0;
    int prunes = 0;
};

// Taking the array by reference keeps its length in the type, so record fields of different sizes
// all go through this one helper. A plain char pointer does not match the parameter.
template <size_t N>
void Put(char (&field)[N], const QString& text) {
    WriteField(field, text);
}

// The braces zero the whole record before the two fields are written. Leaving out the table gives
// what a custom column or a function has: text in the column field and no table.
SelectColumnRecord SelectRecord(const QString& column, const QString& table = {}) {
    SelectColumnRecord record{};
    Put(record.column, column);
    Put(record.table, table);
    return record;
}

// Reads the list back through the specification's getter, so the tests compare what was really
// stored. A record without a table ends in the bar: a sum is read as "SUM(sel_orders.amount)|".
QStringList StoredSelect(const TSearchSpecification& specification) {
    CSearchColumnArray records;
    specification.GetSelectColumns(records);
    QStringList texts;
    for (uint32_t i = 0; i < records.GetCount(); ++i)
        texts << QString::fromUtf8(records.ElementAt(i)->column) + "|" +
                     QString::fromUtf8(records.ElementAt(i)->table);
    return texts;
}

// Three parts, the last being the direction as the text "true" or "false". An entry stored by
// position has an empty middle part, as in "2||false".
QStringList StoredOrder(const TSearchSpecification& specification) {
    COrderInfoArray records;
    specification.GetOrderBy(records);
    QStringList texts;
    for (uint32_t i = 0; i < records.GetCount(); ++i)
        texts << QString::fromUtf8(records.ElementAt(i)->column) + "|" +
                     QString::fromUtf8(records.ElementAt(i)->table) + "|" +
                     QString::fromUtf8(records.ElementAt(i)->ascending);
    return texts;
}

// The tag "grup" counts the group-by records; every other tag falls through to the group criteria,
// which the tests ask for with "have".
uint32_t StoredCount(const TSearchSpecification& specification, uint32_t tag) {
    if (tag == FourCC("grup")) {
        CColumnReferenceArray records;
        specification.GetGroupBy(records);
        return records.GetCount();
    }
    CCriteriaArray records;
    specification.GetHaving(records);
    return records.GetCount();
}

// Gives the texts as the list shows them, from top to bottom, which can differ from the stored
// form: an order entry stored as "2" is shown under the name of the column it stands for.
QStringList ItemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

QStringList GridColumn(const CGridListCtrl* grid, int column) {
    QStringList texts;
    for (int row = 0; row < grid->RowCount(); ++row) texts << grid->GetCellText(row, column);
    return texts;
}

// The rows must be CSearchColumnInfo objects, as those of SelectedColumns() are, because the
// result of the cast is used directly. An empty text means that the column has no function.
QStringList Functions(const RowObjectList& rows) {
    QStringList functions;
    for (CRowObject* row : rows) functions << dynamic_cast<CSearchColumnInfo*>(row)->GetFunction();
    return functions;
}

// Each test gets a fresh SQLite catalog, browser pane, sheet and page. A test normally calls Use
// to open a catalog, Load to hand the page a specification, then Drop or the page's own methods,
// and at last StoreSpecification to write the result back into that specification.
class SelectionPageTest : public StartedAppTest {
  protected:
    void SetUp() override {
        OdbcDriversFolder();
        StartedAppTest::SetUp();
        sqlite_ = std::make_unique<SqliteCatalog>(Folder());
        // Both tables have to exist before a test opens the catalog, because payloads are built
        // from the tables the pane has loaded.
        sqlite_->Run("CREATE TABLE sel_orders (id INTEGER, amount DECIMAL(10,2), region VARCHAR(20))");
        sqlite_->Run("CREATE TABLE sel_customers (id INTEGER, name VARCHAR(40))");
        pane_ = std::make_unique<CDataSourceView>();
        // The services get a plain pointer while the fixture goes on owning the pane, so TearDown
        // must withdraw it before the pane is destroyed.
        SetDataSourceBrowser(pane_.get());

        // The sheet and the page are plain pointers because Qt owns them: the layout makes the
        // page a child of the sheet, and the MDI subwindow takes the sheet. Deleting the frame
        // therefore deletes all three.
        sheet_ = new SheetDouble;
        auto* layout = new QVBoxLayout(sheet_);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new CSelectionPage;
        layout->addWidget(page_);
        // The link is needed both ways: the page asks the sheet and reports to it, and the sheet
        // passes the data source name of a dropped payload back to the page.
        page_->SetSheet(sheet_);
        sheet_->page = page_;
        frame_ = area_.addSubWindow(sheet_);
        frame_->setMinimumSize(311, 215);
        // The starting size lies above the minimum set just before. The group criteria test
        // measures how that minimum height grows and shrinks.
        frame_->resize(520, 320);
        area_.resize(700, 500);
        // The area must really be shown: in Qt isVisible() is false for a widget whose parents are
        // hidden, and the tests use it to tell which lists the select type displays.
        area_.show();
        page_->Create();
        page_->show();
    }
    void TearDown() override {
        area_.close();
        // This takes the sheet and the page along while the pane and the catalog still exist.
        // Their pointers are not to be used afterwards.
        delete frame_;
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        sqlite_.reset();
        StartedAppTest::TearDown();
    }

    // SQLite always comes first, so the looping tests run without a server too. PostgreSQL is
    // added only when its settings name a user and its catalog loads.
    std::vector<Catalog> Catalogs() {
        std::vector<Catalog> catalogs{{sqlite_->dsn, QString()}};
        const OdbcDatabase postgres = PostgresDatabase();
        if (postgres.user.empty()) return catalogs;
        std::unique_ptr<TODBCDataSource> server = OpenDataSource(postgres);
        // Nothing in this fixture drops the server's tables, so a later run can find them already
        // there. They are created before the pane opens the server, so that the loaded catalog
        // lists them.
        server->Execute(
            "CREATE TABLE IF NOT EXISTS sel_orders (id INTEGER, amount DECIMAL(10,2), region VARCHAR(20))");
        server->Execute("CREATE TABLE IF NOT EXISTS sel_customers (id INTEGER, name VARCHAR(40))");
        CDSPref login;
        login.HostType = FourCC("odbc");
        login.Name = login.HostName = QString::fromLatin1(postgres.dsn);
        login.UID = QString::fromStdString(postgres.user);
        login.PWD = QString::fromStdString(postgres.password);
        ListEveryTableWithoutAsking();
        // A catalog that does not load marks the test as failed without stopping it, so the SQLite
        // pass still runs.
        if (OpenAndWait(*pane_, login))
            catalogs.push_back({login.Name, QStringLiteral("public")});
        else
            ADD_FAILURE() << "PostgreSQL runs but its catalog did not load";
        return catalogs;
    }
    // Looks the catalog up by name among the pane's records and returns a descriptor filled from
    // the match. When no record has the name the result is a default descriptor, not an error.
    CDSPref Descriptor(const Catalog& catalog) const {
        for (const auto& record : pane_->Records())
            if (record->Name == catalog.dsn) return CDSPref().Assign(*record);
        return CDSPref();
    }
    // The table as the loaded catalog names it in its columns: other suites sharing the PostgreSQL cluster
    // may add tables whose names repeat under another owner, and then the pane qualifies every column.
    static QString ColumnTable(const Catalog& catalog, const QString& table) {
        const CTableInfo* info = FindCurrentTable(catalog.Qualified(table));
        // Without a loaded table or without columns the plain name has to do. Otherwise the first
        // column speaks for all, since they belong to the same table.
        if (info == nullptr || info->Columns().empty()) return table;
        return info->Columns().front()->GetQualifiedName();
    }
    // The catalog becomes the browser's current one, as opening an action of it does, and the page's.
    void Use(const Catalog& catalog) {
        CDSPref descriptor = Descriptor(catalog);
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded and the test goes on with whatever catalog is current.
        ASSERT_TRUE(OpenAndWait(*pane_, descriptor)) << catalog.dsn.toStdString();
    }
    // Columns of a catalog table as the pane drags them, dropped at the top of the target.
    std::unique_ptr<CDataSourceDragList> Payload(const Catalog& catalog, const QString& table,
                                                 const QStringList& columns, QWidget* target) {
        auto payload = std::make_unique<CDataSourceDragList>();
        const CTableInfo* info = FindCurrentTable(catalog.Qualified(table));
        // EXPECT is used because an ASSERT cannot return from a function with a result. The
        // missing table is reported, and the caller gets an empty payload instead of a null
        // pointer.
        EXPECT_NE(info, nullptr) << table.toStdString();
        if (info == nullptr) return payload;
        // The outer loop runs over the requested names, so the payload keeps the caller's order
        // rather than the table's. A name the table does not have adds nothing and is not
        // reported.
        for (const QString& name : columns)
            for (const auto& column : info->Columns())
                if (column->GetName() == name) payload->AddColumn(info, column.get(), false);
        const CDSPref descriptor = Descriptor(catalog);
        payload->SetDataSource(&descriptor);
        payload->dropPoint = target->mapToGlobal(QPoint(40, 400));
        return payload;
    }
    // The payload is destroyed when this returns, so the pointer sent in lParam is good only while
    // the message is being handled.
    void Drop(const Catalog& catalog, const QString& table, const QStringList& columns, QWidget* target) {
        std::unique_ptr<CDataSourceDragList> payload = Payload(catalog, table, columns, target);
        SendWindowMessage(target, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    }
    // The page keeps working on this specification: StoreSpecification takes no argument and
    // writes into the one loaded last. It must therefore outlive the calls made on the page after
    // loading.
    void Load(TSearchSpecification& specification) { page_->LoadSpecification(&specification); }

    std::unique_ptr<SqliteCatalog> sqlite_;
    std::unique_ptr<CDataSourceView> pane_;
    // Collects the texts of message boxes in the order they appear and answers them with its
    // answer field, so a test has to set IDYES before an action that asks for confirmation.
    MessageBoxRecorder boxes_;
    QMdiArea area_;
    QMdiSubWindow* frame_ = nullptr;
    SheetDouble* sheet_ = nullptr;
    CSelectionPage* page_ = nullptr;
};

// The texts are compared whole, so the line break in the middle of the sentence counts as well.
const QString kOrderBy61305 =
    "Columns dragged into the \"Order By\" list must\nalready be in the \"Select Columns\" list.";
const QString kOrderBy61306 =
    "Columns dragged into the \"Order By\" list must be\nunique in the \"Order By\" list.";
const QString kGroupBy61346 =
    "Columns dragged into the \"Group By\" list must be\nunique in the \"Group By\" list.";

// ---- loading and storing ----

// The select type follows from the stored lists; showing them rewrites nothing, however the page would
// write its rows after an edit (a summary's MAX or DISTINCT, a group the type leaves out).
TEST_F(SelectionPageTest, TheSelectTypeIsDerivedAtLoadAndAnUneditedStoreKeepsTheRecords) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        Use(catalog);
        struct Case {
            const char* name;
            QStringList select;  // column|table
            QStringList groupBy;
            CSelectionPage::SelectType type;
        } cases[] = {
            {"a function and no group: all rows",
             {"SUM(sel_orders.amount)|", "region|sel_orders"},
             {},
             CSelectionPage::kSummaryOfAllRows},
            {"COUNT without DISTINCT, SUM with it",
             {"COUNT(sel_orders.id)|", "SUM(DISTINCT sel_orders.amount)|"},
             {},
             CSelectionPage::kSummaryOfAllRows},
            {"a grouped selected column: groups",
             {"region|sel_orders", "AVG(sel_orders.amount)|"},
             {"region|sel_orders"},
             CSelectionPage::kSummariesOfGroups},
            {"a group-by column that is not selected",
             {"MIN(sel_orders.amount)|"},
             {"region|sel_orders"},
             CSelectionPage::kSummaryOfAllRows},
            {"no keyword, no summary: custom and meta-tag columns",
             {"LEN(name)|", "sum(amount)|", "a b|", "<@ARG x>|", "id|sel_orders"},
             {},
             CSelectionPage::kNormal},
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            TSearchSpecification specification;
            // The text is split at its first bar: "region|sel_orders" gives the column "region"
            // and the table "sel_orders", while "SUM(sel_orders.amount)|" gives a column with an
            // empty table.
            for (const QString& column : test.select)
                specification.SelectColumns().Add(
                    SelectRecord(column.section('|', 0, 0), column.section('|', 1)));
            CColumnReferenceArray groups;
            for (const QString& column : test.groupBy) {
                GroupByRecord record{};
                Put(record.column, column.section('|', 0, 0));
                Put(record.table, column.section('|', 1));
                groups.Add(record);
            }
            specification.SetGroupBy(&groups);
            Load(specification);
            EXPECT_EQ(page_->GetSelectType(), test.type);
            // The enum value doubles as the row of the combo box, so the two must stay in the same
            // order.
            EXPECT_EQ(page_->TypeCombo()->currentIndex(), int(test.type));
            page_->StoreSpecification();
            EXPECT_EQ(StoredSelect(specification), test.select);
            // The unselected group-by column is the telling case: the type is a summary of all
            // rows, which stores no groups after an edit, yet here its one group must survive.
            EXPECT_EQ(StoredCount(specification, FourCC("grup")), uint32_t(test.groupBy.size()));
        }
    }
}

TEST_F(SelectionPageTest, AnOrderByEntryNamingASelectedColumnIsStoredAsItsPosition) {
    const Catalog catalog{sqlite_->dsn, QString()};
    Use(catalog);
    TSearchSpecification specification;
    specification.SelectColumns().Add(SelectRecord("region", "sel_orders"));
    specification.SelectColumns().Add(SelectRecord("SUM(sel_orders.amount)"));
    COrderInfoArray order;
    // Positions count from 1, so "2" with no table means the second selected column, the sum, in
    // descending order. The column "id" is not selected and has no position to be stored by.
    for (auto [column, table, ascending] :
         {std::tuple{"2", "", "false"}, std::tuple{"id", "sel_orders", "true"}}) {
        OrderRecord record{};
        Put(record.column, column);
        Put(record.table, table);
        Put(record.ascending, ascending);
        order.Add(record);
    }
    specification.SetOrderBy(&order);
    CColumnReferenceArray groups;
    GroupByRecord group{};
    Put(group.column, "region");
    Put(group.table, "sel_orders");
    groups.Add(group);
    specification.SetGroupBy(&groups);
    Load(specification);

    // The sum alone would make this a summary of all rows. The group on "region", which is also
    // selected, turns it into summaries of groups.
    ASSERT_EQ(page_->GetSelectType(), CSelectionPage::kSummariesOfGroups);
    EXPECT_EQ(ItemTexts(page_->OrderList()), (QStringList{"SUM(sel_orders.amount)", "sel_orders.id"}));
    QStringList tables;
    page_->CollectTables(tables);
    EXPECT_EQ(tables, QStringList{"sel_orders"}) << "each table once";
    page_->StoreSpecification();
    // The sum goes back to its position with its direction kept, and the unselected column keeps
    // its name and table.
    EXPECT_EQ(StoredOrder(specification), (QStringList{"2||false", "id|sel_orders|true"}));

    // Summarising all rows stores no order, groups or group criteria.
    page_->ChooseSelectType(CSelectionPage::kSummaryOfAllRows);
    page_->StoreSpecification();
    EXPECT_EQ(StoredOrder(specification), QStringList());
    EXPECT_EQ(StoredCount(specification, FourCC("grup")), 0u);
    EXPECT_EQ(StoredCount(specification, FourCC("have")), 0u);
}

// ---- select types and group criteria ----

TEST_F(SelectionPageTest, SwitchingTypesSetsOrClearsFunctionsAndDropsWhatTheTypeExcludes) {
    const Catalog catalog{sqlite_->dsn, QString()};
    Use(catalog);
    TSearchSpecification specification;
    Load(specification);
    Drop(catalog, "sel_orders", {"region", "amount"}, page_->ColumnsList());
    ASSERT_EQ(ItemTexts(page_->ColumnsList()), (QStringList{"sel_orders.region", "sel_orders.amount"}));
    EXPECT_GT(sheet_->modified, 0);

    page_->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
    // Neither column had a function or a group, so the switch gives both the default MAX.
    EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"MAX", "MAX"}));
    // In the summary types the grid takes the place of the plain list, and the group-by list
    // appears beside it.
    EXPECT_FALSE(page_->ColumnsList()->isVisible());
    EXPECT_TRUE(page_->GroupList()->isVisible());
    EXPECT_EQ(GridColumn(page_->SummaryGrid(), CSelSumColumnListCtrl::kFunction),
              (QStringList{"MAX", "MAX"}));

    // "NONE" makes the column a group-by column; a function again takes it out.
    page_->SummaryGrid()->SetCellText(0, CSelSumColumnListCtrl::kFunction, "NONE");
    EXPECT_EQ(ItemTexts(page_->GroupList()), QStringList{"sel_orders.region"});
    page_->SummaryGrid()->SetCellText(0, CSelSumColumnListCtrl::kFunction, "SUM");
    EXPECT_EQ(ItemTexts(page_->GroupList()), QStringList());
    // Leaves "region" grouped for the rest of the test, which is why it is later stored without a
    // function.
    page_->SummaryGrid()->SetCellText(0, CSelSumColumnListCtrl::kFunction, "NONE");

    // A group criterion takes the function its column shows among the summary columns, else MAX.
    page_->ToggleGroupCriteria();
    Drop(catalog, "sel_orders", {"amount", "id"}, page_->GroupCriteriaGrid());
    EXPECT_EQ(GridColumn(page_->GroupCriteriaGrid(), CSelSumCriteriaListCtrl::kFunction),
              (QStringList{"MAX", "MAX"}));
    // So far both ways of choosing lead to MAX: "amount" shows it and "id" is not selected. With
    // AVG in the second row, the next drop proves that the function comes from the summary column.
    page_->SummaryGrid()->SetCellText(1, CSelSumColumnListCtrl::kFunction, "AVG");
    Drop(catalog, "sel_orders", {"amount"}, page_->GroupCriteriaGrid());
    EXPECT_EQ(GridColumn(page_->GroupCriteriaGrid(), CSelSumCriteriaListCtrl::kFunction).last(), "AVG");
    EXPECT_EQ(GridColumn(page_->GroupCriteriaGrid(), CSelSumCriteriaListCtrl::kColumn).last(), "amount");
    page_->StoreSpecification();
    // Two criteria from the first drop and one from the second: "amount" is there twice, so this
    // grid does not refuse a repeated column.
    EXPECT_EQ(StoredCount(specification, FourCC("have")), 3u);
    // A grouped column is stored plainly with its table. A summarised one has function, table and
    // column together in the column field, and its table field is empty.
    EXPECT_EQ(StoredSelect(specification), (QStringList{"region|sel_orders", "AVG(sel_orders.amount)|"}));

    // Normal clears every function and deletes group-by columns and group criteria.
    page_->ChooseSelectType(CSelectionPage::kNormal);
    EXPECT_FALSE(page_->AreGroupCriteriaShown());
    EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"", ""}));
    EXPECT_TRUE(page_->GroupByColumns().isEmpty());
    EXPECT_TRUE(page_->GroupCriteria().isEmpty());

    // Summary of all rows gives MAX again and offers no "NONE".
    page_->ChooseSelectType(CSelectionPage::kSummaryOfAllRows);
    EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"MAX", "MAX"}));
    EXPECT_EQ(page_->SummaryGrid()->omitNone, 1);
    // The editor is prepared for the function column first, so that the choices loaded next are
    // those of this column under the current select type.
    page_->SummaryGrid()->PrepareColumnEditor(CSelSumColumnListCtrl::kFunction);
    page_->SummaryGrid()->ComboList().LoadChoices();
    EXPECT_EQ(page_->SummaryGrid()->ComboList().count(), 5);
    EXPECT_EQ(page_->SummaryGrid()->ComboList().findText("NONE"), -1);

    // While the action may not be edited, choosing a function changes nothing.
    sheet_->editable = false;
    page_->SummaryGrid()->SetCellText(0, CSelSumColumnListCtrl::kFunction, "MIN");
    EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"MAX", "MAX"}));
}

TEST_F(SelectionPageTest, ShowingTheGroupCriteriaGrowsTheFrameAndLeavingThePageShrinksItBack) {
    const Catalog catalog{sqlite_->dsn, QString()};
    Use(catalog);
    TSearchSpecification specification;
    Load(specification);
    page_->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
    // Taken before the criteria are shown, so the later checks hold for whatever height the band
    // has on this system.
    const int minimum = frame_->minimumHeight();
    const int growth = CSelectionPage::GroupCriteriaHeight();

    page_->ToggleGroupCriteria();
    EXPECT_TRUE(page_->AreGroupCriteriaShown());
    EXPECT_EQ(frame_->minimumHeight(), minimum + growth);
    EXPECT_EQ(sheet_->frameResizes, QList<int>{1});
    EXPECT_EQ(page_->GroupCriteriaButton()->text(), "H&ide Group Criteria <<");
    // The grid is laid out in the band the frame grew by.
    const int margin = growth == 110 ? 11 : 9;
    EXPECT_EQ(page_->GroupCriteriaGrid()->y(), page_->height() + margin - growth);

    page_->OnKillActive();
    EXPECT_FALSE(page_->AreGroupCriteriaShown());
    EXPECT_EQ(frame_->minimumHeight(), minimum);
    EXPECT_EQ(sheet_->frameResizes, (QList<int>{1, 0}));
    EXPECT_EQ(page_->GroupCriteriaButton()->text(), "&Show Group Criteria >>");
    // Once hidden, the grid lies at or below the page's bottom edge, outside the visible part.
    EXPECT_GE(page_->GroupCriteriaGrid()->y(), page_->height());

    // Loading another action hides them as well.
    page_->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
    // The criteria are opened again so that the load below has something to hide.
    page_->ToggleGroupCriteria();
    Load(specification);
    EXPECT_FALSE(page_->AreGroupCriteriaShown());
    EXPECT_EQ(frame_->minimumHeight(), minimum);
}

// ---- the column lists ----

TEST_F(SelectionPageTest, ColumnListsAcceptDuplicatesOnlyInTheSelectList) {
    for (const Catalog& catalog : Catalogs()) {
        SCOPED_TRACE(catalog.dsn.toStdString());
        Use(catalog);
        const QString columnTable = ColumnTable(catalog, "sel_orders");
        boxes_.texts.clear();
        TSearchSpecification specification;
        Load(specification);
        // The page lives through all passes of the loop and still has the data source of the
        // previous catalog, so the name is emptied to start as a new page would.
        page_->SetDataSourceName(QString());

        // Before any column came, the order-by list knows no data source and takes nothing.
        Drop(catalog, "sel_orders", {"id"}, page_->OrderList());
        EXPECT_EQ(boxes_.texts, QStringList{kOrderBy61305});
        EXPECT_EQ(page_->OrderList()->count(), 0);

        Drop(catalog, "sel_orders", {"id"}, page_->ColumnsList());
        Drop(catalog, "sel_orders", {"id"}, page_->ColumnsList());
        EXPECT_EQ(page_->ColumnsList()->count(), 2);
        // One check for each of the two accepted drops. The refused drop on the order-by list did
        // not ask for any.
        EXPECT_EQ(sheet_->joinChecks, 2);

        // One selected and one unselected column: the first goes in, 61305 once; then the duplicate.
        boxes_.texts.clear();
        Drop(catalog, "sel_orders", {"id", "region"}, page_->OrderList());
        EXPECT_EQ(page_->OrderList()->count(), 1);
        EXPECT_EQ(boxes_.texts, QStringList{kOrderBy61305});
        Drop(catalog, "sel_orders", {"id"}, page_->OrderList());
        EXPECT_EQ(page_->OrderList()->count(), 1);
        // The box texts were not cleared in between, so the first refusal is still in the list and
        // the duplicate adds its own message after it.
        EXPECT_EQ(boxes_.texts, (QStringList{kOrderBy61305, kOrderBy61306}));

        // Group by: the column is grouped (and selected when it was not); a second copy is refused.
        page_->ChooseSelectType(CSelectionPage::kSummariesOfGroups);
        boxes_.texts.clear();
        // "region" is not selected yet, so this drop also adds it as the third selected column.
        // The next drop groups "id" and is refused for "region" alone.
        Drop(catalog, "sel_orders", {"region"}, page_->GroupList());
        Drop(catalog, "sel_orders", {"id", "region"}, page_->GroupList());
        EXPECT_EQ(boxes_.texts, QStringList{kGroupBy61346});
        EXPECT_EQ(ItemTexts(page_->GroupList()), (QStringList{"sel_orders.region", "sel_orders.id"}));
        // Grouping "id" clears the function of both its selected copies, not just of the first
        // one.
        EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"", "", ""}));
        page_->StoreSpecification();
        EXPECT_EQ(StoredSelect(specification),
                  (QStringList{"id|" + columnTable, "id|" + columnTable, "region|" + columnTable}));
        EXPECT_EQ(StoredCount(specification, FourCC("grup")), 2u);

        // Deleting a group-by column gives its selected columns MAX again.
        boxes_.answer = IDYES;
        page_->GroupList()->clearSelection();
        page_->GroupList()->item(0)->setSelected(true);
        EXPECT_EQ(page_->GroupList()->DeleteSelection(0), 0);
        EXPECT_EQ(ItemTexts(page_->GroupList()), QStringList{"sel_orders.id"});
        EXPECT_EQ(Functions(page_->SelectedColumns()), (QStringList{"", "", "MAX"}));
        EXPECT_EQ(sheet_->prunes, 1);
        EXPECT_EQ(sheet_->deletions, 1);
        // The sheet is shared by all passes, so its counters return to zero for the next catalog
        // to expect the same numbers.
        sheet_->prunes = sheet_->deletions = 0;
        sheet_->joinChecks = 0;
        boxes_.answer = IDNO;
    }
}

TEST_F(SelectionPageTest, TheOrderArrowFlipsOnlyNearTheLeftEdge) {
    const Catalog catalog{sqlite_->dsn, QString()};
    Use(catalog);
    TSearchSpecification specification;
    Load(specification);
    // The columns must be selected first, because the order-by list refuses those that are not.
    Drop(catalog, "sel_orders", {"id", "region"}, page_->ColumnsList());
    Drop(catalog, "sel_orders", {"id", "region"}, page_->OrderList());
    CSelOrderbyListBox* list = page_->OrderList();
    ASSERT_EQ(list->count(), 2);
    // The height of the second entry's middle, so that the presses differ only in their distance
    // from the left edge.
    const int y = list->visualItemRect(list->item(1)).center().y();
    const auto press = [list, y](int x) {
        list->OnLButtonDownToggling(Qt::NoModifier, QPoint(x, y));
        list->OnLButtonUp(Qt::NoModifier, QPoint(x, y));
        return list->ItemData(1);
    };
    EXPECT_EQ(list->ItemData(1), uint32_t(ControlIds::IDB_SORT_ASCENDING));
    const int modified = sheet_->modified;
    // The three presses bracket the arrow's strip: at 10 the order flips to descending, at 20 it
    // stays so, and at 1 it flips back to ascending.
    EXPECT_EQ(press(10), uint32_t(ControlIds::IDB_SORT_DESCENDING));
    EXPECT_EQ(sheet_->modified, modified + 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_EQ(press(20), uint32_t(ControlIds::IDB_SORT_DESCENDING));
    EXPECT_EQ(press(1), uint32_t(ControlIds::IDB_SORT_ASCENDING));

    // In a read-only file the press does nothing at all.
    sheet_->editable = false;
    // The earlier presses left the entry selected. Clearing this shows that a read-only press does
    // not even select.
    list->clearSelection();
    EXPECT_EQ(press(10), uint32_t(ControlIds::IDB_SORT_ASCENDING));
    EXPECT_FALSE(list->item(1)->isSelected());
}

TEST_F(SelectionPageTest, RenamingACustomColumnRenamesItInAllFiveLists) {
    TSearchSpecification specification;
    specification.SelectColumns().Add(SelectRecord("Total"));
    specification.SelectColumns().Add(SelectRecord("Other"));
    COrderInfoArray order;
    OrderRecord entry{};
    // The name is written in three ways, "Total", "TOTAL" and "total", so the lists must match it
    // without regard to case. The group already has to match its selected column that way for the
    // select type below.
    Put(entry.column, "TOTAL");
    Put(entry.ascending, "true");
    order.Add(entry);
    specification.SetOrderBy(&order);
    CColumnReferenceArray groups;
    GroupByRecord group{};
    Put(group.column, "total");
    groups.Add(group);
    specification.SetGroupBy(&groups);
    CCriteriaArray having;
    CriterionRecord criterion{};
    Put(criterion.column, "Total");
    Put(criterion.operatorCode, "iseq");
    having.Add(criterion);
    specification.SetHaving(&having);
    Load(specification);
    ASSERT_EQ(page_->GetSelectType(), CSelectionPage::kSummariesOfGroups);
    page_->ToggleGroupCriteria();

    // The user edits the custom column in the group-by list.
    page_->GroupList()->item(0)->setSelected(true);
    // The answer is set up before the dialog opens, because a modal dialog holds up the call that
    // shows it. The function then types the new name and accepts from inside.
    ModalAnswer<CCustomColumnTextDlg> answer([](CCustomColumnTextDlg& dialog) {
        dialog.findChild<QPlainTextEdit*>()->setPlainText("Sum");
        dialog.accept();
    });
    page_->GroupList()->EditCustomColumn();
    ASSERT_EQ(answer.shown, 1);

    EXPECT_EQ(ItemTexts(page_->GroupList()), QStringList{"Sum"});
    EXPECT_EQ(ItemTexts(page_->OrderList()), QStringList{"Sum"});
    EXPECT_EQ(GridColumn(page_->SummaryGrid(), CSelSumColumnListCtrl::kColumn),
              (QStringList{"Sum", "Other"}));
    EXPECT_EQ(GridColumn(page_->GroupCriteriaGrid(), CSelSumCriteriaListCtrl::kColumn), QStringList{"Sum"});
    // The plain select list is hidden while groups are summarised. Going back to the normal type
    // brings up the fifth list, which must show the new name too.
    page_->ChooseSelectType(CSelectionPage::kNormal);
    EXPECT_EQ(ItemTexts(page_->ColumnsList()), (QStringList{"Sum", "Other"}));
}

TEST_F(SelectionPageTest, ADropGivesTheActionOnlyADataSourceTheBrowserHasOpen) {
    const Catalog catalog{sqlite_->dsn, QString()};
    Use(catalog);
    TSearchSpecification specification;
    FakeActionItem item(1, &specification);
    Load(specification);
    // The item records the data sources applied to it, which is how the test sees whether a drop
    // gave one to the action.
    page_->SetActionItem(&item);

    std::unique_ptr<CDataSourceDragList> dragged =
        Payload(catalog, "sel_orders", {"id"}, page_->ColumnsList());
    // Dragged out of another list, a payload names a data source without its login: not open.
    std::unique_ptr<CDataSourceDragList> stranger =
        Payload(catalog, "sel_orders", {"id"}, page_->ColumnsList());
    CDSPref unknown;
    unknown.HostType = FourCC("odbc");
    unknown.Name = unknown.HostName = "VessaNotOpen";
    stranger->SetDataSource(&unknown);
    SendWindowMessage(page_->ColumnsList(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(stranger.get()));
    EXPECT_TRUE(item.appliedDataSources.isEmpty());
    // The column itself is taken although its data source is not open; only the action's data
    // source is left alone.
    EXPECT_EQ(page_->ColumnsList()->count(), 1);

    // The first drop may have left its own data source name with the page. Emptying it and loading
    // a fresh specification lets the second drop start from nothing.
    page_->SetDataSourceName(QString());
    TSearchSpecification fresh;
    Load(fresh);
    SendWindowMessage(page_->ColumnsList(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(dragged.get()));
    EXPECT_EQ(item.appliedDataSources.size(), 1);
    // The name also reaches the order-by list, although the columns were dropped on the select
    // list.
    EXPECT_EQ(page_->OrderList()->dataSourceName, catalog.dsn);
}

}  // namespace
