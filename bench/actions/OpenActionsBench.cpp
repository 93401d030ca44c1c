// Opening an application file of many actions: reading the file and filling the action tree, beside the
// model's read of the same file plus a plain tree widget filled with as many rows; and the longest stretch
// the UI thread spends in one piece while the file opens in the background, beside the one stretch of
// opening it on the UI thread. Reported for 2,500 to 20,000 actions, so that the growth shows as well.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "actions/ActionsWindow.h"
#include "bench/BenchClock.h"
#include "bench/PrivateFolder.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationServer.h"
#include "shell/VessaDocument.h"
#include "shell/WinQueryDocument.h"

namespace {

ActionTreeNode* Add(ActionTreeNode* parent, TQuerySpecification* specification, int number) {
    specification->SetName(CText(("Action" + std::to_string(number)).c_str()));
    auto* node = new ActionTreeNode(specification);
    if (parent != nullptr) AppendChildNode(parent, node);
    return node;
}

// A root container holding Groups, each with a body of eight Results actions; the number of actions
// counts the Groups and their Results, not the containers.
std::string WriteFile(int actions) {
    TQueryDocument document;
    ActionTreeNode* root = Add(nullptr, new TContainerSpecification(), 0);
    int number = 1;
    for (int made = 0; made < actions;) {
        ActionTreeNode* group = Add(root, new TGroupSpecification(), number++);
        ActionTreeNode* body = Add(group, new TContainerSpecification(), number++);
        ++made;
        for (int i = 0; i < 8 && made < actions; ++i, ++made) Add(body, new TQuerySpecification(), number++);
    }
    document.SetRootNode(root);
    const std::string path = PrivateBenchFolder() + "/actions" + std::to_string(actions) + ".vaf";
    document.SaveApplicationFile(CText(path.c_str()), false);
    return path;
}

std::unique_ptr<TQueryDocument> Read(const std::string& path) {
    TQuerySpecificationServer server(0);
    TDataFile file;
    auto document = std::make_unique<TQueryDocument>();
    if (file.Open(CText(path.c_str()), TDataFile::kRead) != 0 ||
        document->ReadApplicationFile(&file, &server, nullptr, false) != 0) {
        return nullptr;
    }
    file.Close();
    return document;
}

// The same shape as the file's tree in a plain tree widget: Groups of eight rows.
void FillPlainTree(QTreeWidget& tree, int actions) {
    for (int made = 0; made < actions;) {
        auto* group = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Group")});
        ++made;
        for (int i = 0; i < 8 && made < actions; ++i, ++made)
            new QTreeWidgetItem(group, QStringList{QStringLiteral("Action")});
    }
}

void BM_OpenActionsBesideReadAndPlainFill(benchmark::State& state) {
    const int actions = int(state.range(0));
    const std::string path = WriteFile(actions);
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        peer += Seconds([&] {
            const std::unique_ptr<TQueryDocument> document = Read(path);
            QTreeWidget tree;
            FillPlainTree(tree, actions);
            benchmark::DoNotOptimize(tree.topLevelItemCount());
        });
        ours += Seconds([&] {
            std::unique_ptr<TQueryDocument> document = Read(path);
            CVessaDocument owner;
            CActionsWindow window;
            owner.AddView(&window);
            window.SetQueryDocument(document.get());
            window.LoadTree(QStringLiteral("bench.vaf"));
            benchmark::DoNotOptimize(window.GetActionItemList().size());
            owner.RemoveView(&window);
        });
    }
    unlink(path.c_str());
    const double runs = double(state.iterations());
    state.counters["ours_ms"] = ours / runs * 1e3;
    state.counters["peer_ms"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_OpenActionsBesideReadAndPlainFill)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Seconds of the longest piece of UI-thread work from the start of the open until the window shows the
// whole tree, and seconds until then.
struct Stretches {
    double longest = 0;
    double whole = 0;
};

Stretches OpenInBackground(const QString& path) {
    Stretches stretches;
    CWinQueryDocument document;
    document.SetTitle(QStringLiteral("bench.vaf"));
    CActionsWindow window;
    document.AddView(&window);
    const auto start = std::chrono::steady_clock::now();
    stretches.longest = Seconds([&] {
        document.BeginOpenDocument(path);
        window.OnInitialUpdate();
    });
    while (window.IsAwaitingFile())
        stretches.longest = std::max(stretches.longest, Seconds([] { QCoreApplication::processEvents(); }));
    stretches.whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(window.GetActionItemList().size());
    document.RemoveView(&window);
    return stretches;
}

// The same open on the UI thread: the document reads the file and the window builds its tree in one piece.
double OpenAtOnce(const QString& path) {
    CWinQueryDocument document;
    document.SetTitle(QStringLiteral("bench.vaf"));
    CActionsWindow window;
    document.AddView(&window);
    const double stretch = Seconds([&] {
        document.OnOpenDocument(path);
        window.OnInitialUpdate();
    });
    benchmark::DoNotOptimize(window.GetActionItemList().size());
    document.RemoveView(&window);
    return stretch;
}

void BM_LongestUiStretchOpeningInBackground(benchmark::State& state) {
    const std::string file = WriteFile(int(state.range(0)));
    const QString path = QString::fromStdString(file);
    double longest = 0;
    double whole = 0;
    double peer = 0;
    // The two take turns at going first, so that neither always finds the other's leftovers.
    bool peerFirst = true;
    for (auto _ : state) {
        if (peerFirst) peer += OpenAtOnce(path);
        const Stretches ours = OpenInBackground(path);
        if (!peerFirst) peer += OpenAtOnce(path);
        peerFirst = !peerFirst;
        longest += ours.longest;
        whole += ours.whole;
    }
    unlink(file.c_str());
    const double runs = double(state.iterations());
    state.counters["longest_ms"] = longest / runs * 1e3;
    state.counters["whole_ms"] = whole / runs * 1e3;
    state.counters["peer_ms"] = peer / runs * 1e3;
    state.counters["ratio"] = longest / peer;
}
BENCHMARK(BM_LongestUiStretchOpeningInBackground)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
