// The Data Sources pane showing the catalog of 1,600 tables of 20 columns: from the expansion of the data
// source's node until every table and column is in the (shown) tree, each turn of the event loop is timed.
// The benchmark's time is the longest turn; its counters give the number of turns and the time from the
// end of the load to the last item.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "BenchCatalogs.h"
#include "browser/DataSourceView.h"
#include "model/FourCC.h"

namespace {

void BM_TreeFillLongestTurn(benchmark::State& state) {
    PrepareCatalogs();
    const QString dsn = QString::fromStdString(DsnOf(kLargestCatalog));
    double fillSeconds = 0;
    int turns = 0;
    for (auto _ : state) {
        CDataSourceView view;
        view.resize(300, 600);
        view.show();
        QTreeWidgetItem* folder = view.Folder(FourCC("odbc"));
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; node == nullptr && i < folder->childCount(); ++i)
            if (view.RecordOf(folder->child(i))->Name == dsn) node = folder->child(i);
        CDSInfo& record = *view.RecordOf(node);
        record.AskForLogin = 0;
        node->setExpanded(true);
        double longest = 0;
        std::chrono::steady_clock::time_point fillStart;
        turns = 0;
        while (view.IsLoading(record) || view.IsFilling(record)) {
            const bool loading = view.IsLoading(record);
            const auto start = std::chrono::steady_clock::now();
            QCoreApplication::processEvents();
            const auto end = std::chrono::steady_clock::now();
            if (loading && !view.IsLoading(record)) fillStart = start;
            if (!view.IsLoading(record)) ++turns;
            longest = std::max(longest, std::chrono::duration<double>(end - start).count());
        }
        fillSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
        state.SetIterationTime(longest);
    }
    state.counters["turns"] = turns;
    state.counters["fill_ms"] = 1000 * fillSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreeFillLongestTurn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
