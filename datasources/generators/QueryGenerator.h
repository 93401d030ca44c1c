#pragma once
// The executors of actions: each prepares its action's work and runs it. The editor only prepares them to
// show a database action's statement; the server's engine executes them.

#include <cstdint>

#include "foundation/Text.h"
#include "model/runtime/QueryGenerator.h"

class TDataSource;
class TQuerySpecification;
class TRequestContext;

class TQueryGenerator : public IQueryGenerator {
  public:
    // context and dataSource may be null; none of the three is owned.
    TQueryGenerator(TRequestContext* context, TQuerySpecification* specification, TDataSource* dataSource);
    TQueryGenerator(const TQueryGenerator&) = delete;
    TQueryGenerator& operator=(const TQueryGenerator&) = delete;

    void Prepare() override {}
    int16_t Execute() override;
    void GetStatementText(CText& text) override;
    bool ReturnsRows() override { return returnsRows_; }
    Array* FetchResultsInto(Array* variable) override;

  protected:
    TRequestContext* context_;
    TQuerySpecification* specification_;
    TDataSource* dataSource_;
    bool returnsRows_ = true;
};

// The executors whose work is one SQL statement (or statement sequence).
// The values a statement binds on its data source, and a count waiting to run with it, are its own: they are
// dropped before it is built, after it ran, when it was refused and when it is deleted without running, so
// no other statement binds or carries them.
class TSQLQueryGenerator : public TQueryGenerator {
  public:
    TSQLQueryGenerator(TRequestContext* context, TQuerySpecification* specification, TDataSource* dataSource);
    // The data source, when given, outlives the executor.
    ~TSQLQueryGenerator() override;

    void Prepare() override;
    // Runs the statement; whatever way it ends, the values it bound are dropped.
    int16_t Execute() final;
    // Empty once the statement was refused.
    void GetStatementText(CText& text) override;

  protected:
    // Runs nothing (-101, the reason reported to the request) once the statement was refused.
    virtual int16_t Run();
    // Expands the text's meta tags for the request (nothing without one). True when the stored text held a
    // tag: what it became is the request's, even where it reads the same as the stored text.
    bool Expand(CText& text);
    // Expands the start row and the maximum rows for the request and hands them to the data source as
    // whole numbers; a blank start row is 1 and a blank maximum is no limit. A request's value that is no
    // whole number from 1 to 2^31 - 1 refuses the statement; such a value the action stores reads as the
    // default. The action's own texts are never changed: the engine shares one action between requests.
    void ApplyFetchWindow(const CText& startRow, const CText& maximum);
    // The row the fetch window starts at, read as ApplyFetchWindow reads it.
    uint32_t StartRowNumber(const CText& startRow);
    // Tells the request the row the fetch window starts at.
    void ShowStartRow(const CText& startRow);
    // Refuses, as ApplyFetchWindow does, a request's maximum that is no row count: a statement that runs a
    // count first is refused before it.
    void CheckMaximumRows(const CText& maximum);
    // Keeps the statement from running; the first reason is the one reported.
    void Refuse(const CText& reason);
    bool IsRefused() const { return !refusal_.IsEmpty(); }
    // Ends the run of the statement refused in Prepare (see Fail).
    int16_t FailRefused() { return Fail(refusal_.GetText()); }
    // Ends a run that does not reach the database as a failed statement ends: the reason reported to the
    // request and, inside a transaction opened with rollback on error, the transaction rolled back. -101.
    int16_t Fail(const char* reason);

    CText statement_;

  private:
    // The row number of an expanded fetch-window text; blank for a blank text or a stored one out of range.
    uint32_t WindowRow(CText text, uint32_t blank, const char* what);

    void DropStatementState();

    CText refusal_;
    // Prepared and not run yet: values it bound may still be on the data source.
    bool mayHoldState_ = false;
};

// Whether a stored text holds a meta tag, which makes what it expands to the request's.
bool HoldsMetaTag(const CText& text);

// Blanks around an optionally signed whole number, or nothing at all.
bool IsWholeNumberText(const CText& text);

// Splits source at a separator character: forward at its first occurrence after position 0 (none: all of
// source in first), backward at its last occurrence (none: all of source in second). The separator
// belongs to neither part.
void SplitAtChar(const CText& source, CText& first, CText& second, char separator, bool forward);
