// Reading and writing an application file of 10,000 actions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench/PrivateFolder.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationServer.h"

namespace {

constexpr int kActions = 10000;

ActionTreeNode* Add(ActionTreeNode* parent, TQuerySpecification* specification, int number) {
    specification->SetName(CText(("Action" + std::to_string(number)).c_str()));
    specification->SetResultsHtml(CText("<p>Hello <@ARG name>, here are your <@VAR count> items.</p>"));
    CGlobalAssignmentArray pairs;
    pairs.Add(CText("count"), CText(std::to_string(number).c_str()));
    specification->SetAssignments(pairs);
    auto* node = new ActionTreeNode(specification);
    if (parent != nullptr) AppendChildNode(parent, node);
    return node;
}

// A root container holding Groups, each with a body of eight Results actions.
void FillDocument(TQueryDocument& document) {
    ActionTreeNode* root = Add(nullptr, new TContainerSpecification(), 0);
    int made = 1;
    while (made < kActions) {
        ActionTreeNode* group = Add(root, new TGroupSpecification(), made++);
        ActionTreeNode* body = Add(group, new TContainerSpecification(), made++);
        for (int i = 0; i < 8 && made < kActions; ++i) Add(body, new TQuerySpecification(), made++);
    }
    document.SetRootNode(root);
}

std::string TemporaryPath() {
    return PrivateBenchFolder() + "/actions.vaf";
}

void BM_WriteApplicationFile(benchmark::State& state) {
    TQueryDocument document;
    FillDocument(document);
    const std::string path = TemporaryPath();
    for (auto _ : state) {
        if (document.SaveApplicationFile(CText(path.c_str()), false) != 0)
            state.SkipWithError("write failed");
    }
    unlink(path.c_str());
}
BENCHMARK(BM_WriteApplicationFile)->Unit(benchmark::kMillisecond);

void BM_ReadApplicationFile(benchmark::State& state) {
    TQueryDocument source;
    FillDocument(source);
    const std::string path = TemporaryPath();
    source.SaveApplicationFile(CText(path.c_str()), false);
    TQuerySpecificationServer server(0);
    for (auto _ : state) {
        TDataFile file;
        TQueryDocument document;
        if (file.Open(CText(path.c_str()), TDataFile::kRead) != 0 ||
            document.ReadApplicationFile(&file, &server, nullptr, false) != 0) {
            state.SkipWithError("read failed");
        }
        file.Close();
    }
    unlink(path.c_str());
}
BENCHMARK(BM_ReadApplicationFile)->Unit(benchmark::kMillisecond);

}  // namespace
