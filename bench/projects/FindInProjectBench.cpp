// Find in project over a project of large text files, the match only in the last: the longest stretch of
// the UI thread from Find Next until the search has looked through every file, beside the same files read
// and searched in one piece on the UI thread (as the dialog did before it looked through them off the UI
// thread). 16 and 64 files of 1 MiB each. Then the same over many small files, 2,500 to 40,000, beside a
// bare hash of their paths: the least work per file the UI thread can do; and Replace All over them.

#include "bench/BenchClock.h"
#include "bench/PrivateFolder.h"
#include "editors/FindDialog.h"
#include "editors/ProjectScan.h"
#include "editors/ReplaceDialog.h"
#include "platform/BackgroundWork.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr qsizetype kFileBytes = 1 << 20;

// A stretch of the UI thread: its wall time, and its CPU time, which a loaded machine's other work leaves
// out.
struct Stretch {
    double wall = 0;
    double cpu = 0;
};

Stretch Measured(const auto& work) {
    const double cpu = ThreadCpuSeconds();
    const double wall = Seconds(work);
    return {wall, ThreadCpuSeconds() - cpu};
}

// Lines of text without the find text, at least size bytes a file; the last file ends with it.
ProjectScanList WriteFiles(int count, qsizetype size) {
    QByteArray line = "<p>Some text of a page, line after line, without the word looked for.</p>\r\n";
    QByteArray bytes;
    while (bytes.size() < size) bytes += line;
    const std::string folder =
        PrivateBenchFolder() + "/" + std::to_string(count) + "x" + std::to_string(size);
    std::filesystem::create_directories(folder);
    ProjectScanList files;
    for (int number = 0; number < count; ++number) {
        const std::string path = folder + "/page" + std::to_string(number) + ".htm";
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        if (number + 1 == count) file.write("needle");
        files.push_back({path, ProjectFileKind::HtmlFile});
    }
    return files;
}

// The files as the open project's searchable files while the bench runs; Replace All's question is
// answered yes and the end messages (no program opens the file holding the match here) at once.
class BenchProject : public IProjectFiles {
  public:
    BenchProject(int count, qsizetype size) : files(WriteFiles(count, size)) {
        for (const ProjectScanFile& file : files) {
            indices.emplace(file.path, items.size());
            items.push_back({file.path, file.kind, nullptr});
        }
        SetProjectFiles(this);
        SetMessageBoxResponder(
            [](const MessageBoxRequest& request) { return (request.style & MB_YESNO) != 0 ? IDYES : IDOK; });
    }
    ~BenchProject() override {
        SetProjectFiles(nullptr);
        CBackgroundJobs::StopAndWait(std::chrono::seconds(10));
    }
    std::vector<ProjectFileItem> GetApplicationFileItems() override { return {}; }
    std::vector<ProjectFileItem> GetSearchableFileItems() override { return items; }
    // As the Project pane lists its files to Find in project, a slice at a time.
    ProjectFileSlice SearchableFileItemsFrom(size_t position, size_t count) override {
        return SliceOf(items, position, count);
    }
    // As the Project pane finds a file by its path, without going through the others.
    std::optional<ProjectFileItem> FindSearchableFileItem(const std::string& path) override {
        const auto found = indices.find(path);
        if (found == indices.end()) return std::nullopt;
        return items[found->second];
    }

    const ProjectScanList files;
    std::vector<ProjectFileItem> items;
    std::unordered_map<std::string, size_t> indices;
};

void SetControlText(CFindDialog& dialog, int control, const QString& text) {
    static_cast<QLineEdit*>(FindControl(&dialog, control))->setText(text);
}

// From the click until the dialog's work has ended over the project's files.
Stretch LongestStretchOfClick(CFindDialog& dialog, const std::function<void()>& click) {
    dialog.SetSearchScope(nullptr, nullptr, nullptr);
    dialog.OnInitDialog();
    SetControlText(dialog, find_control::kFindText, QStringLiteral("needle"));
    Stretch longest = Measured(click);
    while (dialog.IsBusy()) {
        const Stretch pass = Measured([] { QCoreApplication::processEvents(); });
        longest = {std::max(longest.wall, pass.wall), std::max(longest.cpu, pass.cpu)};
    }
    return longest;
}

Stretch LongestStretchOfFindNext() {
    CFindDialog dialog;
    return LongestStretchOfClick(dialog, [&] { dialog.OnFindNext(); });
}

// Replace All over the project, the question answered yes, then the search that follows its end message.
Stretch LongestStretchOfReplaceAll() {
    CReplaceDialog dialog;
    return LongestStretchOfClick(dialog, [&] {
        SetControlText(dialog, find_control::kReplaceText, QStringLiteral("pin"));
        dialog.OnReplaceAll();
    });
}

void BM_LongestUiStretchOfFindInProject(benchmark::State& state) {
    const BenchProject project(int(state.range(0)), kFileBytes);
    if (project.files.empty()) {
        state.SkipWithError("the files could not be written");
        return;
    }
    const ProjectScanPattern pattern{QStringLiteral("needle"), true, false};
    double longest = 0;
    double peer = 0;
    bool peerFirst = true;
    for (auto _ : state) {
        const auto atOnce = [&] {
            peer += Seconds([&] {
                benchmark::DoNotOptimize(FirstFileWithMatch(project.files, 0, pattern, CStopFlag()));
            });
        };
        if (peerFirst) atOnce();
        longest += LongestStretchOfFindNext().wall;
        if (!peerFirst) atOnce();
        peerFirst = !peerFirst;
    }
    const double runs = double(state.iterations());
    state.counters["longest_ms"] = longest / runs * 1e3;
    state.counters["peer_ms"] = peer / runs * 1e3;
    state.counters["ratio"] = longest / peer;
}
BENCHMARK(BM_LongestUiStretchOfFindInProject)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);

// Many small files, the match only at the end of the last; the peer hashes the files' paths once.
void LongestUiStretchByFileCount(benchmark::State& state, Stretch (*longestStretch)()) {
    const BenchProject project(int(state.range(0)), 256);
    if (project.files.empty()) {
        state.SkipWithError("the files could not be written");
        return;
    }
    Stretch longest;
    double peer = 0;
    for (auto _ : state) {
        const Stretch run = longestStretch();
        longest = {std::max(longest.wall, run.wall), std::max(longest.cpu, run.cpu)};
        peer += Seconds([&] {
            std::unordered_set<std::string> paths;
            for (const ProjectFileItem& item : project.items) paths.insert(item.path);
            benchmark::DoNotOptimize(paths.size());
        });
    }
    state.counters["longest_ms"] = longest.wall * 1e3;
    state.counters["longest_cpu_ms"] = longest.cpu * 1e3;
    state.counters["peer_ms"] = peer / double(state.iterations()) * 1e3;
    state.counters["ratio"] = longest.wall / (peer / double(state.iterations()));
}

void BM_LongestUiStretchOfFindInProjectByFileCount(benchmark::State& state) {
    LongestUiStretchByFileCount(state, LongestStretchOfFindNext);
}

void BM_LongestUiStretchOfReplaceAllInProjectByFileCount(benchmark::State& state) {
    LongestUiStretchByFileCount(state, LongestStretchOfReplaceAll);
}

void ByFileCount(benchmark::internal::Benchmark* bench) {
    for (const int count : {2500, 5000, 10000, 20000, 40000}) bench->Arg(count);
    bench->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_LongestUiStretchOfFindInProjectByFileCount)->Apply(ByFileCount);
BENCHMARK(BM_LongestUiStretchOfReplaceAllInProjectByFileCount)->Apply(ByFileCount);

}  // namespace
