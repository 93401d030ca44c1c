#pragma once

#include "browser/SQLQueryLogs.h"
#include "browser/SQLQueryResultSet.h"
#include "browser/common/DataSourceDescriptor.h"
#include "platform/BackgroundWork.h"
#include "platform/Document.h"
#include "platform/ModelText.h"
#include "platform/Resources.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CSQLQueryWindow;
class IQueryGenerator;
class QPlainTextEdit;
class TDataSource;
class TQuerySpecification;
struct TErrorRecord;

// The document of the SQL Query window: the chosen data source and its connection, which always holds an
// open transaction, the statement last run or generated, the rows of the last result, the error lines not
// yet shown and the running log. It is never saved.
//
// Connecting, statements, commits, rollbacks and disconnecting run on a worker, one at a time; their
// outcome reaches the window as an event. Closing never waits for the worker: the connection goes with it
// and is closed there once its work has ended.
class CSQLQueryDocument : public Document {
  public:
    CSQLQueryDocument();
    ~CSQLQueryDocument() override;

    // ---- the commands of the "&SQL" menu and the toolbar; each starts its work unless some runs ----
    void OnConnect();
    // Rolls back the open transaction and disconnects.
    void OnDisconnect();
    void OnCommit();
    void OnRollback();
    // Connects first when needed, then runs the selected SQL text (the whole text without a selection);
    // the window shows the outcome once it ends.
    void OnExecute();
    // Stops the running work: a statement not yet started never starts, a running one is cancelled.
    void OnStop();
    void OnSetDataSource();

    // ---- operations of the window and of action SQL ----
    CSQLQueryWindow* GetFrame() const;
    // Shows the string in the window's first status pane at once; nothing without a window.
    void SetStatusText(ResourceId id);
    void AddLogLine(const QString& text) { log_.Add(text); }
    // Lets go of the connection, takes the descriptor, creates an unconnected data source and runs switched
    // (what the user asked for on the new data source); false (nothing changed, switched never runs) while
    // work runs or when the user keeps the uncommitted work of the open transaction. When the user commits
    // it, false as well: the change and switched follow once the commit has ended well, while this document
    // lives; a failed commit shows its errors and does nothing else.
    bool SetDataSource(const CDSPref& descriptor, std::function<void()> switched = {});
    enum class WorkEnd { kCommit, kRollback, kKeep };
    // While the open transaction holds changes not yet committed, asks whether to commit or roll them back
    // (kKeep when the user cancels); kRollback when there is nothing to ask about.
    WorkEnd AskHowToEndWork();
    void AssignDataSource(const CDSPref& descriptor);
    void CreateDataSource(const CDSPref& descriptor);
    // Puts an unconnected data source object of the descriptor in place of the one made for it (a test gives
    // one whose steps it controls); nothing while work runs.
    void UseDataSourceObject(std::unique_ptr<TDataSource> source);
    // The data source's error records become pending error lines.
    void CollectErrors();
    // A pending error line for a data-source status code; the text replaces the code's detail.
    void AddError(int32_t code, const QString& text = QString());
    static QString FormatErrorLine(const TErrorRecord& record);
    // The error line of a data-source status code; the text replaces the code's detail.
    static QString ErrorLine(int32_t code, const QString& text = QString());
    void ShowOutcome();

    // ---- the SQL of a database action ----
    using ActionSqlReady = std::function<void(const QString& text, TextEncoding encoding)>;
    // Switches to the action's data source when it differs, lets its executor build the statement without
    // running it, logs it and hands it to ready (empty when there is no executor). Nothing for a null
    // specification, nor when the switch does not happen (SetDataSource); when the switch waits for a
    // commit, the statement follows it, built from a copy of the specification as it is now, since the
    // action may be gone by then.
    void GenerateActionSql(TQuerySpecification* specification, ActionSqlReady ready);
    void LogActionHeader(TQuerySpecification& specification);
    // Null (with a pending error) without a data source.
    std::unique_ptr<IQueryGenerator> CreateActionExecutor(TQuerySpecification& specification);

    // ---- state ----
    bool IsConnected() const { return connected_; }
    // Work runs on the worker, until its outcome has been shown.
    bool IsRunning() const { return work_.IsRunning(); }
    bool HasUncommittedWork() const { return uncommittedWork_; }
    const CDSPref& GetDescriptor() const { return descriptor_; }
    TDataSource* GetDataSourceObject() const { return dataSource_.get(); }
    const CSQLQueryLogs& GetLog() const { return log_; }
    CSQLResultSet& Results() { return results_; }
    const QStringList& ColumnNames() const { return columnNames_; }
    const QStringList& PendingErrors() const { return pendingErrors_; }
    const QString& StatementText() const { return statementText_; }
    const QString& ActionName() const { return actionName_; }

    // Closing and leaving the program ask about uncommitted work. A rollback goes with the connection; a
    // commit runs first: the window stays, shows that it commits, and closes (or the program goes on
    // leaving) once the commit has ended well. A failed commit keeps the window, its errors shown. A commit
    // or roll-back already under way is the answer: nothing is asked, and the leaving follows its end.
    bool SaveModified() override;

  private:
    void RegisterCommands();
    // The Log page's text while it has the keyboard focus.
    QPlainTextEdit* FocusedLogEdit() const;
    // Commits or rolls back and opens the next transaction; logged, and committed run, only when the data
    // source reported no error.
    void EndWork(bool commit, std::function<void()> committed = {});
    enum class Leaving { kNone, kWindow, kProgram };
    // Commits what is uncommitted, then leaves.
    void CommitThenLeave();
    // Closes what leaving_ names.
    void Leave();
    void SwitchDataSource(const CDSPref& descriptor);
    // Builds the action's statement on the data source in use, logs it and hands it to ready.
    void BuildActionSql(TQuerySpecification& specification, const ActionSqlReady& ready);
    // Logs the pending error lines, forgets them, beeps and shows the Log page.
    void ShowPendingErrors();
    QString MaximumRows() const;
    // The statement text in the bytes the SQL text is stored in; false (with an error line) when a
    // character has no byte there.
    bool StatementBytes(CText& bytes);

    struct WorkOutcome;
    // Runs the work on the worker with the data source; then the ended step with what it brought back.
    void StartWork(ResourceId status, std::function<void(TDataSource&, CStopFlag&, WorkOutcome&)> work,
                   std::function<void(WorkOutcome&)> ended);
    // Takes the outcome of a connect (with its errors); false when not connected.
    bool TakeConnectOutcome(WorkOutcome& outcome);
    // Commits first when asked to, then disconnects; the commit or roll-back under way is the answer to
    // leaving meanwhile.
    void Disconnect(WorkEnd end);
    // The errors of a commit or roll-back that failed, or one line saying so when it left none.
    void TakeFailure(const WorkOutcome& outcome);
    // On the worker: runs the statement and reads its result; touches nothing but the data source.
    static void ExecuteStatement(TDataSource& source, CStopFlag& stop, const CText& statement,
                                 const CText& maximumRows, WorkOutcome& outcome);
    static void ReadResults(TDataSource& source, WorkOutcome& outcome);
    void FinishStatement(WorkOutcome& outcome);
    // Hands the connection to a worker that disconnects (rolling back) once nothing else runs on it; the
    // document goes on without a data source.
    void ReleaseConnection();
    // "Success." with the rows a statement with a result returned or, where the data source knows it, the
    // rows another statement changed.
    QString SuccessLine() const;

    CBackgroundWork work_;
    // What closes once the commit the user asked for on leaving has ended well.
    Leaving leaving_ = Leaving::kNone;
    // A commit, roll-back or disconnect runs on the worker.
    bool endingWork_ = false;

    CSQLQueryLogs log_;
    CSQLResultSet results_;
    QStringList columnNames_;
    QStringList pendingErrors_;
    QString actionName_;
    std::shared_ptr<TDataSource> dataSource_;
    bool connected_ = false;
    // A statement without a result set ran since the transaction began.
    bool uncommittedWork_ = false;
    // The last statement returned a result set.
    bool returnedRows_ = false;
    int32_t affectedRows_ = -1;
    QString statementText_;
    TextEncoding statementEncoding_ = TextEncoding::Utf8;
    CDSPref descriptor_;
};
