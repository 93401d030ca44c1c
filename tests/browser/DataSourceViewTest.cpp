// The Data Sources pane over the private ODBC configuration: real SQLite catalogs and, when the test script
// runs the server, PostgreSQL with a login.

#include "browser/DataSourceLoginDlg.h"
#include "browser/OdbcDsnDlg.h"
#include "browser/SelectTablesDlg.h"
#include "browser/common/DataSourceDragList.h"
#include "browser/resources/BrowserIds.h"
#include "foundation/Log.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "shell/resources/AppIds.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "DataSourcePaneSupport.h"

namespace {

using namespace AppIds;

TEST_F(DataSourcePaneTest, FoldersHoldTheDataSourcesInLabelOrderWithPlaceholders) {
    // The Oracle data source is stored before the pane is made, because the test reads the folders
    // right after construction without a refresh.
    TOCIDSrcManager oracle;
    CDSPref sales;
    sales.HostType = FourCC("oci ");
    sales.HostName = "sales.example";
    oracle.StoreNewDataSource("Sales", sales);
    CDataSourceView view;

    ASSERT_EQ(view.topLevelItemCount(), 2) << "no DAL folder";
    EXPECT_EQ(view.topLevelItem(0)->text(0), "ODBC");
    EXPECT_EQ(view.topLevelItem(1)->text(0), "Oracle");
    const QStringList odbc = Labels(view.Folder(FourCC("odbc")));
    // The comparison ignores case, as the pane's order does: a plain comparison would put the
    // capitals first.
    QStringList sorted = odbc;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(odbc, sorted);
    EXPECT_TRUE(odbc.contains("VessaSQLite"));

    QTreeWidgetItem* node = Node(view, catalog->dsn);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CDataSourceView::ImageOf(node), CDataSourceView::kOdbcImage);
    EXPECT_EQ(Labels(node), NotLoadedLabels(catalog->dsn));
    EXPECT_EQ(view.GetDataSourceDescription(catalog->dsn), FindOdbcDriver(catalog->dsn));
    EXPECT_EQ(view.RecordOf(node)->AskForLogin, 0) << "the stored settings";

    QTreeWidgetItem* oracleNode = Node(view, "Sales", FourCC("oci "));
    ASSERT_NE(oracleNode, nullptr);
    EXPECT_EQ(CDataSourceView::ImageOf(oracleNode), CDataSourceView::kOracleImage);
    EXPECT_EQ(view.RecordOf(oracleNode)->HostName, "sales.example");

    // While the login is asked for, the expanded node's child says what is coming, never its own name.
    QStringList shownWhileAsked;
    // The child labels are read while the dialog is open, since this state is gone once the
    // expansion returns.
    ModalAnswer<CDataSourceLoginDlg> login([&](CDataSourceLoginDlg& dialog) {
        shownWhileAsked = Labels(oracleNode);
        dialog.reject();
    });
    // The login is asked for within this call: its dialog has been shown and rejected by the next
    // line, with no wait in between. A rejected login collapses the node again.
    oracleNode->setExpanded(true);
    EXPECT_EQ(login.shown, 1);
    EXPECT_EQ(shownWhileAsked, NotLoadedLabels("Sales"));
    EXPECT_FALSE(oracleNode->isExpanded());
    EXPECT_EQ(Labels(oracleNode), NotLoadedLabels("Sales"));
}

// The load waits for the database on its worker while the program's events go on; collapsing the node stops
// it, and a new load starts only once the stopped one has let go of the connection.
TEST_F(DataSourcePaneTest, ExpandingLoadsOnAWorkerAndCollapsingStopsTheLoad) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    const CDSInfo& record = *view.RecordOf(node);
    // Taken before the expansion, so that the load cannot finish while the test looks at the state
    // in between.
    ExclusiveHold hold(catalog->dsn);
    node->setExpanded(true);
    EXPECT_TRUE(view.IsLoading(record));
    EXPECT_EQ(Labels(node), NotLoadedLabels(catalog->dsn));
    bool delivered = false;
    // A call queued to the pane is delivered only if the event loop keeps turning; that it arrives
    // while the load still waits shows that the waiting is done elsewhere.
    QMetaObject::invokeMethod(
        &view, [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered; }));
    EXPECT_TRUE(view.IsLoading(record)) << "still waiting for the database";

    // Collapsing stops the load at once as far as the pane can tell: the record is neither loading
    // nor loaded and the placeholder is back, although the database is still held.
    node->setExpanded(false);
    EXPECT_FALSE(view.IsLoading(record));
    EXPECT_EQ(Labels(node), NotLoadedLabels(catalog->dsn));
    EXPECT_EQ(record.Loaded, 0);
    EXPECT_EQ(record.GetTables(), nullptr);
    // Expanding again while the stopped load may still hold the connection: the new load follows it.
    node->setExpanded(true);
    EXPECT_TRUE(view.IsLoading(record));
    // The hold has to go before the wait, since the second load cannot end while the database is
    // held.
    hold.Release();
    WaitForLoads(view);
    EXPECT_EQ(Labels(node), (QStringList{"customers", "Orders"}));
    EXPECT_EQ(record.Loaded, 1);
    EXPECT_TRUE(node->isExpanded());
}

TEST_F(DataSourcePaneTest, ExpandingLoadsTablesAndColumnsAndTheCurrentDataSourceFindsThem) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    ASSERT_EQ(Labels(node), (QStringList{"customers", "Orders"}));
    EXPECT_EQ(view.RecordOf(node)->Loaded, 1);
    QTreeWidgetItem* customers = Child(node, "customers");
    EXPECT_EQ(Labels(customers), (QStringList{"id", "name", "city"})) << "catalog order";
    EXPECT_EQ(CDataSourceView::ImageOf(Child(customers, "id")), CDataSourceView::kKeyColumnImage);
    EXPECT_EQ(CDataSourceView::ImageOf(Child(customers, "name")), CDataSourceView::kColumnImage);
    EXPECT_EQ(view.ColumnOf(Child(customers, "name"))->GetTableName(), "customers");

    // Loading alone does not make a data source current, and table lookups go through the current
    // one, so they find nothing until SelectDataSource().
    EXPECT_EQ(view.CurrentTables(), nullptr);
    EXPECT_EQ(view.FindTable("customers"), nullptr) << "no current data source";
    view.SelectDataSource(catalog->Descriptor());
    ASSERT_EQ(view.CurrentDataSource(), view.RecordOf(node));
    EXPECT_TRUE(node->font(0).bold());
    // Lookups ignore case, but a name with an owner that does not match finds nothing, even though
    // the table part alone would.
    EXPECT_EQ(view.FindTable("ORDERS"), view.TableOf(Child(node, "Orders")));
    EXPECT_EQ(view.FindTable("nobody.orders"), nullptr);
    EXPECT_EQ(view.FindColumn("Customers", "CITY"), view.ColumnOf(Child(customers, "city")));
    EXPECT_TRUE(view.IsDataSourceOpen(catalog->Descriptor()));

    // The selection is made of a column, a table and the data source itself. The column comes
    // first in the answer because it lies under customers, which stands before Orders, and the
    // data source is left out.
    Select(view, {Child(customers, "name"), Child(node, "Orders"), node});
    QStringList names;
    view.GetSelectedNames(names);
    EXPECT_EQ(names, (QStringList{"name", "Orders"})) << "tables and columns in tree order";
}

// The tables and columns shown under a data-source node.
int CatalogItems(const CDataSourceView& view, const QTreeWidgetItem* parent) {
    int count = 0;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* child = parent->child(i);
        // The placeholder child has neither a table nor a column, so an unloaded data source
        // counts 0; customers with its three columns counts 4.
        if (view.TableOf(child) != nullptr || view.ColumnOf(child) != nullptr) ++count;
        count += CatalogItems(view, child);
    }
    return count;
}

// Two tables wider than a slice, so that a table's columns go in over several turns of the event loop.
class LargeCatalogPaneTest : public DataSourcePaneTest {
  protected:
    static constexpr int kWideColumns = 600;
    // The fixture's two tables and their 3 + 3 columns, then two wide tables, each one item plus
    // its 600 columns: 2 + 6 + 2 * 601 = 1210.
    static constexpr int kItems = 2 + 6 + 2 * (1 + kWideColumns);
    void SetUp() override {
        DataSourcePaneTest::SetUp();
        // Created in reverse order and with mixed case, so neither creation order nor a
        // case-sensitive sort, which would put Wide_a before customers, gives the expected labels.
        for (const char* table : {"wide_b", "Wide_a"}) {
            // Column c0 is written here, without a leading comma; the loop adds c1 to c599, which
            // makes 600.
            std::string statement = std::string("CREATE TABLE ") + table + " (c0 INTEGER";
            for (int column = 1; column < kWideColumns; ++column)
                statement += ", c" + std::to_string(column) + " INTEGER";
            catalog->Run(statement + ")");
        }
    }
    void ExpectWholeCatalog(const CDataSourceView& view, QTreeWidgetItem* node) {
        EXPECT_EQ(Labels(node), (QStringList{"customers", "Orders", "Wide_a", "wide_b"}));
        EXPECT_EQ(CatalogItems(view, node), kItems);
        const QStringList columns = Labels(Child(node, "wide_b"));
        ASSERT_EQ(columns.size(), kWideColumns);
        // Checked one by one, because the columns arrive in several slices and must still be in
        // catalog order; a sort by name would put c10 before c2.
        for (int column = 0; column < kWideColumns; ++column)
            EXPECT_EQ(columns[column], "c" + QString::number(column));
    }
};

// One turn of the event loop (one pass over the posted events) adds no more than a slice of items.
TEST_F(LargeCatalogPaneTest, TheTreeFillsASliceOfItemsPerTurnOfTheEventLoop) {
    // With more than two slices' worth of items the fill cannot end within two turns, so the test
    // really sees it spread out.
    ASSERT_GT(kItems, 2 * CDataSourceView::kItemsPerFillSlice);
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    int shown = 0, most = 0, turnsAdding = 0;
    // The condition also does the measuring: it looks at the tree between turns, keeps the largest
    // growth since the previous look and counts the looks that found new items.
    EXPECT_TRUE(ProcessEventsUntil([&] {
        const int now = CatalogItems(view, node);
        most = std::max(most, now - shown);
        if (now > shown) ++turnsAdding;
        shown = now;
        return !view.IsLoading(*view.RecordOf(node)) && !view.IsFilling(*view.RecordOf(node));
    }));
    EXPECT_LE(most, CDataSourceView::kItemsPerFillSlice);
    // The item count divided by the slice size, rounded up. With a slice of 200, for example,
    // (1210 + 199) / 200 gives 7 turns.
    EXPECT_GE(turnsAdding,
              (kItems + CDataSourceView::kItemsPerFillSlice - 1) / CDataSourceView::kItemsPerFillSlice);
    ExpectWholeCatalog(view, node);
    EXPECT_TRUE(node->isExpanded());
}

// A fill under way ends when its tables go (a reload, the record's removal) and keeps going while the node is
// collapsed and expanded again.
TEST_F(LargeCatalogPaneTest, AFillUnderWayEndsWhenItsTablesGo) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    CDSInfo& record = *view.RecordOf(node);
    // The moment the test aims at: the worker is done, but the tree has not yet received all
    // items. The reload, the collapse and the delete below each come at that moment.
    const auto loadedAndFilling = [&] { return !view.IsLoading(record) && view.IsFilling(record); };
    node->setExpanded(true);
    ASSERT_TRUE(ProcessEventsUntil(loadedAndFilling));
    Select(view, {node});
    // The reload drops the tables that the running fill is reading from. If the old fill went on,
    // items would appear twice or point to tables that are gone, which the full check below would
    // show.
    view.OnDataSourceCommand(ID_DATASOURCE_RELOAD);
    WaitForLoads(view);
    ExpectWholeCatalog(view, node);

    view.OnDataSourceCommand(ID_DATASOURCE_RELOAD);
    ASSERT_TRUE(ProcessEventsUntil(loadedAndFilling));
    node->setExpanded(false);
    node->setExpanded(true);
    WaitForLoads(view);
    ExpectWholeCatalog(view, node);

    view.OnDataSourceCommand(ID_DATASOURCE_RELOAD);
    ASSERT_TRUE(ProcessEventsUntil(loadedAndFilling));
    // Removes the record, so from here on neither the reference to it nor loadedAndFilling may be
    // used.
    view.OnDeleteDataSource(Qt::ControlModifier);
    EXPECT_EQ(Node(view, catalog->dsn), nullptr);
    bool delivered = false;
    // One more turn of the event loop after the removal gives a leftover fill step, had one
    // survived, the chance to run.
    QMetaObject::invokeMethod(
        &view, [&] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(ProcessEventsUntil([&] { return delivered; }));
}

TEST_F(DataSourcePaneTest, AFailedOpenIsRetriedOnlyWhenAsked) {
    // No login is asked for, so the failure comes from the connect and not from a dialog.
    StoreSettings("VessaBrokenSQLite");
    CDataSourceView view;
    MessageRecorder messages;
    CDSPref broken;
    broken.HostType = FourCC("odbc");
    broken.Name = broken.HostName = "VessaBrokenSQLite";

    EXPECT_FALSE(OpenAndWait(view, broken));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith("Couldn't connect to the data source \"VessaBrokenSQLite\"."));
    EXPECT_EQ(messages.styles[0] & MB_ICON_MASK, MB_ICONSTOP);
    EXPECT_FALSE(OpenAndWait(view, broken));
    EXPECT_EQ(messages.texts.size(), 1) << "a failed data source answers silently";
    // RetryOpen makes the pane forget the earlier failure and connect again, which shows as a
    // second message.
    broken.RetryOpen = 1;
    EXPECT_FALSE(OpenAndWait(view, broken));
    EXPECT_EQ(messages.texts.size(), 2);

    // A user's expansion always tries again, and a failure collapses the node.
    QTreeWidgetItem* node = Node(view, "VessaBrokenSQLite");
    node->setExpanded(true);
    WaitForLoads(view);
    EXPECT_FALSE(node->isExpanded());
    EXPECT_EQ(messages.texts.size(), 3);
    EXPECT_EQ(Labels(node), NotLoadedLabels("VessaBrokenSQLite"));
    // A descriptor that names no data source is answered with false.
    EXPECT_FALSE(OpenAndWait(view, CDSPref()));
}

// An open returns while the catalog waits for the database; every open waiting for the load is answered
// exactly once, when the load ends, is stopped or its data source is removed.
TEST_F(DataSourcePaneTest, AnOpenReturnsAtOnceAndIsAnsweredOnceWhenItsLoadEndsStopsOrGoes) {
    enum class End { kLoaded, kStopped, kRemoved };
    for (End end : {End::kLoaded, End::kStopped, End::kRemoved}) {
        SCOPED_TRACE(static_cast<int>(end));
        CDataSourceView view;
        QTreeWidgetItem* node = Node(view, catalog->dsn);
        CDSInfo& record = *view.RecordOf(node);
        // A copy, because the removal case deletes the record while the descriptor is still in
        // scope.
        const CDSPref descriptor = CDSPref().Assign(record);
        ExclusiveHold hold(catalog->dsn);
        // Lists instead of flags, so that an answer given twice would show up as a second entry.
        QList<bool> first, second;
        view.OpenDataSource(descriptor, [&](bool open) { first << open; });
        // The second open finds the load already running and has to wait for it along with the
        // first.
        view.OpenDataSource(descriptor, [&](bool open) { second << open; });
        EXPECT_TRUE(view.IsLoading(record));
        bool delivered = false;
        QMetaObject::invokeMethod(
            &view, [&] { delivered = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(ProcessEventsUntil([&] { return delivered; }));
        EXPECT_TRUE(first.isEmpty() && second.isEmpty()) << "still waiting for the database";

        if (end == End::kLoaded) hold.Release();
        if (end == End::kStopped) view.StopLoad(record);
        if (end == End::kRemoved) {
            Select(view, {node});
            view.OnDeleteDataSource(Qt::ControlModifier);
        }
        // In the stopped and removed cases the answer must come while the database is still held;
        // the hold is released only afterwards, so that the worker can let go.
        EXPECT_TRUE(ProcessEventsUntil([&] { return !second.isEmpty(); }));
        hold.Release();
        WaitForLoads(view);
        const bool loaded = end == End::kLoaded;
        EXPECT_EQ(first, QList<bool>{loaded});
        EXPECT_EQ(second, QList<bool>{loaded});
        // Only an open that succeeded makes the data source current.
        EXPECT_EQ(view.CurrentDataSource() != nullptr, loaded);
        if (loaded) {
            EXPECT_TRUE(OpenAndWait(view, descriptor)) << "a loaded data source answers at once";
        }
    }
}

TEST_F(DataSourcePaneTest, AReloadThatFailsLeavesNoTableItemsBehind) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    ASSERT_EQ(Labels(node).size(), 2);
    MessageRecorder messages;
    // Only the record in memory is changed, so the first load succeeds and the reload then tries a
    // DSN that does not exist.
    view.RecordOf(node)->HostName = "VessaNoSuchDataSource";
    Select(view, {node});
    view.OnDataSourceCommand(ID_DATASOURCE_RELOAD);
    WaitForLoads(view);
    EXPECT_EQ(messages.texts.size(), 1);
    // The old tables are dropped even though no new ones came, and the placeholder takes the place
    // of their items; items kept on would refer to deleted tables.
    EXPECT_EQ(view.RecordOf(node)->GetTables(), nullptr);
    EXPECT_EQ(Labels(node), NotLoadedLabels(catalog->dsn));
}

// The failure message waits for its answer in an event loop of its own; the data source may go meanwhile.
TEST_F(DataSourcePaneTest, ADataSourceRemovedWhileItsConnectFailureIsShownIsLeftAlone) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    view.RecordOf(node)->HostName = "VessaNoSuchDataSource";
    int shown = 0;
    // The responder runs while the pane is in the middle of reporting the failure. It removes the
    // record that the report is about, so the pane must not use that record once the message is
    // answered.
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        ++shown;
        Select(view, {Node(view, catalog->dsn)});
        view.OnDeleteDataSource(Qt::ControlModifier);
        return IDOK;
    });
    node->setExpanded(true);
    WaitForLoads(view);
    // The responder refers to locals of this test, so the previous one is put back before they go.
    SetMessageBoxResponder(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Node(view, catalog->dsn), nullptr);
}

TEST_F(DataSourcePaneTest, PostgresLoginIsCheckedRememberedAndNeverLogged) {
    const OdbcDatabase postgres = PostgresDatabase();
    if (postgres.user.empty()) GTEST_SKIP() << "no PostgreSQL server";
    const QString user = QString::fromStdString(postgres.user);
    const QString password = QString::fromStdString(postgres.password.empty() ? "unused" : postgres.password);
    // A connection of the test's own, apart from the pane's, makes a table so that the catalog has
    // something to list.
    std::unique_ptr<TODBCDataSource> server = OpenDataSource(postgres);
    server->Execute("CREATE TABLE IF NOT EXISTS pane_login_check (id INTEGER)");
    ListEveryTableWithoutAsking();
    // Logging is on and captured before the first pane exists, so the refused login, the accepted
    // one and the remembered one all fall within the captured text.
    SetLogSwitch(true);
    testing::internal::CaptureStderr();
    {
        CDataSourceView view;
        QTreeWidgetItem* node = Node(view, "VessaPostgres");
        ASSERT_NE(node, nullptr);
        MessageRecorder messages;
        bool stayedOpen = false;
        ModalAnswer<CDataSourceLoginDlg> login([&](CDataSourceLoginDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "VessaPostgres");
            dialog.UserField()->setText("nobody_here");
            dialog.PasswordField()->setText("wrong-secret-1");
            dialog.accept();
            // The connect runs aside and its answer arrives as an event, so the refusal has to be
            // waited for before the dialog is looked at and the right login is typed.
            EXPECT_TRUE(ProcessEventsUntil([&] { return !dialog.IsConnecting(); }));
            // Noted before the second OK, which ends the dialog when its connect succeeds.
            stayedOpen = dialog.isVisible() && dialog.result() == 0;
            dialog.UserField()->setText(user);
            dialog.PasswordField()->setText(password);
            dialog.RememberBox()->setChecked(true);
            dialog.accept();
        });
        node->setExpanded(true);
        WaitForLoads(view);
        EXPECT_EQ(login.shown, 1);
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_TRUE(messages.texts[0].contains("\"VessaPostgres\""));
        EXPECT_EQ(view.RecordOf(node)->Loaded, 1);
        // The label gains the user name once the login is known.
        EXPECT_EQ(node->text(0), "VessaPostgres (" + user + ")");
    }
    CDSPref stored;
    TODBCDSrcManager().LoadDataSource("VessaPostgres", stored);
    // Remember stores the user and also turns the login question off, which the second pane below
    // depends on.
    EXPECT_EQ(stored.AskForLogin, 0);
    EXPECT_EQ(stored.UID, user);
    {
        CDataSourceView next;
        ModalAnswer<CDataSourceLoginDlg> none([](CDataSourceLoginDlg& dialog) { dialog.reject(); });
        QTreeWidgetItem* node = Node(next, "VessaPostgres");
        node->setExpanded(true);
        WaitForLoads(next);
        EXPECT_EQ(none.shown, 0) << "the remembered login is used";
        EXPECT_EQ(next.RecordOf(node)->Loaded, 1);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    SetLogSwitch(false);
    EXPECT_EQ(log.find("wrong-secret-1"), std::string::npos);
    // Searching for an empty string finds it at position 0, so without a password the check would
    // fail for no reason.
    if (!postgres.password.empty()) {
        EXPECT_EQ(log.find(postgres.password), std::string::npos);
    }
    // Puts the login question back and clears the user, since other tests use the same data
    // source.
    StoreSettings("VessaPostgres", QString(), 1);
    server->Execute("DROP TABLE pane_login_check");
    server->DisconnectCounted(1);
}

TEST_F(DataSourcePaneTest, ManyTablesGoThroughSelectTablesAndTheChoiceComesBack) {
    catalog->MakeTables(26);
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    // Must exist before the expansion; it keeps looking for the dialog while the load runs,
    // because the dialog opens from within the load.
    ModalAnswerDuringLoad<CSelectTablesDlg> choose([](CSelectTablesDlg& dialog) {
        for (const char* name : {"t1", "t2"})
            dialog.AvailableList()->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        dialog.MoveSelectedToUseList();
        dialog.accept();
    });
    node->setExpanded(true);
    WaitForLoads(view);
    EXPECT_EQ(choose.shown, 1);
    EXPECT_EQ(Labels(node), (QStringList{"t1", "t2"}));

    Select(view, {node});
    EXPECT_TRUE(view.IsCommandEnabled(ID_DATASOURCE_SELECT_TABLES));
    QStringList offered;
    ModalAnswerDuringLoad<CSelectTablesDlg> again([&](CSelectTablesDlg& dialog) {
        // The use list is read before anything is moved, so it shows what the pane remembered from
        // the first choice.
        offered = dialog.UseList()->Entries();
        dialog.AvailableList()->findItems("customers", Qt::MatchExactly).first()->setSelected(true);
        dialog.MoveSelectedToUseList();
        dialog.accept();
    });
    view.OnDataSourceCommand(ID_DATASOURCE_SELECT_TABLES);
    WaitForLoads(view);
    EXPECT_EQ(offered, (QStringList{"t1", "t2"})) << "the remembered choice";
    EXPECT_EQ(Labels(node), (QStringList{"customers", "t1", "t2"}));
    // The newly added table comes with its columns, not merely as a name.
    EXPECT_EQ(Labels(Child(node, "customers")).size(), 3);
}

// Keys are stored under the label shown in the tree, which includes the user, so the same DSN has
// separate keys for different logins. The table is the last part of the path and the column is the
// name of a value in it.
QString KeyPath(const QString& label, const QString& table) {
    return "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources\\ODBC\\" + label + "\\PrimaryKeys\\" +
           table;
}

// True only for a stored value of 1: a missing path, a missing value and another number all answer
// false, so a cleared key may be stored as 0 or not at all.
bool StoredKey(const QString& path, const QString& column) {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, path, KEY_READ, &key) != ERROR_SUCCESS) return false;
    uint32_t value = 0;
    const bool found = RegistryQueryDword(key, column, &value) == ERROR_SUCCESS && value == 1;
    RegistryCloseKey(key);
    return found;
}

TEST_F(DataSourcePaneTest, PrimaryKeySwitchesTheImageAndTheStoredValueUnderTheLabel) {
    // With a user stored, the label becomes the DSN followed by the user in brackets, and the test
    // can tell whether the key went under the label or the bare DSN.
    StoreSettings(catalog->dsn, "sa");
    const QString label = catalog->dsn + " (sa)";
    {
        CDataSourceView view;
        QTreeWidgetItem* node = Node(view, catalog->dsn);
        node->setExpanded(true);
        WaitForLoads(view);
        ASSERT_EQ(node->text(0), label);
        QTreeWidgetItem* city = Child(Child(node, "customers"), "city");
        Select(view, {city});
        EXPECT_TRUE(view.IsCommandEnabled(ID_DATASOURCE_PRIMARY_KEY));
        EXPECT_FALSE(view.GetCommandCheck(ID_DATASOURCE_PRIMARY_KEY));
        view.OnDataSourceCommand(ID_DATASOURCE_PRIMARY_KEY);
        EXPECT_EQ(CDataSourceView::ImageOf(city), CDataSourceView::kKeyColumnImage);
        EXPECT_TRUE(view.GetCommandCheck(ID_DATASOURCE_PRIMARY_KEY));
        EXPECT_TRUE(StoredKey(KeyPath(label, "customers"), "city"));
    }
    {
        // A second pane loads the catalog afresh, so a key found here can only have come from the
        // stored value.
        CDataSourceView view;
        QTreeWidgetItem* node = Node(view, catalog->dsn);
        node->setExpanded(true);
        WaitForLoads(view);
        QTreeWidgetItem* city = Child(Child(node, "customers"), "city");
        EXPECT_TRUE(view.ColumnOf(city)->IsPrimaryKey()) << "read back on the next load";
        Select(view, {city});
        // The same command switches the key off again, in the image as well as in the store.
        view.OnDataSourceCommand(ID_DATASOURCE_PRIMARY_KEY);
        EXPECT_EQ(CDataSourceView::ImageOf(city), CDataSourceView::kColumnImage);
        EXPECT_FALSE(StoredKey(KeyPath(label, "customers"), "city"));
    }
}

TEST_F(DataSourcePaneTest, DragsCarryCopiesOfOneDataSourceAndRefuseMixedSelections) {
    TOCIDSrcManager oracle;
    CDSPref sales;
    sales.HostType = FourCC("oci ");
    sales.HostName = "sales";
    oracle.StoreNewDataSource("Sales", sales);
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    QTreeWidgetItem* customers = Child(node, "customers");
    QTreeWidgetItem* orders = Child(node, "Orders");

    // A whole table together with one column of another: the payload gives the first with its
    // three columns and the second with just the selected one.
    Select(view, {customers, Child(orders, "placed")});
    EXPECT_FALSE(view.IsDragRefused());
    std::unique_ptr<CDataSourceDragList> payload = view.BuildDragPayload(QPoint(7, 9));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->dropPoint, QPoint(7, 9));
    ASSERT_EQ(payload->GetTableCount(), 2);
    EXPECT_EQ(payload->GetTable(0)->Columns().size(), 3u);
    ASSERT_EQ(payload->GetTable(1)->Columns().size(), 1u);
    EXPECT_EQ(payload->GetTable(1)->Columns()[0]->GetName(), "placed");

    // A snapshot: the data source may go before the drop is handled.
    Select(view, {node});
    view.OnDeleteDataSource(Qt::ControlModifier);
    EXPECT_EQ(Node(view, catalog->dsn), nullptr);
    // The payload holds its own copies, so its data source and tables can still be read after the
    // pane's record has been removed.
    ASSERT_NE(payload->GetDataSource(), nullptr);
    EXPECT_EQ(payload->GetDataSource()->Name, catalog->dsn);
    EXPECT_EQ(payload->GetTable(0)->GetName(), "customers");

    QTreeWidgetItem* odbcNode = Node(view, "VessaSQLite");
    QTreeWidgetItem* oracleNode = Node(view, "Sales", FourCC("oci "));
    Select(view, {odbcNode, oracleNode});
    EXPECT_TRUE(view.IsDragRefused()) << "items under both folders";
    // A folder in the selection refuses the drag even when the other item is a data source of that
    // same folder.
    Select(view, {view.Folder(FourCC("odbc")), odbcNode});
    EXPECT_TRUE(view.IsDragRefused());
    EXPECT_EQ(view.BuildDragPayload(QPoint()), nullptr) << "a folder refuses the payload";
}

// Receives the drops posted to it.
class DropTarget : public QWidget, public IMessageHandler {
  public:
    // Answers false for other messages, so they count as not handled. A null payload, which a
    // refused selection posts, is recorded as -1 to keep it apart from a payload without tables.
    // The payload is only read during the call.
    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT& answer) override {
        if (message != WM_COLUMNS_DROP) return false;
        const auto* payload = reinterpret_cast<const CDataSourceDragList*>(lParam);
        drops << (payload != nullptr ? payload->GetTableCount() : -1);
        answer = 0;
        return true;
    }
    QList<int> drops;
};

// Makes CopyDrop callable, so a drop can be tested without a real drag by the mouse.
class DroppingView : public CDataSourceView {
  public:
    using CDataSourceView::CopyDrop;
};

TEST_F(DataSourcePaneTest, ADropOnAnotherWindowPostsThePayloadOrNothingForARefusedSelection) {
    DroppingView view;
    DropTarget target;
    // A fixed place and size, so that (50, 50) lies inside the window once mapped to the screen.
    target.setGeometry(300, 300, 100, 100);
    target.show();
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    const QPoint inside = target.mapToGlobal(QPoint(50, 50));

    Select(view, {Child(node, "customers")});
    view.CopyDrop(inside);
    Select(view, {view.Folder(FourCC("odbc")), node});
    view.CopyDrop(inside);
    // The drops are posted: they arrive once the queued events run.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(target.drops, (QList<int>{1, -1}));
}

// Calls step with each modal window as it opens, until step answers false.
class ModalSteps {
  public:
    explicit ModalSteps(std::function<bool(QWidget& modal)> step) : step_(std::move(step)) { Look(); }

  private:
    // Each look is queued to context_, so it runs in whatever event loop is active, including that
    // of an open modal dialog. It queues the next look itself, until step_ answers false.
    void Look() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                QWidget* modal = QApplication::activeModalWidget();
                // The order of the tests matters: with no modal window, or one already handled,
                // the step is skipped and the search goes on; only a new window reaches step_.
                if (modal == nullptr || modal == seen_ || step_(*modal)) {
                    if (modal != nullptr) seen_ = modal;
                    Look();
                }
            },
            Qt::QueuedConnection);
    }
    std::function<bool(QWidget&)> step_;
    // A guarded pointer becomes null when the window is deleted, so a later dialog that happens to
    // get the same address is still taken as new.
    QPointer<QWidget> seen_;
    // Declared last and so destroyed first: looks still queued are dropped with it, before the
    // members they use go.
    QObject context_;
};

// The pane can close while a definition or login dialog it opened is open, or a notice over that dialog (a
// deferred close run by their own event loops): both go with it, once, and the command touches nothing of
// the pane afterwards.
TEST_F(DataSourcePaneTest, ClosingThePaneUnderADefinitionDialogEndsTheCommand) {
    TOCIDSrcManager oracle;
    CDSPref sales;
    sales.HostType = FourCC("oci ");
    sales.HostName = "sales.example";
    oracle.StoreNewDataSource("Sales", sales);
    const struct {
        const char* kind;
        ResourceId command;  // 0: the node is expanded, which asks for the login
        uint32_t folder;     // the node selected for Modify, or expanded
        QString node;
        bool underNotice;  // closed under the notice that refuses an empty name
    } cases[] = {
        {"ODBC New", ID_DATASOURCE_NEW_ODBC, 0, {}, false},
        {"ODBC New, a refusal", ID_DATASOURCE_NEW_ODBC, 0, {}, true},
        {"ODBC Modify", ID_DATASOURCE_MODIFY, FourCC("odbc"), catalog->dsn, false},
        {"Oracle New", ID_DATASOURCE_NEW_ORACLE, 0, {}, false},
        {"Oracle Modify", ID_DATASOURCE_MODIFY, FourCC("oci "), "Sales", false},
        {"DAL New", ID_DATASOURCE_NEW_DAL, 0, {}, false},
        {"Oracle login", 0, FourCC("oci "), "Sales", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto* view = new CDataSourceView;
        // Tells whether the pane still exists; the plain pointer cannot be trusted after the
        // command, which may have deleted it.
        const QPointer<CDataSourceView> open(view);
        if (c.folder != 0) Select(*view, {Node(*view, c.node, c.folder)});
        QStringList modals;
        ModalSteps steps([&](QWidget& modal) {
            modals << modal.metaObject()->className();
            auto* definition = dynamic_cast<COdbcDsnDlg*>(&modal);
            if (c.underNotice && definition != nullptr) {
                definition->NameField()->clear();
                // Queued, because accept() opens the refusal notice and waits for it: called
                // directly, it would keep this step from returning and looking for the notice.
                QMetaObject::invokeMethod(definition, &QDialog::accept, Qt::QueuedConnection);
                return true;
            }
            // The Oracle client is missing here: its notice comes before the dialog.
            if (qobject_cast<QMessageBox*>(&modal) != nullptr && !c.underNotice) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(&modal, &enter);
                return true;
            }
            // Returning false ends the steps, so a further dialog opened by the command would not
            // be answered.
            open->deleteLater();
            return false;
        });
        // Both ways return after the dialogs they opened have ended, so the pane is already gone
        // when the checks below run.
        if (c.command == 0)
            Node(*view, c.node, c.folder)->setExpanded(true);
        else
            view->OnDataSourceCommand(c.command);
        EXPECT_TRUE(open.isNull());
        EXPECT_EQ(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), nullptr);
        if (c.underNotice) {
            // The second modal window seen must be the notice, which shows that the pane closed
            // under it and not under the dialog alone; value() gives an empty string if there was
            // no second one.
            EXPECT_EQ(modals.value(1), "QMessageBox");
        }
        if (!open.isNull()) delete view;
    }
    // Loads into the descriptor used for storing, so the host compared below is the stored one.
    EXPECT_EQ(TOCIDSrcManager().LoadDataSource("Sales", sales), 0)
        << "Modify under a closed pane stores nothing";
    EXPECT_EQ(sales.HostName, "sales.example");
}

TEST_F(DataSourcePaneTest, NewModifyAndDeleteGoThroughTheDataSourceDialog) {
    CDataSourceView view;
    ModalAnswer<COdbcDsnDlg> create([&](COdbcDsnDlg& dialog) {
        dialog.NameField()->setText("aaMade");
        dialog.DriverBox()->setCurrentText("SQLite3");
        dialog.SettingsField()->setPlainText("Database=" + Folder() + "/made.db");
        dialog.accept();
    });
    view.OnDataSourceCommand(ID_DATASOURCE_NEW_ODBC);
    EXPECT_EQ(create.shown, 1);
    QTreeWidgetItem* made = Node(view, "aaMade");
    ASSERT_NE(made, nullptr);
    // The new node is put in its place by label, ahead of the other data sources, and not added at
    // the end.
    EXPECT_EQ(view.Folder(FourCC("odbc"))->indexOfChild(made), 0) << "label order";
    EXPECT_EQ(Labels(view.Folder(FourCC("odbc"))).count("aaMade"), 1);

    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    Select(view, {node});
    ModalAnswer<COdbcDsnDlg> modify([&](COdbcDsnDlg& dialog) {
        EXPECT_EQ(dialog.NameField()->text(), catalog->dsn);
        // OK without a change still counts as a modification: the data source may now point
        // elsewhere, so its loaded tables are dropped and the node collapses to its placeholder.
        dialog.accept();
    });
    view.OnDataSourceCommand(ID_DATASOURCE_MODIFY);
    EXPECT_EQ(modify.shown, 1);
    EXPECT_FALSE(node->isExpanded());
    EXPECT_EQ(view.RecordOf(node)->Loaded, 0);
    EXPECT_EQ(view.RecordOf(node)->GetTables(), nullptr);
    EXPECT_EQ(Labels(node), NotLoadedLabels(catalog->dsn));

    // Delete asks, and No keeps the data source.
    Select(view, {made});
    {
        MessageRecorder no(IDNO);
        view.OnDeleteDataSource(Qt::NoModifier);
        EXPECT_EQ(no.texts, QStringList{"Are you sure you want to remove the aaMade data source?\n"});
        // The second button, No, is the default, so that Enter does not remove anything.
        EXPECT_EQ(no.styles[0], MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    }
    EXPECT_NE(Node(view, "aaMade"), nullptr);
    {  // the real box: Enter answers No
        // An empty responder lets the real message box open; the one in force before is kept and
        // put back afterwards.
        const MessageBoxResponder recorder = SetMessageBoxResponder({});
        // The timer is set before the call, since OnDeleteDataSource() waits in the box's event
        // loop, and that loop is where the timer fires.
        QTimer::singleShot(0, [] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            if (QWidget* box = QApplication::activeModalWidget()) QApplication::sendEvent(box, &enter);
        });
        view.OnDeleteDataSource(Qt::NoModifier);
        SetMessageBoxResponder(recorder);
    }
    EXPECT_NE(Node(view, "aaMade"), nullptr);
    {
        MessageRecorder yes(IDYES);
        view.OnDeleteDataSource(Qt::NoModifier);
    }
    EXPECT_EQ(Node(view, "aaMade"), nullptr);
    // The data source is gone from the ODBC configuration too, not only from the tree.
    EXPECT_TRUE(FindOdbcDriver("aaMade").isNull());

    // Ctrl deletes without asking; the current data source goes with its record.
    node->setExpanded(true);
    WaitForLoads(view);
    view.SelectDataSource(catalog->Descriptor());
    ASSERT_NE(view.CurrentDataSource(), nullptr);
    Select(view, {node});
    // Records a question if one were asked; the empty list below shows that none was.
    MessageRecorder none;
    view.OnDeleteDataSource(Qt::ControlModifier);
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_EQ(view.CurrentDataSource(), nullptr);
    EXPECT_EQ(view.CurrentTables(), nullptr);
}

TEST_F(DataSourcePaneTest, CommandsAreEnabledByTheSelection) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    QTreeWidgetItem* other = Node(view, "VessaSQLite");
    Select(view, {node});
    for (CommandId id : {ID_DATASOURCE_MODIFY, ID_DATASOURCE_DELETE, ID_DATASOURCE_RELOAD})
        EXPECT_TRUE(view.IsCommandEnabled(id)) << id;
    EXPECT_FALSE(view.IsCommandEnabled(ID_DATASOURCE_SELECT_TABLES)) << "not loaded";
    EXPECT_FALSE(view.IsCommandEnabled(ID_DATASOURCE_SET));
    EXPECT_FALSE(view.IsCommandEnabled(ID_DATASOURCE_PRIMARY_KEY));
    // These commands work on exactly one data source, so a second selected one disables them.
    Select(view, {node, other});
    for (CommandId id : {ID_DATASOURCE_MODIFY, ID_DATASOURCE_DELETE, ID_DATASOURCE_RELOAD})
        EXPECT_FALSE(view.IsCommandEnabled(id)) << id;
    Select(view, {view.Folder(FourCC("odbc"))});
    EXPECT_FALSE(view.IsCommandEnabled(ID_VIEW_PROPERTIES));
    EXPECT_TRUE(view.IsCommandEnabled(ID_DATASOURCE_NEW_ODBC));

    Select(view, {node});
    // Reload also works on a data source that was not loaded: it loads it and expands the node,
    // and that is what enables Select Tables.
    view.OnDataSourceCommand(ID_DATASOURCE_RELOAD);
    WaitForLoads(view);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_TRUE(view.IsCommandEnabled(ID_DATASOURCE_SELECT_TABLES));
    // Asks again through the command-update route that the main frame uses, which must agree with
    // the pane's own answer.
    EXPECT_TRUE(UpdateCommand(&view, ID_DATASOURCE_SELECT_TABLES).Enabled());
}

TEST_F(DataSourcePaneTest, TheContextMenuPutsThePaneItemsFirst) {
    CDataSourceView view;
    Select(view, {Node(view, catalog->dsn)});
    QMenu menu;
    // Stands for an item the caller has put into the menu before the pane adds its own; the pane
    // has to insert ahead of it and end with a separator.
    menu.addAction("Hide");
    view.BuildContextMenu(menu);
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"&New", "&Modify...", "&Delete", "-", "Select &Tables...", "Re&load", "-",
                                  "&Primary Key", "-", "P&roperties", "-", "Hide"}));
    QStringList newItems;
    for (QAction* action : menu.actions()[0]->menu()->actions()) newItems << action->text();
    EXPECT_EQ(newItems, (QStringList{"&ODBC...", "O&racle..."}));
    EXPECT_TRUE(menu.actions()[1]->isEnabled());
    // Separators count as actions, so with New at 0 and the first separator at 3, Select Tables is
    // 4 and Primary Key is 7.
    EXPECT_FALSE(menu.actions()[4]->isEnabled()) << "Select Tables of an unloaded data source";
    EXPECT_FALSE(menu.actions()[7]->isEnabled());
}

TEST_F(DataSourcePaneTest, TheRightButtonKeepsAClickedSelectionAndSelectsAnotherItemAlone) {
    CDataSourceView view;
    // The pane needs a size and has to be shown for the item rectangles below to be laid out.
    view.resize(300, 400);
    view.show();
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    QTreeWidgetItem* other = Node(view, "VessaSQLite");
    Select(view, {node, other});
    // The offset moves the point right, past the start of the row and onto the label, and a little
    // down into it.
    const QPoint onLabel = view.visualItemRect(node).topLeft() + QPoint(30, 4);
    view.OnRButtonDown(Qt::NoModifier, onLabel);
    EXPECT_EQ(view.selectedItems().size(), 2);
    // Two pixels above the lower edge of the viewport, below the last item.
    view.OnRButtonDown(Qt::NoModifier, QPoint(5, view.viewport()->height() - 2));
    EXPECT_EQ(view.selectedItems().size(), 2) << "no item under the point";
    QTreeWidgetItem* third = Node(view, "VessaPostgres");
    // This item is not part of the selection, so the click replaces the two selected ones with it;
    // the context menu then applies to the item pointed at.
    view.OnRButtonDown(Qt::NoModifier, view.visualItemRect(third).topLeft() + QPoint(30, 4));
    EXPECT_EQ(view.selectedItems(), QList<QTreeWidgetItem*>{third});
}

}  // namespace
