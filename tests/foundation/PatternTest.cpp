#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/Pattern.h"

namespace {

using Refusal = CPattern::Refusal;
using namespace std::string_literals;

constexpr PatternOptions kExtended{};
constexpr PatternOptions kBasic{PatternSyntax::kBasic};
constexpr PatternOptions kLines{PatternSyntax::kExtended, false, false, true};
constexpr PatternOptions kIgnoreCase{PatternSyntax::kExtended, false, true};
constexpr PatternOptions kUtf8IgnoreCase{PatternSyntax::kExtended, true, true};

// The first match as (start, end), or (-1, -1) when there is none.
std::pair<int32_t, int32_t> FirstMatch(const CPattern& pattern, const std::string& subject) {
    std::vector<PatternGroup> groups;
    if (!pattern.Match(subject, 0, subject.size(), groups)) return {-1, -1};
    return {groups[0].start, groups[0].end};
}

// Both syntaxes read as the C library reads them, over bytes under the "C" rules unless the text is UTF-8:
// the leftmost match, and of those the longest.
TEST(CPattern, ReadsBothSyntaxesAsTheCLibraryDoes) {
    const struct {
        PatternOptions options;
        const char* pattern;
        std::string subject;
        std::pair<int32_t, int32_t> match;
    } cases[] = {
        {kExtended, "a|ab|abc", "xabcd", {1, 4}},
        {kExtended, "a{,2}", "aaa", {0, 2}},
        {kExtended, "(ab){2}", "abababab", {0, 4}},
        {kExtended, "a**b", "aab", {0, 3}},
        {kExtended, "a+?", "baa", {0, 0}},  // (a+)? : the empty match at the first place
        {kExtended, "x{2}{3}", "xxxxxxx", {0, 6}},
        {kExtended, "[]a]+", "x]a]", {1, 4}},
        {kExtended, "[a-]+", "x-a-", {1, 4}},
        {kExtended,
         "[[:alpha:]]+",
         "1\xE9"
         "ab2",
         {2, 4}},  // no byte beyond ASCII is a letter
        {kExtended, "[[.-.]]", "a-b", {1, 2}},
        {kExtended, "\\d", "1d", {1, 2}},         // no class: the letter itself
        {kExtended, "a.b", "a\0b axb"s, {4, 7}},  // "." never takes a NUL
        {kExtended, "a.b", "a\nb", {0, 3}},
        {kExtended, "^b", "a\nb", {-1, -1}},
        {kExtended, "a)", "a)", {0, 2}},  // a lone ")" is itself
        {kExtended, "\\w+", "-ab_1-", {1, 5}},
        {kExtended, "\\<b", "ab b", {3, 4}},
        {kExtended, "a\\>", "aab a", {4, 5}},
        {kExtended, "\\`a", "aa", {0, 1}},
        {kExtended, "a\\'", "aa", {1, 2}},
        {kLines, "^b$", "a\nb\nc", {2, 3}},
        {kLines, "[^a]+", "b\nc", {0, 1}},  // an excluding bracket stops at a line end
        {kLines, "\\W", "a\n-", {2, 3}},
        {kLines, "a\nb", "a\nb", {0, 3}},
        {kIgnoreCase, "caf\xE9", "CAF\xC9 caf\xE9", {5, 9}},  // only ASCII letters have a case
        {kIgnoreCase, "[a-c]+", "xAbC", {1, 4}},
        {kUtf8IgnoreCase, "caf\xC3\xA9", "CAF\xC3\x89", {0, 5}},
        {kBasic, "a+", "aa+", {1, 3}},
        {kBasic, "a\\+", "xaa", {1, 3}},
        {kBasic, "a\\|b", "b", {0, 1}},
        {kBasic, "a|b", "a|b", {0, 3}},
        {kBasic, "*a", "x*a", {1, 3}},  // a star with nothing to repeat is itself
        {kBasic, "\\(*a\\)", "*a", {0, 2}},
        {kBasic, "a^b$c", "a^b$c", {0, 5}},  // anchors only at the ends
        {kBasic, "\\(^a$\\)", "a", {0, 1}},
        {kBasic, "a\\{,2\\}", "aaa", {0, 2}},
        {kBasic, "(a){2}", "(a){2}", {0, 6}},
    };
    for (const auto& c : cases) {
        const CPattern pattern(c.pattern, c.options);
        EXPECT_TRUE(pattern.IsUsable()) << c.pattern << ": " << pattern.Reason();
        EXPECT_EQ(FirstMatch(pattern, c.subject), c.match) << c.pattern << " in " << c.subject;
    }
}

// A group that took no part in the match has no place; a match is sought only from the start given and ends
// by the end given, reading the text on both sides for anchors and word boundaries.
TEST(CPattern, GivesGroupsAndReadsTheTextAroundTheSearch) {
    const CPattern pattern("(a)|(b)", kExtended);
    std::vector<PatternGroup> groups;
    ASSERT_TRUE(pattern.Match("xb", 0, 2, groups));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].start, -1);
    EXPECT_EQ(groups[2].start, 1);
    EXPECT_EQ(groups[2].end, 2);

    const CPattern word("\\bc", kExtended);
    ASSERT_TRUE(word.Match("ac c", 1, 4, groups));
    EXPECT_EQ(groups[0].start, 3) << "the c after a is inside a word";
    const CPattern end("a$", kExtended);
    EXPECT_FALSE(end.Match("ab", 0, 1, groups)) << "the text goes on after the search's end";
}

// What the matcher cannot take is refused with a reason; what cannot be read is refused as invalid.
TEST(CPattern, RefusesWhatTheMatcherCannotTakeAndSaysWhy) {
    std::string nested = "x";
    for (int i = 0; i < 16; ++i) nested += "{,2}";
    const struct {
        PatternOptions options;
        std::string pattern;
        Refusal refusal;
        const char* reason;
    } cases[] = {
        {kExtended, "(a)\\1", Refusal::kBackReference,
         "The pattern refers back to a group (\\1 to \\9): back-references are not supported."},
        {kBasic, "\\(a\\)\\1", Refusal::kBackReference,
         "The pattern refers back to a group (\\1 to \\9): back-references are not supported."},
        {kExtended, nested, Refusal::kTooLarge,
         "The pattern repeats or nests beyond the bounds a pattern may take."},
        {kExtended, "a{1001}", Refusal::kTooLarge,
         "The pattern repeats or nests beyond the bounds a pattern may take."},
        {kExtended, "a{32768}", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a repetition's count is too large."},
        {kExtended, "*a", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a repetition has nothing to repeat."},
        {kBasic, "a**", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a repetition follows a repetition."},
        {kExtended, "(a", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a group is opened and not closed."},
        {kBasic, "a\\)", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a group is closed that was not opened."},
        {kExtended, "[a", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a bracket is opened and not closed."},
        {kExtended, "[z-a]", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a range ends before it begins."},
        {kExtended, "[[:word:]]", Refusal::kInvalid,
         "The pattern is not a valid regular expression: it names an unknown character class."},
        {kExtended, "a{x}", Refusal::kInvalid,
         "The pattern is not a valid regular expression: a repetition's count is not closed."},
        {kExtended, "a\\", Refusal::kInvalid,
         "The pattern is not a valid regular expression: it ends with a backslash."},
    };
    for (const auto& c : cases) {
        const CPattern pattern(c.pattern, c.options);
        EXPECT_EQ(pattern.GetRefusal(), c.refusal) << c.pattern;
        EXPECT_EQ(pattern.Reason(), c.reason) << c.pattern;
        std::vector<PatternGroup> groups;
        EXPECT_FALSE(pattern.Match("aaaa", 0, 4, groups)) << c.pattern;
    }
}

}  // namespace
