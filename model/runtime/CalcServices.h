#pragma once

#include <cstdint>
#include <memory>

#include "model/runtime/CalcEvaluatorInterface.h"

class CText;
class TRequestContext;

// What the model needs of the CALC expression language (conditions, jump nodes, array row comparison),
// which lives in a layer above it. The program hands one implementation over at start-up with
// SetCalcServices; tests hand over their own.
class ICalcServices {
  public:
    virtual ~ICalcServices() = default;

    // A CALC evaluator for context (may be null) with the request's decimal, currency and thousands
    // characters (empty texts keep the evaluator's defaults).
    virtual std::unique_ptr<ICalcEvaluator> CreateCalcEvaluator(TRequestContext* context,
                                                                const CText& decimalChar,
                                                                const CText& currencyChar,
                                                                const CText& thousandsChar) = 0;
    // -1, 0 or 1: the two texts compared as numbers when both read completely as numbers, else as texts. A
    // text's trailing "*" stands for any rest only where its flag says the page wrote it: a visitor's star
    // is a star.
    virtual int32_t CompareValues(const CText& a, bool aWildcard, const CText& b, bool bWildcard) = 0;
    // Wraps every meta tag, "@@" variable and quoted string of a condition in 0x01 marker bytes, so that
    // each substituted value stays one operand after expansion.
    virtual void MarkCalcOperands(CText& expression) = 0;
};

// The process-wide services; null until the program (or a test) hands them over.
void SetCalcServices(ICalcServices* services);
ICalcServices* GetCalcServices();
