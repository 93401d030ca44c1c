#pragma once

#include <cstdint>

class CText;

// A CALC expression evaluator prepared for one request context (which may be null).
class ICalcEvaluator {
  public:
    virtual ~ICalcEvaluator() = default;

    // Evaluates expression in place: 0 with the result left in expression; on failure a non-zero error
    // index with "0" left in expression.
    virtual int32_t Evaluate(CText& expression) = 0;
};
