// Field names of a New Record form whose columns all share one name (each after the first becomes
// name_1, name_2, ...), at 1x, 4x and 16x the columns. Beside each run, the same names built by numbering
// alone, without making them unique: "growth" is the time per column against the 1x run (1.0 when naming is
// linear), "vs_numbering" the naming's time against numbering's in the same run.

#include "builders/BuilderActions.h"
#include "builders/FormInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int64_t kFewestColumns = 2000;

CFormInfo RepeatedColumns(int64_t count) {
    CFormInfo form(nullptr);
    for (int64_t i = 0; i < count; ++i) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->SetColumnName(QStringLiteral("name"));
        form.columns.push_back(std::move(column));
    }
    return form;
}

// The peer: every column's name numbered, with no look-up.
QStringList NumberedNames(const CFormInfo& form) {
    QStringList names;
    names.reserve(qsizetype(form.columns.size()));
    int number = 0;
    for (const auto& column : form.columns)
        names.append(HTMLNameOf(column->GetColumnName()) + QLatin1Char('_') + QString::number(++number));
    return names;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FieldNamesOfRepeatedColumns(benchmark::State& state) {
    const int64_t columns = state.range(0);
    const CFormInfo form = RepeatedColumns(columns);
    double naming = 0;
    double numbering = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.FieldNames());
        const double seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
        naming += seconds;
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(NumberedNames(form));
        numbering += SecondsSince(start);
    }
    const double perColumn = naming / double(state.iterations()) / double(columns);
    // The 1x run comes first and sets the scale for the others.
    static double fewestPerColumn = 0;
    if (columns == kFewestColumns) fewestPerColumn = perColumn;
    state.counters["ns_per_column"] = perColumn * 1e9;
    state.counters["growth"] = fewestPerColumn > 0 ? perColumn / fewestPerColumn : 0;
    state.counters["vs_numbering"] = naming / numbering;
    state.SetComplexityN(columns);
}
BENCHMARK(BM_FieldNamesOfRepeatedColumns)
    ->Arg(kFewestColumns)
    ->Arg(4 * kFewestColumns)
    ->Arg(16 * kFewestColumns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
