/*
 * Checks snippets from every source they are taken from: built-in resources, files on disk,
 * builder templates, preference records, and lists generated from variables and columns. The plain
 * tests work in memory and need the resources registered before they run. The fixture tests start
 * from Root() and pass that folder to the loading and writing functions, then look at the files
 * left there. Several of them call the same function twice, because what matters is how a second
 * run treats files that were edited, removed or made unusable in between.
 */
#include "ThreadWaits.h"
#include "platform/MessageBox.h"
#include "platform/QtTestEnvironment.h"
#include "platform/UserFolders.h"
#include "projects/Snippet.h"
#include "projects/SnippetSources.h"
#include "projects/resources/SnippetIds.h"
#include "shell/PreferencesFile.h"

#include <QDir>
#include <QFile>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SnippetIds;

namespace {

// A file that cannot be opened reads as empty, so comparing the result with a non-empty text also
// fails when the file is missing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncation replaces the old content whole. The result is true only if the full byte count was
// taken, and the file is closed on return, so a following read sees the new bytes.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

class SnippetSourcesTest : public IsolatedUserTest {
  protected:
    QString Root() { return SnippetRoot(); }
};

// ---- the built-in resources ----

TEST(SnippetResourcesTest, QuotedTextsStandAsGiven) {
    // The texts are raw bytes, with \xA5 as a single byte and not a UTF-8 sequence. Ids 6300 and
    // 6401 carry the same name and text, so neither can serve as a key in place of the id.
    const std::map<int32_t, std::pair<QString, QByteArray>> quoted = {
        {6000, {"Path of Parent Directory", "<@APPFILEPATH>"}},
        {6010, {"Purge Variable", "<@PURGE NAME=\"\xA5\" SCOPE=\"\">"}},
        {6020, {"If Block", "<@IF EXPR=\"\">\r\n\xA5\r\n</@IF>"}},
        {6059, {"Current Date", "<@CURRENTDATE>"}},
        {6176, {"Get Vessa Variable (Default scope)", "server.getVariable('\xA5');"}},
        {6300, {"Form Footer", "</BODY>\r\n</HTML>"}},
        {6401, {"Form Footer", "</BODY>\r\n</HTML>"}},
        {6404, {"Next_Previous Buttons", {}}},
    };
    for (const auto& [id, expected] : quoted) {
        CSnippet snippet;
        ASSERT_TRUE(snippet.LoadFromResource(id)) << id;
        EXPECT_EQ(snippet.GetName(), expected.first) << id;
        // An empty expected text means that only the name is checked, as for 6404.
        if (!expected.second.isEmpty()) {
            EXPECT_EQ(snippet.GetText(), expected.second) << id;
        }
    }
}

// Every standard snippet reads and belongs to a category that has a folder, with the category's count.
TEST(SnippetResourcesTest, StandardSnippetsFillTheirCategories) {
    // Maps each category to the number of its snippets, 227 in all.
    const std::map<int32_t, int> counts = {
        {2090, 8},  {2091, 7},  {2092, 8}, {2093, 9}, {2094, 9},  {2095, 19}, {2105, 2},
        {2106, 4},  {2107, 13}, {2108, 9}, {2109, 5}, {2110, 2},  {2111, 17}, {2112, 3},
        {2113, 11}, {2114, 6},  {2115, 4}, {2116, 4}, {2117, 20}, {2118, 5},  {2119, 14},
        {2120, 17}, {2121, 6},  {2122, 2}, {2123, 5}, {2132, 1},  {2133, 3},  {2134, 14}};
    std::map<int32_t, int> found;
    for (int32_t id = kFirstStandardSnippet; id <= kLastStandardSnippet; ++id) {
        CSnippet snippet;
        // The id range may have gaps, so an id that does not load is no failure here. A snippet
        // that gets lost still shows, as a count that is one too low.
        if (!snippet.LoadFromResource(id)) continue;
        EXPECT_FALSE(snippet.GetName().isEmpty()) << id;
        EXPECT_FALSE(snippet.GetText().isEmpty()) << id;
        EXPECT_FALSE(LoadResourceString(ResourceId(snippet.GetCategory())).isEmpty()) << id;
        ++found[snippet.GetCategory()];
    }
    // Comparing whole maps also catches a category that is absent from the table and one that
    // received no snippet, since an entry in found arises only when a snippet is counted.
    EXPECT_EQ(found, counts);
    CSnippet missing;
    EXPECT_FALSE(missing.LoadFromResource(6500));
}

TEST(SnippetResourcesTest, ResourceLineEndsBecomeCrLf) {
    // 6404 is stored with CR LF, 6402 with LF: both read as CR LF only.
    for (int32_t id : {6402, 6404}) {
        CSnippet snippet;
        ASSERT_TRUE(snippet.LoadFromResource(id));
        QByteArray text = snippet.GetText();
        // Each CR LF holds one LF, so equal counts mean that no LF stands without its CR:
        // "a\r\nb\n" would give 2 against 1. The next check keeps a text without line ends from
        // passing as 0 against 0.
        EXPECT_EQ(text.count('\n'), text.count("\r\n")) << id;
        EXPECT_GT(text.count('\n'), 0) << id;
    }
}

// ---- snippet files ----

TEST_F(SnippetSourcesTest, FileIsReadWholeAndNamedAfterItsPath) {
    QByteArray big(40000, 'x');
    // With all bytes alike, blocks put together in the wrong order would go unseen. The single
    // different byte fixes a position.
    big[32767] = 'y';
    const QString path = WriteFile("Long Snippet.html", big);
    CSnippet snippet;
    ASSERT_TRUE(snippet.LoadFromFile(path));
    EXPECT_EQ(snippet.GetName(), "Long Snippet");
    EXPECT_EQ(snippet.GetText(), big);
    CSnippet missing;
    EXPECT_FALSE(missing.LoadFromFile(Folder() + "/none.txt"));
    // The name comes from the path alone, so it is set even though loading failed.
    EXPECT_EQ(missing.GetName(), "none");
}

// The pane reads snippet files on the UI thread as it fills: a pipe, or a file beyond the limit, is no
// snippet and is not waited on; a builder template's file that is no snippet stays as it is, the template
// serving from its resource.
TEST_F(SnippetSourcesTest, AFileThatIsNoSmallRegularFileIsNoSnippet) {
    const QString pipe = Folder() + "/Held.txt";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // On Linux, opening a pipe for reading and writing returns at once, where write-only would
    // wait for a reader. While this descriptor is held and nothing is written, a plain read would
    // block instead of meeting the end of file.
    const int writer = open(QFile::encodeName(pipe).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    CSnippet held;
    // Starts as true so that the check below proves LoadFromFile returned false, and not merely
    // that the variable was never set.
    bool loaded = true;
    EXPECT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { loaded = held.LoadFromFile(pipe); }));
    EXPECT_FALSE(loaded);
    close(writer);
    // The limit is inclusive: exactly kSnippetFileLimit bytes load, and one byte more is refused.
    const QByteArray largest(kSnippetFileLimit, 'x');
    CSnippet atLimit, beyond;
    EXPECT_TRUE(atLimit.LoadFromFile(WriteFile("Largest.txt", largest)));
    EXPECT_EQ(atLimit.GetText(), largest);
    EXPECT_FALSE(beyond.LoadFromFile(WriteFile("Beyond.txt", largest + 'x')));

    const QString root = Root();
    // The first load writes the template files, which creates the folder the oversized footer is
    // then written into.
    ASSERT_FALSE(LoadBuilderTemplates(root).empty());
    const QString footer = NewRecordTemplatesFolder(root) + "Form Footer.txt";
    ASSERT_TRUE(Write(footer, largest + 'x'));
    EXPECT_EQ(LoadBuilderTemplates(root).at(6300)->GetText(), "</BODY>\r\n</HTML>");
    EXPECT_EQ(ReadAll(footer), largest + 'x');
}

TEST_F(SnippetSourcesTest, CreateFileNeverOverwritesAndRenameKeepsTheExtension) {
    const QString existing = WriteFile("Taken.txt", "mine");
    CSnippet snippet("Taken", "new text");
    // The refused attempt does not use up the snippet: the same object creates Fresh.htm right
    // after.
    EXPECT_FALSE(snippet.CreateFile(existing));
    EXPECT_EQ(ReadAll(existing), "mine");
    ASSERT_TRUE(snippet.CreateFile(Folder() + "/Fresh.htm"));
    EXPECT_TRUE(snippet.Rename("Renamed"));
    // Rename takes a bare name and keeps the folder and extension of the current path, so
    // Fresh.htm becomes Renamed.htm.
    EXPECT_EQ(snippet.GetFilePath(), Folder() + "/Renamed.htm");
    EXPECT_EQ(ReadAll(Folder() + "/Renamed.htm"), "new text");
    // The snippet's own current name counts as taken too.
    EXPECT_FALSE(snippet.Rename("Renamed"));
    // A rename onto an existing file changes nothing.
    const QString other = WriteFile("Other.htm", "other");
    EXPECT_FALSE(snippet.Rename("Other"));
    EXPECT_EQ(ReadAll(other), "other");
    EXPECT_EQ(snippet.GetName(), "Renamed");
    EXPECT_EQ(ReadAll(existing), "mine");
}

TEST(SnippetNamesTest, ForbiddenCharactersAndSnippetFiles) {
    QString name = "a:b/c\\d~e*f<g>h";
    EXPECT_EQ(ReplaceForbiddenCharacters(name), 7);
    EXPECT_EQ(name, "a_b_c_d_e_f_g_h");
    EXPECT_TRUE(IsSnippetFileName("x.txt"));
    // The extension is compared without regard to case, but it must be complete and follow a dot,
    // hence the refusal of "x.tx" and "txt".
    EXPECT_TRUE(IsSnippetFileName("x.HTML"));
    EXPECT_TRUE(IsSnippetFileName("x.htm"));
    EXPECT_FALSE(IsSnippetFileName("x.tx"));
    EXPECT_FALSE(IsSnippetFileName("txt"));
    EXPECT_FALSE(IsSnippetFileName("x.css"));
}

TEST(SnippetRecordTest, DamagedRecordIsRefused) {
    // A record is a name field of 32 bytes filled up with zeros, a four-byte length with the low
    // byte first, and the text.
    QByteArray record(32, '\0');
    record.replace(0, 4, "Name");
    // The explicit size is needed, as the zero bytes would otherwise end the literal after \x05.
    // The length promises five bytes of text: with "abc" the record is refused, and with "de"
    // added it reaches 32 + 4 + 5 = 41 bytes and is read.
    record += QByteArray("\x05\x00\x00\x00", 4);
    record += "abc";
    CSnippet snippet;
    EXPECT_FALSE(snippet.SetFromPreferenceRecord(record));
    record += "de";
    ASSERT_TRUE(snippet.SetFromPreferenceRecord(record));
    EXPECT_EQ(snippet.GetName(), "Name");
    EXPECT_EQ(snippet.GetText(), "abcde");
}

// ---- builder templates ----

TEST_F(SnippetSourcesTest, BuilderTemplatesAreWrittenAndEditedOnesWin) {
    const QString root = Root();
    BuilderTemplates templates = LoadBuilderTemplates(root);
    // The 13 templates are spread over two folders, 3 for new records and 10 for searches.
    ASSERT_EQ(templates.size(), 13u);
    EXPECT_EQ(QDir(NewRecordTemplatesFolder(root)).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(SearchTemplatesFolder(root)).entryList(QDir::Files).size(), 10);
    const QString buttons = SearchTemplatesFolder(root) + "Next_Previous Buttons.txt";
    ASSERT_TRUE(QFile::exists(buttons));
    for (const auto& [id, snippet] : templates) {
        // BuilderText ends lines with CR alone, whereas GetText on the same template keeps CR LF.
        const QByteArray text = BuilderText(*snippet);
        EXPECT_FALSE(text.contains('\n')) << id;
        EXPECT_TRUE(text.contains('\r')) << id;
    }

    const QString footer = NewRecordTemplatesFolder(root) + "Form Footer.txt";
    ASSERT_TRUE(Write(footer, "</BODY>\n<!-- mine -->\r\n</HTML>\n"));
    // A removed file is written again by the next load, while an edited one is kept.
    ASSERT_TRUE(QFile::remove(buttons));
    templates = LoadBuilderTemplates(root);
    // An edited template ends its lines as the builders expect, whichever line ends its file has.
    EXPECT_EQ(BuilderText(*templates.at(6300)), "</BODY>\r<!-- mine -->\r</HTML>\r");
    EXPECT_TRUE(QFile::exists(buttons));
    EXPECT_EQ(templates.at(6404)->GetName(), "Next_Previous Buttons");
    // 6401 has a file of the same name in the search folder, so the edit made to 6300 does not
    // reach it.
    EXPECT_EQ(templates.at(6401)->GetText(), "</BODY>\r\n</HTML>");
}

TEST_F(SnippetSourcesTest, NoBuilderTemplatesWithoutTheirFolder) {
    const QString root = Root();
    // A file where the folder should be.
    ASSERT_TRUE(Write(root + "Builder Snippets", "not a folder"));
    // The resources are still registered, so a missing folder is handled differently from an
    // oversized file: there is no falling back to the built-in texts.
    EXPECT_TRUE(LoadBuilderTemplates(root).empty());
}

// ---- previous snippets ----

class PreviousSnippetsTest : public SnippetSourcesTest {
  protected:
    // Puts the fixture where the preferences of the current login name are looked for. It has to
    // run before WritePreviousSnippets. QFile::copy neither creates folders nor overwrites, so the
    // folder is made first and the target must not exist yet.
    void InstallRecords() {
        CPreferencesFile preferences;
        const QString path = preferences.GetFolder() + CPreferencesFile::FileNameForUser(UserLoginName());
        QDir().mkpath(preferences.GetFolder());
        ASSERT_TRUE(QFile::copy(
            QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/snippets/previous_snippets.prf"),
            path));
        // The copy takes over the permissions of the fixture, which may be read-only, so the owner
        // is given write access.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
};

TEST_F(PreviousSnippetsTest, RecordsBecomeFilesOnceAndChangedFilesStay) {
    InstallRecords();
    const QString root = Root();
    // The beep counter runs on across tests, so only the difference counts.
    const int beeps = MessageBeepCount();
    WritePreviousSnippets(root);
    EXPECT_EQ(MessageBeepCount() - beeps, 1);
    const QString folder = PreviousSnippetsFolder(root);
    EXPECT_EQ(ReadAll(folder + "Header.txt"), "<B>\xA5</B>\r\n");
    EXPECT_EQ(ReadAll(folder + "Left_Right.txt"), "<TD>\xA5</TD>");

    ASSERT_TRUE(Write(folder + "Header.txt", "changed"));
    // The records are still installed, yet the second run must not put the record's text back over
    // the edited file.
    WritePreviousSnippets(root);
    EXPECT_EQ(ReadAll(folder + "Header.txt"), "changed");
}

TEST_F(PreviousSnippetsTest, WithoutRecordsTheFolderGoes) {
    const QString root = Root();
    WritePreviousSnippets(root);
    // The run still leaves the parent folder for the user's own snippets in place, and only the
    // one for previous snippets is absent.
    EXPECT_TRUE(QFileInfo(MySnippetsFolder(root)).isDir());
    EXPECT_FALSE(QFileInfo::exists(PreviousSnippetsFolder(root)));
}

// ---- generated snippets ----

TEST(GeneratedSnippetsTest, ConfigurationVariablesByCategoryAndScope) {
    const std::vector<SnippetGroup> categories = VariableSnippetsByCategory();
    ASSERT_EQ(categories.size(), 12u);
    EXPECT_EQ(categories[0].name, "Arrays");
    EXPECT_EQ(categories[9].name, "Server Start/Stop");
    EXPECT_EQ(categories[11].name, "URL Requests");
    ASSERT_EQ(categories[0].snippets.size(), 8u);
    EXPECT_EQ(categories[0].snippets[0]->GetName(), "APrefix");
    // The grouping by category writes no SCOPE attribute, while the grouping by scope adds one, as
    // the last check of this test shows. Two blanks follow the name in both forms, and the
    // comparison is exact.
    EXPECT_EQ(categories[0].snippets[0]->GetText(), "<@ASSIGN NAME=\"APrefix\"  VALUE=\"\xA5\">");
    EXPECT_EQ(categories[11].snippets.size(), 2u);

    const std::vector<SnippetGroup> scopes = VariableSnippetsByScope();
    ASSERT_EQ(scopes.size(), 4u);
    const std::vector<std::pair<QString, size_t>> expected = {
        {"Local", 26}, {"User", 29}, {"Domain", 35}, {"System", 57}};
    for (size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(scopes[index].name, expected[index].first);
        EXPECT_EQ(scopes[index].snippets.size(), expected[index].second) << index;
    }
    EXPECT_EQ(scopes[3].snippets.back()->GetText(),
              "<@ASSIGN NAME=\"transactionBlocking\"  SCOPE=\"System\" VALUE=\"\xA5\">");
}

TEST(GeneratedSnippetsTest, TabTerminatedListsEndAtAnEmptyName) {
    // A name counts only once its tab is reached, so the trailing "c" is dropped. In the next case
    // the empty name between two tabs ends the list before "b".
    EXPECT_EQ(TabTerminatedNames("a\tb\tc"), QStringList({"a", "b"}));
    EXPECT_EQ(TabTerminatedNames("a\t\tb\t"), QStringList({"a"}));
    EXPECT_TRUE(TabTerminatedNames("no tab").isEmpty());
}

TEST(GeneratedSnippetsTest, ColumnSnippetsQuoteTheirColumns) {
    // A pair of quotes around the whole column is taken off first, and quotes left inside become
    // <@SQ> or <@DQ>. say "hi" only ends with a quote, so nothing is taken off and both of its
    // quotes are replaced. The snippet's name stays the column as given.
    const std::vector<std::tuple<QString, QByteArray>> cases = {
        {"customers.name", "<@COLUMN \"customers.name\">"},
        {"\"Order Date\"", "<@COLUMN \"Order Date\">"},
        {"O'Brien", "<@COLUMN \"O<@SQ>Brien\">"},
        {"say \"hi\"", "<@COLUMN \"say <@DQ>hi<@DQ>\">"},
        {"\"\"", "<@COLUMN \"\">"},
    };
    for (const auto& [column, text] : cases) {
        std::unique_ptr<CSnippet> snippet = MakeColumnSnippet(column);
        EXPECT_EQ(snippet->GetName(), column);
        EXPECT_EQ(snippet->GetText(), text) << column.toStdString();
    }
}

}  // namespace
