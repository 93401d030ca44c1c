// Work the SQL Query window has not committed is never rolled back without asking: closing the window,
// leaving the program, choosing another data source and dropping an action of another data source ask
// whether to commit, roll back or keep it. A commit the user asks for runs before the window or the program
// goes, and a failed one keeps both.

#include "SQLQueryTestSupport.h"

#include "OpenQuestion.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace {

// Another connection reading the table inside its transaction until released: a commit waits for it, and
// fails once the committing connection's lock time-out has passed.
class ReadHold {
  public:
    explicit ReadHold(const QString& dsn) : source_(nullptr, dsn.toUtf8().constData(), nullptr) {
        EXPECT_EQ(source_.ConnectWithRetries(0, 0), 0);
        EXPECT_EQ(source_.Execute("BEGIN"), 0);
        EXPECT_EQ(source_.Execute("SELECT name FROM people"), 0);
    }
    ~ReadHold() {
        Release();
        source_.DisconnectCounted(1);
    }
    void Release() {
        if (held_) {
            EXPECT_EQ(source_.Execute("COMMIT"), 0);
        }
        held_ = false;
    }

  private:
    TODBCDataSource source_;
    bool held_ = true;
};

// A data source whose commits fail without leaving an error record; roll-backs run.
class CommitRefusingSource : public TODBCDataSource {
  public:
    using TODBCDataSource::TODBCDataSource;
    bool EndTransaction(bool commit) override { return !commit && TODBCDataSource::EndTransaction(false); }
};

// Leaving the window or the program, as the user closes it, while another connection holds the commit up.
struct LeavingWay {
    const char* way;
    bool program;
};
constexpr LeavingWay kLeavings[] = {{"close the window", false}, {"leave the program", true}};

class SQLQueryUncommittedWorkTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        catalog = std::make_unique<SqliteCatalog>(Folder());
        catalog->Run("CREATE TABLE people (id INTEGER, name VARCHAR(20))");
        catalog->Run("INSERT INTO people VALUES (1, 'Ann')");
        StoreLogin(catalog->dsn);
        ASSERT_NE(OpenWindow(), nullptr);
        Document()->SetDataSource(catalog->Descriptor());
    }
    void TearDown() override {
        if (!impatient_.isEmpty())
            OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, impatient_.toUtf8());
        catalog.reset();
        SQLQueryTest::TearDown();
    }
    // The same database on a connection that gives up waiting for a lock at once.
    CDSPref ImpatientDescriptor() {
        impatient_ = catalog->dsn + "Impatient";
        EXPECT_TRUE(OdbcInstaller::WriteDataSource(
            OdbcInstaller::Scope::User, impatient_.toUtf8(), "SQLite3",
            {{"Database", (Folder() + "/catalog.db").toUtf8()}, {"Timeout", "10"}}));
        StoreLogin(impatient_);
        CDSPref descriptor = catalog->Descriptor();
        descriptor.Name = descriptor.HostName = impatient_;
        return descriptor;
    }
    // A connection the window let go of ends its transaction on a worker: a write, which takes the
    // database's write lock, waits until it has.
    void WaitForReleasedConnection() { catalog->Run("UPDATE people SET id = id WHERE id < 0"); }
    // The name as committed, read on a connection of its own.
    std::string CommittedName() {
        FetchTarget target(*catalog->source);
        EXPECT_EQ(catalog->source->Execute("SELECT name FROM people"), 0);
        EXPECT_EQ(catalog->source->FetchAll(), 0);
        return target.Cell(1, 1);
    }

    // Closes the window, or the main window as the program is left.
    void Leave(const LeavingWay& leaving) {
        if (leaving.program)
            frame_->close();
        else
            Window()->close();
    }

    std::unique_ptr<SqliteCatalog> catalog;

  private:
    QString impatient_;
};

TEST_F(SQLQueryUncommittedWorkTest, EveryWayOutAsksToCommitRollBackOrKeepTheWork) {
    const CDSPref other = OdbcDescriptorOf(SQLiteDatabase());
    const auto otherSearch = SearchAction("Elsewhere", other, "people", {"name"});
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"close", [&] { Window()->close(); }},
        {"exit", [&] { application_->SaveAllModified(); }},
        {"set data source", [&] { Document()->SetDataSource(other); }},
        {"drop", [&] { DropActions({otherSearch.get()}); }},
    };
    const struct {
        int answer;
        const char* committed;
        bool kept;
    } answers[] = {{IDCANCEL, "Ann", true}, {IDNO, "Ann", false}, {IDYES, "Pending", false}};
    for (const auto& way : ways) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(way.way) + " answered " + std::to_string(answer.answer));
            if (Window() == nullptr) {
                ASSERT_NE(OpenWindow(), nullptr);
            }
            const CDSPref own = catalog->Descriptor();
            if (!Document()->GetDescriptor().IsSame(&own)) Document()->SetDataSource(own);
            Execute("UPDATE people SET name = 'Pending'");
            ASSERT_TRUE(Document()->HasUncommittedWork()) << LogText().toStdString();
            MessageRecorder messages(answer.answer);
            way.leave();
            // A commit runs first; what it was asked for follows once it has ended.
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return Document() == nullptr || !Document()->IsRunning(); }));
            QCoreApplication::processEvents();
            FlushDeletes();
            if (!answer.kept) WaitForReleasedConnection();
            ASSERT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(messages.texts[0].startsWith("The open transaction holds changes"));
            EXPECT_EQ(CommittedName(), answer.committed);
            if (answer.kept) {
                ASSERT_NE(Document(), nullptr);
                EXPECT_TRUE(Document()->HasUncommittedWork());
                EXPECT_EQ(Document()->GetDescriptor().Name, catalog->dsn);
                RunWork(&CSQLQueryDocument::OnRollback);
            }
            catalog->Run("UPDATE people SET name = 'Ann'");
        }
    }
}

TEST_F(SQLQueryUncommittedWorkTest, TheWindowAndTheProgramGoOnlyOnceTheCommitAskedForHasEnded) {
    for (const LeavingWay& leaving : kLeavings) {
        SCOPED_TRACE(leaving.way);
        Execute("UPDATE people SET name = 'Pending'");
        ReadHold reader(catalog->dsn);
        MessageRecorder messages(IDYES);
        Leave(leaving);
        FlushDeletes();
        ASSERT_NE(Window(), nullptr) << "the window waits for the commit";
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_TRUE(Document()->IsRunning());
        EXPECT_EQ(Window()->PaneText(0), "Committing changes...");
        EXPECT_FALSE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_EXECUTE).Enabled());
        if (leaving.program) Window()->close();
        EXPECT_EQ(messages.texts.size(), 1) << "asked once";

        reader.Release();
        ASSERT_TRUE(WaitForWork());
        const QString log = LogText();
        QCoreApplication::processEvents();
        FlushDeletes();
        // The main window takes the SQL Query window with it when the program ends.
        if (leaving.program) {
            EXPECT_FALSE(frame_->isVisible()) << log.toStdString();
        } else {
            EXPECT_EQ(Window(), nullptr) << log.toStdString();
        }
        EXPECT_EQ(CommittedName(), "Pending");
        catalog->Run("UPDATE people SET name = 'Ann'");
        if (!leaving.program) {
            ASSERT_NE(OpenWindow(), nullptr);
            Document()->SetDataSource(catalog->Descriptor());
        }
    }
}

// Leaving the program while one window asks about its work and another window's commit, asked for when it
// was closed, ends: that window goes once the question has been answered, and leaving goes on with the
// windows still open, asking what it owes.
TEST_F(SQLQueryUncommittedWorkTest, LeavingWhileAnotherWindowsCommitEndsTouchesNoWindowThatWent) {
    ASSERT_TRUE(QDir().mkpath(Folder() + "/second"));
    SqliteCatalog second(Folder() + "/second");
    second.Run("CREATE TABLE people (id INTEGER, name VARCHAR(20))");
    second.Run("INSERT INTO people VALUES (1, 'Bo')");
    StoreLogin(second.dsn);
    Execute("UPDATE people SET name = 'Pending'");
    const QPointer<CSQLQueryDocument> committing =
        dynamic_cast<CSQLQueryDocument*>(application_->SqlQueryTemplate()->OpenDocumentFile(QString()));
    ASSERT_NE(committing, nullptr);
    auto* committingWindow = dynamic_cast<CSQLQueryWindow*>(committing->FirstFrame());
    ASSERT_NE(committingWindow, nullptr);
    committing->SetDataSource(second.Descriptor());
    committingWindow->TextView()->Edit()->setPlainText("UPDATE people SET name = 'Pending'");
    committing->OnExecute();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !committing->IsRunning(); }));
    ASSERT_TRUE(committing->HasUncommittedWork());
    ReadHold reader(second.dsn);
    {
        MessageRecorder commit(IDYES);
        committingWindow->close();
    }
    ASSERT_TRUE(committing->IsRunning()) << "the commit is held up";

    QStringList asked;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        reader.Release();
        EXPECT_TRUE(ProcessEventsUntil([&] { return committing == nullptr || !committing->IsRunning(); }));
        QCoreApplication::processEvents();
        RunEventsWhileAsking();
        return IDNO;
    });
    EXPECT_TRUE(frame_->close());
    SetMessageBoxResponder(previous);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("The open transaction holds changes"));
    EXPECT_TRUE(WaitFor([&] {
        FlushDeletes();
        return committing.isNull();
    })) << "the window whose commit ended goes after the answer";
}

TEST_F(SQLQueryUncommittedWorkTest, AFailedCommitKeepsTheWindowTheProgramAndTheWorkWithItsErrorShown) {
    const CDSPref descriptor = ImpatientDescriptor();
    const QString impatient = descriptor.Name;
    Document()->SetDataSource(descriptor);
    for (const LeavingWay& leaving : kLeavings) {
        SCOPED_TRACE(leaving.way);
        Execute("UPDATE people SET name = 'Pending'");
        ReadHold reader(catalog->dsn);
        MessageRecorder messages(IDYES);
        Leave(leaving);
        ASSERT_TRUE(WaitForWork());
        QCoreApplication::processEvents();
        FlushDeletes();
        ASSERT_NE(Window(), nullptr);
        EXPECT_TRUE(frame_->isVisible());
        EXPECT_TRUE(Document()->HasUncommittedWork());
        EXPECT_TRUE(NewestLogLines(1).join("").contains("locked")) << LogText().toStdString();
        EXPECT_EQ(Document()->GetDescriptor().Name, impatient);

        reader.Release();
        RunWork(&CSQLQueryDocument::OnCommit);
        EXPECT_EQ(CommittedName(), "Pending");
        catalog->Run("UPDATE people SET name = 'Ann'");
    }
}

// Work the user asks for on another data source while the window's work is uncommitted, answered with a
// commit: it is carried out once the commit has ended well and the window is on the other data source.
class SQLQueryWorkAfterCommitTest : public SQLQueryUncommittedWorkTest {
  protected:
    void SetUp() override {
        SQLQueryUncommittedWorkTest::SetUp();
        pane = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane.get());
        QTreeWidgetItem* node = Node(*pane, catalog->dsn);
        node->setExpanded(true);
        WaitForLoads(*pane);
        people = Child(node, "people");
        people->setExpanded(true);
        Select(*pane, {Child(people, "name"), Child(people, "id")});
    }
    void TearDown() override {
        DisconnectTool();
        SetDataSourceBrowser(nullptr);
        pane.reset();
        SQLQueryUncommittedWorkTest::TearDown();
    }
    // On the data source with a change not yet committed, "SELECT " in the SQL text with the caret after it.
    void StartUncommitted(const CDSPref& own) {
        if (!Document()->GetDescriptor().IsSame(&own)) Document()->SetDataSource(own);
        Execute("UPDATE people SET name = 'Pending'");
        ASSERT_TRUE(Document()->HasUncommittedWork());
        Text()->setPlainText("SELECT ");
        Text()->moveCursor(QTextCursor::End);
    }

    const CDSPref other = OdbcDescriptorOf(SQLiteDatabase());
    std::unique_ptr<CDataSourceView> pane;
    QTreeWidgetItem* people = nullptr;
};

TEST_F(SQLQueryWorkAfterCommitTest, WhatWasAskedForFollowsACommitThatEndsWellAndNothingFollowsAFailedOne) {
    std::unique_ptr<CActionItem> sent;
    const QString searchSql = "SELECT p1.name FROM people p1";
    // What the user asks for, what changes while the commit runs, and what it adds to the SQL text.
    const struct {
        const char* way;
        std::function<void()> ask;
        std::function<void()> meanwhile;
        QString added;
    } ways[] = {
        {"columns dropped", [&] { DropColumns(other); },
         // What the drop carried is what goes in, whatever the pane shows by then.
         [&] { Select(*pane, {Child(people, "id")}); }, "id,name"},
        {"action dropped", [&] { DropActions({SearchAction("Elsewhere", other, "people", {"name"}).get()}); },
         [] {}, "\n" + searchSql + "\n"},
        {"action sent by its tree",
         [&] {
             sent = SearchAction("Elsewhere", other, "people", {"name"});
             application_->SendActionToSqlQuery(sent.get());
         },
         // The action's file may close meanwhile.
         [&] { sent.reset(); }, "\n" + searchSql + "\n"},
    };
    const CDSPref patient = catalog->Descriptor();
    const CDSPref impatient = ImpatientDescriptor();
    for (const auto& way : ways) {
        for (const bool commitFails : {false, true}) {
            SCOPED_TRACE(std::string(way.way) +
                         (commitFails ? ", the commit fails" : ", the commit ends well"));
            const CDSPref& own = commitFails ? impatient : patient;
            StartUncommitted(own);
            ReadHold reader(catalog->dsn);
            MessageRecorder messages(IDYES);
            way.ask();
            ASSERT_TRUE(Document()->IsRunning()) << "the commit runs first";
            way.meanwhile();
            EXPECT_EQ(Text()->toPlainText(), "SELECT ");
            EXPECT_EQ(Document()->GetDescriptor().Name, own.Name);
            if (!commitFails) reader.Release();
            ASSERT_TRUE(WaitForWork());
            reader.Release();
            EXPECT_EQ(messages.texts.size(), 1);
            if (commitFails) {
                EXPECT_EQ(Text()->toPlainText(), "SELECT ");
                EXPECT_EQ(Document()->GetDescriptor().Name, own.Name);
                EXPECT_TRUE(Document()->HasUncommittedWork());
                EXPECT_TRUE(NewestLogLines(1).join("").contains("locked")) << LogText().toStdString();
                RunWork(&CSQLQueryDocument::OnRollback);
            } else {
                EXPECT_EQ(Text()->toPlainText().toStdString(), ("SELECT " + way.added).toStdString());
                EXPECT_EQ(Document()->GetDescriptor().Name, other.Name);
                EXPECT_EQ(CommittedName(), "Pending");
                catalog->Run("UPDATE people SET name = 'Ann'");
            }
        }
    }
}

// A commit or roll-back under way, alone or before a disconnect, is the user's answer: closing the window
// meanwhile asks nothing, the window stays until it has ended and then goes, and what was to follow the
// commit goes with the window.
TEST_F(SQLQueryWorkAfterCommitTest, ClosingWhileTheWorkEndsAsksNothingAndWaitsForIt) {
    const struct {
        const char* way;
        std::function<void()> end;
        const char* committed;
    } ways[] = {
        {"commit asked for by a drop",
         [&] {
             MessageRecorder commit(IDYES);
             DropColumns(other);
         },
         "Pending"},
        {"Commit", [&] { Document()->OnCommit(); }, "Pending"},
        {"Roll back", [&] { Document()->OnRollback(); }, "Ann"},
        {"Disconnect answered with a commit",
         [&] {
             MessageRecorder commit(IDYES);
             ASSERT_TRUE(RunCommand(Window(), SQLQueryIds::ID_SQL_DISCONNECT));
         },
         "Pending"},
        {"Disconnect answered with a roll-back",
         [&] {
             MessageRecorder rollBack(IDNO);
             ASSERT_TRUE(RunCommand(Window(), SQLQueryIds::ID_SQL_DISCONNECT));
         },
         "Ann"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        if (Window() == nullptr) {
            ASSERT_NE(OpenWindow(), nullptr);
        }
        StartUncommitted(catalog->Descriptor());
        ReadHold reader(catalog->dsn);
        way.end();
        ASSERT_TRUE(Document()->IsRunning());
        MessageRecorder messages(IDNO);
        Window()->close();
        FlushDeletes();
        EXPECT_TRUE(messages.texts.isEmpty());
        ASSERT_NE(Window(), nullptr) << "the window waits for the work under way";
        reader.Release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Document() == nullptr || !Document()->IsRunning(); }));
        QCoreApplication::processEvents();
        FlushDeletes();
        EXPECT_EQ(Window(), nullptr);
        WaitForReleasedConnection();
        EXPECT_EQ(CommittedName(), way.committed);
        catalog->Run("UPDATE people SET name = 'Ann'");
    }
}

// Commit and Roll Back are offered only while the transaction holds changes: never after a query alone.
TEST_F(SQLQueryUncommittedWorkTest, CommitAndRollBackAreOfferedOnlyWhileTheTransactionHoldsChanges) {
    const auto offered = [this] {
        const bool commit = UpdateCommand(Window(), SQLQueryIds::ID_SQL_COMMIT).Enabled();
        EXPECT_EQ(UpdateCommand(Window(), SQLQueryIds::ID_SQL_ROLLBACK).Enabled(), commit);
        return commit;
    };
    Execute("SELECT name FROM people");
    EXPECT_FALSE(offered());
    EXPECT_TRUE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_DISCONNECT).Enabled());
    Execute("UPDATE people SET name = 'Pending'");
    EXPECT_TRUE(offered());
    Execute("SELECT name FROM people");
    EXPECT_TRUE(offered()) << "the change is still there";
    RunWork(&CSQLQueryDocument::OnRollback);
    EXPECT_FALSE(offered());
}

// A commit that fails without an error record of the data source is still a failure: the log says so, and
// the window, its work and the database stay as they were, whether Commit or closing asked for it.
TEST_F(SQLQueryUncommittedWorkTest, ACommitFailingWithoutAnErrorRecordSaysSoAndKeepsTheWork) {
    Document()->UseDataSourceObject(
        std::make_unique<CommitRefusingSource>(nullptr, catalog->dsn.toUtf8().constData(), nullptr));
    const QString failure = CSQLQueryDocument::ErrorLine(DataSourceStatus::General).trimmed();
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing the window, answered Yes" : "Commit");
        Execute("UPDATE people SET name = 'Pending'");
        if (closing) {
            MessageRecorder yes(IDYES);
            Window()->close();
            ASSERT_TRUE(WaitForWork());
            QCoreApplication::processEvents();
            FlushDeletes();
            ASSERT_EQ(yes.texts.size(), 1);
        } else {
            RunWork(&CSQLQueryDocument::OnCommit);
        }
        ASSERT_NE(Window(), nullptr);
        EXPECT_TRUE(Document()->HasUncommittedWork());
        EXPECT_TRUE(LogText().contains(failure)) << LogText().toStdString();
        EXPECT_FALSE(NewestLogLines(1).join("").contains("Commit")) << LogText().toStdString();
        EXPECT_EQ(CommittedName(), "Ann");
    }
}

TEST_F(SQLQueryUncommittedWorkTest, NothingIsAskedWithoutUncommittedWork) {
    Execute("SELECT name FROM people");
    Execute("UPDATE people SET name = 'Pending'");
    RunWork(&CSQLQueryDocument::OnCommit);
    MessageRecorder messages(IDCANCEL);
    Document()->SetDataSource(OdbcDescriptorOf(SQLiteDatabase()));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(Document()->GetDescriptor().Name, "VessaSQLite");
}

// A long statement runs off the UI thread: the program keeps handling events, Stop ends the statement and the
// log says it was stopped (not the driver's report of the interruption), and the connection goes on.
TEST_F(SQLQueryUncommittedWorkTest, ALongStatementRunsAsideAndStopEndsIt) {
    Execute("SELECT name FROM people");
    ASSERT_EQ(Window()->PaneText(1), "Total Rows: 1");
    Text()->setPlainText(
        "WITH RECURSIVE counter(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM counter) "
        "SELECT COUNT(*) FROM counter");
    Document()->OnExecute();
    ASSERT_TRUE(Document()->IsRunning());
    EXPECT_EQ(Window()->PaneText(0), "Executing...");
    EXPECT_EQ(Grid()->RowCount(), 0) << "the rows of the statement before are gone";
    EXPECT_EQ(Window()->PaneText(1), "");
    EXPECT_TRUE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_STOP).Enabled());
    EXPECT_FALSE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_EXECUTE).Enabled());
    EXPECT_FALSE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_COMMIT).Enabled());

    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    EXPECT_TRUE(ProcessEventsUntil([&] { return timerRan; }))
        << "the UI thread runs while the statement does";
    EXPECT_TRUE(Document()->IsRunning());

    ASSERT_TRUE(RunCommand(Window(), SQLQueryIds::ID_SQL_STOP));
    EXPECT_FALSE(UpdateCommand(Window(), SQLQueryIds::ID_SQL_STOP).Enabled()) << "stopping already";
    ASSERT_TRUE(WaitForWork());
    EXPECT_EQ(Document()->Results().GetCount(), 0);
    EXPECT_EQ(NewestLogLines(1), QStringList{"Stopped."}) << LogText().toStdString();
    EXPECT_FALSE(LogText().contains("interrupt")) << LogText().toStdString();

    Execute("SELECT name FROM people");
    EXPECT_EQ(Row(0), QStringList{"Ann"}) << LogText().toStdString();
}

}  // namespace
