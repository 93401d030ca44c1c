/*
 * Checks the ASCII character classes, case folding, hex digit values and case-insensitive
 * comparison against tables of expected results. Bytes above 0x7F belong to no class and fold to
 * themselves, whatever letter a code page gives them. Comparisons are judged by sign only, so
 * their magnitude is free to change.
 */
#include "foundation/Ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiTest, ClassesAndFolding) {
    struct Case {
        char c;
        bool alpha, digit, space, upper, lower;
        char toUpper, toLower;
        int hex;
    };
    // The rows sit at the edges: '@' and '[' are the neighbours of 'A' and 'Z', and 'g' is the
    // first letter past the hex digits. \xC9 and \xE9 would be a case pair in windows-1252, and
    // \xA0 a space.
    const Case cases[] = {
        {'a', true, false, false, false, true, 'A', 'a', 10},
        {'Z', true, false, false, true, false, 'Z', 'z', -1},
        {'F', true, false, false, true, false, 'F', 'f', 15},
        {'g', true, false, false, false, true, 'G', 'g', -1},
        {'7', false, true, false, false, false, '7', '7', 7},
        {' ', false, false, true, false, false, ' ', ' ', -1},
        {'\v', false, false, true, false, false, '\v', '\v', -1},
        {'\r', false, false, true, false, false, '\r', '\r', -1},
        {'@', false, false, false, false, false, '@', '@', -1},
        {'[', false, false, false, false, false, '[', '[', -1},
        {'\xC9', false, false, false, false, false, '\xC9', '\xC9', -1},
        {'\xE9', false, false, false, false, false, '\xE9', '\xE9', -1},
        {'\xA0', false, false, false, false, false, '\xA0', '\xA0', -1},
    };
    for (const Case& c : cases) {
        // The cast through unsigned char makes a failing \xC9 show as 201, not as a negative
        // number where char is signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(IsAsciiAlpha(c.c), c.alpha);
        EXPECT_EQ(IsAsciiDigit(c.c), c.digit);
        EXPECT_EQ(IsAsciiAlphaNumeric(c.c), c.alpha || c.digit);
        EXPECT_EQ(IsAsciiSpace(c.c), c.space);
        EXPECT_EQ(IsAsciiUpper(c.c), c.upper);
        EXPECT_EQ(IsAsciiLower(c.c), c.lower);
        EXPECT_EQ(AsciiToUpper(c.c), c.toUpper);
        EXPECT_EQ(AsciiToLower(c.c), c.toLower);
        EXPECT_EQ(AsciiHexDigitValue(c.c), c.hex);
    }
}

TEST(AsciiTest, CompareNoCase) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;  // for the bounded form
        int sign, boundedSign;
    };
    // "_" before "A" pins folding to lower case: 0x5F is below 'a' (0x61) but above 'A' (0x41). A
    // bound of 0 makes any two texts equal, and a bound past the end of "ab" still stops there.
    const Case cases[] = {
        {"Hello", "hELLO", 5, 0, 0}, {"abc", "abd", 2, -1, 0}, {"abc", "ab", 3, 1, 1}, {"_", "A", 1, -1, -1},
        {"\xE9", "\xC9", 1, 1, 1},   {"", "", 4, 0, 0},        {"x", "y", 0, -1, 0},
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(sign(AsciiCompareNoCase(c.a, c.b)), c.sign);
        EXPECT_EQ(sign(AsciiCompareNoCaseN(c.a, c.b, c.n)), c.boundedSign);
    }
}

}  // namespace
