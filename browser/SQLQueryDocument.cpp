#include "browser/SQLQueryDocument.h"

#include "browser/DSrcTypeManager.h"
#include "browser/SQLQueryWindow.h"
#include "browser/resources/SQLQueryIds.h"
#include "datasources/DataSource.h"
#include "datasources/variables/VariableHeapStore.h"
#include "model/runtime/ErrorRecord.h"
#include "platform/Application.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/View.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

using namespace SQLQueryIds;

namespace {

constexpr char kResultName[] = "name2";
constexpr char kResultUser[] = "user2";
// Read committed; an error keeps the work done so far for the user to commit or roll back.
constexpr uint8_t kTransactionMode = 0;
constexpr int32_t kTransactionIsolation = 1;

// The messages of the data-source status codes the tool shows.
constexpr std::pair<int32_t, ResourceId> kErrorMessages[] = {
    {-1, IDS_ERROR_MEMORY},
    {-2, IDS_ERROR_NOT_FOUND},
    {-3, IDS_ERROR_APPLICATION_FILE},
    {-4, IDS_ERROR_CANNOT_CONNECT},
    {-5, IDS_ERROR_SPECIFICATION_VERSION},
    {-8, IDS_ERROR_INVALID_VALUE},
    {-9, IDS_ERROR_GLOBAL_KEY},
    {-10, IDS_ERROR_GLOBAL_NAME},
    {-101, IDS_ERROR_DATA_SOURCE},
    {-102, IDS_ERROR_NOT_CONNECTED},
    {-103, IDS_ERROR_ALREADY_CONNECTED},
    {-104, IDS_ERROR_NO_DATA},
    {-105, IDS_ERROR_BAD_COLUMN},
    {-106, IDS_ERROR_TOO_MANY_SESSIONS},
    {-107, IDS_ERROR_DATABASE},
    {-110, IDS_ERROR_HOST_NOT_FOUND},
    {-111, IDS_ERROR_META_TAG},
    {-112, IDS_ERROR_TIMED_OUT},
    {-113, IDS_ERROR_CONNECTION_LOST},
};

QString ErrorMessage(int32_t code) {
    for (const auto& [known, message] : kErrorMessages)
        if (known == code) return LoadResourceString(message);
    return QString();
}

QString FieldText(const char* field, size_t size) {
    return DecodeModelText(field, qsizetype(strnlen(field, size)));
}

// A driver's message may begin with the names of the layers it passed ("[manager][driver]") and run over
// several lines: the log shows the message itself, one error to a line.
QString PlainErrorText(const QString& text) {
    // One expression per thread: windows read their errors on workers of their own, and an expression
    // object is safe to use from one thread at a time only.
    thread_local const QRegularExpression layers(QStringLiteral("^(\\[[^\\[\\]\r\n]*\\])+ *"));
    thread_local const QRegularExpression lineBreaks(QStringLiteral("[ \t]*[\r\n]+[ \t]*"));
    QString plain = text;
    plain.replace(lineBreaks, QStringLiteral(" "));
    const QString withoutLayers = QString(plain).remove(layers);
    return withoutLayers.trimmed().isEmpty() ? plain : withoutLayers;
}

// A variable store of one statement, where its fetched rows pass through: each statement has its own, so
// that no other statement (of this window or another) can take its rows away. No idle time-out.
class StatementStore {
  public:
    explicit StatementStore(TDataSource& source) : source_(source) {
        store_.mutex.Lock();
        store_.GetOrCreateArray(&array_, kResultName, kResultUser, 0, 0);
        store_.mutex.Unlock();
        source_.AttachArray(static_cast<Array*>(array_.get()));
    }
    ~StatementStore() { source_.AttachArray(nullptr); }
    StatementStore(const StatementStore&) = delete;
    StatementStore& operator=(const StatementStore&) = delete;

  private:
    TDataSource& source_;
    VariableHeapStore store_{-1};
    std::unique_ptr<Variable> array_;
};

// Opens the tool's transaction on the data source at once; false when the connection failed.
bool ConnectInTransaction(TDataSource& source) {
    source.OpenTransactionState(kTransactionMode, kTransactionIsolation);
    return source.ConnectWithRetries(0, 0) == 0;
}

void ReopenTransaction(TDataSource& source) {
    source.OpenTransactionState(kTransactionMode, kTransactionIsolation);
    source.BeginTransaction();
}

bool IsNameCharacter(char character) {
    return std::isalnum(static_cast<unsigned char>(character)) || character == '_';
}

// Whether the word lower (in lower case) stands at at in text, ASCII case ignored, and no name goes on after it.
bool WordAt(std::string_view text, size_t at, std::string_view lower) {
    if (at > text.size() || text.size() - at < lower.size()) return false;
    const std::string_view word = text.substr(at, lower.size());
    if (!std::equal(word.begin(), word.end(), lower.begin(),
                    [](char typed, char expected) { return (typed | 0x20) == expected; }))
        return false;
    const size_t next = at + lower.size();
    return next == text.size() || !IsNameCharacter(text[next]);
}

// Where a statement's first word starts: after blanks, comments and opening parentheses.
size_t FirstWordStart(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        if (std::string_view(" \t\r\n(").find(text[at]) != std::string_view::npos) {
            ++at;
        } else if (text.substr(at, 2) == "--") {
            at = text.find('\n', at);
        } else if (text.substr(at, 2) == "/*") {
            const size_t end = text.find("*/", at + 2);
            at = end == std::string_view::npos ? end : end + 2;
        } else {
            break;
        }
    }
    return std::min(at, text.size());
}

bool OneOfWordsAt(std::string_view text, size_t at, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return WordAt(text, at, word); });
}

// Whether one of words (in lower case) stands anywhere in text as a whole word, ASCII case ignored.
bool HoldsWord(std::string_view text, std::initializer_list<std::string_view> words) {
    for (size_t at = 0; at < text.size(); ++at)
        if ((at == 0 || !IsNameCharacter(text[at - 1])) && OneOfWordsAt(text, at, words)) return true;
    return false;
}

// A statement that begins by reading and names no change of rows only reads. Any other may have changed rows
// even when it returned some (a DELETE … RETURNING, a change inside a WITH, an EXPLAIN ANALYZE of a change),
// so it leaves work to commit or roll back. A function called from a SELECT that changes rows is not seen.
bool OnlyReadsRows(const CText& statement) {
    const std::string_view text(statement.GetText(), statement.GetCharacterCount());
    return OneOfWordsAt(text, FirstWordStart(text), {"select", "values", "show", "with", "explain", "pragma"}) &&
           !HoldsWord(text, {"insert", "update", "delete", "merge", "call"});
}

// A VALUES list returns rows, yet a driver may read only statements that begin with SELECT as queries and
// drop the rows of any other; as a subquery every driver reads it as one. A VALUES list changes nothing,
// so running it in this form changes nothing else. Other statements run as they stand.
CText StatementToRun(const CText& statement) {
    const std::string_view text(statement.GetText(), statement.GetCharacterCount());
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || !WordAt(text, start, "values")) return statement;
    const size_t end = text.find_last_not_of(" \t\r\n;");
    // The line end before the parenthesis closes a comment the statement may end with.
    const std::string query =
        "SELECT * FROM (" + std::string(text.substr(start, end + 1 - start)) + "\n) AS listed_values";
    return CText(query.c_str());
}

void ReadErrors(TDataSource& source, QStringList& lines) {
    TErrorRecord record;
    while (source.NextErrorRecord(record) == 0) lines.append(CSQLQueryDocument::FormatErrorLine(record));
}

}  // namespace

// What work on the worker brings back to the UI thread.
struct CSQLQueryDocument::WorkOutcome {
    QStringList errors;
    // The connection is open after the work.
    bool connected = false;
    // The commit or roll-back asked for ended well.
    bool ended = true;
    // The work was stopped before its statement ended.
    bool stopped = false;
    QStringList columnNames;
    std::vector<std::unique_ptr<CSQLResultRow>> rows;
    bool returnedRows = false;
    // The statement may have changed rows: it began with no word that only reads, or returned no rows.
    bool changedWork = false;
    // Rows a statement without a result set changed; -1 when the data source cannot tell.
    int32_t affectedRows = -1;
};

CSQLQueryDocument::CSQLQueryDocument() {
    RegisterCommands();
}

CSQLQueryDocument::~CSQLQueryDocument() {
    ReleaseConnection();
}

void CSQLQueryDocument::RegisterCommands() {
    OnCommand(ID_SQL_CONNECT, [this] { OnConnect(); });
    OnUpdate(ID_SQL_CONNECT,
             [this](CommandUI& ui) { ui.Enable(!connected_ && !descriptor_.IsUnset() && !IsRunning()); });
    OnCommand(ID_SQL_DISCONNECT, [this] {
        if (const WorkEnd end = AskHowToEndWork(); end != WorkEnd::kKeep) Disconnect(end);
    });
    OnCommand(ID_SQL_COMMIT, [this] { OnCommit(); });
    OnCommand(ID_SQL_ROLLBACK, [this] { OnRollback(); });
    OnUpdate(ID_SQL_DISCONNECT, [this](CommandUI& ui) { ui.Enable(connected_ && !IsRunning()); });
    // After a query the transaction holds nothing to commit or roll back.
    for (ResourceId id : {ID_SQL_COMMIT, ID_SQL_ROLLBACK})
        OnUpdate(id, [this](CommandUI& ui) { ui.Enable(connected_ && uncommittedWork_ && !IsRunning()); });
    OnCommand(ID_SQL_EXECUTE, [this] { OnExecute(); });
    OnUpdate(ID_SQL_EXECUTE, [this](CommandUI& ui) {
        const CSQLQueryWindow* frame = GetFrame();
        ui.Enable(!descriptor_.IsUnset() && frame != nullptr && !frame->IsQueryTextEmpty() && !IsRunning());
    });
    OnCommand(ID_SQL_STOP, [this] { OnStop(); });
    OnUpdate(ID_SQL_STOP, [this](CommandUI& ui) { ui.Enable(IsRunning() && !work_.IsStopping()); });
    OnCommand(AppIds::ID_DATASOURCE_SET, [this] { OnSetDataSource(); });
    OnUpdate(AppIds::ID_DATASOURCE_SET, [this](CommandUI& ui) { ui.Enable(!IsRunning()); });
    OnCommand(FrameworkIds::ID_FILE_SAVE, [] {});
    OnUpdate(FrameworkIds::ID_FILE_SAVE, [](CommandUI& ui) { ui.Enable(false); });
    OnCommand(AppIds::ID_EDIT_FIND, [this] {
        IApplicationServices* application = GetApplicationServices();
        if (QPlainTextEdit* edit = FocusedLogEdit(); edit != nullptr && application != nullptr)
            application->OpenFindDialog(FindScope{GetFrame(), edit, nullptr});
    });
    OnUpdate(AppIds::ID_EDIT_FIND, [this](CommandUI& ui) { ui.Enable(FocusedLogEdit() != nullptr); });
    OnCommand(AppIds::ID_EDIT_REPLACE, [] {});
    OnUpdate(AppIds::ID_EDIT_REPLACE, [](CommandUI& ui) { ui.Enable(false); });
}

QPlainTextEdit* CSQLQueryDocument::FocusedLogEdit() const {
    CSQLQueryWindow* frame = GetFrame();
    auto* edit = dynamic_cast<QPlainTextEdit*>(QApplication::focusWidget());
    return frame != nullptr && edit != nullptr && edit->isReadOnly() && frame->isAncestorOf(edit) ? edit
                                                                                                  : nullptr;
}

CSQLQueryWindow* CSQLQueryDocument::GetFrame() const {
    return Views().isEmpty() ? nullptr : dynamic_cast<CSQLQueryWindow*>(Views().first()->ParentFrame());
}

void CSQLQueryDocument::SetStatusText(ResourceId id) {
    if (CSQLQueryWindow* frame = GetFrame()) frame->SetPaneText(0, LoadResourceString(id));
}

// ---- work on the worker ----

void CSQLQueryDocument::StartWork(ResourceId status,
                                  std::function<void(TDataSource&, CStopFlag&, WorkOutcome&)> work,
                                  std::function<void(WorkOutcome&)> ended) {
    SetStatusText(status);
    auto outcome = std::make_shared<WorkOutcome>();
    outcome->connected = connected_;
    work_.Start([source = dataSource_, outcome,
                 work = std::move(work)](CStopFlag& stop) { work(*source, stop, *outcome); },
                [this, outcome, ended = std::move(ended)] {
                    ended(*outcome);
                    // Leaving stopped this work to commit after it.
                    if (leaving_ != Leaving::kNone && !IsRunning()) CommitThenLeave();
                });
}

bool CSQLQueryDocument::TakeConnectOutcome(WorkOutcome& outcome) {
    pendingErrors_ += outcome.errors;
    outcome.errors.clear();
    connected_ = outcome.connected;
    SetStatusText(connected_ ? IDS_CONNECTED : IDS_FAILED);
    return connected_;
}

// Running work may be connecting still: then the connection is closed as well, which rolls back the open
// transaction.
void CSQLQueryDocument::ReleaseConnection() {
    const bool inUse = connected_ || IsRunning();
    connected_ = false;
    uncommittedWork_ = false;
    endingWork_ = false;
    std::shared_ptr<TDataSource> source = std::move(dataSource_);
    if (!source || !inUse) return work_.Abandon();
    work_.Abandon([source = std::move(source)] { source->DisconnectCounted(1); });
}

// ---- connection ----

void CSQLQueryDocument::OnConnect() {
    if (connected_ || !dataSource_ || IsRunning()) return;
    StartWork(
        IDS_CONNECTING,
        [](TDataSource& source, CStopFlag& stop, WorkOutcome& outcome) {
            stop.Run([&] { outcome.connected = ConnectInTransaction(source); });
            ReadErrors(source, outcome.errors);
        },
        [this](WorkOutcome& outcome) { TakeConnectOutcome(outcome); });
}

void CSQLQueryDocument::OnDisconnect() {
    Disconnect(WorkEnd::kRollback);
}

// A failed commit keeps the connection and its work: disconnecting would roll back what the user asked to
// keep.
void CSQLQueryDocument::Disconnect(WorkEnd end) {
    if (!connected_ || !dataSource_ || IsRunning()) return;
    endingWork_ = true;
    StartWork(
        IDS_DISCONNECTING,
        [end](TDataSource& source, CStopFlag&, WorkOutcome& outcome) {
            outcome.ended = end != WorkEnd::kCommit || source.EndTransaction(true);
            ReadErrors(source, outcome.errors);
            if (outcome.ended)
                outcome.connected = source.DisconnectCounted(1) != 0;
            else
                ReopenTransaction(source);
            ReadErrors(source, outcome.errors);
        },
        [this](WorkOutcome& outcome) {
            endingWork_ = false;
            if (!outcome.ended) {
                TakeFailure(outcome);
                SetStatusText(IDS_FAILED);
                leaving_ = Leaving::kNone;
                return ShowPendingErrors();
            }
            pendingErrors_ += outcome.errors;
            connected_ = outcome.connected;
            if (!connected_) uncommittedWork_ = false;
            SetStatusText(connected_ ? IDS_FAILED : IDS_DISCONNECTED);
        });
}

// A data source may fail a commit without leaving an error record: the failure is shown all the same.
void CSQLQueryDocument::TakeFailure(const WorkOutcome& outcome) {
    pendingErrors_ += outcome.errors;
    if (outcome.errors.isEmpty()) AddError(DataSourceStatus::General);
}

CSQLQueryDocument::WorkEnd CSQLQueryDocument::AskHowToEndWork() {
    if (!connected_ || !uncommittedWork_) return WorkEnd::kRollback;
    // A window closed while asked took this document along: nothing is to end, nothing to touch.
    const std::optional<int> answer = AskFor(GetFrame(), IDS_ASK_END_WORK, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) return WorkEnd::kCommit;
    if (answer == IDNO) return WorkEnd::kRollback;
    return WorkEnd::kKeep;
}

// Rolling back goes with the connection; a commit runs first and the leaving follows once it has ended
// well. The document keeps an unconnected data source in case it stays.
bool CSQLQueryDocument::SaveModified() {
    const MdiFrameWindow* main = Application::Instance() ? Application::Instance()->MainFrame() : nullptr;
    const Leaving leaving = main != nullptr && main->IsClosing() ? Leaving::kProgram : Leaving::kWindow;
    if (leaving_ != Leaving::kNone || endingWork_) {
        // Leaving the program closes the window as well.
        leaving_ = std::max(leaving_, leaving);
        return false;
    }
    if (!connected_ || !uncommittedWork_) return true;
    const WorkEnd end = AskHowToEndWork();
    if (end == WorkEnd::kKeep) return false;
    if (end == WorkEnd::kCommit) {
        leaving_ = leaving;
        // Running work is stopped; the commit follows its end.
        if (IsRunning())
            OnStop();
        else
            CommitThenLeave();
        return false;
    }
    ReleaseConnection();
    CreateDataSource(descriptor_);
    return true;
}

// Called again once the commit has ended; a failed one has called the leaving off by then.
void CSQLQueryDocument::CommitThenLeave() {
    // Work that ended the connection, or a commit or roll-back that ran, left nothing to commit.
    if (!connected_ || !uncommittedWork_) return Leave();
    EndWork(true);
}

void CSQLQueryDocument::Leave() {
    const Leaving leaving = std::exchange(leaving_, Leaving::kNone);
    QWidget* closing = GetFrame();
    if (leaving == Leaving::kProgram && Application::Instance())
        closing = Application::Instance()->MainFrame();
    // Closing deletes this document: it comes once the step under way has returned, and after every
    // question open meanwhile has been answered.
    if (closing != nullptr)
        QMetaObject::invokeMethod(
            closing, [closing] { WhenNoNestedLoop(closing, [closing] { closing->close(); }); },
            Qt::QueuedConnection);
}

void CSQLQueryDocument::OnCommit() {
    EndWork(true);
}

void CSQLQueryDocument::OnRollback() {
    EndWork(false);
}

void CSQLQueryDocument::EndWork(bool commit, std::function<void()> committed) {
    if (!connected_ || !dataSource_ || IsRunning()) return;
    endingWork_ = true;
    StartWork(
        commit ? IDS_COMMITTING : IDS_ROLLING_BACK,
        [commit](TDataSource& source, CStopFlag&, WorkOutcome& outcome) {
            outcome.ended = source.EndTransaction(commit);
            ReadErrors(source, outcome.errors);
            ReopenTransaction(source);
        },
        [this, commit, committed = std::move(committed)](WorkOutcome& outcome) {
            endingWork_ = false;
            // A failed commit leaves the work uncommitted, and what was to follow it (leaving, say) is off.
            const bool failed = !outcome.ended || !outcome.errors.isEmpty();
            if (!commit || !failed) uncommittedWork_ = false;
            SetStatusText(IDS_BLANK);
            if (failed)
                TakeFailure(outcome);
            if (!pendingErrors_.isEmpty()) {
                ShowPendingErrors();
            } else {
                AddLogLine(LoadResourceString(commit ? IDS_LOG_COMMIT : IDS_LOG_ROLLBACK));
                if (CSQLQueryWindow* frame = GetFrame()) frame->ShowLog(log_);
            }
            // Leaving asked for meanwhile takes the place of what was to follow.
            if (failed)
                leaving_ = Leaving::kNone;
            else if (committed && leaving_ == Leaving::kNone)
                committed();
        });
}

void CSQLQueryDocument::OnSetDataSource() {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    if (browser == nullptr || IsRunning()) return;
    CDSPref chosen;
    chosen.Assign(descriptor_);
    if (browser->ChooseDataSource(GetFrame(), chosen)) SetDataSource(chosen);
}

bool CSQLQueryDocument::SetDataSource(const CDSPref& descriptor, std::function<void()> switched) {
    if (IsRunning()) {
        // The connection belongs to the running work.
        MessageBeep();
        return false;
    }
    const WorkEnd end = AskHowToEndWork();
    if (end == WorkEnd::kKeep) return false;
    if (end == WorkEnd::kCommit) {
        // The data source changes once the commit has ended well; a failed one keeps this one. The ended
        // step of the document's work never runs after the document is gone.
        EndWork(true, [this, next = descriptor, switched = std::move(switched)] {
            SwitchDataSource(next);
            if (switched) switched();
        });
        return false;
    }
    SwitchDataSource(descriptor);
    if (switched) switched();
    return true;
}

void CSQLQueryDocument::SwitchDataSource(const CDSPref& descriptor) {
    if (connected_) {
        SetStatusText(IDS_DISCONNECTING);
        ReleaseConnection();
        SetStatusText(IDS_DISCONNECTED);
    }
    AssignDataSource(descriptor);
    CreateDataSource(descriptor);
}

void CSQLQueryDocument::AssignDataSource(const CDSPref& descriptor) {
    descriptor_.Assign(descriptor);
    if (CSQLQueryWindow* frame = GetFrame())
        frame->SetDataSourceLabel(descriptor_.IsUnset() ? LoadResourceString(IDS_DATA_SOURCE_NONE)
                                                        : descriptor_.Name);
}

void CSQLQueryDocument::CreateDataSource(const CDSPref& descriptor) {
    ReleaseConnection();
    if (descriptor.IsUnset()) return;
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    if (TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, descriptor.HostType))
        dataSource_ = manager->CreateDesignDataSource(descriptor);
    if (IApplicationServices* application = GetApplicationServices())
        application->SelectDataSource(descriptor);
    FreeDSrcTypeManagers(managers);
}

void CSQLQueryDocument::UseDataSourceObject(std::unique_ptr<TDataSource> source) {
    if (IsRunning()) return;
    ReleaseConnection();
    dataSource_ = std::move(source);
}

// ---- errors ----

void CSQLQueryDocument::CollectErrors() {
    if (dataSource_ && !IsRunning()) ReadErrors(*dataSource_, pendingErrors_);
}

QString CSQLQueryDocument::FormatErrorLine(const TErrorRecord& record) {
    QString line = LoadResourceString(IDS_ERROR_PREFIX);
    if (record.errorNumber != 0) line = QStringLiteral("%1 ").arg(record.errorNumber);
    if (record.position != 0) line = QStringLiteral("%1 ").arg(record.position);
    const QString message = PlainErrorText(FieldText(record.message, sizeof record.message));
    const QString detail = PlainErrorText(FieldText(record.detail, sizeof record.detail));
    if (!message.isEmpty()) line += message + QLatin1Char(' ');
    if (!detail.isEmpty()) line += detail + QLatin1Char(' ');
    return line;
}

void CSQLQueryDocument::AddError(int32_t code, const QString& text) {
    pendingErrors_.append(ErrorLine(code, text));
}

QString CSQLQueryDocument::ErrorLine(int32_t code, const QString& text) {
    QString message = ErrorMessage(code);
    QString detail = LoadResourceString(IDS_BLANK);
    if (message.isEmpty()) {
        message = LoadResourceString(IDS_UNKNOWN_ERROR);
        detail = LoadResourceString(IDS_ERROR_TEXT_MISSING);
    }
    if (!text.isEmpty()) detail = text;
    TErrorRecord record;
    record.errorNumber = code;
    const QByteArray messageBytes = message.toUtf8().left(sizeof record.message - 1);
    const QByteArray detailBytes = detail.toUtf8().left(sizeof record.detail - 1);
    std::memcpy(record.message, messageBytes.constData(), size_t(messageBytes.size()));
    std::memcpy(record.detail, detailBytes.constData(), size_t(detailBytes.size()));
    return FormatErrorLine(record);
}

void CSQLQueryDocument::ShowPendingErrors() {
    for (const QString& line : std::as_const(pendingErrors_)) AddLogLine(line);
    pendingErrors_.clear();
    MessageBeep();
    if (CSQLQueryWindow* frame = GetFrame()) frame->ShowLog(log_);
}

// ---- execution ----

// The statement runs only when no error is pending; pending errors are shown in its place.
void CSQLQueryDocument::OnExecute() {
    if (IsRunning() || !dataSource_) return;
    results_.RemoveAll();
    columnNames_.clear();
    returnedRows_ = false;
    affectedRows_ = -1;
    if (CSQLQueryWindow* frame = GetFrame()) {
        frame->GetQueryText(statementText_);
        // The rows of the statement before are not the rows of this one.
        frame->ShowLog(log_);
    }
    CText statement;
    const bool run = pendingErrors_.isEmpty() && !statementText_.isEmpty() && StatementBytes(statement);
    const CText maximumRows(MaximumRows().toLatin1().constData());
    const bool connect = !connected_;
    StartWork(
        IDS_EXECUTING,
        [connect, run, statement, maximumRows](TDataSource& source, CStopFlag& stop, WorkOutcome& outcome) {
            if (connect) {
                stop.Run([&] { outcome.connected = ConnectInTransaction(source); });
                if (!outcome.connected) return ReadErrors(source, outcome.errors);
            }
            if (run) ExecuteStatement(source, stop, statement, maximumRows, outcome);
        },
        [this, connect](WorkOutcome& outcome) {
            if (connect && !TakeConnectOutcome(outcome)) return;
            FinishStatement(outcome);
        });
}

void CSQLQueryDocument::OnStop() {
    work_.Stop();
}

void CSQLQueryDocument::ExecuteStatement(TDataSource& source, CStopFlag& stop, const CText& statement,
                                         const CText& maximumRows, WorkOutcome& outcome) {
    source.SetFetchWindow(CText("0"), maximumRows);
    int16_t status = 0;
    const bool started = stop.Run([&] { status = source.Execute(StatementToRun(statement)); },
                                  [&] { source.CancelStatement(); });
    if (!started || (status != 0 && stop.IsSet())) {
        // The driver's report of the interruption says less than that the statement was stopped.
        outcome.stopped = true;
        QStringList interruption;
        ReadErrors(source, interruption);
        return;
    }
    if (status != 0) return ReadErrors(source, outcome.errors);
    CColumnCatalogArray columns;
    outcome.returnedRows = source.DescribeResultColumns(columns) > 0;
    outcome.changedWork = !outcome.returnedRows || !OnlyReadsRows(statement);
    if (!outcome.returnedRows) {
        outcome.affectedRows = source.GetAffectedRows();
        return;
    }
    StatementStore store(source);
    if (source.FetchAll() != 0) return ReadErrors(source, outcome.errors);
    ReadResults(source, outcome);
}

void CSQLQueryDocument::FinishStatement(WorkOutcome& outcome) {
    if (outcome.stopped) {
        SetStatusText(IDS_BLANK);
        AddLogLine(LoadResourceString(IDS_LOG_QUERY) + statementText_);
        AddLogLine(LoadResourceString(IDS_STATEMENT_STOPPED));
        if (CSQLQueryWindow* frame = GetFrame()) frame->ShowLog(log_);
        return;
    }
    pendingErrors_ += outcome.errors;
    if (outcome.changedWork) uncommittedWork_ = true;
    returnedRows_ = outcome.returnedRows;
    affectedRows_ = outcome.affectedRows;
    if (pendingErrors_.isEmpty()) {
        columnNames_ = outcome.columnNames;
        for (auto& row : outcome.rows) results_.AddTail(std::move(row));
    }
    ShowOutcome();
    SetStatusText(IDS_BLANK);
}

QString CSQLQueryDocument::MaximumRows() const {
    const CSQLQueryWindow* frame = GetFrame();
    const QString text = frame != nullptr ? frame->GetMaxMatchesText() : QString();
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 128) ++digits;
    bool converted = false;
    const int maximum = text.left(digits).toInt(&converted);
    return converted && maximum > 0 ? QString::number(maximum) : QStringLiteral("0");
}

bool CSQLQueryDocument::StatementBytes(CText& bytes) {
    const CSQLQueryWindow* frame = GetFrame();
    const TextEncoding encoding = frame != nullptr ? frame->QueryTextEncoding() : statementEncoding_;
    if (CStringToText(statementText_, bytes, encoding)) return true;
    QByteArray ignored;
    for (qsizetype at = 0; at < statementText_.size(); ++at) {
        const QString character = statementText_.mid(at, statementText_[at].isHighSurrogate() ? 2 : 1);
        if (EncodeModelText(character, encoding, &ignored)) continue;
        pendingErrors_.append(LoadResourceString(IDS_ERROR_PREFIX) +
                              LoadResourceString(IDS_CHARACTER_NOT_STORABLE).arg(character));
        break;
    }
    return false;
}

void CSQLQueryDocument::ReadResults(TDataSource& source, WorkOutcome& outcome) {
    CColumnCatalogArray catalog;
    const int32_t columns = source.DescribeResultColumns(catalog);
    for (uint32_t index = 0; index < catalog.GetCount(); ++index) {
        const TColumnCatalogRecord* record = catalog.ElementAt(index);
        outcome.columnNames.append(FieldText(record->columnName, sizeof record->columnName));
    }
    if (columns <= 0) return;
    for (uint32_t row = 1; source.SetCurrentRow(row) == 0; ++row) {
        auto values = std::make_unique<CSQLResultRow>();
        for (int32_t column = 1; column <= columns; ++column) {
            CText value;
            if (source.GetColumnValue(column, value) != 0) {
                outcome.errors.append(
                    ErrorLine(0, LoadResourceString(IDS_COLUMN_NUMBER)
                                     .replace(QLatin1String("%d"), QString::number(column))));
                return;
            }
            values->values.append(TextToString(value));
        }
        outcome.rows.push_back(std::move(values));
    }
}

void CSQLQueryDocument::ShowOutcome() {
    CSQLQueryWindow* frame = GetFrame();
    if (frame == nullptr) return;
    AddLogLine(LoadResourceString(IDS_LOG_QUERY) + statementText_);
    if (!pendingErrors_.isEmpty()) {
        ShowPendingErrors();
        return;
    }
    AddLogLine(SuccessLine());
    if (results_.GetCount() >= 1)
        frame->ShowResults(columnNames_, results_);
    else
        frame->ShowLog(log_);
}

QString CSQLQueryDocument::SuccessLine() const {
    if (returnedRows_) return LoadResourceString(IDS_SUCCESS_ROWS_RETURNED).arg(results_.GetCount());
    if (affectedRows_ >= 0) return LoadResourceString(IDS_SUCCESS_ROWS_AFFECTED).arg(affectedRows_);
    return LoadResourceString(IDS_SUCCESS);
}
