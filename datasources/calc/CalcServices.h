#pragma once

#include "model/runtime/CalcServices.h"

// The CALC side of the run-time that the model calls (conditions, array row comparison, operand marking),
// served by TCalcEvaluator. The program hands one to SetCalcServices at start-up.
class TCalcServices : public ICalcServices {
  public:
    TCalcServices();
    ~TCalcServices() override;

    std::unique_ptr<ICalcEvaluator> CreateCalcEvaluator(TRequestContext* context, const CText& decimalChar,
                                                        const CText& currencyChar,
                                                        const CText& thousandsChar) override;
    int32_t CompareValues(const CText& a, bool aWildcard, const CText& b, bool bWildcard) override;
    void MarkCalcOperands(CText& expression) override;

  private:
    // Comparison needs no context and only the default number characters.
    std::unique_ptr<class TCalcEvaluator> comparer_;
};
