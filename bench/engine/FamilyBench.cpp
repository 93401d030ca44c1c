// Pages of paragraphs of tag families (conditions, a mix of families, strings), each paragraph different,
// at 1 and 4 MB:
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

}  // namespace
