#pragma once
// The engine's request context: one browser request as the tag handlers, the action executors and the
// data sources see it. The host web server creates one per request, fills its arguments, request values,
// keys and named numbers, runs the request and destroys it; the host operations are its own.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ParsedAssignments.h"
#include "engine/ScopeResolutions.h"
#include "engine/ScriptHeaderNames.h"
#include "engine/VariableSlots.h"
#include "foundation/FixedText.h"
#include "foundation/Text.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/VariableServices.h"

class CPattern;
class CTagIterator;
class TDataSource;
class TEngineServerState;
class ParsedText;
class TCalcEvaluator;
enum class ConditionTest : uint8_t;
struct PlainOperandRead;
struct ParsedOperand;
struct ParsedCalculations;
class TQueryDocument;
class TSearchSpecification;

inline constexpr int32_t kRequestValueCount = 22;
// Nested expansions (through ENCODING=METAHTML or handlers expanding their attributes and bodies) deeper
// than this expand to nothing with an error, so a text that expands to itself cannot exhaust the stack.
inline constexpr int32_t kMaxExpansionDepth = 128;

// The work one request may do; the host may set other bounds before the request runs. Passing the work
// or output bound, or the host's stop request (asked at every loop pass and every so many tags), ends the
// page where the expansion is, with an error.
struct RequestLimits {
    uint64_t workSteps = 5'000'000;  // tags expanded and loop passes
    // Bytes of tag output, counted at every expansion level: far below a server's memory, so that a few
    // requests building their largest pages at once cannot exhaust it.
    uint64_t outputBytes = 64ull << 20;
    uint32_t includeDepth = 32;            // @INCLUDE files expanded inside one another
    uint64_t includedBytes = 64ull << 20;  // bytes of all the files @INCLUDE reads
    uint64_t arrayCells = 4'000'000;       // cells of one array made by @ARRAY
    // Cells of all the arrays the request's tags and scripts make: each array lives in the local store
    // until the request ends, so many arrays within the bound of one would add up without it.
    uint64_t requestArrayCells = 16'000'000;
    uint32_t scriptMilliseconds = 10'000;  // run time of one script, its wait for a script thread included
    // What one script's global may hold, in the script engine's heap and outside it; a local context's
    // globals, kept for its key, count towards it.
    uint64_t scriptMemoryBytes = 64ull << 20;
    uint32_t fetchMilliseconds = 30'000;  // one @URL fetch, from the connect to the last byte
    uint64_t fetchBytes = 16ull << 20;    // the body of one fetched page
};

// One open loop block (@ROWS, @FOR); @COLS moves the column of the innermost one.
struct LoopRecord {
    LoopRecord* outer = nullptr;
    std::unique_ptr<Variable> array;  // the rows walked; null for a @FOR counter
    Array* rows = nullptr;            // array as the array it is, null when it is none
    int64_t row = 0;                  // a @FOR counter may take any 64-bit value
    int32_t column = 0;
};

// The three argument lists of a request.
enum class ArgumentKind { Search, Post, Combined };

// One application file being executed. The action executors push and pop the frames.
struct ExecutionFrame {
    ExecutionFrame* outer = nullptr;
    TQueryDocument* document = nullptr;
    TQueryDocument* secondDocument = nullptr;  // used when document is null
    TQuerySpecification* currentAction = nullptr;
    CText fileName;  // full path of the application file
    CText filePath;  // its folder, a prefix of fileName
};

// ASCII case-insensitive ordering of names.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

class TEngineRequestContext : public TRequestContext, public IVariableReferences {
  public:
    explicit TEngineRequestContext(TEngineServerState& serverState);
    ~TEngineRequestContext() override;
    TEngineRequestContext(const TEngineRequestContext&) = delete;
    TEngineRequestContext& operator=(const TEngineRequestContext&) = delete;

    // ---- Host operations.
    virtual void BlockingCallStarted() = 0;
    virtual void BlockingCallEnded() = 0;
    virtual void WriteToClient(const char* bytes, uint32_t length) = 0;
    virtual bool MustStop() = 0;
    virtual void GetCgiPath(CText& out) = 0;
    virtual void GetCgiName(CText& out) = 0;
    virtual void GetCgiUrl(CText& out) = 0;
    // Turns a URL-decoded application-file path into a file path.
    virtual void MapDocumentPath(CText& path) = 0;
    // The time stamp of the file the host read last.
    virtual int32_t GetFileTime() = 0;
    // Called before an include file is read through the server state's include cache.
    virtual void BeforeIncludeRead() = 0;

    // ---- Filled by the host before the request runs.
    void SetRequestNumber(int32_t number) { requestNumber_ = number; }
    void AddSearchArgument(const CText& name, const CText& value);
    void AddPostArgument(const CText& name, const CText& value);
    // index 0 to 21 in the order of the request value names.
    void SetRequestValue(int32_t index, const CText& value);
    void SetKeys(const CText& domainKey, const CText& localKey, const CText& cookieKey);
    void SetUserKeyTemplates(const CText& userKeyTemplate, const CText& alternativeTemplate);
    void SetNamedNumber(const CText& name, int32_t value);
    void SetStartStamp(int32_t stamp) { startStamp_ = stamp; }
    int32_t GetStartStamp() const { return startStamp_; }
    void SetCurrentDataSource(TDataSource* dataSource) { currentDataSource_ = dataSource; }
    TDataSource* GetCurrentDataSource() const { return currentDataSource_; }
    void SetCurrentSearch(TSearchSpecification* search) { currentSearch_ = search; }
    TSearchSpecification* GetCurrentSearch() const { return currentSearch_; }
    void SetExecutionStack(ExecutionFrame* top) { executionStack_ = top; }
    void SetNumberFormats(const CText& decimalChar, const CText& thousandsChar, const CText& currencyChar);
    void SetTransactionRecord(IDataSource* transaction) { transaction_ = transaction; }
    void SetLimits(const RequestLimits& limits) { limits_ = limits; }
    const RequestLimits& GetLimits() const { return limits_; }
    // Tests only: expands every tag through its handler from the text as it stands, searches every variable
    // read and evaluates every condition in full, so that a test can hold the shortcuts to what this gives.
    void TakeGeneralPathsOnly() { generalPathsOnly_ = true; }
    bool TakesGeneralPathsOnly() const { return generalPathsOnly_; }

    // The pattern the request's last @REGEX compiled, with the text and syntax it was compiled from: a page
    // that matches one pattern again and again (in a loop, in every paragraph) compiles it once. Only the
    // last is kept, so that a request holds no more compiled patterns than one tag does.
    struct KeptPattern {
        std::string expression;
        int32_t syntax = 0;
        std::shared_ptr<const CPattern> pattern;
    };
    KeptPattern& LastPattern() { return lastPattern_; }

    // ---- Expansion (TRequestContext).
    void ExpandMetaTags(CText& text, int32_t endPosition, uint8_t rowPrepass, uint8_t htmlEncode,
                        int32_t bodyText, uint8_t sqlEncode) final;
    // Expands the page the request returns to the browser: only a block of the page itself (a loop with
    // PUSH) may send its part so far. Every other text (an SQL statement, a mail, a script, a header, a
    // condition) is expanded whole with ExpandMetaTags and reaches its use as one piece.
    void ExpandPage(CText& page);
    // Expands a script's source as ExpandMetaTags does, keeping for the script's run the header names its
    // own text writes.
    void ExpandScriptSource(CText& script, int32_t endPosition, uint8_t rowPrepass, int32_t bodyText,
                            uint8_t sqlEncode);
    // The parsed form of text, found once for a text expanded again and again (a loop's body); null for a
    // text without tags.
    std::shared_ptr<const ParsedText> ParsedFormOfText(const CText& text);
    // Expands text as ExpandMetaTags does, reading parsed (the form of text's bytes, null for a text without
    // tags) instead of finding it; the expansion is appended to *out, or written back into text without out.
    void ExpandParsedText(CText& text, const std::shared_ptr<const ParsedText>& parsed, uint8_t htmlEncode,
                          int32_t bodyText, uint8_t sqlEncode, CText* out);
    // Appends to out the expansion a copy of body would get from ExpandParsedText (a loop's pass), reading
    // body in place instead of a copy.
    void ExpandParsedPass(const CText& body, const std::shared_ptr<const ParsedText>& parsed,
                          uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode, CText& out);

    // Counts steps of work (one for a tag expanded, more for work that costs as much as many tags) with the
    // output it made; false once the request must stop (a bound of the limits is passed). The first refusal
    // reports its error and raises the exit flag, so the page ends there as at an @EXIT, and the expansions
    // under way give nothing more. (Inline: every tag and decision counts; the quiet count mostly answers.)
    bool CountWork(uint64_t outputBytes, uint64_t steps = 1) {
        return CountWorkQuietly(outputBytes, steps) || CountWorkAskingHost(outputBytes, steps);
    }
    // The same when counting asks nothing of the host and reaches no bound (so nothing is read or reported);
    // false, nothing counted, otherwise.
    bool CountWorkQuietly(uint64_t outputBytes, uint64_t steps = 1) {
        if (workStopped_ || workSteps_ + steps > limits_.workSteps ||
            outputBytes_ + outputBytes > limits_.outputBytes ||
            stepsSinceStopQuestion_ + steps >= kStepsPerStopQuestion)
            return false;
        workSteps_ += steps;
        stepsSinceStopQuestion_ += steps;
        outputBytes_ += outputBytes;
        return true;
    }
    // The same for a pass of a loop block, which also stops once the host says the request must stop.
    bool CountLoopPass();
    bool IsWorkStopped() const { return workStopped_; }
    // Counts the cells of a new array against the request's bound of all array cells and its work; false
    // after reporting -611 (past the cell bound) or ending the work.
    bool CountArrayCells(uint64_t cells);
    // Asks the host too; once stopped, a request stays stopped, even while the texts it expands after the
    // stop (its HTTP header, an error page) get their own allowance.
    bool IsStopped() final;
    TEngineRequestContext* GetEngineContext() final { return this; }
    // The expanded text before tag, the current tag of the innermost expansion, appended to out and
    // dropped from that expansion (a loop block sending the page so far). False, taking nothing, when that
    // expansion is not the page's own (ExpandPage) or lies inside another (a loop's pass, a branch, an
    // included file): the text the outer ones hold before it is not the page so far, and sending this part
    // ahead of it would reorder the page.
    bool TakeExpandedTextBeforeTag(const CTagIterator& tag, CText& out);

    // ---- Conditional blocks and includes.
    // Decides the conditional block (or inline @IF) whose opener is the current tag of tags, puts the
    // expansion of the chosen branch in result and widens the tag to the whole block. False, nothing
    // changed, when the block has no closer.
    bool EvaluateConditional(CTagIterator& tags, CText& result, uint8_t rowPrepass, uint8_t htmlEncode,
                             uint8_t sqlEncode);
    // 0, -2 when the file is missing or unreadable by the host, -8 when the path leads out of the site's
    // folders, or the include cache's status.
    int16_t IncludeFile(const CText& path, CText& out);
    // Counts the bytes of an included file's text and, unless literal, expands it one include deeper.
    // Past the included bytes or the include depth of the limits, the work stops and text is emptied.
    void InsertIncludedText(CText& text, bool literal, uint8_t htmlEncode, uint8_t sqlEncode);

    // ---- Errors.
    void ReportError(int32_t number, const char* message) final;
    void ReportErrorDetail(int32_t errorClass, int32_t number1, int32_t number2, const char* message1,
                           const char* message2);
    void AddError(const TErrorRecord& record) final;
    void ClearErrors() final { errors_.clear(); }
    const std::vector<TErrorRecord>& GetErrors() const { return errors_; }
    void GetErrorField(const CText& keyword, CText& out);

    // ---- Logging and debug output.
    bool IsDebugOn();
    int32_t GetLogLevel() final;
    bool IsLogToResults();
    void WriteLog(const char* message) final;
    const CText& GetDebugOutput() const { return debugOutput_; }

    // ---- Configuration getters.
    void GetDateFormat(CText& out) final;
    void GetTimeFormat(CText& out) final;
    void GetTimestampFormat(CText& out) final;
    void GetDecimalChar(CText& out) final;
    void GetThousandsChar(CText& out) final;
    void GetCurrencyChar(CText& out) final;
    void GetDBDecimalChar(CText& out) final;
    // The evaluator of the conditions' comparisons and of plain numbers, which read nothing but their texts
    // and the number characters: made once for as long as those stay. (Inline: every decision asks it.)
    TCalcEvaluator& ComparisonEvaluator() {
        return comparisonEvaluator_ != nullptr && NumberFormatsCurrent() ? *comparisonEvaluator_
                                                                         : FreshComparisonEvaluator();
    }
    // Validates and applies a system-scope assignment; may rewrite value. False refuses it.
    bool SetConfigurationValue(const CText& name, CText& value);

    // ---- State.
    bool GetNamedNumber(const CText& name, int32_t& value) const;
    int32_t GetRequestNumber() const { return requestNumber_; }
    int32_t GetCurrentColumn() const { return loopStack_ != nullptr ? loopStack_->column : 0; }
    LoopRecord*& LoopStack() { return loopStack_; }
    bool IsInLoop() const { return inLoop_; }
    void SetInLoop(bool inLoop) { inLoop_ = inLoop; }
    void SetTransactionOpen(bool open) final;
    bool IsTransactionOpen() const { return transactionOpen_; }
    IDataSource* GetTransaction() final { return transaction_; }
    TQueryDocument* GetCurrentDocument() const;
    TQuerySpecification* GetCurrentSpecification() final;
    void GetAppFileName(CText& out) const;
    void GetAppFilePath(CText& out) const;
    void GetCurrentActionLabel(CText& out) const;
    void* GetServerInfo();
    TServerState* GetServerState() final;
    TEngineServerState& GetEngineServerState() const { return serverState_; }
    // Sends the header once: the configuration's "httpHeader" as the administrator set it is markup, expanded
    // as a header value; a value assigned while a request ran, in any scope, was expanded when it was
    // assigned and goes out as it stands.
    void SendHttpHeader();
    // Whether value, read as the setting name, is the administrator's markup: found in the system scope and
    // not what a request stored there. Any other value of a setting read as markup is its text.
    bool IsConfiguredMarkup(const char* name, const CText& value);
    // Empties a header value that holds a line break (it would start a header line of its own), with a
    // warning in the log.
    void KeepOnHeaderLine(CText& value);
    // Whether the running script may set header as the HTTP header: its lines are the script's own
    // (ScriptHeaderNames). When it may not, an error record says so.
    bool AdmitsScriptHeader(std::string_view header);
    void BeginBlockingCall();
    bool EndBlockingCall();
    void SetCurrentSql(const CText& sql) final { sqlText_ = sql; }
    const CText& GetCurrentSql() const { return sqlText_; }
    // No search-column resolver is installed yet, so untitled column expressions keep their qualifiers.
    bool HasSearchColumnResolver() final { return false; }
    void SetAffectedRows(int32_t rows) final { affectedRows_ = rows; }
    int32_t GetAffectedRows() const { return affectedRows_; }
    CText& Results() { return results_; }
    bool IsOutputProtected() const { return outputProtected_; }
    // The assignments recorded for the debug listing: "scope$name" to value.
    const std::map<std::string, std::string, NoCaseLess>& GetAssignedVariables() const { return assigned_; }
    void RecordAssignment(const CText& key, const CText& value);
    void SetUserReferenceText(const CText& text) { userReference_ = text; }
    const CText& GetUserReferenceText() const { return userReference_; }
    uint8_t exitFlag = 0;
    uint8_t breakFlag = 0;
    uint8_t continueFlag = 0;
    uint8_t userReferenceCookie = 0;
    CText includeStripText;

    // ---- Arguments and request values.
    void GetPostArgument(const CText& name, CText& out);
    void GetArgument(const CText& name, CText& out);
    void GetSearchArgument(const CText& name, CText& out);
    // Every value given for the argument (ASCII case of the name ignored); empty when it was not sent.
    std::vector<CText> GetArgumentValues(ArgumentKind kind, const CText& name) const;
    // The names of the search or post arguments, once each, in ascending order ignoring ASCII case: views of
    // the request's own, which last as long as it.
    std::vector<std::string_view> GetArgumentNames(ArgumentKind kind) const;
    void GetRequestValue(const CText& name, const CText& cookieName, CText& out);
    void GetRequestValueByIndex(int32_t index, CText& out) const;
    void GetUserKey(CText& out);
    const CText& GetLocalKey() const { return localKey_; }
    const CText& GetDomainKey() const { return domainKey_; }
    const CText& GetCookieKey() const { return cookieKey_; }
    const CText& GetUserKeyTemplate() const { return userKeyTemplate_; }
    const CText& GetAlternativeUserKeyTemplate() const { return alternativeUserKeyTemplate_; }
    // The user key as GetUserKey gives it, without a copy.
    const CText& UserKey();
    // Expands a user key template, unless it is the text a request stored as the setting.
    void ExpandTemplate(const char* setting, CText& text);
    // Lets go of what was kept under the request's keys, which changed.
    void KeysChanged();
    // True when UserKey only hands the key over: it is known, or there is no template to work it out from.
    bool UserKeyKnown() const {
        return !userKey_.IsEmpty() || (userKeyTemplate_.IsEmpty() && alternativeUserKeyTemplate_.IsEmpty());
    }
    // The variables this request has read, kept while nothing they depend on changes.
    VariableSlots& VariableReads() { return variableReads_; }
    // What the scope words of this request's assignments resolved to, kept while its keys stay.
    ScopeResolutions& AssignmentScopes() { return assignmentScopes_; }

    // ---- Object references and variables.
    CText MakeObjectReference(const Variable& variable) const;
    std::unique_ptr<Variable> ResolveObjectReference(const CText& text) final;
    // No object reference is shorter: "<", a keyword of one character, " name=", " userref=" and ">".
    static constexpr uint32_t kShortestReference = 18;
    // (Inline: handlers ask it of most values they take, which are mostly too short to be one.)
    bool IsObjectReference(const CText& text) const {
        uint32_t position = 0, length = 0;
        return text.GetCharacterCount() >= kShortestReference &&
               FindMadeReference(text, position, length) != nullptr;
    }
    // How many object references the request has made; with it, whether text is as a whole one made since
    // that count (a handler's own array output, never a value that spells one).
    uint64_t ReferencesMade() const { return referencesMade_.load(std::memory_order_relaxed); }
    bool IsReferenceMadeSince(uint64_t madeBefore, const CText& text) const;
    bool ObjectReferenceToName(CText& text) const;
    std::unique_ptr<Variable> FindVariable(const CText& name, const CText& scope);
    // The variable as text for a tag that stands in a text expanded with *htmlEncode: an array with the
    // affixes of the tag or the system, its cells (or a scalar's value) encoded by the tag's ENCODING and
    // for that text (script source included), as the loop encodes a tag's output; the affixes' own tags
    // are encoded for the text too. *htmlEncode becomes kOutputEncoded: the loop adds no encoding but SQL's.
    void RenderArrayReference(CTagIterator& tag, const CText& name, const CText& scope, CText& out,
                              uint8_t* htmlEncode);
    // The same for an array at hand that no store holds.
    void RenderArray(CTagIterator& tag, const Array& array, CText& out, uint8_t* htmlEncode);
    // Cells of rows x columns (from 1) that an array would hold, shown as RenderArray shows the array,
    // with no array made.
    using CellReader = std::function<std::string_view(uint32_t row, uint32_t column)>;
    void RenderCells(CTagIterator& tag, uint32_t rows, uint32_t columns, const CellReader& cell, CText& out,
                     uint8_t* htmlEncode);
    CText MakeTemporaryName();
    void GetHiddenArrayCell(const CText& name, int32_t column, CText& out);

    // ---- Dates, start row, navigation.
    void FormatCurrentDateTime(CText& out, const CText& format, const CText& extra,
                               const CText& defaultFormat);
    void CurrentDate(CText& out, const CText& format, const CText& extra);
    void CurrentTime(CText& out, const CText& format, const CText& extra);
    void CurrentTimestamp(CText& out, const CText& format, const CText& extra);
    void SetStartRow(const CText& row) final { startRow_ = row.IsEmpty() ? CText("1") : row; }
    void GetStartRow(CText& out) const { out = startRow_; }
    // A one-button form asking for the page of the current search after (forward) or before the one shown;
    // its label tells how many rows that page holds.
    void MakeNavigationForm(CText& out, bool forward, const CText& labelFormat, const CText& argumentName,
                            const CText& searchArguments, const CText& postText, const CText& image);

    // ---- Scripts.
    // Runs script in the scope "immed" (a context of its own), or "local" or empty (the request's context,
    // kept between runs); script becomes the result. Unless keepBlocking, the run is a blocking call.
    void RunScript(CText& script, const CText& scope, bool keepBlocking) override;
    // True, after reporting -401, when the system variable "javaScriptSwitch" turns scripts off. Read again
    // only once the local store, which holds the system variables, has changed since the last read.
    bool ScriptsSwitchedOff();
    // The handle of the request's local script context, looked up once per request and local key (a
    // script engine's own record; it keeps the handle of a context it makes for the request).
    struct ScriptContextHandle {
        CText localKey;
        uint32_t handle = 0;
        bool known = false;
    };
    ScriptContextHandle& KeptScriptContextHandle() { return scriptContextHandle_; }

    // ---- Other servers.
    // Fetches url with one HTTP GET: result receives the page's body, or (false) url HTML-encoded followed
    // by an error text. A base that is not empty goes into a BASE element after the page's HEAD element;
    // agent and from replace the server's own identity when they are not empty.
    bool FetchUrl(CText& result, const CText& url, const CText& base, const CText& agent, const CText& from);

    // The column of tag, the current tag of a text being expanded, when it is a "<@COL number>" tag with no
    // other word, as its parsed form shows; 0 otherwise.
    uint32_t PlainColumnOf(const CTagIterator& tag) const;
    // The variable tag reads when it is a "<@VAR name>" tag with no other word, as its parsed form shows;
    // none otherwise.
    std::optional<VariableReference> PlainVariableOf(const CTagIterator& tag) const;
    // Reads into value what written, the value of tag (the current @ASSIGN or @SET of a text being
    // expanded), expands to without an encoding, when its parsed form keeps that value as one plain read
    // with no text after it and the read is at hand; false, value unchanged, otherwise.
    bool ReadKeptAssignedValue(const CTagIterator& tag, std::string_view written, CText& value);
    // The words of tag, the current @ASSIGN or @SET of a text being expanded, as the text's parsed form
    // keeps them; false when it keeps none.
    bool KeptAssignmentWords(const CTagIterator& tag, AssignmentWords& words) const;
    // The result of the current tag of tag, a @CALC, from the calculation read with its text's form: its
    // reads' values (each a number) put in and counted as their tags' output. False, nothing read or
    // counted, when it has none, a value is not at hand that way or is no number, or the calculation fails
    // (which the expansion of its expression reports).
    bool CalculateParsedExpression(const CTagIterator& tag, CText& result);

  private:
    struct ExpansionBuffers;

  public:
    // ---- Handlers' attribute values.
    // Three empty texts for the attribute values a handler reads, kept by the expansion depth the handler
    // runs at for the next handler there (the values' own expansions go one depth deeper), so that reading
    // them takes no fresh memory. A text that took a large value gives its memory back at the end.
    class TagValues {
      public:
        explicit TagValues(TEngineRequestContext& request);
        ~TagValues();
        TagValues(const TagValues&) = delete;
        TagValues& operator=(const TagValues&) = delete;

        CText& first;
        CText& second;
        CText& third;

      private:
        explicit TagValues(ExpansionBuffers& buffers);
    };

  private:
    struct ExpansionLevel;
    using ArgumentList = std::map<std::string, std::vector<CText>, NoCaseLess>;

    // Whether text is to be expanded at all: false for a text without tags and, with text emptied, for a
    // request whose work stopped or an expansion nested too deep.
    bool ExpansionMayStart(CText& text);
    // The checks of ExpansionMayStart that do not depend on the text: false for a request whose work
    // stopped or an expansion nested too deep.
    bool ExpansionMayGoDeeper();
    // A branch of a conditional block, from and to positions in its text.
    struct Branch {
        int32_t from = 0;
        int32_t to = 0;
    };
    // Expands text from parsed, the form of its bytes (or only the branch of it, as a text of its own); the
    // expansion goes into text, or onto *out.
    void ExpandTags(CText& text, const std::shared_ptr<const ParsedText>& parsed, uint32_t endPosition,
                    uint8_t rowPrepass, uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode,
                    CText* out = nullptr, const Branch* branch = nullptr);
    // madeReference: the output is an array reference its handler made, which a CALC expression reads as the
    // array.
    void ApplyEncoding(std::string_view encoding, CText& output, uint8_t rowPrepass, uint8_t htmlEncode,
                       int32_t bodyText, uint8_t sqlEncode, bool madeReference = false);
    void ApplyEncoding(const CText& encoding, CText& output, uint8_t rowPrepass, uint8_t htmlEncode,
                       int32_t bodyText, uint8_t sqlEncode) {
        ApplyEncoding(std::string_view(encoding.PointerAt(0), encoding.GetCharacterCount()), output,
                      rowPrepass, htmlEncode, bodyText, sqlEncode);
    }
    // The truth of the condition of an @IF, @IFEQUAL or @IFEMPTY opener making test; its values are read
    // into the depth's TagValues. Words of the opener that a decision reads are taken then. form is the
    // parsed form holding the opener's record (FormOfTag), null for an opener without one.
    bool DecideCondition(CTagIterator& opener, const ParsedText* form, ConditionTest test);
    // What @IF's handler gives for the current tag of tags, a tag of parsed, when it opens a block (no inline
    // condition) whose branches hold no tag and it has no ENCODING: the chosen branch as a range of the
    // text, or else (for the rest of an @ELSEIF chain made a block of its own) its expansion in output. The
    // tag is widened as the handler widens it. False, nothing decided, for any other tag, and for a block
    // without a closer (unclosed set), which the handler too leaves as it stands.
    bool TakeBranchInPlace(const ParsedText& parsed, CTagIterator& tags, uint8_t rowPrepass,
                           uint8_t htmlEncode, uint8_t sqlEncode, CText& output, std::string_view& value,
                           bool& unclosed);
    // The chosen branch of the conditional block whose opener is the current tag of tags, unexpanded, with
    // the tag widened to the whole block: its range of the text, or (from -1) a text of its own in branch.
    // False, nothing changed, when the block has no closer. opener is the block as the scanner's parsed form
    // keeps it (FindParsedOpener), test the opener's, form the form holding its record (FormOfTag).
    bool ChooseBranch(CTagIterator& tags, const ParsedTags::Block* opener, const ParsedText* form,
                      ConditionTest test, CText& branch, Branch& range);
    // Expands the branch of the conditional block whose opener is the current tag of tags into result:
    // in place, as a range of the text's form, when its branches hold their tags, else from a copy.
    void ExpandBranch(const CTagIterator& tags, const ParsedTags::Block* opener, const Branch& branch,
                      CText& result, uint8_t rowPrepass, uint8_t htmlEncode, uint8_t sqlEncode);
    // The parsed form, as held by the expansion under way, of the text tag reads; null when none is.
    const std::shared_ptr<const ParsedText>* HeldFormOf(const CTagIterator& tag) const;
    // Whether the values of an @IFEQUAL (or @ELSEIFEQUAL) opener are equal, read into value and second.
    bool DecideEquality(CTagIterator& opener, const ParsedText* form, CText& value, CText& second);
    // Reads operand slot of a conditional opener (its marked condition, or a value to compare or test)
    // into value and expands it, from operand (ParsedOperandOf) when the opener's text's form holds it; the
    // tags of a condition (isCondition: an @IF's or @ELSEIF's) give values escaped for it.
    void ExpandOperand(CTagIterator& opener, const ParsedOperand* operand, size_t slot, bool isCondition,
                       CText& value, int32_t bodyText);
    // The same as a range: of the parsed form for a text without tags, of the value read for a plain read
    // without text around it (a cell of the current row, or the kept value: copied into value unless
    // reading is given, which then takes its reading as a number), else of value expanded.
    // operand is the form's operand slot (ParsedOperandOf).
    std::string_view ReadOperand(CTagIterator& opener, const ParsedOperand* operand, size_t slot,
                                 CText& value, int32_t bodyText, const TCalcEvaluator::ReadValue** reading);
    // Operand slot of a conditional opener as form (FormOfTag) holds it, made in operand; null when it has
    // none.
    static const ParsedOperand* ParsedOperandOf(const CTagIterator& opener, const ParsedText* form,
                                                size_t slot, ParsedOperand& operand);
    // The form of an operand with tags: its own, or for a plain read the one of its bytes, found by copy (the
    // operand's bytes ending in a NUL, as the parser reads up to one; the operand may be a range of a page).
    std::shared_ptr<const ParsedText> FormOfOperand(const ParsedOperand& operand, const CText& copy);
    // Whether an operand's expansion would start and leave its text as it stands.
    bool OperandStaysAsRead() const;
    // Expands an operand whose form reads one value, one depth deeper as its own expansion would (in a text
    // of htmlEncode), with the tag's output put between the text around it; false, nothing done, when the
    // expansion may not start.
    bool ReadOneValueOperand(std::string_view text, const ParsedText& form, CText& value, int32_t bodyText,
                             uint8_t htmlEncode);
    // The same for an operand whose tag is a plain read of a variable the request has read already or of a
    // cell of the current row: the value put between the operand's text before and after the tag. False,
    // nothing done, when the value is not at hand that way (not kept, no row, an object reference in body
    // text, which the full read renders) or the expansion may not start.
    bool ReadPlainOperand(const PlainOperandRead& read, CText& value, int32_t bodyText, uint8_t htmlEncode);
    // The value a plain read gives: a range of the current row's cell, or of the kept read, which lasts
    // until the next variable read keeps another. False when it is not at hand that way or the expansion
    // may not start.
    // reading, when given, takes the kept read's reading as a number (VariableSlots::Slot::NumberReading);
    // it is left as it is for a cell.
    bool ReadPlainValue(const PlainOperandRead& read, int32_t bodyText, std::string_view& value,
                        const TCalcEvaluator::ReadValue** reading = nullptr);
    // The same for a read of variable, else (null) of column.
    bool ReadPlainValue(const VariableReference* variable, uint32_t column, int32_t bodyText,
                        std::string_view& value, const TCalcEvaluator::ReadValue** reading = nullptr);
    // The output of the current tag of tags, a tag of parsed: a range read in place (of a kept value, a row's
    // cell or the text), or else (inPlace false) output's text; false when the tag stays as it is. Inline in
    // the expansion loop, the only caller, as ReadPlainTag below.
    inline bool TagOutput(const ParsedText& parsed, CTagIterator& tags, uint8_t rowPrepass,
                          uint8_t htmlEncode, int32_t& bodyText, uint8_t sqlEncode, CText& output,
                          std::string_view& value, bool& inPlace);
    // The output of the current tag of tags, a tag of parsed, from its handler with the encoding the tag
    // and the text ask for; false when the tag stays as it is.
    bool HandleTag(const ParsedText& parsed, CTagIterator& tags, uint8_t rowPrepass, uint8_t htmlEncode,
                   int32_t& bodyText, uint8_t sqlEncode, CText& output);
    // The output of the current tag of tags, a tag of parsed, when it is a plain read whose value is at hand
    // (as ReadPlainValue, a range lasting as long) and the text's encoding leaves it as it is: what its
    // handler would give, without its call.
    inline bool ReadPlainTag(const ParsedText& parsed, const CTagIterator& tags, uint8_t rowPrepass,
                             uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode,
                             std::string_view& value);
    // The output of a tag with a fixed output (the index FixedOutputIndexOf gives), as a range lasting as
    // long as the request.
    std::string_view FixedOutputText(int32_t index);
    // Nothing (in value) for the current tag of tags, a tag of parsed that hides a block, widened over the
    // block, while the range expanded holds it; false when the tag is left to its handler.
    bool TakeHiddenBlock(const ParsedText& parsed, CTagIterator& tags, std::string_view& value);
    // The server's text read gives (FixedTagOutput::serverText), read once a request.
    std::string_view ServerText(void (*read)(TEngineServerState&, CText&));
    // Counts a value read in place (of a kept read or a row's cell) as a tag's output. Counting that asks
    // the host or reports an error may read variables, and a read kept then may take the slot the value lies
    // in: the value is copied into copy first, without the kept reading (reading, when given, is emptied).
    // (Inline: every decision on a kept read counts it; the quiet count mostly answers.)
    bool CountValueReadInPlace(std::string_view& value, CText& copy,
                               const TCalcEvaluator::ReadValue** reading = nullptr) {
        return CountWorkQuietly(value.size()) || CountValueCopied(value, copy, reading);
    }
    // CountValueReadInPlace when the quiet count declines.
    bool CountValueCopied(std::string_view& value, CText& copy, const TCalcEvaluator::ReadValue** reading);
    // The operand's text with tagValue in place of its tag, as the tag's expansion in a text of htmlEncode
    // (0 or kCalcExpressionEncoding) gives it (without the text after the tag when the work stopped there).
    static void PutPlainValueInPlace(const PlainOperandRead& read, std::string_view tagValue, bool goOn,
                                     uint8_t htmlEncode, CText& value);
    // The condition of opener decided on the comparison read with its text's form, the value of its plain
    // read (if any) compared in place; the condition is built in the depth's first value buffer when the
    // comparison leaves it to the full evaluation. False, nothing read, when the opener has no such
    // comparison or its value is not at hand that way.
    bool DecideParsedComparison(CTagIterator& opener, const ParsedText* form, bool& holds);
    // The condition of opener decided on the arithmetic comparison read with its text's form, its plain
    // reads' values put in as numbers. False, nothing counted, when the opener has none or a value is no
    // number (the condition is then built and evaluated in full).
    bool DecideParsedArithmetic(const CTagIterator& opener, const ParsedText* form, bool& holds);
    // The numbers of readCount plain reads of calculations from step firstRead on (a calculation's, read with
    // its text), and the bytes of their values; false when a value is no number as a whole.
    bool ReadCalculationValues(const ParsedCalculations& calculations, size_t firstRead, size_t readCount,
                               const TCalcEvaluator& evaluator, double* values, uint64_t& valueBytes);
    // The parsed form of the text being expanded that tag reads, if any.
    const ParsedText* ParsedFormOf(const CTagIterator& tag) const;
    // The same when form, the form of a text being expanded, may be it: the expansions under way are
    // searched only for a tag of another text.
    const ParsedText* FormOfTag(const CTagIterator& tag, const ParsedText* form) const;
    // Whether an expanded condition holds, read with the request's number characters.
    bool DecideExpandedCondition(const CText& value);
    void ReadConfiguration(const char* name, CText& out);
    // What the renderings show: a scalar's value, or cells between the tag's affixes.
    struct Shown {
        const Scalar* scalar = nullptr;
        uint32_t rows = 0, columns = 0;
        CellReader cell = {};
    };
    // RenderArrayReference's work for what find gives once the affixes are read.
    void RenderShown(CTagIterator& tag, CText& out, uint8_t* htmlEncode, const std::function<Shown()>& find);
    // What a variable shows: a scalar's value or an array's cells; nothing for null.
    static Shown ShownOf(const Variable* variable);
    void ReadNumberFormats();
    // Whether the number characters read last are those of the stores as they are.
    bool NumberFormatsCurrent() const {
        if (numberFormatsSet_) return true;
        const VariableSlots::Stamp stamp = VariableSlots::StoresStamp(userStore_, localStore_);
        return stamp.IsCounted() && stamp == numberFormatsStamp_ && !generalPathsOnly_;
    }
    // ComparisonEvaluator once the number characters are read again (or first).
    TCalcEvaluator& FreshComparisonEvaluator();
    bool StopWork(int16_t error, const std::string& detail);
    // CountWork when the quiet count declines: it may ask the host, or reach a bound and stop the work.
    bool CountWorkAskingHost(uint64_t outputBytes, uint64_t steps);
    // Stops the work for the limit (tags and loop passes, or output bytes) that it went past.
    bool StopAtWorkLimit();
    // Asks the host whether the request must stop, and starts counting the steps to the next question.
    bool HostSaysStop();
    // Stops the work because the host said so; false.
    bool StopOnRequest();
    // The request's format, or the system's when the request has none.
    void ReadFormat(const char* name, CText& out);
    const ExecutionFrame* TopFrame() const { return executionStack_; }
    void AppendDebugRow(const char* message);
    static bool FindArgument(const ArgumentList& list, const CText& name, CText& out);
    void AddArgument(ArgumentList& list, const CText& name, const CText& value);

    TEngineServerState& serverState_;
    const VariableStore& userStore_;  // the server's, whose changes the number characters are read under
    const VariableStore& localStore_;
    int32_t requestNumber_ = 0;
    CText results_;
    bool headerSent_ = false;
    int32_t affectedRows_ = -1;
    bool inLoop_ = false;
    bool numberFormatsSet_ = false;            // by the host, for the whole request
    VariableSlots::Stamp numberFormatsStamp_;  // of the stores they were read from
    CText decimalChar_, thousandsChar_, currencyChar_;
    std::unique_ptr<TCalcEvaluator> comparisonEvaluator_;  // with the number characters above
    LoopRecord* loopStack_ = nullptr;
    std::map<std::string, int32_t, NoCaseLess> namedNumbers_;
    int32_t startStamp_ = 0;
    ArgumentList searchArguments_, postArguments_, arguments_;
    std::array<CText, kRequestValueCount> requestValues_;
    CText domainKey_, localKey_, cookieKey_;
    CText userKeyTemplate_, alternativeUserKeyTemplate_, userKey_;
    int32_t userKeyDepth_ = 0;
    bool userKeyRecursionReported_ = false;
    CText userReference_;
    TDataSource* currentDataSource_ = nullptr;
    TSearchSpecification* currentSearch_ = nullptr;
    CText logLine_;
    CText debugOutput_;
    bool blocking_ = false;
    CText startRow_{"1"};
    bool transactionOpen_ = false;
    IDataSource* transaction_ = nullptr;
    std::vector<TErrorRecord> errors_;
    ExecutionFrame* executionStack_ = nullptr;
    uint32_t temporaryNameCounter_ = 0;
    bool outputProtected_ = false;
    // The last script source expanded, with the header names its own text writes (before any value was put
    // in it), for the run of that script; and the names of the script that runs.
    struct ExpandedScript {
        std::string text;
        ScriptHeaderNames headerNames;
    };
    std::optional<ExpandedScript> expandedScript_;
    const ScriptHeaderNames* runningScriptHeaderNames_ = nullptr;
    ScriptContextHandle scriptContextHandle_;
    // The javaScriptSwitch as last read, and the local store's change count then (0: never read).
    bool scriptsSwitchedOff_ = false;
    uint64_t scriptSwitchReadAt_ = 0;
    bool expandingScriptSource_ = false;
    CText sqlText_;
    std::map<std::string, std::string, NoCaseLess> assigned_;
    // The object references this request made, by their text.
    struct MadeReference {
        std::string name;
        std::string userReference;
    };
    const MadeReference* FindMadeReference(const CText& text, uint32_t& position, uint32_t& length) const;
    mutable std::mutex referencesMutex_;
    mutable std::unordered_map<std::string, MadeReference> madeReferences_;
    mutable size_t longestReference_ = 0;
    mutable std::atomic<uint64_t> referencesMade_ = 0;
    int32_t expansionDepth_ = 0;
    ExpansionLevel* innermostExpansion_ = nullptr;
    // While ExpandPage runs: the outermost expansion is the page's.
    bool expandingPage_ = false;
    // The buffers of the work at each expansion depth, kept for the next work there: the text being
    // expanded at the depth (from 1), its scanner and the attribute values its handlers read.
    struct ExpansionBuffers {
        CText output;                      // a tag's
        CText expanded;                    // the text being built
        CText values[3];                   // a handler's attribute values (TagValues)
        std::optional<CTagIterator> tags;  // the scanner of the text being expanded
        // The largest buffer a depth keeps for its next work.
        static constexpr uint32_t kKeptBytes = 4096;
        // Empties a buffer for its next use; one that took a large text gives its memory back. (Inline, as
        // BuffersOfDepth: every decision and handler asks them.)
        static void Release(CText& buffer) {
            if (buffer.GetCapacity() > kKeptBytes)
                buffer.Free();
            else if (!buffer.IsEmpty())
                buffer.Clear();
        }
    };
    ExpansionBuffers& BuffersOfDepth() {
        const auto depth = static_cast<size_t>(expansionDepth_);
        if (depth >= expansionBuffers_.size()) AddBuffersThrough(depth);
        return *expansionBuffers_[depth];
    }
    void AddBuffersThrough(size_t depth);
    std::vector<std::unique_ptr<ExpansionBuffers>> expansionBuffers_;  // in place as the list grows
    RequestLimits limits_;
    uint64_t workSteps_ = 0;
    // Steps of work between two questions to the host whether the request must stop: often enough that a
    // stop is honoured within a fraction of a second, seldom enough that asking costs nothing.
    static constexpr uint64_t kStepsPerStopQuestion = 1024;
    uint64_t stepsSinceStopQuestion_ = 0;
    uint64_t outputBytes_ = 0;
    uint64_t includedBytes_ = 0;
    uint64_t arrayCells_ = 0;
    uint32_t includeDepth_ = 0;
    bool workStopped_ = false;
    bool requestStopped_ = false;
    bool secondAllowance_ = false;
    bool depthReported_ = false;
    VariableSlots variableReads_;
    ScopeResolutions assignmentScopes_;
    // The server's debug mode as last read, while its stamp holds and the keys stay: every assignment asks
    // whether to record itself, and each changes the stores.
    std::optional<DebugModeStamp> debugModeStamp_;
    int32_t debugMode_ = 0;
    bool generalPathsOnly_ = false;
    KeptPattern lastPattern_;
    // The server's texts (version, platform) fixed outputs showed, each read once a request, by its reader.
    std::vector<std::pair<void (*)(TEngineServerState&, CText&), CText>> serverTexts_;
};

// The engine's context behind a context the model hands over; null for null or a context of another kind.
TEngineRequestContext* EngineContext(TRequestContext* context);
