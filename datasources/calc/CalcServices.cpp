/*
 * Serves the model's calculation calls by forwarding them to evaluators. One long-lived evaluator,
 * built without a context, handles comparisons, while each caller that needs to calculate gets a
 * new one that it owns.
 */
#include "datasources/calc/CalcServices.h"

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/TextView.h"
#include "foundation/Text.h"

TCalcServices::TCalcServices() : comparer_(std::make_unique<TCalcEvaluator>(nullptr, ".", "", "")) {}

TCalcServices::~TCalcServices() = default;

std::unique_ptr<ICalcEvaluator> TCalcServices::CreateCalcEvaluator(TRequestContext* context,
                                                                   const CText& decimalChar,
                                                                   const CText& currencyChar,
                                                                   const CText& thousandsChar) {
    return std::make_unique<TCalcEvaluator>(context, decimalChar, currencyChar, thousandsChar);
}

int32_t TCalcServices::CompareValues(const CText& a, bool aWildcard, const CText& b, bool bWildcard) {
    return comparer_->CompareValues(ViewOf(a), nullptr, aWildcard, ViewOf(b), nullptr, bWildcard);
}

// The leading :: in the body picks the free function; without it the name would resolve to this
// method, which would call itself without end.
void TCalcServices::MarkCalcOperands(CText& expression) {
    ::MarkCalcOperands(expression);
}
