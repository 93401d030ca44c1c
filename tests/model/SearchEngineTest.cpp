#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
// The standard library's expression compiler trips a false uninitialised-value warning at -O1.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppFileTestSupport.h"
#include "foundation/Windows1252.h"
#include "model/SearchEngine.h"

namespace {

using Matches = std::vector<std::pair<int32_t, int32_t>>;

// Every match from start on, as FindFirst and then FindNext report them.
Matches FindAll(CSearchEngine& engine, const char* subject, int32_t start) {
    Matches matches;
    CTextMatch match;
    for (int32_t found = engine.FindFirst(match, CText(subject), start); found == 0 && matches.size() < 20;
         found = engine.FindNext(match, 0))
        matches.emplace_back(match.GetPosition(), match.GetLength());
    EXPECT_EQ(match.GetPosition(), -1);
    return matches;
}

std::string ReplaceAll(CSearchEngine& engine, const char* subject, CTextMatch& match) {
    if (engine.FindFirst(match, CText(subject), 0) == 0) engine.ReplaceAll(match);
    CText result;
    engine.GetText(result);
    return Str(result);
}

TEST(CSearchEngine, FindsEveryMatchFromTheStart) {
    const struct {
        const char* pattern;
        bool ignoreCase;
        bool regularExpression;
        const char* subject;
        int32_t start;
        Matches matches;
    } cases[] = {
        {"abc", true, false, "xABCx abc", 0, {{1, 3}, {6, 3}}},
        {"abc", false, false, "xABCx abc", 0, {{6, 3}}},
        {"aa", false, false, "aaaa", 1, {{1, 2}}},
        {"", false, false, "abc", 0, {}},
        {"a", false, false, "", 0, {}},
        {"a", false, false, "aaa", 3, {}},
        {"a", false, false, "aaa", 4, {}},  // a start past the end finds nothing
        {"a.c", false, true, "abc a-c", 0, {{0, 3}, {4, 3}}},
        {"A+", true, true, "baaAb", 0, {{1, 3}}},
        {"A+", false, true, "baaAb", 0, {{3, 1}}},
        {"^x", false, true, "ab\nxx", 0, {{3, 1}}},
        {"^x", false, true, "0123xx", 4, {}},  // a search that starts inside a line is no line start
        {"^x", false, true, "0\nx", 2, {{2, 1}}},
        {"b$", false, true, "ab\nab", 0, {{1, 1}, {4, 1}}},
        {"a.b", false, true, "a\nb", 0, {}},  // "." stops at line ends
        {"x*", false, true, "ab", 0, {{0, 0}, {1, 0}, {2, 0}}},
        {"(", false, true, "(((", 0, {}},  // an invalid expression finds nothing
        // Counted and stacked repetitions are matched like any other item.
        {"a{1,300}", false, true, "aaa", 0, {{0, 3}}},
        {"(a{1,20}){1,20}", false, true, "aaa", 0, {{0, 3}}},
        {"a+++++++++", false, true, "aaa", 0, {{0, 3}}},
        {"a{,2}", false, true, "aaa", 0, {{0, 2}, {2, 1}, {3, 0}}},
        {"(a)\\1", false, true, "aa", 0, {}},  // a reference back to a group is refused
    };
    for (const auto& c : cases) {
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, c.regularExpression);
        EXPECT_EQ(FindAll(engine, c.subject, c.start), c.matches) << c.pattern << " in " << c.subject;
    }
}

// Patterns that once crashed the program or held it for many seconds, each over the text that made it slow:
// the first match is found at once, or the pattern is refused with the reason and finds nothing.
TEST(CSearchEngine, APathologicalPatternFindsItsMatchOrIsRefusedWithAReason) {
    const std::string tooLarge = "The pattern repeats or nests beyond the bounds a pattern may take.";
    std::string repetitions = "x", optionals;
    for (int i = 0; i < 16; ++i) repetitions += "{,2}";
    for (int i = 0; i < 4096; ++i) optionals += "a?";
    std::string ab;
    for (int i = 0; i < 8192; ++i) ab += "ab";
    const std::string as(4 << 10, 'a'), digits = std::string(16 << 10, '1') + "x";
    const struct {
        std::string pattern;
        std::string subject;
        std::pair<int32_t, int32_t> first;  // the first match, (-1, length of the pattern) when none
        std::string refusal;
    } cases[] = {
        {repetitions, "x", {-1, int32_t(repetitions.size())}, tooLarge},
        {"(a{,255}){,255}", "aaa", {-1, 15}, tooLarge},
        {"([a-z])\\1",
         "aa",
         {-1, 9},
         "The pattern refers back to a group (\\1 to \\9): back-references are not supported."},
        {"a{2,1}",
         "aa",
         {-1, 6},
         "The pattern is not a valid regular expression: a repetition's counts are in the wrong order."},
        {"[ab]*a[ab]{200}x", ab, {-1, 16}, ""},
        {"(a*){13,114}$", as, {0, 4 << 10}, ""},
        {"x" + std::string(4000, '*'), "xxa", {0, 2}, ""},
        {optionals, std::string(1024, 'a'), {0, 1024}, ""},
        {"([0-9]*)$", digits, {16 << 10 | 1, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        CSearchEngine engine(CText(c.pattern.c_str()), false, true);
        EXPECT_EQ(engine.PatternRefusal(), c.refusal);
        CTextMatch match;
        engine.FindFirst(match, CText(c.subject.c_str()), 0);
        EXPECT_EQ(std::pair(match.GetPosition(), match.GetLength()), c.first);
    }
}

TEST(CSearchEngine, ReplaceAllReplacesEveryMatchOnce) {
    const struct {
        const char* pattern;
        bool ignoreCase;
        bool regularExpression;
        const char* replacement;
        const char* subject;
        const char* result;
    } cases[] = {
        {"cat", false, false, "dog", "cat cat", "dog dog"},
        {"CAT", true, false, "dog", "Cat cAt", "dog dog"},
        {"ab", true, false, "X", "AbaBab", "XXX"},
        {"a", false, false, "aa", "aa", "aaaa"},
        {"a", false, false, "", "banana", "bnn"},
        {"(a)(b)", false, true, "\\2\\1", "abab", "baba"},
        {"b", false, true, "x\\y", "abc", "ax\\yc"},
        {"b", false, true, "[\\0\\0]", "abc", "a[bb]c"},
        {"(a)|(b)", false, true, "<\\1\\2>", "ab", "<a><b>"},
        {"(a)", false, true, "\\5x\\", "bab", "bx\\b"},  // a group the expression lacks inserts nothing
        {"(a)", false, true, "\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1\\1", "a", "aaaaaaaaaaa"},
        {"A", true, true, "b", "aAa", "bbb"},
        {"x*", false, true, "-", "ab", "-a-b-"},
        {"a*", false, true, "", "baaac", "bc"},
        {"a*", false, true, "-", "aab", "--b-"},
        {"^a", false, true, "", "aab", "ab"},
        {"^", false, true, ">", "ab\ncd", ">ab\n>cd"},
        {"[0-9]+", false, true, "#", "a1b22c333", "a#b#c#"},
    };
    for (const auto& c : cases) {
        CSearchEngine engine(CText(c.pattern), c.ignoreCase, c.regularExpression);
        engine.SetReplacement(CText(c.replacement));
        CTextMatch match;
        const std::string result = ReplaceAll(engine, c.subject, match);
        EXPECT_EQ(result, c.result) << c.pattern << " in " << c.subject;
        EXPECT_EQ(match.GetPosition(), static_cast<int32_t>(result.size()) + 1) << c.pattern;
        EXPECT_EQ(match.GetLength(), 0) << c.pattern;
        EXPECT_EQ(engine.FindNext(match, 0), 1) << c.pattern;
    }
}

TEST(CSearchEngine, ReplaceMatchCoversTheInsertedTextAndFindNextGoesOnAfterIt) {
    CSearchEngine engine(CText("([a-z]+)=([0-9])"), false, true);
    engine.SetReplacement(CText("\\2:\\1"));
    CTextMatch match;
    ASSERT_EQ(engine.FindFirst(match, CText("ab=1 c=2"), 0), 0);
    EXPECT_EQ(engine.ReplaceMatch(match), 0);
    EXPECT_EQ(match.GetPosition(), 0);
    EXPECT_EQ(match.GetLength(), 4);
    CText replaced;
    EXPECT_EQ(engine.GetReplacementText(replaced), 4);
    EXPECT_EQ(Str(replaced), "1:ab");
    ASSERT_EQ(engine.FindNext(match, 0), 0);
    EXPECT_EQ(match.GetPosition(), 5);
    EXPECT_EQ(match.GetLength(), 3);
    CText subject;
    engine.GetText(subject);
    EXPECT_EQ(Str(subject), "1:ab c=2");
}

TEST(CSearchEngine, AMissLeavesThePositionAtMinusOneWithThePatternLength) {
    CSearchEngine engine(CText("zz"), false, false);
    CTextMatch match;
    match.SetMatch(3, 1);
    EXPECT_EQ(engine.FindFirst(match, CText("abc"), 0), 1);
    EXPECT_EQ(match.GetPosition(), -1);
    EXPECT_EQ(match.GetLength(), 2);
}

// A text written with LF line ends, in each form a text can end its lines with.
struct LineEndForm {
    const char* name;
    std::vector<std::string> lineEnds;  // taken in turn, one line end after the other
};
const LineEndForm kLineEndForms[] = {
    {"LF", {"\n"}}, {"CR LF", {"\r\n"}}, {"CR", {"\r"}}, {"mixed", {"\r\n", "\r", "\n"}}};

std::string InForm(const std::string& text, const LineEndForm& form) {
    std::string out;
    size_t lineEnd = 0;
    for (const char c : text)
        out += c == '\n' ? form.lineEnds[lineEnd++ % form.lineEnds.size()] : std::string(1, c);
    return out;
}

// Each line end is one, whatever its form: the same matches (at the same places of the text in that form,
// never between a CR and its LF) and the same replacements, by Find Next, by Replace and by Replace All.
TEST(CSearchEngine, EveryLineEndFormIsOneLineEnd) {
    const struct {
        const char* pattern;
        const char* replacement;
        const char* subject;  // with LF line ends
        Matches matches;
        const char* result;
    } cases[] = {
        {"x$", "Y", "ax\nbx\n", {{1, 1}, {4, 1}}, "aY\nbY\n"},
        {"^", ">", "ab\n\ncd\n", {{0, 0}, {3, 0}, {4, 0}}, ">ab\n>\n>cd\n"},
        {"^$", "E", "a\n\nb\n", {{2, 0}}, "a\nE\nb\n"},
        {"^$", "E", "\n\n", {{0, 0}, {1, 0}}, "E\nE\n"},
        {"^a.*$", "[\\0]", "ab\nxa\na\n", {{0, 2}, {6, 1}}, "[ab]\nxa\n[a]\n"},
        {"b.*", "-", "abc\nbd", {{1, 2}, {4, 2}}, "a-\n-"},
        {"$", ";", "a\nb", {{1, 0}, {3, 0}}, "a;\nb;"},
        {"x*", "-", "a\n", {{0, 0}, {1, 0}}, "-a-\n"},
    };
    for (const auto& c : cases) {
        for (const LineEndForm& form : kLineEndForms) {
            const std::string subject = InForm(c.subject, form);
            const std::string where = std::string(c.pattern) + " in " + form.name + " text";
            Matches expected;
            for (auto [position, length] : c.matches) {
                const std::string before = InForm(std::string(c.subject, position), form);
                const std::string matched = InForm(std::string(c.subject + position, length), form);
                expected.emplace_back(int32_t(before.size()), int32_t(matched.size()));
            }
            CSearchEngine engine(CText(c.pattern), false, true);
            engine.SetReplacement(CText(c.replacement));
            EXPECT_EQ(FindAll(engine, subject.c_str(), 0), expected) << where;

            CTextMatch match;
            EXPECT_EQ(ReplaceAll(engine, subject.c_str(), match), InForm(c.result, form)) << where;
            EXPECT_EQ(engine.GetReplaceAllCount(), int32_t(expected.size())) << where;

            int32_t replaced = 0;
            for (int32_t found = engine.FindFirst(match, CText(subject.c_str()), 0);
                 found == 0 && replaced < 20; found = engine.FindNext(match, 0), ++replaced)
                engine.ReplaceMatch(match);
            CText result;
            engine.GetText(result);
            EXPECT_EQ(Str(result), InForm(c.result, form)) << where << ", one Replace at a time";
            EXPECT_EQ(replaced, int32_t(expected.size())) << where;
        }
    }
}

// An engine whose Replace All starts its second walk where the test says.
class SplitEngine : public CSearchEngine {
  public:
    int32_t split = -1;

  protected:
    int32_t ReplaceAllSplit() const override { return split; }
};

struct ReplaceAllOutcome {
    std::string text;
    int32_t count;
    std::string lastReplacement;
    bool operator==(const ReplaceAllOutcome&) const = default;
};

void PrintTo(const ReplaceAllOutcome& outcome, std::ostream* out) {
    *out << testing::PrintToString(outcome.text) << ", " << outcome.count << " replaced, the last as "
         << testing::PrintToString(outcome.lastReplacement);
}

ReplaceAllOutcome ReplaceAllSplitAt(SplitEngine& engine, const std::string& subject, int32_t split) {
    engine.split = split;
    CText text;
    text.Assign(subject.data(), uint32_t(subject.size()));
    CTextMatch match;
    CText result, replacement;
    if (engine.FindFirst(match, text, 0) == 0) {
        engine.ReplaceAll(match);
        EXPECT_EQ(match.GetPosition(), int32_t(engine.RawText().GetCharacterCount()) + 1);
    }
    engine.GetText(result);
    engine.GetReplacementText(replacement);
    return {Str(result), engine.GetReplaceAllCount(), Str(replacement)};
}

// Replace All split into two walks gives what one walk gives, wherever the second walk starts: inside a
// match, a character, a CR LF pair or a run of empty matches, at a line start or just before one.
TEST(CSearchEngine, ReplaceAllInTwoWalksGivesWhatOneWalkGivesWhereverTheSecondStarts) {
    using enum ExpressionCharacters;
    const struct {
        ExpressionCharacters characters;
        const char* pattern;
        bool ignoreCase;
        bool regularExpression;
        const char* replacement;
        std::string subject;  // with LF line ends
    } cases[] = {
        {kBytes, "b\n+a", false, true, "<\\0>", "ab\n\nab\nab\na"},
        {kBytes, "^", false, true, ">", "ab\n\ncd\n"},
        {kBytes, "[a-z]$", false, true, "[\\0]", "ab\nc\n\nd"},
        {kBytes, "x*", false, true, "-", "ax\nxxb\n"},
        {kBytes, "a+", false, true, "\\0\\0", "aaaa\naaaa"},
        {kBytes, "b", false, true, "", std::string("a\0b\nb\0b\n", 8)},
        // The second walk's first match is one the first walk never finds, "ab" where the first finds
        // "a": "\\`" holds where a search starts.
        {kBytes, "\\`ab|a", false, true, "X", "xab\nab"},
        {kUtf8, "[a-z]*", true, true, "(\\0)", "caf\xC3\xA9 ok\n\xC3\xA9t\xC3\xA9"},
        {kWindows1252, ".\n.", false, true, "<\\0>", "\xE9\n\xE9x\n\x80"},
        {kBytes, "AB", true, false, "x", "aBab\nAB"},
        {kBytes, "\\<c", false, true, "X", "cc c\ncc c"},
    };
    for (const auto& c : cases) {
        for (const LineEndForm& form : kLineEndForms) {
            const std::string subject = InForm(c.subject, form);
            SplitEngine engine;
            engine.SetExpressionCharacters(c.characters);
            engine.SetPattern(CText(c.pattern), c.ignoreCase, c.regularExpression);
            engine.SetReplacement(CText(c.replacement));
            const ReplaceAllOutcome oneWalk = ReplaceAllSplitAt(engine, subject, -1);
            for (int32_t split = 0; split <= int32_t(subject.size()); ++split)
                EXPECT_EQ(ReplaceAllSplitAt(engine, subject, split), oneWalk)
                    << "\"" << c.pattern << "\" in " << form.name << " text "
                    << testing::PrintToString(subject) << " split at " << split;
        }
    }
}

// A stop at any match, in one walk or in either of two, leaves the text as it was and counts nothing; the
// next Replace All without a stop replaces every match again.
TEST(CSearchEngine, AStoppedReplaceAllLeavesTheTextWhole) {
    const std::string subject = "ab\nab\nab\nab\n";
    for (const int32_t split : {-1, 6}) {
        for (int checksBeforeStop = 0; checksBeforeStop < 4; ++checksBeforeStop) {
            SCOPED_TRACE(testing::Message() << "split " << split << ", stop at check " << checksBeforeStop);
            SplitEngine engine;
            engine.SetPattern(CText("b"), false, true);
            engine.SetReplacement(CText("X"));
            std::atomic<int> checks = 0;
            engine.SetStopCheck([&] { return checks++ >= checksBeforeStop; });
            EXPECT_EQ(ReplaceAllSplitAt(engine, subject, split), (ReplaceAllOutcome{subject, 0, ""}));
            EXPECT_TRUE(engine.WasReplaceAllStopped());
            engine.SetStopCheck({});
            EXPECT_EQ(ReplaceAllSplitAt(engine, subject, split).text, "aX\naX\naX\naX\n");
            EXPECT_FALSE(engine.WasReplaceAllStopped());
        }
    }
}

// An engine whose searches read the text in windows of the size the test says.
class WindowEngine : public CSearchEngine {
  public:
    int32_t window = 1 << 30;

  protected:
    int32_t SearchWindowBytes() const override { return window; }
};

Matches FindEvery(CSearchEngine& engine, const std::string& subject) {
    CText text;
    text.Assign(subject.data(), uint32_t(subject.size()));
    Matches matches;
    CTextMatch match;
    for (int32_t found = engine.FindFirst(match, text, 0); found == 0 && matches.size() < 100;
         found = engine.FindNext(match, 0))
        matches.emplace_back(match.GetPosition(), match.GetLength());
    return matches;
}

// A search read window by window finds what one read of the whole text finds, whatever the windows'
// size: matches that run to a window's end or across it, anchors and word boundaries beside its edges,
// empty matches, whole UTF-8 characters, and expressions whose matches can take a line end.
TEST(CSearchEngine, ASearchInWindowsFindsWhatOneWholeSearchFinds) {
    using enum ExpressionCharacters;
    const struct {
        ExpressionCharacters characters;
        const char* pattern;
        bool ignoreCase;
        bool regularExpression;
        std::string subject;  // with LF line ends
    } cases[] = {
        {kBytes, "abc", false, false, "xxabcabc\nab\ncabc"},
        {kBytes, "AB", true, false, "aBab\nAB abab"},
        {kBytes, "^a", false, true, "a\nba\naa\n"},
        {kBytes, "a$", false, true, "a\nba\naa\n\na"},
        {kBytes, "^$", false, true, "\n\na\n\n"},
        {kBytes, "^a*", false, true, "b\nbb\naaa"},
        {kBytes, "\\<c", false, true, "cc c\ncc c"},
        {kBytes, "c\\b", false, true, "ccc c\nc\ncc"},
        {kBytes, "x*", false, true, "ax\nxxb\n"},
        {kBytes, "a+|b", false, true, "aaaa aaaa\naaaab"},
        {kBytes, "(a)\\1", false, true, "aa a\naaa"},
        {kBytes, "\\`ab|a", false, true, "xab\nab"},
        {kBytes, "[^x]+", false, true, "ab\ncd\n"},
        {kBytes, "[[:alpha:]]+$", false, true, "ab cd\nef\n"},
        {kBytes, "b", false, true, std::string("a\0b\nb\0b\n", 8)},
        {kBytes, "b\n+a", false, true, "ab\n\nab\nab\na"},
        {kBytes, "a\\sb", false, true, "a\nb a b"},
        {kBytes, "a[[:space:]]*b", false, true, "a\n\nb ab"},
        {kUtf8, "[a-z\xC3\xA9]+", true, true, "caf\xC3\xA9 ok\n\xC3\xA9t\xC3\xA9"},
        {kUtf8, ".", false, true, "\xC3\xA9\xC3\xA9\n\xE2\x82\xAC"},
        {kUtf8, "\xC3\xA9", true, false, "\xC3\x89t\xC3\xA9\n\xC3\xA9"},
        {kWindows1252, ".$", false, true, "\xE9\n\xE9x\n\x80"},
    };
    for (const auto& c : cases) {
        for (const LineEndForm& form : kLineEndForms) {
            const std::string subject = InForm(c.subject, form);
            WindowEngine engine;
            engine.SetExpressionCharacters(c.characters);
            engine.SetPattern(CText(c.pattern), c.ignoreCase, c.regularExpression);
            const Matches whole = FindEvery(engine, subject);
            for (const int32_t window : {1, 2, 3, 5, 8}) {
                engine.window = window;
                EXPECT_EQ(FindEvery(engine, subject), whole)
                    << "\"" << c.pattern << "\" in " << form.name << " text "
                    << testing::PrintToString(subject) << " in windows of " << window;
            }
        }
    }
}

// A stop ends a search between two windows of the text, inside one long search: it finds nothing then, and
// a Replace All stopped so leaves the text whole.
TEST(CSearchEngine, AStopEndsASearchBetweenTwoWindows) {
    std::string subject = "z";
    for (int line = 0; line < 40; ++line) subject += "abcdefg\n";
    subject += "z";
    for (const bool regularExpression : {false, true}) {
        SCOPED_TRACE(regularExpression ? "expression" : "plain");
        WindowEngine engine;
        engine.window = 8;
        engine.SetPattern(CText("z"), false, regularExpression);
        engine.SetReplacement(CText("Y"));
        CText text;
        text.Assign(subject.data(), uint32_t(subject.size()));
        CTextMatch match;
        int checks = 0;
        engine.SetStopCheck([&checks] { return ++checks >= 3; });
        EXPECT_EQ(engine.FindFirst(match, text, 1), CSearchEngine::kNotFound);
        EXPECT_EQ(checks, 3);
        engine.SetStopCheck({});
        ASSERT_EQ(engine.FindFirst(match, text, 0), CSearchEngine::kFound);
        checks = 0;
        engine.SetStopCheck([&checks] { return ++checks >= 3; });
        engine.ReplaceAll(match);
        EXPECT_TRUE(engine.WasReplaceAllStopped());
        EXPECT_EQ(engine.GetReplaceAllCount(), 0);
        EXPECT_EQ(Str(engine.RawText()), subject);
    }
}

TEST(CSearchEngine, MatchesBytesUnderAnyUserLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no UTF-8 locale";
    CSearchEngine engine(CText("a.b"), true, true);
    const Matches matches = FindAll(engine,
                                    "xA\xC9"
                                    "b",
                                    0);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(matches, (Matches{{1, 3}}));
}

TEST(CReplacement, SplitsAReplacementIntoLiteralsAndGroupReferences) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;  // "#n" for a reference to group n
    } cases[] = {
        {"\\2\\1", {"", "#2", "", "#1"}}, {"x\\y", {"x\\y"}},        {"a\\", {"a\\"}},
        {"\\0b", {"", "#0", "b"}},        {"a\\\\1", {"a\\", "#1"}}, {"", {}},
    };
    for (const auto& c : cases) {
        CReplacement replacement;
        replacement.Parse(CText(c.text));
        std::vector<std::string> pieces;
        for (int32_t i = 0; i < replacement.GetCount(); ++i) {
            CReplacement::Piece piece;
            replacement.GetPiece(i, piece);
            pieces.push_back(piece.kind == CReplacement::kGroup ? "#" + std::to_string(piece.group)
                                                                : Str(piece.text));
        }
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(CReplacement, GetPieceOutsideTheTableLeavesTheOutputAlone) {
    CReplacement replacement;
    replacement.Parse(CText("a\\1"));
    CReplacement::Piece piece{CReplacement::kLiteral, CText("kept"), 7};
    replacement.GetPiece(2, piece);
    replacement.GetPiece(-1, piece);
    EXPECT_EQ(Str(piece.text), "kept");
    EXPECT_EQ(piece.group, 7);
}

TEST(CActionMatch, RecordsWhetherThePropertyChanged) {
    CActionMatch match;
    const struct {
        int32_t id;
        int32_t row;
        bool changed;
    } steps[] = {{1, 0, true}, {1, 3, false}, {2, 0, true}, {2, 0, false}};
    for (const auto& step : steps) {
        match.SetProperty(step.id, step.row);
        EXPECT_EQ(match.IsPropertyChanged(), step.changed) << step.id << "," << step.row;
        EXPECT_EQ(match.GetRow(), step.row);
    }
    match.SetMatch(4, 2);
    match.Reset();
    EXPECT_EQ(match.GetPosition(), -1);
    EXPECT_EQ(match.GetPropertyId(), 0);
    EXPECT_FALSE(match.IsPropertyChanged());
}

}  // namespace

namespace {

// Expressions over a text's own characters: positions and lengths count its bytes, a group holds whole
// characters, and letters of both encodings fold case.
TEST(CSearchEngine, ExpressionsReadTheCharactersOfUtf8AndWindows1252Texts) {
    const struct {
        ExpressionCharacters characters;
        const char* pattern;
        bool ignoreCase;
        bool regularExpression;
        const char* subject;
        Matches matches;
    } cases[] = {
        {ExpressionCharacters::kUtf8, "caf.", false, true, "Caf\xC3\xA9 caf\xC3\xA9!", {{6, 5}}},
        {ExpressionCharacters::kUtf8,
         "\xC3\xBC(.)er",
         true,
         true,
         "\xC3\x9C"
         "ber",
         {{0, 5}}},
        {ExpressionCharacters::kUtf8, "[[:alpha:]]+", false, true, "\xC3\xA9t\xC3\xA9!", {{0, 5}}},
        {ExpressionCharacters::kUtf8, "\xC3\xA9T\xC3\xA9", true, false, "x \xC3\x89t\xC3\x89", {{2, 5}}},
        {ExpressionCharacters::kWindows1252, "caf.", false, true, "Caf\xE9 caf\xE9!", {{5, 4}}},
        {ExpressionCharacters::kWindows1252,
         "\xFC(.)er",
         true,
         true,
         "\xDC"
         "ber \x80uro",
         {{0, 4}}},
        {ExpressionCharacters::kWindows1252,
         "\x80.",
         false,
         true,
         "\xDC"
         "ber \x80uro",
         {{5, 2}}},
        {ExpressionCharacters::kWindows1252, "[[:alpha:]]+", false, true, "\xE9t\xE9!", {{0, 3}}},
        {ExpressionCharacters::kBytes, "caf.", false, true, "caf\xC3\xA9", {{0, 4}}},
        {ExpressionCharacters::kBytes, "\xC3\xA9", true, false, "\xC3\x89\xC3\xA9", {{2, 2}}},
    };
    for (const auto& c : cases) {
        CSearchEngine engine;
        engine.SetExpressionCharacters(c.characters);
        engine.SetPattern(CText(c.pattern), c.ignoreCase, c.regularExpression);
        EXPECT_EQ(FindAll(engine, c.subject, 0), c.matches) << c.pattern;
    }
}

TEST(CSearchEngine, ReplaceAllKeepsGroupsWholeAndCountsTheReplacements) {
    const struct {
        ExpressionCharacters characters;
        const char* subject;
        const char* result;
    } cases[] = {
        {ExpressionCharacters::kUtf8, "caf\xC3\xA9</b> and na\xC3\xAFve</b> end</b>x",
         "caf\xC3\xA9</i> and na\xC3\xAFve</i> end</i>x"},
        {ExpressionCharacters::kWindows1252, "caf\xE9</b> and na\xEFve</b> end</b>x",
         "caf\xE9</i> and na\xEFve</i> end</i>x"},
    };
    for (const auto& c : cases) {
        CSearchEngine engine;
        engine.SetExpressionCharacters(c.characters);
        engine.SetPattern(CText("(.)</b>"), false, true);
        engine.SetReplacement(CText("\\1</i>"));
        CTextMatch match;
        EXPECT_EQ(ReplaceAll(engine, c.subject, match), c.result);
        EXPECT_EQ(engine.GetReplaceAllCount(), 3);
    }
}

// An independent reading of what Find, Replace and Replace All must give: the subject decoded into code
// points (every line end one LF), searched with the standard library's expressions, each match mapped back
// to the subject's bytes. A match at the end of a text that ends with a line end is no match.
Matches ReferenceMatches(const std::string& pattern, const std::string& subject,
                         ExpressionCharacters characters) {
    std::wstring points;
    std::vector<int32_t> starts;  // the byte each code point starts at, then the subject's size
    for (size_t at = 0; at < subject.size();) {
        starts.push_back(int32_t(at));
        const auto byte = static_cast<unsigned char>(subject[at]);
        if (byte == '\r') {
            points += L'\n';
            at += at + 1 < subject.size() && subject[at + 1] == '\n' ? 2 : 1;
        } else if (characters == ExpressionCharacters::kUtf8 && byte >= 0x80) {
            const int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
            wchar_t point = byte & (0x3F >> extra);
            for (int i = 1; i <= extra; ++i) point = (point << 6) | (subject[at + i] & 0x3F);
            points += point;
            at += 1 + extra;
        } else {
            points += characters == ExpressionCharacters::kWindows1252 ? wchar_t(Windows1252Character(byte))
                                                                       : wchar_t(byte);
            ++at;
        }
    }
    starts.push_back(int32_t(subject.size()));
    // The C library's "\\<" and "\\>" (a word starts, a word ends) in the standard library's words.
    std::wstring widePattern;
    for (size_t at = 0; at < pattern.size(); ++at) {
        const std::string_view next(pattern.data() + at, std::min<size_t>(2, pattern.size() - at));
        if (next == "\\<" || next == "\\>") {
            widePattern += next == "\\<" ? L"\\b(?=\\w)" : L"\\b(?!\\w)";
            ++at;
        } else {
            widePattern += wchar_t(static_cast<unsigned char>(pattern[at]));
        }
    }
    const std::wregex expression(widePattern, std::regex::ECMAScript | std::regex::multiline);
    Matches matches;
    for (std::wsregex_iterator it(points.begin(), points.end(), expression), end; it != end; ++it) {
        const auto first = it->position(), last = first + it->length();
        if (first == int32_t(points.size()) && !points.empty() && points.back() == L'\n') break;
        matches.emplace_back(starts[first], starts[last] - starts[first]);
    }
    return matches;
}

// Each match in <>, as a replacement of "<\0>" writes it.
std::string Bracketed(const std::string& subject, const Matches& matches) {
    std::string out;
    int32_t copied = 0;
    for (auto [position, length] : matches) {
        out += subject.substr(copied, position - copied) + "<" + subject.substr(position, length) + ">";
        copied = position + length;
    }
    return out + subject.substr(copied);
}

// Find Next, Replace one at a time and Replace All agree with the reference over UTF-8, windows-1252 and
// byte texts, NUL bytes and every line-end form: no match splits a character or a CR LF pair, the text
// after a NUL is searched, nothing is added past a last line end, and a word boundary is decided by the
// character before the match as the text had it, whatever replaced it.
TEST(CSearchEngine, FindAndReplaceAgreeWithAnIndependentReading) {
    using enum ExpressionCharacters;
    const struct {
        ExpressionCharacters characters;
        const char* pattern;
        std::string subject;  // with LF line ends
    } cases[] = {
        {kUtf8, "[a-z]*", "caf\xC3\xA9 ok"},
        {kUtf8, "x*", "\xC3\xA9\xE2\x82\xAC\n\xF0\x9F\x98\x80\n"},
        {kUtf8, "\n*", "a\nb\n"},
        {kUtf8, "^$", "\xC3\xA9\n\n\xC3\xA9\n"},
        {kUtf8, "b", std::string("a\0b\nb\0b\n", 8)},
        {kUtf8, "[a-z]*", std::string("a\0\xC3\xA9z\n\0b", 8)},
        {kWindows1252, "[a-z]*", "caf\xE9 ok\n\x80x\n"},
        {kWindows1252, "\n*", std::string("\0a\n\nb\n", 6)},
        {kBytes, "\n*", "a\nb\n"},
        {kBytes, "b$", std::string("b\0b\nab", 6)},
        {kBytes, "[a-z]*", std::string("ab\0cd\n\0", 7)},
        {kBytes, "\\bc", "cc c\ncc"},
        {kUtf8, "\\<a", "aaa ba\n\xC3\xA9 aa"},
        {kBytes, "\\Ba", "aaa ba\nab"},
        {kWindows1252, "a\\>", "aa a\n\xE9 aa"},
        {kBytes, "\\b", "ab cd\n"},
        {kUtf8, "^a", "aa\na"},
    };
    for (const auto& c : cases) {
        for (const LineEndForm& form : kLineEndForms) {
            const std::string subject = InForm(c.subject, form);
            const std::string where = "\"" + std::string(c.pattern) + "\" in " + form.name + " text " +
                                      testing::PrintToString(subject);
            const Matches expected = ReferenceMatches(c.pattern, subject, c.characters);
            CText text;
            text.Assign(subject.data(), uint32_t(subject.size()));
            CSearchEngine engine;
            engine.SetExpressionCharacters(c.characters);
            engine.SetPattern(CText(c.pattern), false, true);
            engine.SetReplacement(CText("<\\0>"));

            Matches found;
            CTextMatch match;
            for (int32_t status = engine.FindFirst(match, text, 0); status == 0 && found.size() < 40;
                 status = engine.FindNext(match, 0))
                found.emplace_back(match.GetPosition(), match.GetLength());
            EXPECT_EQ(found, expected) << where;

            CText result;
            if (engine.FindFirst(match, text, 0) == 0) engine.ReplaceAll(match);
            engine.GetText(result);
            EXPECT_EQ(Str(result), Bracketed(subject, expected)) << where << ", Replace All";
            EXPECT_EQ(engine.GetReplaceAllCount(), int32_t(expected.size())) << where;

            int32_t replaced = 0;
            for (int32_t status = engine.FindFirst(match, text, 0); status == 0 && replaced < 40;
                 status = engine.FindNext(match, 0), ++replaced)
                engine.ReplaceMatch(match);
            engine.GetText(result);
            EXPECT_EQ(Str(result), Bracketed(subject, expected)) << where << ", one Replace at a time";
        }
    }
}

TEST(LeadingLiteral, SpellsTheFirstItemsEveryMatchMustBeginWith) {
    const struct {
        const char* expression;
        bool bytesAreCharacters;
        std::string literal;
    } cases[] = {
        {"r(ic)h", true, "rich"},
        {"(a(b)c)d\\b", true, "abcd"},
        {"ab$", true, "ab"},
        {"a\\.b\\(c\\|", true, "a.b(c|"},
        {"a\nb", true, "a\nb"},
        {"ab[[:alpha:]]", true, "ab"},
        {"a[|]b", true, "a"},
        // A repeated item may be missing or stand more than once: the literal ends before it.
        {"ab?c", true, "a"},
        {"ab*", true, "a"},
        {"ab+", true, "a"},
        {"ab{2}", true, "a"},
        {"a(b)?c", true, "a"},
        {"x((ab)+c)", true, "x"},
        {"a.b", true, "a"},
        {"a\\wb", true, "a"},
        {"a)b", true, "a"},
        // Nothing where a match may begin otherwise, or with what an anchor decides.
        {"ab|cd", true, ""},
        {"(a|b)c", true, ""},
        {"(a)\\1", true, ""},
        {"^ab", true, ""},
        {"\\<ab", true, ""},
        {"[a]b", true, ""},
        {"(ab", true, ""},
        {"a[b", true, ""},
        // Bytes are characters, or only ASCII characters are taken.
        {"\xC3\xA9t", true, "\xC3\xA9t"},
        {"\xC3\xA9t", false, ""},
        {"t\xC3\xA9?x", true, "t\xC3"},
        {"t\xC3\xA9?x", false, "t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LeadingLiteral(c.expression, c.bytesAreCharacters), c.literal)
            << testing::PrintToString(std::string(c.expression));
}

// An engine whose searches go straight to the expression's leading literal or try it at every place, read
// the text in windows of the size the test says, and replace all in two walks where it says.
class SkippingEngine : public SplitEngine {
  public:
    bool skips = true;
    int32_t window = 1 << 30;

  protected:
    bool SkipsToLeadingLiteral() const override { return skips; }
    int32_t SearchWindowBytes() const override { return window; }
};

struct SearchOutcome {
    Matches found;
    ReplaceAllOutcome replacedAll;
    std::string replacedOneByOne;
    bool operator==(const SearchOutcome&) const = default;
};

void PrintTo(const SearchOutcome& outcome, std::ostream* out) {
    *out << "found " << testing::PrintToString(outcome.found) << "; Replace All ";
    PrintTo(outcome.replacedAll, out);
    *out << "; one by one " << testing::PrintToString(outcome.replacedOneByOne);
}

SearchOutcome OutcomeOf(SkippingEngine& engine, const std::string& subject, int32_t split) {
    SearchOutcome outcome{FindEvery(engine, subject), ReplaceAllSplitAt(engine, subject, split), {}};
    CText text;
    text.Assign(subject.data(), uint32_t(subject.size()));
    CTextMatch match;
    for (int32_t found = engine.FindFirst(match, text, 0), replaced = 0; found == 0 && replaced < 100;
         found = engine.FindNext(match, 0), ++replaced)
        engine.ReplaceMatch(match);
    outcome.replacedOneByOne = Str(engine.RawText());
    return outcome;
}

// A search that goes straight to the literal every match begins with finds what a search that tries the
// expression at every place finds: Find Next, Replace one at a time and Replace All (in one walk and in
// two), in windows of any size, with the case ignored or not, for expressions and plain texts, over bytes,
// UTF-8 and windows-1252 texts in every line-end form. Among them: matches at the start and the end,
// adjacent ones, word boundaries and anchors beside the literal, a case folding beyond ASCII, repeated and
// optional items, alternatives, NUL bytes and invalid UTF-8.
TEST(CSearchEngine, SkippingToTheLeadingLiteralFindsWhatEveryPlaceFinds) {
    using enum ExpressionCharacters;
    const char* const patterns[] = {
        "r(ic)h", "ab",    "ab\\b", "ab\\>",  "\\<ab\\>", "ab$",  "a(b)?c",      "ab*",  "a.b",
        "a\nb",   "a\\.b", "ab|b",  "(a)\\1", "^ab",      "s(t)", "t\xC3\xA9?x", "A(B)", "x*",
    };
    const std::string subjects[] = {
        "ab abab xab\nab\n\nrich Rich RICH\naXb a\nb a.b ac abbbc\nab",
        "ababAB\n\xC5\xBFt st ST\ntx t\xC3\xA9x T\xC3\x89X\n",
        std::string("ab\0aB\na\nb\xE9"
                    "ab\n",
                    12),
    };
    // A plain search that keeps the case reads no expression.
    const struct {
        bool ignoreCase;
        bool regularExpression;
    } options[] = {{false, true}, {true, true}, {true, false}};
    for (const ExpressionCharacters characters : {kBytes, kUtf8, kWindows1252}) {
        for (const char* pattern : patterns) {
            for (const auto [ignoreCase, regularExpression] : options) {
                SkippingEngine engine;
                engine.SetExpressionCharacters(characters);
                engine.SetPattern(CText(pattern), ignoreCase, regularExpression);
                engine.SetReplacement(CText("<\\0|\\1>"));
                for (const std::string& lineFeedSubject : subjects) {
                    for (const LineEndForm& form : kLineEndForms) {
                        const std::string subject = InForm(lineFeedSubject, form);
                        const auto where = [&] {
                            return testing::PrintToString(std::string(pattern)) + " case " +
                                   (ignoreCase ? "ignored, " : "kept, ") +
                                   (regularExpression ? "expression" : "plain") + ", characters " +
                                   std::to_string(int(characters)) + ", " + form.name + " text " +
                                   testing::PrintToString(subject);
                        };
                        engine.skips = false;
                        engine.window = 1 << 30;
                        const SearchOutcome everyPlace = OutcomeOf(engine, subject, -1);
                        engine.skips = true;
                        EXPECT_EQ(OutcomeOf(engine, subject, int32_t(subject.size() / 2)), everyPlace)
                            << where();
                        engine.window = 1;
                        EXPECT_EQ(OutcomeOf(engine, subject, -1), everyPlace)
                            << where() << ", a window a line";
                    }
                }
            }
        }
    }
}

}  // namespace
