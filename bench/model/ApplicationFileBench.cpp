// Reading and writing an application file of 10,000 actions; saving files of 5,000 to 40,000 actions beside
// the raw write of the same bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/ActionFileMaker.h"
#include "bench/BenchClock.h"
#include "bench/PrivateFolder.h"
#include "foundation/ReplacementFile.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationServer.h"

namespace {

// The size for the plain write and read benchmarks; the save benchmark passes its own counts to
// FillDocument.
constexpr int kActions = 10000;

void FillDocument(TQueryDocument& document, int actions = kActions) {
    FillBenchDocument(document, actions);
}

// Every benchmark here uses this one path and unlinks it at its end, so two of them must not run
// at the same time.
std::string TemporaryPath() {
    return PrivateBenchFolder() + "/actions.vaf";
}

void BM_WriteApplicationFile(benchmark::State& state) {
    TQueryDocument document;
    // Filled once outside the loop, so that only the saving is timed.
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
    // One server serves every iteration, while the file and the document are new each time, so
    // making and destroying those two counts in the read time.
    TQuerySpecificationServer server(0);
    for (auto _ : state) {
        TDataFile file;
        TQueryDocument document;
        // Both calls return 0 on success, and the document is read only if the file opened.
        if (file.Open(CText(path.c_str()), TDataFile::kRead) != 0 ||
            document.ReadApplicationFile(&file, &server, nullptr, false) != 0) {
            state.SkipWithError("read failed");
        }
        file.Close();
    }
    unlink(path.c_str());
}
BENCHMARK(BM_ReadApplicationFile)->Unit(benchmark::kMillisecond);

// Sums in seconds over all runs; they are divided by the number of runs only when the counters are
// set.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

// Wall time and this thread's CPU time, added to total.
void Time(Timing& total, const auto& work) {
    // The CPU clock is read before the wall clock starts and again after it has stopped, so the
    // wall time leaves out the cost of reading the CPU clock.
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    total.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total.cpu += ThreadCpuSeconds() - cpu;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Save as the window saves a file it opened (its actions keep the order of the items they were read with),
// beside the same bytes written through the same replacement of the file (temporary file, fsync, rename).
// The two take turns at going first.
void BM_SaveBesideRawWrite(benchmark::State& state) {
    const std::string path = TemporaryPath();
    const std::string rawPath = path + ".raw";
    TQueryDocument made;
    FillDocument(made, int(state.range(0)));
    made.SaveApplicationFile(CText(path.c_str()), false);
    // These bytes serve twice: as what the raw write writes, and as what the file must still hold
    // after the last save.
    const std::string bytes = FileBytes(path);
    TQuerySpecificationServer server(0);
    TDataFile file;
    TQueryDocument document;
    if (file.Open(CText(path.c_str()), TDataFile::kRead) != 0 ||
        document.ReadApplicationFile(&file, &server, nullptr, false) != 0) {
        state.SkipWithError("read failed");
        // SkipWithError only marks the run as failed and does not leave the function.
        return;
    }
    file.Close();
    Timing save, raw;
    // Flipped after each run, so in ten runs each side goes first five times and neither gains
    // from its place in the order.
    bool saveFirst = true;
    for (auto _ : state) {
        const auto rawWrite = [&] {
            // Making the replacement, writing, committing and destroying it all fall within the
            // raw time.
            Time(raw, [&] {
                ReplacementFile replacement(rawPath.c_str());
                if (!replacement.Write(bytes.data(), bytes.size()) || !replacement.Commit())
                    state.SkipWithError("raw write failed");
            });
        };
        if (!saveFirst) rawWrite();
        Time(save, [&] {
            if (document.SaveApplicationFile(CText(path.c_str()), false) != 0) state.SkipWithError("save failed");
        });
        if (saveFirst) rawWrite();
        saveFirst = !saveFirst;
    }
    // Each save replaces the one before, so this checks the last one. If the bytes differed, the
    // two sides would not have written the same content and their ratio would mean little.
    if (FileBytes(path) != bytes) state.SkipWithError("the save changed the file's bytes");
    const double runs = double(state.iterations());
    state.counters["MB"] = double(bytes.size()) / (1024 * 1024);
    // Seconds summed over the runs become milliseconds per run: 0.5 s over 10 runs gives 50. The
    // benchmark's own time covers the save and the raw write together, so these counters are what
    // tells them apart.
    state.counters["save_ms"] = save.wall / runs * 1e3;
    state.counters["raw_ms"] = raw.wall / runs * 1e3;
    // The number of runs cancels out in a ratio of sums; 1.5 means that saving took half as long
    // again as the raw write.
    state.counters["ratio"] = save.wall / raw.wall;
    state.counters["save_cpu_ms"] = save.cpu / runs * 1e3;
    state.counters["raw_cpu_ms"] = raw.cpu / runs * 1e3;
    state.counters["cpu_ratio"] = save.cpu / raw.cpu;
    unlink(path.c_str());
    unlink(rawPath.c_str());
}
// The iteration count is fixed and even, which keeps the turns at going first balanced.
BENCHMARK(BM_SaveBesideRawWrite)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
