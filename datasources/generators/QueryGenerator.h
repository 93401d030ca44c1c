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
class TSQLQueryGenerator : public TQueryGenerator {
  public:
    TSQLQueryGenerator(TRequestContext* context, TQuerySpecification* specification, TDataSource* dataSource);

    void Prepare() override;
    int16_t Execute() override;
    void GetStatementText(CText& text) override { text = statement_; }

  protected:
    // Expands the start row and the maximum rows for the request and hands them to the data source: a
    // start row that is no number above 0 becomes 1, a maximum of 2^31 or more (a negative one) is
    // emptied. False when the maximum was emptied, for the caller to store back.
    bool ApplyFetchWindow(CText startRow, CText& maximum);

    CText statement_;
};

// Splits source at a separator character: forward at its first occurrence after position 0 (none: all of
// source in first), backward at its last occurrence (none: all of source in second). The separator
// belongs to neither part.
void SplitAtChar(const CText& source, CText& first, CText& second, char separator, bool forward);
