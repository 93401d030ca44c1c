// Saving a change of the Project pane: the longest stretch of the UI thread from the save until the pane has
// heard that the project file is written, beside the same bytes written in one piece (a replacement file,
// fsync and rename) on the UI thread, as the save did before. Projects of 1,000, 4,000 and 16,000 files in
// folders of 10; the two take turns at going first.

#include "ProjectFileHeader.h"
#include "bench/BenchClock.h"
#include "bench/BesidePeer.h"
#include "bench/PrivateFolder.h"
#include "bench/RawWrite.h"
#include "bench/UiStretch.h"
#include "platform/BackgroundWork.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>

namespace {

QByteArray ProjectOfFiles(int files) {
    QByteArray bytes = ProjectFileHeader();
    for (int file = 0; file < files; ++file) {
        if (file % 10 == 0)
            bytes += "#Begin Folder \"folder " + QByteArray::number(file / 10) + "\"\r\nEXPANDED=TRUE\r\n";
        bytes += "#Begin Source File\r\nSOURCE=:pages\\page" + QByteArray::number(file) +
                 ".htm\r\n#End Source File\r\n";
        if (file % 10 == 9 || file + 1 == files) bytes += "#End Folder\r\n";
    }
    return bytes + '\0';
}

// A folder closed (a change written with the next one), then the save.
double LongestStretchOfSave(CProjectView& view) {
    QTreeWidgetItem* folder = view.Root()->child(0);
    folder->setExpanded(!folder->isExpanded());
    double longest = Seconds([&] { benchmark::DoNotOptimize(view.SaveProjectFile()); });
    return std::max(longest, LongestPassUntil([&] { return !view.IsWriting(); }));
}

void BM_LongestUiStretchOfProjectSave(benchmark::State& state) {
    static const bool registered = (RegisterProjectResources(), true);
    (void)registered;
    SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
    const int files = int(state.range(0));
    const QString path = QString::fromStdString(PrivateBenchFolder()) + QStringLiteral("/site.vep");
    const QString peerPath = QString::fromStdString(PrivateBenchFolder()) + QStringLiteral("/raw.vep");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ProjectOfFiles(files)) < 0) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    file.close();
    CProjectView view;
    if (!view.OpenProjectFile(path) || view.Items().size() != size_t(files)) {
        state.SkipWithError("the project did not open whole");
        return;
    }
    const QByteArray peerName = QFile::encodeName(peerPath);
    const auto rawWrite = [&] {
        const QByteArray bytes = view.ProjectBytes();
        return RawWriteSeconds(peerName.constData(), bytes.constData(), size_t(bytes.size()));
    };
    RunBesidePeer(
        state, [&] { return LongestStretchOfSave(view); }, rawWrite);
    CBackgroundJobs::StopAndWait(std::chrono::seconds(10));
}
BENCHMARK(BM_LongestUiStretchOfProjectSave)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
