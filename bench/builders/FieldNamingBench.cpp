// Naming the fields of a New Record form, and the SQL actions of a build, whose columns all share one
// name (each after the first is numbered), and the SQL actions of columns whose repeated names are
// numbered under bases shortened alike, at 1x, 4x and 16x the columns. Beside each run, the same names
// built by numbering alone, without making them unique. Counters: "growth" is the time per column
// against the 1x run (1.0 when naming is linear), "vs_numbering" the naming's time against numbering's in
// the same run, "faults_per_column" the page faults a naming pass takes per column (memory the allocator
// gave back to the system after the last pass and takes again). README.md tells what the figures show and
// how instructions_per_column.py counts the instructions per column.

#include "builders/BuilderActions.h"
#include "builders/FormInfo.h"
#include "builders/resources/BuilderIds.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

namespace {

constexpr int64_t kFewestColumns = 2000;
// The SQL action names' base: a column name's first 27 characters.
constexpr qsizetype kSqlBaseLength = 27;

CFormInfo FormOfColumns(int64_t count, QString (*nameOf)(int64_t index, int64_t count)) {
    CFormInfo form(nullptr);
    for (int64_t i = 0; i < count; ++i) {
        auto column = std::make_unique<CNRFormColumnInfo>();
        column->SetColumnName(nameOf(i, count));
        form.columns.push_back(std::move(column));
    }
    return form;
}

QString SameName(int64_t, int64_t) {
    return QStringLiteral("name");
}

// Half as many 27-character names as columns, differing only after their 23rd character, each given
// twice (all, then all again): their second SQL action names are numbered under bases shortened alike.
QString NameShortenedAlike(int64_t index, int64_t count) {
    return QString(23, 'p') + QString::number(index % (count / 2), 36).rightJustified(4, 'z');
}

// The peer: every column's name numbered, with no look-up (the number after what prefixOf makes of it).
QStringList NumberedNames(const CFormInfo& form, QString (*prefixOf)(const QString& columnName)) {
    QStringList names;
    names.reserve(qsizetype(form.columns.size()));
    int number = 0;
    for (const auto& column : form.columns)
        names.append(prefixOf(column->GetColumnName()) + QString::number(++number));
    return names;
}

// Each pass makes the names and lets them go, as a build does. Kept out of line so that an instruction
// count can be taken of each alone.
[[gnu::noinline]] void NameFields(const CFormInfo& form) {
    benchmark::DoNotOptimize(form.FieldNames());
}

[[gnu::noinline]] void NumberFields(const CFormInfo& form) {
    benchmark::DoNotOptimize(
        NumberedNames(form, [](const QString& name) { return HTMLNameOf(name) + QLatin1Char('_'); }));
}

[[gnu::noinline]] void NameSqlActions(const CFormInfo& form) {
    TSqlActionNames sqlActionNames;
    QStringList names;
    for (const auto& column : form.columns) names.append(sqlActionNames.Take(column->GetColumnName()));
    benchmark::DoNotOptimize(names);
}

[[gnu::noinline]] void NumberSqlActions(const CFormInfo& form) {
    benchmark::DoNotOptimize(NumberedNames(form, [](const QString& name) {
        return HTMLNameOf(name.left(kSqlBaseLength)) + QStringLiteral("_SQL");
    }));
}

struct Pass {
    double seconds = 0;
    long pageFaults = 0;
};

long PageFaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

Pass Measure(void (*work)(const CFormInfo&), const CFormInfo& form) {
    const long faults = PageFaultsSoFar();
    const auto start = std::chrono::steady_clock::now();
    work(form);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, PageFaultsSoFar() - faults};
}

// Times the naming (the benchmark's time) and its numbering peer in turn over the same columns.
void MeasureAgainstNumbering(benchmark::State& state, QString (*nameOf)(int64_t index, int64_t count),
                             void (*naming)(const CFormInfo&), void (*numbering)(const CFormInfo&),
                             double& fewestPerColumn) {
    const int64_t columns = state.range(0);
    const CFormInfo form = FormOfColumns(columns, nameOf);
    Pass named;
    double numberedSeconds = 0;
    for (auto _ : state) {
        const Pass pass = Measure(naming, form);
        state.SetIterationTime(pass.seconds);
        named.seconds += pass.seconds;
        named.pageFaults += pass.pageFaults;
        numberedSeconds += Measure(numbering, form).seconds;
    }
    const double passes = double(state.iterations());
    const double perColumn = named.seconds / passes / double(columns);
    // The 1x run comes first and sets the scale for the others.
    if (columns == kFewestColumns) fewestPerColumn = perColumn;
    state.counters["ns_per_column"] = perColumn * 1e9;
    state.counters["growth"] = fewestPerColumn > 0 ? perColumn / fewestPerColumn : 0;
    state.counters["vs_numbering"] = named.seconds / numberedSeconds;
    state.counters["faults_per_column"] = double(named.pageFaults) / passes / double(columns);
    state.SetComplexityN(columns);
}

void BM_FieldNamesOfRepeatedColumns(benchmark::State& state) {
    static double fewestPerColumn = 0;
    MeasureAgainstNumbering(state, SameName, NameFields, NumberFields, fewestPerColumn);
}

void RegisterBuilderStrings() {
    // The SQL action names' suffix is one.
    [[maybe_unused]] static const bool registered = (RegisterBuilderResources(), true);
}

void BM_SqlActionNamesOfRepeatedColumns(benchmark::State& state) {
    RegisterBuilderStrings();
    static double fewestPerColumn = 0;
    MeasureAgainstNumbering(state, SameName, NameSqlActions, NumberSqlActions, fewestPerColumn);
}

void BM_SqlActionNamesOfBasesShortenedAlike(benchmark::State& state) {
    RegisterBuilderStrings();
    static double fewestPerColumn = 0;
    MeasureAgainstNumbering(state, NameShortenedAlike, NameSqlActions, NumberSqlActions, fewestPerColumn);
}

void AtOneFourAndSixteenTimes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(kFewestColumns)
        ->Arg(4 * kFewestColumns)
        ->Arg(16 * kFewestColumns)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}
BENCHMARK(BM_FieldNamesOfRepeatedColumns)->Apply(AtOneFourAndSixteenTimes);
BENCHMARK(BM_SqlActionNamesOfRepeatedColumns)->Apply(AtOneFourAndSixteenTimes);
BENCHMARK(BM_SqlActionNamesOfBasesShortenedAlike)->Apply(AtOneFourAndSixteenTimes);

}  // namespace
