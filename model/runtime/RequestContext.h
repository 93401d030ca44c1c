#pragma once

#include <cstdint>

class CText;
class IDataSource;
class TQuerySpecification;
class TServerState;
struct TErrorRecord;

// The server's request context as the model and the data sources see it: the request whose action tree is
// being run. The editor never makes one and passes null wherever a context is asked for; the server's engine
// implements it.
class TRequestContext {
  public:
    virtual ~TRequestContext() = default;

    // Replaces the meta tags and variable references of text, in place, by their values. limit -1 expands
    // the whole text. handlerFlag is handed to every tag handler (the script executor and the control-flow
    // comparison pass true). defaultEncoding HTML-encodes substituted values whose tag names no encoding;
    // renderArrays false leaves an array reference for array values; sqlEncoding SQL-encodes substituted
    // values.
    virtual void ExpandMetaTags(CText& text, int32_t limit, bool handlerFlag, bool defaultEncoding,
                                bool renderArrays, bool sqlEncoding) = 0;

    // Adds an error with the catalogue text of number, and message when given, to the request's error list.
    virtual void ReportError(int32_t number, const char* message) = 0;
    // The error list itself: adds a filled record; refills a record with the catalogue entry of number;
    // empties the list.
    virtual void AddErrorRecord(const TErrorRecord& record) = 0;
    virtual void FillErrorRecord(int32_t number, TErrorRecord& record) = 0;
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

    // True when the request supplies its application files as memory images instead of paths on disk.
    virtual bool UsesFileImages() = 0;
    // The memory image of the application file of path. On true, image and length describe a block from
    // the C allocator that now belongs to the caller.
    virtual bool GetFileImage(const CText& path, uint8_t*& image, int32_t& length) = 0;

    // Called once for each action read into a document.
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
    virtual IDataSource* GetTransactionDataSource() = 0;
    // Marks the request as in or out of a transaction; false also forgets the transaction's data source.
    virtual void SetInTransaction(bool inTransaction) = 0;

    virtual void SetAffectedRows(int32_t rows) = 0;
    virtual void BeforeExecution() = 0;
    virtual void AfterExecution() = 0;
    virtual void Yield(int32_t value) = 0;
    virtual void Pause(int32_t value) = 0;
    virtual void BeforeWait() = 0;
    virtual void AfterWait() = 0;
    virtual void BeginLongTransfer() = 0;
    virtual void EndLongTransfer() = 0;
};
