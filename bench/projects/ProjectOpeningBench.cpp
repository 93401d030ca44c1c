// Opening a project file of nested folders into the Project pane: 400, 1,600 and 6,400 folders, each
// holding the next and one file. The fitted complexity and the time per folder show whether opening grows
// linearly (1x, 4x, 16x the folders).

#include "ProjectFileHeader.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

void EnsureProjectResources() {
    static const bool registered = (RegisterProjectResources(), true);
    (void)registered;
}

QByteArray NestedProject(int folders) {
    QByteArray bytes = ProjectFileHeader();
    for (int level = 0; level < folders; ++level)
        bytes += "#Begin Folder \"folder " + QByteArray::number(level) +
                 "\"\r\nEXPANDED=TRUE\r\n#Begin Source File\r\nSOURCE=:page" + QByteArray::number(level) +
                 ".htm\r\n#End Source File\r\n";
    for (int level = 0; level < folders; ++level) bytes += "#End Folder\r\n";
    return bytes + '\0';
}

void OpenNestedProject(benchmark::State& state) {
    EnsureProjectResources();
    SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nested.vep"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(NestedProject(int(state.range(0)))) < 0) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    file.close();
    for (auto _ : state) {
        CProjectView view;
        if (!view.OpenProjectFile(path) || view.Items().size() != size_t(state.range(0))) {
            state.SkipWithError("the project did not open whole");
            return;
        }
    }
    state.SetComplexityN(state.range(0));
    state.counters["folders"] = double(state.range(0));
    state.counters["per_folder"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(OpenNestedProject)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
