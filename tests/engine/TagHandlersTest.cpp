// Tag behaviour a case file cannot show: SQL-encoded expansion, host reads, the temporary folder and the
// log at level 1.

#include <sys/stat.h>

#include "EngineTestHost.h"

namespace {

using TagHandlers = EngineTest;

// The quote inside the argument's value is doubled, while the quotes written by <@SQ> delimit the
// SQL literal and must stay single, or the literal x would be broken.
TEST_F(TagHandlers, SingleQuoteStaysOneQuoteInSqlEncodedText) {
    request->AddSearchArgument("q", "O'Hara");
    CText sql("name = '<@ARG q>' or name = <@SQ>x<@SQ>");
    request->ExpandMetaTags(sql, -1, 0, 0, 1, 1);
    EXPECT_EQ(Str(sql), "name = 'O''Hara' or name = 'x'");
}

// Each tag stands between two literal quotes, which belong to the surrounding text and come
// through unchanged. An encoding that already rewrites the value's quote, as &#39;, %27 or \x27,
// leaves nothing to double; the others give O''Hara.
TEST_F(TagHandlers, InSqlTextQuotesAreDoubledWhateverTheEncoding) {
    request->AddSearchArgument("q", "O'Hara");
    // The value of t holds a tag itself. METAHTML expands it first, giving O'Hara's, and then both
    // quotes are doubled.
    request->AddSearchArgument("t", "<@ARG q>'s");
    struct Case {
        const char* tag;
        const char* sql;
    } cases[] = {
        {"<@ARG q>", "'O''Hara'"},
        {"<@ARG q ENCODING=SQL>", "'O''Hara'"},
        {"<@ARG q ENCODING=HTML>", "'O&#39;Hara'"},
        {"<@ARG q ENCODING=MULTILINE>", "'O&#39;Hara'"},
        {"<@ARG q ENCODING=MULTILINEHTML>", "'O''Hara'"},
        {"<@ARG q ENCODING=URL>", "'O%27Hara'"},
        {"<@ARG q ENCODING=JAVASCRIPT>", "'O\\x27Hara'"},
        {"<@ARG q ENCODING=NONE>", "'O''Hara'"},
        {"<@ARG t ENCODING=METAHTML>", "'O''Hara''s'"},
        {"<@ARG q ENCODING=NOSUCH>", "'O''Hara'"},
    };
    for (const Case& quoted : cases) {
        CText sql(("'" + std::string(quoted.tag) + "'").c_str());
        request->ExpandMetaTags(sql, -1, 0, 0, 1, 1);
        EXPECT_EQ(Str(sql), quoted.sql) << quoted.tag;
    }
}

TEST_F(TagHandlers, IncludePathsWithNulAreMissingFilesAndTheStripTextIsRemoved) {
    request->hostFiles["inc/a.inc"] = "A<@ARG uid>";
    request->includeStripText = "/strip";
    CText out;
    EXPECT_EQ(request->IncludeFile(CText("/strip/inc/a.inc"), out), 0);
    EXPECT_EQ(Str(out), "A<@ARG uid>");
    CText withNul;
    // The explicit length of 11 covers the nine path characters, the NUL and the x. Without it the
    // text would end at the NUL and name the file that exists.
    withNul.Assign("inc/a.inc\0x", 11);
    EXPECT_EQ(request->IncludeFile(withNul, out), -2);
    request->hostFiles.clear();
    EXPECT_EQ(request->IncludeFile(withNul, out), -2);
    // The count is still 1 from the first call, so neither path with a NUL led to a read.
    EXPECT_EQ(request->includeReads, 1);
}

TEST_F(TagHandlers, TemporaryFileNamesAreWholePathsInTheTemporaryFolderAndNotCreated) {
    setenv("TMPDIR", folder.c_str(), 1);
    const std::string first = Expand("<@TMPFILENAME>");
    const std::string second = Expand("<@TMPFILENAME>");
    unsetenv("TMPDIR");
    EXPECT_EQ(first.rfind(folder.string() + "/", 0), 0u) << first;
    EXPECT_GT(first.size(), 16u);
    EXPECT_NE(first, second);
    // lstat does not follow links, so even a dangling link under that name would count as a
    // created file.
    struct stat status {};
    EXPECT_NE(lstat(first.c_str(), &status), 0);
}

TEST_F(TagHandlers, WarningsAreWrittenAtLevelOneAndNotAtLevelZero) {
    SetSystem("logToResults", "true");
    // Logging to the results is already on here, so the empty output comes from the level alone.
    Expand("<@FORMAT abc FORMAT=bogus:1>");
    EXPECT_EQ(Str(request->GetDebugOutput()), "");
    state->SetLoggingLevel(1);
    EXPECT_EQ(Expand("<@FORMAT abc FORMAT=bogus:1>"), "abc");
    // The quotes appear as &quot; because the logged text is encoded as HTML.
    EXPECT_NE(Str(request->GetDebugOutput()).find("FORMAT: FORMAT=&quot;bogus:1&quot; unrecognized, text not formatted"),
              std::string::npos)
        << Str(request->GetDebugOutput());
}

TEST_F(TagHandlers, LoopsCallTheHostAfterEachPass) {
    // STOP is inclusive, so 1 to 4 makes four passes, and the host is called after the last one
    // too.
    EXPECT_EQ(Expand("<@FOR START=1 STOP=4><@CURROW></@FOR>"), "1234");
    EXPECT_EQ(request->loopPasses, 4);
}

}  // namespace
