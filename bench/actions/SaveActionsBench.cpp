// Saving an application file from its window: the longest stretch the UI thread spends in one piece from the
// Save command until the window has heard that the file is written, beside the raw write of the same bytes
// (temporary file, fsync, rename) in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "bench/ActionFileMaker.h"
#include "bench/BenchClock.h"
#include "bench/PrivateFolder.h"
#include "bench/RawWrite.h"
#include "bench/UiStretch.h"
#include "model/QueryDocument.h"
#include "shell/WinQueryDocument.h"

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the waiting events until done holds, a pass at a time; the longest pass.
struct Save {
    double longest = 0;  // the longest piece of UI-thread work
    double whole = 0;    // until the window knows the file is written
};

Save SaveFromWindow(CWinQueryDocument& document) {
    // The file's digest of the last save is taken off the UI thread; a save waits for it.
    LongestPassUntil([&] { return !document.IsDigestingFile(); });
    document.SetModified(true);
    Save save;
    const auto start = std::chrono::steady_clock::now();
    save.longest = Seconds([&] {
        if (!document.DoFileSave()) std::abort();
    });
    save.longest = std::max(save.longest, LongestPassUntil([&] { return !document.IsWriting(); }));
    save.whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (document.IsModified()) std::abort();
    return save;
}

void BM_LongestUiStretchSavingBesideRawWrite(benchmark::State& state) {
    const std::string path = PrivateBenchFolder() + "/save.vaf";
    const std::string rawPath = path + ".raw";
    {
        TQueryDocument made;
        FillBenchDocument(made, int(state.range(0)));
        made.SaveApplicationFile(CText(path.c_str()), false);
    }
    const std::string bytes = FileBytes(path);
    CWinQueryDocument document;
    CActionsWindow window;
    document.AddView(&window);
    if (!document.OnOpenDocument(QString::fromStdString(path))) {
        state.SkipWithError("read failed");
        return;
    }
    document.SetPathName(QString::fromStdString(path), false);
    window.OnInitialUpdate();
    // Each save follows an edit of one action in the middle of the file, as the user makes it; the first
    // save after opening, untimed, learns the tree's shape.
    const ActionItemList& items = window.GetActionItemList();
    CActionItem* edited = items[items.size() / 2];
    CText comment;
    edited->Specification()->GetComment(comment);
    SaveFromWindow(document);
    Save total;
    double raw = 0;
    bool rawFirst = true;
    int edits = 0;
    for (auto _ : state) {
        edited->GetSpecification()->SetComment(CText(++edits % 2 != 0 ? "Edited" : "Edited again"));
        if (rawFirst) raw += RawWriteSeconds(rawPath.c_str(), bytes.data(), bytes.size());
        const Save save = SaveFromWindow(document);
        if (!rawFirst) raw += RawWriteSeconds(rawPath.c_str(), bytes.data(), bytes.size());
        rawFirst = !rawFirst;
        total.longest += save.longest;
        total.whole += save.whole;
    }
    if (FileBytes(path) == bytes) state.SkipWithError("the save left out the edit");
    edited->GetSpecification()->SetComment(comment);
    SaveFromWindow(document);
    if (FileBytes(path) != bytes) state.SkipWithError("the edit taken back left other bytes changed");
    LongestPassUntil([&] { return !document.IsDigestingFile(); });
    document.RemoveView(&window);
    const double runs = double(state.iterations());
    state.counters["MB"] = double(bytes.size()) / (1024 * 1024);
    state.counters["longest_ms"] = total.longest / runs * 1e3;
    state.counters["whole_ms"] = total.whole / runs * 1e3;
    state.counters["raw_ms"] = raw / runs * 1e3;
    state.counters["longest_per_raw"] = total.longest / raw;
    unlink(path.c_str());
    unlink(rawPath.c_str());
}
BENCHMARK(BM_LongestUiStretchSavingBesideRawWrite)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
