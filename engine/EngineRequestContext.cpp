/*
 * Keeps the state of one request: its keys, errors, debug output, transaction mark and number
 * characters. Configuration is read through serverState_ from the variable stores. The debug mode
 * and the number characters are remembered with a stamp and read again once that stamp no longer
 * holds. An error passes from ReportError or ReportErrorDetail to AddError, which stores it and,
 * if logging is on, sends a line through WriteLog to the log, the debug rows or both. What the
 * request is running now is read from the top execution frame, and there may be none.
 */
#include "engine/EngineRequestContext.h"

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/format/TextView.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "foundation/EncodeDecode.h"
#include "foundation/StringCatalogue.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {

// Longer debug output is dropped when memory runs low.
constexpr uint32_t kDebugOutputKeptWhileLow = 1024;

void AppendIfNotEmpty(CText255& line, const char* text) {
    if (*text == '\0') return;
    line += text;
    line += " ";
}

void AppendNumberIfNotZero(CText255& line, int32_t number) {
    // Zero stands for no number and is left out of the line.
    if (number == 0) return;
    CText digits;
    digits.AssignLong(number);
    line += digits;
    line += " ";
}

}  // namespace

// Orders by upper-cased bytes, so "Total" and "TOTAL" are the same key in a container sorted by
// it. When one text begins with the other, the shorter comes first: "ab" before "ABC". The casts
// keep bytes above 127 from becoming negative table indexes.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t x = UpperCaseTable[static_cast<unsigned char>(a[i])];
        const int32_t y = UpperCaseTable[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

TEngineRequestContext* EngineContext(TRequestContext* context) {
    return context != nullptr ? context->GetEngineContext() : nullptr;
}

TEngineRequestContext::TEngineRequestContext(TEngineServerState& serverState)
    : serverState_(serverState), userStore_(serverState.UserStore()), localStore_(serverState.LocalStore()) {}

TEngineRequestContext::~TEngineRequestContext() {
    // Goes through SetTransactionOpen so that TransactionInProgress is reset too. This clears
    // marks only; no commit or rollback is sent from here.
    if (transactionOpen_) SetTransactionOpen(false);
}

void TEngineRequestContext::SetRequestValue(int32_t index, const CText& value) {
    // An index out of range is ignored without an error.
    if (index >= 0 && index < kRequestValueCount) requestValues_[index] = value;
}

void TEngineRequestContext::SetKeys(const CText& domainKey, const CText& localKey, const CText& cookieKey) {
    domainKey_ = domainKey;
    localKey_ = localKey;
    cookieKey_ = cookieKey;
    KeysChanged();
}

// Lets go of what was found under the old keys. Without the stamp, the next IsDebugOn asks the
// server state again. Code that changes a key must call this afterwards, or earlier answers would
// go on being used.
void TEngineRequestContext::KeysChanged() {
    variableReads_.Forget();
    assignmentScopes_.Forget();
    debugModeStamp_.reset();
}

void TEngineRequestContext::SetUserKeyTemplates(const CText& userKeyTemplate,
                                                const CText& alternativeTemplate) {
    userKeyTemplate_ = userKeyTemplate;
    alternativeUserKeyTemplate_ = alternativeTemplate;
    // The user key comes from the templates, so one made from the old ones must not stay.
    userKey_.Clear();
    KeysChanged();
}

void TEngineRequestContext::SetNamedNumber(const CText& name, int32_t value) {
    namedNumbers_[TextString(name)] = value;
}

bool TEngineRequestContext::GetNamedNumber(const CText& name, int32_t& value) const {
    const auto found = namedNumbers_.find(TextString(name));
    // An unknown name leaves value as the caller set it.
    if (found == namedNumbers_.end()) return false;
    value = found->second;
    return true;
}

void TEngineRequestContext::SetNumberFormats(const CText& decimalChar, const CText& thousandsChar,
                                             const CText& currencyChar) {
    numberFormatsSet_ = true;
    // The evaluator was built with the old characters; the next use builds one with the new.
    comparisonEvaluator_.reset();
    decimalChar_ = decimalChar;
    thousandsChar_ = thousandsChar;
    currencyChar_ = currencyChar;
}

// ---- Errors.

void TEngineRequestContext::ReportError(int32_t number, const char* message) {
    TErrorRecord record;
    FillErrorRecord(number, record);
    // The detail is written last so that the caller's message replaces whatever FillErrorRecord
    // put there.
    if (message != nullptr) CopyErrorText(record.detail, message);
    AddError(record);
}

// Takes the class and both texts from the caller instead of looking them up by number. The second
// number is stored as the position, which GetErrorField gives out as NUMBER2.
void TEngineRequestContext::ReportErrorDetail(int32_t errorClass, int32_t number1, int32_t number2,
                                              const char* message1, const char* message2) {
    TErrorRecord record;
    record.errorClass = errorClass;
    record.errorNumber = number1;
    record.position = number2;
    CopyErrorText(record.message, message1);
    CopyErrorText(record.detail, message2);
    AddError(record);
}

void TEngineRequestContext::AddError(const TErrorRecord& record) {
    // The caches are flushed before the error is stored, since storing it needs memory as well.
    if (record.errorNumber == engine_status::kNoMemory) {
        serverState_.FlushDocumentCache(this);
        serverState_.FlushIncludeCache(this);
    }
    errors_.push_back(record);
    if (GetLogLevel() <= 0) return;
    CText255 line("[Error] ");
    AppendNumberIfNotZero(line, record.errorNumber);
    AppendNumberIfNotZero(line, record.position);
    AppendIfNotEmpty(line, record.message);
    AppendIfNotEmpty(line, record.detail);
    WriteLog(line.GetText());
}

// Answers from the first error reported, not the latest. Without errors, or for an unknown
// keyword, out stays empty.
void TEngineRequestContext::GetErrorField(const CText& keyword, CText& out) {
    out.Clear();
    if (errors_.empty()) return;
    const TErrorRecord& record = errors_.front();
    if (IsWord(keyword, "CLASS")) {
        // Classes 0 to 5 are strings 1 to 6 of the group; a class outside that range gives empty
        // text.
        if (record.errorClass >= 0 && record.errorClass <= 5)
            LoadBuiltInString(kStringGroupErrorClasses, static_cast<int16_t>(record.errorClass + 1), out);
    } else if (IsWord(keyword, "APPFILENAME")) {
        CText path;
        GetAppFileName(out);
        GetAppFilePath(path);
        // Cuts as many characters off the front as the path has, without comparing them, so the
        // stored file name must begin with its path: "/shop/cart.html" with the path "/shop/"
        // leaves "cart.html".
        out.SubString(path.GetCharacterCount(), out.GetCharacterCount());
    } else if (IsWord(keyword, "APPFILEPATH")) {
        GetAppFilePath(out);
    } else if (IsWord(keyword, "POSITION")) {
        TQuerySpecification* current = GetCurrentSpecification();
        // A container or group gives no position; only a single action's label is reported.
        if (current != nullptr && !current->IsContainer() && !current->IsGroup()) GetCurrentActionLabel(out);
    } else if (IsWord(keyword, "NUMBER1")) {
        out.AssignLong(record.errorNumber);
    } else if (IsWord(keyword, "NUMBER2")) {
        out.AssignLong(record.position);
    } else if (IsWord(keyword, "MESSAGE1")) {
        out = record.message;
    } else if (IsWord(keyword, "MESSAGE2")) {
        out = record.detail;
    }
}

// ---- Logging and debug output.

bool TEngineRequestContext::IsDebugOn() {
    if (!debugModeStamp_ || !serverState_.DebugModeHolds(*debugModeStamp_)) {
        // Kept after the look-up, which may work out the user key and so let go of what the keys held.
        DebugModeStamp stamp;
        debugMode_ = serverState_.GetDebugMode(this, stamp);
        debugModeStamp_ = stamp;
    }
    const int32_t mode = debugMode_;
    // A positive mode turns debugging on and a negative one turns it off, whatever the document
    // says. Zero leaves the choice to the current document, and without a document debugging is
    // off.
    if (mode != 0) return mode > 0;
    const TQueryDocument* document = GetCurrentDocument();
    return document != nullptr && document->IsDebugEnabled();
}

int32_t TEngineRequestContext::GetLogLevel() {
    return IsDebugOn() ? 3 : serverState_.GetLoggingLevel();
}

bool TEngineRequestContext::IsLogToResults() {
    CText value;
    ReadConfiguration("logToResults", value);
    return IsWord(value, "true");
}

// Chooses the two destinations separately. Debug mode feeds both; otherwise a logging level above
// 1 writes to the log, and logToResults adds a row to the debug output.
void TEngineRequestContext::WriteLog(const char* message) {
    if (message == nullptr || *message == '\0') return;
    const bool debug = IsDebugOn();
    // The buffer holds one line: a line not written at level 1 must not reach the log with a later one.
    logLine_.Clear();
    serverState_.FormatLogLine(logLine_, message, CText(), this);
    if (debug || serverState_.GetLoggingLevel() > 1) serverState_.WriteLogLine(logLine_);
    if (debug || IsLogToResults()) AppendDebugRow(message);
}

void TEngineRequestContext::AppendDebugRow(const char* message) {
    CText text(message);
    // Encoding comes first, so markup in a message shows as text. The tags and "&nbsp;" added
    // below would be encoded themselves if this came later.
    TEncodeDecode(&text).Encode(EncodingHtml);
    // When memory is low, the rows gathered so far are given up and a built-in text takes the
    // place of this message. Short output is kept, as freeing it would gain little.
    if (debugOutput_.GetCharacterCount() > kDebugOutputKeptWhileLow && serverState_.IsMemoryLow()) {
        debugOutput_.Free();
        LoadBuiltInString(kStringGroupServerPages, 2, text);
    }
    debugOutput_ += "<tr>";
    const int32_t close = text.Find("]", 0, true);
    // Splits a leading bracketed part into a bold cell of its own: "[Error] 12 disk full" gives
    // "[Error]" and " 12 disk full". A message without one fills a single cell.
    if (Chars(text)[0] == '[' && close > 0) {
        CText prefix(text);
        prefix.SubString(0, static_cast<uint32_t>(close) + 1);
        prefix.ReplaceAll(" ", "&nbsp;", true);
        CText rest(text);
        rest.SubString(static_cast<uint32_t>(close) + 1, rest.GetCharacterCount());
        debugOutput_ += "<td valign=top colspan=2><b><tt>";
        debugOutput_ += prefix;
        debugOutput_ += "</tt></b></td><td valign=top><tt>";
        debugOutput_ += rest;
    } else {
        debugOutput_ += "<td colspan=2><tt>";
        debugOutput_ += text;
    }
    debugOutput_ += "</tt></td></tr>\n";
}

// ---- Configuration getters.

void TEngineRequestContext::ReadConfiguration(const char* name, CText& out) {
    serverState_.ReadVariable(*this, VariableReference::Of(name, {}), out);
}

void TEngineRequestContext::ReadFormat(const char* name, CText& out) {
    ReadConfiguration(name, out);
    // An empty format gives way to the one in the system scope, which may be empty as well.
    if (out.IsEmpty()) serverState_.GetVariableValue(nullptr, CText(name), CText("system"), out);
}

void TEngineRequestContext::GetDateFormat(CText& out) {
    ReadFormat("dateFormat", out);
}

void TEngineRequestContext::GetTimeFormat(CText& out) {
    ReadFormat("timeFormat", out);
}

void TEngineRequestContext::GetTimestampFormat(CText& out) {
    ReadFormat("timestampFormat", out);
}

// Every @IF and @CALC needs the three characters; they are looked up once and again only after a variable
// store changed (an assignment or a purge, by this request or another, may set or remove one of them).
void TEngineRequestContext::ReadNumberFormats() {
    if (NumberFormatsCurrent()) return;
    // Taken before the reads: if a store changes while they run, the stamp is already out of date
    // and the next call reads again.
    numberFormatsStamp_ = serverState_.StoresStamp();
    comparisonEvaluator_.reset();
    ReadConfiguration("decimalChar", decimalChar_);
    ReadConfiguration("thousandsChar", thousandsChar_);
    ReadConfiguration("currencyChar", currencyChar_);
}

// Builds the evaluator on first use and keeps it until the number characters are read again or
// set. The reference must not be held across such a change, because the evaluator behind it is
// destroyed.
TCalcEvaluator& TEngineRequestContext::FreshComparisonEvaluator() {
    ReadNumberFormats();
    if (comparisonEvaluator_ == nullptr)
        comparisonEvaluator_ =
            std::make_unique<TCalcEvaluator>(this, decimalChar_, currencyChar_, thousandsChar_);
    return *comparisonEvaluator_;
}

void TEngineRequestContext::GetDecimalChar(CText& out) {
    ReadNumberFormats();
    out = decimalChar_;
}

void TEngineRequestContext::GetThousandsChar(CText& out) {
    ReadNumberFormats();
    out = thousandsChar_;
}

void TEngineRequestContext::GetCurrencyChar(CText& out) {
    ReadNumberFormats();
    out = currencyChar_;
}

// Unset, the database's decimal character is the point.
void TEngineRequestContext::GetDBDecimalChar(CText& out) {
    ReadConfiguration("DBdecimalChar", out);
    if (out.IsEmpty()) out = ".";
}

// ---- State.

void TEngineRequestContext::SetTransactionOpen(bool open) {
    transactionOpen_ = open;
    if (open) {
        // The mark is set only when the server's transactions block, but closing clears it in
        // either case.
        if (serverState_.IsTransactionBlocking()) TransactionInProgress = true;
        return;
    }
    transaction_ = nullptr;
    TransactionInProgress = false;
}

TQueryDocument* TEngineRequestContext::GetCurrentDocument() const {
    const ExecutionFrame* frame = TopFrame();
    if (frame == nullptr) return nullptr;
    // The frame's second document stands in when the first is null.
    return frame->document != nullptr ? frame->document : frame->secondDocument;
}

TQuerySpecification* TEngineRequestContext::GetCurrentSpecification() {
    const ExecutionFrame* frame = TopFrame();
    return frame != nullptr ? frame->currentAction : nullptr;
}

void TEngineRequestContext::GetAppFileName(CText& out) const {
    out = TopFrame() != nullptr ? TopFrame()->fileName : CText();
}

void TEngineRequestContext::GetAppFilePath(CText& out) const {
    out = TopFrame() != nullptr ? TopFrame()->filePath : CText();
}

void TEngineRequestContext::GetCurrentActionLabel(CText& out) const {
    out.Clear();
    const ExecutionFrame* frame = TopFrame();
    if (frame == nullptr) return;
    if (frame->currentAction == nullptr)
        out = "NULL";
    else {
        CText detail;
        frame->currentAction->GetLabel(out, detail);
    }
}

void* TEngineRequestContext::GetServerInfo() {
    return serverState_.GetServiceObject();
}

TServerState* TEngineRequestContext::GetServerState() {
    return &serverState_;
}

void TEngineRequestContext::SendHttpHeader() {
    // The header goes out once per request; later calls do nothing.
    if (headerSent_) return;
    CText header;
    ReadConfiguration("httpHeader", header);
    // Tags are expanded only in a header from the system configuration. A value the request set is
    // sent as it stands, so tags in it do not run.
    if (IsConfiguredMarkup("httpHeader", header)) ExpandMetaTags(header, -1, 0, kHeaderValueEncoding, 1, 0);
    WriteToClient(Chars(header), header.GetCharacterCount());
    headerSent_ = true;
}

// True when the value holds an '@', the look-up ends in the system scope and the request did not
// set the value itself. The look-up is made for the scope it reports, not for the value, which the
// caller already has.
bool TEngineRequestContext::IsConfiguredMarkup(const char* name, const CText& value) {
    // Without an '@' there is no tag and no "@@" reference to expand.
    if (ViewOf(value).find('@') == std::string_view::npos) return false;
    CText lookedUp(name), scope;
    VariableStore* store = nullptr;
    serverState_.LookupVariable(this, lookedUp, scope, nullptr, &store);
    return IsWord(scope, "system") && !serverState_.IsSetByRequest(name, ViewOf(value));
}

void TEngineRequestContext::BeginBlockingCall() {
    blocking_ = true;
    BlockingCallStarted();
}

// Returns true when no blocking call was open, and false when this call ended one. A second call
// in a row therefore does not run BlockingCallEnded again.
bool TEngineRequestContext::EndBlockingCall() {
    if (!blocking_) return true;
    blocking_ = false;
    BlockingCallEnded();
    return false;
}

void TEngineRequestContext::RecordAssignment(const CText& key, const CText& value) {
    // A later assignment to the same key replaces the earlier value.
    assigned_[TextString(key)] = TextString(value);
}
