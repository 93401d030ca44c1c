/*
 * Checks three ways of keeping quotes inside a value from ending it early: inner quotes are
 * written as SQ or DQ tags, and an enclosing pair is left in place or made uniform. Text holding a
 * complete tag is left as it is inside, since its quotes may belong to the tag.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppFileTestSupport.h"
#include "model/MetaTagQuoting.h"

namespace {

TEST(EscapeQuotesAsTags, WritesQuotesAsTagsUnlessTheTextHoldsATag) {
    // The result tells whether the text changed, so an empty quoted text gives false. One quote
    // character alone is not an enclosing pair and is replaced.
    const struct {
        const char* text;
        bool changed;
        const char* result;
    } cases[] = {
        {"", false, ""},
        {"plain", false, "plain"},
        {"it's", true, "it<@SQ>s"},
        {"say \"hi\"", true, "say <@DQ>hi<@DQ>"},
        {"'", true, "<@SQ>"},
        {"'it's'", true, "'it<@SQ>s'"},  // the enclosing quotes stay
        {"\"a'b\"", true, "\"a<@SQ>b\""},
        {"''", false, "''"},
        {"<@VAR x> it's", false, "<@VAR x> it's"},
        {"'@@x's'", false, "'@@x's'"},
        {"a<@b it's", true, "a<@b it<@SQ>s"},  // an unclosed tag is no tag
    };
    for (const auto& c : cases) {
        CText text(c.text);
        EXPECT_EQ(EscapeQuotesAsTags(text), c.changed) << c.text;
        EXPECT_EQ(Str(text), c.result) << c.text;
    }
}

TEST(EscapeQuotedTagValue, TreatsOnlyValuesGivenInQuotes) {
    // The unquoted it's is left alone here, although EscapeQuotesAsTags would change it.
    const struct {
        const char* value;
        bool changed;
        const char* result;
    } cases[] = {
        {"'it's'", true, "'it<@SQ>s'"},
        {"it's", false, "it's"},
        {"\"<@DQ>\"", false, "\"<@DQ>\""},
    };
    for (const auto& c : cases) {
        CText value(c.value);
        EXPECT_EQ(EscapeQuotedTagValue(value), c.changed) << c.value;
        EXPECT_EQ(Str(value), c.result) << c.value;
    }
}

TEST(QuoteCalcOperand, EnclosesTheOperandInSingleQuotesOnce) {
    // Double quotes around the operand are exchanged for single ones, and an operand already in
    // single quotes does not get a second pair.
    const struct {
        const char* operand;
        const char* result;
    } cases[] = {
        {"", "''"},
        {"a", "'a'"},
        {"'a'", "'a'"},
        {"\"a\"", "'a'"},
        {"it's", "'it<@SQ>s'"},
        {"'it's'", "'it<@SQ>s'"},
        {"<@VAR x y='1'>", "'<@VAR x y='1'>'"},
        {"a<@b \"q\"", "'a<@b \"q\"'"},  // "<@" alone keeps the quotes
        {"@@x's", "'@@x's'"},
    };
    for (const auto& c : cases) {
        CText operand(c.operand);
        QuoteCalcOperand(operand);
        EXPECT_EQ(Str(operand), c.result) << c.operand;
    }
}

}  // namespace
