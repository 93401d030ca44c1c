#include <gtest/gtest.h>

#include <QThread>
#include <map>

#include "EditorTestSupport.h"

namespace {

struct ClassifiedText {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> classes;
};

const ClassifiedText kCases[] = {
    {"attribute name, then value", {"<B CLASS=x>"}, {"kk.nnnnnnvk"}},
    {"a word followed by a blank is a value", {"<TABLE BORDER WIDTH=5>"}, {"kkkkkk.vvvvvv.nnnnnnvk"}},
    {"a TAB is a blank", {"<B\tCLASS=x>"}, {"kk.nnnnnnvk"}},
    {"a closing tag", {"</TD>"}, {"kkkkk"}},
    {"a name missing from the keyword list", {"<XYZ a=1>"}, {"........."}},
    {"each byte of a multi-byte character", {"<B TITLE=\"\xC3\xA9\">"}, {"kk.nnnnnnvvvvk"}},
    {"a tag whose > is missing keeps only its name", {"<B CLASS=x"}, {".k.nnnnnnv"}},
    {"a tag continued on the next line", {"<B", "CLASS=x>"}, {"kk", "nnnnnnvk"}},
    {"a quoted value over a line end",
     {"<B TITLE=\"one", "two\" CLASS=x>"},
     {"kk.nnnnnnvvvv", "vvvv.nnnnnnvk"}},
    {"<!--> is a whole comment", {"<!-->x"}, {"ccccc."}},
    {"a comment left open over a line end", {"a <!-- b", "c --> <B>"}, {"..cccccc", "ccccc.kkk"}},
    {"no tag state survives an open comment", {"<B", "x <!-- y", "z --> w>"}, {"kk", "..cccccc", "ccccc..."}},
    {"a meta comment", {"<@COMMENT>x</@COMMENT>y"}, {"cccccccccccccccccccccc."}},
    // A meta comment ends where the server ends its block: at the first closing tag, quoted or not, after
    // the closing tags of the comment blocks nested in it.
    {"a meta comment's end inside quotes",
     {"<@COMMENT>an old header \"</@COMMENT>\" kept</@COMMENT>", "<B>"},
     {std::string(36, 'c') + std::string(17, '.'), "kkk"}},
    {"nested meta comments",
     {"<@COMMENT>a<@COMMENT x>b", "</@COMMENT>c</@comment >d", "<B>"},
     {std::string(24, 'c'), std::string(24, 'c') + ".", "kkk"}},
    {"a longer tag name neither opens nor closes",
     {"<@COMMENT><@COMMENTS></@COMMENTARY></@COMMENT>x"},
     {std::string(46, 'c') + "."}},
    {"a quoted > does not end a <@! comment", {"<@! a \">\" b>x"}, {"cccccccccccc."}},
    {"a <@! comment open over a line end", {"<@! \"x", "y> z"}, {"cccccc", "cc.."}},
    {"a meta tag", {"<@VAR NAME=\"x\">"}, {"mmmmm.nnnnnvvvm"}},
    {"the comment tag is never a meta tag", {"</@COMMENT>"}, {"..........."}},
    {"a meta tag inside an HTML attribute value", {"<A HREF=\"<@ARG x>\">"}, {"kk.nnnnnvmmmmm.vmvk"}},
    {"@@ names inside a value", {"<A HREF=\"@@x_1\">"}, {"kk.nnnnnvaaaaavk"}},
    {"@@ names take subscripts and =", {"@@a[1 2]=b c", "x @@ y @@"}, {"aaaaaaaaaa..", "........."}},
};

class SyntaxClassifierTest : public testing::Test {
  protected:
    SyntaxClassifierTest() { classifier_.SetKeywords(TestKeywords()); }
    CSyntaxClassifier classifier_;
};

TEST_F(SyntaxClassifierTest, ClassifiesEachByteOfEachLine) {
    for (const ClassifiedText& c : kCases) {
        std::string text;
        for (const std::string& line : c.lines) text += line + "\n";
        text.pop_back();
        EXPECT_EQ(ClassifyText(classifier_, StringLines(text)), c.classes) << c.what;
    }
}

TEST_F(SyntaxClassifierTest, WithoutKeywordsOnlyMetaTagsCommentsAndVariablesAreColoured) {
    classifier_.SetKeywords({});
    EXPECT_EQ(ClassifyText(classifier_, StringLines("<B X=1><@VAR x><!--c-->@@v")),
              std::vector<std::string>{".......mmmmm.vmccccccccaaa"});
}

TEST_F(SyntaxClassifierTest, DisabledColouringClassifiesNothing) {
    classifier_.SetEnabled(false);
    std::vector<uint8_t> classes;
    classifier_.ClassifyLine(StringLines("<B>"), 0, classes);
    EXPECT_TRUE(classes.empty());
}

TEST_F(SyntaxClassifierTest, UnlimitedNamesAndNesting) {
    // A name of 300 letters is still a keyword; 150 nested meta tags keep their levels apart.
    const std::string longName(300, 'Q');
    classifier_.SetKeywords({longName});
    EXPECT_EQ(ClassifyText(classifier_, StringLines("<" + longName + ">")),
              std::vector<std::string>{std::string(302, 'k')});
    std::string nested;
    for (int i = 0; i < 150; ++i) nested += "<@VAR a=";
    nested += "x";
    for (int i = 0; i < 150; ++i) nested += ">";
    const std::vector<std::string> classes = ClassifyText(classifier_, StringLines(nested));
    EXPECT_EQ(classes[0].substr(0, 5), "mmmmm");
    EXPECT_EQ(classes[0].back(), 'm');
    EXPECT_EQ(classifier_.Carry().metaNesting.Level(), 0);
}

// Remembers every look-ahead result it is given.
class CompleteCache : public LookAheadCache {
  public:
    const LookAheadResult* Find(int32_t line, const LookAheadKey& key) const override {
        const auto found = entries_.find(line);
        if (found == entries_.end()) return nullptr;
        for (const auto& [stored, result] : found->second)
            if (stored == key) return &result;
        return nullptr;
    }
    void Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) override {
        for (auto& [stored, kept] : entries_[line])
            if (stored == key) {
                kept = result;
                return;
            }
        entries_[line].emplace_back(key, result);
    }

  private:
    std::map<int32_t, std::vector<std::pair<LookAheadKey, LookAheadResult>>> entries_;
};

std::string Repeated(std::string_view line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Look-aheads that stay open over many lines, some of them closed late by ">" that only the shallower
// ones reach: taking remembered results colours every byte as reading each look-ahead to its end does.
TEST_F(SyntaxClassifierTest, RememberedLookAheadsColourAsReadingEachToItsEnd) {
    const std::string texts[] = {
        Repeated("<@VAR \"a\n", 12),
        Repeated("<@VAR \"a\n", 12) + ">>>>>>",
        Repeated("<@VAR \"a\n", 12) + "\">>>>>\n" + Repeated("<@VAR \"a\n", 4),
        Repeated("<@VAR a\n", 10) + ">>>>>",
        // Runs entering lines in and outside quotes meet in one state after "=x\"", so the deeper ones end on
        // what the shallower ones remembered there.
        Repeated("<@VAR \"a\n", 8) + "=x\"\n>>>\n" + Repeated("<@VAR \"a\n", 3),
        // The depth falls in the middle of the text, then rises again.
        Repeated("<@VAR x\n", 6) + ">>>\n" + Repeated("<@IF y\n", 6) + ">\n" + Repeated("<@VAR z\n", 3),
        Repeated("<@VAR a='x\n<@ARG \"y\n", 5) + "'\">>\n\">>'>>>\n",
        Repeated("<@VAR a=<@ARG b\n", 5) + ">\n" + Repeated("<@VAR c\n", 3) + ">>>>",
        Repeated("<TD x=\"\n", 8) + "\">\n" + Repeated("<B y\n", 4) + "<TD>",
        Repeated("<TD <@VAR \"a\n", 8) + "\">\n>\n" + Repeated("<@VAR <B \n", 4) + ">>",
    };
    for (const std::string& text : texts) {
        const StringLines lines(text);
        const std::vector<std::string> uncached = ClassifyText(classifier_, lines);
        CompleteCache cache;
        classifier_.SetLookAheadCache(&cache);
        EXPECT_EQ(ClassifyText(classifier_, lines), uncached) << text;
        // Again, with every result remembered by the first pass.
        EXPECT_EQ(ClassifyText(classifier_, lines), uncached) << text;
        classifier_.SetLookAheadCache(nullptr);
    }
}

// Every line opens a tag and a quote inside the tag of the line before: the nesting deepens with each line,
// and letting go of it takes no call per level (on a thread with a small stack).
TEST_F(SyntaxClassifierTest, NestingThatDeepensWithEveryLine) {
    constexpr int kLines = 8000;
    std::vector<std::string> classes;
    int32_t level = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        CSyntaxClassifier classifier;
        CompleteCache cache;
        classifier.SetLookAheadCache(&cache);
        classes = ClassifyText(classifier, StringLines(Repeated("<@VAR \"a\n", kLines)));
        level = classifier.Carry().metaNesting.Level();
    }));
    thread->setStackSize(128 * 1024);
    thread->start();
    thread->wait();
    ASSERT_EQ(classes.size(), size_t(kLines + 1));
    EXPECT_EQ(classes[1], ".mmmm.vv");
    EXPECT_EQ(classes[kLines - 1], classes[1]);
    EXPECT_EQ(level, kLines);
}

// Carried states share their levels, yet each copy keeps its own.
TEST(MetaNesting, CopiesKeepTheirOwnLevels) {
    MetaNesting nesting;
    nesting.Open();
    nesting.SetQuotes(2);
    nesting.Open();
    const MetaNesting copy = nesting;
    nesting.SetQuotes(1);
    EXPECT_EQ(copy.Quotes(), 0);
    nesting.Close();
    nesting.SetQuotes(0);
    EXPECT_FALSE(nesting.AnyQuotesOpen());
    EXPECT_EQ(copy.Level(), 2);
    EXPECT_TRUE(copy.AnyQuotesOpen());
    EXPECT_NE(nesting, copy);

    MetaNesting rebuilt;
    rebuilt.Open();
    rebuilt.SetQuotes(2);
    rebuilt.Open();
    EXPECT_EQ(rebuilt, copy);
    EXPECT_EQ(rebuilt.Hash(), copy.Hash());
    rebuilt.CloseAll();
    EXPECT_EQ(rebuilt, MetaNesting());
}

TEST(FindOpeningTag, FindsTheLessThanOutsideQuotes) {
    const struct {
        const char* text;
        uint8_t colourClass;
        int32_t line, column;  // of the ">"
        bool found;
        int32_t foundLine, foundColumn;
    } cases[] = {
        {"<TD a=\"<\">", kHtmlKeyword, 0, 9, true, 0, 0},
        {"x<B\nCLASS='<'>", kHtmlKeyword, 1, 9, true, 0, 1},
        {"<@VAR a=<b>>", kMetaTagKeyword, 0, 11, true, 0, 0},
        {"<@IF x></@IF>", kMetaTagKeyword, 0, 12, true, 0, 7},
        {"a \"<\" b>", kHtmlKeyword, 0, 7, false, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t line = c.line, column = c.column;
        ASSERT_EQ(FindOpeningTag(StringLines(c.text), c.colourClass, &line, &column), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(std::make_pair(line, column), std::make_pair(c.foundLine, c.foundColumn)) << c.text;
        }
    }
}

}  // namespace
