// Reloading a grid of 100,000 six-cell rows (the size of a large result set) beside a table view over a
// standard item model holding the same texts. Each run reports the heap the filled view holds.

#include "bench/controls/BenchGrid.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kRows = 100000;
constexpr int kCells = 6;

TextRow* NumberedRow(int index) {
    auto* row = new TextRow;
    for (int cell = 0; cell < kCells; ++cell)
        row->texts << QStringLiteral("row %1 cell %2").arg(index).arg(cell);
    return row;
}

// Built on the first call and shared by both benchmarks. Each calls this before its first heap
// reading, so making the rows counts in neither figure. The row objects are not deleted, and stay
// valid for the whole process.
const RowObjectList& Rows() {
    static const RowObjectList rows = [] {
        RowObjectList list;
        for (int index = 0; index < kRows; ++index) list << NumberedRow(index);
        return list;
    }();
    return rows;
}

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_GridReloadRows(benchmark::State& state) {
    RowObjectList rows = Rows();
    TextGrid grid;
    grid.InsertColumns(QList<uint32_t>(kCells, 0), QList<int>(kCells, 80));
    // The grid is given the address of this local list, which is declared before the grid and so
    // outlives it.
    grid.rowList = &rows;
    grid.resize(600, 400);
    size_t held = 0;
    for (auto _ : state) {
        // Emptied before the first reading, so that a later pass is not measured against a grid
        // still filled by the last one. The clearing is part of the time measured.
        grid.clear();
        const size_t before = HeapInUse();
        grid.ReloadRows();
        held = HeapInUse() - before;
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["heap_MB"] = double(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GridReloadRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableViewStandardModel(benchmark::State& state) {
    const RowObjectList& rows = Rows();
    size_t held = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        QStandardItemModel model(0, kCells);
        for (const CRowObject* object : rows) {
            QList<QStandardItem*> items;
            // QString shares its characters between copies, so the items add their own objects to
            // the heap figure but no second copy of the texts.
            for (const QString& text : static_cast<const TextRow*>(object)->texts)
                items << new QStandardItem(text);
            model.appendRow(items);
        }
        QTableView view;
        view.setModel(&model);
        view.resize(600, 400);
        // Read while the model and the view are both alive. They are destroyed at the end of each
        // pass, the view first, and that too is timed.
        held = HeapInUse() - before;
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["heap_MB"] = double(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_TableViewStandardModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
