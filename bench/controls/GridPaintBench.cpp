// Laying out and painting a grid row whose cell holds a long text (an Assign value of N characters), as when
// its editor opens, beside the bare QFontMetrics::elidedText of the same text to the same width. The cell
// shows the start of the text: the paint should cost what the visible part costs, not grow with the text.

#include "bench/BenchClock.h"
#include "bench/controls/BenchGrid.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>

namespace {

constexpr int kColumnWidth = 160;

// Words and blanks, as an Assign value of generated text holds them.
QString LongValue(int characters) {
    static const QString words = QStringLiteral("value <@ARG name> of the order, price and stock; ");
    QString text;
    text.reserve(characters);
    while (text.size() < characters) text += words;
    text.truncate(characters);
    return text;
}

void BM_GridPaintByCellLength(benchmark::State& state) {
    TextRow row;
    const QString value = LongValue(int(state.range(0)));
    row.texts = {QStringLiteral("name"), value};
    RowObjectList rows{&row};
    TextGrid grid;
    grid.InsertColumns(QList<uint32_t>(2, 0), QList<int>(2, kColumnWidth));
    grid.rowList = &rows;
    grid.resize(2 * kColumnWidth + 40, 120);
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics metrics(grid.font());
    // What is made once per process (the font's glyph caches) is not measured.
    grid.ReloadRows();
    grid.render(&image);
    double paint = 0, peer = 0, longest = 0;
    for (auto _ : state) {
        // The rows made again and laid out, as when the editor opens, then painted.
        const double once = Seconds([&] {
            grid.ReloadRows();
            grid.render(&image);
        });
        peer += Seconds(
            [&] { benchmark::DoNotOptimize(metrics.elidedText(value, Qt::ElideRight, kColumnWidth)); });
        paint += once;
        longest = std::max(longest, once);
    }
    const double runs = double(state.iterations());
    state.counters["paint_ms"] = paint / runs * 1e3;
    state.counters["longest_ms"] = longest * 1e3;
    state.counters["peer_ms"] = peer / runs * 1e3;
    state.counters["ratio"] = paint / peer;
    grid.rowList = nullptr;
}
BENCHMARK(BM_GridPaintByCellLength)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
