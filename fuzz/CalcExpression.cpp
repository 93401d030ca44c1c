// fuzz-links: datasources model foundation
// Conditions and @CALC expressions come from application files and requests: any text must mark and
// evaluate to a result or an error, and any value must format or be refused.

#include <cstdint>
#include <string>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/Formatter.h"
#include "foundation/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    CText text;
    text.Assign(input.data(), static_cast<uint32_t>(input.size()));
    MarkCalcOperands(text);
    TCalcEvaluator evaluator(nullptr, "2", ",", "$", ".");
    evaluator.Evaluate(text);
    evaluator.IsPlainNumber(CText(input.c_str()));
    evaluator.CompareValues(input, "12");

    size_t split = input.find('\n');
    std::string format = input.substr(0, split);
    std::string value = split == std::string::npos ? "" : input.substr(split + 1);
    char output[64];
    TFormatter(format.c_str(), "datetime:%Y-%m-%d").Format(output, sizeof output, value.c_str());
    TFormatter(format.c_str(), format.c_str()).Format(output, sizeof output, value.c_str());
    return 0;
}
