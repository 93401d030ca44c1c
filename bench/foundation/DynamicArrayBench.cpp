// Appending records one at a time: the record array's growth rule against std::vector's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/DynamicArray.h"

namespace {

// Four int32_t make a record of 16 bytes that can be copied as plain memory, so the largest run of
// 1,000,000 records appends 16,000,000 bytes.
struct Record {
    int32_t id;
    int32_t fields[3];
};

void BM_DynamicArrayAppend(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // Made anew in each iteration, so the time covers growth from empty and the release at the
        // end.
        CRecordArray<Record> array;
        for (int32_t i = 0; i < count; ++i) array.Add(Record{i, {i, i, i}});
        benchmark::DoNotOptimize(array.GetData());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_VectorAppend(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<Record> array;
        for (int32_t i = 0; i < count; ++i) array.push_back(Record{i, {i, i, i}});
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// The multiplier gives runs of 1,000, 10,000, 100,000 and 1,000,000 records; both benchmarks need
// the same sizes to be compared.
BENCHMARK(BM_DynamicArrayAppend)->RangeMultiplier(10)->Range(1000, 1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorAppend)->RangeMultiplier(10)->Range(1000, 1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
