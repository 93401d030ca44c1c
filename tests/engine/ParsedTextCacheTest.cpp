// Each text a server expands is parsed once and kept by its bytes in a cache of bounded size: later
// expansions of the same bytes, in this request or the next, take the kept form.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EngineTestHost.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "engine/EngineText.h"
#include "engine/ParsedTextCache.h"

namespace {

std::shared_ptr<const ParsedText> FindIn(ParsedTextCache& cache, const std::string& text) {
    return cache.Find(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(ParsedTextCache, KeepsFormsByTheirBytesWithinItsLimit) {
    const std::string text = "<@IF \"<@VAR a> > 1\">x<@ELSE>y</@IF>";
    const size_t oneForm = ParsedText(text.data(), static_cast<uint32_t>(text.size())).MemoryBytes();
    ParsedTextCache cache(oneForm * 4);
    const std::shared_ptr<const ParsedText> first = FindIn(cache, text);
    EXPECT_EQ(FindIn(cache, std::string(text)), first);  // other storage, same bytes
    // Same length and hash bucket or not, other bytes have a form of their own.
    const std::string other = "<@IF \"<@VAR b> > 1\">x<@ELSE>y</@IF>";
    EXPECT_NE(FindIn(cache, other), first);
    EXPECT_EQ(cache.KeptForms(), 2u);

    // Many more texts than fit: the cache stays within its bytes and keeps the ones used last.
    for (int i = 0; i < 50; ++i) {
        FindIn(cache, text);
        FindIn(cache, "<@IF \"<@VAR a> > " + std::to_string(i) + "\">x<@ELSE>y</@IF>");
        EXPECT_LE(cache.HeldBytes(), oneForm * 4) << i;
    }
    EXPECT_EQ(FindIn(cache, text), first);
    EXPECT_LE(cache.KeptForms(), 4u);
    // A form dropped from the cache stays whole for whoever holds it.
    const std::shared_ptr<const ParsedText> held = FindIn(cache, other);
    for (int i = 0; i < 10; ++i) FindIn(cache, "<@VAR v" + std::to_string(i) + ">");
    EXPECT_EQ(held->Tags().TagCount(), 3u);  // @IF, @ELSE, /@IF: the @VAR in the condition has no record

    // A text whose form alone passes the limit is parsed for its expansion and not kept, nor a text
    // without tags.
    const size_t kept = cache.KeptForms();
    for (const std::string& notKept : {std::string(oneForm * 4, '@'), std::string("mail@example.org")}) {
        EXPECT_EQ(FindIn(cache, notKept)->Tags().Bytes(), notKept);
        EXPECT_EQ(cache.KeptForms(), kept);
        EXPECT_LE(cache.HeldBytes(), oneForm * 4);
    }
}

// A kept text is looked up by a sample of its bytes: a text edited in place, in its buffer and at its length,
// gets a form of its new bytes wherever the edit falls, and each of several kept texts that share the
// sample keeps being found as its own.
TEST(ParsedTextCache, TextEditedInPlaceNeverGetsTheFormOfItsOldBytes) {
    std::string text;
    for (int tag = 0; tag < 64; ++tag) text += "<@VAR a>" + std::string(57, ' ');
    ParsedTextCache cache;
    const std::shared_ptr<const ParsedText> original = FindIn(cache, text);
    std::vector<std::shared_ptr<const ParsedText>> edited;
    for (size_t at = text.find('a'); at != std::string::npos; at = text.find('a', at + 1)) {
        text[at] = 'b';
        edited.push_back(cache.Find(text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_EQ(edited.back()->Tags().Bytes(), text) << at;
        text[at] = 'a';
    }
    const uint64_t parses = ParsedText::ParseCount();
    EXPECT_EQ(FindIn(cache, text), original);
    size_t index = 0;
    for (size_t at = text.find('a'); at != std::string::npos; at = text.find('a', at + 1), ++index) {
        text[at] = 'b';
        EXPECT_EQ(FindIn(cache, text), edited[index]) << at;
        text[at] = 'a';
    }
    EXPECT_EQ(ParsedText::ParseCount(), parses);
}

// Many forms come and go through the cache's table, many of them sharing their sample key: every form the
// cache still holds is found again without a parse, and the one used on every round is never the one let go.
TEST(ParsedTextCache, FindsEveryKeptFormAfterManyComeAndGo) {
    // Texts of one length and start whose number stands where no sample reads: a group shares a key.
    const auto textOf = [](int i) {
        std::string text = "<@VAR g" + std::to_string(i % 3) + ">" + std::string(1000, ' ');
        text.replace(200, 3, std::to_string(100 + i % 900));
        return text;
    };
    const size_t oneForm = ParsedText(textOf(0).data(), 1008).MemoryBytes();
    ParsedTextCache cache(oneForm * 40);
    const std::shared_ptr<const ParsedText> first = FindIn(cache, textOf(0));
    constexpr int kTexts = 300;
    for (int i = 1; i < kTexts; ++i) {
        FindIn(cache, textOf(i));
        ASSERT_EQ(FindIn(cache, textOf(0)), first) << i;
    }
    const size_t kept = cache.KeptForms();
    ASSERT_GE(kept, 20u);
    ASSERT_LT(kept, 40u);
    const uint64_t parses = ParsedText::ParseCount();
    for (int i = kTexts - 1; i > kTexts - static_cast<int>(kept); --i)
        EXPECT_EQ(FindIn(cache, textOf(i))->Tags().Bytes(), textOf(i)) << i;
    EXPECT_EQ(ParsedText::ParseCount(), parses);
    EXPECT_EQ(FindIn(cache, textOf(1))->Tags().Bytes(), textOf(1));  // let go long ago: parsed again
    EXPECT_EQ(ParsedText::ParseCount(), parses + 1);
}

using ParsedOnce = EngineTest;

std::optional<ParsedText::Operand> OperandOf(const ParsedText& parsed, size_t tag, size_t slot) {
    ParsedText::Operand operand;
    if (!parsed.OperandOf(tag, slot, operand)) return std::nullopt;
    return operand;
}

// The texts a conditional tag expands to decide are parsed with the text that holds the tag, one form for
// all operands of the same bytes; a tag inside another tag's words is left to its own text's form. An
// operand that is one plain read keeps no form: the read needs none, and its full expansion finds one.
TEST_F(ParsedOnce, KeepsTheOperandsOfConditionalTagsWithTheirForms) {
    const std::string text =
        "<@IF \"<@COL 3> > 500\">a<@ELSEIF \"x = 1\">b</@IF>"
        "<@IFEQUAL \"<@COL 3>\" open>c</@IFEQUAL><@IFEMPTY \"<@COL 3>\">d</@IFEMPTY>"
        "<@VAR \"<@IFEMPTY <@COL 3> TRUE=1>\"><@VAR x>";
    const ParsedText parsed(text.data(), static_cast<uint32_t>(text.size()));
    struct Expected {
        const char* operands[2];
    };
    // By tag: @IF, @ELSEIF, /@IF, @IFEQUAL, /@IFEQUAL, @IFEMPTY, its @COL, /@IFEMPTY, @VAR, @VAR (the tags
    // in a tag's words have no records, but where no closer ends its block: "/@IFEMPTY" closes none).
    const Expected expected[] = {{{nullptr}}, {{nullptr}},    {{nullptr}}, {{"<@COL 3>", "open"}},
                                 {{nullptr}}, {{"<@COL 3>"}}, {{nullptr}}, {{nullptr}},
                                 {{nullptr}}, {{nullptr}}};
    ASSERT_EQ(parsed.Tags().TagCount(), std::size(expected));
    // The @IF's condition is one comparison of a plain read: kept as that alone, its read's tag a range of
    // the marked condition.
    CText marked("<@COL 3> > 500");
    MarkCalcOperands(marked);
    VariableReference variable;
    uint32_t column = 0;
    const TCalcEvaluator::ParsedComparison* comparison = parsed.ComparisonOf(0, variable, column);
    ASSERT_NE(comparison, nullptr);
    EXPECT_FALSE(OperandOf(parsed, 0, 0));
    EXPECT_EQ(column, 3u);
    EXPECT_TRUE(comparison->left.isRead);
    EXPECT_EQ(std::string_view(Chars(marked)).substr(comparison->left.textFrom, comparison->left.textLength),
              "<@COL 3>");
    EXPECT_EQ(parsed.Tags().Bytes().substr(comparison->right.textFrom, comparison->right.textLength), "500");
    EXPECT_EQ(parsed.ComparisonOf(1, variable, column), nullptr);
    ASSERT_TRUE(OperandOf(parsed, 1, 0));
    EXPECT_FALSE(OperandOf(parsed, 1, 0)->hasTags);  // no tags in "x = 1"
    for (size_t tag = 2; tag < std::size(expected); ++tag) {
        for (size_t slot = 0; slot < 2; ++slot) {
            const char* wanted = expected[tag].operands[slot];
            const std::optional<ParsedText::Operand> operand = OperandOf(parsed, tag, slot);
            if (wanted == nullptr) {
                EXPECT_FALSE(operand) << tag << ' ' << slot;
                continue;
            }
            ASSERT_TRUE(operand) << tag << ' ' << slot;
            EXPECT_EQ(operand->text, wanted) << tag << ' ' << slot;
            EXPECT_EQ(operand->hasTags, operand->text.find('@') != std::string_view::npos);
            EXPECT_EQ(operand->plainRead.column, operand->hasTags ? 3u : 0u) << tag << ' ' << slot;
            EXPECT_EQ(operand->form, nullptr) << tag << ' ' << slot;
        }
    }
    const std::string unplain =
        "<@IFEMPTY \"<@COL 3 FORMAT=x>\">a</@IFEMPTY><@IFEMPTY \"<@COL 3 FORMAT=x>\">b</@IFEMPTY>";
    const ParsedText twice(unplain.data(), static_cast<uint32_t>(unplain.size()));
    // The tags: @IFEMPTY, its @COL, /@IFEMPTY, and the same again.
    ASSERT_TRUE(OperandOf(twice, 0, 0));
    ASSERT_TRUE(OperandOf(twice, 3, 0));
    ASSERT_NE(OperandOf(twice, 0, 0)->form, nullptr);
    EXPECT_EQ(*OperandOf(twice, 0, 0)->form, *OperandOf(twice, 3, 0)->form);
    EXPECT_EQ((*OperandOf(twice, 0, 0)->form)->Tags().TagCount(), 1u);
}

// An operand keeps its plain read's place in 16 bits: a read that ends further into its operand is read
// through the operand's form instead, and the page expands the same either way.
TEST_F(ParsedOnce, AReadFarIntoItsOperandIsReadThroughTheOperandsForm) {
    EXPECT_EQ(state->AssignVariable(request.get(), CText("v"), CText("user"), CText("7"), nullptr), 0);
    const std::string read = "<@VAR v>";
    for (const size_t readEnd : {size_t{65535}, size_t{65536}}) {
        const std::string padding(readEnd - read.size(), 'x');
        const std::string text =
            "<@IFEQUAL \"" + padding + read + "\" \"" + padding + "7\">same<@ELSE>other</@IFEQUAL>";
        const ParsedText parsed(text.data(), static_cast<uint32_t>(text.size()));
        const std::optional<ParsedText::Operand> operand = OperandOf(parsed, 0, 0);
        ASSERT_TRUE(operand) << readEnd;
        const bool kept = readEnd <= UINT16_MAX;
        EXPECT_EQ(operand->plainRead.IsPlain(), kept) << readEnd;
        EXPECT_EQ(operand->plainRead.tagTo, kept ? readEnd : 0) << readEnd;
        EXPECT_EQ(operand->form != nullptr, !kept) << readEnd;
        EXPECT_EQ(Expand(text), "same") << readEnd;
    }
}

// A condition that compares two arithmetic expressions on numbers and plain reads is kept as the steps of
// both sides and the comparison, with its reads, and no operand; any other condition keeps what it kept.
TEST_F(ParsedOnce, KeepsArithmeticConditionsAsStepsWithoutOperands) {
    const struct {
        const char* condition;
        int reads;  // -1: no arithmetic condition
    } cases[] = {
        {"<@VAR a> * 2 > 7", 1},
        {"(<@COL 2> + <@VAR b>) / 2 <= -<@VAR a> % 3", 3},
        {"1 + 1 = 2", 0},
        {"<@VAR a> > 7", -1},  // one comparison of plain operands, kept as that
        {"<@VAR a> * 2", -1},
        {"<@VAR a> * 2 > 1 > 0", -1},
        {"<@VAR a> * 2 > 7 and 1", -1},
        {"<@VAR a FORMAT=x> * 2 > 7", -1},
        {"x<@VAR a> * 2 > 7", -1},
        {"<@VAR a> * 2 > 'b'", -1},
        {"<@VAR \"<@VAR n>\"> * 2 > 7", -1},
    };
    for (const auto& [condition, reads] : cases) {
        SCOPED_TRACE(condition);
        const std::string text = "<@IF \"" + std::string(condition) + "\">a<@ELSE>b</@IF>";
        const ParsedText parsed(text.data(), static_cast<uint32_t>(text.size()));
        CText source(text.c_str());
        CTagIterator tag(source);
        tag.ReadParsedForm(&parsed.Tags());
        ASSERT_TRUE(tag.Next());
        const ParsedCalculations* conditions = nullptr;
        const ParsedCalculations::Calculation* kept = parsed.ArithmeticConditionOf(tag, conditions);
        if (reads < 0) {
            EXPECT_EQ(kept, nullptr);
            continue;
        }
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->readCount, reads);
        EXPECT_FALSE(OperandOf(parsed, 0, 0));
        const TCalcEvaluator::ArithmeticStep::Kind last =
            conditions->steps[kept->firstStep + kept->stepCount - 1].kind;
        EXPECT_GE(last, TCalcEvaluator::ArithmeticStep::kEqual);
    }
}

// Paragraph i of a page of 256 KB, as the pages a server builds from its data: no two alike.
using Paragraph = std::string (*)(const std::string& n, const std::string& a, const std::string& b);

std::string PageOf(Paragraph paragraph) {
    std::string page;
    for (int i = 1; page.size() < (256u << 10); ++i)
        page += paragraph(std::to_string(i), "level" + std::to_string(i % 5),
                          "level" + std::to_string((i + 2) % 5));
    return page;
}

// Pages of conditions, of many tags and conditions, of plain tags and of calculations: each page's form is
// kept by a cache whose bound is under three times the page (the form counts the page's own bytes once), and
// found again without a parse.
TEST_F(ParsedOnce, APageIsKeptWithinAFewTimesItsBytes) {
    const struct {
        Paragraph paragraph;
        double timesThePage;
    } cases[] = {
        {[](const std::string& n, const std::string& a, const std::string&) {
             return "<p>Paragraph " + n + ": <@VAR " + a + "> for <@VAR name>.\n<@IF \"<@VAR " + a + "> > " +
                    n + "\">More than " + n + ".<@ELSE>At most " + n + ".</@IF></p>\n";
         },
         2.9},
        {[](const std::string& n, const std::string& a, const std::string& b) {
             return "<p>Paragraph " + n + ": <@VAR " + a + "> and <@VAR " + b +
                    "> for <@VAR name>, <@VAR count> items, @@name.\n<@IF \"<@VAR " + a + "> > " + n +
                    "\">More than " + n + ".<@ELSE>At most " + n + ".</@IF> <@IFEQUAL \"<@VAR " + b +
                    ">\" 5000>Five thousand.<@ELSE>Not five thousand at " + n + ".</@IFEQUAL></p>\n";
         },
         3.0},
        {[](const std::string& n, const std::string& a, const std::string&) {
             return "<p>Paragraph " + n + ": <@VAR " + a +
                    "> and <@VAR name ENCODING=URL> for <@VAR count>, @@name, <@COL 2>.</p>\n";
         },
         2.5},
        // Calculations and arithmetic conditions, reads in the tags' words.
        {[](const std::string& n, const std::string& a, const std::string& b) {
             return "<p>Item " + n + ": <@CALC \"<@VAR " + a + "> * 2 + " + n + "\"> <@IF \"<@VAR " + a +
                    "> * 2 > " + n + "\">above<@ELSE>below</@IF>, <@IF \"<@VAR " + b + "> - " + n +
                    " >= 3 * " + n + "\">far<@ELSE>near</@IF>; <@CALC \"<@VAR " + b + "> - " + n +
                    " * 3\"></p>\n";
         },
         2.9},
    };
    for (const auto& [paragraph, timesThePage] : cases) {
        const std::string page = PageOf(paragraph);
        ParsedTextCache cache(static_cast<size_t>(timesThePage * static_cast<double>(page.size())));
        const std::shared_ptr<const ParsedText> first = FindIn(cache, page);
        EXPECT_EQ(cache.KeptForms(), 1u)
            << page.substr(0, 200) << "\nform/page "
            << static_cast<double>(first->MemoryBytes()) / static_cast<double>(page.size());
        const uint64_t parses = ParsedText::ParseCount();
        EXPECT_EQ(FindIn(cache, page), first);
        EXPECT_EQ(ParsedText::ParseCount(), parses);
    }
}

// A row block's body and the conditions in it are parsed once for all rows, and the next request parses
// nothing again: the cache holds as many forms after 40 rows as after 4, the same page in another request
// parses nothing, and a page of ten times the rows parses no more than the page of 40 did (its own text).
TEST_F(ParsedOnce, RowBodiesAndConditionsAreParsedOnceForAllRowsAndRequests) {
    const auto page = [](int rows) {
        return "<@FOR STOP=" + std::to_string(rows) +
               "><@IF \"<@VAR x> > 2\">b<@ELSE>s</@IF><@IFEQUAL \"<@VAR x>\" 3>3</@IFEQUAL>,</@FOR>";
    };
    ParsedTextCache& cache = state->ParsedTexts();
    EXPECT_EQ(Expand(page(4)), "s,s,s,s,");
    const size_t afterFour = cache.KeptForms();
    uint64_t parsesBefore = ParsedText::ParseCount();
    const std::string forty = Expand(page(40));
    const uint64_t fortyParses = ParsedText::ParseCount() - parsesBefore;
    EXPECT_EQ(forty.size(), 40u * 2);
    EXPECT_EQ(cache.KeptForms(), afterFour + 1);  // the page of 40 rows itself
    request = NewRequest();
    const std::shared_ptr<const ParsedText> kept = FindIn(cache, page(40));
    parsesBefore = ParsedText::ParseCount();
    EXPECT_EQ(Expand(page(40)), forty);
    EXPECT_EQ(ParsedText::ParseCount(), parsesBefore);
    EXPECT_EQ(cache.KeptForms(), afterFour + 1);
    EXPECT_EQ(FindIn(cache, page(40)), kept);
    parsesBefore = ParsedText::ParseCount();
    EXPECT_EQ(Expand(page(400)).size(), 400u * 2);
    EXPECT_EQ(ParsedText::ParseCount() - parsesBefore, fortyParses);
}

}  // namespace
