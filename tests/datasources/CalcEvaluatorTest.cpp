/*
 * Runs CALC expressions through TCalcEvaluator and checks the result text, the error index and the
 * messages left in the request context. The plain cases go through Evaluate and ExpectResults,
 * which build a new evaluator for each expression. The later tests compare the quicker routes
 * (IsTrue, comparisons and arithmetic read once and then decided on new values) with a full
 * evaluation of the same text, so the full evaluation is the yardstick there. The last group
 * covers the step before evaluation: marking operands and escaping values, so that whatever a
 * value contains stays one operand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "VariableRequestContext.h"
#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/format/TextView.h"
#include "foundation/Win32Thread.h"

namespace {

struct Settings {
    const char* precision = "";
    const char* decimal = "";
    const char* currency = "";
    const char* thousands = "";
};

// An error of 0 means the expression evaluated; the failing cases below expect another index and
// the result text "0".
struct Evaluation {
    int32_t error;
    std::string result;
};

// The evaluator writes its result over the text it is given, so the expression is copied into a
// CText first and the answer is read back from there. A null text is turned into an empty string,
// because building a std::string from a null pointer is undefined.
Evaluation Evaluate(const std::string& expression, const Settings& settings = {},
                    TRequestContext* context = nullptr) {
    TCalcEvaluator evaluator(context, settings.precision, settings.decimal, settings.currency,
                             settings.thousands);
    CText text;
    text.Assign(expression.data(), static_cast<uint32_t>(expression.size()));
    int32_t error = evaluator.Evaluate(text);
    return {error, text.GetText() ? text.GetText() : ""};
}

struct ResultCase {
    const char* expression;
    const char* result;
};

// Results are compared as text, not as numbers, so "-0" differs from "0" and "2.50" from "2.5".
// The settings and the context apply to the whole list; a null context suits expressions that
// refer to no arrays.
void ExpectResults(std::initializer_list<ResultCase> cases, const Settings& settings = {},
                   TRequestContext* context = nullptr) {
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.expression);
        Evaluation evaluation = Evaluate(c.expression, settings, context);
        EXPECT_EQ(0, evaluation.error);
        EXPECT_EQ(c.result, evaluation.result);
    }
}

TEST(CalcEvaluatorTest, ArithmeticPrecedenceAndVariables) {
    // Powers group from the left, so 2^3^2 is 8^2 = 64, and a sign binds tighter than a power, so
    // -2^2 is (-2)^2 = 4. The remainder cuts both operands to whole numbers: 7.9 % 3.2 becomes 7 %
    // 3 = 1. The last statement gives the result, and a closing semicolon does not clear it.
    // Fifteen digits are still written out in full, while 1e15 switches to the exponent form.
    ExpectResults({
        {"1+2*3", "7"},
        {"(1+2)*3", "9"},
        {"2^3^2", "64"},
        {"2*3^2", "36"},
        {"-2^2", "4"},
        {"10 - 2 - 3", "5"},
        {"7 % 3", "1"},
        {"-7 % 3", "-1"},
        {"7.9 % 3.2", "1"},
        {"10/4", "2.5"},
        {"+-+3", "-3"},
        {"x := 3; y := x*2; y", "6"},
        {"a := b := 4; a+b", "8"},
        {"X := 2; x", "2"},
        {"p", "3.14159265358979"},
        {"e", "2.71828182845905"},
        {"q * q", "2"},
        {"", "0"},
        {"  ", "0"},
        {"5;", "5"},
        {"1e3 + .5", "1000.5"},
        {"2e", "2"},
        {"1e300 * 1e10", "inf"},
        {"999999999999999 * 1", "999999999999999"},
        {"-999999999999999 * 1", "-999999999999999"},
        {"1e15", "1e+15"},
        {"-(0)", "-0"},
        {"0 * -1", "-0"},
        {"123456789012345 + 0", "123456789012345"},
    });
}

TEST(CalcEvaluatorTest, ComparisonsLogicAndTheConditional) {
    // Logic gives 1 or 0 and not one of its operands, so "1 and 2" is 1. Arithmetic binds tighter
    // than a comparison: 1 + 1 = 2 compares 2 with 2.
    ExpectResults({
        {"1 < 2", "1"},
        {"2 <= 1", "0"},
        {"3 >= 3", "1"},
        {"1 != 2", "1"},
        {"1 + 1 = 2", "1"},
        {"1 = 1 && 0", "0"},
        {"0 or 1", "1"},
        {"1 and 2", "1"},
        {"not 0", "1"},
        {"!5", "0"},
        {"1 ? 2 : 3", "2"},
        {"0 ? 2 : 3", "3"},
        {"1 < 2 ? 10 : 20", "10"},
        {"true + TRUE + false", "2"},
    });
}

TEST(CalcEvaluatorTest, Functions) {
    // Arguments are separated by blanks. The variance divides by one less than the count: the
    // eight values have mean 5 and squared distances adding up to 32, and 32 / 7 is 4.571...,
    // while a single value gives 0. In num a leading 0x means hexadecimal, a leading 0 octal and
    // bare ones and zeros binary, so 101 is 5. Literals are split after \x01 because a hex escape
    // takes in every hex digit that follows it, such as the 0 of 0x10.
    ExpectResults({
        {"sum(1 2 3)", "6"},
        {"sum(1 -2)", "-1"},
        {"prod(2 3 4)", "24"},
        {"min(3 1 2)", "1"},
        {"max(3 1 2)", "3"},
        {"mean(1 2)", "1.5"},
        {"var(2 4 4 4 5 5 7 9)", "4.57142857142857"},
        {"var(5)", "0"},
        {"sqrt(16)", "4"},
        {"abs(-2.5)", "2.5"},
        {"floor(2.7) + ceil(2.1)", "5"},
        {"fac(5)", "120"},
        {"fac(0)", "1"},
        {"LOG10(1000)", "3"},
        {"exp(0) + cos(0) + sin(0) + tan(0) + atan(0) + acos(1) + asin(0) + log(1)", "2"},
        {"sin", "0"},
        {"num(0x1F)", "31"},
        {"num(017)", "15"},
        {"num(101)", "5"},
        {"len(abc)", "3"},
        {"len( a b )", "5"},
        {"len(\x01x y\x01)", "3"},
        {"num(\x01"
         "0x10\x01)",
         "16"},
    });
}

TEST(CalcEvaluatorTest, TextComparisons) {
    // Texts compare without regard to case, and a star on either side of = matches any rest.
    // Against 9a, 10 is compared as text and sorts lower, since '1' comes before '9'; two marked
    // numbers compare by value, so 10 is greater than 9.
    ExpectResults({
        {"abc = ABC", "1"},
        {"abc* = abcdef", "1"},
        {"abcdef = ab*", "1"},
        {"abc = abcd", "0"},
        {"abc < abd", "1"},
        {"bb > abc", "1"},
        {"b > 1", "0"},  // a single letter is a variable
        {"10 > \x01"
         "9a\x01",
         "0"},  // a number compares as written
        {"10 < \x01"
         "9a\x01",
         "1"},
        {"hello contains ELL", "1"},
        {"hello contains xyz", "0"},
        {"123 contains 23", "1"},
        {"\x01hello\x01 contains \x01\x01", "1"},
        {"hello beginswith HE", "1"},
        {"hello endswith lo", "1"},
        {"lo endswith hello", "0"},
        {"\x01"
         "a b\x01 = \x01"
         "A B\x01",
         "1"},
        {"\x01it\x02s\x01 = \x01IT's\x01", "1"},
        {"\x01"
         "10\x01 > \x01"
         "9\x01",
         "1"},  // marked numbers are numbers
        {"\x01"
         "10\x01 = 10.0",
         "1"},
        {"sinx = SINX", "1"},  // a bare word, not the function sin
    });
}

TEST(CalcEvaluatorTest, ErrorIndexes) {
    struct Case {
        const char* expression;
        int32_t error;
    };
    // The same slip can give different indexes depending on where it stands: abc alone is 5,
    // called as a function it is 4, and as an operand of + it is 9. 7 % 0.5 counts as division by
    // zero because the divisor is cut to 0. The comma in sum(1, 2) is refused here, but is
    // accepted once it is set as the thousands separator.
    const Case cases[] = {
        {"sqrt(-1)", 23},
        {"log(-1)", 23},
        {"1/0", 22},
        {"7 % 0.5", 22},
        {"sum()", 3},
        {"1 +", 21},
        {"1 == 1", 21},
        {"* 2", 21},
        {"sum(1, 2)", 1},
        {"1 # 2", 1},
        {"abc", 5},
        {"\x01"
         "abc\x01",
         5},
        {"abc(1)", 4},
        {"abc = (", 6},
        {"abc beginswith (", 6},
        {"1 + abc", 9},
        {"num(0x1G)", 12},
        {"num(19)", 12},
        {"num(101", 8},
        {"len(abc", 8},
        {"(1+2", 8},
        {"sum(1 2", 8},
        {"1 2", 7},
        {")", 15},
        {"1 & 2", 10},
        {"1 | 2", 10},
        {"1 ? 2", 10},
        {"(0-2)^0.5", 24},
        {"\x01"
         "abc",
         20},
        {"sin(1 2)", 19},
        {"<@_ name=none>", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Evaluation evaluation = Evaluate(c.expression);
        EXPECT_EQ(c.error, evaluation.error);
        // A failed expression leaves "0" as its text, whatever had been worked out before the
        // error.
        EXPECT_EQ("0", evaluation.result);
    }
}

TEST(CalcEvaluatorTest, ErrorMessagesNameTheFailingStatement) {
    struct Case {
        const char* expression;
        const char* message;
    };
    // A message quotes just the statement that failed, so with "x := 1; 2 +; 3" it shows [2 +].
    // Operand markers are unprintable and appear as double quotes in the message.
    const Case cases[] = {
        {"1/0", "Division by zero"},
        {"x := 1; 2 +; 3", "Right operand missing in statement [2 +]"},
        {"\x01"
         "a\x01 (",
         "Nonexistent function in statement [\"a\" (]"},
        {"1 2", "Statement end missing inside [1 2]"},
        {"<@_ name=none>", "Array reference expected in statement [<@_ name=none>]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // A new context for each case keeps the error list to what this one expression reported.
        VariableRequestContext context;
        EXPECT_NE(0, Evaluate(c.expression, {}, &context).error);
        // This has to be an ASSERT: with an empty list the lines below would index past its end.
        ASSERT_EQ(1u, context.errors.size());
        // Each failure is recorded under the same number, whatever index Evaluate returned, so the
        // message is what tells them apart.
        EXPECT_EQ(-18, context.errors[0].first);
        EXPECT_EQ(c.message, context.errors[0].second);
    }
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// Texts come from files and requests: nesting deep enough to exhaust the stack is refused like any
// syntax error, while nesting that people write still evaluates.
TEST(CalcEvaluatorTest, DeepNestingIsAnErrorNotACrash) {
    struct Case {
        std::string expression;
        int32_t error;
        const char* result;
    };
    // The limit lies between 127 and 128 levels, and brackets, signs, calls and assignments all
    // count towards it. That is why abs( is repeated 126 times: the sign of -3 takes the last
    // level. An odd number of minus signs, 127, leaves -2. The last case shows that a later
    // statement is held to the limit as well.
    const Case cases[] = {
        {Repeated("(", 127) + "1" + Repeated(")", 127), 0, "1"},
        {Repeated("-", 127) + "2", 0, "-2"},
        {Repeated("abs(", 126) + "-3" + Repeated(")", 126), 0, "3"},
        {Repeated("a:=", 127) + "4", 0, "4"},
        {Repeated("(", 128) + "1" + Repeated(")", 128), 25, "0"},
        {Repeated("(", 10000) + "1" + Repeated(")", 10000), 25, "0"},
        {Repeated("-!", 5000) + "1", 25, "0"},
        {Repeated("abs(", 10000) + "1" + Repeated(")", 10000), 25, "0"},
        {Repeated("a:=", 10000) + "1", 25, "0"},
        {"1; " + Repeated("(", 300) + "1" + Repeated(")", 300), 25, "0"},
    };
    for (const Case& c : cases) {
        // The trace keeps the first 12 characters, as the longest expressions run to tens of
        // thousands.
        SCOPED_TRACE(c.expression.substr(0, 12));
        VariableRequestContext context;
        Evaluation evaluation = Evaluate(c.expression, {}, &context);
        EXPECT_EQ(c.error, evaluation.error);
        EXPECT_EQ(c.result, evaluation.result);
        if (c.error == 0) continue;
        ASSERT_EQ(1u, context.errors.size());
        EXPECT_EQ(-18, context.errors[0].first);
        // Compared by its beginning, because the rest of the message quotes the long statement.
        EXPECT_TRUE(context.errors[0].second.starts_with("Expression nested too deeply in statement ["))
            << context.errors[0].second.substr(0, 60);
    }
}

// Written on the worker thread and read on the test's thread, hence atomic. It starts at -1 so
// that a thread that never got as far as evaluating cannot pass for the expected 0.
std::atomic<int32_t> deepestNestingError{-1};

// The thread's entry point ignores its argument and hands the error index back through the atomic
// above; its own return value says nothing about the evaluation.
int32_t EvaluateDeepestNesting(int32_t) {
    deepestNestingError = Evaluate(Repeated("(", 127) + "1" + Repeated(")", 127)).error;
    return 0;
}

// Nesting of 127 is accepted, so it must also fit the stack of a thread started this way and not
// just that of the main thread. Running out of stack would end the whole test process instead of
// failing one check.
TEST(CalcEvaluatorTest, DeepestAcceptedNestingFitsAWorkerThreadsStack) {
    TWin32Thread thread(EvaluateDeepestNesting, 0);
    // The wait has to succeed before the checks below, or they could read the index while the
    // thread is still evaluating.
    ASSERT_EQ(thread.Start(0).Wait(TWin32Thread::kInfinite), TWin32Thread::kWaitSignaled);
    EXPECT_EQ(thread.GetState(), TWin32Thread::kStateFinished);
    EXPECT_EQ(deepestNestingError, 0);
}

TEST(CalcEvaluatorTest, PrecisionAndTheRequestsCharacters) {
    // With a precision the result has a fixed number of decimals, so 2.5 becomes 2.50 and 0
    // becomes 0.00. A negative fraction loses its leading zero: -0.05 is written -.05.
    ExpectResults({{"p", "3.14"}, {"1/3", "0.33"}, {"2.5", "2.50"}, {"-0.05", "-.05"}, {"0", "0.00"}},
                  {.precision = "2"});
    // Halves round away from zero: 2.5 gives 3, where rounding to the even neighbour would give 2.
    ExpectResults({{"2.5", "3"}, {"-2.5", "-3"}}, {.precision = "0"});
    // A precision of 16 gives the same fifteen digits for 1/3 as no precision at all.
    ExpectResults({{"1/3", "0.333333333333333"}}, {.precision = "16"});
    // The decimal character works both ways: 1/4 is written 0,25, and 1,5 is read as one and a
    // half.
    ExpectResults({{"1/4", "0,25"}, {"1,5 * 2", "3"}}, {.decimal = ","});
    // Separators are skipped along with the blank after them, so "1, 2" is the number 12, and
    // sum(1, 2) has one argument, not two.
    ExpectResults({{"1, 2", "12"}, {"sum(1, 2)", "12"}, {"1,000,000 / 1,000", "1000"}}, {.thousands = ","});
    // The currency sign may stand before or after a number, with or without a blank between them,
    // and the result is written without it.
    ExpectResults({{"$5 + 1", "6"}, {"5 $ * 2", "10"}, {"$ 1.5 = 1.5", "1"}}, {.currency = "$"});
}

// Supplies two arrays to expressions. The context finds an array by the text of its tag, so an
// expression must spell the tag exactly as the key does here.
class CalcArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto numbers = std::make_unique<ArrayHeap>("numbers", "u", nullptr, 2, 2);
        // The cells mix numbers with a text and a number that has a trailing blank, so that sums
        // have to skip the one and still read the other.
        const char* cells[] = {"10", "20", "x", "30 "};
        // Fills the cells in the order (1,1), (1,2), (2,1), (2,2), counting from 1; k = 2 puts "x"
        // at (2,1).
        for (int k = 0; k < 4; ++k) numbers->SetCell(1 + k / 2, 1 + k % 2, cells[k], strlen(cells[k]));
        context.references["<@_ name=numbers>"] = std::move(numbers);
        // No cell of this array is set, which lets the tests check a foreach whose body never
        // runs.
        context.references["<@_ name=empty>"] = std::make_unique<ArrayHeap>("empty", "u", nullptr, 2, 1);
    }
    VariableRequestContext context;
};

TEST_F(CalcArrayTest, ArraysInExpressions) {
    // The sum takes 10 + 20 + 30 + 1 = 61 and passes over the cell "x". In a foreach body x is the
    // cell and i and j its position: over four cells i * 10 + j adds up to 11 + 12 + 21 + 22 = 66,
    // and 4 * 1000 + 66 is 4066. The loop gives i back its earlier value, 7, when it ends, and
    // nested loops run the inner body 4 * 4 = 16 times.
    ExpectResults(
        {
            {"<@_ name=numbers>", "2"},
            {"\x01<@_ name=numbers>\x01 * 2", "4"},
            {"sum(<@_ name=numbers> 1)", "61"},
            {"<@_ name=numbers> contains 20", "1"},
            {"<@_ name=numbers> contains 40", "0"},
            {"<@_ name=numbers> contains \x01X\x01", "1"},
            {"<@_ name=numbers> foreach { s := s + x }; s", "60"},
            {"<@_ name=numbers> foreach { n := n + 1; r := r + i * 10 + j }; n * 1000 + r", "4066"},
            {"i := 7; <@_ name=numbers> foreach { i }; i", "7"},
            {"<@_ name=empty> foreach { s := 1; { } }; s", "0"},
            {"<@_ name=numbers> foreach { <@_ name=numbers> foreach { c := c + 1 } }; c", "16"},
        },
        {}, &context);
    struct Case {
        const char* expression;
        int32_t error;
    };
    // An array cannot stand on either side of beginswith. A body without its closing brace is an
    // error even for the empty array, so the body is checked although it is not run. An array tag
    // must also fill its marked operand: one more letter inside the marks is an error.
    const Case cases[] = {
        {"<@_ name=numbers> contains (", 16},     {"<@_ name=numbers> beginswith 1", 14},
        {"abc beginswith <@_ name=numbers>", 14}, {"<@_ name=numbers> foreach s", 17},
        {"<@_ name=numbers> foreach { s", 18},    {"<@_ name=empty> foreach { s", 18},
        {"\x01<@_ name=numbers>x\x01", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The context is shared by these cases and its error list is not cleared between them, so
        // just the returned index is checked.
        EXPECT_EQ(c.error, Evaluate(c.expression, {}, &context).error);
    }
}

// A condition holds when it evaluates without an error to a result other than "0". IsTrue decides single
// comparisons directly and everything else by evaluating: both give that answer for every kind of
// expression and setting ("|" stands for the operand marker, "~" for an escaped quote inside one).
TEST(CalcEvaluatorTest, ConditionsHoldAsTheirResultsRead) {
    // Includes results that look like zero but read otherwise: 0 * -1 gives "-0", which holds. It
    // also mixes plain comparisons with unfinished ones, several statements and operands holding
    // number characters, where a shortcut could easily come to another answer than the evaluation.
    const char* expressions[] = {
        "5 > 3",
        "3 > 5",
        "2 >= 2",
        "|5| > 3",
        "|5| < |3|",
        "|12| = 12.0",
        "|1,5| = 1.5",
        "|$5| = 5",
        "|Ann| = |ann|",
        "|Ann| != Bob",
        "Ann = Ann",
        "|a*| = abc",
        "|| = ||",
        "|abc| > 2",
        "|10| < |9a|",
        "|5| >= |5.0|",
        "1,000 > 999",
        "$5 = 5",
        "5 $ = 5",
        "|a~b| = |a'b|",
        "|1~000| = 1000",
        "|<@_ x>| = 1",
        "5 > 3 4",
        "5 >",
        "> 5",
        "|5| = ",
        "5 == 5",
        "5 = |5",
        "5 <> 3",
        "x > 3",
        "a = b",
        "len(abc) = 3",
        "1 < 2 && 3 > 4",
        "1 < 2 || 3 > 4",
        "0",
        "0 * -1",
        "-0",
        "0.4",
        "0.001",
        "1e-320",
        "1/0",
        "2 <",
        "x := 0",
        "5 > 3; 0",
        "",
        "  ",
    };
    // A setting can change whether a condition holds, since the written result decides: 0 is
    // written 0.00 with precision 2 and so holds, while 0.4 rounds to 0 with precision 0 and does
    // not. The apostrophe as thousands separator is the same character as the escaped quote in
    // |1~000|, so both routes must read that operand alike.
    const Settings settings[] = {
        {},
        {.precision = "2"},
        {.precision = "0"},
        {.decimal = ","},
        {.currency = "$"},
        {.thousands = ","},
        {.thousands = "'"},
    };
    for (const Settings& setting : settings) {
        for (const char* written : expressions) {
            SCOPED_TRACE(testing::Message() << written << " with precision " << setting.precision);
            std::string expression(written);
            std::replace(expression.begin(), expression.end(), '|', CalcOperandMarker);
            std::replace(expression.begin(), expression.end(), '~', CalcEscapedApostrophe);
            const Evaluation evaluation = Evaluate(expression, setting);
            // A separate evaluator and a new copy of the text, since Evaluate has written over its
            // own copy and IsTrue must reach the answer by itself.
            TCalcEvaluator evaluator(nullptr, setting.precision, setting.decimal, setting.currency,
                                     setting.thousands);
            CText text;
            text.Assign(expression.data(), static_cast<uint32_t>(expression.size()));
            EXPECT_EQ(evaluator.IsTrue(text), evaluation.error == 0 && evaluation.result != "0");
            // Deciding it as one comparison, where that answers, gives the same.
            bool holds = false;
            // The return value says whether the shortcut could decide at all; holds has a meaning
            // only when it is true.
            if (evaluator.DecidesAsComparison(expression, holds)) {
                EXPECT_EQ(holds, evaluation.error == 0 && evaluation.result != "0");
            }
        }
    }
    // The loop above checks the shortcut just where it answers, and would pass if it never did.
    // These two checks pin down that a plain comparison is decided and that one joined by && is
    // declined.
    bool holds = false;
    EXPECT_TRUE(TCalcEvaluator(nullptr, "", "", "")
                    .DecidesAsComparison("\x01"
                                         "5\x01 > 3",
                                         holds) &&
                holds);
    EXPECT_FALSE(TCalcEvaluator(nullptr, "", "", "").DecidesAsComparison("1 < 2 && 3 > 4", holds));
}

// A comparison read once with a value put in place at each decision decides as the full evaluation of its
// text built with that value (escaped) does, and decides whatever that text's own comparison decides ("|"
// stands for the marker, "~" for a placeholder: in a value they are its own bytes).
TEST(CalcEvaluatorTest, ComparisonsReadOnceDecideAsTheirBuiltText) {
    const std::string tag = "<@VAR r>";
    const char* conditions[] = {"|<@VAR r>| > 5", "5 < |<@VAR r>|", "|<@VAR r>| = |abc|",
                                "|abc| <= |<@VAR r>|"};
    // Several values would change the condition if they were pasted in as they are: "7 > 8" adds a
    // comparison and "|" closes the operand early. The others cover blanks, case, an empty value
    // and the beginning of an array tag.
    const char* values[] = {"7",  "12",  "abc", "ABC", "7 > 8", "",    " 7 ",
                            "-3", "1e3", "|",   "a|b", "~x",    "<@_x"};
    const auto marked = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', CalcOperandMarker);
        std::replace(text.begin(), text.end(), '~', CalcEscapedApostrophe);
        return text;
    };
    for (const char* written : conditions) {
        const std::string condition = marked(written);
        // The read is handed over as the range from its first byte to one past its last, counted
        // in the marked condition.
        const size_t readFrom = condition.find(tag);
        TCalcEvaluator::ParsedComparison comparison;
        ASSERT_TRUE(TCalcEvaluator::ReadComparison(condition, readFrom, readFrom + tag.size(), comparison));
        // Comparing the two flags with != demands that exactly one side is the read; the other
        // side is the fixed operand.
        EXPECT_TRUE(comparison.left.isRead != comparison.right.isRead) << written;
        for (const char* value : values) {
            SCOPED_TRACE(testing::Message() << written << " with " << value);
            CText escaped(marked(value).c_str());
            EscapeCalcValue(escaped);
            std::string built = condition;
            // The built text gets the escaped value, while DecidesComparison below is given the
            // value unescaped, because there it is never parsed as part of an expression.
            built.replace(readFrom, tag.size(), ViewOf(escaped));
            TCalcEvaluator evaluator(nullptr, "", "", "");
            bool holds = false, unused = false;
            const bool decided = evaluator.DecidesComparison(comparison, condition, marked(value), holds);
            // The demand goes one way: where the built text's own comparison decides, the one read
            // beforehand must decide too, but it may also decide more. Its answer is checked
            // against IsTrue, so the one given here is not used.
            if (evaluator.DecidesAsComparison(built, unused)) {
                EXPECT_TRUE(decided);
            }
            if (decided) {
                EXPECT_EQ(holds, evaluator.IsTrue(CText(built.c_str())));
            }
            // The operands' numbers were read with the default number characters.
            EXPECT_FALSE(TCalcEvaluator(nullptr, ",", "", "")
                             .DecidesComparison(comparison, condition, marked(value), holds));
        }
    }
    // A read inside a longer marked text is no operand of its own.
    const std::string within = marked("|x<@VAR r>| = |x7|");
    TCalcEvaluator::ParsedComparison comparison;
    // The tag begins at offset 2, after the marker and the x. The comparison can still be read,
    // but neither side is the read alone.
    ASSERT_TRUE(TCalcEvaluator::ReadComparison(within, 2, 2 + tag.size(), comparison));
    EXPECT_FALSE(comparison.left.isRead || comparison.right.isRead);
}

// An arithmetic expression read once, its reads' values put in at each calculation, gives what the full
// evaluation of its text built with those values (escaped) gives; a value that is no number, an error or
// other number characters leave it to that evaluation ("|" stands for the marker).
TEST(CalcEvaluatorTest, ArithmeticReadOnceCalculatesAsItsBuiltText) {
    // The second value matters most where it divides: in the line with 2 ^ 3 ^ 2, a 3 gives 64 -
    // 100 / 3, while a 0 must be left to the full evaluation, which reports the division by zero.
    const char* expressions[] = {
        "|<@VAR r>| * 2 + 7",
        "-|<@VAR r>| - -(3 - |<@VAR s>|)",
        "(|<@VAR r>| + 1) ^ 2 / |<@VAR s>|",
        "|<@VAR r>| % |<@VAR s>|",
        "+|<@VAR r>|^0.5*|5|",
        "2 ^ 3 ^ 2 - 1e2 / |<@VAR s>|",
        // Numbers at the edges of a step's own width, and those held beside it.
        "|<@VAR r>| + 67108863 - -67108864",
        "|<@VAR s>| * 67108864 + -67108865",
        "|<@VAR r>| * -0 - 0.25 + 1e300 / 2147483648",
    };
    const char* values[] = {"7", "0",  "-2.5", " 12 ", "1e3", "abc",
                            "",  "3*", "|",    "<@_x", "2,5", "4.0000001"};
    const char* precisions[] = {"", "2", "0", "16"};
    const auto marked = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', CalcOperandMarker);
        return text;
    };
    for (const char* written : expressions) {
        const std::string expression = marked(written);
        std::vector<TCalcEvaluator::ArithmeticStep> steps;
        std::vector<std::string_view> reads;
        // The reads come back as views, which own no text, so the expression is left untouched and
        // the values go into the copy made below.
        ASSERT_TRUE(TCalcEvaluator::ReadArithmetic(expression, steps, reads)) << written;
        for (const char* first : values) {
            for (const char* second : {"3", "0", "x"}) {
                for (const char* precision : precisions) {
                    SCOPED_TRACE(testing::Message()
                                 << written << " with " << first << ", " << second << ", " << precision);
                    std::string built = expression;
                    std::vector<double> numbers;
                    bool allNumbers = true;
                    const TCalcEvaluator evaluator(nullptr, "", "", "");
                    for (const std::string_view read : reads) {
                        CText value(marked(read == "<@VAR r>" ? first : second).c_str());
                        double number = 0;
                        // The number is taken from the value as it came, before escaping rewrites
                        // it. ReadsAsNumber stands first so that it runs for each read even after
                        // one has failed.
                        allNumbers = evaluator.ReadsAsNumber(ViewOf(value), number) && allNumbers;
                        numbers.push_back(number);
                        EscapeCalcValue(value);
                        // The search finds the first tag not yet replaced, because none of the
                        // values contains a whole tag.
                        built.replace(built.find(read), read.size(), ViewOf(value));
                    }
                    const Evaluation full = Evaluate(built, {.precision = precision});
                    std::string calculated;
                    // The calculation is tried only when each read gave a number; otherwise the
                    // numbers hold zeros in place of the missing ones.
                    const bool kept = allNumbers && evaluator.CalculateArithmetic(
                                                        steps, numbers,
                                                        TCalcEvaluator::ReadPrecision(precision), calculated);
                    if (kept) {
                        EXPECT_EQ(calculated, full.result);
                    }
                    // Only what the full evaluation reports as an error (a value that is no number
                    // among them) is left to it.
                    EXPECT_EQ(kept, full.error == 0);
                    // The steps hold numbers read with the default characters, so an evaluator
                    // with another decimal character has to decline them.
                    EXPECT_FALSE(allNumbers && TCalcEvaluator(nullptr, ",", "", "")
                                                   .CalculateArithmetic(steps, numbers, -1, calculated));
                }
            }
        }
    }
    // Anything but numbers, marked operands, signs, brackets and + - * / % ^ is read in full every time.
    const std::string deep = std::string(130, '(') + "1" + std::string(130, ')');
    for (const std::string& other :
         {std::string("a + 1"), std::string("1 < 2"), std::string("abs(1)"), std::string("1; 2"),
          std::string("x := 1"), std::string("1 2"), std::string("(1"), std::string("1 & 2"), std::string(""),
          marked("|<@_ref>| + 1"), std::string("<@_ref> + 1"), std::string("1 + pi"), deep}) {
        std::vector<TCalcEvaluator::ArithmeticStep> steps;
        std::vector<std::string_view> reads;
        EXPECT_FALSE(TCalcEvaluator::ReadArithmetic(other, steps, reads)) << other;
        // A refused expression leaves both lists empty, so a caller has no half-read steps to
        // calculate with.
        EXPECT_TRUE(steps.empty() && reads.empty()) << other;
    }
}

// A condition comparing two arithmetic expressions, read once and decided on its reads' numbers, holds as
// the full evaluation of its text built with those values (escaped) holds; anything else is read in full.
TEST(CalcEvaluatorTest, ArithmeticComparisonReadOnceDecidesAsItsBuiltText) {
    const auto marked = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', CalcOperandMarker);
        return text;
    };
    // With r = -2.5 and s = 3 the second condition compares 2.5 with (3 - 3) ^ 2 = 0 and does not
    // hold. With s = 0 the ones that divide by it fail and must be left to the full evaluation.
    const char* conditions[] = {
        "|<@VAR r>| * 2 > 7",  "-|<@VAR r>| <= (3 - |<@VAR s>|) ^ 2", "|<@VAR r>| % |<@VAR s>| = 1",
        "1 + 1 != |<@VAR r>|", "|<@VAR r>| / |<@VAR s>| < 0.5",       "|<@VAR r>| >= |<@VAR s>| * 1e2",
        "|<@VAR r>| - 1 = 3",
    };
    // Includes pieces of condition syntax, a number too large for a double, and a star that a text
    // comparison could take as a wildcard.
    const char* values[] = {"7", "0", "-2.5", "4", "1e3", " 4", "abc", "", "* 2 >", "1e999", "4*", "2,5"};
    for (const char* written : conditions) {
        const std::string condition = marked(written);
        std::vector<TCalcEvaluator::ArithmeticStep> steps;
        std::vector<std::string_view> reads;
        ASSERT_TRUE(TCalcEvaluator::ReadArithmeticComparison(condition, steps, reads)) << written;
        for (const char* first : values) {
            for (const char* second : {"3", "0", "x"}) {
                SCOPED_TRACE(testing::Message() << written << " with " << first << ", " << second);
                std::string built = condition;
                std::vector<double> numbers;
                bool allNumbers = true;
                const TCalcEvaluator evaluator(nullptr, "", "", "");
                for (const std::string_view read : reads) {
                    CText value(read == "<@VAR r>" ? first : second);
                    double number = 0;
                    allNumbers = evaluator.ReadsAsNumber(ViewOf(value), number) && allNumbers;
                    numbers.push_back(number);
                    EscapeCalcValue(value);
                    built.replace(built.find(read), read.size(), ViewOf(value));
                }
                TCalcEvaluator full(nullptr, "", "", "");
                const bool fullHolds = full.IsTrue(CText(built.c_str()));
                // Starts as the opposite of the expected answer, so a call that claims to have
                // decided without setting it fails the check.
                bool holds = !fullHolds;
                const bool kept = allNumbers && evaluator.DecideArithmetic(steps, numbers, holds);
                if (kept) {
                    EXPECT_EQ(holds, fullHolds);
                }
                // Unlike in the arithmetic test, the absence of an error is not enough: comparing
                // texts is no error, as with abc = abcd, so a value that is no number has to be
                // ruled out separately.
                EXPECT_EQ(kept, allNumbers && Evaluate(built).error == 0);
                EXPECT_FALSE(allNumbers &&
                             TCalcEvaluator(nullptr, ",", "", "").DecideArithmetic(steps, numbers, holds));
            }
        }
    }
    // Refused are texts with no comparison or with two, comparisons lacking a side, and those that
    // need logic, strings, functions or text operators.
    for (const std::string& other :
         {std::string("1 + 1"), marked("|<@VAR r>| > 1 > 0"), marked("|<@VAR r>| > 1 and 1"),
          marked("|<@VAR r>| > 'a'"), std::string("1 > "), std::string("> 1"), std::string("1 ? 2 : 3"),
          marked("|<@VAR r>| contains 1"), marked("len(|<@VAR r>|) > 1")}) {
        std::vector<TCalcEvaluator::ArithmeticStep> steps;
        std::vector<std::string_view> reads;
        EXPECT_FALSE(TCalcEvaluator::ReadArithmeticComparison(other, steps, reads)) << other;
        EXPECT_TRUE(steps.empty() && reads.empty()) << other;
    }
}

TEST(CalcEvaluatorTest, PlainNumbers) {
    struct Case {
        const char* text;
        int32_t plain;
    };
    // One sign is allowed but not two, although --1 would evaluate. The word true and a call of
    // len count as plain numbers, while hexadecimal digits do not.
    const Case cases[] = {
        {"12", 1},    {" -3.5 ", 1}, {"1e3", 1},  {"true", 1}, {"+4", 1},  {"len(ab)", 1}, {"", 0},
        {"12 13", 0}, {"x", 0},      {"0x10", 0}, {"1-", 0},   {"--1", 0}, {"abc", 0},
    };
    TCalcEvaluator evaluator(nullptr, "", "", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.plain, evaluator.IsPlainNumber(c.text));
    }
    // The currency sign and the thousands separator are accepted as part of a plain number once
    // they are set.
    TCalcEvaluator withThousands(nullptr, "", "$", ",");
    EXPECT_EQ(1, withThousands.IsPlainNumber("$1,234"));
}

// Whole numbers are read as they go; the same numbers written with a fraction take the decimal reading.
TEST(CalcEvaluatorTest, WholeNumbersReadAsTheirDecimalForms) {
    struct Case {
        const char* whole;
        const char* decimal;
    };
    // The long numbers check that both readings round alike: 9007199254740993 is 2^53 + 1, which a
    // double cannot hold exactly. With the comma as separator, 1,5e3 is 15e3 = 15000.
    const Case cases[] = {
        {"0", "0.0"},
        {"-0", "-0.0"},
        {"007", "7.0"},
        {"-12", "-12.0"},
        {"+4", "4.0"},
        {"999999999999999", "999999999999999.0"},
        {"9007199254740993", "9007199254740993.0"},
        {"123456789012345678901234567890", "1.2345678901234567890123456789e29"},
        {"1,234", "1234.0"},
        {"1,234,567,890,123,456,789", "1234567890123456789.0"},
        {"1,5e3", "15000.0"},
        {"-2.5e-3", "-0.0025"},
        {"$5", "5.0"},
    };
    TCalcEvaluator evaluator(nullptr, "", "$", ",");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        EXPECT_EQ(0, evaluator.CompareValues(CText(c.whole), CText(c.decimal)));
        EXPECT_TRUE(evaluator.IsTrue(CText((std::string(c.whole) + " = " + c.decimal).c_str())));
    }
    // A double still holds the half at this size, so the equal results above cannot come from a
    // comparison too coarse to see the difference.
    EXPECT_EQ(-1, evaluator.CompareValues(CText("999999999999999"), CText("999999999999999.5")));
    EXPECT_EQ(1, evaluator.CompareValues(CText("-999999999999999"), CText("-999999999999999.5")));
}

TEST(CalcEvaluatorTest, CompareValuesAsNumbersOrTexts) {
    struct Case {
        const char* first;
        const char* second;
        int32_t result;
    };
    // Two numbers compare by value, so "1.0" equals " 1 "; otherwise both sides compare as text
    // without regard to case, and an empty text sorts first. The star is an ordinary character
    // here: "abc*" sorts before "abcdef", whereas in an expression abc* = abcdef holds.
    const Case cases[] = {
        {"10", "9", 1},    {"10", "9a", -1},  {"", "a", -1},   {"a", "", 1},           {"", "", 0},
        {"abc", "ABC", 0}, {"1.0", " 1 ", 0}, {"-2", "1", -1}, {"abc*", "abcdef", -1}, {"b", "abc", 1},
    };
    TCalcEvaluator evaluator(nullptr, "", "", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " vs " << c.second);
        EXPECT_EQ(c.result, evaluator.CompareValues(CText(c.first), CText(c.second)));
    }
}

TEST(CalcOperandMarkerTest, WrapsTagsVariablesAndStrings) {
    struct Case {
        const char* text;
        const char* marked;
    };
    // Tags that touch become one operand, and a > or ] inside quotes does not end the tag or the
    // index. A text that is nothing but one operand gets no marks, and a lone string just loses
    // its quotes. A string left open gets no closing mark, which the evaluator then reports as an
    // error.
    const Case cases[] = {
        {"@@total * 2", "\x01@@total\x01 * 2"},
        {"\"abc\" = @@name",
         "\x01"
         "abc\x01 = \x01@@name\x01"},
        {"<@VAR a><@VAR b> = 1", "\x01<@VAR a><@VAR b>\x01 = 1"},
        {"@@list[1,\"a]b\"] = 'x'", "\x01@@list[1,\"a]b\"]\x01 = \x01x\x01"},
        {"\"say \\\"hi\\\"\" = 1", "\x01say \x03hi\x03\x01 = 1"},
        {"'it\\'s' = 1", "\x01it\x02s\x01 = 1"},
        {"\"a 'b' c\" = 1",
         "\x01"
         "a 'b' c\x01 = 1"},
        {"<@ARG \"x>y\"> > 1", "\x01<@ARG \"x>y\">\x01 > 1"},
        {"</@IF> < @ 2", "\x01</@IF>\x01 < @ 2"},
        {"@@x", "@@x"},
        {"'lone'", "lone"},
        {"<@VAR a>", "<@VAR a>"},
        {"", ""},
        {"\"open", "\x01open"},
        // The page's own escape byte in a string stays that byte, not the start of an escape.
        {"'a\5A' = 1", "\1a\5EA\1 = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        MarkCalcOperands(text);
        EXPECT_EQ(std::string(c.marked), std::string(text.GetText() ? text.GetText() : ""));
    }
}

// Whatever its bytes, a value escaped into a marked operand is one operand of exactly those bytes: each byte
// doubled and followed by the letter that follows an escape byte.
TEST(CalcOperandMarkerTest, AnEscapedValueIsOneOperandOfItsOwnBytes) {
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // Four bytes in total, which is what len must report below however many the escaped form
        // takes.
        const std::string value = "x" + std::string(2, static_cast<char>(byte)) + "A";
        CText escaped;
        escaped.Assign(value.data(), static_cast<uint32_t>(value.size()));
        EscapeCalcValue(escaped);
        EXPECT_EQ(ReadMarkedBytes(ViewOf(escaped)), value);
        const std::string operand = "\1" + std::string(ViewOf(escaped)) + "\1";
        EXPECT_EQ(Evaluate("len(" + operand + ")").result, "4");
        // Lower bytes include the operand marker itself, which would end the operand if written
        // unescaped. Above them, the raw and the escaped form must compare as equal.
        if (byte > CalcValueEscape) {
            EXPECT_EQ(Evaluate(operand + " = \1" + value + "\1").result, "1");
        }
    }
}

TEST(CalcOperandMarkerTest, MarkedExpressionEvaluatesAfterExpansion) {
    // What the engine does: mark, expand the tags inside the marks, evaluate.
    CText text("@@name = \"Big Apple\" && @@count * 2 > 10");
    // Marking has to come before the values are put in: the blank in "big apple" then lies inside
    // an operand and does not split it. The comparison ignores case, and 6 * 2 = 12 is greater
    // than 10, so both halves hold.
    MarkCalcOperands(text);
    text.ReplaceAll("@@name", "big apple", true);
    text.ReplaceAll("@@count", "6", true);
    TCalcEvaluator evaluator(nullptr, "", "", "");
    EXPECT_EQ(0, evaluator.Evaluate(text));
    EXPECT_STREQ("1", text.GetText());
}

}  // namespace
