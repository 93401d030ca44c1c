// The SQL Query window in the running program: opening and sizing, the text, the results pane, columns and
// actions dropped on it, and a new user's first query on the sample database.

#include "FallbackIconTheme.h"
#include "LayoutCheck.h"
#include "SQLQueryTestSupport.h"

#include "browser/DataSourceDlg.h"
#include "browser/DataSourceLoginDlg.h"
#include "browser/SampleDataSource.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/OwnerDrawnListBoxes.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <optional>

namespace {

// Drives the SQL Query window with synthetic keys, commands and drops, then reads back its text,
// results grid, status panes, menu and connection state. A test normally opens the window first
// and then reaches its parts through the shared fixture's accessors, which follow the window now
// open. Closing takes full effect once the deferred deletes are flushed, so tests that reopen the
// window flush in between. The database fixtures add a catalogue or sample and a Data Sources pane
// registered as the program's browser, and on teardown they disconnect the tool before removing
// these. Cases that depend on a first start run in a process of their own.
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Sends each character as its own press and release. The key code is the upper-case code point,
// which equals Qt's key value for ASCII letters, while the event text keeps the case typed: "a"
// goes out as Key_A with the text "a".
void Type(QWidget* widget, const QString& text) {
    for (QChar character : text) KeyClick(widget, character.toUpper().unicode(), Qt::NoModifier, character);
}

TEST_F(SQLQueryTest, CtrlQOpensOneWindowAtTheLastSizeAndNoSmallerThanItsMinimum) {
    frame_->resize(kFirstMainWindowSize);  // a workspace with room for the size the window last had
    CSQLQueryWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OpenWindow(), window) << "a second Ctrl+Q brings the same window forward";
    EXPECT_EQ(application_->SqlQueryTemplate()->Documents().size(), 1);
    EXPECT_TRUE(application_->IsSqlQueryWindowActive());
    EXPECT_EQ(window->windowTitle(), "SQL Query");
    EXPECT_EQ(window->minimumSize(), QSize(375, 300));
    EXPECT_EQ(window->ToolBar()->DataSourceLabel(), "None");
    EXPECT_TRUE(window->ToolBar()->IsLabelItalic());
    EXPECT_EQ(window->GetMaxMatchesText(), "10");
    EXPECT_FALSE(UpdateCommand(frame_, ID_SQL_CONNECT).Enabled()) << "no data source yet";
    EXPECT_FALSE(UpdateCommand(frame_, FrameworkIds::ID_FILE_SAVE).Enabled());

    window->resize(600, 400);
    window->close();
    // The old window must be gone before the next OpenWindow, which would otherwise bring it
    // forward and make the size check below pass without any size having been remembered.
    FlushDeletes();
    ASSERT_EQ(Window(), nullptr);
    window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(600, 400));
}

TEST_F(SQLQueryTest, WhileActiveTheWindowBringsItsSqlMenuAndCtrlE) {
    // Reads the menu bar afresh on each call, since opening and closing the window changes its
    // titles.
    const auto menuTitles = [this] {
        QStringList titles;
        for (const QAction* title : frame_->menuBar()->actions()) titles << title->text();
        return titles;
    };
    const QKeySequence ctrlE(QStringLiteral("Ctrl+E"));
    QStringList sqlTitles = menuTitles();
    // Without this title indexOf would give -1, which is no valid index for the replace below.
    ASSERT_TRUE(sqlTitles.contains("&Attributes"));
    // Replacing in position makes the later comparison check the order of the menus as well as
    // their titles.
    sqlTitles.replace(sqlTitles.indexOf("&Attributes"), "&SQL");
    CSQLQueryWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(menuTitles(), sqlTitles) << "the main menu with its own menu in place of \"&Attributes\"";
    // Every other command of the main menu comes with its keys.
    EXPECT_EQ(frame_->Commands().Action(AppIds::ID_EDIT_REDO)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    EXPECT_EQ(frame_->Commands().Action(AppIds::ID_EDIT_SELECT_ALL)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(frame_->Commands().Action(ID_SQL_EXECUTE)->shortcut(), ctrlE);
    EXPECT_EQ(frame_->Commands().Action(ID_SQL_STOP)->shortcut(), QKeySequence(Qt::Key_Escape));
    // Ctrl+E belongs to this command while no query window is open. It has to give the key up
    // here, because Qt treats one shortcut on two active actions as ambiguous and triggers
    // neither.
    EXPECT_TRUE(frame_->Commands().Action(AppIds::ID_ERROR_HTML)->shortcut().isEmpty());

    window->close();
    FlushDeletes();
    EXPECT_TRUE(menuTitles().contains("&Attributes"));
    EXPECT_TRUE(frame_->Commands().Action(ID_SQL_EXECUTE)->shortcut().isEmpty());
    EXPECT_EQ(frame_->Commands().Action(AppIds::ID_ERROR_HTML)->shortcut(), ctrlE);
}

TEST_F(SQLQueryTest, TheDataSourceNameTakesItsTextsWidthWithinBounds) {
    CSQLQueryWindow* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString name = "Regional_Sales_Warehouse_2024b";
    ASSERT_EQ(name.size(), 30);
    window->ToolBar()->SetDataSourceLabel(name);
    // The toolbar holds more than one label, so the right one is found by its text. The pointer is
    // then kept while the text changes, as the later checks measure the same widget.
    QLabel* label = nullptr;
    for (QLabel* each : window->ToolBar()->findChildren<QLabel*>())
        if (each->text() == name) label = each;
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(name)) << "shown whole";
    EXPECT_TRUE(label->isVisible());

    window->ToolBar()->SetDataSourceLabel(QString(200, 'x'));
    // The width is taken before the next text is set, because the label shrinks again with "None".
    // It is compared below with the full advance of 200 characters, which it has to stay under.
    const int longest = label->width();
    window->ToolBar()->SetDataSourceLabel("None");
    EXPECT_LT(label->width(), label->fontMetrics().horizontalAdvance(name)) << "a short name gives room back";
    EXPECT_LT(longest, label->fontMetrics().horizontalAdvance(QString(200, 'x'))) << "a long one is bounded";
}

// The program with the icon theme it falls back to, so that the toolbar's commands show as icons.
class SQLQueryIconsTest : public SQLQueryTest {
    // As a fixture member the theme is constructed before SetUp runs and destroyed after TearDown,
    // so it is in place before any window is opened.
    FallbackIconTheme theme_;
};

// The first window of a run, at its default size in the main window as it first opens: the toolbar shows
// all its items with the data source's name and "Max. Matches:" apart, and no control is clipped.
TEST_F(SQLQueryIconsTest, TheFirstWindowShowsItsWholeToolBarAndAllItsControls) {
    // A new window takes the size the last one had, so each main window size gets a process of its
    // own in which no earlier window has left a size behind.
    for (const QSize mainWindow : kMainWindowSizes)
        InFreshProcess([this, mainWindow] {
            frame_->resize(mainWindow);
            CSQLQueryWindow* window = OpenWindow();
            ASSERT_NE(window, nullptr);
            window->ToolBar()->SetDataSourceLabel("VessaSample");
            // Lets the layout settle after the new label text, so that the geometry read below is
            // the final one.
            QCoreApplication::processEvents();
            EXPECT_TRUE(LiesInsideWorkspace(window));
            EXPECT_EQ(ClippedControls(window), "");
            QList<const QLabel*> labels;
            for (const QLabel* label : window->ToolBar()->findChildren<QLabel*>())
                if (label->isVisible()) labels << label;
            ASSERT_EQ(labels.size(), 2);
            // findChildren follows the object tree and not the screen, so sorting by x is what
            // makes labels[0] the left label, the data source's name.
            std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
            const auto textStart = [](const QLabel* label) {
                return label->x() + label->contentsRect().left();
            };
            // The end is computed from the advance of the text rather than the label's right edge,
            // because a label can be wider than its text. The gap required below is at least one
            // space in the label's font.
            const int nameEnd =
                textStart(labels[0]) + labels[0]->fontMetrics().horizontalAdvance(labels[0]->text());
            EXPECT_EQ(labels[0]->text(), "VessaSample");
            EXPECT_GE(textStart(labels[1]) - nameEnd, labels[0]->fontMetrics().horizontalAdvance(' '));
        });
}

TEST_F(SQLQueryTest, TheTextSwitchesToOvertypeAndSelectsWordsOnDoubleClick) {
    OpenWindow();
    QPlainTextEdit* text = Text();
    text->setFocus();
    text->setPlainText("abcd\nefgh\nlast");
    // Start and one step right put the caret at position 1, between "a" and "b", so that
    // overtyping "XY" replaces "bc" and leaves "a" and "d".
    text->moveCursor(QTextCursor::Start);
    text->moveCursor(QTextCursor::Right);
    KeyClick(text, Qt::Key_Insert);
    EXPECT_FALSE(Window()->TextView()->IsInsertMode());
    Type(text, "XY");
    EXPECT_EQ(text->toPlainText(), "aXYd\nefgh\nlast");
    KeyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), "aXYd\nefgh\nlast") << "Return moves to the next line without splitting";
    // "aXYd" and its line break fill positions 0 to 4, so the second line starts at 5.
    EXPECT_EQ(text->textCursor().position(), 5);
    text->moveCursor(QTextCursor::End);
    Type(text, "!");
    EXPECT_EQ(text->toPlainText(), "aXYd\nefgh\nlast!") << "at a line's end the line grows";
    // The caret is now in the last line, where there is no next line to move to. Return must
    // neither split the line nor add one.
    text->moveCursor(QTextCursor::StartOfLine);
    KeyClick(text, Qt::Key_Return);
    EXPECT_EQ(text->toPlainText(), "aXYd\nefgh\nlast!") << "inside the last line Return does nothing";

    QApplication::clipboard()->setText("pasted");
    // Shift+Insert is a paste key, so the handler for Insert has to look at the modifier: the
    // paste goes through and overtype stays on until the plain Insert below.
    KeyClick(text, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(Window()->TextView()->IsInsertMode()) << "Shift+Insert does not switch";
    EXPECT_TRUE(text->toPlainText().contains("pasted"));
    KeyClick(text, Qt::Key_Insert);
    EXPECT_TRUE(Window()->TextView()->IsInsertMode());

    // Positions used below: "SELECT " takes 0 to 6, "my_table2" 7 to 15, the dot 16, "name" 17 to
    // 20 and the line break 21. The empty line is at 22, and the last line starts at 23, which
    // puts the accented letter at 24.
    text->setPlainText("SELECT my_table2.name\n\nx\xc3\xa9y");
    // Places the caret and calls the selection directly, so a word can be chosen by text position
    // without computing pixels. The mouse route to it is checked once at the end.
    const auto doubleClickAt = [&](int position) {
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(position);
        text->setTextCursor(cursor);
        Window()->TextView()->SelectWordAtCaret();
        return text->textCursor().selectedText();
    };
    EXPECT_EQ(doubleClickAt(10), "my_table2");
    EXPECT_EQ(doubleClickAt(16), ".");
    EXPECT_EQ(doubleClickAt(22), "") << "an empty line";
    EXPECT_EQ(doubleClickAt(24), QString::fromUtf8("x\xc3\xa9y"));
    // cursorRect is in viewport coordinates, and a scroll area receives its mouse events through
    // the viewport, so both the point and the receiver of the event below belong to the viewport.
    const QPointF inside = text->cursorRect(text->textCursor()).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, inside, text->viewport()->mapToGlobal(inside),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &doubleClick);
    EXPECT_FALSE(text->textCursor().selectedText().isEmpty());
}

TEST_F(SQLQueryTest, ResultsShareTheFrameWidthAndTheLogStaysReadOnlyAtItsEnd) {
    OpenWindow();
    Window()->resize(600, 400);
    QApplication::processEvents();
    CSQLQueryResultsPage* page = Sheet()->ResultsPage();
    EXPECT_GT(Grid()->columnCount(), 1) << "placeholder columns";
    EXPECT_EQ(Grid()->headerItem()->text(0), " ");

    CSQLResultSet rows;
    for (int row = 0; row < 2; ++row) {
        auto values = std::make_unique<CSQLResultRow>();
        values->values = {QString::number(row), "b", "c"};
        rows.AddTail(std::move(values));
    }
    Sheet()->ShowResultsPage({"a", "b", "c"}, rows);
    EXPECT_EQ(Grid()->columnCount(), 3);
    const int width = Grid()->columnWidth(0);
    EXPECT_GT(width, 90) << "the frame's width shared by three columns";
    EXPECT_LE(3 * width, Window()->widget()->width());
    // Together the three equal columns may fall short of the frame by less than 30 pixels and, by
    // the line above, may not exceed it.
    EXPECT_GT(3 * width, Window()->widget()->width() - 30);
    for (int column = 1; column < 3; ++column) EXPECT_EQ(Grid()->columnWidth(column), width);
    // Twelve columns in a window 600 wide would get at most 50 pixels each. That is under the
    // minimum of 90, so the columns keep 90 and run past the frame.
    CSQLResultSet wide;
    auto values = std::make_unique<CSQLResultRow>();
    for (int column = 0; column < 12; ++column) values->values << QString::number(column);
    wide.AddTail(std::move(values));
    Sheet()->ShowResultsPage(QStringList(12, "t"), wide);
    EXPECT_EQ(Grid()->columnWidth(11), 90);
    // A result without columns comes between the wide one and the three-column one, and the pane
    // must still count the two rows shown last.
    page->ShowResults({}, rows);
    Sheet()->ShowResultsPage({"a", "b", "c"}, rows);
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 2");

    Grid()->setFocus();
    Grid()->setCurrentItem(Grid()->topLevelItem(0));
    EXPECT_EQ(Window()->PaneText(2), "Current Row: 1");
    KeyClick(Grid(), Qt::Key_Down);
    EXPECT_EQ(Window()->PaneText(2), "Current Row: 2");
    // Delete must leave both the grid and the result set behind it unchanged, hence the two
    // counts.
    KeyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(Grid()->RowCount(), 2) << "rows are not deleted";
    EXPECT_EQ(rows.GetCount(), 2);

    CSQLQueryLogsPage* logs = Sheet()->LogsPage();
    // The lines are added before the log page is made current, so the view has to stand at its end
    // when the page is first looked at.
    for (int line = 0; line < 50; ++line) Document()->AddLogLine(QStringLiteral("line %1").arg(line));
    Sheet()->setCurrentWidget(logs);
    // The row panes describe the results page, so they go blank on the log and get their text back
    // when the results page returns.
    EXPECT_EQ(Window()->PaneText(1), "");
    EXPECT_EQ(Window()->PaneText(2), "");
    EXPECT_TRUE(logs->LogEdit()->isReadOnly());
    EXPECT_EQ(logs->LogEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(logs->LogEdit()->toPlainText().endsWith("line 49\n"));
    QScrollBar* bar = logs->LogEdit()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    Sheet()->setCurrentWidget(page);
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 2");
    // The result sets are locals of this test while the page lives on with the window until
    // teardown, so the page is emptied before they are destroyed.
    page->Clear();
}

// Gives each test a SQLite catalogue with a one-row table, a stored login for it, a Data Sources
// pane and an open query window. The login is stored before the pane is built, and the pane is
// registered before the window opens, since a new window takes its data source from the pane's
// selection.
class SQLQueryDropTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        catalog = std::make_unique<SqliteCatalog>(Folder());
        catalog->Run("CREATE TABLE people (id INTEGER, name VARCHAR(20), city VARCHAR(20))");
        catalog->Run("INSERT INTO people VALUES (1, 'Ann', 'Lyon')");
        StoreLogin(catalog->dsn);
        pane = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane.get());
        ASSERT_NE(OpenWindow(), nullptr);
    }
    // Undoes SetUp backwards: the tool disconnects while its database still exists, and the
    // program lets go of the pane before the pane is destroyed.
    void TearDown() override {
        DisconnectTool();
        SetDataSourceBrowser(nullptr);
        pane.reset();
        catalog.reset();
        SQLQueryTest::TearDown();
    }
    std::unique_ptr<SqliteCatalog> catalog;
    std::unique_ptr<CDataSourceView> pane;
};

// Ctrl+Q with a data source selected in the pane (loaded or not) opens the window on it.
TEST_F(SQLQueryDropTest, ANewWindowStartsOnTheDataSourceSelectedInThePane) {
    // SetUp has already opened a window with nothing selected in the pane. It has to be destroyed
    // first, because OpenWindow would return it as it is and the selection would not be used.
    Window()->close();
    FlushDeletes();
    pane->setCurrentItem(Node(*pane, catalog->dsn));
    ASSERT_NE(OpenWindow(), nullptr);
    EXPECT_EQ(Document()->GetDescriptor().Name, catalog->dsn);
    EXPECT_EQ(Window()->ToolBar()->DataSourceLabel(), catalog->dsn);
    EXPECT_FALSE(Window()->ToolBar()->IsLabelItalic());
    Execute("SELECT name FROM people");
    EXPECT_EQ(Row(0), QStringList{"Ann"});
}

TEST_F(SQLQueryDropTest, ColumnsOfTheDataSourceInUseKeepItsWorkAndOthersSwitch) {
    QTreeWidgetItem* node = Node(*pane, catalog->dsn);
    // Expanding starts a load that finishes later, so the table's node can be looked up only after
    // the wait.
    node->setExpanded(true);
    WaitForLoads(*pane);
    QTreeWidgetItem* people = Child(node, "people");
    people->setExpanded(true);
    Select(*pane, {Child(people, "name"), Child(people, "city")});

    Text()->setPlainText("SELECT ");
    Text()->moveCursor(QTextCursor::End);
    // The drop passes just the descriptor; the column names come from the pane's selection and are
    // inserted at the caret, joined by a comma without a space.
    DropColumns(catalog->Descriptor());
    EXPECT_EQ(Text()->toPlainText(), "SELECT name,city");
    EXPECT_EQ(Document()->GetDescriptor().Name, catalog->dsn);
    // This update stays uncommitted, which gives the next drop something to lose: "Pending" can be
    // read back only if the same connection survives.
    Execute("UPDATE people SET name = 'Pending'");
    ASSERT_TRUE(Document()->IsConnected());

    Text()->moveCursor(QTextCursor::End);
    DropColumns(catalog->Descriptor());
    EXPECT_TRUE(Document()->IsConnected()) << "the same data source keeps its connection";
    Execute("SELECT name FROM people");
    EXPECT_EQ(Row(0), QStringList{"Pending"}) << "and the work not yet committed";
    RunWork(&CSQLQueryDocument::OnRollback);

    // A different data source ends the connection and changes the name at once, but does not
    // connect until something is run.
    const CDSPref other = OdbcDescriptorOf(SQLiteDatabase());
    DropColumns(other);
    EXPECT_FALSE(Document()->IsConnected());
    EXPECT_EQ(Document()->GetDescriptor().Name, "VessaSQLite");
    EXPECT_EQ(Window()->ToolBar()->DataSourceLabel(), "VessaSQLite");
}

TEST_F(SQLQueryDropTest, ADroppedSearchActionAppendsItsSelectReadyToRun) {
    const auto search = SearchAction("FindPeople", catalog->Descriptor(), "people", {"name", "city"});
    Text()->setPlainText("-- typed");
    DropActions({search.get()});
    // The drop leaves the appended statement selected, so the selection starts with SELECT while
    // the whole text still starts with the line typed before.
    const QString expected = Text()->textCursor().selectedText();
    EXPECT_TRUE(expected.startsWith("SELECT ")) << expected.toStdString();
    EXPECT_TRUE(Text()->toPlainText().startsWith("-- typed\nSELECT "));
    EXPECT_TRUE(Document()->GetLog().GetCount() >= 2);
    QString header;
    Document()->GetLog().GetLine(0, header);
    EXPECT_EQ(header, "\r\nThis SQL has been generated by the action \" FindPeople\" :");
    EXPECT_FALSE(Document()->IsConnected()) << "the executor is never run";

    RunAndWait();
    ASSERT_TRUE(Document()->IsConnected());
    EXPECT_EQ(Row(0), (QStringList{"Ann", "Lyon"}));
    DropActions({search.get()});
    EXPECT_TRUE(Document()->IsConnected()) << "the same data source is not reconnected";
    EXPECT_EQ(Text()->toPlainText().count("SELECT "), 2);

    MessageRecorder messages;
    const auto results = std::make_unique<CActionItem>(action_type::kResults, "Shown");
    results->SetSpecification(new TSearchSpecification);
    const QString before = Text()->toPlainText();
    EXPECT_EQ(Window()->TakeAction(results.get()), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts[0],
              "Only actions, which use a data source, can be allowed to drop into the SQL query window.");
    // The text was saved before the refused results action, so this comparison covers that refusal
    // as well as the double drop.
    DropActions({search.get(), search.get()});
    EXPECT_EQ(Text()->toPlainText(), before) << "two actions at once do nothing";
}

TEST_F(SQLQueryDropTest, TheSqlQueryCommandOfAnActionSwitchesToItsPostgresDataSource) {
    // A missing server counts as a failure and not as a skip, so a run without PostgreSQL cannot
    // pass unnoticed.
    if (EnvironmentValue("VESSA_PG_HOST").empty()) GTEST_FAIL() << "PostgreSQL is not running";
    std::unique_ptr<TODBCDataSource> setup = OpenDataSource(PostgresDatabase());
    // The table outlives the test on the server, so it is dropped and made again to start from one
    // known row.
    for (const char* statement :
         {"DROP TABLE IF EXISTS tool_people", "CREATE TABLE tool_people (name VARCHAR(20))",
          "INSERT INTO tool_people VALUES ('Cy')"})
        ASSERT_EQ(setup->Execute(statement), 0);
    setup->DisconnectCounted(1);
    // Connects to SQLite first, so that the switch to PostgreSQL has a live connection to give up.
    Document()->SetDataSource(catalog->Descriptor());
    Execute("SELECT 1");
    ASSERT_TRUE(Document()->IsConnected());
    const auto search =
        SearchAction("Postgres", OdbcDescriptorOf(PostgresDatabase()), "tool_people", {"name"});
    application_->SendActionToSqlQuery(search.get());
    EXPECT_FALSE(Document()->IsConnected()) << "another data source starts unconnected";
    RunAndWait();
    EXPECT_EQ(Row(0), QStringList{"Cy"});
}

TEST_F(SQLQueryDropTest, ReloadingTheDataSourceInThePaneLeavesTheToolsWorkPending) {
    if (EnvironmentValue("VESSA_PG_HOST").empty()) GTEST_FAIL() << "PostgreSQL is not running";
    const OdbcDatabase postgres = PostgresDatabase();
    std::unique_ptr<TODBCDataSource> setup = OpenDataSource(postgres);
    for (const char* statement :
         {"DROP TABLE IF EXISTS tool_pending", "CREATE TABLE tool_pending (v INTEGER)",
          "INSERT INTO tool_pending VALUES (1)"})
        ASSERT_EQ(setup->Execute(statement), 0);
    setup->DisconnectCounted(1);
    // The pane made by SetUp predates this login, so a new pane takes its place once the login is
    // stored.
    StoreLogin("VessaPostgres", QString::fromStdString(postgres.user),
               QString::fromStdString(postgres.password));
    ListEveryTableWithoutAsking();
    pane = std::make_unique<CDataSourceView>();
    SetDataSourceBrowser(pane.get());

    Document()->SetDataSource(OdbcDescriptorOf(postgres));
    Execute("UPDATE tool_pending SET v = 2");
    QTreeWidgetItem* node = Node(*pane, "VessaPostgres");
    node->setExpanded(true);
    WaitForLoads(*pane);
    ASSERT_EQ(pane->RecordOf(node)->Loaded, 1);
    // Outside the tool the value is still 1, while the tool itself reads 2 below. The pane's load
    // has therefore neither committed nor rolled back the update.
    EXPECT_EQ(CommittedValue(postgres, "SELECT v FROM tool_pending"), "1");
    Execute("SELECT v FROM tool_pending");
    EXPECT_EQ(Row(0), QStringList{"2"}) << "still pending in the tool";
    RunWork(&CSQLQueryDocument::OnCommit);
    EXPECT_EQ(CommittedValue(postgres, "SELECT v FROM tool_pending"), "2");
    StoreLogin("VessaPostgres", QString(), QString(), 1);
}

// A new user right after the first start: no data source but the sample the start made, and the Data Sources
// pane over it. The sample's ODBC configuration needs a process of its own.
class SQLQueryNewUserTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        user_.emplace(Folder());
    }
    // The pane goes before the base teardown, and the new user's ODBC setup goes last, after
    // everything that could still use it.
    void TearDown() override {
        DisconnectTool();
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        SQLQueryTest::TearDown();
        user_.reset();
    }

    // A member of the fixture because the test's own class derives from it and could not reach the
    // private pane_.
    void QueriesTheSampleWithoutLogin();

  private:
    // Optional because it needs the test's folder, which is used only after the base SetUp has
    // run, and because it has to end at a chosen point in TearDown.
    std::optional<NewOdbcUser> user_;
    std::unique_ptr<CDataSourceView> pane_;
};

TEST_F(SQLQueryNewUserTest, PicksTheSampleAndSeesItsCustomersWithoutLogin) {
    InFreshProcess([this] { QueriesTheSampleWithoutLogin(); });
}

void SQLQueryNewUserTest::QueriesTheSampleWithoutLogin() {
    ASSERT_TRUE(OfferSampleDataSource());
    pane_ = std::make_unique<CDataSourceView>();
    SetDataSourceBrowser(pane_.get());
    ASSERT_NE(OpenWindow(), nullptr);
    QStringList listed;
    // The answer must be in place before the command runs, since the modal dialog holds the
    // command until it is closed. The callback notes the names offered, picks the sample and
    // accepts.
    ModalAnswer<CDataSourceDlg> pick([&](CDataSourceDlg& dialog) {
        for (int i = 0; i < dialog.List()->count(); ++i) listed << dialog.List()->item(i)->text();
        dialog.List()->setCurrentRow(listed.indexOf(kSampleDataSourceName));
        dialog.accept();
    });
    ASSERT_TRUE(RunCommand(frame_, AppIds::ID_DATASOURCE_SET));
    EXPECT_EQ(pick.shown, 1);
    EXPECT_EQ(listed, QStringList{kSampleDataSourceName}) << "the sample is the new user's only data source";
    EXPECT_EQ(Window()->ToolBar()->DataSourceLabel(), kSampleDataSourceName);
    EXPECT_FALSE(Window()->ToolBar()->IsLabelItalic());

    // Stands ready in case a login is asked for: the dialog would be cancelled instead of blocking
    // the test, and the count checked below would show it.
    ModalAnswer<CDataSourceLoginDlg> login([](CDataSourceLoginDlg& dialog) { dialog.reject(); });
    Text()->setPlainText("SELECT * FROM customers");
    ASSERT_TRUE(RunCommand(frame_, ID_SQL_EXECUTE));
    ASSERT_TRUE(WaitForWork());
    EXPECT_EQ(login.shown, 0) << "the sample asks for no login";
    ASSERT_TRUE(Document()->IsConnected());
    EXPECT_EQ(Grid()->headerItem()->text(1), "name");
    EXPECT_EQ(Grid()->RowCount(), 8);
    // Only the first three columns are compared, as SELECT * returns whatever columns the table
    // has.
    EXPECT_EQ(Row(0).mid(0, 3), (QStringList{"1", "Amsel Bakery", "Lyon"}));
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 8");
}

}  // namespace
