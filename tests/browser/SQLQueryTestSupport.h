#pragma once

// Shared by the SQL Query tests: the program started with the SQL Query window installed, the window
// opened through the application, a Search action over a table, and a second connection that sees only
// committed work.

#include "actions/ActionDragList.h"
#include "actions/ActionItem.h"
#include "browser/SQLQueryDocument.h"
#include "browser/SQLQueryResultsView.h"
#include "browser/SQLQueryTextView.h"
#include "browser/SQLQueryToolBar.h"
#include "browser/SQLQueryWindow.h"
#include "browser/common/DataSourceDragList.h"
#include "browser/resources/SQLQueryIds.h"
#include "datasources/DataSource.h"
#include "datasources/DataSourceFactory.h"
#include "model/ApplicationFileFormat.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include "BrowserTestSupport.h"
#include "DataSourcePaneSupport.h"
#include "shell/AppTestSupport.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <algorithm>

using namespace SQLQueryIds;

inline CDSPref OdbcDescriptorOf(const OdbcDatabase& database) {
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = descriptor.HostName = database.dsn;
    descriptor.UID = QString::fromStdString(database.user);
    descriptor.PWD = QString::fromStdString(database.password);
    return descriptor;
}

// Stored settings of the data source that log in with the user and password, asking only when told to.
inline void StoreLogin(const QString& dsn, const QString& user = QString(),
                       const QString& password = QString(), int askForLogin = 0) {
    TODBCDSrcManager odbc;
    CDSPref settings;
    ASSERT_EQ(odbc.LoadDataSource(dsn, settings), 0) << dsn.toStdString();
    settings.AskForLogin = askForLogin;
    settings.UID = user;
    settings.PWD = password;
    odbc.StoreDataSource(dsn, settings);
}

// A Search action selecting the columns of the table in the data source.
inline std::unique_ptr<CActionItem> SearchAction(const QString& name, const CDSPref& dataSource,
                                                 const char* table,
                                                 std::initializer_list<const char*> columns,
                                                 int32_t type = action_type::kSearch) {
    auto item = std::make_unique<CActionItem>(type, name);
    auto* search = new TSearchSpecification;
    search->SetName(CText(name.toUtf8().constData()));
    CTextArray tables;
    tables.Add(new CText(table));
    search->SetTables(&tables);
    for (const char* column : columns) {
        SelectColumnRecord record{};
        WriteTextField(record.column, sizeof record.column, CText(column));
        WriteTextField(record.table, sizeof record.table, CText(table));
        search->SelectColumns().Add(record);
    }
    StoreDSPrefInSpec(dataSource, *search);
    item->SetSpecification(search);
    return item;
}

// The value a separate connection reads: only committed work.
inline std::string CommittedValue(const OdbcDatabase& database, const char* query) {
    std::unique_ptr<TODBCDataSource> other = OpenDataSource(database);
    FetchTarget target(*other);
    std::string value;
    if (other->Execute(query) == 0 && other->FetchAll() == 0) value = target.Cell(1, 1);
    other->DisconnectCounted(1);
    return value;
}

class SQLQueryTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        RegisterAppFileResources();
        // Actions make their executors through the program's factory.
        SetDataSourceServices(&dataSourceFactory_);
        InstallSqlQueryWindow();
        application_ = std::make_unique<CAdminApplication>();
        ASSERT_TRUE(application_->InitInstance());
        frame_ = application_->GetMainFrame();
        frame_->show();
    }
    void TearDown() override {
        DisconnectTool();
        if (frame_ != nullptr) {
            frame_->close();
            delete frame_;
        }
        application_.reset();
        FlushDeletes();
        RemoveSqlQueryWindow();
        SetDataSourceServices(nullptr);
        BrowserTest::TearDown();
    }

    // Stops what runs and disconnects; work a test left uncommitted is rolled back without asking.
    void DisconnectTool() {
        if (Document() == nullptr) return;
        Document()->OnStop();
        EXPECT_TRUE(WaitForWork());
        RunWork(&CSQLQueryDocument::OnDisconnect);
    }
    // Ctrl+Q: opens the window or brings it forward.
    CSQLQueryWindow* OpenWindow() {
        EXPECT_TRUE(RunCommand(frame_, AppIds::ID_SQL_QUERY));
        return Window();
    }
    CSQLQueryWindow* Window() const {
        DocTemplate* sqlQuery = application_->SqlQueryTemplate();
        if (sqlQuery == nullptr || sqlQuery->Documents().isEmpty()) return nullptr;
        return dynamic_cast<CSQLQueryWindow*>(sqlQuery->Documents().first()->FirstFrame());
    }
    CSQLQueryDocument* Document() const { return Window() != nullptr ? Window()->GetDocument() : nullptr; }
    QPlainTextEdit* Text() const { return Window()->TextView()->Edit(); }
    CSQLQueryResultsSheet* Sheet() const { return Window()->ResultsView()->Sheet(); }
    CSQLQueryGridListCtrl* Grid() const { return Sheet()->ResultsPage()->Grid(); }
    QString LogText() const { return Sheet()->LogsPage()->LogEdit()->toPlainText(); }
    // Types the SQL and executes it.
    void Execute(const QString& sql) {
        Text()->setPlainText(sql);
        RunAndWait();
    }
    // Executes the text and waits until the statement has ended.
    void RunAndWait() { RunWork(&CSQLQueryDocument::OnExecute); }
    // Runs a command of the document and waits until its work has ended and shown its outcome.
    void RunWork(void (CSQLQueryDocument::*command)()) {
        (Document()->*command)();
        EXPECT_TRUE(WaitForWork());
    }
    // Executes each statement in turn and checks the log line that reports its outcome.
    void ExpectOutcomeLines(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (const auto& [statement, outcome] : cases) {
            Execute(statement);
            EXPECT_EQ(NewestLogLines(2).join('|').toStdString(),
                      std::string("\r\n[Query]\r\n ") + statement + "|" + outcome);
        }
    }
    // The newest lines of the running log, oldest first.
    QStringList NewestLogLines(int count) const {
        const CSQLQueryLogs& log = Document()->GetLog();
        QStringList lines;
        for (int index = std::max(log.GetCount() - count, 0); index < log.GetCount(); ++index) {
            QString line;
            log.GetLine(index, line);
            lines.append(line);
        }
        return lines;
    }
    // Lets the program run until the window's work has ended; false when it is still running then.
    [[nodiscard]] bool WaitForWork() {
        return ProcessEventsUntil([this] { return !Document()->IsRunning(); });
    }
    // Drops what is selected in the Data Sources pane at the caret of the SQL text.
    void DropColumns(const CDSPref& source) {
        CDataSourceDragList payload;
        payload.SetDataSource(&source);
        payload.dropPoint = Text()->viewport()->mapToGlobal(Text()->cursorRect().center());
        SendWindowMessage(Window(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    }
    // Drops the actions on the window, as dragged from an action tree.
    void DropActions(std::initializer_list<const CActionItem*> items) {
        CActionDragList payload;
        for (const CActionItem* item : items) payload.AddClone(*item);
        SendWindowMessage(Window(), WM_TREE_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    }
    QStringList Row(int row) const {
        const CSQLResultRow* values = Document()->Results().GetAt(row);
        return values != nullptr ? values->values : QStringList();
    }
    // The texts the grid shows in a row, or in its header for -1.
    QStringList GridRow(int row) const {
        QStringList values;
        const QTreeWidgetItem* item = row < 0 ? Grid()->headerItem() : Grid()->topLevelItem(row);
        for (int column = 0; item != nullptr && column < Grid()->columnCount(); ++column)
            values.append(item->text(column));
        return values;
    }

    TDataSourceFactory dataSourceFactory_;
    std::unique_ptr<CAdminApplication> application_;
    CMainFrame* frame_ = nullptr;
};
