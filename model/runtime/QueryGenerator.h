#pragma once

#include <cstdint>

class Array;
class CText;

// An action's executor: prepares the action's work and runs it. Made by a specification's CreateGenerator
// and owned by whoever asked for it.
class IQueryGenerator {
  public:
    virtual ~IQueryGenerator() = default;

    virtual void Prepare() = 0;
    virtual int16_t Execute() = 0;
    // The prepared statement (or the executor's description of its work).
    virtual void GetStatementText(CText& text) = 0;
    virtual bool ReturnsRows() = 0;
    // Fetches the results into the array variable (may be null) and returns the variable to use afterwards.
    virtual Array* FetchResultsInto(Array* variable) = 0;
};
