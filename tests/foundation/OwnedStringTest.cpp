/*
 * Checks a string class that owns its text and may hold null, and a variant that lowers ASCII
 * letters as it takes a text in. The tests cover ordering, copying, moving and assignment,
 * including assignment from a pointer into the string's own buffer. TextOf turns the held text
 * into a std::string for comparison.
 */
#include "foundation/OwnedString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A std::string cannot be built from a null pointer, and the marker keeps null distinct from an
// empty text.
std::string TextOf(const OwnedString& s) {
    return s.GetText() ? s.GetText() : "<null>";
}

TEST(OwnedStringTest, ComparisonsPutNullFirst) {
    // Bytes compare as unsigned: \xC9 is 201 and comes after "z" at 122, whereas as a signed char
    // it would be negative and come first.
    const struct {
        const char* held;
        const char* argument;
        bool equal;
        bool greaterOrEqual;
    } cases[] = {
        {nullptr, nullptr, true, true}, {nullptr, "a", false, false}, {"a", nullptr, false, true},
        {"a", "a", true, true},         {"a", "b", false, false},     {"b", "a", false, true},
        {"ab", "a", false, true},       {"", "a", false, false},      {"\xC9", "z", false, true},  // unsigned
        {"A", "a", false, false},
    };
    for (const auto& c : cases) {
        const OwnedString s(c.held);
        const std::string label =
            std::string(c.held ? c.held : "<null>") + " vs " + (c.argument ? c.argument : "<null>");
        EXPECT_EQ(s == c.argument, c.equal) << label;
        EXPECT_EQ(s >= c.argument, c.greaterOrEqual) << label;
    }
    const OwnedString s("same");
    EXPECT_TRUE(s == s.GetText());
    EXPECT_TRUE(s >= s.GetText());
}

TEST(OwnedStringTest, CopiesOwnTheirText) {
    char source[] = "value";
    OwnedString s(source);
    source[0] = 'X';
    EXPECT_EQ(TextOf(s), "value");

    OwnedString copy(s);
    EXPECT_NE(copy.GetText(), s.GetText());
    EXPECT_EQ(TextOf(copy), "value");

    copy = "other";
    EXPECT_EQ(TextOf(s), "value");
    copy = s;
    EXPECT_EQ(TextOf(copy), "value");
    copy = copy;
    EXPECT_EQ(TextOf(copy), "value");
    copy = static_cast<const char*>(nullptr);
    EXPECT_EQ(copy.GetText(), nullptr);
    OwnedString fromNull(copy);
    EXPECT_EQ(fromNull.GetText(), nullptr);

    OwnedString moved(std::move(s));
    EXPECT_EQ(TextOf(moved), "value");
    // Reading s after the move is intended: it must have given up its text and hold null.
    EXPECT_EQ(s.GetText(), nullptr);
}

TEST(OwnedStringTest, AssigningPartOfItsOwnTextCopiesBeforeFreeing) {
    OwnedString s("prefix-suffix");
    const char* held = s.GetText();
    s = held;
    // Assigning the held pointer itself leaves the buffer where it was, so the address is
    // unchanged.
    EXPECT_EQ(s.GetText(), held);
    // "prefix-" is seven characters, so the source points at "suffix" inside the buffer being
    // replaced. Freeing that buffer before copying would read freed memory.
    s = s.GetText() + 7;
    EXPECT_EQ(TextOf(s), "suffix");

    LowerCaseString lower("KEY-Part");
    lower = lower.GetText() + 4;
    EXPECT_EQ(TextOf(lower), "part");
}

TEST(OwnedStringTest, LowerCaseStringLowersAsciiLettersOnly) {
    // The characters @ and [ lie just outside A to Z, and ` and { just outside a to z, so a range
    // that is off by one shows up here.
    const struct {
        const char* text;
        const char* lowered;
    } cases[] = {
        {"NaMe", "name"},
        {"ABC-xyz_09@[`{", "abc-xyz_09@[`{"},
        {"\xC9\xC0\x80\xFF", "\xC9\xC0\x80\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextOf(LowerCaseString(c.text)), c.lowered) << c.text;
        EXPECT_EQ(TextOf(LowerCaseString(OwnedString(c.text))), c.lowered) << c.text;
        LowerCaseString assigned;
        assigned = c.text;
        EXPECT_EQ(TextOf(assigned), c.lowered) << c.text;
    }
    EXPECT_EQ(LowerCaseString(static_cast<const char*>(nullptr)).GetText(), nullptr);

    const LowerCaseString original("MiXeD");
    const LowerCaseString copy(original);
    EXPECT_EQ(TextOf(copy), "mixed");
    EXPECT_TRUE(copy == "mixed");
}

}  // namespace
