/*
 * Checks the conversion of pages with older meta tags and .qry references into the current form.
 * ParseOldTag splits one tag into its name, two arguments and its length; CV3TagsConverter
 * rewrites a whole text in place, working into nested tags and resolving column numbers against an
 * optional column list. A tag it cannot resolve does not make Convert fail: it still returns 0 and
 * puts a message in the queue if there is one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/convert/MetaTagConverter.h"
#include "model/convert/OldTagScanner.h"
#include "model/specs/SearchSpecification.h"

namespace {

std::string Str(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetText());
}

std::string Converted(const char* input, const CSearchColumnArray* columns = nullptr,
                      MessageQueue* queue = nullptr) {
    CV3TagsConverter converter(queue);
    converter.SetColumnList(columns);
    CText text(input);
    EXPECT_EQ(converter.Convert(text), 0);
    return Str(text);
}

// The first column has no alias and is therefore referred to as items.price. The alias of the
// second replaces COUNT(id); its outer quotes are dropped and the inner one becomes an SQ tag.
CSearchColumnArray TwoColumns() {
    CSearchColumnArray columns;
    SelectColumnRecord first{};
    std::strcpy(first.column, "price");
    std::strcpy(first.table, "items");
    SelectColumnRecord second{};
    std::strcpy(second.column, "COUNT(id)");
    std::strcpy(second.alias, "'it's'");
    columns.Add(first);
    columns.Add(second);
    return columns;
}

TEST(ParseOldTag, SplitsWordsQuotesAndNestedTags) {
    struct Case {
        const char* text;
        int32_t words;
        const char* name;
        const char* argument1;
        const char* argument2;
        int32_t length;
    };
    // The word count includes the name, and the second argument takes the rest of the tag, so x a
    // b c gives x and a b c. A closing bracket inside quotes or a nested tag does not end the
    // outer one. The length includes both brackets, 14 for the first row, and for an unclosed tag
    // runs to the end of the text.
    const Case cases[] = {
        {"<@VAR 'it''s'> rest", 2, "@VAR", "'it's'", "", 14},
        {"<@ASSIGN x a b c>", 3, "@ASSIGN", "x", "a b c", 17},
        {"<@VAR <@COL 1>>", 2, "@VAR", "<@COL 1>", "", 15},
        {"<@IF \"a > b\" x>", 3, "@IF", "\"a > b\"", "x", 15},
        {"<@TRIM  \t x", 2, "@TRIM", "x", "", 11},
        {"no tag", 0, "", "", "", 0},
    };
    for (const Case& c : cases) {
        CText name, argument1, argument2;
        // Starting at -1 shows that the parser itself writes 0 when there is no tag.
        int32_t length = -1;
        EXPECT_EQ(ParseOldTag(c.text, name, argument1, argument2, length), c.words) << c.text;
        EXPECT_EQ(Str(name), c.name) << c.text;
        EXPECT_EQ(Str(argument1), c.argument1) << c.text;
        EXPECT_EQ(Str(argument2), c.argument2) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST(ParseOldTag, KeepsLongWordsWhole) {
    const std::string value(300, 'v');
    const std::string tag = "<@VAR " + value + ">";
    CText name, argument1, argument2;
    int32_t length = 0;
    EXPECT_EQ(ParseOldTag(tag.c_str(), name, argument1, argument2, length), 2);
    EXPECT_EQ(Str(argument1), value);
    EXPECT_EQ(length, static_cast<int32_t>(tag.size()));
}

TEST(CV3TagsConverter, RewritesOldTags) {
    // GLOBAL becomes VAR while an old VAR becomes ACTIONRESULT, so text already converted must not
    // go through again. A tag can also change altogether: assigning to doc$results turns into
    // PURGERESULTS and drops the value. In conditions, one-letter operands as in x=a are quoted,
    // with the kind of quote that does not end the argument, whereas abc=def only gets quotes
    // around the whole.
    const struct {
        const char* old;
        const char* current;
    } cases[] = {
        {"<@VAR 'it''s'>", "<@ACTIONRESULT 'it<@SQ>s'>"},
        {"<@ASCII x HTML>", "<@ASCII x ENCODING=NONE>"},
        {"<@ASCII x url>", "<@ASCII x ENCODING=url>"},
        {"<@RANDOM 1 10>", "<@RANDOM LOW=1 HIGH=10>"},
        {"<@GLOBAL doc$results>", "<@RESULTS>"},
        {"<@GLOBAL doc$globalLife HTML>", "<@VAR local$variableTimeout ENCODING=NONE>"},
        {"<@ASSIGN DOC$RESULTS x>", "<@PURGERESULTS>"},
        {"<@ASSIGN doc$globalKey 5>", "<@ASSIGN local$userKey 5>"},
        {"<@ASSIGN plain 5>", "<@ASSIGN plain 5>"},
        {"<@ASSIGN plain 'a\"b'>", "<@ASSIGN plain 'a<@DQ>b'>"},
        {"<@IF x=a>", "<@IF \"'x' = 'a'\">"},
        {"<@IF abc=def>", "<@IF \"abc=def\">"},
        {"<@IF '<@ARG a>=b'>", "<@IF '<@ARG a> = \"b\"'>"},
        {"<@IFEQUAL 'abc'* 'x'>", "<@IFEQUAL 'abc*' 'x'>"},
        {"<@IFEQUAL 'abc' 'x'>", "<@IFEQUAL 'abc' 'x'>"},
        {"<@ENDIF>", "</@IF>"},
        {"</@IFEQUAL>", "</@IF>"},
        {"<@HITS 5>x</@HITS>", "<@ROWS 5>x</@ROWS>"},
        {"<@CURRENTDATE %d HTML>", "<@CURRENTDATE FORMAT=%d ENCODING=NONE>"},
        {"<@DSTIME t %H>", "<@DSTIME t INFORMAT=%H>"},
        {"<@QUERYDOC>/<@QUERYPATH>", "<@APPFILE>/<@APPFILEPATH>"},
        {"<@CALC 1+2 3>", "<@CALC 1+2 PRECISION=3>"},
        {"<@CGIPARAM c 1>", "<@CGIPARAM c COOKIE=1>"},
        {"<@COL 1>", "<@COL 1>"},
        {"<@VAR <@COL 1>>", "<@ACTIONRESULT <@COL 1>>"},
        {"<@UNKNOWN 'a'b'>", "<@UNKNOWN 'a<@SQ>b'>"},
        {"a <@CURRENTTIME> b", "a <@CURRENTTIME> b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Converted(c.old), c.current) << c.old;
}

TEST(CV3TagsConverter, ResolvesColumnReferencesAgainstTheSelectedColumns) {
    const CSearchColumnArray columns = TwoColumns();
    // Column numbers count from 1, so with two columns 0 and 3 are refused just like a name: the
    // tag stays as it was and message -501 is queued.
    const struct {
        const char* old;
        const char* current;
        int32_t messages;
    } cases[] = {
        {"<@COL 1 HTML>", "<@COLUMN \"items.price\" ENCODING=NONE>", 0},
        {"<@COL 2>", "<@COLUMN \"it<@SQ>s\">", 0},
        {"<@VAR <@COL 1>>", "<@ACTIONRESULT <@COLUMN \"items.price\">>", 0},
        {"<@COL 0>", "<@COL 0>", 1},
        {"<@COL 3>", "<@COL 3>", 1},
        {"<@COL name>", "<@COL name>", 1},
    };
    for (const auto& c : cases) {
        MessageQueue queue;
        EXPECT_EQ(Converted(c.old, &columns, &queue), c.current) << c.old;
        ASSERT_EQ(queue.GetCount(), c.messages) << c.old;
        if (c.messages > 0) {
            EXPECT_EQ(queue.GetAt(0)->number, -501);
        }
    }
}

TEST(CV3TagsConverter, ReportsAssignmentsToSystemVariables) {
    MessageQueue queue;
    // The assignment is converted all the same, sys to system and globalKey to userKey; the
    // message comes in addition and names the variable as it was written.
    EXPECT_EQ(Converted("<@ASSIGN sys$globalKey 1>", nullptr, &queue), "<@ASSIGN system$userKey 1>");
    ASSERT_EQ(queue.GetCount(), 1);
    const MessageObject* message = queue.GetAt(0);
    EXPECT_EQ(message->kind, 1);
    EXPECT_EQ(message->number, -500);
    EXPECT_EQ(Str(message->text).rfind("Assignment to system variable sys$globalKey encountered", 0), 0u);
}

TEST(CV3TagsConverter, RewritesQueryFileReferences) {
    // A reference needs a name before the dot and a character after it that ends it, so .qry at
    // the very end of the text is kept, as is file.qryx. A carriage return ends a reference but a
    // line feed does not. The name keeps its case, while the extension is written in lower case.
    const struct {
        const char* old;
        const char* current;
    } cases[] = {
        {"see list.qry, now", "see list.vaf, now"},
        {"LIST.QRY!", "LIST.vaf!"},
        {"<a href=\"x.qry?a=1\">", "<a href=\"x.vaf?a=1\">"},
        {"at the end list.qry", "at the end list.qry"},
        {"alone .qry!", "alone .qry!"},
        {"quoted \".qry\"", "quoted \".qry\""},
        {"no dot listqry!", "no dot listqry!"},
        {"file.qryx", "file.qryx"},
        {"a.qry.qry.", "a.vaf.qry."},  // the character after a reference belongs to it
        {"a.qry.b.Qry;(c.qry)", "a.vaf.b.vaf;(c.vaf)"},
        {"x.qry\ny.qry\r", "x.qry\ny.vaf\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(Converted(c.old), c.current) << c.old;
}

TEST(CV3TagsConverter, ConvertsAPreviousVersionPage) {
    const char* page =
        "<HTML><BODY>\r"
        "<@HITS 10><TR><TD><@COL 1 HTML></TD><TD><@VAR 'it''s'></TD></TR></@HITS>\r"
        "<@IF x=a>yes<@ENDIF>\r"
        "<A HREF=\"<@QUERYPATH>/next.qry?p=<@GLOBAL doc$globalKey>\">next</A>\r"
        "</BODY></HTML>\r";
    const CSearchColumnArray columns = TwoColumns();
    EXPECT_EQ(Converted(page, &columns),
              "<HTML><BODY>\r"
              "<@ROWS 10><TR><TD><@COLUMN \"items.price\" ENCODING=NONE></TD>"
              "<TD><@ACTIONRESULT 'it<@SQ>s'></TD></TR></@ROWS>\r"
              "<@IF \"'x' = 'a'\">yes</@IF>\r"
              "<A HREF=\"<@APPFILEPATH>/next.vaf?p=<@VAR local$userKey>\">next</A>\r"
              "</BODY></HTML>\r");
}

TEST(CV3TagsConverter, ConvertsTagsNestedInAnUnconvertedTagOnce) {
    const CSearchColumnArray columns = TwoColumns();
    // An unconverted tag is copied as it stands, spacing included, while the tags inside it are
    // converted one time: COL 0 lies two levels deep yet gives one message, not one for each
    // level. In the last row the innermost tag gets the closing bracket it lacked, because it is
    // written anew; the unclosed ones around it do not.
    const struct {
        const char* old;
        const char* current;
        int32_t messages;
    } cases[] = {
        {"<@NOSUCH <@QUERYDOC> <@HITS 2>x</@HITS>>", "<@NOSUCH <@APPFILE> <@ROWS 2>x</@ROWS>>", 0},
        {"<@NOSUCH<@QUERYPATH>  a>", "<@NOSUCH<@APPFILEPATH>  a>", 0},
        {"<@NOSUCH <@NOSUCH <@COL 0>>> <@COL 1>", "<@NOSUCH <@NOSUCH <@COL 0>>> <@COLUMN \"items.price\">",
         1},
        {"<@ <@ <@QUERYDOC", "<@ <@ <@APPFILE>", 0},
    };
    for (const auto& c : cases) {
        MessageQueue queue;
        EXPECT_EQ(Converted(c.old, &columns, &queue), c.current) << c.old;
        EXPECT_EQ(queue.GetCount(), c.messages) << c.old;
    }
}

TEST(CV3TagsConverter, StopsAtTagsNestedTooDeeply) {
    // Each unclosed tag takes the rest of the text as its argument.
    std::string unclosed;
    for (int i = 0; i < 10000; ++i) unclosed += "<@ ";
    MessageQueue queue;
    EXPECT_EQ(Converted(unclosed.c_str(), nullptr, &queue), unclosed);
    ASSERT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.GetAt(0)->number, kOldTagsNestedTooDeep);

    std::string nested;
    // Eight levels beyond the limit: the outermost kMostNestedOldTags tags are converted and the
    // eight inside them stay VAR, with each closing bracket kept. One message covers the whole
    // text.
    for (int i = 0; i < kMostNestedOldTags + 8; ++i) nested += "<@VAR ";
    nested += "x" + std::string(kMostNestedOldTags + 8, '>');
    MessageQueue nestedQueue;
    const std::string converted = Converted(nested.c_str(), nullptr, &nestedQueue);
    std::string expected;
    for (int i = 0; i < kMostNestedOldTags; ++i) expected += "<@ACTIONRESULT ";
    for (int i = 0; i < 8; ++i) expected += "<@VAR ";
    EXPECT_EQ(converted, expected + "x" + std::string(kMostNestedOldTags + 8, '>'));
    EXPECT_EQ(nestedQueue.GetCount(), 1);
}

TEST(MessageObject, KeepsLongTextsWhole) {
    const std::string longText(300, 'x');
    EXPECT_EQ(Str(MessageObject(1, 2, longText.c_str(), 0, CText()).text), longText);
}

}  // namespace
