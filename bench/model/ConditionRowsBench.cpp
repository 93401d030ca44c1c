// Replace All over every condition row of an If action whose condition text the rows make.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "foundation/Text.h"
#include "model/SearchEngine.h"
#include "model/specs/ConditionRows.h"
#include "model/specs/IfSpecification.h"

namespace {

// Times searches that rewrite a word in generated condition rows. Each row carries the word twice,
// once inside its left operand and once as its right, and the first row has no conjunction. The
// rows and the condition are set up once and keep their changes between passes, while each pass
// makes its own engine, finds a first match and replaces from there.
ExpressionInfoRecord Row(int number) {
    ExpressionInfoRecord row{};
    std::strcpy(row.conjunction, number == 0 ? "" : "AND");
    std::strcpy(row.left, ("<@VAR alpha" + std::to_string(number) + ">").c_str());
    std::strcpy(row.operatorCode, "iseq");
    std::strcpy(row.right, "alpha");
    return row;
}

// Each pass replaces the word the last one wrote, so every pass changes every row.
void BM_ReplaceAllConditionRows(benchmark::State& state) {
    TExpressionInfoArray rows;
    for (int i = 0; i < state.range(0); ++i) rows.Add(Row(i));
    TIfSpecification condition;
    condition.SetConditionRows(&rows);
    BuildConditionText(rows, condition.ConditionText());
    // Both words have five letters, so the text keeps its length however many passes run.
    const char* words[] = {"alpha", "omega"};
    int pass = 0;
    for (auto _ : state) {
        CSearchEngine engine(CText(words[pass % 2]), false, false);
        engine.SetReplacement(CText(words[(pass + 1) % 2]));
        ++pass;
        condition.SetSearchEngine(&engine);
        CActionMatch match;
        if (condition.FindInProperties(match, 0, 0, 0) != 0) state.SkipWithError("no match");
        int32_t replaced = 0;
        condition.ReplaceAllInProperties(match, &replaced);
        // The engine ends with this pass, so the condition must let go of it first.
        condition.ClearSearchEngine();
        // Two hits a row: 250 rows must give 500.
        if (replaced != 2 * state.range(0)) state.SkipWithError("not every row replaced");
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplaceAllConditionRows)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(8000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
