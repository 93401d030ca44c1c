// A text file opened as the user's opening commands open it is read off the UI thread: its window shows
// how far the read has come, with Stop, and the text once the read ends; a failed read is reported.

#include "shell/AppTestSupport.h"

#include "actions/ActionsReadingPage.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/BackgroundWork.h"
#include "platform/Document.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/FileDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class TextFileReadingTest : public StartedAppTest {
  protected:
    void SetUp() override {
        InstallEditorWindows();
        StartedAppTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        RemoveEditorWindows();
    }
    CTextEditDocument* OpenInBackground(const QString& path) {
        return dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(path, OpenRead::kInBackground));
    }
    static CActionsReadingPage* ReadingPageOf(CTextEditDocument* document) {
        return dynamic_cast<CTextEditView*>(document->Views().first())->ReadingPage();
    }

    QTemporaryDir folder_;
    MessageBoxRecorder boxes_;
};

// How an opening reads its file is said by that opening alone: one made while a background opening asks its
// question reads its own file whole, as its caller uses it at once.
TEST_F(TextFileReadingTest, AnOpeningDuringABackgroundOpeningsQuestionReadsItsFileWhole) {
    const QString unknown = folder_.filePath("notes.zzz"), page = folder_.filePath("page.htm");
    for (const QString& path : {unknown, page}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>some text</p>\r\n");
    }
    QPointer<CTextEditDocument> nested;
    bool nestedReading = true;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        nested = dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(page));
        nestedReading = nested == nullptr || nested->IsReading();
        return IDNO;
    });
    EXPECT_EQ(application_->OpenDocumentFile(unknown, OpenRead::kInBackground), nullptr);
    SetMessageBoxResponder(previous);
    ASSERT_NE(nested, nullptr) << "the question about the unknown kind of file was asked";
    EXPECT_FALSE(nestedReading);
    nested->OnCloseDocument();
}

TEST_F(TextFileReadingTest, TheTextShowsOnceReadAndAFailedReadIsReportedAndClosesTheWindow) {
    const QString path = folder_.filePath("page.htm");
    const QByteArray bytes = "<p>caf\xe9</p>\r\n<p>two</p>\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The process's own memory cannot be read from its start: the read fails once it has begun.
    const QString unreadable = folder_.filePath("memory.txt");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    const struct {
        QString path;
        bool read;
    } cases[] = {{path, true}, {unreadable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        boxes_.texts.clear();
        const QPointer<CTextEditDocument> document = OpenInBackground(c.path);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->IsReading());
        ASSERT_NE(ReadingPageOf(document), nullptr);
        auto* view = dynamic_cast<CTextEditView*>(document->Views().first());
        EXPECT_FALSE(view->Editor().isVisible());
        EXPECT_FALSE(view->CanEdit()) << "nothing is edited before the text is read";
        ASSERT_TRUE(ProcessEventsUntil([&] { return document == nullptr || !document->IsReading(); }));
        if (!c.read) {
            EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(FrameworkIds::IDP_FAILED_TO_OPEN_DOC)});
            FlushDeletes();
            EXPECT_TRUE(document.isNull());
            continue;
        }
        EXPECT_TRUE(boxes_.texts.isEmpty());
        EXPECT_EQ(ReadingPageOf(document), nullptr);
        QByteArray shown;
        ASSERT_TRUE(view->Editor().FileBytes(&shown));
        EXPECT_EQ(shown, bytes);
        EXPECT_FALSE(document->IsModified());
        document->OnCloseDocument();
    }
}

// A file whose read does not end (a pipe no one writes to) holds its read: Stop, or closing the window,
// ends it at once and what the read gives later is dropped.
TEST_F(TextFileReadingTest, AHeldReadStopsOrGoesWithItsWindow) {
    const QString held = folder_.filePath("held.txt");
    ASSERT_EQ(mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Stop" : "the window closed");
        // Held open for writing, so the read waits for bytes until this closes.
        const int writer = open(QFile::encodeName(held).constData(), O_RDWR);
        ASSERT_GE(writer, 0);
        const QPointer<CTextEditDocument> document = OpenInBackground(held);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(document->IsReading());
        if (stop) {
            CActionsReadingPage* page = ReadingPageOf(document);
            ASSERT_NE(page, nullptr);
            page->StopButton()->click();
        } else {
            document->FirstFrame()->close();
        }
        ASSERT_TRUE(WaitFor([&] {
            FlushDeletes();
            return document.isNull();
        }));
        ASSERT_EQ(write(writer, "late", 4), 4);
        close(writer);
        EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes_.texts.isEmpty());
    }
}

// A pipe no one writes to is read as the empty text it gives, without waiting for a writer.
TEST_F(TextFileReadingTest, APipeWithoutAWriterReadsAsEmpty) {
    const QString pipe = folder_.filePath("pipe.txt");
    const QByteArray name = QFile::encodeName(pipe);
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    const QPointer<CTextEditDocument> document = OpenInBackground(pipe);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); })) << "the read waits for a writer";
    // A read still waiting is let go, so that it ends with the test.
    close(open(name.constData(), O_WRONLY | O_NONBLOCK));
    QByteArray shown = "unread";
    ASSERT_TRUE(dynamic_cast<CTextEditView*>(document->Views().first())->Editor().FileBytes(&shown));
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(boxes_.texts.isEmpty());
    document->OnCloseDocument();
}

// Reloading reads the file off the UI thread, here a pipe held open in its place: the reload returns at once,
// the text shown stays and cannot be edited until the read ends, and then shows the bytes read.
TEST_F(TextFileReadingTest, AReloadReadsOffTheUiThread) {
    const QString path = folder_.filePath("page.htm");
    const QByteArray name = QFile::encodeName(path);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("one");
    }
    const QPointer<CTextEditDocument> document = OpenInBackground(path);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
    auto* view = dynamic_cast<CTextEditView*>(document->Views().first());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
    const int writer = open(name.constData(), O_RDWR);
    ASSERT_GE(writer, 0);

    ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { document->Reload(); }))
        << "the reload read the pipe on the UI thread";
    EXPECT_TRUE(document->IsReading());
    EXPECT_FALSE(view->CanEdit());
    QByteArray shown;
    ASSERT_TRUE(view->Editor().FileBytes(&shown));
    EXPECT_EQ(shown, "one");
    ASSERT_TRUE(GiveToPipe(writer, "two"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
    ASSERT_TRUE(view->Editor().FileBytes(&shown));
    EXPECT_EQ(shown, "two");
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(boxes_.texts.isEmpty());
    document->OnCloseDocument();
}

// Closing a window whose large file was rewritten at the same size: the answer to "Save changes?" waits for
// the file's bytes, read off the UI thread, and the close goes on once the save has asked about them and
// written the edit; declined, the window stays with the edit.
TEST_F(TextFileReadingTest, ACloseWhoseSaveWaitsForTheFilesBytesGoesOnOnceSaved) {
    const QByteArray bytes(CFileChangeWatch::kDigestedAtOnce + 1, 'a');
    QByteArray rewritten = bytes;
    rewritten[0] = 'b';
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "saved over" : "declined");
        const QString path = WriteFile("large.txt", bytes);
        const QPointer<CTextEditDocument> document = OpenInBackground(path);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
        document->Editor()->insert(QStringLiteral("edit "));
        WriteFile("large.txt", rewritten);
        boxes_.texts.clear();
        boxes_.answer = IDYES;
        document->FirstFrame()->close();
        FlushDeletes();
        ASSERT_FALSE(document.isNull()) << "closed before the bytes on disk were known";
        ASSERT_EQ(boxes_.texts.size(), 1) << "Save changes?";
        boxes_.answer = answer;
        ASSERT_TRUE(ProcessEventsUntil([&] {
            FlushDeletes();
            return answer == IDYES ? document.isNull() : boxes_.texts.size() > 1;
        }));
        EXPECT_EQ(boxes_.texts.size(), 2) << "the change on disk is asked about, once";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().startsWith("edit "), answer == IDYES);
        if (document == nullptr) continue;
        EXPECT_TRUE(document->IsModified());
        document->OnCloseDocument();
    }
}

}  // namespace
