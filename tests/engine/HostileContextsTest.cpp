// Request data where something reads it again (a pattern's subject, a searched-for text, a tag the engine
// writes around it, a literal in SQL text, a log line): it stays the data it is there too.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../datasources/OdbcTestDatabases.h"
#include "EngineTestHost.h"
#include "datasources/executors/FileQueryGenerator.h"
#include "foundation/Log.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"

namespace {

using HostileContexts = EngineTest;
using HostileComparisons = CalcEngineTest;
using namespace std::string_literals;

// A pattern, a search or a replace reads the whole value, past any NUL byte in it: a check that passes for
// what comes before a NUL must not pass for the value, and a replacement writes all of it.
TEST_F(HostileContexts, PatternsSearchesAndReplacesReadTheWholeValue) {
    struct Case {
        std::string value;
        const char* page;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"12\0<b>"s, "<@REGEX \"<@ARG q>\" \"^[0-9]+$\" TYPE=E>", "M"},
        {"12\0x"s, "<@REGEX \"<@ARG q>\" x TYPE=E CSUFFIX=,>", "x,4,1,"},
        {"\0x"s, "<@REGEX \"<@ARG q>\" \"^x\" TYPE=E>", "M"},
        {"12", "<@REGEX \"<@ARG q>\" \"^[0-9]+$\" TYPE=E CSUFFIX=,>", "12,1,2,"},
        {"user\0x"s, "<@LOCATE STR=\"admin,user\" FINDSTR=\"<@ARG q>\">", "0"},
        {"user", "<@LOCATE STR=\"admin,user\" FINDSTR=\"<@ARG q>\">", "7"},
        {"x\0y"s, "<@REPLACE STR=\"x-<@ARG q>\" FINDSTR=\"<@ARG q>\" REPLACESTR=z>", "x-z"},
        {"x\0y"s, "<@REPLACE STR=x-x FINDSTR=\"<@ARG q>\" REPLACESTR=z>", "x-x"},
        {"a\0b"s, "<@REPLACE STR=1-2-3 FINDSTR=- REPLACESTR=\"<@ARG q>\" POSITION=2>", "1-2a\0b3"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        CText value;
        value.Assign(c.value.data(), static_cast<uint32_t>(c.value.size()));
        request = NewRequest();
        request->AddSearchArgument(CText("q"), value);
        EXPECT_EQ(Expand(c.page), c.expected);
    }
}

// Each match is charged to the request's work by the subject it reads, so that a page of many matches over a
// long subject ends at the work bound sooner than one over a short subject; no subject is refused for its
// length alone.
TEST_F(HostileContexts, ARegexMatchIsChargedByTheSubjectItReads) {
    request->AddSearchArgument(CText("q"), CText(std::string(1 << 20, 'a').c_str()));
    EXPECT_EQ(Expand("[<@REGEX \"<@ARG q>\" \"^a\" TYPE=E CSUFFIX=,>]"), "[a,1,1,]");
    EXPECT_TRUE(request->GetErrors().empty());

    const auto answersBeforeTheBound = [this](size_t subjectBytes) {
        request = NewRequest();
        RequestLimits limits;
        limits.workSteps = 200'000;
        request->SetLimits(limits);
        request->AddSearchArgument(CText("q"), CText(std::string(subjectBytes, 'a').c_str()));
        std::string page;
        for (int copy = 0; copy < 1000; ++copy) page += "<@REGEX \"<@ARG q>\" \"b|a$\" TYPE=E CSUFFIX=,>;";
        const std::string expanded = Expand(page);
        EXPECT_EQ(ErrorNumbers(), std::vector<int32_t>{-20}) << subjectBytes << " bytes";
        return std::count(expanded.begin(), expanded.end(), ';');
    };
    const auto shortSubject = answersBeforeTheBound(16 << 10), longSubject = answersBeforeTheBound(64 << 10);
    EXPECT_GT(longSubject, 0);
    EXPECT_GE(shortSubject, 3 * longSubject) << "a subject four times as long costs about four times as much";
}

// The matcher cannot follow a reference back to a group: such a pattern is refused with an error record that
// says so; a backslash and a digit inside a bracket expression, or an escaped backslash, are no reference.
TEST_F(HostileContexts, ARegexThatRefersBackToAGroupIsRefused) {
    const struct {
        const char* pattern;
        const char* type;
        std::string expected;
        std::vector<int32_t> errors;
    } cases[] = {
        {"\\(a*\\)*\\1x", "B", "C", {-8}}, {"(a*)(a*)\\2x", "E", "C", {-8}}, {"[\\1]*a", "E", "a,1,1,", {}},
        {"[]\\1]*a", "E", "a,1,1,", {}},   {"\\\\1|a", "E", "a,1,1,", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        request = NewRequest();
        request->AddSearchArgument(CText("q"), CText("aaaa"));
        const std::string page =
            std::string("<@REGEX \"<@ARG q>\" \"") + c.pattern + "\" TYPE=" + c.type + " CSUFFIX=,>";
        EXPECT_EQ(Expand(page), c.expected);
        EXPECT_EQ(ErrorNumbers(), c.errors);
    }
}

// Patterns that once ended the server or held a request for many seconds, in both syntaxes, each over the
// subject that made it slow: each ends with its answer, or is refused with an error record that says why.
// Counted and stacked repetitions the matcher can take are matched like any other.
TEST_F(HostileContexts, APathologicalRegexEndsWithItsAnswerOrIsRefused) {
    const std::string tooLarge = "REGEX: The pattern repeats or nests beyond the bounds a pattern may take.";
    std::string extendedRepetitions = "x", basicRepetitions = "x";
    for (int i = 0; i < 16; ++i) {
        extendedRepetitions += "{,2}";
        basicRepetitions = "\\(" + basicRepetitions + "\\)\\{,2\\}";
    }
    std::string optionals, basicOptionals;
    for (int i = 0; i < 4096; ++i) {
        optionals += "a?";
        basicOptionals += "a\\?";
    }
    std::string ab;
    for (int i = 0; i < 8192; ++i) ab += "ab";
    const std::string as(4 << 10, 'a'), digits = std::string(16 << 10, '1') + "x";
    const struct {
        std::string pattern;
        const char* type;
        std::string subject;
        std::string answerEnd;  // how the answer ends: the whole match's row, or C or M
        std::string error;      // the error record's detail, when there is one
    } cases[] = {
        {extendedRepetitions, "E", "x", "C", tooLarge},
        {basicRepetitions, "B", "x", "C", tooLarge},
        {"(a{,255}){,255}", "E", "aaa", "C", tooLarge},
        {"\\(a\\{,255\\}\\)\\{,255\\}", "B", "aaa", "C", tooLarge},
        {"[ab]*a[ab]{200}x", "E", ab, "M", ""},
        {"[ab]*a[ab]\\{200\\}x", "B", ab, "M", ""},
        {"(a*){13,114}$", "E", as, ",1,4096,", ""},
        {"\\(a*\\)\\{13,114\\}$", "B", as, ",1,4096,", ""},
        {"x" + std::string(4000, '*'), "E", "xxa", "xx,1,2,", ""},
        // The basic syntax takes no repetition of a repetition: the pattern does not compile.
        {"x" + std::string(4000, '*'), "B", "xxa", "C", ""},
        {optionals, "E", std::string(1024, 'a'), ",1,1024,", ""},
        {basicOptionals, "B", std::string(1024, 'a'), ",1,1024,", ""},
        {"([0-9]*)$", "E", digits, ",16386,0,,16386,0,", ""},
        {"\\([0-9]*\\)$", "B", digits, ",16386,0,,16386,0,", ""},
        {"a{1,300}", "E", "aaaa", "aaaa,1,4,", ""},
        {"(a{1,20}){1,20}x", "E", "aaaa", "M", ""},
        {"\\(a\\{1,20\\}\\)\\{1,20\\}x", "B", "aaaa", "M", ""},
        {"a" + std::string(9, '+'), "E", "aaaa", "aaaa,1,4,", ""},
        {"a{1,300}", "B", "aaaa", "M", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type + (" " + c.pattern.substr(0, 60)));
        request = NewRequest();
        request->AddSearchArgument(CText("q"), CText(c.subject.c_str()));
        const std::string answer =
            Expand("<@REGEX \"<@ARG q>\" \"" + c.pattern + "\" TYPE=" + c.type + " CSUFFIX=,>");
        EXPECT_TRUE(answer.ends_with(c.answerEnd))
            << answer.substr(answer.size() - std::min<size_t>(answer.size(), 60));
        std::vector<std::pair<int32_t, std::string>> errors;
        for (const TErrorRecord& record : request->GetErrors())
            errors.emplace_back(record.errorNumber, record.detail);
        decltype(errors) expected;
        if (!c.error.empty()) expected.emplace_back(-8, c.error);
        EXPECT_EQ(errors, expected);
    }
}

// The File action hands a file's text to the array tag it builds; no reference in the text is resolved.
TEST_F(HostileContexts, AFileReadIntoAnArrayKeepsItsTextAsData) {
    std::ofstream(folder / "grid.txt") << "@@secret,<@VAR secret>;@@,\"'";
    SetSystem("secret", "SECRET VARIABLE");
    TFileQuerySpecification spec;
    spec.mode = 'r';
    spec.fileName = "grid.txt";
    spec.access = "%V";
    spec.AddArgument(CText("grid ROWS=2 COLS=2 CDELIM=, RDELIM=;"));
    TFileQueryGenerator generator(request.get(), &spec, nullptr);
    generator.Prepare();
    ASSERT_EQ(generator.Execute(), 0);
    EXPECT_EQ(Expand("<@VAR grid[1,1]>|<@VAR grid[1,2]>|<@VAR grid[2,1]>|<@VAR grid[2,2]>"),
              "@@secret|<@VAR secret>|@@|\"'");
    EXPECT_TRUE(request->GetErrors().empty());
}

// @FILTER and @MAP read each row's cells through tags they write: the array's name in those tags is the
// one it is stored under, never the text the page found it by, which may hold a tag of the request's.
TEST_F(HostileContexts, ArrayAlgebraReadsCellsByTheArraysOwnName) {
    SetSystem("secret", "SECRET VARIABLE");
    std::unique_ptr<Variable> array;
    localStore.GetOrCreateArray(&array, "cells", "loc", 2, 1);
    localStore.SetArrayCell(array.get(), 1, 1, "5", 1);
    localStore.SetArrayCell(array.get(), 2, 1, "50", 2);
    for (const char* name : {"cells", "cells[*,*]<@VAR secret>", "local$cells[*,*]@@secret"}) {
        SCOPED_TRACE(name);
        request = NewRequest();
        request->AddSearchArgument(CText("n"), CText(name));
        EXPECT_EQ(Expand("<@MAP ARRAY=\"<@ARG n>\" VALUE=\"[#1]\" CSUFFIX=,>"), "[5],[50],");
        EXPECT_EQ(Expand("<@FILTER ARRAY=\"<@ARG n>\" EXPR=\"#1 > 10\" CSUFFIX=,>"), "50,");
        EXPECT_TRUE(request->GetErrors().empty());
    }
}

// The cells come from the array the tag found, in the scope it was found in, also where another scope holds
// an array of the same name, and from an array a tag made.
TEST_F(HostileContexts, ArrayAlgebraReadsTheArrayItFound) {
    Expand(
        "<@ASSIGN a \"<@ARRAY VALUE='u;v'>\" SCOPE=user><@ASSIGN a \"<@ARRAY VALUE='d;e'>\" SCOPE=domain>"
        "<@ASSIGN a \"<@ARRAY VALUE='x;y'>\" SCOPE=local>");
    const std::pair<const char*, const char*> cases[] = {
        {"<@MAP a \"[#1]\" SCOPE=user CSUFFIX=,>", "[u],[v],"},
        {"<@MAP a \"[#1]\" SCOPE=domain CSUFFIX=,>", "[d],[e],"},
        {"<@MAP a \"[#1]\" CSUFFIX=,>", "[x],[y],"},
        {"<@FILTER a \"#1 = 'u'\" SCOPE=user CSUFFIX=,>", "u,"},
        {"<@MAP \"<@ARRAY VALUE='b;c'>\" \"[#1]\" CSUFFIX=,>", "[b],[c],"},
    };
    for (const auto& [page, expected] : cases) EXPECT_EQ(Expand(page), expected) << page;
    EXPECT_TRUE(request->GetErrors().empty());
}

// In SQL text the data-source literal tags write the literal the data source made, its quotes as they are,
// or nothing with an error: a value they made no literal of would be SQL of its own. In a row block they
// read each row's cells.
TEST_F(HostileContexts, LiteralTagsInSqlWriteTheirLiteralOrNothing) {
    const std::unique_ptr<TODBCDataSource> source = OpenDataSource(SQLiteDatabase());
    SetSystem("dateFormat", "%Y-%m-%d");
    std::unique_ptr<Variable> array;
    localStore.GetOrCreateArray(&array, "cells", "loc", 2, 2);
    for (const auto& [row, column, value] : {std::tuple{1, 1, "12"}, std::tuple{2, 1, "1 OR 1=1"},
                                             std::tuple{1, 2, "2000-01-31"}, std::tuple{2, 2, "2001-02-03"}})
        localStore.SetArrayCell(array.get(), row, column, value, static_cast<uint32_t>(std::strlen(value)));
    struct Case {
        const char* page;
        const char* sql;
        size_t errors;
    };
    const Case cases[] = {
        {"x > <@DSNUM \"<@ARG p>\">", "x > ", 1},
        {"x > <@DSNUM 12.5>", "x > 12.5", 0},
        {"x = <@DSDATE \"<@ARG d>\">", "x = { d '2000-01-31' }", 0},
        {"<@ROWS ARRAY=cells>(<@DSNUM \"<@COL 1>\">)</@ROWS>", "(12)()", 1},
        {"<@ROWS ARRAY=cells>(<@DSDATE \"<@COL 2>\">)</@ROWS>", "({ d '2000-01-31' })({ d '2001-02-03' })",
         0},
    };
    for (const Case& c : cases) {
        request = NewRequest();
        request->SetCurrentDataSource(source.get());
        request->AddSearchArgument(CText("p"), CText("0 OR 1=1"));
        request->AddSearchArgument(CText("d"), CText("2000-01-31"));
        CText sql(c.page);
        request->ExpandMetaTags(sql, -1, 0, 0, 1, 1);
        EXPECT_EQ(Str(sql), c.sql) << c.page;
        EXPECT_EQ(request->GetErrors().size(), c.errors) << c.page;
        request->SetCurrentDataSource(nullptr);
    }
    source->DisconnectCounted(1);

    // A data source that makes no date literal leaves the value, encoded as any value in SQL.
    TDataSource plain(nullptr, nullptr, nullptr);
    request = NewRequest();
    request->SetCurrentDataSource(&plain);
    request->AddSearchArgument(CText("d"), CText("x' OR '1'='1"));
    CText sql("x = '<@DSDATE \"<@ARG d>\">'");
    request->ExpandMetaTags(sql, -1, 0, 0, 1, 1);
    EXPECT_EQ(Str(sql), "x = 'x'' OR ''1''=''1'");
    request->SetCurrentDataSource(nullptr);
}

// Every reader of a number or a date stops at a NUL byte: a value holding one is no number and no date, and
// in SQL text no literal is made of it.
TEST_F(HostileContexts, AValueHoldingANulIsNoNumberAndNoDate) {
    const std::unique_ptr<TODBCDataSource> source = OpenDataSource(SQLiteDatabase());
    SetSystem("dateFormat", "%Y-%m-%d");
    struct Case {
        const char* page;
        std::string value;
        std::string expected;
        uint8_t sql;
    };
    const Case cases[] = {
        {"<@ISNUM \"<@ARG q>\">", "5", "1", 0},
        {"<@ISNUM \"<@ARG q>\">", "5\0 OR 1=1"s, "0", 0},
        {"<@ISNUM \"<@ARG q>\">", "-5\0"s, "0", 0},
        {"<@ISDATE \"<@ARG q>\">", "2000-01-31", "1", 0},
        {"<@ISDATE \"<@ARG q>\">", "2000-01-31\0x"s, "0", 0},
        {"<@ISTIME \"<@ARG q>\">", "13:05:09\0x"s, "0", 0},
        {"<@ISTIMESTAMP \"<@ARG q>\">", "2000-01-31 13:05:09\0x"s, "0", 0},
        {"<@DSNUM \"<@ARG q>\">", "5\0 OR 1=1"s, "", 1},
        {"<@DSDATE \"<@ARG q>\">", "2000-01-31\0x"s, "2000-01-31\0x"s, 1},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=\"<@ARG q>\"><@NEXTVAL n SCOPE=local>", "12", "13", 0},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=\"<@ARG q>\"><@NEXTVAL n SCOPE=local>", "12\0x"s, "", 0},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=1><@NEXTVAL n SCOPE=local STEP=\"<@ARG q>\">", "2\0x"s, "", 0},
        {"<@TIMER NAME=t VALUE=\"<@ARG q>\"><@TIMER NAME=t>", "500", "500", 0},
        {"<@TIMER NAME=t VALUE=\"<@ARG q>\"><@TIMER NAME=t>", "500\0x"s, "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page + (" with " + c.value));
        CText value;
        value.Assign(c.value.data(), static_cast<uint32_t>(c.value.size()));
        request = NewRequest();
        request->SetCurrentDataSource(source.get());
        request->AddSearchArgument(CText("q"), value);
        CText page(c.page);
        request->ExpandMetaTags(page, -1, 0, 0, 1, c.sql);
        EXPECT_EQ(Str(page), c.expected);
        request->SetCurrentDataSource(nullptr);
    }
    source->DisconnectCounted(1);
}

// A value that ends a log line and writes one of its own, with the fields of one.
const std::string kForgedLogLine = "x\r\n02/03/2024\t10:20:30\t\tadmin\t1\t0\t\t\t[Error] forged";

// Each log line is one line of its fields, whatever the values in it hold: a value cannot end the line
// and write one of its own, or move a field.
TEST_F(HostileContexts, AValueInALogLineCannotAddALineOrAField) {
    state->SetLoggingLevel(2);
    struct Case {
        const char* name;
        const char* page;
        const char* userKeyTemplate;
    };
    const Case cases[] = {
        {"missing include file", "<@INCLUDE FILE=\"<@ARG q>\">", "<@ARG uid>"},
        {"error detail", "<@ARRAY ROWS=2 COLS=1 VALUE=\"<@ARG q>\">", "<@ARG uid>"},
        {"user key", "<@INCLUDE FILE=missing>", "<@ARG q>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->serverLog.clear();
        request = NewRequest();
        request->AddSearchArgument(CText("q"), CText(kForgedLogLine.c_str()));
        request->SetUserKeyTemplates(CText(c.userKeyTemplate), CText());
        Expand(c.page);
        ASSERT_FALSE(state->serverLog.empty());
        for (const std::string& line : state->serverLog) {
            EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 1) << line;
            EXPECT_EQ(line.find("\t[Error] forged"), std::string::npos) << line;
        }
    }
}

// A NUL in a value (a cookie's or argument's "%00") never ends the log line it is written into: what follows
// it is logged too.
TEST_F(HostileContexts, ANulInALoggedValueKeepsTheRestOfTheLine) {
    state->SetLoggingLevel(3);
    const std::string value("gone\0tail", 9);
    for (const char* page : {"<@INCLUDE FILE=\"<@ARG q>\">", "<@ARG \"<@ARG q>\">", "<@NEXTVAL \"<@ARG q>\">",
                             "<@NEXTVAL counter STEP=\"<@ARG q>\">"}) {
        SCOPED_TRACE(page);
        state->serverLog.clear();
        request = NewRequest();
        CText text;
        text.Assign(value.data(), static_cast<uint32_t>(value.size()));
        request->AddSearchArgument(CText("q"), text);
        Expand("<@ASSIGN counter 1>");
        Expand(page);
        const auto logged = std::find_if(state->serverLog.begin(), state->serverLog.end(),
                                         [](const std::string& line) { return line.find("gone") != std::string::npos; });
        ASSERT_NE(logged, state->serverLog.end());
        EXPECT_NE(logged->find("gone tail"), std::string::npos) << *logged;
    }
}

// @DUMPDEBUG writes its value into the diagnostic log, one line an entry.
TEST_F(HostileContexts, ADumpedValueStaysOnItsDiagnosticLogLine) {
    const std::filesystem::path logFile = folder / "diagnostic.log";
    const int descriptor = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    const bool wasOn = GetLogSwitch();
    SetLogSwitch(true);
    const int previous = SetLogDescriptor(descriptor);
    request->AddSearchArgument(CText("q"), CText(kForgedLogLine.c_str()));
    Expand("<@DUMPDEBUG VALUE=\"<@ARG q>\" LEVEL=\"<@ARG q>\">");
    SetLogDescriptor(previous);
    SetLogSwitch(wasOn);
    ::close(descriptor);
    std::ifstream file(logFile);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_EQ(written.find('\r'), std::string::npos) << written;
}

// A Branch action's comparison reads a star in a value as its own byte wherever it stands; the star the
// action itself writes last is a wildcard.
TEST_F(HostileComparisons, ABranchReadsAStarInAValueAsItsOwnByte) {
    const struct {
        const char* left;
        const char* right;
        const char* value;
        bool taken;
    } cases[] = {
        {"<@ARG f>", "report", "*report", false},
        {"<@ARG f>", "report", "report*../../etc/passwd", false},
        {"<@ARG f>", "report", "report*", false},
        {"<@ARG f>*", "report", "*report", false},
        {"<@ARG f>*", "report", "report*../../etc/passwd", false},
        {"<@ARG f>*", "report", "report*", false},
        {"report", "<@ARG f>*", "report*../../etc/passwd", false},
        {"<@ARG f>", "rep*", "report", true},
        {"<@ARG f>*", "report", "rep", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " = " + c.right + " with " + c.value);
        request = NewRequest();
        request->AddSearchArgument(CText("f"), CText(c.value));
        ComparisonRecord comparison{};
        std::snprintf(comparison.operatorCode, sizeof comparison.operatorCode, "iseq");
        std::snprintf(comparison.left, sizeof comparison.left, "%s", c.left);
        std::snprintf(comparison.right, sizeof comparison.right, "%s", c.right);
        TBranchTrueSpecification branch;
        branch.SetComparison(comparison);
        EXPECT_EQ(branch.Test(request.get()), c.taken);
    }
}

// A counter or timer value holding a NUL is refused with an error record, as every reader of a number refuses
// one.
TEST_F(HostileContexts, ACounterOrTimerRefusesANulWithAnErrorRecord) {
    const struct {
        const char* page;
        std::string value;
        std::vector<int32_t> errors;
    } cases[] = {
        {"<@ASSIGN NAME=n SCOPE=local VALUE=\"<@ARG q>\"><@NEXTVAL n SCOPE=local>", "12", {}},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=\"<@ARG q>\"><@NEXTVAL n SCOPE=local>", "12\0x"s, {-8}},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=1><@NEXTVAL n SCOPE=local STEP=\"<@ARG q>\">", "2", {}},
        {"<@ASSIGN NAME=n SCOPE=local VALUE=1><@NEXTVAL n SCOPE=local STEP=\"<@ARG q>\">", "2\0x"s, {-8}},
        {"<@TIMER NAME=t VALUE=\"<@ARG q>\">", "500", {}},
        {"<@TIMER NAME=t VALUE=\"<@ARG q>\">", "500\0x"s, {-8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + (" with " + c.value));
        request = NewRequest();
        CText value;
        value.Assign(c.value.data(), static_cast<uint32_t>(c.value.size()));
        request->AddSearchArgument(CText("q"), value);
        Expand(c.page);
        EXPECT_EQ(ErrorNumbers(), c.errors);
        for (const TErrorRecord& error : request->GetErrors())
            EXPECT_NE((std::string(error.message) + error.detail).find("NUL"), std::string::npos);
    }
}

}  // namespace
