/*
 * Checks the weighing of a regular expression from its text alone, before anything compiles it.
 * The first test looks at the verdict: within bounds, too costly, or refused for a back-reference.
 * The second looks at the counts behind it, the items in the compiled pattern and how many of them
 * are added copies.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/PatternCost.h"

namespace {

using Verdict = PatternCost::Verdict;

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Counted and stacked repetitions multiply what the compiler writes out, in both syntaxes; what only looks
// like a repetition (inside a bracket expression, escaped, a brace of the basic syntax) costs nothing.
TEST(WeighPattern, RefusesWhatRepetitionsAndNestingMakeCostly) {
    using enum PatternSyntax;
    // Neighbouring cases mark the bounds: seven stacked plus signs pass and eight do not,
    // (a{1,15}){1,16}x passes and {1,17} does not, 100 nested groups pass and 101 do not, 8192
    // characters pass and 8193 do not. In "[\\1]|\\\\1" there is no back-reference: the first
    // backslash stands inside a bracket, and the second is itself escaped.
    const struct {
        std::string pattern;
        PatternSyntax syntax;
        Verdict verdict;
    } cases[] = {
        {"a{1,32767}", kExtended, Verdict::kTooCostly},
        {"(a{1,255}){1,255}x", kExtended, Verdict::kTooCostly},
        {"((a{1,40}){1,40}){1,40}", kExtended, Verdict::kTooCostly},
        {"x" + Repeated("+", 8), kExtended, Verdict::kTooCostly},
        {"x" + Repeated("+", 22), kExtended, Verdict::kTooCostly},
        {"(ab|cd){1,255}x", kExtended, Verdict::kTooCostly},
        {"a{256,}", kExtended, Verdict::kTooCostly},
        {"\\(a\\{1,255\\}\\)\\{1,255\\}x", kBasic, Verdict::kTooCostly},
        {"a*\\{300\\}", kBasic, Verdict::kTooCostly},
        {Repeated("(", 101) + "a" + Repeated(")", 101), kExtended, Verdict::kTooCostly},
        {Repeated("\\(", 101) + "a" + Repeated("\\)", 101), kBasic, Verdict::kTooCostly},
        {std::string(8193, 'a'), kExtended, Verdict::kTooCostly},
        {"(a*)\\1", kExtended, Verdict::kBackReference},
        {"\\(a\\)\\1", kBasic, Verdict::kBackReference},
        {"a{1,255}", kExtended, Verdict::kWithinBounds},
        {"[0-9]{1,3}(\\.[0-9]{1,3}){3}", kExtended, Verdict::kWithinBounds},
        {"x" + Repeated("+", 7), kExtended, Verdict::kWithinBounds},
        {"(a{1,15}){1,16}x", kExtended, Verdict::kWithinBounds},
        {"(a{1,15}){1,17}x", kExtended, Verdict::kTooCostly},
        {"a{0,200}b{0,200}", kExtended, Verdict::kTooCostly},
        {"a{1,32767}", kBasic, Verdict::kWithinBounds},
        {"[a{1,32767}]", kExtended, Verdict::kWithinBounds},
        {"[]{1,32767}]", kExtended, Verdict::kWithinBounds},
        {"[[:alpha:]{1,32767}]", kExtended, Verdict::kWithinBounds},
        {"a\\{1,32767}", kExtended, Verdict::kWithinBounds},
        {"(\\(){1,9}", kExtended, Verdict::kWithinBounds},
        {"[\\1]|\\\\1", kExtended, Verdict::kWithinBounds},
        {Repeated("(", 100) + "a" + Repeated(")", 100), kExtended, Verdict::kWithinBounds},
        {std::string(8192, 'a'), kExtended, Verdict::kWithinBounds},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, so that a failure does not print thousands of them.
        SCOPED_TRACE(c.pattern.substr(0, 40));
        EXPECT_EQ(WeighPattern(c.pattern, c.syntax).verdict, c.verdict);
    }
}

// The compiled size a compile and a match are charged by counts every copy.
TEST(WeighPattern, CountsTheItemsOfTheCompiledPatternAndTheCopiesAdded) {
    // A group counts as one item besides its contents. "(ab){3}" is 3 items written once, and two
    // more copies add 6, giving 9. In "(a{2}){3}c" the inner count adds 1, which makes the group 3
    // items; two more copies of it add 6, so 7 are added to the 3 written, giving 10. A star or
    // question mark adds no copy, but a plus adds one.
    const struct {
        const char* pattern;
        uint64_t items;
        uint64_t added;
    } cases[] = {{"abc", 3, 0}, {"a+b", 3, 1}, {"(ab){3}", 9, 6}, {"(a{2}){3}c", 10, 7}, {"[a-z]*x?", 2, 0}};
    for (const auto& c : cases) {
        const PatternCost cost = WeighPattern(c.pattern, PatternSyntax::kExtended);
        EXPECT_EQ(cost.compiledItems, c.items) << c.pattern;
        EXPECT_EQ(cost.addedItems, c.added) << c.pattern;
    }
}

}  // namespace
