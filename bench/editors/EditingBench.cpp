// Editing large texts as the user does: Replace All over a 20 MB text beside one regular-expression pass
// over it, and a keystroke (and the first Enter) in a 10 MB page with our editor and lexer beside the
// editing component with its stock HTML lexer, and the peak memory of that page with each. Each benchmark
// reports our figure and the ratio to its peer as counters.

#include <benchmark/benchmark.h>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <malloc.h>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchTagDictionary.h"
#include "WholePageStyling.h"
#include "editors/FindSearchEngine.h"
#include "editors/ReplaceDialog.h"
#include "editors/SyntaxColorEdit.h"
#include "editors/TextEditWindow.h"
#include "model/TagDictionary.h"
#include "tests/PaintCounter.h"

namespace {

double Seconds(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of every thread of the process, in seconds: work handed to a second thread counts too.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Timed(const auto& work) {
    const double cpuStart = ProcessCpuSeconds();
    Timing timing;
    timing.wall = Seconds(work);
    timing.cpu = ProcessCpuSeconds() - cpuStart;
    return timing;
}

// The text editor as the text view holds it: our editing window coloured by our lexer.
class ColouredEditor : public CTextEditWindow {
  public:
    ColouredEditor() { colouring_.InitializeColoring(this); }

  protected:
    bool AskEditable() override { return true; }

  private:
    CSyntaxColorEdit colouring_;
};

// 216,000 lines of about 97 bytes, each with one "rich" among words drawn from a small list: about 20 MB.
// No two neighbouring lines are alike, so no pass gains from a line it has just read.
constexpr int kReplaceLines = 216'000;
QByteArray TextWithMatches() {
    static const char* const kWords[] = {
        "the",   "text",  "of",     "this", "line",  "goes",  "on",   "with", "a",     "few",   "more",
        "words", "and",   "then",   "to",   "end",   "it",    "page", "meta", "tag",   "value", "shop",
        "order", "table", "column", "name", "field", "query", "form", "list", "price", "stock"};
    constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    QByteArray text;
    text.reserve(qsizetype(100) * kReplaceLines);
    for (int index = 0; index < kReplaceLines; ++index) {
        const qsizetype lineStart = text.size();
        const qsizetype richAt = 10 + qsizetype(next() % 70);
        while (text.size() - lineStart < richAt) text.append(kWords[next() % kWordCount]).append(' ');
        text.append("rich");
        while (text.size() - lineStart < 92) text.append(' ').append(kWords[next() % kWordCount]);
        text.append(".\n");
    }
    return text;
}

CText TextOf(const QByteArray& bytes) {
    CText text;
    text.Assign(bytes.constData(), uint32_t(bytes.size()));
    return text;
}

// The Replace dialog's engine, whose searches can be made to try the expression at every place of the text
// as a plain matcher loop does, rather than go straight to where its leading literal stands.
class PeerableSearchEngine : public CFindSearchEngine {
  public:
    bool skips = true;

  protected:
    bool SkipsToLeadingLiteral() const override { return skips; }
};

// Replace All as the Replace dialog runs it on a text window: the engine builds the new text in one pass
// and the editor takes it as one undo step. The peer is one pass of the same expression over the text, tried
// at every place as a user's own matcher loop would. Each goes first in turn: whichever runs right after the
// other pays for the memory the other has just freed or dirtied, which is not the cost of either.
struct ReplaceAllRun {
    Timing pass;
    Timing replace;
    int32_t replaced = 0;
};

ReplaceAllRun PassAndReplaceAll(ColouredEditor& editor, const QByteArray& bytes, bool passFirst) {
    PeerableSearchEngine engine;
    engine.SetFindText(QStringLiteral("r(ic)h"), false, true);
    engine.SetReplacementText(QStringLiteral("R\\1H"), true);
    CTextMatch match;
    ReplaceAllRun run;
    editor.SetFileBytes(bytes);
    const auto pass = [&] {
        engine.skips = false;
        run.pass = Timed([&] {
            int32_t status = engine.FindFirstIn(match, TextOf(bytes), 0, TextEncoding::Utf8);
            while (status == 0) status = engine.FindNext(match, 0);
        });
        engine.skips = true;
    };
    const auto replaceAll = [&] {
        run.replace =
            Timed([&] { run.replaced = ReplaceAllInEditorText(engine, editor, [] { return true; }); });
    };
    if (passFirst) pass();
    replaceAll();
    if (!passFirst) pass();
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ratio is of the medians: now and then a pass that follows a Replace All takes several times as long.
void BM_ReplaceAllBesideOneRegexPass(benchmark::State& state) {
    EnsureTagDictionary();
    const QByteArray bytes = TextWithMatches();
    ColouredEditor editor;
    // The first run in a process also pays for the kernel's first touch of every fresh page of the large
    // buffers (about 3× the rest on a loaded machine): the steady state is measured.
    PassAndReplaceAll(editor, bytes, true);
    std::vector<double> passes, replacements, passesCpu, replacementsCpu;
    int32_t replaced = 0;
    for (auto _ : state) {
        const ReplaceAllRun run = PassAndReplaceAll(editor, bytes, passes.size() % 2 == 0);
        passes.push_back(run.pass.wall);
        replacements.push_back(run.replace.wall);
        passesCpu.push_back(run.pass.cpu);
        replacementsCpu.push_back(run.replace.cpu);
        replaced = run.replaced;
        state.SetIterationTime(run.replace.wall);
    }
    state.counters["replaced"] = replaced;
    state.counters["replace_median_s"] = Median(replacements);
    state.counters["pass_median_s"] = Median(passes);
    state.counters["ratio"] = Median(replacements) / Median(passes);
    // The CPU time of all threads: what Replace All costs the machine, its second walk included.
    state.counters["replace_cpu_median_s"] = Median(replacementsCpu);
    state.counters["pass_cpu_median_s"] = Median(passesCpu);
    state.counters["cpu_ratio"] = Median(replacementsCpu) / Median(passesCpu);
}

constexpr size_t kPageBytes = 10 * 1024 * 1024;
QByteArray GeneratedPage(size_t bytes = kPageBytes) {
    const QByteArray rows =
        "<TR CLASS=\"row\"><TD ALIGN=right><@COLUMN NAME='people.name' ENCODING=HTML></TD>\n"
        "<!-- the age decides the label,\n     as the rule of the shop says -->\n"
        "<TD><@IF EXPR='<@VAR NAME=age> >= 18'>adult<@ELSE>minor</@IF></TD>\n"
        "<TD TITLE=\"count of rows\">@@count of <@TOTALROWS></TD></TR>\n";
    QByteArray page;
    page.reserve(qsizetype(bytes + size_t(rows.size())));
    while (size_t(page.size()) < bytes) page += rows;
    return page;
}

// A page opened as the text view opens a file: our editing window coloured by our lexer.
std::unique_ptr<QsciScintilla> OpenInOurEditor(const QByteArray& page) {
    auto editor = std::make_unique<ColouredEditor>();
    editor->SetFileBytes(page);
    return editor;
}

// The editing component with its stock HTML lexer.
class StockEditor : public QsciScintilla {
  public:
    StockEditor() {
        setUtf8(true);
        setLexer(&lexer_);
    }

  private:
    QsciLexerHTML lexer_;
};

std::unique_ptr<QsciScintilla> OpenInStockEditor(const QByteArray& page) {
    auto editor = std::make_unique<StockEditor>();
    editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
    return editor;
}

// A window's size, and the whole page styled as scrolling to its end would style it.
void ColourWholePage(QsciScintilla& editor) {
    editor.resize(800, 600);
    StyleWholePage(editor);
}

struct PageEditors {
    PageEditors() {
        const QByteArray page = GeneratedPage();
        ours = OpenInOurEditor(page);
        stock = OpenInStockEditor(page);
        for (QsciScintilla* editor : {ours.get(), stock.get()}) ColourWholePage(*editor);
    }
    bool dictionaryBuilt = (EnsureTagDictionary(), true);
    std::unique_ptr<QsciScintilla> ours;
    std::unique_ptr<QsciScintilla> stock;
};

void PressKey(QsciScintilla& editor, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &press);
}

// The caret a little into the line, then the key, then the styling a repaint of the window asks for.
void TypeOnLine(QsciScintilla& editor, long line, int key, const QString& text) {
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                         editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line) + 5);
    PressKey(editor, key, text);
    editor.SendScintilla(
        QsciScintillaBase::SCI_COLOURISE,
        static_cast<unsigned long>(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED)),
        editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line + 50));
}

void TypeInTheMiddle(QsciScintilla& editor, int key, const QString& text) {
    TypeOnLine(editor, editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) / 2, key, text);
}

void BM_KeystrokeInATenMegabytePage(benchmark::State& state) {
    PageEditors editors;
    double stockTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double ours =
            Seconds([&] { TypeInTheMiddle(*editors.ours, Qt::Key_QuoteDbl, QStringLiteral("\"")); });
        stockTotal +=
            Seconds([&] { TypeInTheMiddle(*editors.stock, Qt::Key_QuoteDbl, QStringLiteral("\"")); });
        oursTotal += ours;
        state.SetIterationTime(ours);
        for (QsciScintilla* editor : {editors.ours.get(), editors.stock.get()})
            PressKey(*editor, Qt::Key_Backspace, QString());
    }
    state.counters["stock_s"] = stockTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / stockTotal;
}

// The editing component alone, told of the same events before each edit as our window asks for.
class BareComponent : public QsciScintilla {
  public:
    BareComponent() {
        setUtf8(true);
        SendScintilla(SCI_SETMODEVENTMASK, long(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    }
};

// A key typed (and taken back) in the middle (argument 0) or on the last line (1) of a 10 MB page: our text
// window with its lexer, the scroll width kept at the longest line, beside the component alone.
void BM_KeystrokeBesideTheBareComponent(benchmark::State& state) {
    EnsureTagDictionary();
    const QByteArray page = GeneratedPage();
    const std::unique_ptr<QsciScintilla> ours = OpenInOurEditor(page);
    auto bare = std::make_unique<BareComponent>();
    bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
    const auto line = [&state](QsciScintilla& editor) {
        const long lines = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        return state.range(0) == 0 ? lines / 2 : lines - 2;
    };
    for (QsciScintilla* editor : {ours.get(), static_cast<QsciScintilla*>(bare.get())}) {
        ColourWholePage(*editor);
        // The first key pays for what is counted once per page.
        TypeOnLine(*editor, line(*editor), Qt::Key_QuoteDbl, QStringLiteral("\""));
        PressKey(*editor, Qt::Key_Backspace, QString());
    }
    double bareTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        const double key =
            Seconds([&] { TypeOnLine(*ours, line(*ours), Qt::Key_QuoteDbl, QStringLiteral("\"")); });
        bareTotal += Seconds([&] { TypeOnLine(*bare, line(*bare), Qt::Key_QuoteDbl, QStringLiteral("\"")); });
        oursTotal += key;
        state.SetIterationTime(key);
        for (QsciScintilla* editor : {ours.get(), static_cast<QsciScintilla*>(bare.get())})
            PressKey(*editor, Qt::Key_Backspace, QString());
    }
    state.counters["bare_ms"] = bareTotal / double(state.iterations()) * 1e3;
    state.counters["ratio"] = oursTotal / bareTotal;
}

// What the user types in a page: markup, words, quotes and line ends, as one key after another.
const QString& TypedSequence() {
    static const QString keys = QStringLiteral(
        "<p class=\"note\">Some words typed here, <b>bold</b> and more.</p>\r"
        "<@VAR NAME=\"total\"> items in <i>stock</i>; the rest \"quoted\" on.\r");
    return keys;
}

void TypeKey(QsciScintilla& editor, QChar key) {
    const int code = key == u'\r' ? int(Qt::Key_Return) : int(key.toUpper().unicode());
    PressKey(editor, code, QString(key));
}

double Median(std::vector<double> values);

// Each key of the sequence typed into a page of N KiB at its middle, the events it leaves handled (the
// window's paint among them), as the user sees it: our text window with its lexer beside the bare component
// with the same event mask. Reports the median and the slowest key of each, and how many keys of ours took
// over 16 ms.
void BM_KeystrokeStallsByPageSize(benchmark::State& state) {
    EnsureTagDictionary();
    const QByteArray page = GeneratedPage(size_t(state.range(0)) * 1024);
    std::unique_ptr<QsciScintilla> ours = OpenInOurEditor(page);
    auto bare = std::make_unique<BareComponent>();
    bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
    std::vector<double> oursKeys, bareKeys;
    for (QsciScintilla* editor : {ours.get(), static_cast<QsciScintilla*>(bare.get())}) {
        editor->resize(800, 600);
        editor->show();
        editor->setFocus();
        const long middle = editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) / 2;
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                              editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, middle));
        editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
        // The lines above are styled while idle: the keys are timed once that has ended.
        StyleWholePage(*editor);
        QCoreApplication::processEvents();
        editor->hide();
    }
    for (auto _ : state) {
        for (QsciScintilla* editor : {ours.get(), static_cast<QsciScintilla*>(bare.get())}) {
            editor->show();
            editor->setFocus();
            QCoreApplication::processEvents();
            std::vector<double>& keys = editor == ours.get() ? oursKeys : bareKeys;
            for (QChar key : TypedSequence())
                keys.push_back(Seconds([&] {
                    TypeKey(*editor, key);
                    QCoreApplication::processEvents();
                }));
            editor->hide();
        }
    }
    const auto report = [&state](const std::string& name, const std::vector<double>& keys) {
        state.counters[name + "_median_ms"] = Median(keys) * 1e3;
        state.counters[name + "_max_ms"] = *std::max_element(keys.begin(), keys.end()) * 1e3;
    };
    report("ours", oursKeys);
    report("bare", bareKeys);
    state.counters["ours_over_16ms"] =
        double(std::count_if(oursKeys.begin(), oursKeys.end(), [](double key) { return key > 0.016; }));
}

// The longest time the application is busy at a stretch, from showing a page just opened (shown, with the
// focus) through a move of the caret and the window and the events it leaves, until our lexer has styled
// every line asked for (the bare component: until a few rounds of events find nothing to do); and how often
// the window was painted from the move on.
struct Stretch {
    double longest = 0;
    int paints = 0;
};
Stretch LongestStretch(QsciScintilla& editor, const std::function<void()>& move) {
    const auto* lexer = dynamic_cast<const CSyntaxColorLexer*>(editor.lexer());
    Stretch stretch;
    stretch.longest = Seconds([&] {
        editor.resize(800, 600);
        editor.show();
        editor.setFocus();
    });
    const auto idleRounds = [&] {
        for (int quiet = 0; quiet < 5;) {
            const bool settled = lexer == nullptr || lexer->Settled();
            stretch.longest = std::max(stretch.longest, Seconds([] { QCoreApplication::processEvents(); }));
            quiet = settled ? quiet + 1 : 0;
        }
    };
    idleRounds();
    const PaintCounter counter(editor.viewport());
    stretch.longest = std::max(stretch.longest, Seconds(move));
    idleRounds();
    stretch.paints = counter.paints;
    editor.hide();
    return stretch;
}

// The stretches of each move of a page (a fresh window for every move), our text window with its lexer
// beside the bare component, each going first in turn: ours[m] and bare[m] gather those of move m.
using Move = void (*)(QsciScintilla&);
struct MoveStretches {
    std::vector<std::vector<Stretch>> ours, bare;
};
void MeasureMoves(const QByteArray& page, const std::vector<Move>& moves, int iteration,
                  MoveStretches& stretches) {
    stretches.ours.resize(moves.size());
    stretches.bare.resize(moves.size());
    for (int turn = 0; turn < 2; ++turn) {
        const bool oursNow = (turn + iteration) % 2 == 0;
        for (size_t m = 0; m < moves.size(); ++m) {
            std::unique_ptr<QsciScintilla> editor;
            if (oursNow) {
                editor = OpenInOurEditor(page);
            } else {
                editor = std::make_unique<BareComponent>();
                editor->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
            }
            (oursNow ? stretches.ours : stretches.bare)[m].push_back(
                LongestStretch(*editor, [&] { moves[m](*editor); }));
        }
    }
}

double LongestMilliseconds(const std::vector<Stretch>& stretches) {
    double longest = 0;
    for (const Stretch& stretch : stretches) longest = std::max(longest, stretch.longest);
    return longest * 1e3;
}

int MostPaints(const std::vector<Stretch>& stretches) {
    int most = 0;
    for (const Stretch& stretch : stretches) most = std::max(most, stretch.paints);
    return most;
}

void ToMiddleLine(QsciScintilla& editor) {
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOLINE,
                         editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) / 2);
    QCoreApplication::processEvents();
}

void ToEnd(QsciScintilla& editor) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&editor, &press);
    QCoreApplication::processEvents();
}

// A page of N KiB opened and moved to its middle (the caret put on its middle line and scrolled into view,
// as Find and Replace move it) or to its end (Ctrl+End): the longest stretch of each, our text window with
// its lexer beside the bare component, each going first in turn; and the most paints of our window in a move.
void BM_MoveStallsByPageSize(benchmark::State& state) {
    EnsureTagDictionary();
    const QByteArray page = GeneratedPage(size_t(state.range(0)) * 1024);
    MoveStretches stretches;
    int iteration = 0;
    for (auto _ : state) MeasureMoves(page, {ToMiddleLine, ToEnd}, iteration++, stretches);
    state.counters["ours_middle_max_ms"] = LongestMilliseconds(stretches.ours[0]);
    state.counters["ours_end_max_ms"] = LongestMilliseconds(stretches.ours[1]);
    state.counters["bare_middle_max_ms"] = LongestMilliseconds(stretches.bare[0]);
    state.counters["bare_end_max_ms"] = LongestMilliseconds(stretches.bare[1]);
    state.counters["ours_middle_paints"] = MostPaints(stretches.ours[0]);
    state.counters["ours_end_paints"] = MostPaints(stretches.ours[1]);
}

// A page of one line of N MiB (markup written without line ends, as a minified page is) opened and moved to
// its end (Ctrl+End): the longest stretch, ours beside the bare component; and beside them our lexer's share,
// the time it takes to style the line in an editor that is not shown.
void BM_LongLineStallsBySize(benchmark::State& state) {
    EnsureTagDictionary();
    QByteArray page = GeneratedPage(size_t(state.range(0)) * 1024 * 1024);
    page.replace('\n', ' ');
    MoveStretches stretches;
    double styling = 0;
    int iteration = 0;
    for (auto _ : state) {
        MeasureMoves(page, {ToEnd}, iteration++, stretches);
        QsciScintilla editor;
        CSyntaxColorEdit colouring;
        colouring.InitializeColoring(&editor);
        editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, page.constData());
        styling = std::max(styling, Seconds([&] { StyleWholePage(editor); }));
    }
    state.counters["ours_max_ms"] = LongestMilliseconds(stretches.ours[0]);
    state.counters["bare_max_ms"] = LongestMilliseconds(stretches.bare[0]);
    state.counters["lexer_max_ms"] = styling * 1e3;
}

// The first Enter after a page is opened and coloured.
void BM_FirstEnterInATenMegabytePage(benchmark::State& state) {
    double stockTotal = 0, oursTotal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PageEditors editors;
        state.ResumeTiming();
        const double ours =
            Seconds([&] { TypeInTheMiddle(*editors.ours, Qt::Key_Return, QStringLiteral("\r")); });
        stockTotal += Seconds([&] { TypeInTheMiddle(*editors.stock, Qt::Key_Return, QStringLiteral("\r")); });
        oursTotal += ours;
        state.SetIterationTime(ours);
    }
    state.counters["stock_s"] = stockTotal / double(state.iterations());
    state.counters["ratio"] = oursTotal / stockTotal;
}

// The process's resident size (VmRSS) or its peak (VmHWM) in bytes.
int64_t ResidentBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ')[0].toLongLong() * 1024;
    return -1;
}

// From here on the peak resident size starts at the present resident size.
bool ResetPeakResidentSize() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How far the process's resident size rises above where it stood while a 10 MB page is read into memory,
// opened, coloured to its end and typed in the middle of.
int64_t PeakGrowthOfPage(std::unique_ptr<QsciScintilla> (*open)(const QByteArray&)) {
    malloc_trim(0);
    const int64_t before = ResidentBytes("VmRSS:");
    if (before < 0 || !ResetPeakResidentSize()) return -1;
    {
        const std::unique_ptr<QsciScintilla> editor = open(GeneratedPage());
        ColourWholePage(*editor);
        TypeInTheMiddle(*editor, Qt::Key_QuoteDbl, QStringLiteral("\""));
    }
    return ResidentBytes("VmHWM:") - before;
}

// The peak memory of a 10 MB page with our editor and lexer beside the component with its stock lexer:
// each as its peak above the process before the page, the smaller of two tries (the first pays for what
// is made once per process), and as the peaks of two processes that differ only in the page's editor.
void BM_PeakMemoryOfATenMegabytePage(benchmark::State& state) {
    EnsureTagDictionary();
    const int64_t process = ResidentBytes("VmRSS:");
    int64_t ours = INT64_MAX, stock = INT64_MAX;
    for (auto _ : state)
        for (int round = 0; round < 2; ++round) {
            ours = std::min(ours, PeakGrowthOfPage(OpenInOurEditor));
            stock = std::min(stock, PeakGrowthOfPage(OpenInStockEditor));
        }
    if (ours < 0 || stock < 0 || process < 0) {
        state.SkipWithError("the resident sizes cannot be read or reset");
        return;
    }
    constexpr double kMegabyte = 1024 * 1024;
    state.counters["ours_MB"] = double(ours) / kMegabyte;
    state.counters["stock_MB"] = double(stock) / kMegabyte;
    state.counters["growth_ratio"] = double(ours) / double(stock);
    state.counters["ratio"] = double(process + ours) / double(process + stock);
}

BENCHMARK(BM_ReplaceAllBesideOneRegexPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_KeystrokeInATenMegabytePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeBesideTheBareComponent)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// The page sizes of the stall benchmarks, in KiB, each run twice.
void ByPageSize(benchmark::internal::Benchmark* bench) {
    for (const int kib : {160, 640, 2560, 10240}) bench->Arg(kib);
    bench->Unit(benchmark::kMillisecond)->Iterations(2);
}
BENCHMARK(BM_KeystrokeStallsByPageSize)->Apply(ByPageSize);
BENCHMARK(BM_MoveStallsByPageSize)->Apply(ByPageSize);
BENCHMARK(BM_LongLineStallsBySize)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstEnterInATenMegabytePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakMemoryOfATenMegabytePage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
