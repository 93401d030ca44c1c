/*
 * Checks how text files are converted to the newer meta tag syntax: each is renamed to a backup,
 * its conversion is written under the old name, and a batch ends at a file it can't handle. Most
 * tests start a batch directly and process events until its callback gives the count, while the
 * last one goes through the main window's command and a scripted file dialog. Expected contents
 * come from the converter itself, so these tests are about files, order and messages more than
 * about syntax.
 */
#include "AppTestSupport.h"
#include "model/convert/MetaTagConverter.h"
#include "platform/BackgroundWork.h"
#include "platform/FileDialog.h"
#include "shell/ConvertTextFile.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace {

// The input is read as a C string and so ends at its first zero byte; the result is copied by its
// own length.
QByteArray Converted(const QByteArray& text) {
    CText converted(text.constData());
    CV3TagsConverter(nullptr).Convert(converted);
    return QByteArray(converted.GetText(), qsizetype(converted.GetCharacterCount()));
}

// The marker tells an absent or unreadable file from an empty one, which gives an empty array.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ConvertTextFileTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        // No application is started for these tests, so the frame's command resources are
        // registered here, before any batch runs.
        RegisterFrameCommandResources();
    }
    QString Path(const QString& name) const { return Folder() + "/" + name; }
    // The batch begun, and then its end awaited: how many it converted.
    static int ConvertAndWait(const QStringList& paths) {
        QObject owner;
        // Zero is a valid count, so -1 stands for a batch that hasn't ended. If the wait runs out,
        // the expectation fails and -1 is returned, which matches no expected count.
        int converted = -1;
        ConvertTextFiles(paths, &owner, [&converted](int count) { converted = count; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return converted >= 0; }));
        return converted;
    }
    void Write(const QString& name, const QByteArray& content) {
        // Names may contain a folder, as in web.site/README, which has to exist before the file is
        // written.
        QDir().mkpath(QFileInfo(Path(name)).path());
        WriteFile(name, content);
    }

    MessageBoxRecorder messages_;
};

// Only the last extension of the last path component is replaced: a.b.html becomes a.b.old. README
// has none, so .old is appended; taking the point in web.site for an extension would give
// /w/web.old instead.
TEST_F(ConvertTextFileTest, BackupNameReplacesTheExtensionOfTheFileName) {
    EXPECT_EQ(TextFileBackupName("/w/page.htm"), "/w/page.old");
    EXPECT_EQ(TextFileBackupName("/w/web.site/README"), "/w/web.site/README.old");
    EXPECT_EQ(TextFileBackupName("/w/a.b.html"), "/w/a.b.old");
}

TEST_F(ConvertTextFileTest, BatchesMoveEachFileAsideAndWriteItsConversion) {
    const QByteArray old = "<p><@VAR name HTML> <@ENDIF></p>";
    struct Case {
        const char* title;
        std::vector<std::pair<QString, QByteArray>> files;
        // The order matters, because files after the one that stops the batch must stay untouched.
        QStringList selected;
        int converted;
        // Name -> content after the batch ("<missing>" for none).
        std::vector<std::pair<QString, QByteArray>> expected;
        QStringList messages;  // with {folder} for the test's folder
    };
    // In "empty file" the rename comes first and reading fails afterwards, so the file remains as
    // empty.old, nothing is written and no summary appears. In "application file" a.htm is
    // converted, shop.vaf is refused before any rename and c.htm is never reached, hence a count
    // of 1. The length 7 is given because the content starts with zero bytes, at which a plain
    // literal would end.
    const Case cases[] = {
        {"one page",
         {{"page.htm", old}},
         {"page.htm"},
         1,
         {{"page.old", old}, {"page.htm", Converted(old)}},
         {"1 text file(s) converted to Vessa 3 meta tag syntax. The original files have been renamed to "
          "*.old."}},
        {"name without extension in a folder with a point",
         {{"web.site/README", old}},
         {"web.site/README"},
         1,
         {{"web.site/README.old", old}, {"web.site/README", Converted(old)}, {"web.old", "<missing>"}},
         {"1 text file(s) converted to Vessa 3 meta tag syntax. The original files have been renamed to "
          "*.old."}},
        {"empty file",
         {{"empty.htm", ""}},
         {"empty.htm"},
         0,
         {{"empty.old", ""}, {"empty.htm", "<missing>"}},
         {"Unable to open source text file {folder}/empty.old."}},
        {"application file",
         {{"a.htm", old}, {"shop.vaf", QByteArray("\0\0\0\x01VAF", 7)}, {"c.htm", old}},
         {"a.htm", "shop.vaf", "c.htm"},
         1,
         {{"a.htm", Converted(old)},
          {"shop.vaf", QByteArray("\0\0\0\x01VAF", 7)},
          {"shop.old", "<missing>"},
          {"c.htm", old}},
         {"shop.vaf is not a text file. It was left as it is.",
          "1 text file(s) converted to Vessa 3 meta tag syntax. The original files have been renamed to "
          "*.old."}},
        {"second backup taken",
         {{"a.htm", old}, {"b.htm", old}, {"b.old", "earlier backup"}},
         {"a.htm", "b.htm"},
         1,
         {{"a.old", old}, {"a.htm", Converted(old)}, {"b.htm", old}, {"b.old", "earlier backup"}},
         {"A file called b.old already exists. The conversion cannot continue.",
          "1 text file(s) converted to Vessa 3 meta tag syntax. The original files have been renamed to "
          "*.old."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        // Backups left by one case would stop the next: a.old from "application file" would make
        // "second backup taken" fail at a.htm instead of b.htm.
        QDir(Folder()).removeRecursively();
        QDir().mkpath(Folder());
        messages_.texts.clear();
        for (const auto& [name, content] : test.files) Write(name, content);
        QStringList paths;
        for (const QString& name : test.selected) paths << Path(name);

        EXPECT_EQ(ConvertAndWait(paths), test.converted);
        for (const auto& [name, content] : test.expected)
            EXPECT_EQ(Contents(Path(name)), content) << name.toStdString();
        QStringList expectedMessages;
        // The loop works on a copy, since replace edits in place and the cases are const.
        // Comparing whole lists also checks that the failure is told before the summary and that
        // no further box came up.
        for (QString message : test.messages) expectedMessages << message.replace("{folder}", Folder());
        EXPECT_EQ(messages_.texts, expectedMessages);
    }
}

// The batch runs off the UI thread, here held by a pipe among the files: the command returns at once and
// tells nothing before the batch ends; the pipe is no text file and stops the batch, left as it is. Files
// not yet reached when the owner goes stay as they are.
TEST_F(ConvertTextFileTest, TheBatchRunsOffTheUiThreadAndAPipeStopsIt) {
    const QByteArray old = "<p><@VAR name HTML></p>";
    Write("a.htm", old);
    Write("c.htm", old);
    const QByteArray pipe = QFile::encodeName(Path("b.htm"));
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    // Opened for both reading and writing, so that this call doesn't wait for a reader on Linux.
    // While it stays open, anyone reading the empty pipe would block instead of seeing its end.
    const int writer = open(pipe.constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    int converted = -1;
    {
        QObject owner;
        ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] {
            ConvertTextFiles({Path("a.htm"), Path("b.htm"), Path("c.htm")}, &owner,
                             [&converted](int count) { converted = count; });
        })) << "the batch read the pipe on the UI thread";
        EXPECT_TRUE(messages_.texts.isEmpty());
        ASSERT_TRUE(ProcessEventsUntil([&] { return converted >= 0; }));
    }
    close(writer);
    // Only a.htm counts: b.htm ends the batch before c.htm is reached.
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(messages_.texts.value(0), "b.htm is not a text file. It was left as it is.");
    EXPECT_EQ(Contents(Path("a.htm")), Converted(old));
    // The pipe is checked by existence alone, because opening it through Contents would block now
    // that the writer is closed.
    EXPECT_TRUE(QFileInfo(Path("b.htm")).exists() && !QFileInfo::exists(Path("b.old")));
    EXPECT_EQ(Contents(Path("c.htm")), old);

    // Gone before the batch ends: nothing is told.
    messages_.texts.clear();
    Write("d.htm", old);
    converted = -1;
    {
        // The owner goes right after the batch is started, while the counter outside the block
        // stays valid for the callback that refers to it.
        QObject owner;
        ConvertTextFiles({Path("d.htm")}, &owner, [&converted](int count) { converted = count; });
    }
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
    // A callback still queued by the finished job would be delivered here; without this step the
    // checks below would pass even if one were waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(converted, -1);
    EXPECT_TRUE(messages_.texts.isEmpty());
    // Whether the job reached d.htm before the stop is left to timing, so both texts are accepted.
    // A partial text fails, and so does a file renamed but not yet rewritten, which reads as the
    // missing marker.
    EXPECT_TRUE(Contents(Path("d.htm")) == old || Contents(Path("d.htm")) == Converted(old))
        << "a file is converted whole or not at all";
}

TEST_F(ConvertTextFileTest, PreviousVersionPageConvertsAsTheConverterDoes) {
    QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/shell/previous-page.htm"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray page = fixture.readAll();
    Write("page.htm", page);

    EXPECT_EQ(ConvertAndWait({Path("page.htm")}), 1);
    const QByteArray converted = Contents(Path("page.htm"));
    EXPECT_EQ(converted, Converted(page));
    // Guards the comparison above, which would also hold if the converter changed nothing. The
    // fragment below is spelled out because Converted would follow any change in the converter's
    // output.
    EXPECT_NE(converted, page);
    EXPECT_TRUE(converted.contains("<a href=\"orders.vaf\">Orders</a> <@RANDOM LOW=1 HIGH=10>\r\n</@IF>"))
        << converted.constData();
    EXPECT_TRUE(converted.contains("\r\n")) << "line ends stay as they were";
    EXPECT_EQ(Contents(Path("page.old")), page);
}

TEST_F(ConvertTextFileTest, AFailedWriteIsReportedAndCountsAsNotConverted) {
    Write("page.old", "<@VAR x>");
    const QString destination = Path("no-such-folder/page.htm");

    // The result 1 means failure here, unlike the batch's count of converted files. The
    // destination's folder doesn't exist, so opening it fails after the source has been found.
    EXPECT_EQ(ConvertTextFile(Path("page.old"), destination), 1);
    EXPECT_EQ(messages_.texts, QStringList{"Unable to open destination text file " + destination + "."});
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_EQ(Contents(Path("page.old")), "<@VAR x>");
}

using ConvertTextFileCommandTest = StartedAppTest;

TEST_F(ConvertTextFileCommandTest, TakesTheChosenFilesAndRemembersTheirFolder) {
    MessageBoxRecorder messages;
    const QString page = WriteFile("page.htm", "<@VAR x>");
    FileDialogRequest asked;
    FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
        asked = request;
        return FileDialogResult{true, {page}, 0};
    });
    RunCommand(frame_, AppIds::ID_FILE_CONVERT_TEXT);
    // The responder refers to local variables and is taken out as soon as the command returns; the
    // dialog must therefore be asked for within RunCommand.
    SetFileDialogResponder(previous);
    // The command offers no callback, so the summary box is the sign that the batch has ended.
    // Reading the page earlier could find it unconverted.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !messages.texts.isEmpty(); }));

    EXPECT_EQ(asked.title, "Convert Text File");
    EXPECT_TRUE(asked.multiple && asked.mustExist);
    EXPECT_EQ(asked.filters.size(), 2);
    EXPECT_EQ(Contents(page), Converted("<@VAR x>"));
    EXPECT_EQ(messages.texts.size(), 1);
    QString folder;
    GetLastDirectory(folder);
    // Both sides go through QDir, so that a trailing slash in the remembered folder makes no
    // difference.
    EXPECT_EQ(QDir(folder).absolutePath(), QDir(Folder()).absolutePath());
}

}  // namespace
