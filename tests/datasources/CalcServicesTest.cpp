#include "datasources/calc/CalcServices.h"

#include <gtest/gtest.h>

#include "foundation/Text.h"
#include "model/runtime/CalcEvaluatorInterface.h"

namespace {

// The model reaches CALC only through the installed services: evaluators they make and the comparison they
// offer must behave as the evaluator itself does.
TEST(CalcServicesTest, EvaluatorsComparisonAndMarkingReachTheCalcEngine) {
    TCalcServices services;
    SetCalcServices(&services);
    ASSERT_EQ(GetCalcServices(), &services);

    std::unique_ptr<ICalcEvaluator> evaluator = GetCalcServices()->CreateCalcEvaluator(nullptr, ",", "", ".");
    CText expression("1.000,5 + 2");
    EXPECT_EQ(evaluator->Evaluate(expression), 0);
    EXPECT_STREQ(expression.GetText(), "1002,5");

    ICalcServices* installed = GetCalcServices();
    EXPECT_EQ(installed->CompareValues("10", false, "9", false), 1);  // numbers compare as numbers
    EXPECT_EQ(installed->CompareValues("abc", false, "ABD", false), -1);
    EXPECT_EQ(installed->CompareValues("Smith", false, "smi*", true), 0);
    EXPECT_EQ(installed->CompareValues("Smith", false, "smi*", false), 1) << "a star nobody wrote is a star";

    CText marked("'a b' = 'a b'");
    GetCalcServices()->MarkCalcOperands(marked);
    CText result(marked);
    EXPECT_EQ(evaluator->Evaluate(result), 0);
    EXPECT_STREQ(result.GetText(), "1");
    SetCalcServices(nullptr);
}

}  // namespace
