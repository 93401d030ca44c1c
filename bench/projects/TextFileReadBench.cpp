// A text file opened from the project: the longest stretch of the UI thread from the open until the file's
// bytes wait for the editor, read off the UI thread, beside the same file read in one piece on the UI thread
// as it was before. 16 and 64 MiB. Filling the editor with the bytes is not part of either.

#include "bench/BenchClock.h"
#include "bench/BesidePeer.h"
#include "bench/PrivateFolder.h"
#include "bench/UiStretch.h"
#include "editors/TextEditDocument.h"
#include "platform/BackgroundWork.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

QString WriteFile(qsizetype bytes) {
    const QString path = QString::fromStdString(PrivateBenchFolder() + "/large.htm");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    const QByteArray line = "<p>Some text of a page, line after line, as a large page holds it.</p>\r\n";
    for (qsizetype written = 0; written < bytes; written += line.size()) file.write(line);
    return path;
}

double LongestStretchOfBackgroundRead(const QString& path) {
    auto document = std::make_unique<CTextEditDocument>();
    double longest = Seconds([&] { benchmark::DoNotOptimize(document->BeginOpenDocument(path)); });
    longest = std::max(longest, LongestPassUntil([&] { return !document->IsReading(); }));
    benchmark::DoNotOptimize(document->TakeLoadedBytes().size());
    return longest;
}

void BM_LongestUiStretchOfTextFileRead(benchmark::State& state) {
    const QString path = WriteFile(state.range(0) << 20);
    if (path.isEmpty()) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const auto atOnce = [&] {
        CTextEditDocument document;
        return Seconds([&] { benchmark::DoNotOptimize(document.OnOpenDocument(path)); });
    };
    RunBesidePeer(
        state, [&] { return LongestStretchOfBackgroundRead(path); }, atOnce);
    CBackgroundJobs::StopAndWait(std::chrono::seconds(10));
}
BENCHMARK(BM_LongestUiStretchOfTextFileRead)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
