#pragma once

#include "browser/SQLQueryLogs.h"
#include "browser/SQLQueryResultSet.h"
#include "browser/common/DataSourceDescriptor.h"
#include "platform/Document.h"
#include "platform/ModelText.h"
#include "platform/Resources.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CSQLQueryWindow;
class IQueryGenerator;
class QPlainTextEdit;
class TDataSource;
class TQuerySpecification;
class VariableStore;
struct TErrorRecord;

// The document of the SQL Query window: the chosen data source and its connection, which always holds an
// open transaction, the statement last run or generated, the rows of the last result, the error lines not
// yet shown and the running log. It is never saved.
class CSQLQueryDocument : public Document {
  public:
    CSQLQueryDocument();
    ~CSQLQueryDocument() override;

    // ---- the commands of the "&SQL" menu and the toolbar ----
    void OnConnect();
    void OnDisconnect();
    void OnCommit();
    void OnRollback();
    // Connects first when needed, then starts the selected SQL text (the whole text without a selection)
    // on a worker thread; the window shows the outcome once it ends.
    void OnExecute();
    // Asks the running statement to stop; it ends with the data source's error.
    void OnStop();
    void OnSetDataSource();

    // ---- operations of the window and of action SQL ----
    CSQLQueryWindow* GetFrame() const;
    // Shows the string in the window's first status pane at once; nothing without a window.
    void SetStatusText(ResourceId id);
    void AddLogLine(const QString& text) { log_.Add(text); }
    // Disconnects, takes the descriptor and creates an unconnected data source; false (nothing changed)
    // when the user keeps the uncommitted work of the open transaction.
    bool SetDataSource(const CDSPref& descriptor);
    // While the open transaction holds changes not yet committed, asks whether to commit or roll them back
    // and does it; false when the user cancels.
    bool EndUncommittedWork();
    void AssignDataSource(const CDSPref& descriptor);
    void CreateDataSource(const CDSPref& descriptor);
    // The data source's error records become pending error lines.
    void CollectErrors();
    // A pending error line for a data-source status code; the text replaces the code's detail.
    void AddError(int32_t code, const QString& text = QString());
    static QString FormatErrorLine(const TErrorRecord& record);
    // The error line of a data-source status code; the text replaces the code's detail.
    static QString ErrorLine(int32_t code, const QString& text = QString());
    void RunStatement();
    // Whether the text begins with SELECT, white space skipped wherever it stands.
    static bool IsSelectStatement(const QString& text);
    void ShowOutcome();

    // ---- the SQL of a database action ----
    // Switches to the action's data source when it differs, lets its executor build the statement without
    // running it, logs it and hands it out (empty when there is no executor). The out text is untouched
    // for a null specification.
    void GenerateActionSql(TQuerySpecification* specification, QString& text);
    void LogActionHeader(TQuerySpecification& specification);
    // False when the user keeps the uncommitted work of another data source.
    bool UseActionDataSource(TQuerySpecification& specification);
    // Null (with a pending error) without a data source.
    std::unique_ptr<IQueryGenerator> CreateActionExecutor(TQuerySpecification& specification);

    // ---- state ----
    bool IsConnected() const { return connected_; }
    // A statement runs on the worker thread.
    bool IsRunning() const { return worker_.joinable(); }
    bool HasUncommittedWork() const { return uncommittedWork_; }
    const CDSPref& GetDescriptor() const { return descriptor_; }
    TDataSource* GetDataSourceObject() const { return dataSource_.get(); }
    const CSQLQueryLogs& GetLog() const { return log_; }
    CSQLResultSet& Results() { return results_; }
    const QStringList& ColumnNames() const { return columnNames_; }
    const QStringList& PendingErrors() const { return pendingErrors_; }
    const QString& StatementText() const { return statementText_; }
    // The encoding of the bytes the generated statement came in.
    TextEncoding StatementEncoding() const { return statementEncoding_; }
    const QString& ActionName() const { return actionName_; }

    // Closing and leaving the program ask about uncommitted work.
    bool SaveModified() override { return EndUncommittedWork(); }

  private:
    void RegisterCommands();
    // The Log page's text while it has the keyboard focus.
    QPlainTextEdit* FocusedLogEdit() const;
    // Commits or rolls back, logging it only when the data source reported no error, and opens the next
    // transaction.
    void EndWork(bool commit);
    // Logs the pending error lines, forgets them, beeps and shows the Log page.
    void ShowPendingErrors();
    QString MaximumRows() const;
    // The statement text in the bytes the SQL text is stored in; false (with an error line) when a
    // character has no byte there.
    bool StatementBytes(CText& bytes);

    // What a statement run on the worker thread brings back.
    struct StatementOutcome {
        QStringList errors;
        QStringList columnNames;
        std::vector<std::unique_ptr<CSQLResultRow>> rows;
        bool changedData = false;
        // Rows a statement other than a SELECT changed; -1 when the data source cannot tell.
        int32_t affectedRows = -1;
    };
    // On the worker thread: runs the statement and reads its result; touches nothing but the data source.
    void ExecuteStatement(const CText& statement, bool select, StatementOutcome& outcome);
    void ReadResults(StatementOutcome& outcome);
    void ReadErrors(QStringList& lines);
    // On the UI thread, once the worker ended: takes its outcome and shows it.
    void FinishStatement();
    // Stops a running statement and takes its outcome at once.
    void StopAndWait();
    // "Success." with the rows a SELECT returned or, where the data source knows it, the rows another
    // statement changed.
    QString SuccessLine() const;

    std::thread worker_;
    std::unique_ptr<StatementOutcome> outcome_;
    CSQLQueryLogs log_;
    CSQLResultSet results_;
    QStringList columnNames_;
    QStringList pendingErrors_;
    QString actionName_;
    std::unique_ptr<TDataSource> dataSource_;
    bool connected_ = false;
    // A statement other than a SELECT ran since the transaction began.
    bool uncommittedWork_ = false;
    int32_t affectedRows_ = -1;
    QString statementText_;
    TextEncoding statementEncoding_ = TextEncoding::Utf8;
    CDSPref descriptor_;
};

// The tool's own variable store, where fetched rows pass through; no idle time-out.
VariableStore& SQLQueryStore();
