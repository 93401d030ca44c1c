// A typical condition evaluated a million times, and a million-row result fetched into an array variable
// the way the data sources do it.

#include <benchmark/benchmark.h>

#include <string>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/variables/VariableHeapStore.h"
#include "foundation/Text.h"

namespace {

// The marked literal is split after its first \x01 because a hex escape takes in all the hex
// digits that follow: unsplit, \x0142 would be read as one character.
void EvaluateCondition(benchmark::State& state) {
    // An If condition after marking and expansion: @@count > 10 && @@name = "Smith".
    CText marked(
        "\x01"
        "42\x01 > 10 && \x01smith\x01 = \x01Smith\x01");
    TCalcEvaluator evaluator(nullptr, "", "", "");
    CText expression;
    for (auto _ : state) {
        // Assigned afresh so that each pass evaluates the same text, whatever Evaluate does to its
        // argument. The copy is timed with it.
        expression = marked;
        benchmark::DoNotOptimize(evaluator.Evaluate(expression));
    }
}
BENCHMARK(EvaluateCondition)->Iterations(1000000);

void FillArrayVariable(benchmark::State& state) {
    const uint32_t rows = 1000000;
    const uint32_t columns = 3;
    const std::string values[] = {"12345", "a text value of a typical length", "2024-05-06 07:08:09"};
    for (auto _ : state) {
        VariableHeapStore store(-1);
        std::unique_ptr<Variable> copy;
        store.DeleteVariable("result", "user");
        store.GetOrCreateArray(&copy, "result", "user", 0, 0);
        for (uint32_t j = 1; j <= columns; ++j) store.AppendColumn(copy.get());
        // Rows and columns count from 1 and values from 0, so column 3 takes values[2], the date
        // and time.
        for (uint32_t i = 1; i <= rows; ++i) {
            // Locked once for the row and again for each cell: with 3 columns that is 4 lockings a
            // row, 4,000,000 a pass, all in the time measured.
            store.mutex.Lock();
            store.AppendRow(copy.get());
            store.mutex.Unlock();
            for (uint32_t j = 1; j <= columns; ++j) {
                const std::string& value = values[j - 1];
                store.mutex.Lock();
                store.SetArrayCell(copy.get(), i, j, value.data(), static_cast<uint32_t>(value.size()));
                store.mutex.Unlock();
            }
        }
        benchmark::DoNotOptimize(copy.get());
    }
    // An item is a cell, 3,000,000 a pass. The product starts from the 64-bit iteration count, so
    // it is not worked out in 32 bits.
    state.SetItemsProcessed(state.iterations() * rows * columns);
}
BENCHMARK(FillArrayVariable)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
