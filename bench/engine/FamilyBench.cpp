// Pages of paragraphs of tag families (conditions, a mix of families, strings, and one page for each other
// family), each paragraph different, at 1 and 4 MB:
// bench/engine/compare-jinja.py renders the 1 MB pages with Jinja2 and compares the outputs byte for byte.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/engine/BenchServer.h"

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

// Request information, name listings, data-source literals and navigation: the user reference as an
// argument, the request's arguments, an array's rows, a number and a date literal, the rows affected.
std::string RequestParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@USERREFERENCEARGUMENT> <@ARGNAMES CSUFFIX=,> <@VARINFO " +
           std::string(kSmallRows) + " rows> <@DSNUM \"<@VAR " + Level(i) + ">\"> <@DSDATE 2000-01-" +
           TwoDigits(i % 28 + 1) + "> <@NUMAFFECTED></p>\n";
}

// Array rows: a row pushed onto an array and taken back.
std::string ArrayRowParagraph(size_t i) {
    return "<p>" + std::to_string(i) + ": <@PUSH stack " + std::to_string(i) + "><@PUSH stack <@VAR " +
           Level(i) + ">><@POP stack> <@POP stack></p>\n";
}

// A page of 1 or 4 MB of the paragraphs paragraph writes, kept under name.
void ExpandParagraphPage(benchmark::State& state, const char* name, std::string (*paragraph)(size_t)) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    Expand(state, KeptPage(name, state.range(0), [bytes, paragraph] { return ParagraphPage(bytes, paragraph); }),
           static_cast<int64_t>(bytes), (std::string("Expand") + name).c_str());
}

void ExpandConditionParagraphs(benchmark::State& state) {
    ExpandParagraphPage(state, "ConditionParagraphs", ConditionParagraph);
}
BENCHMARK(ExpandConditionParagraphs)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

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
    {"ValueTestParagraphs", ValueTestParagraph}, {"DateParagraphs", DateParagraph},
    {"FormatParagraphs", FormatParagraph},       {"LiteralParagraphs", LiteralParagraph},
    {"RequestParagraphs", RequestParagraph},     {"ArrayRowParagraphs", ArrayRowParagraph},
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

}  // namespace
