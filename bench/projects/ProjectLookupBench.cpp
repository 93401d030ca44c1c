// Replace All in the project looks up each of the project's files as its turn comes: N lookups over a
// project of N files. The Project pane's lookup beside the peer, a walk through the pane's items for each
// path, as the pane looked a path up before it kept its items by path. 1,000, 4,000 and 16,000 files: the
// pane's time per lookup stays flat while the walk's grows with the project.

#include "ProjectFileHeader.h"
#include "bench/BenchClock.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

namespace {

QByteArray FlatProject(int files) {
    QByteArray bytes = ProjectFileHeader();
    for (int number = 0; number < files; ++number)
        bytes += "#Begin Source File\r\nSOURCE=:page" + QByteArray::number(number) +
                 ".htm\r\n#End Source File\r\n";
    return bytes + '\0';
}

// The peer: the item of the path found by going through the items in order.
const CProjectItem* WalkedLookup(const CProjectView& view, const QString& path) {
    for (const auto& item : view.Items())
        if (item->path == path) return item.get();
    return nullptr;
}

void BM_LookUpEveryProjectFile(benchmark::State& state) {
    static const bool registered = (RegisterProjectResources(), true);
    (void)registered;
    SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
    const int files = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("flat.vep"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(FlatProject(files)) < 0) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    file.close();
    CProjectView view;
    if (!view.OpenProjectFile(path) || view.GetSearchableFileItems().size() != size_t(files)) {
        state.SkipWithError("the project did not open whole");
        return;
    }
    const std::vector<ProjectFileItem> listed = view.GetSearchableFileItems();
    QStringList paths;
    for (const ProjectFileItem& item : listed)
        paths << QFile::decodeName(QByteArray::fromStdString(item.path));
    double pane = 0;
    double peer = 0;
    bool peerFirst = true;
    for (auto _ : state) {
        const auto walk = [&] {
            peer += Seconds([&] {
                for (const QString& wanted : paths) benchmark::DoNotOptimize(WalkedLookup(view, wanted));
            });
        };
        if (peerFirst) walk();
        pane += Seconds([&] {
            for (const ProjectFileItem& item : listed)
                benchmark::DoNotOptimize(view.FindSearchableFileItem(item.path));
        });
        if (!peerFirst) walk();
        peerFirst = !peerFirst;
    }
    const double lookups = double(state.iterations()) * files;
    state.counters["files"] = files;
    state.counters["pane_us"] = pane / lookups * 1e6;
    state.counters["peer_us"] = peer / lookups * 1e6;
    state.counters["ratio"] = pane / peer;
}
BENCHMARK(BM_LookUpEveryProjectFile)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
