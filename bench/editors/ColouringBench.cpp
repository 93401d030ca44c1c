// Colouring a generated 10 MB HTML page with meta tags, comments and quoted values: our lexer beside the
// editing component's own HTML lexer on the same text in the same run. Each benchmark reports our time
// as its own and the stock lexer's time and the ratio (ours / stock) as counters.

#include "bench/BenchClock.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <memory>
#include <string>

#include "BenchTagDictionary.h"
#include "WholePageStyling.h"
#include "editors/SyntaxColorEdit.h"
#include "model/TagDictionary.h"

namespace {

constexpr size_t kPageBytes = 10 * 1024 * 1024;

std::string GeneratedPage(std::string_view top) {
    const std::string rows =
        "<TR CLASS=\"row\"><TD ALIGN=right><@COLUMN NAME='people.name' ENCODING=HTML></TD>\n"
        "<!-- the age decides the label,\n     as the rule of the shop says -->\n"
        "<TD><@IF EXPR='<@VAR NAME=age> >= 18'>adult<@ELSE>minor</@IF></TD>\n"
        "<TD TITLE=\"count of rows\">@@count of <@TOTALROWS></TD><TD><A HREF=\"detail?id=<@COLUMN "
        "NAME=id>\">more</A></TD></TR>\n";
    std::string page(top);
    page.reserve(kPageBytes + rows.size());
    while (page.size() < kPageBytes) page += rows;
    return page;
}

// Two editors holding the same page, one with each lexer.
struct Editors {
    explicit Editors(const std::string& page) {
        ours.InitializeColoring(&oursEditor);
        oursEditor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.c_str());
        stockEditor.setLexer(&stockLexer);
        stockEditor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.c_str());
    }
    bool dictionaryBuilt = (EnsureTagDictionary(), true);
    QsciScintilla oursEditor;
    QsciScintilla stockEditor;
    CSyntaxColorEdit ours;
    QsciLexerHTML stockLexer;
};

void ColourWholePage(benchmark::State& state, std::string_view top) {
    Editors editors(GeneratedPage(top));
    double stockTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double ours = Seconds([&] {
            editors.ours.Lexer().RestyleAll();
            StyleWholePage(editors.oursEditor);
        });
        stockTotal += Seconds([&] { StyleWholePage(editors.stockEditor); });
        oursTotal += ours;
        state.SetIterationTime(ours);
    }
    state.counters["stock_s"] = stockTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / stockTotal;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPageBytes));
}

void BM_ColourPage(benchmark::State& state) {
    ColourWholePage(state, "");
}

void BM_ColourPageWithUnclosedQuoteAtTop(benchmark::State& state) {
    ColourWholePage(state, "<HTML>\n<BODY CLASS=\"main>\n");
}

// A character typed in the middle of a styled page, then taken out again: the time to style the lines of
// an editor window around the edit, per edit. The component's own work for the edit is not counted, so
// this is the lexers' time alone.
void BM_ColouringPerKeystrokeInTheMiddle(benchmark::State& state) {
    Editors editors(GeneratedPage(""));
    for (QsciScintilla* editor : {&editors.oursEditor, &editors.stockEditor}) {
        // As the editors' windows do: without it every edit counts the characters up to it.
        editor->SendScintilla(
            QsciScintillaBase::SCI_SETMODEVENTMASK,
            long(QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE));
        StyleWholePage(*editor);
    }
    auto restyle = [](QsciScintilla& editor, long line) {
        return Seconds([&] {
            editor.SendScintilla(
                QsciScintillaBase::SCI_COLOURISE,
                static_cast<unsigned long>(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)),
                editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line + 50));
        });
    };
    auto typeAndTakeOut = [&restyle](QsciScintilla& editor, const char* text) {
        const long line = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) / 2;
        const long middle = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line) + 5;
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(middle), text);
        double styling = restyle(editor, line);
        editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(middle), 1L);
        styling += restyle(editor, line);
        return styling / 2;
    };
    double stockTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double ours = typeAndTakeOut(editors.oursEditor, "\"");
        stockTotal += typeAndTakeOut(editors.stockEditor, "\"");
        oursTotal += ours;
        state.SetIterationTime(ours);
    }
    state.counters["stock_s"] = stockTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / stockTotal;
}

// Lines that each open a tag and a quote and close neither (a damaged or generated page): every line's
// look-ahead stays open to the end of the page. 1,500, 6,000 and 24,000 lines, with the growth fitted.
void BM_ColourUnclosedTagLines(benchmark::State& state) {
    EnsureTagDictionary();
    std::string page;
    for (int64_t line = 0; line < state.range(0); ++line) page += "<@VAR \"a\n";
    QsciScintilla editor;
    CSyntaxColorEdit ours;
    ours.InitializeColoring(&editor);
    editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.c_str());
    for (auto _ : state)
        state.SetIterationTime(Seconds([&] {
            ours.Lexer().RestyleAll();
            StyleWholePage(editor);
        }));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ColourUnclosedTagLines)
    ->Arg(1500)
    ->Arg(6000)
    ->Arg(24000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ColourPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPageWithUnclosedQuoteAtTop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColouringPerKeystrokeInTheMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
