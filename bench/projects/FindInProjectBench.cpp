// Find in project over a project of large text files, the match only in the last: the longest stretch of
// the UI thread from Find Next until the search has looked through every file, beside the same files read
// and searched in one piece on the UI thread (as the dialog did before it looked through them off the UI
// thread). 16 and 64 files of 1 MiB each.

#include "bench/PrivateFolder.h"
#include "editors/FindDialog.h"
#include "editors/ProjectScan.h"
#include "platform/BackgroundWork.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <string>

namespace {

constexpr qsizetype kFileBytes = 1 << 20;

double Seconds(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class BenchProjectFiles : public IProjectFiles {
  public:
    std::vector<ProjectFileItem> GetApplicationFileItems() override { return {}; }
    std::vector<ProjectFileItem> GetSearchableFileItems() override { return items; }
    std::vector<ProjectFileItem> items;
};

// Lines of text without the find text; the last file ends with it.
std::vector<ProjectScanFile> WriteFiles(int count) {
    QByteArray line = "<p>Some text of a page, line after line, without the word looked for.</p>\r\n";
    QByteArray bytes;
    while (bytes.size() < kFileBytes) bytes += line;
    std::vector<ProjectScanFile> files;
    for (int number = 0; number < count; ++number) {
        const std::string path = PrivateBenchFolder() + "/page" + std::to_string(number) + ".htm";
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        if (number + 1 == count) file.write("needle");
        files.push_back({path, ProjectFileKind::HtmlFile});
    }
    return files;
}

double LongestStretchOfFindNext() {
    CFindDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    static_cast<QLineEdit*>(FindControl(&dialog, find_control::kFindText))->setText(QStringLiteral("needle"));
    double longest = Seconds([&] { dialog.OnFindNext(); });
    while (dialog.IsBusy()) longest = std::max(longest, Seconds([] { QCoreApplication::processEvents(); }));
    return longest;
}

void BM_LongestUiStretchOfFindInProject(benchmark::State& state) {
    const std::vector<ProjectScanFile> files = WriteFiles(int(state.range(0)));
    if (files.empty()) {
        state.SkipWithError("the files could not be written");
        return;
    }
    BenchProjectFiles project;
    for (const ProjectScanFile& file : files) project.items.push_back({file.path, file.kind, nullptr});
    SetProjectFiles(&project);
    // The end message (no program opens the file holding the match here) is answered at once.
    SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
    const ProjectScanPattern pattern{QStringLiteral("needle"), true, false};
    double longest = 0;
    double peer = 0;
    bool peerFirst = true;
    for (auto _ : state) {
        const auto atOnce = [&] {
            peer +=
                Seconds([&] { benchmark::DoNotOptimize(FirstFileWithMatch(files, pattern, CStopFlag())); });
        };
        if (peerFirst) atOnce();
        longest += LongestStretchOfFindNext();
        if (!peerFirst) atOnce();
        peerFirst = !peerFirst;
    }
    SetProjectFiles(nullptr);
    CBackgroundJobs::StopAndWait(std::chrono::seconds(10));
    const double runs = double(state.iterations());
    state.counters["longest_ms"] = longest / runs * 1e3;
    state.counters["peer_ms"] = peer / runs * 1e3;
    state.counters["ratio"] = longest / peer;
}
BENCHMARK(BM_LongestUiStretchOfFindInProject)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
