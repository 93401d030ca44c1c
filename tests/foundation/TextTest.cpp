/*
 * Pins down CText, a text that stores its length with the terminating NUL counted in. Many tests
 * run a table of cases: they build a text, apply one operation and compare the result, and often
 * the length, with the expected value. Two kinds of empty text recur, one without a block (length
 * 0) and one holding just its NUL (length 1), and they must behave as equal. Other recurring
 * subjects are arguments that point into the text being changed, embedded NUL bytes, and the
 * capacity left after a change.
 */
#include "foundation/Text.h"

#include <gtest/gtest.h>

#include "TextTestSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables depend on the order and not on the size
// of the difference.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// The empty text with only its NUL stored (length 1), beside the one without a block (length 0).
CText EmptyWithTerminator() {
    CText text("x");
    // Starting at the end of "x" with a count of 0 cuts the character away but keeps the block and
    // its NUL.
    text.SubString(1, 0);
    return text;
}

TEST(CTextTest, CaseTablesFoldOnlyAsciiLetters) {
    // Covers the bytes from 128 up as well, which must map to themselves; 'A' (65) becomes 97.
    for (int byte = 0; byte < 256; ++byte) {
        const bool upper = byte >= 'A' && byte <= 'Z';
        const bool lower = byte >= 'a' && byte <= 'z';
        EXPECT_EQ(LowerCaseTable[byte], upper ? byte + 32 : byte) << byte;
        EXPECT_EQ(UpperCaseTable[byte], lower ? byte - 32 : byte) << byte;
    }
}

TEST(CTextTest, ConstructionAndAssignmentCountTheTerminator) {
    EXPECT_EQ(CText().GetLength(), 0u);
    EXPECT_EQ(CText("abc").GetLength(), 4u);
    EXPECT_EQ(CText('x').GetLength(), 2u);
    // A NUL character gives the text without a block, not a text of one NUL.
    EXPECT_EQ(CText('\0').GetLength(), 0u);
    EXPECT_EQ(CText(static_cast<const char*>(nullptr)).GetLength(), 0u);
    // The unsigned argument is a number of characters to make room for, and the NUL adds one.
    EXPECT_EQ(CText(10u).GetCapacity(), 11u);

    CText text("abc");
    text = "";
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text, CText());
    text = 'q';
    EXPECT_EQ(Str(text), "q");
    text = '\0';
    EXPECT_TRUE(text.IsEmpty());
    // The magnitude 2147483648 does not fit a signed 32-bit value, so a conversion that simply
    // negates the number would overflow.
    text.AssignLong(INT32_MIN);
    EXPECT_EQ(Str(text), "-2147483648");
    text.AssignUnsignedLong(UINT32_MAX);
    EXPECT_EQ(Str(text), "4294967295");
}

TEST(CTextTest, AssignCopiesExactlyNBytesAndAddsTheTerminator) {
    // No NUL after the three bytes: reading one more would be caught by the address sanitizer.
    auto bytes = std::make_unique<char[]>(3);
    std::memcpy(bytes.get(), "abc", 3);
    CText text;
    text.Assign(bytes.get(), 3);
    EXPECT_EQ(text.GetLength(), 4u);
    EXPECT_STREQ(text.GetText(), "abc");
    text.Assign(bytes.get(), 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CTextTest, AssignFromInsideItself) {
    CText text("hello world");
    // The source lies inside the block being overwritten, so the five bytes must be moved before
    // that block is changed or released.
    text.Assign(text.GetText() + 6, 5);
    EXPECT_EQ(Str(text), "world");
    text.Assign(text.GetText(), 3);
    EXPECT_EQ(Str(text), "wor");
}

TEST(CTextTest, EmptyTextsOfBothLengthsAreEqual) {
    const CText noBlock;
    const CText terminatorOnly = EmptyWithTerminator();
    // Guards the premise: if returning the text by value had dropped the block, the checks below
    // would compare two texts of length 0.
    ASSERT_EQ(terminatorOnly.GetLength(), 1u);
    // Both orders are tried, since the left and the right text can take different paths in a
    // comparison.
    const CText* empties[][2] = {{&noBlock, &terminatorOnly}, {&terminatorOnly, &noBlock}};
    for (const auto& pair : empties) {
        const CText& a = *pair[0];
        const CText& b = *pair[1];
        EXPECT_TRUE(a.Equal(b));
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a.EqualCase(b, true));
        EXPECT_TRUE(a.EqualCase(b, false));
        EXPECT_EQ(a.CompareNoCase(b), 0);
        EXPECT_TRUE(a.EqualBytes("", 0));
        EXPECT_TRUE(a.EqualBytesCase("", 0, true));
    }
}

TEST(CTextTest, ComparisonsIgnoreAsciiCaseOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;       // ignoring case
        bool exactEqual;  // byte for byte
        int order;        // sign of CompareNoCase
    };
    // Folding to lower case puts '_' (95) before 'a' (97); folding to upper case would put it
    // after 'A' (65). The last row needs bytes compared as unsigned: 0xC9 is 201 and sorts after
    // 'e' (101), but as a signed char it would be negative and sort before.
    const Case cases[] = {
        {"Abc", "aBC", true, false, 0},     {"abc", "abc", true, true, 0},  {"abc", "abcd", false, false, -1},
        {"abd", "ABC", false, false, 1},    {"", "a", false, false, -1},    {"a", "", false, false, 1},
        {"_", "A", false, false, -1},  // letters are ordered as lower case
        {"\xC9", "\xE9", false, false, -1}, {"\xC9", "e", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        const CText a(c.a), b(c.b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a.EqualCase(b, false), c.equal);
        EXPECT_EQ(a.EqualCase(b, true), c.exactEqual);
        EXPECT_EQ(a.EqualBytes(c.b, static_cast<uint32_t>(std::strlen(c.b))), c.equal);
        EXPECT_EQ(a.EqualBytesCase(c.b, static_cast<uint32_t>(std::strlen(c.b)), true), c.exactEqual);
        EXPECT_EQ(Sign(a.CompareNoCase(b)), c.order);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
}

TEST(CTextTest, EqualBytesCaseWantsATerminatorAfterTheBytes) {
    const CText text("abc");
    EXPECT_TRUE(text.EqualBytesCase("abc", 3, true));
    // The first three bytes match, but the fourth is 'd' and not a NUL, so the answer is false.
    // The count must therefore be the whole length of the string passed.
    EXPECT_FALSE(text.EqualBytesCase("abcd", 3, true));
    EXPECT_FALSE(text.EqualBytesCase(nullptr, 3, true));
}

TEST(CTextTest, BeginsWithNoCaseComparesTheShorterPrefix) {
    struct Case {
        const char* text;
        const char* prefix;
        uint32_t n;
        bool expected;
    };
    // The comparison covers the shorter of the text and n, so "sel" begins with "SELECT" and an
    // empty text matches whatever is given. A caller that needs the whole prefix present has to
    // check the length as well.
    const Case cases[] = {
        {"SELECT x", "select", 6, true},
        {"SELECT x", "selext", 6, false},
        {"sel", "SELECT", 6, true},
        {"", "anything", 8, true},
        {"", "", 0, true},
        {"abc", "xyz", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.prefix);
        EXPECT_EQ(CText(c.text).BeginsWithNoCase(c.prefix, c.n), c.expected);
    }
}

TEST(CTextTest, Appending) {
    CText text;
    // Appending a NUL character does nothing; the text does not even get a block.
    text.AppendChar('\0');
    EXPECT_EQ(text.GetLength(), 0u);
    text += 'a';
    text += "bc";
    text.Append(nullptr);
    text += "";
    text += CText("de");
    text += CText();
    text.AppendLong(-7);
    // Above the signed 32-bit maximum of 2147483647, so a signed conversion would print a negative
    // number.
    text.AppendUnsignedLong(4000000000u);
    EXPECT_EQ(Str(text), "abcde-74000000000");
    EXPECT_EQ(text.GetLength(), text.GetCharacterCount() + 1);

    CText fromEmpty = EmptyWithTerminator();
    fromEmpty += "x";
    // The new character takes the place of the lone NUL and a new one follows; keeping the old one
    // would give length 3.
    EXPECT_EQ(fromEmpty.GetLength(), 2u);
}

TEST(CTextTest, AppendingCharacterByCharacterStaysTerminated) {
    CText text;
    std::string expected;
    for (int i = 0; i < 200'000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        text.AppendChar(c);
        expected.push_back(c);
        // ASSERT stops at the first bad step instead of reporting thousands of failures that
        // follow from it.
        ASSERT_EQ(text.GetLength(), expected.size() + 1);
        ASSERT_EQ(text.GetText()[expected.size()], '\0');
    }
    EXPECT_EQ(Str(text), expected);
    // Confirms that the loop went far enough to reach the proportional growth.
    EXPECT_GT(text.GetCapacity(), CData::kProportionalGrowthFrom);
}

TEST(CTextTest, AppendGrowingCopiesEveryLengthExactly) {
    const std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // Each length, the short ones copied inline and the longer ones, with room to spare and into a block it
    // fills exactly, and past a full block.
    for (uint32_t n = 1; n <= bytes.size(); ++n) {
        // The text "ab" with its NUL takes 3 bytes. For n = 5 the capacities are 64, 8 and 3: room
        // to spare, an exact fit, and a full block that has to grow.
        for (const uint32_t capacity : {64u, 3 + n, 3u}) {
            CText text("ab");
            ASSERT_TRUE(text.SetCapacity(capacity));
            text.AppendGrowing(bytes.data(), n);
            EXPECT_EQ(Str(text), "ab" + bytes.substr(0, n)) << n << " into " << capacity;
            EXPECT_EQ(text.GetLength(), n + 3) << n << " into " << capacity;
            EXPECT_EQ(text.GetText()[n + 2], '\0') << n << " into " << capacity;
        }
    }
}

TEST(CTextTest, AppendingOrSplicingATextIntoItself) {
    CText text("abc");
    text += text;
    EXPECT_EQ(Str(text), "abcabc");
    EXPECT_EQ(text.GetLength(), 7u);
    // Offset 4 of "abcabc" is "bc", read from the same block that the append may replace.
    text.Append(text.GetText() + 4);
    EXPECT_EQ(Str(text), "abcabcbc");
    // Inserts the 8 characters after the first one: "a", then "abcabcbc", then the remaining
    // "bcabcbc".
    text.ReplaceRange(1, 0, text);
    EXPECT_EQ(Str(text), "aabcabcbcbcabcbc");
    // Eight doublings turn 16 characters into 16 * 256 = 4096, and with the NUL 4097 bytes. The
    // last 16, from 16 * 255 = 4080 on, must still be the original pattern.
    for (int i = 0; i < 8; ++i) text += text;  // grows well past the 4096-byte step
    EXPECT_EQ(text.GetCharacterCount(), 16u * 256u);
    EXPECT_EQ(Str(text).substr(16 * 255), "aabcabcbcbcabcbc");
}

TEST(CTextTest, SubString) {
    struct Case {
        uint32_t start, count;
        const char* expected;
    };
    // A count past the end is cut, and a start at the end (5) gives an empty text. A start beyond
    // the end (6) leaves the text unchanged, which a caller could mistake for a result.
    const Case cases[] = {
        {3, 4, "lo"}, {3, 100, "lo"}, {6, 1, "hello"}, {0, 2, "he"}, {5, 3, ""}, {1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        CText text("hello");
        text.SubString(c.start, c.count);
        EXPECT_EQ(Str(text), c.expected);
        EXPECT_EQ(text.GetLength(), std::strlen(c.expected) + 1);
    }
    // Without a block there is nothing to cut, and none is created.
    CText none;
    none.SubString(0, 5);
    EXPECT_EQ(none.GetLength(), 0u);
}

TEST(CTextTest, Find) {
    struct Case {
        const char* pattern;
        int32_t start;
        bool forward;
        int32_t expected;
    };
    // The matches of "lo" begin at 3 and 6. Forward, start is the first position tried, a negative
    // one counts as 0, and the result is where the match begins. Backward, start is the last
    // position a match may end on, and the result is the index of its last character: from 7 the
    // answer is 7, from 6 it is 4, and from 3 there is none.
    const Case cases[] = {
        {"lo", 0, true, 3},     {"lo", 4, true, 6},  {"lo", 7, true, -1},   {"lo", -5, true, 3},
        {"lo", 7, false, 7},    {"lo", 6, false, 4}, {"lo", 100, false, 7}, {"lo", 3, false, -1},
        {"lo", -1, false, -1},  {"h", 0, false, 0},  {"xy", 0, true, -1},   {"LO", 0, true, -1},
        {nullptr, 0, true, -1},
    };
    const CText text("hello lo");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.pattern ? c.pattern : "null") << " " << c.start << " " << c.forward);
        EXPECT_EQ(text.Find(c.pattern, c.start, c.forward), c.expected);
    }
    EXPECT_EQ(CText().Find("a", 0, true), -1);
}

TEST(CTextTest, ReplaceAllAndNth) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        int32_t nth;  // 0: all
        bool caseSensitive;
        const char* expected;
    };
    // An empty replacement deletes the matches, but a null one leaves the text unchanged, as does
    // an empty or null search. Counting for nth skips overlaps too: in "aaaa" the second "aa"
    // starts at 2, which gives "aab". An nth of -1 changes nothing.
    const Case cases[] = {
        {"banana", "a", "aa", 0, false, "baanaanaa"},  // replacements are not searched again
        {"banana", "A", "o", 0, true, "banana"},
        {"banana", "A", "o", 0, false, "bonono"},
        {"banana", "an", "", 0, true, "ba"},
        {"aaaa", "aa", "b", 0, true, "bb"},  // matches do not overlap
        {"banana", "", "x", 0, true, "banana"},
        {"banana", nullptr, "x", 0, true, "banana"},
        {"banana", "a", nullptr, 0, true, "banana"},
        {"", "a", "b", 0, true, ""},
        {"banana", "an", "AN", 2, true, "banANa"},
        {"banana", "AN", "x", 1, false, "bxana"},
        {"banana", "AN", "x", 1, true, "banana"},
        {"banana", "an", "x", 3, true, "banana"},  // fewer occurrences than n
        {"banana", "an", "x", 0, true, "bxxa"},
        {"banana", "an", "x", -1, true, "banana"},
        {"aaaa", "aa", "b", 2, true, "aab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << (c.search ? c.search : "null") << " " << c.nth);
        CText text(c.text);
        if (c.nth == 0) {
            text.ReplaceAll(c.search, c.replacement, c.caseSensitive);
        } else {
            text.ReplaceNth(c.search, c.replacement, c.nth, c.caseSensitive);
        }
        EXPECT_EQ(Str(text), c.expected);
    }
    CText text("a-b-c");
    text.ReplaceAllCase("-", ", ");
    EXPECT_EQ(Str(text), "a, b, c");
    // Both commas are replaced by the whole text as it was before the call, so the replacement
    // must be read in full before the block is changed.
    text.ReplaceAll(",", text.GetText(), true);  // the replacement may be the text itself
    EXPECT_EQ(Str(text), "aa, b, c ba, b, c c");
}

// Given with their lengths, the searched-for text and its replacement are their bytes, a NUL included.
TEST(CTextTest, ReplaceWithLengthsKeepsNulBytes) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::string search;
        std::string replacement;
        int32_t nth;  // 0: all
        bool caseSensitive;
        std::string expected;
    };
    const Case cases[] = {
        {"x\0y x"s, "x\0y"s, "z", 0, true, "z x"},  {"X\0Y x"s, "x\0y"s, "z", 0, false, "z x"},
        {"x x\0y"s, "x\0y"s, "z", 1, false, "x z"}, {"x x"s, "x\0y"s, "z", 0, true, "x x"},
        {"a-b", "-", "\0<"s, 0, true, "a\0<b"s},    {"a-b-c", "-", "\0\0"s, 2, false, "a-b\0\0c"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.search.size() << " " << c.replacement.size() << " " << c.nth);
        CText text;
        text.Assign(c.text.data(), static_cast<uint32_t>(c.text.size()));
        // The string_view argument carries its length, so the search keeps the bytes after a NUL.
        // Taken as a C string, "x\0y" would shrink to "x", and "x x" would turn into "z z" instead
        // of staying as it is.
        if (c.nth == 0)
            text.ReplaceAll(std::string_view(c.search), c.replacement, c.caseSensitive);
        else
            text.ReplaceNth(std::string_view(c.search), c.replacement, c.nth, c.caseSensitive);
        // Built from pointer and count, because a plain C string comparison would stop at the
        // first NUL.
        EXPECT_EQ(std::string(text.GetText(), text.GetCharacterCount()), c.expected);
    }
}

TEST(CTextTest, ReplaceRange) {
    CText text("hello");
    text.ReplaceRange(1, 3, CText("EY"));
    EXPECT_EQ(Str(text), "hEYo");
    // A count of 0 makes this an insertion, here at the end of the text.
    text.ReplaceRange(4, 0, CText("!"));
    EXPECT_EQ(Str(text), "hEYo!");
    text.ReplaceRange(0, 100, CText());  // never past the characters: the terminator stays
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.GetLength(), 1u);
    // Position and count are both beyond the empty text and have no effect.
    text.ReplaceRange(9, 9, CText("new"));  // an empty text takes a copy
    EXPECT_EQ(Str(text), "new");
}

TEST(CTextTest, QuotesAndTrimming) {
    struct Case {
        const char* text;
        // The lambdas below capture nothing and so convert to this plain function pointer, which
        // lets a row name its own operation.
        void (*edit)(CText&);
        const char* expected;
    };
    const auto strip = [](CText& t) { t.StripQuotes(); };
    const auto trimTrailing = [](CText& t) { t.TrimTrailingWhitespace(); };
    const auto trimEnd = [](CText& t) { t.TrimSpaces(true); };
    const auto trimStart = [](CText& t) { t.TrimSpaces(false); };
    // Quotes go if both ends carry the same kind. TrimTrailingWhitespace takes blanks, tabs and
    // line feeds but stops at a carriage return, so "ab \t\n\r \n" loses just its last two
    // characters. TrimSpaces takes blanks alone, at the end for true and at the start for false,
    // and stops at a tab.
    const Case cases[] = {
        {"'x'", strip, "x"},
        {"\"a b\"", strip, "a b"},
        {"''", strip, ""},
        {"'x\"", strip, "'x\""},
        {"'", strip, "'"},
        {"x'", strip, "x'"},
        {"ab \t\n\r \n", trimTrailing, "ab \t\n\r"},
        {" \t\n", trimTrailing, ""},
        {"  a b \t ", trimEnd, "  a b \t"},
        {"  \ta b  ", trimStart, "\ta b  "},
        {"   ", trimStart, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        c.edit(text);
        EXPECT_EQ(Str(text), c.expected);
    }
    EXPECT_TRUE(CText("\"\"").IsQuoted());
    EXPECT_FALSE(CText("`x`").IsQuoted());
}

TEST(CTextTest, WordWrapBreaksAtTheLastBlankOrTab) {
    struct Case {
        const char* text;
        int32_t width;
        const char* expected;
    };
    // A break overwrites the blank or tab with a carriage return, so the length stays the same. In
    // the last row both lines are exactly 3 columns wide and still break, so reaching the width is
    // enough; the count starts again after a line end.
    const Case cases[] = {
        {"aaa bbb ccc", 5, "aaa\rbbb\rccc"},
        {"abcdefgh ij", 5, "abcdefgh\rij"},    // an overlong word stays whole
        {"ab\ncdefgh x", 3, "ab\ncdefgh\rx"},  // a line end before it is left alone
        {"a\tb c", 4, "a\rb c"},               // a tab counts 8 columns
        {"ab cd", 9, "ab cd"},                 // shorter than the width
        {"x y\rz w", 3, "x\ry\rz\rw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CText text(c.text);
        text.WordWrap(c.width);
        EXPECT_EQ(Str(text), c.expected);
    }
}

TEST(CTextTest, CaseConversionAndFiltering) {
    // 0xC9 and 0xE9 differ by 32, as ASCII letters do between cases, yet they must pass through
    // unchanged.
    CText text("aZ\xC9\xE9-q");
    text.MakeUpper();
    EXPECT_EQ(Str(text), "AZ\xC9\xE9-Q");
    text.MakeLower();
    EXPECT_EQ(Str(text), "az\xC9\xE9-q");

    CText mixed("a1-b2 c3");
    // With false the listed characters are the ones kept; with true, further down, they are the
    // ones removed. An empty list with true therefore changes nothing.
    mixed.FilterChars(CText("0123456789"), false);
    EXPECT_EQ(Str(mixed), "123");
    mixed = "a1-b2 c3";
    mixed.FilterChars(CText("- "), true);
    EXPECT_EQ(Str(mixed), "a1b2c3");
    mixed.FilterChars(CText(), true);
    EXPECT_EQ(Str(mixed), "a1b2c3");
    mixed.FilterChars(CText("xyz"), false);
    EXPECT_TRUE(mixed.IsEmpty());
}

TEST(CTextTest, Conversions) {
    // The first character goes into the highest byte: 's' is 0x73. Shorter texts are filled with
    // zero bytes at the low end, and characters past the fourth are ignored.
    EXPECT_EQ(CText("srch").ToFourCC(), 0x73726368u);
    EXPECT_EQ(CText("if").ToFourCC(), 0x69660000u);
    EXPECT_EQ(CText("longer").ToFourCC(), 0x6C6F6E67u);
    EXPECT_EQ(CText().ToFourCC(), 0u);

    struct Case {
        const char* text;
        uint32_t expected;
    };
    // Leading whitespace is skipped and reading stops at the first non-digit. A value that is too
    // large gives UINT32_MAX, the same as "-1" and the true 4294967295, so the result alone cannot
    // tell them apart.
    const Case cases[] = {
        {"42", 42},
        {"  7x", 7},
        {"+5", 5},
        {"-1", UINT32_MAX},
        {"abc", 0},
        {"", 0},
        {"4294967295", UINT32_MAX},
        {"99999999999", UINT32_MAX},
        {"\t\n12 3", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CText(c.text).ToUnsigned(), c.expected);
        EXPECT_EQ(CText(c.text).ToUnsignedLong(), c.expected);
    }
}

TEST(CTextTest, CopyOutCutsAndTerminates) {
    struct Case {
        const char* text;
        uint32_t size;
        const char* expected;
        uint32_t characters;
    };
    // The size counts the NUL, so 4 bytes hold "hel" and the return value is 3.
    const Case cases[] = {
        {"hello", 4, "hel", 3},
        {"hello", 6, "hello", 5},
        {"hello", 10, "hello", 5},
        {"", 4, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.size);
        char out[12];
        // Filling with '#' makes a missing NUL visible, since the memory might happen to contain
        // zeros.
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(CText(c.text).CopyOut(out, c.size), c.characters);
        EXPECT_STREQ(out, c.expected);
    }
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(CText("hello").CopyOut(out, 0), 0u);
    // With a size of 0 there is no room even for the NUL, so the buffer must stay untouched.
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(CText("hello").CopyOut(nullptr, 4), 0u);
}

TEST(CTextTest, CopyRangeOutTerminatesOnlyAFullBufferOrTheTextsEnd) {
    const CText text("hello");
    char out[8];
    std::memset(out, '#', sizeof out);
    // Copies "el" without a NUL, as the third byte still shows '#', and returns 1. The result
    // equals the number of characters just in the terminated cases below, where the last byte
    // copied is the NUL.
    EXPECT_EQ(text.CopyRangeOut(out, 8, 1, 2), 1u);  // the bytes copied less one
    EXPECT_EQ(std::string(out, 3), "el#");
    EXPECT_EQ(text.CopyRangeOut(out, 8, 3, 100), 2u);  // "lo" and the text's NUL
    EXPECT_STREQ(out, "lo");
    // The range is longer than the 3-byte buffer, so two characters and a NUL are stored.
    EXPECT_EQ(text.CopyRangeOut(out, 3, 0, 100), 2u);
    EXPECT_STREQ(out, "he");
}

TEST(CTextTest, PascalCopiesCarryTheCountInFront) {
    const CText text("hello");
    unsigned char out[12];
    // The result counts the length byte along with the five characters.
    EXPECT_EQ(text.CopyOutPascal(out, 10), 6u);
    EXPECT_EQ(out[0], 5);
    EXPECT_STREQ(reinterpret_cast<char*>(out + 1), "hello");
    EXPECT_EQ(text.CopyOutPascal(out, 3), 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 3), "hel");
    // This form returns the characters without the length byte: 3 for "ell", where CopyOutPascal
    // gave 6 for five characters.
    EXPECT_EQ(text.CopyRangeOutPascal(out, 10, 1, 3), 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 3), "ell");
    // An empty text returns 0 but still writes its zero count in front.
    EXPECT_EQ(CText().CopyOutPascal(out, 10), 0u);
    EXPECT_EQ(out[0], 0);
}

// A text reused for shorter values keeps its block unless the block is far larger than needed.
TEST(CTextTest, AssignKeepsABlockThatIsNotFarLarger) {
    struct Case {
        uint32_t capacity;
        uint32_t characters;
        uint32_t expected;
    };
    // The need is the characters plus the NUL. Row two needs 3 of 300, and 297 unused bytes exceed
    // both 256 and 3, so the block shrinks. Row three needs 1000 of 2000, and 1000 unused do not
    // exceed the 1000 in use, so it stays. Row four needs 900, and 1100 unused are too many.
    const Case cases[] = {
        {100, 2, 100},      // unused room within the kept 256 bytes
        {300, 2, 3},        // more unused room: reallocated exactly
        {2000, 999, 2000},  // unused room up to the bytes in use
        {2000, 899, 900},   // past both
        {16, 39, 48},       // growth as ever
    };
    const std::string characters(2000, 'c');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " <- " << c.characters);
        // The constructor adds one for the NUL, hence the subtraction.
        CText text(c.capacity - 1);
        ASSERT_EQ(text.GetCapacity(), c.capacity);
        text.Assign(characters.data(), c.characters);
        EXPECT_EQ(text.GetCapacity(), c.expected);
        EXPECT_EQ(std::string(text.GetText()), characters.substr(0, c.characters));
    }
}

TEST(CTextTest, ShrinkingTheCapacityKeepsATerminator) {
    CText text(std::string(60, 'x').c_str());
    ASSERT_TRUE(text.SetCapacity(10));
    EXPECT_EQ(text.GetCapacity(), 10u);
    // The length falls with the capacity: 9 of the 60 characters remain and the tenth byte is the
    // NUL.
    EXPECT_EQ(text.GetLength(), 10u);
    EXPECT_EQ(std::strlen(text.GetText()), 9u);
}

TEST(CTextTest, CopyRangeToGivesATerminatedText) {
    const CText source("hello");
    CText target("old");
    // Unlike CopyRangeOut, this adds a NUL although the range stops before the end of the source.
    source.CopyRangeTo(target, 1, 3);
    EXPECT_EQ(target.GetLength(), 4u);
    EXPECT_STREQ(target.GetText(), "ell");
    source.CopyTo(target);
    EXPECT_EQ(Str(target), "hello");
}

TEST(CTextTest, StrStrNoCase) {
    struct Case {
        const char* text;
        const char* pattern;
        int offset;  // -1: none
    };
    // An empty pattern is found at offset 0, and a pattern longer than the text is not found even
    // if the whole text matches its start.
    const Case cases[] = {
        {"Hello World", "WORLD", 6}, {"Hello", "", 0}, {"Hello", "hello!", -1}, {"abc", "x", -1},
        {"aXbXc", "xC", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const char* found = StrStrNoCase(c.text, c.pattern);
        EXPECT_EQ(found != nullptr ? found - c.text : -1, c.offset);
    }
    EXPECT_EQ(StrStrNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(StrStrNoCase("a", nullptr), nullptr);
}

}  // namespace
