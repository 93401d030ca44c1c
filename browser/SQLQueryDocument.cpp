#include "browser/SQLQueryDocument.h"

#include "browser/DSrcTypeManager.h"
#include "browser/SQLQueryWindow.h"
#include "browser/resources/SQLQueryIds.h"
#include "datasources/DataSource.h"
#include "datasources/variables/VariableHeapStore.h"
#include "model/runtime/ErrorRecord.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <cstring>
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

template <typename Call>
void Locked(Call call) {
    VariableStore& store = SQLQueryStore();
    store.mutex.Lock();
    call(store);
    store.mutex.Unlock();
}

// The array variable "name2" of the tool's store, attached to the data source while this lives; the
// variable is deleted before and after.
class ResultArray {
  public:
    explicit ResultArray(TDataSource& source) : source_(source) {
        Locked([](VariableStore& store) { store.DeleteVariable(kResultName, kResultUser); });
        Locked(
            [this](VariableStore& store) { store.GetOrCreateArray(&copy_, kResultName, kResultUser, 0, 0); });
        source_.AttachArray(static_cast<Array*>(copy_.get()));
    }
    ~ResultArray() {
        source_.AttachArray(nullptr);
        copy_.reset();
        Locked([](VariableStore& store) { store.DeleteVariable(kResultName, kResultUser); });
    }
    ResultArray(const ResultArray&) = delete;
    ResultArray& operator=(const ResultArray&) = delete;

  private:
    TDataSource& source_;
    std::unique_ptr<Variable> copy_;
};

}  // namespace

VariableStore& SQLQueryStore() {
    static VariableHeapStore store(-1);
    return store;
}

CSQLQueryDocument::CSQLQueryDocument() {
    RegisterCommands();
}

CSQLQueryDocument::~CSQLQueryDocument() {
    StopAndWait();
    OnDisconnect();
    dataSource_.reset();
}

void CSQLQueryDocument::RegisterCommands() {
    OnCommand(ID_SQL_CONNECT, [this] { OnConnect(); });
    OnUpdate(ID_SQL_CONNECT,
             [this](CommandUI& ui) { ui.Enable(!connected_ && !descriptor_.IsUnset() && !IsRunning()); });
    OnCommand(ID_SQL_DISCONNECT, [this] {
        if (EndUncommittedWork()) OnDisconnect();
    });
    OnCommand(ID_SQL_COMMIT, [this] { OnCommit(); });
    OnCommand(ID_SQL_ROLLBACK, [this] { OnRollback(); });
    for (ResourceId id : {ID_SQL_DISCONNECT, ID_SQL_COMMIT, ID_SQL_ROLLBACK})
        OnUpdate(id, [this](CommandUI& ui) { ui.Enable(connected_ && !IsRunning()); });
    OnCommand(ID_SQL_EXECUTE, [this] { OnExecute(); });
    OnUpdate(ID_SQL_EXECUTE, [this](CommandUI& ui) {
        const CSQLQueryWindow* frame = GetFrame();
        ui.Enable(!descriptor_.IsUnset() && frame != nullptr && !frame->IsQueryTextEmpty() && !IsRunning());
    });
    OnCommand(ID_SQL_STOP, [this] { OnStop(); });
    OnUpdate(ID_SQL_STOP, [this](CommandUI& ui) { ui.Enable(IsRunning()); });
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

// ---- connection ----

void CSQLQueryDocument::OnConnect() {
    if (connected_ || !dataSource_) return;
    SetStatusText(IDS_CONNECTING);
    dataSource_->OpenTransactionState(kTransactionMode, kTransactionIsolation);
    if (dataSource_->ConnectWithRetries(0, 0) != 0) {
        CollectErrors();
        SetStatusText(IDS_FAILED);
        return;
    }
    connected_ = true;
    SetStatusText(IDS_CONNECTED);
}

void CSQLQueryDocument::OnDisconnect() {
    StopAndWait();
    if (!connected_ || !dataSource_) return;
    SetStatusText(IDS_DISCONNECTING);
    if (dataSource_->DisconnectCounted(1) != 0) {
        CollectErrors();
        SetStatusText(IDS_FAILED);
        return;
    }
    connected_ = false;
    uncommittedWork_ = false;
    SetStatusText(IDS_DISCONNECTED);
}

bool CSQLQueryDocument::EndUncommittedWork() {
    StopAndWait();
    if (!connected_ || !uncommittedWork_) return true;
    switch (ShowMessageBox(IDS_ASK_END_WORK, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            EndWork(true);
            return true;
        case IDNO:
            EndWork(false);
            return true;
        default:
            return false;
    }
}

void CSQLQueryDocument::OnCommit() {
    EndWork(true);
}

void CSQLQueryDocument::OnRollback() {
    EndWork(false);
}

void CSQLQueryDocument::EndWork(bool commit) {
    if (!connected_ || !dataSource_ || IsRunning()) return;
    SetStatusText(commit ? IDS_COMMITTING : IDS_ROLLING_BACK);
    const qsizetype errorsBefore = pendingErrors_.size();
    dataSource_->EndTransaction(commit);
    uncommittedWork_ = false;
    CollectErrors();
    SetStatusText(IDS_BLANK);
    if (pendingErrors_.size() == errorsBefore) {
        AddLogLine(LoadResourceString(commit ? IDS_LOG_COMMIT : IDS_LOG_ROLLBACK));
        if (CSQLQueryWindow* frame = GetFrame()) frame->ShowLog(log_);
    } else {
        ShowPendingErrors();
    }
    dataSource_->OpenTransactionState(kTransactionMode, kTransactionIsolation);
    dataSource_->BeginTransaction();
}

void CSQLQueryDocument::OnSetDataSource() {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    if (browser == nullptr) return;
    CDSPref chosen;
    chosen.Assign(descriptor_);
    if (browser->ChooseDataSource(GetFrame(), chosen)) SetDataSource(chosen);
}

bool CSQLQueryDocument::SetDataSource(const CDSPref& descriptor) {
    if (!EndUncommittedWork()) return false;
    OnDisconnect();
    AssignDataSource(descriptor);
    CreateDataSource(descriptor);
    return true;
}

void CSQLQueryDocument::AssignDataSource(const CDSPref& descriptor) {
    descriptor_.Assign(descriptor);
    if (CSQLQueryWindow* frame = GetFrame())
        frame->SetDataSourceLabel(descriptor_.IsUnset() ? LoadResourceString(IDS_DATA_SOURCE_NONE)
                                                        : descriptor_.Name);
}

void CSQLQueryDocument::CreateDataSource(const CDSPref& descriptor) {
    dataSource_.reset();
    connected_ = false;
    uncommittedWork_ = false;
    if (descriptor.IsUnset()) return;
    TDSrcTypeManagerArray managers;
    BuildDSrcTypeManagers(managers);
    if (TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, descriptor.HostType))
        dataSource_ = manager->CreateDesignDataSource(descriptor);
    if (IApplicationServices* application = GetApplicationServices())
        application->SelectDataSource(descriptor);
    FreeDSrcTypeManagers(managers);
}

// ---- errors ----

void CSQLQueryDocument::CollectErrors() {
    ReadErrors(pendingErrors_);
}

void CSQLQueryDocument::ReadErrors(QStringList& lines) {
    if (!dataSource_) return;
    TErrorRecord record;
    while (dataSource_->NextErrorRecord(record) == 0) lines.append(FormatErrorLine(record));
}

QString CSQLQueryDocument::FormatErrorLine(const TErrorRecord& record) {
    QString line = LoadResourceString(IDS_ERROR_PREFIX);
    if (record.errorNumber != 0) line = QStringLiteral("%1 ").arg(record.errorNumber);
    if (record.position != 0) line = QStringLiteral("%1 ").arg(record.position);
    const QString message = FieldText(record.message, sizeof record.message);
    const QString detail = FieldText(record.detail, sizeof record.detail);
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

void CSQLQueryDocument::OnExecute() {
    if (IsRunning()) return;
    if (!connected_) {
        SetStatusText(IDS_CONNECTING);
        OnConnect();
        SetStatusText(IDS_BLANK);
        if (!connected_) return;
    }
    SetStatusText(IDS_EXECUTING);
    RunStatement();
}

void CSQLQueryDocument::OnStop() {
    if (IsRunning()) dataSource_->CancelStatement();
}

void CSQLQueryDocument::RunStatement() {
    results_.RemoveAll();
    columnNames_.clear();
    affectedRows_ = -1;
    if (CSQLQueryWindow* frame = GetFrame()) frame->GetQueryText(statementText_);
    CText statement;
    if (!pendingErrors_.isEmpty() || !dataSource_ || statementText_.isEmpty() || !StatementBytes(statement)) {
        ShowOutcome();
        SetStatusText(IDS_BLANK);
        return;
    }
    dataSource_->SetFetchWindow(CText("0"), CText(MaximumRows().toLatin1().constData()));
    const bool select = IsSelectStatement(statementText_);
    outcome_ = std::make_unique<StatementOutcome>();
    worker_ = std::thread([this, statement, select] {
        ExecuteStatement(statement, select, *outcome_);
        QMetaObject::invokeMethod(
            this, [this] { FinishStatement(); }, Qt::QueuedConnection);
    });
}

void CSQLQueryDocument::ExecuteStatement(const CText& statement, bool select, StatementOutcome& outcome) {
    if (dataSource_->Execute(statement.GetText()) != 0) {
        ReadErrors(outcome.errors);
        return;
    }
    outcome.changedData = !select;
    if (!select) outcome.affectedRows = dataSource_->GetAffectedRows();
    ResultArray rows(*dataSource_);
    if (select && dataSource_->FetchAll() != 0) {
        ReadErrors(outcome.errors);
        return;
    }
    ReadResults(outcome);
}

void CSQLQueryDocument::FinishStatement() {
    if (!worker_.joinable()) return;
    worker_.join();
    const std::unique_ptr<StatementOutcome> outcome = std::move(outcome_);
    pendingErrors_ += outcome->errors;
    if (outcome->changedData) uncommittedWork_ = true;
    affectedRows_ = outcome->affectedRows;
    if (pendingErrors_.isEmpty()) {
        columnNames_ = outcome->columnNames;
        for (auto& row : outcome->rows) results_.AddTail(std::move(row));
    }
    ShowOutcome();
    SetStatusText(IDS_BLANK);
}

void CSQLQueryDocument::StopAndWait() {
    if (!IsRunning()) return;
    dataSource_->CancelStatement();
    FinishStatement();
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

bool CSQLQueryDocument::IsSelectStatement(const QString& text) {
    const QString keyword = LoadResourceString(IDS_SELECT_KEYWORD);
    QString collected;
    for (qsizetype at = 0; at < text.size() && collected.size() < keyword.size(); ++at)
        if (!text[at].isSpace()) collected += text[at];
    return collected.compare(keyword, Qt::CaseInsensitive) == 0;
}

void CSQLQueryDocument::ReadResults(StatementOutcome& outcome) {
    CColumnCatalogArray catalog;
    const int32_t columns = dataSource_->DescribeResultColumns(catalog);
    for (uint32_t index = 0; index < catalog.GetCount(); ++index) {
        const TColumnCatalogRecord* record = catalog.ElementAt(index);
        outcome.columnNames.append(FieldText(record->columnName, sizeof record->columnName));
    }
    if (columns <= 0) return;
    for (uint32_t row = 1; dataSource_->SetCurrentRow(row) == 0; ++row) {
        auto values = std::make_unique<CSQLResultRow>();
        for (int32_t column = 1; column <= columns; ++column) {
            CText value;
            if (dataSource_->GetColumnValue(column, value) != 0) {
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
    if (IsSelectStatement(statementText_))
        return LoadResourceString(IDS_SUCCESS_ROWS_RETURNED).arg(results_.GetCount());
    if (affectedRows_ >= 0) return LoadResourceString(IDS_SUCCESS_ROWS_AFFECTED).arg(affectedRows_);
    return LoadResourceString(IDS_SUCCESS);
}
