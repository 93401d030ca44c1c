/*
 * Checks the built-in strings and page templates through both ways of access: the Find functions
 * return a bool and a pointer, and the Load functions fill a CText. One parameterised test maps
 * which indexes of a group answer, and another compares sample rows with their exact text. The
 * remaining tests cover the tag name table, the templates, and misses, which must clear the output
 * and log a line if the log is on.
 */
#include "foundation/StringCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TextServicesTestSupport.h"
#include "foundation/Ascii.h"
#include "foundation/TagNames.h"
#include "foundation/Text.h"

namespace {

// The expected extent of one group, with room for one hole. For example {12903, 70, 31} stands for
// the indexes 1 to 30 and 32 to 70, 69 in total.
struct GroupShape {
    int32_t group;
    int32_t lastIndex;
    int32_t missingIndex;  // 0 when the indexes run 1..lastIndex without a gap
};

// Indexes of group that the catalogue answers, searched well beyond its end.
std::vector<int32_t> IndexesOf(int32_t group) {
    std::vector<int32_t> found;
    // Starting at -2 catches a lookup that accepts zero or negative indexes. The longest group
    // listed below ends at 173, which leaves 227 more indexes that must not answer.
    for (int32_t index = -2; index <= 400; ++index) {
        const char* text = nullptr;
        if (FindBuiltInString(group, index, &text)) found.push_back(index);
    }
    return found;
}

class CatalogueGroupTest : public testing::TestWithParam<GroupShape> {};

TEST_P(CatalogueGroupTest, HoldsIndexesFromOneWithoutStrays) {
    const GroupShape& shape = GetParam();
    std::vector<int32_t> expected;
    for (int32_t index = 1; index <= shape.lastIndex; ++index) {
        if (index != shape.missingIndex) expected.push_back(index);
    }
    // Comparing the whole lists reports a missing index and a stray one alike.
    EXPECT_EQ(IndexesOf(shape.group), expected);
}

// A row added to or removed from a group needs its last index changed here. The hole at 69 in
// group 12901 is also the miss that the log test below asks for.
INSTANTIATE_TEST_SUITE_P(
    Groups, CatalogueGroupTest,
    testing::Values(GroupShape{10001, 2, 0}, GroupShape{10002, 5, 0}, GroupShape{10003, 1, 0},
                    GroupShape{10004, 5, 0}, GroupShape{10007, 12, 0}, GroupShape{10010, 5, 0},
                    GroupShape{12800, 22, 0}, GroupShape{12900, 173, 0}, GroupShape{12901, 91, 69},
                    GroupShape{12902, 94, 0}, GroupShape{12903, 70, 31}, GroupShape{12904, 2, 0},
                    GroupShape{12905, 3, 0}, GroupShape{13000, 6, 0}, GroupShape{14000, 2, 0}));

struct CatalogueText {
    int32_t group;
    int32_t index;
    std::string text;
};

class CatalogueTextTest : public testing::TestWithParam<CatalogueText> {};

TEST_P(CatalogueTextTest, LoadsTheRowText) {
    const CatalogueText& row = GetParam();
    // The text starts filled so that a row with an empty text, such as 10004/2, proves that the
    // old content was replaced and not just left alone.
    CText text("previous");
    // Group and index are narrowed to 16 bits for this call; the largest group in the rows, 14000,
    // fits below 32767.
    LoadBuiltInString(static_cast<int16_t>(row.group), static_cast<int16_t>(row.index), text);
    EXPECT_EQ(TextBytes(text), row.text);
}

// The rows on both sides of a hole are included, 68 and 70 in group 12901 and 30 and 32 in 12903,
// so a table that closed the gap and shifted its texts would fail. Two rows may hold the same
// text, as 12902 does with NUM at 14 and 92.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueTextTest,
    testing::Values(CatalogueText{12900, 1, "FORM"}, CatalogueText{12900, 24, "@IF"},
                    CatalogueText{12900, 173, "@CRYPT"}, CatalogueText{13000, 5, "JavaScript"},
                    CatalogueText{12800, 22, "SERVER_DIRECTORY_PATH"}, CatalogueText{12902, 14, "NUM"},
                    CatalogueText{12902, 92, "NUM"}, CatalogueText{12902, 94, "SMART"},
                    CatalogueText{12901, 25, "Set-Cookie: Vessa_UserReference=<@USERREFERENCE>; path=/\r\n"},
                    CatalogueText{12901, 68, "maxActions"}, CatalogueText{12901, 70, "queryTimeout"},
                    CatalogueText{12901, 91, "monitorPassword"}, CatalogueText{12903, 30, "JAVASWITCH"},
                    CatalogueText{12903, 32, "LISTENERPORT"}, CatalogueText{12903, 70, "DSCONFIGFILE"},
                    CatalogueText{12904, 1, "@__REF"}, CatalogueText{12905, 3, "SINGLETHREADED"},
                    CatalogueText{10002, 3, "Vessa 3 Server Preferences"}, CatalogueText{10007, 1, "DAL "},
                    CatalogueText{
                        10007, 3,
                        "printctl 12,12,12,4,5,6,7,8,12,10,11,12;$datefmt = \"MM/DD/YYYY\";$timefmt = "
                        "\"HH:MM:SS\";$tsfmt = \"D T\";"},
                    CatalogueText{10004, 2, ""}, CatalogueText{10010, 5, "FMK3"},
                    CatalogueText{14000, 1, "DIVIDED BY 0: "}));

// The two DAL profiles share one use-database script.
TEST(StringCatalogue, DalProfilesShareTheUseDatabaseScript) {
    const char* harnelLink = nullptr;
    const char* dal = nullptr;
    ASSERT_TRUE(FindBuiltInString(10004, 5, &harnelLink));
    ASSERT_TRUE(FindBuiltInString(10007, 5, &dal));
    // Compares characters and not addresses, so two equal copies would pass as well.
    EXPECT_STREQ(harnelLink, dal);
    EXPECT_STREQ(
        dal,
        "errorctl 1;\nuse database \"<***>\";\nif ($sqlcode == -10107) {\n $sqlcode = 0;\n  open database "
        "\"<***>\";\n  }\nif ($sqlcode != 0)\n  error $sqlcode;\nerrorctl 0;");
}

TEST(StringCatalogue, TagNameGroupServesTheTagNameTable) {
    // A set drops duplicates, so two names that differ just in case would leave it smaller than
    // kTagNameCount.
    std::set<std::string> folded;
    for (int32_t tag = 0; tag < kTagNameCount; ++tag) {
        const char* text = nullptr;
        // Tags count from 0 and string indexes from 1, so tag 2, "@VAR", is served as index 3.
        ASSERT_TRUE(FindBuiltInString(kStringGroupTagNames, tag + 1, &text));
        ASSERT_STREQ(text, BuiltInTagNames[tag]);
        std::string name(text);
        std::transform(name.begin(), name.end(), name.begin(), AsciiToUpper);
        folded.insert(name);
    }
    // The tag dictionary files names by their upper-case form: no two may collide.
    EXPECT_EQ(folded.size(), static_cast<size_t>(kTagNameCount));
    // These pin places in the table. The position is the tag's number, so a name inserted further
    // up would shift the later ones and fail here.
    EXPECT_STREQ(BuiltInTagNames[2], "@VAR");
    EXPECT_STREQ(BuiltInTagNames[23], "@IF");
    EXPECT_STREQ(BuiltInTagNames[49], "Vessa_UserReference");
}

TEST(StringCatalogue, MissEmptiesTheTextAndLogsOneResourceLine) {
    // Has to exist before the first miss, because it collects entries from its construction on.
    LogCapture log;
    CText text("previous");
    LoadBuiltInString(12901, 69, text);
    EXPECT_TRUE(text.IsEmpty());
    // Starts non-null, so the null check below proves that a miss overwrites the pointer.
    const char* found = "x";
    // One past the end of group 12900, whose last index is 173.
    EXPECT_FALSE(FindBuiltInString(12900, 174, &found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{
                                 "RESOURCE|Failed to get string resource (resID = 12901, index = 69)",
                                 "RESOURCE|Failed to get string resource (resID = 12900, index = 174)"}));
}

TEST(StringCatalogue, MissWithTheLogOffWritesNothing) {
    std::vector<std::string> entries;
    // LogCapture would switch the log on, so the hook is set directly here. The lambda captures
    // nothing, as a plain function pointer requires, and reaches the vector through the last
    // argument.
    SetLogHook([](const char*, const char* message,
                  void* seen) { static_cast<std::vector<std::string>*>(seen)->push_back(message); },
               &entries);
    SetLogSwitch(false);
    const char* found = nullptr;
    EXPECT_FALSE(FindBuiltInString(1, 1, &found));
    // Unhooks before entries goes out of scope, since the hook holds its address.
    SetLogHook(nullptr, nullptr);
    EXPECT_TRUE(entries.empty());
}

TEST(BuiltInTemplates, DefaultHeaderAndTimeoutPage) {
    CText text;
    LoadBuiltInTemplate(kTemplateTypeHttp, kTemplateDefaultHttpHeader, text);
    // Tags such as <@CRLF> come back as written: loading a template does not expand them.
    EXPECT_EQ(TextBytes(text), "Content-Type: text/html<@CRLF><@SETCOOKIES><@USERREFERENCECOOKIE><@CRLF>");
    // Loads into the same text again, so the page has to replace the header and not follow it.
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateTimeoutPage, text);
    EXPECT_EQ(
        TextBytes(text),
        "<HTML><HEAD><TITLE>Request Timed Out</TITLE></HEAD><BODY><H3>Request Timed Out</H3>Your request "
        "could not be completed within the time allowed by the application server.</BODY></HTML>");
}

TEST(BuiltInTemplates, AppFileNoticeIsByteExact) {
    const char* found = nullptr;
    ASSERT_TRUE(FindBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, &found));
    const std::string notice(found);
    // The total size and the counts of line feeds, tabs and carriage returns catch a whitespace
    // change in the middle that the checks of the start and the end would miss.
    EXPECT_EQ(notice.size(), 696u);
    // With position 0, rfind can match at the very start and nowhere else, which makes this a test
    // of the prefix.
    EXPECT_EQ(
        notice.rfind(
            "<HTML>\n<HEAD>\n<TITLE>Error - Not a viewable document</TITLE>\n</HEAD>\n<BODY>\t\n<H2>", 0),
        0u);
    // The unclosed <!-- belongs to the expected bytes, so a tidy-up that closed or removed it
    // would fail here.
    EXPECT_TRUE(notice.ends_with("\t</UL>\n</BODY>\n</HTML>\n\t<!--\n"));
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 18);
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\t'), 9);
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\r'), 0);
}

TEST(BuiltInTemplates, ErrorPageShowsSecondNumberOnlyWhenSet) {
    const char* found = nullptr;
    ASSERT_TRUE(FindBuiltInTemplate(kTemplateTypeHtml, kTemplateErrorPage, &found));
    const std::string page(found);
    EXPECT_EQ(page.rfind("<h3>Error</h3>", 0), 0u);
    EXPECT_NE(page.find("An error occurred while processing your request:<p>"), std::string::npos);
    // The condition is checked as stored text; nothing in this test evaluates it.
    EXPECT_NE(page.find("<@ifequal <@ERROR number2> 0>"), std::string::npos);
    // The error list must come before the second number. If <@ERRORS> were missing, find would
    // return npos, the largest value, and the comparison would fail too.
    EXPECT_LT(page.find("<@ERRORS>"), page.find("Secondary Error Number:"));
}

TEST(BuiltInTemplates, MissEmptiesTheTextAndLogsTypeAndId) {
    LogCapture log;
    CText text("previous");
    LoadBuiltInTemplate(kTemplateTypeHtml, 3, text);
    EXPECT_TRUE(text.IsEmpty());
    const char* found = "x";
    EXPECT_FALSE(FindBuiltInTemplate(kTemplateTypeHttp, 0, &found));
    EXPECT_EQ(found, nullptr);
    // The template type appears in the log as a plain decimal number.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{
                                 "RESOURCE|Failed to get string resource resType = 1752460652, resID = 3",
                                 "RESOURCE|Failed to get string resource resType = 1752462448, resID = 0"}));
}

}  // namespace
