// Field names of a New Record form whose columns all share one name (each after the first becomes
// name_1, name_2, ...), at 1x, 4x and 16x the columns: the time per column stays flat when naming is linear.

#include "builders/FormInfo.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FieldNamesOfRepeatedColumns(benchmark::State& state) {
    CFormInfo form(nullptr);
    for (int64_t i = 0; i < state.range(0); ++i) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->SetColumnName(QStringLiteral("name"));
        form.columns.push_back(std::move(column));
    }
    for (auto _ : state) benchmark::DoNotOptimize(form.FieldNames());
    state.SetComplexityN(state.range(0));
    state.counters["per_column"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FieldNamesOfRepeatedColumns)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
