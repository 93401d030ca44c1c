#include "AppTestSupport.h"
#include "Fixtures.h"
#include "platform/BackgroundWork.h"
#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "platform/View.h"
#include "shell/MenuEditing.h"
#include "shell/Profile.h"
#include "shell/VessaDocument.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QToolBar>
#include <chrono>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace AppIds;

constexpr ResourceId kTestTemplate = 9300;

// A document that counts its reloads; it takes the bytes it opens as the documents do that read them.
class CountingDocument : public CVessaDocument {
  public:
    bool OnOpenDocument(const QString& path) override {
        return RememberFileStatus(path, CFileContent::Digested(path));
    }
    void Reload() override { ++reloads; }
    int reloads = 0;
};

class MainFrameTest : public StartedAppTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        Start(&sourceControl_);
        static const StringResource strings[] = {
            {kTestTemplate, "\nPage\nPage\nPages (*.pg)\n.pg\nPage\nPage"}};
        Resources::Instance().AddStrings(strings);
        testTemplate_ = new DocTemplate(
            kTestTemplate, [] { return new CountingDocument; }, [] { return new MdiChildFrame; },
            [] { return new View; });
        testTemplate_->LoadTemplate();
        application_->AddDocTemplate(testTemplate_);
        application_->Splash().Close();
    }
    CountingDocument* Open(const QString& path) {
        return static_cast<CountingDocument*>(testTemplate_->OpenDocumentFile(path));
    }
    static void Touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
    }
    QByteArray SavedLayout() {
        HKEY key = nullptr;
        if (RegistryOpenKey(HKEY_CURRENT_USER, CMainFrame::WorkspaceKey(), KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        uint32_t type = 0;
        QByteArray layout;
        RegistryQueryValue(key, UserLoginName(), &type, &layout);
        RegistryCloseKey(key);
        return layout;
    }

    FakeSourceControl sourceControl_;
    DocTemplate* testTemplate_ = nullptr;
};

TEST_F(MainFrameTest, SourceControlSubmenuNeedsAProvider) {
    EXPECT_TRUE(sourceControl_.connected) << "connected when the frame is created";
    EXPECT_NE(FindMenuCommand(frame_->DefaultMenu(), ID_SCC_CHECK_OUT), nullptr);

    std::vector<MenuItem> menu = *Resources::Instance().Menu(IDR_MAINFRAME);
    sourceControl_.providers = 0;
    frame_->AdjustMainMenu(menu);
    EXPECT_EQ(FindMenuCommand(menu, ID_SCC_CHECK_OUT), nullptr);
    const std::vector<MenuItem>& project = menu[5].children;
    for (size_t index = 1; index < project.size(); ++index)
        EXPECT_FALSE(project[index].IsSeparator() && project[index - 1].IsSeparator())
            << "no doubled separator";
    EXPECT_EQ(FindMenuCommand(menu, ID_DATASOURCE_NEW_DAL), nullptr);
    EXPECT_NE(FindMenuCommand(menu, ID_DATASOURCE_NEW_ORACLE), nullptr);
}

TEST_F(MainFrameTest, CancellingTheSaveQuestionLeavesEverythingAsItWas) {
    QByteArray layoutBefore = SavedLayout();
    frame_->FindToolBar(ID_ATTRIBUTES_BAR)->hide();
    CountingDocument* document = Open(WriteFile("a.pg", "x"));
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);

    MessageBoxRecorder boxes;
    boxes.answer = IDCANCEL;
    EXPECT_FALSE(CloseFrame());
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(sourceControl_.connected);
    EXPECT_EQ(sourceControl_.closedProjects, 0);
    EXPECT_EQ(SavedLayout(), layoutBefore) << "the layout is saved only when the program really closes";

    boxes.answer = IDNO;
    EXPECT_TRUE(CloseFrame());
    EXPECT_FALSE(sourceControl_.connected);
    EXPECT_EQ(sourceControl_.closedProjects, 1);
    EXPECT_NE(SavedLayout(), layoutBefore);
}

TEST_F(MainFrameTest, WordWrapSettingIsReadAndWritten) {
    EXPECT_FALSE(frame_->IsWordWrapOn());
    Stop();  // closing writes the setting
    CUserRegistryProfile().WriteInt(0, ShellIds::IDS_REG_WORD_WRAP, 7);
    Start(&sourceControl_);
    EXPECT_TRUE(frame_->IsWordWrapOn()) << "any value but 0 turns it on";
    ASSERT_TRUE(CloseFrame());
    int32_t stored = 0;
    CUserRegistryProfile().GetInt(0, ShellIds::IDS_REG_WORD_WRAP, 0, &stored);
    EXPECT_EQ(stored, 1);
}

// A new user's window is built without writing the registry file, which waits for the disk; its first
// layout is stored once the window has shown.
// Three quarters of a large screen, centred; a screen whose three quarters would cut the windows' designed
// size or the bars gives the window all of its available area.
TEST(MainFramePlacementTest, FirstPlacementFitsTheScreen) {
    struct Case {
        QRect available;
        QSize least;
        QRect expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1280, 1024), QSize(), QRect(160, 128, 960, 768)},
        {QRect(0, 0, 1920, 1080), QSize(), QRect(240, 135, 1440, 810)},
        {QRect(0, 0, 1024, 768), QSize(), QRect(0, 0, 1024, 768)},
        {QRect(0, 32, 1024, 736), QSize(), QRect(0, 32, 1024, 736)},
        {QRect(0, 0, 1280, 1024), QSize(1000, 700), QRect(0, 0, 1280, 1024)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::FirstPlacement(c.available, c.least), c.expected)
            << c.available.width() << 'x' << c.available.height();
}

TEST_F(MainFrameTest, ANewUsersWindowIsBuiltWithoutWritingTheRegistry) {
    Stop();
    ASSERT_TRUE(QFile::remove(RegistryFile()));
    CMainFrame frame;
    frame.SetSourceControl(&sourceControl_);
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    EXPECT_FALSE(QFile::exists(RegistryFile()));
    frame.show();
    EXPECT_TRUE(WaitFor([&] { return !SavedLayout().isEmpty(); }));
}

TEST_F(MainFrameTest, OutsideChangesAreAskedAboutOnce) {
    QString path = WriteFile("page.pg", "one");
    CountingDocument* document = Open(path);
    CountingDocument* untitled = static_cast<CountingDocument*>(testTemplate_->OpenDocumentFile(QString()));
    ASSERT_TRUE(document && untitled);
    untitled->SetModifiedFlag(true);
    MessageBoxRecorder boxes;

    frame_->CheckForOutsideChanges(false);
    EXPECT_TRUE(boxes.texts.isEmpty()) << "nothing changed; a document without a path is never asked about";
    Touch(path);
    frame_->CheckForOutsideChanges(false);
    ASSERT_TRUE(WaitFor([&] { return !document->IsDigestingFile(); }));
    EXPECT_TRUE(boxes.texts.isEmpty()) << "a file only touched holds the same bytes";

    // Rewritten at the same size: asked once the bytes are digested.
    WriteFile("page.pg", "two");
    boxes.answer = IDNO;
    frame_->CheckForOutsideChanges(false);
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(boxes.texts[0],
              "The file page.pg has been changed outside the Vessa Editor.  Do you wish to reload?");
    EXPECT_EQ(document->reloads, 0);
    frame_->CheckForOutsideChanges(false);
    EXPECT_EQ(boxes.texts.size(), 1) << "asked once per change";
    EXPECT_TRUE(ChangedOnDiskOnceKnown(*document)) << "the declined change still stands against a save";

    WriteFile("page.pg", "six");
    frame_->SetOutsideChangeCheck(0);
    frame_->CheckForOutsideChanges(false);
    EXPECT_EQ(boxes.texts.size(), 1) << "switched off while files are rewritten";
    frame_->SetOutsideChangeCheck(1);
    QStringList others{Folder() + "/other.pg"};
    frame_->CheckForOutsideChanges(false, &others);
    EXPECT_TRUE(WaitFor([&] { return boxes.texts.size() == 2; }))
        << "a change is offered whatever the list names";

    // A modified document whose file holds no change the user kept.
    CountingDocument* edited = Open(WriteFile("edited.pg", "seven"));
    ASSERT_NE(edited, nullptr);
    edited->SetModifiedFlag(true);
    boxes.answer = IDYES;
    QStringList list{edited->PathName()};
    frame_->CheckForOutsideChanges(true, &list);
    EXPECT_EQ(boxes.texts.size(), 3) << "a modified document is offered when asked for";
    EXPECT_EQ(edited->reloads, 1);
    edited->SetModifiedFlag(false);
    untitled->SetModifiedFlag(false);
}

// A document with unsaved edits, its file changed on disk: the question says that a reload discards the
// edits and keeps them by default; kept, that change is asked about by no later check, the one after a
// source-control command included, while the next change is.
TEST_F(MainFrameTest, AReloadQuestionOverUnsavedEditsSaysSoAndItsNoHolds) {
    const QString path = WriteFile("page.pg", "one");
    CountingDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);
    QList<MessageBoxRequest> asked;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request;
        return IDNO;
    });
    WriteFile("page.pg", "changed");
    frame_->CheckForOutsideChanges(false);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text.toStdString(),
              "The file page.pg has been changed outside the Vessa Editor.  Do you wish to reload?\n\nThe open "
              "windows of this file hold changes that are not saved: reloading discards them. Answer No to keep "
              "them.");
    EXPECT_EQ(asked[0].style & MB_DEFBUTTON_MASK, MB_DEFBUTTON2) << "Enter keeps the edits";
    EXPECT_EQ(document->reloads, 0);
    EXPECT_TRUE(document->IsModified());

    const QStringList checkedOut{path};
    frame_->CheckForOutsideChanges(false);
    frame_->CheckForOutsideChanges(true, &checkedOut);
    EXPECT_EQ(asked.size(), 1) << "the kept change is not asked about again";

    WriteFile("page.pg", "changed again");
    frame_->CheckForOutsideChanges(false);
    EXPECT_EQ(asked.size(), 2) << "a new change is";
    SetMessageBoxResponder(previous);
    document->SetModifiedFlag(false);
}

// Every file rewritten at the same size is offered, also one whose digest comes in while the user is asked
// about another, as the question's event loop runs: here a pipe whose writer closes at the first question.
TEST_F(MainFrameTest, AChangeDigestedWhileAnotherIsAskedAboutIsOfferedAfterIt) {
    // Larger than a file digested at once, so that its digest too comes in from the background.
    const qsizetype large = CFileChangeWatch::kDigestedAtOnce + 1;
    const QPointer<CountingDocument> rewritten = Open(WriteFile("one.pg", QByteArray(large, 'o')));
    const QString pipePath = WriteFile("two.pg", "");
    const QPointer<CountingDocument> piped = Open(pipePath);
    ASSERT_TRUE(rewritten && piped);
    WriteFile("one.pg", QByteArray(large, 'n'));
    ASSERT_TRUE(QFile::remove(pipePath));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipePath).constData(), 0600), 0);
    int writer = open(QFile::encodeName(pipePath).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    // Written before the check: a write changes the pipe's stamp.
    ASSERT_EQ(write(writer, "new", 3), 3);
    QStringList asked;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        if (writer >= 0) {
            close(std::exchange(writer, -1));
            EXPECT_TRUE(ProcessEventsUntil([&] { return !piped->IsDigestingFile(); }));
        }
        return IDNO;
    });
    frame_->CheckForOutsideChanges(false);
    EXPECT_TRUE(ProcessEventsUntil([&] { return asked.size() == 2; }));
    SetMessageBoxResponder(previous);
    if (writer >= 0) close(writer);
    const QString question =
        QStringLiteral("The file %1 has been changed outside the Vessa Editor.  Do you wish to reload?");
    EXPECT_EQ(asked, (QStringList{question.arg("one.pg"), question.arg("two.pg")}));
}

// Another program rewrites the file again while the question about its first change is open: the answer
// covers the bytes the question was about, and the new ones are asked about in turn, whether the question
// offered a reload (declined) or a save over the change (agreed to).
TEST_F(MainFrameTest, AnAnswerAboutAChangeOnDiskCoversOnlyTheBytesAsked) {
    const QByteArray shown = "first change", during = "second change, made while asking";
    CWinQueryDocument saved;
    const struct {
        const char* name;
        QString path;
        std::function<CVessaDocument*(const QString&)> open;
        std::function<void()> ask;
        int firstAnswer;
    } cases[] = {
        {"reload offer", Folder() + "/page.pg",
         [this](const QString&) { return Open(WriteFile("page.pg", "one")); },
         [this] {
             frame_->CheckForOutsideChanges(false);
             frame_->CheckForOutsideChanges(false);
         },
         IDNO},
        {"save over the change", Folder() + "/shop.vaf",
         [&saved](const QString& path) {
             const std::string fixture = std::string(VESSA_FIXTURES_DIR) + "/appfile/shop.vaf";
             EXPECT_TRUE(QFile::copy(QString::fromStdString(fixture), path));
             EXPECT_TRUE(saved.OnOpenDocument(path));
             saved.SetPathName(path, false);
             saved.OnDebugApplicationFile();
             return &saved;
         },
         [&saved] { saved.DoFileSave(); }, IDYES},
    };
    for (const auto& question : cases) {
        SCOPED_TRACE(question.name);
        CVessaDocument* document = question.open(question.path);
        ASSERT_NE(document, nullptr);
        WriteFile(QFileInfo(question.path).fileName(), shown);
        QStringList texts;
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
            texts << request.text;
            if (texts.size() > 1) return IDNO;
            WriteFile(QFileInfo(question.path).fileName(), during);
            return question.firstAnswer;
        });
        question.ask();
        SetMessageBoxResponder(previous);
        EXPECT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
        QFile file(question.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), during) << "the change made while asking was not written over";
    }
}

// The digest of a file whose stamp changed at the same size is taken off the UI thread, here of a pipe held
// open that never ends: the check returns at once, and closing the window drops the answer and ends the
// digest.
TEST_F(MainFrameTest, ADigestOffTheUiThreadGoesWithItsWindow) {
    const QString path = WriteFile("held.pg", "");
    const QPointer<CountingDocument> document = Open(path);
    ASSERT_NE(document, nullptr);
    // The file becomes a pipe held open for writing: a read of it waits for bytes until this closes.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const int writer = open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { frame_->CheckForOutsideChanges(false); }))
        << "the check waited for the pipe";
    EXPECT_TRUE(document->IsDigestingFile());
    document->OnCloseDocument();
    FlushDeletes();
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10))) << "the digest ends with its window";
    ASSERT_EQ(write(writer, "two", 3), 3);
    close(writer);
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty());
}

}  // namespace
