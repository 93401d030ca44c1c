/*
 * Checks both OperatorText overloads, text and FourCC, against one table; a code without a symbol
 * gives an empty string, not null.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/FourCC.h"
#include "model/OperatorText.h"

namespace {

TEST(OperatorText, GivesTheSymbolOfEachComparisonCode) {
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"iseq", "="}, {"isnt", "!="}, {"gthn", ">"}, {"gteq", ">="}, {"lthn", "<"}, {"lteq", "<="},
        {"iemp", ""},  {"nemp", ""},   {"cont", ""},  {"usop", ""},   {"ISEQ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(OperatorText(c.code), c.text) << c.code;
        // The closing NUL makes the copied letters a five-char array, as a four-letter literal
        // would be.
        const char letters[5] = {c.code[0], c.code[1], c.code[2], c.code[3], '\0'};
        EXPECT_STREQ(OperatorText(FourCC(letters)), c.text) << c.code;
    }
}

TEST(OperatorText, ATextThatIsNoFourLetterCodeHasNoSymbol) {
    // The cast gives the null the type of the literals, as the list needs one element type.
    for (const char* code : {"iseqx", "ise", "", static_cast<const char*>(nullptr)})
        EXPECT_STREQ(OperatorText(code), "") << (code != nullptr ? code : "null");
}

}  // namespace
