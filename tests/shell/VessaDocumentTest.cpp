/*
 * Checks when a document on disk may be edited and when its file counts as changed by another
 * program. The fixture writes a small real file, connects a fake source-control client and records
 * message boxes, so answers and check-outs can be counted. A test first prepares the file's bytes
 * and permissions, then calls OpenDocument, which remembers the file's status; CanModify and the
 * change check are tried after that.
 */
#include "AppTestSupport.h"
#include "platform/WindowMessages.h"
#include "shell/MainFrame.h"
#include "shell/VessaDocument.h"
#include "shell/resources/AppIds.h"

#include <QDateTime>
#include <QFile>
#include <QWidget>

namespace {

// A document of a file in the test's folder, under a main frame with a source-control client.
class VessaDocumentTest : public IsolatedUserTest {
  protected:
    // The five bytes of "first" are the size the first test expects to be remembered.
    void SetUp() override {
        IsolatedUserTest::SetUp();
        RegisterAppResources();
        frame_.SetSourceControl(&sourceControl_);
        SetMainWindow(&frame_);
        sourceControl_.Connect();
        path_ = Folder() + "/page.vaf";
        WriteFile("first");
    }
    // The frame is a member and is destroyed after TearDown, so it stops being the main window
    // while it still exists.
    void TearDown() override {
        SetMainWindow(nullptr);
        IsolatedUserTest::TearDown();
    }
    // WriteOnly empties an existing file, so the content becomes the whole file. A failed open
    // leaves this helper only, with the failure recorded.
    void WriteFile(const QByteArray& content) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Qt reports the current user's access separately from the owner's, so both write bits are
    // taken away.
    void SetReadOnly(bool readOnly) {
        QFile::Permissions permissions = QFile::permissions(path_);
        QFile::setPermissions(path_, readOnly
                                         ? permissions & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser)
                                         : permissions | QFileDevice::WriteOwner);
    }
    // The document as the application-file document leaves it after opening the file.
    void OpenDocument() {
        document_.SetPathName(path_, false);
        ASSERT_TRUE(document_.RememberFileStatus());
    }

    // Members are destroyed in reverse order, so the document goes before the fake client and the
    // frame.
    CMainFrame frame_;
    FakeSourceControl sourceControl_;
    CVessaDocument document_;
    MessageBoxRecorder boxes_;
    QString path_;
};

TEST_F(VessaDocumentTest, ChangesOnDiskAreSeenByTheBytes) {
    OpenDocument();
    EXPECT_FALSE(ChangedOnDiskOnceKnown(document_));
    EXPECT_EQ(document_.RememberedFileSize(), 5);

    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Kept so that the later rewrite can be given back the time the status was remembered with.
    const QDateTime read = file.fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(file.setFileTime(read.addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(ChangedOnDiskOnceKnown(document_)) << "touched only: the same bytes";

    // "fifth" has five letters, as "first" has, and the old time is put back below, so size and
    // modification time give no hint of the rewrite.
    WriteFile("fifth");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(read, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(ChangedOnDiskOnceKnown(document_)) << "same size and time, other bytes";
    // Remembering again makes the present bytes the new basis of comparison.
    ASSERT_TRUE(document_.RememberFileStatus());
    EXPECT_FALSE(ChangedOnDiskOnceKnown(document_));

    WriteFile("second, longer");
    EXPECT_TRUE(ChangedOnDiskOnceKnown(document_));

    QFile::remove(path_);
    EXPECT_FALSE(ChangedOnDiskOnceKnown(document_)) << "a file that cannot be examined counts as unchanged";
    EXPECT_FALSE(document_.RememberFileStatus());
    // The 5 is the size of "fifth", the last status remembered; the 14 bytes of "second, longer"
    // were never taken in.
    EXPECT_EQ(document_.RememberedFileSize(), 5) << "the old status stays";
}

TEST_F(VessaDocumentTest, NewDocumentMayAlwaysBeModified) {
    // No path has been set, so there is no file whose attributes or check-out could refuse the
    // edit.
    EXPECT_TRUE(document_.CanModify(false, true));
    EXPECT_TRUE(document_.CanModify(true, true));
    EXPECT_TRUE(boxes_.texts.isEmpty());
    EXPECT_FALSE(document_.GetFileTimeText().isEmpty());
}

TEST_F(VessaDocumentTest, ReadOnlyFileIsReportedOnceThenOnlyBeeps) {
    SetReadOnly(true);
    OpenDocument();
    EXPECT_TRUE(document_.RememberedAttributes() & CVessaDocument::kReadOnly);
    EXPECT_FALSE(document_.CanModify(false, true));
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].startsWith(path_));
    EXPECT_TRUE(boxes_.texts[0].contains("has read-only attributes and cannot be modified."));
    EXPECT_FALSE(document_.CanModify(false, true));
    EXPECT_EQ(boxes_.texts.size(), 1) << "the second attempt only beeps";

    // The file is still read-only; taking its status again is what makes the next refusal speak
    // instead of beep.
    document_.RememberFileStatus();
    EXPECT_FALSE(document_.CanModify(false, true));
    EXPECT_EQ(boxes_.texts.size(), 2) << "a new status is reported again";
    SetReadOnly(false);
}

TEST_F(VessaDocumentTest, ControlledFilesAreOfferedForCheckOut) {
    struct Case {
        const char* name;
        bool readOnly;
        bool quiet;
        bool checkedOut;
        int answer;
        bool expected;
        int questions;
        int checkOuts;
    };
    // Quiet asks nothing and lets the file's write bit decide: a writable file passes although it
    // is not checked out, a read-only one is refused.
    const Case cases[] = {
        {"writable, checked out by this user", false, false, true, IDYES, true, 0, 0},
        {"writable, not checked out: asked, No", false, false, false, IDNO, false, 1, 0},
        {"writable, not checked out: asked, Yes", false, false, false, IDYES, true, 1, 1},
        {"writable, not checked out, quiet", false, true, false, IDYES, true, 0, 0},
        {"read-only, quiet: no question", true, true, false, IDYES, false, 0, 0},
        {"read-only: asked, Yes checks out", true, false, false, IDYES, true, 1, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The document and the fakes are shared by the rows, so lists and answer are set anew, and
        // the permissions before OpenDocument takes the status.
        sourceControl_.controlled = {path_};
        sourceControl_.checkedOut = test.checkedOut ? QSet<QString>{path_} : QSet<QString>{};
        sourceControl_.checkOutRequests.clear();
        boxes_.texts.clear();
        boxes_.answer = test.answer;
        SetReadOnly(test.readOnly);
        OpenDocument();
        EXPECT_EQ(document_.CanModify(test.quiet, true), test.expected);
        EXPECT_EQ(boxes_.texts.size(), test.questions);
        if (test.questions) {
            EXPECT_TRUE(boxes_.texts[0].contains("Do you want to check it out?"));
        }
        EXPECT_EQ(sourceControl_.checkOutRequests.size(), test.checkOuts);
    }
    SetReadOnly(false);
}

// The window that asks to edit closes while the check-out question is open: Yes then checks nothing out,
// and the window is told no.
TEST_F(VessaDocumentTest, AWindowClosedWhileAskingToCheckOutIsToldNo) {
    sourceControl_.controlled = {path_};
    OpenDocument();
    // Deleted by the responder in the middle of CanModify, which must not use the pointer once the
    // question returns.
    auto* asking = new QWidget;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        delete asking;
        return IDYES;
    });
    EXPECT_FALSE(document_.CanModify(false, true, asking));
    // The responder refers to locals of this test, so the recorder's is put back before they go.
    SetMessageBoxResponder(previous);
    EXPECT_EQ(sourceControl_.checkOutRequests.size(), 0);
}

TEST_F(VessaDocumentTest, WithoutActiveSourceControlOnlyTheReadOnlyBitCounts) {
    sourceControl_.controlled = {path_};
    sourceControl_.Disconnect();
    OpenDocument();
    EXPECT_TRUE(document_.CanModify(false, true));
    SetReadOnly(true);
    OpenDocument();
    EXPECT_FALSE(document_.CanModify(false, true));
    // One box after two calls: the first call passed without a question although the file is
    // listed as controlled.
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_FALSE(boxes_.texts[0].contains("check it out"));
    SetReadOnly(false);
}

}  // namespace
