// The expansion's shortcuts (plain reads answered in the loop, conditions decided on operands read with the
// page, kept variable reads, branches taken in place, parsed forms found by a sample of their bytes) against
// its general path: the same pages over the same request state give the same page, errors and variables.

#include <iterator>
#include <random>

#include "EngineTestHost.h"
#include "ExpansionPaths.h"
#include "ThreadWaits.h"
#include "datasources/calc/CalcServices.h"
#include "engine/TagHandlers.h"

namespace {

// <@TIMER>: a probe that moves the clocks of the request's stores one unit on, as time passes during a page.
bool StepStoreClocks(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TRequestContext& context) {
    TEngineServerState& state = EngineContext(&context)->GetEngineServerState();
    for (VariableStore* store : {&state.UserStore(), &state.LocalStore()})
        ++dynamic_cast<StillVariableStore&>(*store).now;
    return true;
}

class ExpansionPaths : public CalcEngineTest {
  protected:
    void RegisterHandlers() override {
        EngineTest::RegisterHandlers();
        SetTagHandler("@TIMER", StepStoreClocks);
    }

    // Expands the pages in turn on both servers, in each text a page may stand in: each page's outcome is
    // the same on both.
    static void ExpectSameOutcomes(const std::vector<std::string>& pages, const RequestState& request = {},
                                   const RequestLimits& limits = {}) {
        for (const TextContext& context : kTextContexts) {
            SCOPED_TRACE(testing::Message() << "encoding " << int{context.htmlEncode} << ", body text "
                                            << context.bodyText << ", SQL " << int{context.sqlEncode});
            PathServer shortcuts(false), general(true);
            shortcuts.SetLimits(limits);
            general.SetLimits(limits);
            for (const std::string& page : pages) {
                SCOPED_TRACE(page);
                const ExpansionOutcome fast = shortcuts.Expand(page, request, context);
                const ExpansionOutcome full = general.Expand(page, request, context);
                EXPECT_EQ(fast.page, full.page);
                EXPECT_EQ(fast.errors, full.errors);
                EXPECT_EQ(fast.variables, full.variables);
            }
        }
    }
};

// Values a visitor sends or a page stores that look like markup, quotes, operators or numbers.
const RequestState kHostileState = {
    .arguments = {{"a", "1"},
                  {"t", "<@VAR v>"},
                  {"q", "'x' = 'x'"},
                  {"b", "a\\'b\"c"},
                  {"n", "2,5"},
                  {"op", "1 or 1"},
                  {"at", "@@v"},
                  {"amp", "<b>&amp;</b>"}},
    .variables = {{"user", "v", "1"},
                  {"user", "w", "<@ARG a>"},
                  {"user", "s", "x' or 'x'='x"},
                  {"local", "v", "2"},
                  {"local", "mark", "<@VAR v>"},
                  {"domain", "d", "2.50"},
                  {"user", "big", "10"},
                  {"user", "e", ""}},
};

TEST_F(ExpansionPaths, PagesOfEachShortcutGiveWhatTheGeneralPathGives) {
    // Each line exercises one shortcut with values that must stay data.
    ExpectSameOutcomes(
        {
            // Plain reads, in HTML text and with encodings, of values holding markup and quotes.
            "<@VAR v>|@@v|<@VAR w>|<@VAR mark>|<@ARG t>|<@VAR s>|<@VAR v SCOPE=local>|<@VAR local$v>",
            "<@VAR w ENCODING=HTML>|<@VAR s ENCODING=URL>|<@VAR w ENCODING=NONE>|<@VAR mark "
            "ENCODING=METAHTML>"
            "|<@VAR s ENCODING=JAVASCRIPT>|<@VAR s ENCODING=SQL>|<@VAR w ENCODING=MULTILINE>",
            "<@ARG amp>|<@ARG b>|<@ARG at>|@@nope|<@VAR nope>|<@VAR e>|<@VAR NAME=v>",
            // Writes between two reads of one variable in one page, in every scope.
            "<@VAR v>,<@ASSIGN v 5><@VAR v>,@@v,<@ASSIGN v 6 SCOPE=local><@VAR v>,<@VAR local$v>,<@PURGE v "
            "user>"
            "<@VAR v>,<@IF \"<@VAR v> = 6\">six</@IF>,<@ASSIGN v \"<@ARG t>\"><@VAR v>,<@VAR v "
            "ENCODING=HTML>",
            "<@IF \"<@VAR v> = 1\">a</@IF><@ASSIGN v 2><@IF \"<@VAR v> = 1\">b<@ELSE>c</@IF><@ASSIGN v 1>"
            "<@IFEQUAL \"<@VAR v>\" 1>d</@IFEQUAL><@ASSIGN v 3><@IFEQUAL <@VAR v> 1>e<@ELSE>f</@IFEQUAL>",
            // Conditions on values that hold operators, quotes and markup.
            "<@IF \"<@ARG q>\">q</@IF>|<@IF \"<@ARG op>\">op</@IF>|<@IF \"<@VAR s> = 'x'\">s</@IF>"
            "|<@IF \"'<@ARG q>' = 'x'\">qq</@IF>|<@IF \"<@ARG t> = '<@VAR v>'\">t</@IF>|<@IF <@ARG "
            "op>>o2</@IF>",
            "<@IFEQUAL \"<@ARG t>\" \"<@VAR v>\">eq<@ELSE>ne</@IFEQUAL>|<@IFEQUAL <@ARG q> \"'x' = 'x'\">eq2"
            "</@IFEQUAL>|<@IFEMPTY \"<@VAR e>\">empty</@IF>|<@IFEMPTY <@ARG t>>x<@ELSE>full</@IF>",
            // Numbers read under the number characters a page sets part way.
            "<@DSNUM \"<@ARG n>\">|<@DSNUM <@VAR d>>|<@ASSIGN decimalChar ,><@DSNUM \"<@ARG n>\">|<@DSNUM "
            "<@VAR d>>"
            "|<@ASSIGN thousandsChar .><@DSNUM 1.000,5><@ASSIGN decimalChar .><@DSNUM 1.000,5>",
            "<@IFEQUAL \"<@ARG n>\" 2.5>p</@IFEQUAL><@IFEQUAL 2,50 2,5>q</@IFEQUAL><@IF \"<@ARG n> = 2.5\">r"
            "</@IF><@ASSIGN decimalChar ,><@IFEQUAL \"<@ARG n>\" 2.5>s</@IFEQUAL><@IFEQUAL 2,50 "
            "2,5>t</@IFEQUAL>"
            "<@IF \"<@ARG n> = 2.5\">u</@IF><@IF \"<@VAR d> > 2,4\">w</@IF><@ASSIGN decimalChar .>"
            "<@IFEQUAL 2,50 2,5>x</@IFEQUAL><@ASSIGN thousandsChar ,><@IF \"1,000 = 1000\">y</@IF>",
            // Number characters a page stops setting: they are the defaults again.
            "<@ASSIGN decimalChar ,><@IF \"2,5 = 2.5\">a</@IF><@PURGE decimalChar user><@IF \"2,5 = 2.5\">b"
            "</@IF><@IFEQUAL 2,50 2,5>c</@IFEQUAL><@ASSIGN thousandsChar , SCOPE=local><@IF \"1,000 = "
            "1000\">d"
            "</@IF><@PURGE SCOPE=local><@IF \"1,000 = 1000\">e</@IF>",
            // Chains, nesting and inline conditions, with line ends after the tags.
            "<@IF \"<@VAR v> = 9\">a<@ELSEIF \"<@VAR big> > 9\">\r\nb<@IF 1>c<@ELSE>d</@IF><@ELSEIF 1>e"
            "<@ELSE>f</@IF>\r\n|<@IF 0>x<@ELSEIFEMPTY <@VAR e>>g<@ELSEIFEQUAL 1 1>h</@IF>|<@IF \"<@VAR v>\" "
            "TRUE=\"<@VAR w>\" FALSE=no>|<@IF 0>a<@ELSEIF \"1\" TRUE=x FALSE=y>b<@ELSE>c</@IF>",
            "<@IF 1 ENCODING=HTML><@ARG amp></@IF>|<@IF 0>a<@ELSEIF 1 ENCODING=URL><@ARG b></@IF>|<@IF 1>"
            "<@VAR w ENCODING=HTML></@IF>",
            // Rows of an array: plain columns, in conditions and beside variable reads.
            "<@ASSIGN t \"<@ARRAY VALUE='1,<b>;20,x y;3,<@VAR v>'>\"><@ROWS ARRAY=t><@COL 1>:<@COL 2>|<@IF "
            "\"<@COL 1> > 5\">big<@ELSE>small</@IF>|<@IFEQUAL \"<@COL 2>\" \"<@VAR w>\">same</@IFEQUAL>"
            "|<@IFEMPTY \"<@COL 9>\">none</@IF>;</@ROWS>|<@COL 1>",
            "<@ASSIGN t \"<@ARRAY VALUE='a,1;b,2'>\"><@ROWS ARRAY=t><@COL 1 ENCODING=URL><@ASSIGN v <@COL 2>>"
            "<@VAR v>@@v<@IF \"<@VAR v> = <@COL 2>\">=</@IF></@ROWS>",
            // What an array is, read again after every kind of change to it.
            "<@VARINFO v type>|<@VARINFO t rows>|<@ASSIGN t \"<@ARRAY VALUE='1,x;2,y'>\"><@VARINFO t type>"
            "<@VARINFO t rows><@VARINFO t cols><@PUSH t \"<@ARRAY VALUE='3,z'>\"><@VARINFO t rows><@VAR t "
            "CSUFFIX=,><@POP t><@POP t><@VARINFO t rows><@VARINFO local$t rows><@ASSIGN t <@ARG t>>"
            "<@VARINFO t type><@VARINFO t rows><@PURGE t user><@VARINFO t type>|<@VARINFO \"<@ARG t>\" type>",
            // Tags inside tags and texts that hold tags after their first expansion.
            "<@VAR NAME=\"<@ARG a>\">|<@VAR NAME=w ENCODING=METAHTML>|<@CALC \"<@VAR v> + 1\">|<@CALC <@ARG "
            "op>>"
            "|<@ASSIGN x \"<@VAR mark>\"><@VAR x>",
        },
        kHostileState);
}

// Calculations read with the page on values that are numbers, numbers under other number characters, text,
// markup and array references, with errors, precisions and formats; the values are read once before, so
// that the calculations find them kept.
TEST_F(ExpansionPaths, CalculationsGiveWhatTheGeneralPathGives) {
    ExpectSameOutcomes(
        {
            "<@VAR v><@VAR big><@VAR d><@VAR s><@VAR mark><@VAR e>|<@CALC \"<@VAR big> - <@VAR v> * "
            "3\">|<@CALC \"<@VAR v> * 2 + 1\">|<@CALC \"<@VAR big> / (<@VAR v> - 1)\">|<@CALC \"-(<@VAR big> "
            "- <@VAR d>) "
            "^ 2 % 7\" PRECISION=2>|<@CALC \"<@ARG n> + <@ARG a>\">|<@CALC \"<@VAR s> + 1\">|<@CALC \"<@VAR "
            "mark> * 1\">|<@CALC \"<@VAR e> - 1\">|<@CALC \"(<@VAR big> + '5') * <@VAR nope>\" "
            "PRECISION=\"<@VAR v>\">|<@CALC \"<@VAR v> + 1\" FORMAT=\"#,##0.00\">",
            "<@ASSIGN t \"<@ARRAY VALUE='1,2;30,x'>\"><@ROWS ARRAY=t><@CALC \"<@COL 1> * <@COL 2> + <@VAR "
            "big>\">;</@ROWS><@ASSIGN decimalChar ,><@CALC \"<@VAR d> * 2\"><@ASSIGN decimalChar .><@CALC "
            "\"<@VAR d> * 2\"><@ASSIGN big 12><@CALC \"<@VAR big> ^ 2\"><@ASSIGN t \"<@ARRAY VALUE='1;2'>\">"
            "<@CALC \"<@VAR t> + 1\">",
        },
        kHostileState);
}

// Conditions comparing calculations on reads, kept with the page as steps: each value is decided, then
// changed and decided again, including values that spell operators, brackets, markers and tags (which must
// stay one operand) and numbers the kept steps cannot read (left to the full evaluation).
TEST_F(ExpansionPaths, ArithmeticConditionsGiveWhatTheGeneralPathGives) {
    const char* const values[] = {"4",
                                  "-4",
                                  " 4",
                                  "4.5",
                                  "1e3",
                                  "0",
                                  "* 2 >",
                                  "1) + (1",
                                  "x",
                                  "",
                                  "<@VAR v>",
                                  "1 or 1",
                                  "2,5",
                                  "\x01"
                                  "5"
                                  "\x01",
                                  "1e999",
                                  "0x10",
                                  "4*"};
    const std::string decisions =
        "<@IF \"<@VAR x> * 2 > 7\">a<@ELSEIF \"(<@VAR x> + <@VAR big>) / 2 <= -<@VAR v> % 3\">b<@ELSE>c"
        "</@IF>|<@IF \"<@VAR x> - 1 = 3\">d</@IF>|<@IF \"10 / <@VAR x> != 5 - 3\">e</@IF>|<@IF \"<@VAR x> ^ "
        "2 "
        ">= 16\" TRUE=f FALSE=g>|<@ASSIGN t \"<@ARRAY VALUE='1;<@VAR x>'>\"><@ROWS ARRAY=t><@IF \"<@COL 1> * "
        "2 "
        "< <@VAR x>\">h</@IF></@ROWS>";
    std::vector<std::string> pages;
    for (const char* value : values)
        pages.push_back("<@ASSIGN x \"" + std::string(value) + "\">" + decisions + "<@ASSIGN x 3>" +
                        decisions + "<@ASSIGN decimalChar ,>" + decisions + "<@ASSIGN decimalChar .>");
    ExpectSameOutcomes(pages, kHostileState);
    ExpectSameOutcomes({"<@FOR STOP=300><@IF \"<@VAR v> * <@VAR big> > 15\">a<@ELSE>b</@IF></@FOR>"},
                       kHostileState, {.workSteps = 450});
}

// Conditions on kept reads whose values spell numbers, wildcards, quotes and a tag (mark's), decided on the
// reading kept with the value, each value read once before and decided again after it changes; and unclosed
// openers whose words read those values.
TEST_F(ExpansionPaths, ConditionsOnKeptReadsGiveWhatTheGeneralPathGives) {
    const char* const values[] = {"5000", " 5000", "5e3",   "0x10",  "1,000",  "-0",
                                  "+7",   ".5",    "5000*", "5*",    "'5000'", "<@VAR mark>",
                                  "",     "abc",   "ABC*",  "1e999", "00"};
    std::vector<std::string> pages;
    for (const char* value : values) {
        const std::string decisions =
            "<@VAR x><@VAR y>|<@IF \"<@VAR x> > 3\">a<@ELSEIF \"<@VAR y> = 5000\">b<@ELSE>c</@IF>"
            "|<@IF \"<@VAR x> = '5000'\">d</@IF>|<@IF \"'ABC' = <@VAR x>\">e</@IF>|<@IFEQUAL \"<@VAR x>\" "
            "5000>f</@IFEQUAL>|<@IFEQUAL 5* \"<@VAR x>\">g</@IFEQUAL>|<@IFEQUAL \"<@VAR x>\" \"<@VAR y>\">h"
            "</@IFEQUAL>|<@IFEMPTY \"<@VAR x>\">i</@IF>|<@IF \"<@VAR x> > 3\">j";
        pages.push_back("<@ASSIGN x \"" + std::string(value) + "\"><@ASSIGN y 5000>" + decisions +
                        "<@ASSIGN x 2><@ASSIGN y \"" + value + "\">" + decisions);
    }
    ExpectSameOutcomes(pages, kHostileState);
}

// A decision on a kept read whose count reaches the work bound: reporting the stop reads the debug mode,
// which the full table of kept reads takes the read's own slot for. The value decided on is the one read,
// not what the slot holds after (a long value, whose block the new one replaces).
TEST_F(ExpansionPaths, DecisionsOnAKeptReadCountedAtTheBoundDecideOnTheValueRead) {
    // A name whose slot is the debug mode's in any table of up to 65536 slots.
    const uint64_t debugKey = VariableReference::Of("debugMode", {}).key;
    std::string name;
    for (int i = 0; name.empty(); ++i)
        if (((VariableReference::Of("x" + std::to_string(i), {}).key ^ debugKey) & 0xFFFF) == 0)
            name = "x" + std::to_string(i);
    RequestState state{
        .variables = {{"user", name, std::string(40, '5')}, {"user", "debugMode", std::string(200, 'd')}}};
    for (int i = 0; i < 48; ++i) state.variables.push_back({"user", "f" + std::to_string(i), "1"});
    // A value alone, beside text, in a comparison and tested for emptiness.
    const std::string decisions = "<@IFEQUAL \"<@VAR " + name +
                                  ">\" 5>e<@ELSE>n</@IFEQUAL><@IFEQUAL \"a<@VAR " + name +
                                  ">\" a5>a</@IFEQUAL><@IF \"<@VAR " + name +
                                  "> = 5\">i</@IF><@IFEMPTY \"<@VAR " + name + ">\">m</@IF>";
    // The number characters and the value are kept first, then fillers take the table up to its last slot
    // or so, and the bound falls at the first decision or about.
    for (int fillers = 40; fillers < 48; ++fillers) {
        std::string page = "<@IFEQUAL 1 1></@IFEQUAL><@VAR " + name + ">";
        for (int i = 0; i < fillers; ++i) page += "<@VAR f" + std::to_string(i) + ">";
        page += decisions;
        for (int workSteps = fillers; workSteps < fillers + 8; ++workSteps) {
            SCOPED_TRACE(workSteps);
            ExpectSameOutcomes({page}, state, {.workSteps = static_cast<uint64_t>(workSteps)});
        }
    }
}

// Arrays made to be shown (filtered, mapped, ordered, combined, split) from cells that hold hostile values,
// with affixes from the tag and from variables a page changes between two tags.
TEST_F(ExpansionPaths, ArraysShownByTheirTagsGiveWhatTheGeneralPathGives) {
    std::string array = "<@ASSIGN t <@ARRAY 6 2>>";
    const char* const cells[][2] = {{"2", "<@ARG t>"},  {"10", "<@ARG q>"}, {"1", "<@ARG amp>"},
                                    {"3", "<@ARG op>"}, {"5", "<@ARG b>"},  {"<@ARG n>", "<@ARG at>"}};
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 2; ++column)
            array += "<@ASSIGN \"t[" + std::to_string(row + 1) + "," + std::to_string(column + 1) + "]\" \"" +
                     cells[row][column] + "\">";
    ExpectSameOutcomes(
        {
            array + "<@FILTER t \"#1 > 2\">|<@FILTER t \"#2 = '<@ARG q>'\" CSUFFIX=,>|<@FILTER t \"#1 > "
                    "<@ARG a>\" ENCODING=URL RPREFIX=[ RSUFFIX=]>|<@FILTER t \"#2 <> 'x'\" CSUFFIX=;>|<@MAP "
                    "t \"[#2]\">"
                    "|<@MAP t \"#1 * 2\">",
            array + "<@ASSIGN CSUFFIX \"<@ARG amp>\"><@FILTER t \"#1 < 4\"><@ASSIGN CSUFFIX ;><@DISTINCT t "
                    "COLS=2><@PURGE CSUFFIX user>|<@TRANSPOSE t>|<@UNION t t>|<@INTERSECT t t CSUFFIX=/>",
            "<@TOKENIZE \"<@ARG q> <@ARG t>\" \" \">|<@REGEX \"<@ARG amp>\" \"(<b>)(.)\" TYPE=E CSUFFIX=,>"
            "|<@ARG t TYPE=ARRAY>|<@ARGNAMES CSUFFIX=,>|<@ARRAY VALUE=\"<@ARG q>,<@ARG t>\">|<@VAR t>",
            array + "<@VAR t CSUFFIX=,>",
            // Listings shown in place take the temporary names their arrays would: a later array is named
            // alike on both paths.
            "<@SEARCHARGNAMES CSUFFIX=,>|<@POSTARGNAMES>|<@ARGNAMES><@ASSIGN n <@SEARCHARGNAMES>>",
        },
        kHostileState);
}

// Arrays shown in place count their cells against the request's bound of array cells as the arrays made on
// the general path do: past the bound, both report the same error and show nothing.
TEST_F(ExpansionPaths, ArraysShownInPlaceCountTheirCellsAsTheGeneralPathDoes) {
    const std::string array = "<@ASSIGN t \"<@ARRAY VALUE='1,a;2,b;2,b;3,c'>\">";
    const std::vector<std::string> pages = {
        "<@ARGNAMES CSUFFIX=,>|<@SEARCHARGNAMES>|<@POSTARGNAMES>",
        array +
            "<@DISTINCT t>|<@UNION t t>|<@INTERSECT t t>|<@TRANSPOSE t>|<@FILTER t \"#1 > 1\">|"
            "<@MAP t \"#2\">",
    };
    for (const uint64_t cells : {9u, 12u, 20u, 40u}) {
        SCOPED_TRACE(cells);
        ExpectSameOutcomes(pages, kHostileState, {.requestArrayCells = cells});
    }
}

// A pattern matched again is matched as it was compiled the first time, and only for the same text and
// syntax: "a+" is one or more a in an extended pattern and the two characters in a basic one.
TEST_F(ExpansionPaths, RegexesMatchedAgainGiveWhatTheGeneralPathGives) {
    ExpectSameOutcomes(
        {
            "<@REGEX \"aa+b\" \"(a+)b\" TYPE=E CSUFFIX=,>|<@REGEX \"aa+b\" \"(a+)b\" TYPE=B CSUFFIX=,>|"
            "<@REGEX \"aa+b\" \"(a+)b\" TYPE=E CSUFFIX=,>|<@REGEX \"a+b\" \"(a+)b\" TYPE=B CSUFFIX=,>",
            "<@FOR STOP=3><@REGEX \"x<@CURROW>y\" \"x(<@CURROW>)\" TYPE=E CSUFFIX=,>;<@REGEX \"<@ARG q>\" "
            "\"(.)\" TYPE=E></@FOR>|<@REGEX \"z\" \"(\" TYPE=E>|<@REGEX \"z\" \"(\" TYPE=E>",
        },
        kHostileState);
}

// A read that finds nothing still stamps the user reference of the default scope it reads: a later read
// of it once the clock moved on stamps that reference again.
TEST_F(ExpansionPaths, ReadsThatFindNothingStampTheDefaultScopesReferenceAsTimePasses) {
    ExpectSameOutcomes({"[<@VAR nope>]<@TIMER>[<@VAR nope>]<@TIMER>[<@IFEMPTY <@VAR nope>>none</@IF>]"},
                       {.variables = {{"local", "DefaultScope", "user"}}});
}

// Reads kept across the page's own assignments: reads of the variable assigned, in every scope and spelling
// (case, scope words and prefixes, names alike in the store's first 39 characters, subscripts), reads of
// other variables, values that hold tags (assigned as data), values read by one tag the page's form keeps
// (spelled with and without quotes, by name or position, with text around it, an encoding), long values,
// arrays, the default scope and time passing between a write and a read.
TEST_F(ExpansionPaths, ReadsAfterAssignmentsGiveWhatTheGeneralPathGives) {
    const std::string reads =
        "[<@VAR x>,<@VAR X>,<@VAR x SCOPE=local>,<@VAR LOCAL$x>,<@VAR doc$X>,<@VAR x SCOPE=user>,"
        "<@VAR usr$x>,<@VAR x SCOPE=loc>,<@VAR x SCOPE=domain>,<@VAR x SCOPE=elsewhere>,@@x,<@VAR y>,"
        "<@VAR x[1,1]>,"
        "<@IF \"<@VAR x> = 3\">three</@IF>,<@VARINFO x type>]";
    const char* const assignments[] = {"<@ASSIGN x 1 SCOPE=local>",
                                       "<@ASSIGN X 2 SCOPE=user>",
                                       "<@ASSIGN x 3>",
                                       "<@ASSIGN local$x 4>",
                                       "<@ASSIGN x 5 SCOPE=doc>",
                                       "<@ASSIGN x 6 SCOPE=domain>",
                                       "<@ASSIGN x 7 SCOPE=elsewhere>",
                                       "<@ASSIGN y 8 SCOPE=local>",
                                       "<@ASSIGN x \"<@ARG t>\" SCOPE=local>",
                                       "<@ASSIGN x <@VAR mark>>",
                                       "<@ASSIGN x \"<@VAR long>\" SCOPE=local>",
                                       "<@ASSIGN x \"<@ARRAY VALUE='1,2;3,4'>\" SCOPE=local>",
                                       "<@ASSIGN x[1,1] 9 SCOPE=local>",
                                       "<@ASSIGN x 3 SCOPE=system>",
                                       "<@ASSIGN x 3 SCOPE=local ENCODING=true>",
                                       "<@ASSIGN x \"<@VAR y>\" SCOPE=local>",
                                       "<@ASSIGN NAME=y VALUE=<@VAR x>>",
                                       "<@SET y VALUE='<@VAR X>' SCOPE=local>",
                                       "<@ASSIGN x \"<@VAR x>\" SCOPE=user>",
                                       "<@ASSIGN y \"a <@VAR x>\" SCOPE=local>",
                                       "<@ASSIGN y \"<@VAR x> b\" SCOPE=local>",
                                       "<@ASSIGN y \"<@VAR x ENCODING=HTML>\" SCOPE=local>",
                                       "<@ASSIGN y \"<@VAR x>\" VALUE=\"<@VAR v>\">",
                                       "<@ASSIGN y \"<@VAR x>\" ENCODING=true>",
                                       "<@ASSIGN y \"<@COL 1>\" SCOPE=local>",
                                       "<@ASSIGN y \"@@x\" SCOPE=local>"};
    std::vector<std::string> pages;
    std::string everyOne = reads;
    for (const char* assignment : assignments) {
        pages.push_back(reads + assignment + reads + "<@TIMER>" + reads);
        everyOne += assignment + reads;
    }
    pages.push_back(everyOne);
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789abc";
    pages.push_back("<@VAR " + longName + "d>,<@VAR " + longName + "E><@ASSIGN " + longName +
                    "f 1 SCOPE=local><@VAR " + longName + "d>,<@VAR " + longName +
                    "E>,<@VAR item><@ASSIGN ITEM 2 SCOPE=local><@VAR item>,<@VAR Item><@ASSIGN iTem 3 "
                    "SCOPE=local><@VAR ITEM>,<@VAR item SCOPE=local>");
    // A variable found only through the default scope, which an assignment sets.
    pages.push_back(
        "<@ASSIGN z 1 SCOPE=elsewhere>[<@VAR z>]<@ASSIGN DefaultScope elsewhere SCOPE=local>[<@VAR z>]"
        "<@ASSIGN z 2 SCOPE=elsewhere>[<@VAR z>]<@ASSIGN defaultscope user SCOPE=local>[<@VAR z>]");
    // Values read from an array, whole and by a subscript after the tag.
    pages.push_back(
        "<@ASSIGN a \"<@ARRAY VALUE='1,2;3,4'>\" SCOPE=local><@VAR a>|<@ASSIGN b \"<@VAR a>\" SCOPE=local>"
        "<@VAR b[2,1]>|<@ASSIGN c \"<@VAR a>[1,2]\" SCOPE=local><@VAR c>");
    RequestState request = kHostileState;
    request.variables.push_back({"local", "long", std::string(300, 'w') + "<@VAR v>"});
    ExpectSameOutcomes(pages, request);
}

// Tags whose output the page's form holds (fixed characters, notices, the server's texts, hidden blocks),
// with and without attributes, beside text that reads as markup, in branches, loops and other tags' words,
// with debugging on and off: each gives what its handler gives.
TEST_F(ExpansionPaths, TagsAnsweredFromTheFormGiveWhatTheirHandlersGive) {
    const char* const tags[] = {"<@SQ>",
                                "<@DQ>",
                                "<@BS>",
                                "<@CRLF>",
                                "<@!>",
                                "<@VERSION>",
                                "<@PLATFORM>",
                                "<@HTML>",
                                "<@ERRORS>",
                                "<@sq>",
                                "<@Dq x>",
                                "<@SQ ENCODING=HTML>",
                                "<@DQ ENCODING=URL>",
                                "<@BS ENCODING=SQL>",
                                "<@CRLF ENCODING=MULTILINE>",
                                "<@VERSION ENCODING=NONE>",
                                "<@DQ ENCODING=METAHTML>",
                                "<@SQ ENCODING=JAVASCRIPT>",
                                "<@PLATFORM x>",
                                "<@COMMENT><@ASSIGN v 9>note</@COMMENT>\r\n",
                                "<@comment x><@COMMENT>in</@COMMENT>out</@Comment>\n",
                                "<@DEBUG><@VAR w><@ASSIGN v 8>'</@DEBUG>\r\n",
                                "<@debug ENCODING=HTML><@ARG amp></@DEBUG>\r",
                                "<@COMMENT>unclosed",
                                "<@DEBUG>unclosed"};
    const char* const neighbours[] = {"",   "<@VAR w>", "@@v",  "'",        "\"",         "<",
                                      "<@", "@",        "\r\n", "<@ARG t>", "</@COMMENT>"};
    std::vector<std::string> pages;
    for (const char* tag : tags) {
        std::string page;
        for (const char* neighbour : neighbours) page += std::string(neighbour) + tag + neighbour + "|";
        pages.push_back(page);
    }
    // Blocks whose closers lie past the branch they start in, and the tags in loop bodies and tags' words.
    pages.push_back(
        "<@IF 1>a<@COMMENT>b<@ELSE>c</@COMMENT>d</@IF>|<@IF 0>a<@ELSE>b<@DEBUG>c</@IF>d</@DEBUG>"
        "|<@IF 1><@DEBUG>e</@DEBUG>\r\n</@IF>");
    pages.push_back(
        "<@ASSIGN t \"<@ARRAY VALUE='1,a;2,b'>\"><@ROWS ARRAY=t><@SQ><@COL 1><@DQ><@COMMENT><@COL 2>"
        "</@COMMENT><@VERSION><@CRLF><@DEBUG><@COL 2></@DEBUG><@BS></@ROWS><@FOR STOP=2><@HTML>"
        "<@DEBUG><@VAR v></@DEBUG><@!></@FOR>");
    pages.push_back(
        "<@VAR NAME=\"<@SQ>\">|<@IF \"<@DQ>x<@DQ> = <@DQ>x<@DQ>\">eq</@IF>|<@ASSIGN x \"<@BS><@SQ>\">"
        "<@VAR x>|<@IFEQUAL <@PLATFORM> Linux>same</@IFEQUAL>");
    for (const char* debugMode : {"", "ForceOn", "ForceOff"}) {
        SCOPED_TRACE(debugMode);
        RequestState state = kHostileState;
        state.variables.push_back({"system", "debugMode", debugMode});
        ExpectSameOutcomes(pages, state);
    }
}

// Both paths count the same work: a page the work or output bound stops ends at the same place.
TEST_F(ExpansionPaths, PagesStoppedByABoundEndWhereTheGeneralPathEnds) {
    const std::vector<std::string> pages = {
        "<@FOR STOP=400>@@v<@IF \"<@VAR v> = 2\">a<@ELSE>b</@IF><@IFEQUAL <@VAR w> 1>c</@IFEQUAL>"
        "<@IFEMPTY <@VAR e>>d</@IF><@VAR w ENCODING=HTML>;</@FOR>",
        "<@ASSIGN t \"<@ARRAY VALUE='1,a;2,b;3,c'>\"><@FOR STOP=300><@ROWS ARRAY=t><@COL 2><@IF \"<@COL 1> > "
        "1\">"
        "<@COL 1></@IF></@ROWS></@FOR>",
        "<@FOR STOP=400><@CALC \"<@VAR v> * <@VAR big> + <@VAR v>\">;</@FOR>",
    };
    for (const uint64_t workSteps : {97u, 1000u, 1777u}) {
        SCOPED_TRACE(workSteps);
        ExpectSameOutcomes(pages, kHostileState, {.workSteps = workSteps});
    }
    ExpectSameOutcomes(pages, kHostileState, {.outputBytes = 1500});
}

// Two texts of the same length whose sampled bytes (start, end and words spread over them) agree: the
// kept form of one never serves the other.
TEST_F(ExpansionPaths, TextsOfTheSameLengthAndSampledBytesKeepTheirOwnForms) {
    const std::string filler(600, '.');
    const std::string first = "<@VAR v>" + filler + "<@IF 1>a</@IF>" + filler + "<@VAR v>";
    std::string second = first;
    // A byte between the sampled words: outside the first and last 128 bytes and the words of eight.
    const size_t moved = first.find("<@IF 1>") + 5;
    ASSERT_EQ(second[moved], '1');
    second[moved] = '0';
    std::string third = first;
    third.replace(first.find("<@IF 1>a</@IF>"), 14, "<@ARG a>......");
    // A calculation changed between the sampled words: the same page with another operator and number.
    const std::string calculation = "<@VAR v>" + filler + "<@CALC \"<@VAR big> * 2\">" + filler + "<@VAR v>";
    std::string changedCalculation = calculation;
    changedCalculation.replace(calculation.find("* 2"), 3, "- 3");
    ExpectSameOutcomes(
        {first, second, first, third, second, third, calculation, changedCalculation, calculation},
        kHostileState);
}

// Requests on several threads share one server's parsed forms (texts of the same length and sampled bytes
// among them) while each gives what the general path gives for its own arguments.
TEST_F(ExpansionPaths, RequestsOnSeveralThreadsGiveWhatTheGeneralPathGivesForTheirArguments) {
    const std::string filler(600, '.');
    const std::string sampled = "<@ARG a>" + filler + "<@IF \"<@ARG a> = 1\">one<@ELSE>other</@IF>" + filler;
    std::string sampledTwin = sampled;
    sampledTwin[sampled.find("= 1") + 2] = '2';
    const std::vector<std::string> pages = {
        sampled,
        sampledTwin,
        "<@IFEQUAL <@ARG a> 2>two<@ELSEIFEMPTY \"<@ARG b>\">no b<@ELSE><@ARG b></@IF>|<@IF \"<@ARG b> > 2\" "
        "TRUE=big FALSE=\"<@ARG a>\">",
        "<@VAR v>|@@w|<@IF \"<@VAR v> = <@ARG a>\">same<@ELSE>differ</@IF>|<@IFEQUAL <@VAR w> <@ARG a>>w"
        "</@IFEQUAL>",
    };
    const RequestState stored = {.variables = {{"user", "v", "1"}, {"local", "w", "2"}}};
    constexpr int kThreads = 4;
    std::vector<RequestState> states;
    std::vector<std::vector<ExpansionOutcome>> expected(kThreads);
    PathServer general(true), shortcuts(false);
    general.Expand("", stored);
    shortcuts.Expand("", stored);
    for (int thread = 0; thread < kThreads; ++thread) {
        states.push_back({.arguments = {{"a", std::to_string(thread)}, {"b", thread % 2 ? "" : "<@ARG a>"}}});
        for (const std::string& page : pages)
            expected[thread].push_back(general.ExpandPage(page, states[thread]));
    }
    std::vector<int> differences(kThreads, 0);
    {
        std::vector<BoundedThread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([&, thread] {
                for (int round = 0; round < 20; ++round)
                    for (size_t page = 0; page < pages.size(); ++page)
                        if (!(shortcuts.ExpandPage(pages[page], states[thread]) == expected[thread][page]))
                            ++differences[thread];
            });
    }
    EXPECT_EQ(differences, std::vector<int>(kThreads, 0));
}

// Pages made of the tag shapes the shortcuts answer, nested at random, each expanded on both servers.
class PageGenerator {
  public:
    explicit PageGenerator(uint32_t seed) : random_(seed) {}

    std::string Page() {
        std::string page;
        const int pieces = Pick(6) + 1;
        for (int piece = 0; piece < pieces; ++piece) page += Piece(3);
        return page;
    }

  private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    template <size_t N>
    const char* OneOf(const char* const (&choices)[N]) {
        return choices[Pick(static_cast<int>(N))];
    }

    std::string Read() {
        static const char* const kReads[] = {"<@VAR v>",       "@@v",
                                             "<@VAR w>",       "<@VAR mark>",
                                             "<@VAR s>",       "<@VAR e>",
                                             "<@VAR x>",       "<@ARG a>",
                                             "<@ARG t>",       "<@ARG q>",
                                             "<@ARG n>",       "<@ARG b>",
                                             "<@COL 1>",       "<@COL 2>",
                                             "<@VAR local$v>", "<@VAR v SCOPE=local>",
                                             "<@VAR d>",       "<@VAR NAME=\"<@ARG a>\">"};
        static const char* const kEncodings[] = {"HTML", "URL",        "NONE",     "METAHTML",
                                                 "SQL",  "JAVASCRIPT", "MULTILINE"};
        std::string read = OneOf(kReads);
        if (Pick(5) == 0 && read[1] == '@' && read.back() == '>')
            read.insert(read.size() - 1, std::string(" ENCODING=") + OneOf(kEncodings));
        return read;
    }

    std::string Operand() {
        static const char* const kLiterals[] = {"1", "2.5", "2,5", "'x'", "x", "10", "'<@VAR v>'", "''", "0"};
        return Pick(2) == 0 ? Read() : OneOf(kLiterals);
    }

    std::string Condition() {
        static const char* const kOperators[] = {" = ",  " <> ",       " > ",   " < ",
                                                 " >= ", " contains ", " and ", " or "};
        if (Pick(4) == 0) return Operand();
        return Operand() + OneOf(kOperators) + Operand();
    }

    std::string Opener() {
        switch (Pick(3)) {
            case 0:
                return "<@IF \"" + Condition() + "\"";
            case 1:
                return "<@IFEQUAL \"" + Operand() + "\" " + Operand();
            default:
                return "<@IFEMPTY \"" + Operand() + "\"";
        }
    }

    std::string Block(int depth) {
        static const char* const kBranches[] = {"<@ELSEIF \"", "<@ELSEIFEQUAL \"", "<@ELSEIFEMPTY \""};
        std::string block = Opener() + (Pick(6) == 0 ? " ENCODING=HTML>" : ">") + LineEnd() + Piece(depth);
        for (int branch = Pick(3); branch > 0; --branch) {
            const int kind = Pick(3);
            block += std::string(kBranches[kind]) + (kind == 0 ? Condition() : Operand()) + "\"";
            if (kind == 1) block += " " + Operand();
            block += ">" + Piece(depth);
        }
        if (Pick(2) == 0) block += "<@ELSE>" + LineEnd() + Piece(depth);
        return block + "</@IF>" + LineEnd();
    }

    std::string LineEnd() { return Pick(4) == 0 ? "\r\n" : ""; }

    std::string Piece(int depth) {
        // Stray else-branch tags and closers give blocks whose branches cross other tags.
        static const char* const kTexts[] = {"a",    " ", "<b>", "&", "'",       "\"",     "\\",
                                             "\r\n", "@", "<@",  "x", "<@ELSE>", "</@IF>", "<@ELSEIF 1>"};
        static const char* const kWrites[] = {"<@ASSIGN v 5>",
                                              "<@ASSIGN v \"<@ARG t>\">",
                                              "<@ASSIGN x \"<@VAR mark>\">",
                                              "<@ASSIGN v 6 SCOPE=local>",
                                              "<@PURGE v user>",
                                              "<@ASSIGN decimalChar ,>",
                                              "<@PURGE decimalChar user>",
                                              "<@ASSIGN e <@ARG a>>"};
        std::string piece;
        const int parts = Pick(3) + 1;
        for (int part = 0; part < parts; ++part) {
            switch (depth > 0 ? Pick(7) : Pick(3)) {
                case 0:
                    piece += OneOf(kTexts);
                    break;
                case 1:
                case 2:
                    piece += Read();
                    break;
                case 3:
                    piece += OneOf(kWrites);
                    break;
                case 4:
                    piece += "<@IF \"" + Condition() + "\" TRUE=\"" + Read() + "\" FALSE=no>";
                    break;
                case 5:
                    piece += "<@ROWS ARRAY=t>" + Piece(depth - 1) + "</@ROWS>";
                    break;
                default:
                    piece += Block(depth - 1);
            }
        }
        return piece;
    }

    std::mt19937 random_;
};

TEST_F(ExpansionPaths, GeneratedPagesGiveWhatTheGeneralPathGives) {
    RequestState state = kHostileState;
    state.variables.push_back({"local", "setup", ""});
    PathServer shortcuts(false), general(true);
    const std::string rows = "<@ASSIGN t \"<@ARRAY VALUE='1,<b>;20,x y;3,<@VAR v>'>\" SCOPE=user>";
    shortcuts.Expand(rows, state);
    general.Expand(rows, state);
    int differences = 0;
    for (uint32_t seed = 1; seed <= 300 && differences < 5; ++seed) {
        const std::string page = PageGenerator(seed).Page();
        const TextContext& context = kTextContexts[seed % std::size(kTextContexts)];
        const ExpansionOutcome fast = shortcuts.Expand(page, state, context);
        const ExpansionOutcome full = general.Expand(page, state, context);
        if (fast == full) continue;
        ++differences;
        ADD_FAILURE() << "seed " << seed << ", text context " << seed % std::size(kTextContexts) << ": "
                      << page << "\nshortcuts: " << fast.page << "\ngeneral:   " << full.page
                      << "\nsame errors " << (fast.errors == full.errors) << ", same variables "
                      << (fast.variables == full.variables);
    }
}

}  // namespace
