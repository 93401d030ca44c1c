#pragma once

#include <cstdint>

#include "model/runtime/ErrorRecord.h"

class CText;
class IDataSource;
class TEngineRequestContext;
class TQuerySpecification;
class TServerState;

// Fills record from the error catalogue's row of number: its class, its message and its hint. A number the
// catalogue lacks gives class 0 and the texts "Unknown error" and "Error text missing".
void FillErrorRecord(int32_t number, TErrorRecord& record);
// The text, cut to 255 characters, into a message field of a record; null gives the empty text.
void CopyErrorText(char (&field)[256], const char* text);

// The status of an action that ran nothing because its request had been stopped (the data sources'
// general failure); the stop itself is already on the request's error list.
inline constexpr int16_t kRequestStoppedStatus = -101;

// The htmlEncode of script source: the output of every tag in it becomes the characters of a JavaScript
// string, after any other encoding the tag names (NONE and SQL included); so no value ends a literal.
inline constexpr uint8_t kScriptSourceEncoding = 3;

// The htmlEncode of a CALC expression or condition whose operands are marked: the output of every tag in it
// is escaped as a value after any other encoding the tag names, so that it stays the operand it stands in.
inline constexpr uint8_t kCalcExpressionEncoding = 5;

// The sqlEncode of SQL text sent to a server that reads a backslash in a literal as an escape: backslashes
// are doubled beside the quotes, so no value ends the literal early.
inline constexpr uint8_t kSqlEscapingBackslashes = 2;

// The server's request context as the model and the data sources see it: the request whose action tree is
// being run. The editor never makes one and passes null wherever a context is asked for; the server's engine
// implements the engine's operations and leaves the host's operations to the web server that embeds it.
class TRequestContext {
  public:
    virtual ~TRequestContext() = default;

    // Replaces the meta tags of text, in place, by their handlers' output. Tags starting at or after
    // endPosition stay (-1: the whole text). rowPrepass is handed to every handler (set while a row block
    // expands its body once before the rows); htmlEncode HTML-encodes the output of tags that name no
    // encoding (kScriptSourceEncoding: see there); bodyText is 1 for body text (array values render) and 0
    // for attribute values (array values stay references); sqlEncode doubles the single quotes of the output
    // of tags that name no encoding.
    virtual void ExpandMetaTags(CText& text, int32_t endPosition, uint8_t rowPrepass, uint8_t htmlEncode,
                                int32_t bodyText, uint8_t sqlEncode) = 0;

    // Adds an error with the catalogue text of number, and message as its second text when given.
    virtual void ReportError(int32_t number, const char* message) = 0;
    // Appends a filled record to the request's error list.
    virtual void AddError(const TErrorRecord& record) = 0;
    virtual void ClearErrors() = 0;

    virtual void WriteLog(const char* line) = 0;
    virtual int32_t GetLogLevel() = 0;

    // The request's settings, copied into text (empty when unset).
    virtual void GetDecimalChar(CText& text) = 0;
    virtual void GetCurrencyChar(CText& text) = 0;
    virtual void GetThousandsChar(CText& text) = 0;
    virtual void GetDBDecimalChar(CText& text) = 0;
    virtual void GetDateFormat(CText& text) = 0;
    virtual void GetTimeFormat(CText& text) = 0;
    virtual void GetTimestampFormat(CText& text) = 0;

    // Host: true when the host reads the request's application and include files itself.
    virtual bool HasFileReader() = 0;
    // Host: the bytes of the file of path as the host reads it. On true, image and length describe a block
    // from the C allocator that now belongs to the caller.
    virtual bool ReadFileData(const CText& path, uint8_t*& image, int32_t& length) = 0;

    // Host: called once for each action read into a document.
    virtual void OnActionRead(int32_t value) = 0;

    // Runs a JavaScript text; script is replaced by the result text.
    virtual void RunScript(CText& script, const CText& scope, bool block) = 0;

    virtual TServerState* GetServerState() = 0;

    // The action being executed, or null.
    virtual TQuerySpecification* GetCurrentSpecification() = 0;
    virtual void SetCurrentSql(const CText& sql) = 0;
    virtual void SetStartRow(const CText& row) = 0;
    // True when the request resolves search columns by their bare names: untitled column expressions
    // then lose their qualifiers in the result's title row.
    virtual bool HasSearchColumnResolver() = 0;

    // The data source whose transaction the request has open, null when none.
    virtual IDataSource* GetTransaction() = 0;
    // Marks the request as in or out of a transaction; false also forgets the transaction's data source.
    virtual void SetTransactionOpen(bool open) = 0;

    virtual void SetAffectedRows(int32_t rows) = 0;

    // True once the request has been stopped (the host asked it to, or it passed a bound of its work): no
    // further action runs, and long work inside an action ends at its next step.
    virtual bool IsStopped() { return false; }

    // The server engine's own context behind this one; null for a context of another kind.
    virtual TEngineRequestContext* GetEngineContext() { return nullptr; }

    // Host operations around a statement's start and completion, while polling (also the hook called after
    // every row or iteration of a loop block), between connect attempts, around a mail dialogue and around
    // long file transfers.
    virtual void BeforeExecution() = 0;
    virtual void AfterExecution() = 0;
    virtual void Yield(int32_t value) = 0;
    virtual void Pause(int32_t value) = 0;
    virtual void BeforeWait() = 0;
    virtual void AfterWait() = 0;
    virtual void BeginLongTransfer() = 0;
    virtual void EndLongTransfer() = 0;
};

// Whether the request of context (null: none) has been stopped.
inline bool RequestStopped(TRequestContext* context) {
    return context != nullptr && context->IsStopped();
}
