// Pages of paragraphs of tag families (conditions, a mix of families, strings, and one page for each other
// family), each paragraph different, at 1 and 4 MB:
// bench/engine/compare-jinja.py renders the 1 MB pages with Jinja2 and compares the outputs byte for byte.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bench/engine/BenchServer.h"
#include "bench/engine/ParsedFormBench.h"

namespace {

using namespace engine_bench;

// Paragraphs made by paragraph(i) for i = 1, 2, ... up to pageBytes.
CText ParagraphPage(size_t pageBytes, const std::function<std::string(size_t)>& paragraph) {
    std::string text;
    text.reserve(pageBytes + 512);
    for (size_t i = 1; text.size() < pageBytes; ++i) text += paragraph(i);
    return CText(text.c_str());
}

std::string Level(size_t i) {
    return "level" + std::to_string(i % 5);
}

// Paragraph i decides four conditions: a chain of an @IF and an @ELSEIF on two variables and i, a text
// comparison, an @IFEQUAL of a variable and 5000, and an @IFEMPTY of a variable that is not set.
std::string ConditionParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>Paragraph " + n + ": <@IF \"<@VAR " + Level(i) + "> > " + n + "\">above<@ELSEIF \"<@VAR " +
           Level(i + 1) + "> > " + n +
           "\">between<@ELSE>below</@IF>, <@IF \"<@VAR name> = 'Ann'\">Ann<@ELSE>not Ann" +
           "</@IF>, <@IFEQUAL \"<@VAR " + Level(i + 3) + ">\" 5000>five<@ELSE>not five at " + n +
           "</@IFEQUAL>, <@IFEMPTY \"<@VAR nothing>\">nothing<@ELSE>something</@IF>.</p>\n";
}

// Paragraph i reads a variable, calculates with another and i, decides a chain and an @IFEQUAL, filters the
// small array's rows by i and includes one of ten files.
std::string MixedParagraph(size_t i) {
    const std::string n = std::to_string(i), k = std::to_string(i % 4);
    return "<p>Item " + n + " for <@VAR name>: <@CALC \"<@VAR " + Level(i) + "> * 2 + " + n +
           "\">; <@IF \"<@VAR " + Level(i) + "> > " + n + "\">up<@ELSEIF \"<@VAR " + Level(i + 1) + "> > " +
           n + "\">level<@ELSE>down</@IF>; <@IFEQUAL \"<@VAR " + Level(i + 2) +
           ">\" 5000>five<@ELSE>other</@IFEQUAL>; <@FILTER ARRAY=" + kSmallRows + " EXPR=\"#1 > " + k +
           "\" RPREFIX=( RSUFFIX=) CSUFFIX=,>; <@INCLUDE FILE=f" + std::to_string(i % 10) + ".inc></p>\n";
}

// Paragraph i changes the case of a variable both ways, measures another and takes its first two bytes.
std::string StringParagraph(size_t i) {
    return "<p>Row " + std::to_string(i) +
           ": <@UPPER \"<@VAR name>\"> <@LOWER \"<@VAR name>\"> <@LENGTH \"<@VAR " + Level(i) +
           ">\"> <@LEFT \"<@VAR " + Level(i + 1) + ">\" 2></p>\n";
}

std::string TwoDigits(size_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
}

// Paragraphs of the other families, each reading its paragraph's number i or a variable, so that no two
// paragraphs are alike. Value tests: a number, a text, a date and a time.
std::string ValueTestParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@ISNUM \"<@VAR " + Level(i) + ">\"> <@ISNUM \"x" +
           std::to_string(i) + "\"> <@ISDATE 2000-02-" + TwoDigits(i % 31 + 1) +
           "> <@ISTIME 10:" + TwoDigits(i % 60) + ":00></p>\n";
}

// Date and time, on dates given as input (no clock): seconds to a date, a date to seconds, a date moved.
std::string DateParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@SECSTODATE " + std::to_string(i * 86400) +
           " FORMAT=%Y-%m-%d> <@DATETOSECS 2000-01-" + TwoDigits(i % 28 + 1) + "> <@DAYS 2000-01-01 " +
           std::to_string(i % 1000) + " FORMAT=%d.%m.%Y></p>\n";
}

// Cipher and format: a value formatted as an upper-case text and a text ciphered.
std::string FormatParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>" + n + ": <@FORMAT STR=\"<@VAR name>\" FORMAT=case:upper> <@CIPHER encrypt rot13 item" + n +
           "></p>\n";
}

// Literal characters, a comment and the server's own information.
std::string LiteralParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@SQ>a<@SQ> <@DQ>b<@DQ> <@BS> <@COMMENT>note " + std::to_string(i) +
           "</@COMMENT><@VERSION> on <@PLATFORM><@CRLF></p>\n";
}

// Paragraph i shows a variable while level1 (5000) is above i, and else ends the page with an @EXIT in the
// chosen branch: the page stops at paragraph 5000 whatever its size.
std::string ExitParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>" + n + ": <@IF \"<@VAR level1> > " + n + "\">kept <@VAR " + Level(i) +
           "><@ELSE>stopped<@EXIT></@IF></p>\n";
}

// Paragraph i reads a variable and holds a @DEBUG block reading two more, shown only in debug mode.
std::string DebugParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>" + n + ": <@VAR " + Level(i) + "><@DEBUG> [debug " + n + ": <@VAR name>, <@VAR " +
           Level(i + 1) + ">]</@DEBUG></p>\n";
}

// Request information, name listings, data-source literals and navigation: the user reference as an
// argument, the request's arguments, an array's rows, a number and a date literal, the rows affected.
std::string RequestParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@USERREFERENCEARGUMENT> <@ARGNAMES CSUFFIX=,> <@VARINFO " +
           std::string(kSmallRows) + " rows> <@DSNUM \"<@VAR " + Level(i) + ">\"> <@DSDATE 2000-01-" +
           TwoDigits(i % 28 + 1) + "> <@NUMAFFECTED></p>\n";
}

// Calculations and arithmetic conditions on a variable and i: two @CALCs and two @IFs comparing
// expressions.
std::string CalcParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>Item " + n + ": <@CALC \"<@VAR " + Level(i) + "> * 2 + " + n + "\"> <@IF \"<@VAR " + Level(i) +
           "> * 2 > " + n + "\">above<@ELSE>below</@IF>, <@IF \"<@VAR " + Level(i + 1) + "> - " + n +
           " >= 3 * " + n + "\">far<@ELSE>near</@IF>; <@CALC \"<@VAR " + Level(i + 2) + "> - " + n +
           " * 3\"></p>\n";
}

// Assignments: i and a variable's value assigned to two local variables, which are then shown.
std::string AssignParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>" + n + ": <@ASSIGN item " + n + " SCOPE=local><@ASSIGN copy \"<@VAR " + Level(i) +
           ">\" SCOPE=local><@VAR item> of <@VAR copy></p>\n";
}

// Array rows: a row pushed onto an array and taken back.
std::string ArrayRowParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@PUSH stack " + std::to_string(i) + "><@PUSH stack <@VAR " +
           Level(i) + ">><@POP stack> <@POP stack></p>\n";
}

// Array algebra shown in place: the repeated rows without their repeats, the small and later rows joined and
// intersected, the small rows transposed and mapped to a text with i.
std::string ArrayAlgebraParagraph(size_t i) {
    const std::string rows = " RPREFIX=( RSUFFIX=) CSUFFIX=,>";
    return "<p>" + std::to_string(i) + ": <@DISTINCT ARRAY=" + kRepeatedRows + rows + " <@UNION " +
           kSmallRows + " " + kLaterRows + rows + " <@INTERSECT " + kSmallRows + " " + kLaterRows + rows +
           " <@TRANSPOSE ARRAY=" + kSmallRows +
           " RPREFIX=\"[\" RSUFFIX=\"]\" CSUFFIX=,> <@MAP ARRAY=" + kSmallRows + " VALUE=\"#2 at " +
           std::to_string(i) + "\" CSUFFIX=,></p>\n";
}

// Arrays made from text: a two-row @ARRAY of i and a variable.
std::string ArrayParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@ARRAY VALUE=\"" + std::to_string(i) + ",a;<@VAR " + Level(i) +
           ">,b\" RPREFIX=( RSUFFIX=) CSUFFIX=,></p>\n";
}

// A regular expression's groups in a text with i, and a text with i and a variable split at commas.
std::string RegexParagraph(size_t i) {
    const std::string n = std::to_string(i);
    return "<p>" + n + ": <@REGEX EXPR=\"([a-z]+)-([0-9]+)\" STR=\"item-" + n +
           "\" TYPE=E CSUFFIX=,> <@TOKENIZE VALUE=\"a " + n + ",b,<@VAR " + Level(i) +
           ">\" CHARS=, CSUFFIX=;></p>\n";
}

// A loop of 1 to 4 passes, each showing its counter and a variable.
std::string LoopParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@FOR START=1 STOP=" + std::to_string(i % 4 + 1) +
           "><@CURROW>:<@VAR " + Level(i) + ">,</@FOR></p>\n";
}

// The request's arguments: one given, read three ways, and one not given.
std::string ArgumentParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@ARG who>, <@SEARCHARG who>, <@POSTARG who>, <@ARG what" +
           std::to_string(i % 7) + ">.</p>\n";
}

// A page of 1 or 4 MB of the paragraphs paragraph writes, kept under name.
void ExpandParagraphPage(benchmark::State& state, const char* name, std::string (*paragraph)(size_t)) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    Expand(state,
           KeptPage(name, state.range(0), [bytes, paragraph] { return ParagraphPage(bytes, paragraph); }),
           static_cast<int64_t>(bytes), (std::string("Expand") + name).c_str());
}

void ExpandConditionParagraphs(benchmark::State& state) {
    ExpandParagraphPage(state, "ConditionParagraphs", ConditionParagraph);
}
BENCHMARK(ExpandConditionParagraphs)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void ExpandMixedParagraphs(benchmark::State& state) {
    WriteIncludeFiles(10);
    ExpandParagraphPage(state, "MixedParagraphs", MixedParagraph);
}
BENCHMARK(ExpandMixedParagraphs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void ExpandStringParagraphs(benchmark::State& state) {
    ExpandParagraphPage(state, "StringParagraphs", StringParagraph);
}
BENCHMARK(ExpandStringParagraphs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The other families' pages, by name: ExpandNAME/1 and /4.
struct FamilyPage {
    const char* name;
    std::string (*paragraph)(size_t);
};
constexpr FamilyPage kFamilyPages[] = {
    {"ValueTestParagraphs", ValueTestParagraph},
    {"DateParagraphs", DateParagraph},
    {"FormatParagraphs", FormatParagraph},
    {"LiteralParagraphs", LiteralParagraph},
    {"RequestParagraphs", RequestParagraph},
    {"ArrayRowParagraphs", ArrayRowParagraph},
    {"ExitParagraphs", ExitParagraph},
    {"DebugParagraphs", DebugParagraph},
    {"CalcParagraphs", CalcParagraph},
    {"AssignParagraphs", AssignParagraph},
    {"ArrayAlgebraParagraphs", ArrayAlgebraParagraph},
    {"ArrayParagraphs", ArrayParagraph},
    {"RegexParagraphs", RegexParagraph},
    {"LoopParagraphs", LoopParagraph},
    {"ArgumentParagraphs", ArgumentParagraph},
};

const bool kFamilyPagesRegistered = [] {
    for (const FamilyPage& page : kFamilyPages) {
        const std::string name = std::string("Expand") + page.name;
        benchmark::RegisterBenchmark(
            name.c_str(),
            [page](benchmark::State& state) { ExpandParagraphPage(state, page.name, page.paragraph); })
            ->Arg(1)
            ->Arg(4)
            ->Unit(benchmark::kMillisecond)
            ->Complexity(benchmark::oN);
    }
    return true;
}();

// The parsed forms of the pages dense in conditions (four a paragraph, and arithmetic ones) and of the page
// of assignments, whose values the form keeps.
CText ConditionParagraphPage(size_t pageBytes) {
    return ParagraphPage(pageBytes, ConditionParagraph);
}
CText CalcParagraphPage(size_t pageBytes) {
    return ParagraphPage(pageBytes, CalcParagraph);
}
CText AssignParagraphPage(size_t pageBytes) {
    return ParagraphPage(pageBytes, AssignParagraph);
}
const bool kParsedFormPagesRegistered = [] {
    RegisterParsedFormOfPage("condition_dense", ConditionParagraphPage);
    RegisterParsedFormOfPage("calc_conditions", CalcParagraphPage);
    RegisterParsedFormOfPage("assign", AssignParagraphPage);
    return true;
}();

// The debug page with debug mode forced on for its requests: every block is expanded and shown.
void ExpandDebugParagraphsShown(benchmark::State& state) {
    VariableHeapStore& store = TheServer().localStore;
    std::unique_ptr<Variable> copy;
    store.SetScalarValue(&copy, "debugMode", "system", "ForceOn", 7);
    ExpandParagraphPage(state, "DebugParagraphsShown", DebugParagraph);
    store.DeleteVariable("debugMode", "system");
}
BENCHMARK(ExpandDebugParagraphsShown)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// An HTTP/1.0 server on 127.0.0.1 that answers every GET with "Fetched " and the request's path, one
// connection at a time, as long as the benchmark runs.
class LoopbackPageServer {
  public:
    LoopbackPageServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener_, 64) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            std::abort();
        authority_ = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        std::thread([listener = listener_] { Serve(listener); }).detach();
    }
    const std::string& Authority() const { return authority_; }

  private:
    static void Serve(int listener) {
        for (int connection; (connection = accept(listener, nullptr, nullptr)) >= 0; close(connection)) {
            std::string request;
            char buffer[512];
            for (ssize_t got; request.find("\r\n\r\n") == std::string::npos &&
                              (got = recv(connection, buffer, sizeof buffer, 0)) > 0;)
                request.append(buffer, static_cast<size_t>(got));
            const size_t path = request.find(' ') + 1, end = request.find(' ', path);
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nFetched " +
                                      request.substr(path, end - path);
            send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
    int listener_ = -1;
    std::string authority_;
};

// The server the URL page fetches from: VESSA_URL_SERVER (host:port) names one that answers as
// LoopbackPageServer does (compare-jinja.py starts one for both renderers), else one is started here.
const std::string& PageServerAuthority() {
    static const std::string authority = [] {
        const char* given = std::getenv("VESSA_URL_SERVER");
        if (given != nullptr && *given != '\0') return std::string(given);
        static const LoopbackPageServer server;
        return server.Authority();
    }();
    return authority;
}

// Paragraph i fetches the page /pi of the loopback server, a fetch per paragraph; N paragraphs.
void ExpandUrlParagraphs(benchmark::State& state) {
    const std::string authority = PageServerAuthority();
    std::unique_ptr<Variable> copy;
    TheServer().localStore.SetScalarValue(&copy, "allowedUrlHosts", "system", "127.0.0.1", 9);
    const auto paragraphs = static_cast<size_t>(state.range(0));
    const CText& page = KeptPage("UrlParagraphs " + authority, state.range(0), [&] {
        std::string text;
        for (size_t i = 1; i <= paragraphs; ++i)
            text += "<p>" + std::to_string(i) + ": <@URL \"http://" + authority + "/p" + std::to_string(i) +
                    "\"></p>\n";
        return CText(text.c_str());
    });
    Expand(state, page, state.range(0), "ExpandUrlParagraphs");
}
BENCHMARK(ExpandUrlParagraphs)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
