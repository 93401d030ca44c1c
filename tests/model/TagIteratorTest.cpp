#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "AppFileTestSupport.h"
#include "foundation/Ascii.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"

namespace {

// The words of the current tag, "=" marking those that hold one outside quotes, brackets and tags.
std::vector<std::string> Words(const CTagIterator& scanner) {
    std::vector<std::string> words;
    for (int32_t i = 0; i < scanner.wordCount; ++i)
        words.emplace_back(std::string(scanner.wordStart[i], scanner.wordLength[i]) +
                           (scanner.wordHasEquals[i] ? " =" : ""));
    return words;
}

std::string Repeat(const std::string& word, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " " + word;
    return text;
}

TEST(CTagIterator, SplitsTheFirstTagIntoWords) {
    const struct {
        std::string text;
        int32_t position;
        int32_t tagLength;
        std::vector<std::string> words;
    } cases[] = {
        {"<@COL 1>", 0, 8, {"@COL", "1"}},
        {"</@IF>", 0, 6, {"/@IF"}},
        {"ab <@X  y  >", 3, 9, {"@X", "y"}},
        {"@@total+1", 0, 7, {"@VAR", "total"}},
        {"x @@a_$9", 2, 6, {"@VAR", "a_$9"}},
        {"@@arr[1 2]x y", 0, 11, {"@VAR", "arr[1 2]x"}},
        {"@@a=b", 0, 5, {"@VAR", "a=b ="}},
        {"<@IF EXPR='<@VAR x>'>", 0, 21, {"@IF", "EXPR='<@VAR x>' ="}},
        {"<@A b=\"c d>\" [e f] 'g \"h' i'\"'>", 0, 31, {"@A", "b=\"c d>\" =", "[e f]", "'g \"h' i'\"'"}},
        {"<@A x=<@B y=1> z>", 0, 17, {"@A", "x=<@B y=1> =", "z"}},
        {"<@A 'x=1' [y=2]>", 0, 16, {"@A", "'x=1'", "[y=2]"}},
        {"<@A '[x' y=\"a]=b\" 'c>[d'>", 0, 25, {"@A", "'[x'", "y=\"a]=b\" =", "'c>[d'"}},
        {"<@T" + Repeat("w", 11) + ">", 0, 26, {"@T", "w", "w", "w", "w", "w", "w", "w", "w", "w", "w", "w"}},
    };
    for (const auto& c : cases) {
        CText source(c.text.c_str());
        CTagIterator scanner(source);
        ASSERT_TRUE(scanner.Next()) << c.text;
        EXPECT_EQ(scanner.GetPosition(), c.position) << c.text;
        EXPECT_EQ(scanner.GetTagStart(), source.GetText() + c.position) << c.text;
        EXPECT_EQ(scanner.tagLength, c.tagLength) << c.text;
        EXPECT_EQ(Words(scanner), c.words) << c.text;
        EXPECT_EQ(Str(scanner.name), c.words[0]) << c.text;
    }
}

TEST(CTagIterator, EndsTheScanAtATagThatCannotBeSplit) {
    const std::string cases[] = {
        "",
        "no tags < @ here @ x",
        "<@A",
        "<@A b='>'",
        "<@A <@B>",
        "<@",
        "<@T" + Repeat("w", 12) + ">",  // thirteen words
        "<@ok> <@T" + Repeat("w", 12) + "> <@later>",
    };
    for (const auto& text : cases) {
        CText source(text.c_str());
        CTagIterator scanner(source);
        int tags = 0;
        while (scanner.Next()) ++tags;
        EXPECT_EQ(tags, text.rfind("<@ok>", 0) == 0 ? 1 : 0) << text;
    }
}

TEST(CTagIterator, VisitsNestedTagsAfterTheTagsHoldingThem) {
    const struct {
        const char* text;
        std::vector<std::string> names;
        std::vector<int32_t> positions;
    } cases[] = {
        {"<@IF EXPR='<@VAR x>'>", {"@IF", "@VAR"}, {0, 11}},
        {"a<@B>c@@d e</@B>", {"@B", "@VAR", "/@B"}, {1, 6, 11}},
        {"<@A x=<@B y=@@z>>", {"@A", "@B", "@VAR"}, {0, 6, 12}},
    };
    for (const auto& c : cases) {
        CText source(c.text);
        CTagIterator scanner(source);
        std::vector<std::string> names;
        std::vector<int32_t> positions;
        while (scanner.Next()) {
            names.push_back(Str(scanner.name));
            positions.push_back(scanner.GetPosition());
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(positions, c.positions) << c.text;
    }
}

TEST(CTagIterator, FindsTagStartsAmongOrdinaryAtSignsAndAngleBrackets) {
    const struct {
        std::string text;
        int32_t from;
        std::vector<std::string> names;
        std::vector<int32_t> positions;
    } cases[] = {
        {"mail me@example.org <b>x</b> <@A>", 0, {"@A"}, {29}},
        {"@@@x", 0, {"@VAR", "@VAR"}, {0, 1}},
        {"<</@B>", 0, {"/@B"}, {1}},
        {"a@</@C>@", 0, {"/@C"}, {2}},
        {"</@A>", 1, {}, {}},  // a search starting inside a tag start does not look back before it
        {"@</@A>", 2, {}, {}},
        {"x <@", 0, {}, {}},
        {std::string("<@A>\0<@B>", 9), 0, {"@A"}, {0}},  // the text ends at a NUL
    };
    for (const auto& c : cases) {
        CText source;
        source.Assign(c.text.data(), static_cast<uint32_t>(c.text.size()));
        CTagIterator scanner(source);
        scanner.SetPosition(c.from);
        std::vector<std::string> names;
        std::vector<int32_t> positions;
        while (scanner.Next()) {
            names.push_back(Str(scanner.name));
            positions.push_back(scanner.GetPosition());
        }
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(positions, c.positions) << c.text;
    }
}

TEST(CTagIterator, SetPositionStartsTheNextSearchExactlyThere) {
    CText source("<@A><@B><@C>");
    CTagIterator scanner(source);
    scanner.SetPosition(4);
    ASSERT_TRUE(scanner.Next());
    EXPECT_EQ(Str(scanner.name), "@B");
    scanner.SetPosition(5);
    ASSERT_TRUE(scanner.Next());
    EXPECT_EQ(Str(scanner.name), "@C");
    scanner.SetPosition(100);
    EXPECT_FALSE(scanner.Next());
}

TEST(CTagIterator, GetsAttributesByPositionAndByName) {
    CText source("<@T one NAME=abc 'q v' Value=\"x y\" =z>");
    CTagIterator scanner(source);
    ASSERT_TRUE(scanner.Next());
    const struct {
        const char* name;
        int32_t pos;
        const char* value;  // null: not found
    } cases[] = {
        {"", 1, "one"},   {"name", 0, "abc"}, {"NAME", 2, "abc"},      {"", 2, "abc"},
        {"", 3, "q v"},   {"name", 3, "q v"}, {"value", 0, "x y"},     {"value", 2, "x y"},
        {"", -1, "z"},    {"", -5, "one"},    {"missing", 0, nullptr}, {"NAM", 0, nullptr},
        {"", 0, nullptr}, {"", 6, nullptr},   {"", -6, nullptr},
    };
    for (const auto& c : cases) {
        CText value("unchanged");
        const bool found = scanner.GetAttribute(c.name, c.pos, value);
        const std::string label = std::string(c.name) + " " + std::to_string(c.pos);
        EXPECT_EQ(found, c.value != nullptr) << label;
        EXPECT_EQ(Str(value), c.value != nullptr ? c.value : "unchanged") << label;
    }
}

TEST(CTagIterator, FindsTagsByNameAndPrefixWithTheirArguments) {
    CText source("<@A x><@CALC 1 'two'> <@CALCX p q r s>");
    CTagIterator scanner(source);
    EXPECT_TRUE(scanner.FindTag("@calc"));
    EXPECT_EQ(scanner.GetPosition(), 6);

    scanner.Reset();
    CText prefix("@cal");
    CText value1("old");
    CText value2("old");
    CText value3("old");
    ASSERT_TRUE(scanner.FindTagWithArguments(prefix, value1, value2, value3));
    EXPECT_EQ(Str(prefix), "@CALC");
    EXPECT_EQ(Str(value1), "1");
    EXPECT_EQ(Str(value2), "two");
    EXPECT_EQ(Str(value3), "old");

    prefix = "@CAL";
    ASSERT_TRUE(scanner.FindTagWithArguments(prefix, value1, value2, value3));
    EXPECT_EQ(Str(prefix), "@CALCX");
    EXPECT_EQ(Str(value3), "r");

    prefix = "@CALCXY";
    EXPECT_FALSE(scanner.FindTagWithArguments(prefix, value1, value2, value3));
    EXPECT_TRUE(value1.IsEmpty());
    EXPECT_TRUE(value2.IsEmpty());
}

TEST(CTagIterator, GetTagBodyTakesTheTextUpToTheMatchingClosingTag) {
    const struct {
        const char* text;
        const char* body;  // null: no closing tag
        const char* sourceAfter;
        int32_t tagLength;
    } cases[] = {
        {"<@IF x>\na<@IF y>b</@IF>c</@if>\r\nrest", "a<@IF y>b</@IF>c",
         "<@IF x>\na<@IF y>b</@IF>c</@if>\r\nrest", 32},
        {"<@ROWS>\r\n\r\nx</@ROWS a>\n\n", "\r\nx", "<@ROWS>\r\n\r\nx</@ROWS a>\n\n", 23},
        {"<@IF>a</@IFEQUAL>b</@IF>", "a</@IFEQUAL>b", "<@IF>a</@IFEQUAL>b</@IF>", 24},
        {"<@IF>a</@IF", "a", "<@IF>a</@IF", 11},  // a closing tag is found by its name alone
        {"<@IFEQUAL a b>x</@IF>", nullptr, "<@IFEQUAL a b>x</@IF>", 14},
        {"<@IF>", nullptr, "<@IF>", 5},
    };
    for (const auto& c : cases) {
        CText source(c.text);
        CTagIterator scanner(source);
        ASSERT_TRUE(scanner.Next()) << c.text;
        CText body("unchanged");
        EXPECT_EQ(scanner.GetTagBody(body), c.body != nullptr) << c.text;
        EXPECT_EQ(Str(body), c.body != nullptr ? c.body : "unchanged") << c.text;
        EXPECT_EQ(Str(source), c.sourceAfter) << c.text;
        EXPECT_EQ(scanner.tagLength, c.tagLength) << c.text;
    }
}

TEST(CTagIterator, FindConditionalBlockReportsTheElseAndEndOfItsOwnDepth) {
    const struct {
        std::string text;
        bool found;
        std::string elseTag;  // located from the end of the text; empty: none
        std::string endTag;   // the last occurrence
    } cases[] = {
        {"<@IF a><@IF b>1<@ELSE>2</@IF><@ELSE>3</@IF>", true, "<@ELSE>3", "</@IF>"},
        {"<@IF a><@IF x y z>1<@ELSE>2</@IF>", true, "<@ELSE>2", "</@IF>"},
        {"<@IFEQUAL a b>1<@ELSEIF c>2<@ELSEIFEMPTY d>3/@IFEQUAL></@IFEQUAL>", true, "<@ELSEIF c>",
         "</@IFEQUAL>"},
        {"<@IFEMPTY a>1<@ENDIF> tail", true, "", "<@ENDIF>"},
        {"<@IF a>1<@ELSE>2", false, "", ""},
    };
    for (const auto& c : cases) {
        CText source(c.text.c_str());
        CTagIterator scanner(source);
        CText value1, value2;
        int32_t elsePosition = -1, elseLength = -1, endPosition = -1, endLength = -1;
        ASSERT_EQ(
            scanner.FindConditionalBlock(value1, value2, elsePosition, elseLength, endPosition, endLength),
            c.found)
            << c.text;
        if (!c.found) continue;
        if (c.elseTag.empty()) {
            EXPECT_EQ(elseLength, 0) << c.text;
        } else {
            const std::string elseName = c.elseTag.substr(0, c.elseTag.find('>') + 1);
            EXPECT_EQ(elsePosition, static_cast<int32_t>(c.text.rfind(c.elseTag))) << c.text;
            EXPECT_EQ(elseLength, static_cast<int32_t>(elseName.size())) << c.text;
        }
        EXPECT_EQ(endPosition, static_cast<int32_t>(c.text.rfind(c.endTag))) << c.text;
        EXPECT_EQ(endLength, static_cast<int32_t>(c.endTag.size())) << c.text;
    }
}

// Pages of pieces drawn in a fixed pseudo-random order, the same on every run: count pages of length pieces.
template <size_t N>
std::vector<std::string> PiecePages(const char* const (&pieces)[N], int count, int length, uint32_t seed) {
    std::vector<std::string> pages(static_cast<size_t>(count));
    for (std::string& page : pages) {
        for (int piece = 0; piece < length; ++piece) {
            seed = seed * 1664525u + 1013904223u;
            page += pieces[(seed >> 16) % N];
        }
    }
    return pages;
}

// The body after position after as its plain definition reads it: "<@key" and "</@key" (ASCII case
// ignored, no letter after them) counted from after on until the closer that brings the count to zero; one
// CR and then one LF at its start dropped. "none" when no closer does.
std::string PlainBody(const std::string& text, size_t after, const std::string& key) {
    const auto named = [&](size_t at) {
        return at + key.size() <= text.size() &&
               AsciiCompareNoCaseN(text.data() + at, key.data(), key.size()) == 0 &&
               !IsAsciiAlpha(text.c_str()[at + key.size()]);
    };
    int depth = 1;
    for (size_t at = after + 1; at + key.size() <= text.size(); ++at) {
        if (!named(at)) continue;
        if (text.compare(at - 2, 2, "<@") == 0) {
            ++depth;
        } else if (at >= after + 3 && text.compare(at - 3, 3, "</@") == 0) {
            if (--depth > 0) continue;
            std::string body = text.substr(after, at - 3 - after);
            if (!body.empty() && body[0] == '\r') body.erase(0, 1);
            if (!body.empty() && body[0] == '\n') body.erase(0, 1);
            return body;
        } else {
            continue;
        }
        if (!key.empty()) at += key.size() - 1;
    }
    return "none";
}

// Walks every tag of text with one scanner, and asks each tag for its body (its conditional block for the
// @IF family) there, as the plain definition reads it and from a fresh scanner: the answers agree.
void ExpectRememberedScansAnswerAsFreshOnes(const std::string& text) {
    CText source(text.c_str());
    CText copy(text.c_str());
    CTagIterator remembering(source);
    while (remembering.Next()) {
        CTagIterator fresh(copy);
        fresh.SetPosition(remembering.GetPosition());
        ASSERT_TRUE(fresh.Next());
        const std::string where = text + " at " + std::to_string(remembering.GetPosition());
        if (remembering.name == CText("@IF") || remembering.name == CText("@IFEQUAL")) {
            ConditionalBlockBounds known, scanned;
            const bool found = fresh.FindBlockOfCurrentTag(scanned);
            ASSERT_EQ(remembering.FindBlockOfCurrentTag(known), found) << where;
            if (!found) continue;
            EXPECT_EQ(known.endPosition, scanned.endPosition) << where;
            EXPECT_EQ(known.elsePosition, scanned.elsePosition) << where;
            continue;
        }
        const int32_t tagLength = remembering.tagLength;
        const std::string expected =
            PlainBody(text, static_cast<size_t>(remembering.GetPosition() + tagLength),
                      Str(remembering.name).substr(1));
        CText body;
        EXPECT_EQ(remembering.GetTagBody(body) ? Str(body) : "none", expected) << where;
        remembering.tagLength = tagLength;  // on to the tags inside the body
    }
}

TEST(CTagIterator, BlocksAndBodiesFoundFromOneScannerAnswerAsTheirDefinitionDoes) {
    for (const char* text : {
             "<@IF 1>a<@IF 0>b<@IF 1>c</@IF>|<@IFEQUAL 1 1>d<@IF 1>e</@IF></@IFEQUAL>|<@IF 1>f",
             "<@ROWS>a<@ROWS>b<@rows x>c</@ROWS>|<@ROWS>d</@Rows>|<@ROWS>e<@ROWSX>",
             "<@IF a b c><@IF 1><@ELSE><@IF 2></@IF>",
             // a tag named "@" alone beside conditional blocks
             "<@IF><@\nx<@IF 1><@ELSE></@ROWS><@rows x>\"<@FOR></@><@ELSEIF 2>@@a</@\"<@ELSE></@<@IF 1></@",
             // names a following digit or sign still closes, and names holding quotes, spaces or tag starts
             "<@ROWS><@ROWS2></@rows_x></@ROWS>|<@A\"b c\">x<@A\"b c\"></@a\"b C\"></@A\"b c\">",
             "<@A<@B>>x<@A<@B>></@A<@B>></@A<@B>>|<@A<@A<@A x>>>y</@A<@A x>>",
         })
        ExpectRememberedScansAnswerAsFreshOnes(text);
    // Pages of block pieces in every order.
    const char* pieces[] = {"<@IF 1>",
                            "<@IF a b c>",
                            "</@IF>",
                            "<@ELSE>",
                            "<@IFEQUAL a b>",
                            "<@ROWS>",
                            "</@ROWS>",
                            "<@rows x>",
                            "<@FOR>",
                            "</@FOR>",
                            "<@VAR <@IF 1>>",
                            "<@IF \"<@ELSE>\">",
                            "<@ELSEIF <@IF 1>>",
                            "<@IFEQUAL '<@A' <@B>>",
                            "<@ROWS2>",
                            "</@rows x>",
                            "<@A<@B>>",
                            "</@A<@B>>",
                            "<@",
                            "</@",
                            "\"",
                            ">",
                            "x",
                            "@@a",
                            "\n"};
    for (const std::string& page : PiecePages(pieces, 2000, 24, 1))
        ExpectRememberedScansAnswerAsFreshOnes(page);
}

// The block of the tag at position as a walk from just before it finds it (the definition of an opener's
// block): "else position,else length,end position,end length", or "none".
std::string WalkedBlock(const std::string& text, int32_t position) {
    CText source;
    source.Assign(text.data(), static_cast<uint32_t>(text.size()));
    CTagIterator walk(source);
    walk.SetPosition(position);
    CText value1, value2;
    int32_t elsePosition = 0, elseLength = 0, endPosition = 0, endLength = 0;
    if (!walk.FindConditionalBlock(value1, value2, elsePosition, elseLength, endPosition, endLength))
        return "none";
    return std::to_string(elseLength > 0 ? elsePosition : 0) + "," + std::to_string(elseLength) + "," +
           std::to_string(endPosition) + "," + std::to_string(endLength);
}

std::string Block(CTagIterator& scanner);

// One scanner asks the block of every tag of text, in the order of the text and backwards (so that blocks
// its passes found before lie inside, around and after the one asked): each answer is the tag's own walk's.
void ExpectBlockPassesAnswerAsWalks(const std::string& text) {
    CText source;
    source.Assign(text.data(), static_cast<uint32_t>(text.size()));
    std::vector<int32_t> tags;
    for (CTagIterator scan(source); scan.Next();) tags.push_back(scan.GetPosition());
    for (const bool backwards : {false, true}) {
        if (backwards) std::reverse(tags.begin(), tags.end());
        CTagIterator asking(source);
        for (const int32_t position : tags) {
            asking.SetPosition(position);
            ASSERT_TRUE(asking.Next());
            EXPECT_EQ(Block(asking), WalkedBlock(text, position))
                << text << " at " << position << (backwards ? " backwards" : "");
        }
    }
}

TEST(CTagIterator, BlocksFoundByOnePassAnswerAsEachOpenersWalkInAnyOrder) {
    for (const std::string& text : std::initializer_list<std::string>{
             "<@IF 1>a<@IF 0>b<@ELSE>c</@IF><@ELSEIF 2>d<@IFEQUAL x y>e</@IFEQUAL></@IF><@IF 3>f",
             "<@IF 1><@IF 2><@IF 3>x</@IF><@ELSE>y<@IF 4>z</@IF></@IF><@ELSE></@IF>",
             // inner blocks without closers, and a NUL or a tag that cannot be split ending the walks
             "<@IF 1><@IF 2>x<@ELSE><@IF 3>y",
             std::string("<@IF 1><@IF 2>x</@IF>\0</@IF><@IF 3><@IF 4></@IF></@IF>", 54),
             "<@IF 1><@IF 2>x</@IF><@A \"</@IF>",
             // openers and closers inside other tags' words
             "<@IF \"<@IF 1>\"><@VAR <@IF 2>></@IF><@ELSE></@IF></@IF>",
         })
        ExpectBlockPassesAnswerAsWalks(text);
    const char* pieces[] = {"<@IF 1>",
                            "<@IF a b c>",
                            "</@IF>",
                            "<@ELSE>",
                            "<@ELSEIF 2>",
                            "<@IFEQUAL a b>",
                            "<@ENDIF>",
                            "<@IFEMPTY x>",
                            "<@VAR <@IF 1>>",
                            "<@IF \"<@ELSE>\">",
                            "<@ELSEIF <@IF 1>>",
                            "</@IFEQUAL>",
                            "<@",
                            "\"",
                            ">",
                            "x"};
    for (const std::string& page : PiecePages(pieces, 400, 20, 11)) ExpectBlockPassesAnswerAsWalks(page);
    // A caller may have changed the current tag's length before it asks.
    CText source("<@IF 1>a<@ELSE>b</@IF>");
    CTagIterator scanner(source);
    ASSERT_TRUE(scanner.Next());
    scanner.tagLength = 0;
    EXPECT_EQ(Block(scanner), "8,7,16,6");
}

// The tag a scanner found, as the words it was split into and where it stands.
std::string FoundTag(const CTagIterator& scanner) {
    std::string found = std::to_string(scanner.GetPosition()) + "+" + std::to_string(scanner.tagLength) +
                        ":" + Str(scanner.name);
    for (const std::string& word : Words(scanner)) found += "|" + word;
    return found;
}

std::string Block(CTagIterator& scanner) {
    ConditionalBlockBounds bounds;
    if (!scanner.FindBlockOfCurrentTag(bounds)) return "none";
    return std::to_string(bounds.elsePosition) + "," + std::to_string(bounds.elseLength) + "," +
           std::to_string(bounds.endPosition) + "," + std::to_string(bounds.endLength);
}

// From every step-th position of text, a few searches and the block of each tag found: a scanner reading the
// parsed form of text's bytes, over another text of the same bytes, agrees with a fresh scanner.
void ExpectParsedFormAnswersAsFreshScans(const std::string& text, int32_t step = 1) {
    const ParsedTags parsed(text.data(), static_cast<uint32_t>(text.size()));
    CText source;
    source.Assign(text.data(), static_cast<uint32_t>(text.size()));
    CText copy(source);
    CTagIterator fromParsed(source);
    fromParsed.ReadParsedForm(&parsed);
    CTagIterator fresh(copy);
    for (int32_t from = 0; from <= static_cast<int32_t>(text.size()); from += step) {
        fromParsed.SetPosition(from);
        fresh.SetPosition(from);
        for (int search = 0; search < 3; ++search) {
            const std::string where = text + " from " + std::to_string(from);
            const bool found = fresh.Next();
            ASSERT_EQ(fromParsed.Next(), found) << where;
            if (!found) break;
            ASSERT_EQ(FoundTag(fromParsed), FoundTag(fresh)) << where;
            EXPECT_EQ(fromParsed.GetTagStart(), source.GetText() + fromParsed.GetPosition()) << where;
            EXPECT_EQ(Block(fromParsed), Block(fresh)) << where;
        }
    }
}

TEST(CTagIterator, AParsedFormAnswersAsFreshScans) {
    for (const std::string& text : std::initializer_list<std::string>{
             "<@IF \"<@VAR a> > 3\">many<@ELSE>few</@IF> @@name",
             std::string("<@IF 1>x\0<@ELSE></@IF><@A>\0\0<@IF 2>y</@IF>", 42),
             "x @@a_$9",
             "<@IFEQUAL <@VAR b> Ann>x<@IF 1 TRUE=y>z</@IFEQUAL><@IF 1>",
             "<@A x=<@B y=1> z><@T w w w w w w w w w w w w><@C>",
             "<@IF 1><@VAR \"x><@ELSE>",
             "<@IF \"<@VAR a> > 3\">x\n<@IFEQUAL \"<@IF <@B>>\" <@C <@D>>>y</@IF>",
             "<@A \"<@B <@C>>\" <@D>>x @@e[<@F>] <@G '<@H'>>",
         })
        ExpectParsedFormAnswersAsFreshScans(text);
    // Words longer, and further into their tag, than the form's short records of words place.
    ExpectParsedFormAnswersAsFreshScans(
        "<@A \"" + std::string(66000, 'x') + "\" b>@@c <@@ \"" + std::string(33000, 'y') + "\">", 997);
    const char* pieces[] = {"<@IF 1>",
                            "<@IF a b c>",
                            "</@IF>",
                            "<@ELSE>",
                            "<@ELSEIF 2>",
                            "<@IFEQUAL a b>",
                            "<@VAR <@IF 1>>",
                            "<@IF \"<@ELSE>\">",
                            "<@ELSEIF <@IF 1>>",
                            "<@IFEQUAL '<@A' <@B>>",
                            "<@ROWS2>",
                            "</@rows x>",
                            "<@A<@B>>",
                            "</@A<@B>>",
                            "<@",
                            "</@",
                            "\"",
                            "'",
                            ">",
                            "x",
                            "@@a",
                            " "};
    for (const std::string& page : PiecePages(pieces, 100, 12, 7)) ExpectParsedFormAnswersAsFreshScans(page);
}

TEST(CTagIterator, AParsedFormOfTheStartOfALongerBufferHoldsTheTagsOfItsOwnBytesAlone) {
    // The bytes after the text (the rest of a page an operand was cut from) hold the end of its last tag, a
    // tag after it and the closer of its block: none is the text's.
    const std::string buffer = "<@IF 1><@A x><@B>@@c</@IF>";
    for (const uint32_t length : {5u, 10u, 12u, 13u, 17u, 19u}) {
        const ParsedTags parsed(buffer.data(), length);
        CText source;
        source.Assign(buffer.data(), length);
        CText copy(source);
        CTagIterator fromParsed(source);
        fromParsed.ReadParsedForm(&parsed);
        CTagIterator fresh(copy);
        const std::string where = buffer.substr(0, length);
        while (true) {
            const bool found = fresh.Next();
            ASSERT_EQ(fromParsed.Next(), found) << where;
            if (!found) break;
            EXPECT_EQ(FoundTag(fromParsed), FoundTag(fresh)) << where;
            EXPECT_EQ(Block(fromParsed), Block(fresh)) << where;
        }
    }
}

TEST(CTagIterator, AParsedFormKeepsRecordsOfTheTagsInATagsWordsOnlyWhereNoBlockDecidesThem) {
    // The tags a scan of the form finds, "*" marking those its records gave, and the records kept.
    const struct {
        const char* text;
        std::vector<std::string> found;
        size_t records;
    } cases[] = {
        {"<@IF \"<@VAR a> > 3\">x<@ELSE>y</@IF>", {"@IF*", "@VAR", "@ELSE*", "/@IF*"}, 3},
        {"<@IFEQUAL <@VAR <@ARG b>> 5>x</@IFEQUAL>", {"@IFEQUAL*", "@VAR", "@ARG", "/@IFEQUAL*"}, 2},
        {"<@IF 1><@ELSEIF \"<@A>\" <@IF 2>>x</@IF>", {"@IF*", "@ELSEIF*", "@A", "@IF", "/@IF*"}, 3},
        {"<@IF \"<@VAR a>\" TRUE=<@B> FALSE=c><@D>", {"@IF*", "@VAR", "@B", "@D*"}, 2},
        // Any other tag's words too: a scan its handler leaves them to splits them from the text.
        {"<@VAR \"<@ARG a>\"><@IF <@C>></@IF>", {"@VAR*", "@ARG", "@IF*", "@C", "/@IF*"}, 3},
        {"<@CALC \"<@VAR a> + 1\"> <@UPPER \"<@VAR <@ARG b>>\">@@c[<@D>]",
         {"@CALC*", "@VAR", "@UPPER*", "@VAR", "@ARG", "@VAR*", "@D"},
         3},
        // But an opener's without a closer, which the scan goes on into: all but those in their own words.
        {"<@IF \"<@VAR a> > 3\">x\n<@IF \"<@VAR b>\">y", {"@IF*", "@VAR*", "@IF*", "@VAR*"}, 4},
        {"<@IF <@VAR \"<@A>\">>x", {"@IF*", "@VAR*", "@A"}, 2},
        {"<@IFEMPTY \"<@IF <@A>>z</@IF>\" <@B>>", {"@IFEMPTY*", "@IF*", "@A", "/@IF*", "@B*"}, 4},
        {"<@IF <@A>>x<@IF <@B>>y</@IF>", {"@IF*", "@A*", "@IF*", "@B", "/@IF*"}, 4},
    };
    for (const auto& c : cases) {
        CText source(c.text);
        const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
        EXPECT_EQ(parsed.TagCount(), c.records) << c.text;
        CTagIterator scanner(source);
        scanner.ReadParsedForm(&parsed);
        std::vector<std::string> found;
        while (scanner.Next()) {
            const bool recorded = scanner.ParsedTagIndex() >= 0;
            EXPECT_EQ(scanner.ParsedForm(), recorded ? &parsed : nullptr) << c.text;
            found.push_back(Str(scanner.name) + (recorded ? "*" : ""));
        }
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(CTagIterator, AParsedFormDescribesOnlyItsOwnBytesAndIsForgottenWhenTheSourceIsEdited) {
    const ParsedTags parsed("<@A><@B><@C>", 12);
    EXPECT_TRUE(parsed.Describes("<@A><@B><@C>", 12));
    EXPECT_FALSE(parsed.Describes("<@A><@X><@C>", 12));
    EXPECT_FALSE(parsed.Describes("<@A><@B>", 8));

    // Edit the source through the scanner: the search from position 1 of the edited text finds <@CCC>
    // where the parsed form of the old text has <@BB>.
    CText source("<@A><@BB><@CCC>");
    const ParsedTags old(source.GetText(), source.GetCharacterCount());
    CTagIterator scanner(source);
    scanner.ReadParsedForm(&old);
    std::vector<std::string> names;
    while (scanner.Next()) names.push_back(Str(scanner.name));
    EXPECT_EQ(names, (std::vector<std::string>{"@A", "@BB", "@CCC"}));
    scanner.SetPosition(4);
    ASSERT_TRUE(scanner.Next());
    scanner.RemoveTextBeforeTag();
    ASSERT_TRUE(scanner.Next());
    EXPECT_EQ(Str(scanner.name), "@CCC");
    EXPECT_EQ(scanner.GetPosition(), 5);
    EXPECT_EQ(scanner.ParsedForm(), nullptr);
}

TEST(CTagIterator, ATagWhoseWordsAreLeftInTheParsedFormTakesThemBeforeAnEdit) {
    // A scan that leaves a tag's words in the form reads them when asked, and an edit of the source
    // (which forgets the form) takes them first: the tag keeps its name.
    for (const bool truncate : {true, false}) {
        CText source("<@A x><@BB y=1><@C>");
        const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
        CTagIterator scanner(source);
        scanner.ReadParsedForm(&parsed);
        ASSERT_TRUE(scanner.NextLeavingWords());
        ASSERT_TRUE(scanner.NextLeavingWords());
        EXPECT_EQ(scanner.GetPosition(), 6);
        if (truncate)
            scanner.TruncateAfterTag();
        else
            scanner.RemoveTextBeforeTag();
        EXPECT_EQ(Str(scanner.name), "@BB") << truncate;
        EXPECT_EQ(Str(source), truncate ? "<@A x><@BB y=1>" : "<@BB y=1><@C>");
    }
    CText source("<@A x><@BB y=1>");
    const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
    CTagIterator scanner(source);
    scanner.ReadParsedForm(&parsed);
    scanner.SetPosition(1);
    ASSERT_TRUE(scanner.NextLeavingWords());
    scanner.TakeWords();
    CText value;
    EXPECT_TRUE(scanner.GetAttribute("Y", 0, value));
    EXPECT_EQ(Str(value), "1");
    EXPECT_EQ(Str(scanner.name), "@BB");
}

TEST(CTagIterator, AParsedFormTellsWhetherTheBranchesOfABlockHoldTheirTags) {
    using BranchTags = CTagIterator::BranchTags;
    const struct {
        const char* text;
        BranchTags tags;
    } cases[] = {
        {"<@IF 1>a<@ELSE>b</@IF>", BranchTags::kNone},
        {"<@IF \"<@VAR x> > 1\">a<@ELSEIF 0>b</@IF>", BranchTags::kNone},
        {"<@IF 1>a<@VAR x>b<@ELSE>c</@IF>", BranchTags::kHeld},
        {"<@IF 1><@IFEQUAL 1 1>a<@ELSE>b</@IFEQUAL><@ELSE>c</@IF>", BranchTags::kHeld},
        {"<@IF 1>a<@VAR \"<@ELSE>\">b</@IF>", BranchTags::kUnknown},
        {"<@IF 1>a<@IF 0>b<@ELSE>c</@IF>", BranchTags::kUnknown},
    };
    for (const auto& [text, tags] : cases) {
        CText source(text);
        const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
        CTagIterator scanner(source);
        scanner.ReadParsedForm(&parsed);
        ASSERT_TRUE(scanner.Next()) << text;
        EXPECT_EQ(scanner.TagsOfBranches(), tags) << text;
    }
}

TEST(CTagIterator, ARangeScansAsATextOfItsOwnWithoutEditingTheText) {
    CText source("<@A><@B><@C \"<@D>\"><@E>");
    const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
    CTagIterator scanner(source);
    scanner.ReadParsedForm(&parsed);
    // The range ends inside <@C ...>: that tag is not closed in it, and the scan ends there.
    scanner.LimitTo(4, 14);
    std::vector<std::string> names;
    while (scanner.Next()) names.push_back(Str(scanner.name));
    EXPECT_EQ(names, (std::vector<std::string>{"@B"}));
    // A truncation after a tag ends the range, not the text.
    scanner.LimitTo(0, static_cast<int32_t>(source.GetCharacterCount()));
    ASSERT_TRUE(scanner.Next());
    ASSERT_TRUE(scanner.Next());
    scanner.TruncateAfterTag();
    EXPECT_EQ(scanner.RangeEnd(), 8);
    EXPECT_FALSE(scanner.Next());
    EXPECT_EQ(Str(source), "<@A><@B><@C \"<@D>\"><@E>");
}

// The tags a scanner finds from its set position on, each as its position, name and length.
std::vector<std::string> TagsFound(CTagIterator& scanner) {
    std::vector<std::string> tags;
    while (scanner.Next())
        tags.push_back(std::to_string(scanner.GetPosition()) + Str(scanner.name) + ":" +
                       std::to_string(scanner.tagLength));
    return tags;
}

TEST(CTagIterator, AScannerAheadFindsWhatAFreshScannerFinds) {
    // Tags in a condition's words have no records of the form; the range ends inside the last tag.
    CText source("<@IF \"<@VAR a> > 1\">x<@ELSEIF \"<@VAR b> > 2\">y<@ELSE>z</@IF><@IFEQUAL 1 1>w</@IF><@C>");
    const int32_t rangeEnd = static_cast<int32_t>(source.GetCharacterCount()) - 1;
    const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
    for (const ParsedTags* form : {static_cast<const ParsedTags*>(nullptr), &parsed}) {
        CTagIterator owner(source);
        owner.ReadParsedForm(form);
        owner.LimitTo(0, rangeEnd);
        // The scanner ahead is asked again from every tag of the owner, for every position after it: it
        // keeps nothing from the last question but what the owner's searches give.
        while (owner.Next()) {
            for (int32_t pos = owner.GetPosition() + 1; pos < rangeEnd; ++pos) {
                CTagIterator fresh(source);
                fresh.ReadParsedForm(form);
                fresh.LimitTo(pos, rangeEnd);
                CTagIterator& ahead = owner.ScannerAhead(pos);
                EXPECT_EQ(TagsFound(ahead), TagsFound(fresh)) << owner.GetPosition() << " " << pos;
            }
        }
    }
}

TEST(CTagIterator, TheNextBranchOfABlockIsFoundWithAParsedFormAsWithout) {
    using namespace std::string_view_literals;
    const std::string_view texts[] = {
        "<@IF a>1<@ELSEIF b>2<@ELSEIFEQUAL c d>3<@ELSE>4</@IF>"sv,
        "<@IF a>1<@ELSEIF \"<@VAR b> > 1\">2<@ELSEIFEMPTY \"<@VAR c>\">3<@ELSE>4</@IF>"sv,
        // Nested blocks: their else-branch tags are not the outer block's.
        "<@IF a><@IF b>1<@ELSE>2</@IF><@ELSEIF c><@IFEQUAL d e>3<@ELSE>4</@IFEQUAL><@ELSE>5</@IF>"sv,
        // An else-branch tag in another else-branch tag's words, an inner block left open, a NUL.
        "<@IF a>1<@ELSEIF \"<@ELSE>\">2<@ELSE>3</@IF>"sv,
        "<@IF a>1<@ELSEIF b><@IF c>2<@ELSE>3<@ELSE>4</@IF>"sv,
        "<@IF a>1<@ELSEIF b>2\0<@ELSE>3</@IF>"sv,
    };
    for (const std::string_view text : texts) {
        CText source;
        source.Assign(text.data(), static_cast<uint32_t>(text.size()));
        const ParsedTags parsed(source.GetText(), source.GetCharacterCount());
        // From every tag, the walk to the next branch and on to the ones after it, with the form and without.
        const auto walks = [&source](const ParsedTags* form) {
            std::vector<std::string> met;
            CTagIterator tags(source);
            tags.ReadParsedForm(form);
            while (tags.Next()) {
                CTagIterator walk(source);
                walk.ReadParsedForm(form);
                walk.SetPosition(tags.GetPosition());
                walk.Next();
                std::string steps;
                while (walk.NextBranchOfBlock())
                    steps += " " + std::to_string(walk.GetPosition()) + ":" + std::to_string(walk.tagLength);
                met.push_back(steps);
            }
            return met;
        };
        EXPECT_EQ(walks(&parsed), walks(nullptr)) << text;
    }
}

TEST(CTagIterator, ABlockFoundBeforeAnswersOnlyForTheSameBytesItsScanRead) {
    // Each second text starts as the first does; the scanner, moved from the first to the second, answers
    // for every opener of the second as a fresh scanner does.
    const struct {
        const char* first;
        const char* second;
    } cases[] = {
        // A tag inside the block reads past its closer: here to its closing quote, there to the text's end.
        {"<@IF 1><@A \"</@IF>\">z", "<@IF 1><@A \"</@IF>z"},
        {"<@IF 1>a<@ELSE>b</@IF>", "<@IF 1>a</@IF><@ELSE>b</@IF>"},
        {"<@IF 1><@IF a b c></@IF>", "<@IF 1><@IF a b></@IF></@IF>"},
        {"<@IFEQUAL a b>@@x</@IF>", "<@IFEQUAL a b>@@x/@IF></@IF>"},
        {"x<@IF 1>a</@IF>y<@IF 1>a</@IF>", "<@IF 1>a</@IF><@IF 1>a</@IF"},
    };
    for (const auto& c : cases) {
        CText first(c.first);
        CText second(c.second);
        CTagIterator scanner(first);
        ConditionalBlockBounds bounds;
        while (scanner.Next())
            if (scanner.NameIs("@IF") || scanner.NameIs("@IFEQUAL")) scanner.FindBlockOfCurrentTag(bounds);
        scanner.ScanText(second);
        while (scanner.Next()) {
            if (!scanner.NameIs("@IF") && !scanner.NameIs("@IFEQUAL")) continue;
            CText copy(c.second);
            CTagIterator fresh(copy);
            fresh.SetPosition(scanner.GetPosition());
            ASSERT_TRUE(fresh.Next());
            EXPECT_EQ(Block(scanner), Block(fresh)) << c.second << " at " << scanner.GetPosition();
        }
    }
}

TEST(CTagIterator, AScannerMovedToAnotherTextForgetsTheBlocksItFoundUnclosed) {
    CText first("<@IF 1>a<@ROWS>b");
    CTagIterator scanner(first);
    ConditionalBlockBounds bounds;
    ASSERT_TRUE(scanner.Next());
    EXPECT_FALSE(scanner.FindBlockOfCurrentTag(bounds));
    CText body;
    ASSERT_TRUE(scanner.Next());
    EXPECT_FALSE(scanner.GetTagBody(body));

    // The same object with a new text, then another object: the blocks close there.
    first = "<@IF 1>a<@ROWS>b</@ROWS></@IF>";
    CText second("<@IF 1>a<@ROWS>bc</@ROWS></@IF>");
    for (CText* text : {&first, &second}) {
        scanner.ScanText(*text);
        ASSERT_TRUE(scanner.Next());
        ASSERT_TRUE(scanner.FindBlockOfCurrentTag(bounds));
        EXPECT_EQ(bounds.endPosition, static_cast<int32_t>(text->GetCharacterCount()) - 6);
        ASSERT_TRUE(scanner.Next());
        ASSERT_TRUE(scanner.GetTagBody(body));
        EXPECT_EQ(Str(body), text == &first ? "b" : "bc");
    }
}

TEST(CTagIterator, NextConditionalTagAnswersTagNumbers) {
    CText source("<@X><@IFEMPTY a><@b><@elseifequal b c></@IF>");
    CTagIterator scanner(source);
    CText value1, value2;
    EXPECT_EQ(scanner.NextConditionalTag(value1, value2), tag_number::kIfEmpty);
    EXPECT_EQ(Str(value1), "a");
    EXPECT_EQ(scanner.NextConditionalTag(value1, value2), tag_number::kElseIfEqual);
    EXPECT_EQ(Str(value2), "c");
    EXPECT_EQ(scanner.NextConditionalTag(value1, value2), tag_number::kCloseIf);
    EXPECT_EQ(scanner.NextConditionalTag(value1, value2), 0);
}

TEST(CTagIterator, EditsTheSourceAroundTheCurrentTag) {
    const struct {
        const char* text;
        void (*edit)(CTagIterator&);
        const char* sourceAfter;
    } cases[] = {
        {"ab<@X y>cd", [](CTagIterator& s) { s.RemoveTextBeforeTag(); }, "<@X y>cd"},
        {"ab<@X y>cd", [](CTagIterator& s) { EXPECT_EQ(s.TruncateAfterTag(), 6); }, "ab<@X y>"},
    };
    for (const auto& c : cases) {
        CText source(c.text);
        CTagIterator scanner(source);
        ASSERT_TRUE(scanner.Next()) << c.text;
        c.edit(scanner);
        EXPECT_EQ(Str(source), c.sourceAfter) << c.text;
        // The name, a range of the source until it is read, was kept before the edit.
        EXPECT_EQ(Str(scanner.name), "@X") << c.text;
    }
}

// The line end becomes part of the tag's stretch, so replacing the tag removes it; the source stays.
TEST(CTagIterator, SkippingTheLineEndWidensTheTagOverOneCrAndThenOneLf) {
    const struct {
        const char* text;
        int32_t tagLength;
    } cases[] = {{"<@X>\r\nz", 6}, {"<@X>\nz", 5}, {"<@X>\n\rz", 5}, {"<@X>\r\r", 5}, {"<@X>", 4}};
    for (const auto& c : cases) {
        CText source(c.text);
        CTagIterator scanner(source);
        ASSERT_TRUE(scanner.Next()) << c.text;
        scanner.SkipLineEndAfterTag();
        EXPECT_EQ(scanner.tagLength, c.tagLength) << c.text;
        EXPECT_EQ(Str(source), c.text);
    }
}

TEST(CTagIterator, AfterRemovingTheTextBeforeItTheScanGoesOnPastTheTag) {
    CText source("ab<@X><@Y>");
    CTagIterator scanner(source);
    ASSERT_TRUE(scanner.Next());
    scanner.RemoveTextBeforeTag();
    EXPECT_EQ(scanner.GetPosition(), 0);
    EXPECT_EQ(scanner.wordCount, 0);
    ASSERT_TRUE(scanner.Next());
    EXPECT_EQ(Str(scanner.name), "@Y");
    EXPECT_EQ(scanner.GetPosition(), 4);
}

}  // namespace
