// Expanding generated pages of variables, conditions and row blocks, each family with its growth fitted:
// a page where no paragraph repeats and a report page (the two a server meets), the page of one repeated
// paragraph, and a row block over up to 100,000 rows; beside them pages that stress the scanner and the
// model's scan of a 1 MB page for its tags. bench/engine/compare-jinja.py renders the first two, the
// repeated page and the @CALC page with Jinja2.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/PrivateFolder.h"
#include "bench/engine/BenchServer.h"
#include "bench/engine/ParsedFormBench.h"
#include "model/QueryDocument.h"
#include "model/TagIterator.h"
#include "tests/engine/StandaloneEngineHost.h"

namespace {

using namespace engine_bench;

// Paragraph i reads one of five variables and compares it with i, so that no two paragraphs are alike.
CText NonRepeatingPage(size_t pageBytes) {
    std::string text;
    text.reserve(pageBytes + 256);
    for (size_t i = 1; text.size() < pageBytes; ++i) {
        const std::string n = std::to_string(i), level = "level" + std::to_string(i % 5);
        text += "<p>Paragraph " + n + ": <@VAR " + level + "> for <@VAR name>.\n<@IF \"<@VAR " + level +
                "> > " + n + "\">More than " + n + ".<@ELSE>At most " + n + ".</@IF></p>\n";
    }
    return CText(text.c_str());
}

// Paragraph i reads four variables with <@VAR> and one with "@@", compares one with i in an @IF and
// another with 5000 in an @IFEQUAL: the many different tags and conditions of a page people write.
CText TagRichPage(size_t pageBytes) {
    std::string text;
    text.reserve(pageBytes + 512);
    for (size_t i = 1; text.size() < pageBytes; ++i) {
        const std::string n = std::to_string(i), first = "level" + std::to_string(i % 5),
                          second = "level" + std::to_string((i + 2) % 5);
        text += "<p>Paragraph " + n + ": <@VAR " + first + "> and <@VAR " + second +
                "> for <@VAR name>, <@VAR count> items, @@name.\n<@IF \"<@VAR " + first + "> > " + n +
                "\">More than " + n + ".<@ELSE>At most " + n + ".</@IF> <@IFEQUAL \"<@VAR " + second +
                ">\" 5000>Five thousand.<@ELSE>Not five thousand at " + n + ".</@IFEQUAL></p>\n";
    }
    return CText(text.c_str());
}

// A table of rows rows of the report array: its cells, and conditions on two of them.
CText ReportPage(uint32_t rows) {
    const std::string page =
        "<table><@ROWS ARRAY=" + ReportArray(rows) +
        "><tr><td><@COL 1></td><td><@COL 2></td><td><@IF \"<@COL 3> > 500\">high<@ELSE>low</@IF></td>"
        "<td><@IFEQUAL \"<@COL 4>\" open>open<@ELSE>closed</@IFEQUAL></td></tr>\n</@ROWS></table>\n";
    return CText(page.c_str());
}

// Paragraphs of variables and conditions up to pageBytes, with one row block over rows rows of "resultSet"
// in the middle.
CText GeneratedPage(size_t pageBytes, const std::string& rowBlockAttributes = "") {
    const std::string paragraph =
        "<p>Hello <@VAR name>, you have <@VAR count> items.\n"
        "<@IF \"<@VAR count> > 3\">That is many.<@ELSE>That is few.</@IF>\n"
        "<@IFEQUAL \"<@VAR name>\" Ann>Welcome back.</@IFEQUAL> @@name</p>\n";
    const std::string rows =
        "<table><@ROWS" + rowBlockAttributes +
        "><tr><td><@COL 1></td><td><@COL 2></td>"
        "<td><@IF \"<@COL 1> > 500\">late<@ELSE>early</@IF></td></tr>\n</@ROWS></table>\n";
    std::string text;
    text.reserve(pageBytes + paragraph.size() + rows.size());
    while (text.size() < pageBytes / 2) text += paragraph;
    text += rows;
    while (text.size() < pageBytes) text += paragraph;
    return CText(text.c_str());
}

// Pages of 1, 4 and 16 MB where no paragraph repeats.
void ExpandNonRepeatingPage(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    Expand(state, KeptPage("NonRepeating", state.range(0), [bytes] { return NonRepeatingPage(bytes); }),
           static_cast<int64_t>(bytes), "ExpandNonRepeatingPage");
}
BENCHMARK(ExpandNonRepeatingPage)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Pages of 1, 4 and 16 MB of paragraphs of many different tags and conditions.
void ExpandTagRichPage(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    Expand(state, KeptPage("TagRich", state.range(0), [bytes] { return TagRichPage(bytes); }),
           static_cast<int64_t>(bytes), "ExpandTagRichPage");
}
BENCHMARK(ExpandTagRichPage)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The report page over 2,000, 8,000 and 32,000 rows.
void ExpandReportPage(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, KeptPage("Report", rows, [rows] { return ReportPage(rows); }), rows, "ExpandReportPage");
}
BENCHMARK(ExpandReportPage)
    ->Arg(kReportSizes[0])
    ->Arg(kReportSizes[1])
    ->Arg(kReportSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// @MAP over the report arrays of 2,000, 8,000 and 32,000 rows: two cells of each row.
void MapArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@MAP ARRAY=" + ReportArray(rows) + " VALUE=\"#1: #2\">").c_str()), rows);
}
BENCHMARK(MapArrayRows)
    ->Arg(kReportSizes[0])
    ->Arg(kReportSizes[1])
    ->Arg(kReportSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// @FILTER over the report arrays, keeping the rows whose amount exceeds 500 (about half of them).
void FilterArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@FILTER ARRAY=" + ReportArray(rows) + " EXPR=\"#3 > 500\">").c_str()), rows);
}
BENCHMARK(FilterArrayRows)
    ->Arg(kReportSizes[0])
    ->Arg(kReportSizes[1])
    ->Arg(kReportSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The array algebra over the report arrays, shown in place: their rows without repeats, joined with and
// intersected with themselves, transposed (four rows of 2,000 to 32,000 cells).
void DistinctArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@DISTINCT ARRAY=" + ReportArray(rows) + ">").c_str()), rows);
}
void UnionArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@UNION " + ReportArray(rows) + " " + ReportArray(rows) + ">").c_str()), rows);
}
void IntersectArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@INTERSECT " + ReportArray(rows) + " " + ReportArray(rows) + ">").c_str()), rows);
}
void TransposeArrayRows(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    Expand(state, CText(("<@TRANSPOSE ARRAY=" + ReportArray(rows) + ">").c_str()), rows);
}
void ReportSizes(benchmark::internal::Benchmark* family) {
    for (const uint32_t rows : kReportSizes) family->Arg(rows);
    family->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}
BENCHMARK(DistinctArrayRows)->Apply(ReportSizes);
BENCHMARK(UnionArrayRows)->Apply(ReportSizes);
BENCHMARK(IntersectArrayRows)->Apply(ReportSizes);
BENCHMARK(TransposeArrayRows)->Apply(ReportSizes);

// @ARRAY of one row from a VALUE of 128 KB, 512 KB and 2 MB of three-byte cells ("ab,"): the cells of a
// posted list.
void ArrayFromValue(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 10;
    const CText& page = KeptPage("ArrayFromValue", state.range(0), [bytes] {
        std::string cells;
        cells.reserve(bytes);
        while (cells.size() + 3 < bytes) cells += "ab,";
        return CText(("<@ARRAY VALUE=\"" + cells + "ab\">").c_str());
    });
    Expand(state, page, static_cast<int64_t>(bytes));
}
BENCHMARK(ArrayFromValue)
    ->Arg(128)
    ->Arg(512)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 7,000 includes of 10, 250 and 4,000 distinct files of the site folder (f0.inc, f1.inc, ...), each file a
// line of text without tags.
void IncludeFiles(benchmark::State& state) {
    const int64_t files = state.range(0);
    WriteIncludeFiles(files);
    const CText& page = KeptPage("IncludeFiles", files, [files] {
        std::string text;
        for (int64_t i = 0; i < 7000; ++i) text += "<@INCLUDE FILE=f" + std::to_string(i % files) + ".inc>";
        return CText(text.c_str());
    });
    Expand(state, page, 7000);
}
BENCHMARK(IncludeFiles)->Arg(10)->Arg(250)->Arg(4000)->Unit(benchmark::kMillisecond);

// Pages of 2,000, 8,000 and 32,000 @CALC tags, each computing with a variable and its own number.
void CalcTags(benchmark::State& state) {
    const int64_t tags = state.range(0);
    const CText& page = KeptPage("CalcTags", tags, [tags] {
        std::string text;
        for (int64_t i = 0; i < tags; ++i)
            text += "<@CALC \"<@VAR level" + std::to_string(i % 5) + "> * 2 + " + std::to_string(i) + "\">\n";
        return CText(text.c_str());
    });
    Expand(state, page, tags, "CalcTags");
}
BENCHMARK(CalcTags)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Pages of 2,000, 8,000 and 32,000 assignments to 50 local variables.
void AssignVariables(benchmark::State& state) {
    const int64_t assignments = state.range(0);
    const CText& page = KeptPage("AssignVariables", assignments, [assignments] {
        std::string text;
        for (int64_t i = 0; i < assignments; ++i)
            text += "<@ASSIGN v" + std::to_string(i % 50) + " " + std::to_string(i) + " SCOPE=local>";
        return CText(text.c_str());
    });
    Expand(state, page, assignments);
}
BENCHMARK(AssignVariables)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// An array of 500, 2,000 and 8,000 rows taken from its front one row at a time (the array is filled with
// @PUSH first), and one built by adding rows at its front: a queue a page works through.
void ShiftArrayRows(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const CText& page = KeptPage("ShiftArrayRows", rows, [rows] {
        const std::string stop = std::to_string(rows);
        return CText(("<@FOR START=1 STOP=" + stop +
                      "><@PUSH queue \"row <@CURROW>\" SCOPE=local></@FOR><@FOR START=1 STOP=" + stop +
                      "><@SHIFT queue SCOPE=local></@FOR>")
                         .c_str());
    });
    Expand(state, page, rows);
}
BENCHMARK(ShiftArrayRows)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void UnshiftArrayRows(benchmark::State& state) {
    const int64_t rows = state.range(0);
    const CText& page = KeptPage("UnshiftArrayRows", rows, [rows] {
        return CText(("<@FOR START=1 STOP=" + std::to_string(rows) +
                      "><@UNSHIFT queue \"row <@CURROW>\" SCOPE=local></@FOR>")
                         .c_str());
    });
    Expand(state, page, rows);
}
BENCHMARK(UnshiftArrayRows)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Pages of 1, 4 and 16 MB of one paragraph repeated, each with a row block over 1,000 rows.
void ExpandPage(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const CText& page = KeptPage(
        "Page", state.range(0), [bytes] { return GeneratedPage(bytes, std::string(" ARRAY=") + kPageRows); });
    Expand(state, page, static_cast<int64_t>(bytes), "ExpandPage");
}
BENCHMARK(ExpandPage)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A row block over 6,250, 25,000 and 100,000 rows in a small page.
void ExpandRows(benchmark::State& state) {
    const CText page = GeneratedPage(4096, " STOP=" + std::to_string(state.range(0)));
    Expand(state, page, state.range(0));
}
BENCHMARK(ExpandRows)
    ->Arg(kRows / 16)
    ->Arg(kRows / 4)
    ->Arg(kRows)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// "<@VAR " nested depth times around "name".
CText NestedVarTags(int64_t depth) {
    std::string nested;
    for (int64_t i = 0; i < depth; ++i) nested += "<@VAR ";
    nested += "name";
    nested.append(static_cast<size_t>(depth), '>');
    return CText(nested.c_str());
}

// "<@VAR " nested 2,000, 8,000 and 32,000 times: each level reads its attribute, which holds all the others.
void ExpandNestedTags(benchmark::State& state) {
    Expand(state, NestedVarTags(state.range(0)), state.range(0));
}
BENCHMARK(ExpandNestedTags)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Block openers without their closers, 4,000, 16,000 and 64,000 of them: each is left as written.
void ExpandUnclosedOpeners(benchmark::State& state, const std::string& opener) {
    std::string page;
    for (int64_t i = 0; i < state.range(0); ++i) page += opener;
    Expand(state, CText(page.c_str()), state.range(0));
}
BENCHMARK_CAPTURE(ExpandUnclosedOpeners, IF, std::string("<@IF \"<@VAR count> > 3\">x\n"))
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ExpandUnclosedOpeners, ROWS, std::string("<@ROWS ARRAY=pageRows>x\n"))
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A value that expands two copies of itself: the request's default work limit ends it.
void ExpandBranchingValue(benchmark::State& state) {
    Server& server = TheServer();
    std::unique_ptr<Variable> copy;
    const std::string twice = "<@VAR twice ENCODING=METAHTML><@VAR twice ENCODING=METAHTML>";
    server.localStore.SetScalarValue(&copy, "twice", "loc", twice.c_str(),
                                     static_cast<uint32_t>(twice.size()));
    Expand(state, CText(twice.c_str()), 1);
}
BENCHMARK(ExpandBranchingValue)->Unit(benchmark::kMillisecond)->Iterations(1);

// "<@VAR " nested 8,000, 32,000 and 128,000 times, each tag asked for its body: none has one.
void NestedTagBodies(benchmark::State& state) {
    CText page = NestedVarTags(state.range(0));
    for (auto _ : state) {
        CTagIterator scanner(page);
        CText body;
        int64_t bodies = 0;
        while (scanner.Next()) bodies += scanner.GetTagBody(body) ? 1 : 0;
        benchmark::DoNotOptimize(bodies);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(NestedTagBodies)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// An @IF with 1,000, 4,000 and 16,000 @ELSEIF branches, the last one true.
void ExpandElseIfChain(benchmark::State& state) {
    std::string chain = "<@IF \"<@VAR count> = 0\">none";
    for (int64_t i = 1; i <= state.range(0); ++i)
        chain += "<@ELSEIF \"<@VAR count> = " + std::to_string(i == state.range(0) ? 5 : -i) + "\">b" +
                 std::to_string(i);
    chain += "</@IF>";
    Expand(state, CText(chain.c_str()), state.range(0));
}
BENCHMARK(ExpandElseIfChain)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The resident bytes of this process now.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs work in a child process that ends after it: the growth of the child's peak resident memory over
// this process's memory is what the work held at its most, in MB.
template <class Work>
double PeakMegabytesOf(const Work& work) {
    const size_t before = ResidentBytes();
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    rusage usage{};
    int status = 0;
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    const double peak = static_cast<double>(usage.ru_maxrss) * 1024;
    return (peak - static_cast<double>(before)) / (1 << 20);
}

// The loop of a large argument a visitor can ask for (a 64 KB value, a billion passes), ended by an output
// bound of 16, 64 and 256 MB: the page built, and the peak memory its expansion held beyond the process's
// own, which stays close to the page's size.
void ExpandLoopToTheOutputBound(benchmark::State& state) {
    Server& server = TheServer();
    RequestLimits limits;
    limits.outputBytes = static_cast<uint64_t>(state.range(0)) << 20;
    const std::string big(64 * 1024, 'b');
    const auto expand = [&] {
        StandaloneRequest request(server.state);
        request.SetKeys("dom", "loc", "cook");
        request.SetLimits(limits);
        request.AddSearchArgument("n", "1000000000");
        request.AddSearchArgument("big", big.c_str());
        CText page("<@FOR START=1 STOP=\"<@ARG n>\"><@ARG big></@FOR>");
        request.ExpandPage(page);
        return page.GetCharacterCount();
    };
    size_t pageBytes = 0;
    for (auto _ : state) pageBytes = expand();
    state.counters["page MB"] = static_cast<double>(pageBytes) / (1 << 20);
    state.counters["peak MB"] = PeakMegabytesOf(expand);
}
BENCHMARK(ExpandLoopToTheOutputBound)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// A request whose argument q is copies of 'a' expanding a page of copies of one @REGEX over q; the page's
// expansion.
CText ExpandRegexPage(Server& server, const std::string& subject, const char* pattern, int copies) {
    StandaloneRequest request(server.state);
    request.SetKeys("dom", "loc", "cook");
    request.AddSearchArgument("q", subject.c_str());
    std::string page;
    for (int copy = 0; copy < copies; ++copy)
        page += std::string("<@REGEX \"<@ARG q>\" \"") + pattern + "\" TYPE=E>";
    CText expanded(page.c_str());
    request.ExpandPage(expanded);
    return expanded;
}

// @REGEX by the length of its subject: "[a-z]+@x" fails only after reading the subject, which the linear
// matcher does once; "^[a-z]+@x", its peer over the same subject, fails likewise. Subjects of 16 KiB to 1
// MiB.
void MatchRegexBySubjectLength(benchmark::State& state, const char* pattern) {
    Server& server = TheServer();
    const std::string subject(size_t(state.range(0)), 'a');
    CText answer;
    for (auto _ : state) answer = ExpandRegexPage(server, subject, pattern, 1);
    if (answer.GetCharacterCount() != 1 || *answer.GetText() != 'M') state.SkipWithError("no \"M\" answer");
    state.counters["subject KiB"] = static_cast<double>(subject.size()) / 1024;
}
BENCHMARK_CAPTURE(MatchRegexBySubjectLength, failing_late, "[a-z]+@x")
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MatchRegexBySubjectLength, anchored_peer, "^[a-z]+@x")
    ->RangeMultiplier(4)
    ->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);

// A page of 1,000 failing-late matches over a 1 MiB subject, ended by the default work limit: each match is
// charged by the subject it reads. "matches" counts those the page made.
void MatchRegexToTheWorkBound(benchmark::State& state) {
    Server& server = TheServer();
    const std::string subject(1 << 20, 'a');
    CText answer;
    for (auto _ : state) answer = ExpandRegexPage(server, subject, "[a-z]+@x", 1000);
    state.counters["matches"] = static_cast<double>(answer.GetCharacterCount());
}
BENCHMARK(MatchRegexToTheWorkBound)->Unit(benchmark::kMillisecond)->Iterations(1);

// A page that includes itself twice, ended by the default bound of nested includes.
void ExpandSelfIncludingPage(benchmark::State& state) {
    Server& server = TheServer();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vessa-bench-include-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "self.htm") << "a<@INCLUDE FILE=self.htm><@INCLUDE FILE=self.htm>";
    server.state.SetSiteFolder(CText(folder.c_str()));
    for (auto _ : state) {
        StandaloneRequest request(server.state);
        request.SetKeys("dom", "loc", "cook");
        CText page("<@INCLUDE FILE=self.htm>");
        request.ExpandPage(page);
        benchmark::DoNotOptimize(page.GetText());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(ExpandSelfIncludingPage)->Unit(benchmark::kMillisecond);

// Paragraph i prints five variables (one with an ENCODING) and a cell, without conditions: a page
// rich in tags whose form holds no operands.
CText PlainTagRichPage(size_t pageBytes) {
    std::string text;
    text.reserve(pageBytes + 256);
    for (size_t i = 1; text.size() < pageBytes; ++i) {
        const std::string n = std::to_string(i), level = "level" + std::to_string(i % 5);
        text += "<p>Paragraph " + n + ": <@VAR " + level +
                "> and <@VAR name ENCODING=URL> for <@VAR count>, @@name, <@COL 2>.</p>\n";
    }
    return CText(text.c_str());
}

const bool kParsedFormPagesRegistered = [] {
    RegisterParsedFormOfPage("conditions", NonRepeatingPage);
    RegisterParsedFormOfPage("tag_rich", TagRichPage);
    RegisterParsedFormOfPage("plain_tags", PlainTagRichPage);
    return true;
}();

// One document found among 10, 1,000 and 10,000 cached ones (copies of the fixtures' minimal application
// file): what a hit of the document cache costs, the stat of the file that checks it is fresh included.
void FindCachedDocument(benchmark::State& state) {
    Server& server = TheServer();
    const auto count = static_cast<size_t>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::path(PrivateBenchFolder()) / ("documents" + std::to_string(count));
    std::filesystem::create_directories(folder);
    StandaloneRequest request(server.state);
    std::vector<CText> paths;
    for (size_t i = 0; i < count; ++i) {
        const std::filesystem::path path = folder / ("app" + std::to_string(i) + ".vaf");
        std::filesystem::copy_file(VESSA_FIXTURES_DIR "/appfile/minimal.vaf", path,
                                   std::filesystem::copy_options::overwrite_existing);
        paths.emplace_back(path.c_str());
        server.state.ReleaseApplicationDocument(server.state.GetApplicationDocument(paths.back(), &request));
    }
    const CText& wanted = paths[count / 2];
    for (auto _ : state) {
        TQueryDocument* document = server.state.GetApplicationDocument(wanted, &request);
        if (document == nullptr) return state.SkipWithError("the document was not read");
        server.state.ReleaseApplicationDocument(document);
    }
    server.state.FlushDocumentCache(nullptr);
}
BENCHMARK(FindCachedDocument)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void ScanPageTags(benchmark::State& state) {
    CText page(GeneratedPage(1 << 20));
    for (auto _ : state) {
        CTagIterator scanner(page);
        int64_t tags = 0;
        while (scanner.Next()) ++tags;
        benchmark::DoNotOptimize(tags);
    }
    SetThroughput(state, page.GetCharacterCount());
}
BENCHMARK(ScanPageTags)->Unit(benchmark::kMillisecond);

}  // namespace
