// The Project pane reads the application files it opens, or shows the properties of, off the UI thread,
// and asks the desktop for a file's program without waiting; what a read or an answer gives applies only
// to the file it was asked for, and the project may close meanwhile.

#include "FakeMimeTool.h"
#include "ProjectInAppTest.h"
#include "actions/ActionsWindow.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditWindow.h"
#include "platform/BackgroundWork.h"
#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/AppTestSupport.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QFile>
#include <QFileDevice>
#include <QPointer>
#include <QTemporaryDir>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray FixtureBytes(const char* name) {
    QFile file(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + '/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ProjectReadingTest : public ProjectInAppTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProjectInAppTest::SetUp());
        Write("shop.vaf", FixtureBytes("appfile/shop.vaf"));
        Write("minimal.vaf", FixtureBytes("appfile/minimal.vaf"));
        Write("refused.vaf", FixtureBytes("shell/not-an-application-file.vaf"));
        QByteArray project =
            "#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor Generated File\r\n"
            "#Format Version 2.0\r\n\r\n";
        for (const char* name : {"shop.vaf", "minimal.vaf", "refused.vaf"})
            project += QByteArray("#Begin Source File\r\nSOURCE=:") + name + "\r\n#End Source File\r\n";
        Write("site.vep", project + '\0');
        frame_->Workspace()->EnsureProjectView();
        view_ = dynamic_cast<CProjectView*>(frame_->GetProjectView());
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(view_->OpenProjectFile(folder_.filePath("site.vep")));
    }
    CProjectItem* Item(const char* name) const {
        for (const auto& item : view_->Items())
            if (item->name == name) return item.get();
        return nullptr;
    }
    // The pages the Properties bar would show for the item, selected alone.
    QList<CPropertyDlgPage*> PagesOf(const char* name) {
        view_->ClearSelection();
        Item(name)->treeItem->setSelected(true);
        QList<CPropertyDlgPage*> pages;
        view_->FillPropertyPages(pages);
        return pages;
    }

    QPointer<CProjectView> view_;
    MessageBoxRecorder boxes_;
};

TEST_F(ProjectReadingTest, AnApplicationFileOpenedFromThePaneIsReadOffTheUiThread) {
    view_->OpenItem(Item("shop.vaf")->treeItem);
    // The file opened again, as File Open would: the document already open.
    Document* opened = application_->OpenDocumentFile(Item("shop.vaf")->path, OpenRead::kInBackground);
    auto* document = dynamic_cast<CWinQueryDocument*>(opened);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsReading());
    const QPointer<CActionsWindow> window = dynamic_cast<CActionsWindow*>(document->Views().value(0));
    ASSERT_TRUE(WaitFor([&] { return window && !window->IsAwaitingFile(); }));
    EXPECT_FALSE(window->GetActionItems().isEmpty());
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

TEST_F(ProjectReadingTest, ATextFileOpenedFromThePaneIsReadOffTheUiThread) {
    Write("notes.txt", "line one\r\nline two");
    ASSERT_EQ(view_->AddFiles({folder_.filePath("notes.txt")}, nullptr), 1);
    view_->OpenItem(Item("notes.txt")->treeItem);
    auto* document =
        dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(folder_.filePath("notes.txt")));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsReading());
    const QPointer<CTextEditDocument> open(document);
    ASSERT_TRUE(ProcessEventsUntil([&] { return open && !open->IsReading(); }));
    QByteArray shown;
    ASSERT_TRUE(document->Editor()->FileBytes(&shown));
    EXPECT_EQ(shown, "line one\r\nline two");
    EXPECT_TRUE(boxes_.texts.isEmpty());
    document->OnCloseDocument();
}

TEST_F(ProjectReadingTest, AFileRefusedOnceReadIsOfferedForRemovalInsteadOfReported) {
    boxes_.answer = IDYES;
    view_->OpenItem(Item("refused.vaf")->treeItem);
    EXPECT_TRUE(boxes_.texts.isEmpty()) << "asked only once the file is read";
    ASSERT_TRUE(WaitFor([&] { return !boxes_.texts.isEmpty(); }));
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_EQ(boxes_.texts.front(), LoadResourceString(ProjectIds::IDS_REFUSED_FILE).arg("refused.vaf"));
    EXPECT_EQ(Item("refused.vaf"), nullptr);
    EXPECT_EQ(view_->Items().size(), 2u);
}

TEST_F(ProjectReadingTest, AnApplicationFilesPagesComeOnceItIsRead) {
    EXPECT_TRUE(PagesOf("shop.vaf").isEmpty());
    EXPECT_TRUE(view_->IsLoadingItemDocument());
    // Another file asked for meanwhile: the first read goes unused.
    EXPECT_TRUE(PagesOf("minimal.vaf").isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !view_->IsLoadingItemDocument(); }));
    EXPECT_EQ(Item("shop.vaf")->document, nullptr);
    ASSERT_NE(Item("minimal.vaf")->document, nullptr);
    EXPECT_EQ(PagesOf("minimal.vaf").size(), 3);
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

TEST_F(ProjectReadingTest, ClosingTheProjectWhileAFileIsReadEndsTheRead) {
    EXPECT_TRUE(PagesOf("shop.vaf").isEmpty());
    ASSERT_TRUE(view_->IsLoadingItemDocument());
    view_->CloseProject(false, {});
    EXPECT_FALSE(view_->IsLoadingItemDocument());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view_->Items().empty());
}

// The project file opened from the user's commands, and reloaded, is read off the UI thread, here a pipe held
// open in its place: the project shown stays until the new one is read, which then takes its place (an opened
// one with the open windows attached to its files). Closed meanwhile, the project drops the read.
TEST_F(ProjectReadingTest, AProjectIsOpenedAndReloadedOffTheUiThread) {
    const QByteArray header =
        "#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor Generated File\r\n"
        "#Format Version 2.0\r\n\r\n";
    const QByteArray notes = "#Begin Source File\r\nSOURCE=:notes.txt\r\n#End Source File\r\n";
    Write("notes.txt", "notes");
    const QPointer<CTextEditDocument> text =
        dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(folder_.filePath("notes.txt")));
    ASSERT_NE(text, nullptr);
    // The file at path becomes a pipe held open for writing: the descriptor.
    const auto holdAsPipe = [](const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        QFile::remove(path);
        EXPECT_EQ(mkfifo(name.constData(), 0600), 0);
        return open(name.constData(), O_RDWR);
    };
    const QString site = folder_.filePath("site.vep");

    int writer = holdAsPipe(site);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { view_->ReloadProject(); }))
        << "the reload read the pipe on the UI thread";
    EXPECT_TRUE(view_->IsReadingProject());
    EXPECT_EQ(view_->Items().size(), 3u) << "the project shown stays until the file is read";
    ASSERT_TRUE(GiveToPipe(writer, (header + notes + '\0').toStdString()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view_->IsReadingProject(); }));
    EXPECT_EQ(view_->Items().size(), 1u);

    const QString other = folder_.filePath("other.vep");
    writer = holdAsPipe(other);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { frame_->OpenProject(other); }))
        << "the opening read the pipe on the UI thread";
    EXPECT_EQ(view_->ProjectPath(), site);
    ASSERT_TRUE(GiveToPipe(writer, (header + notes + '\0').toStdString()));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view_->IsReadingProject(); }));
    EXPECT_EQ(view_->ProjectPath(), other);
    ASSERT_NE(Item("notes.txt"), nullptr);
    EXPECT_EQ(Item("notes.txt")->textView, text->Views().value(0)) << "the open window is the item's";

    writer = holdAsPipe(site);
    ASSERT_GE(writer, 0);
    frame_->OpenProject(site);
    ASSERT_TRUE(view_->IsReadingProject());
    view_->CloseProject(false, {});
    EXPECT_FALSE(view_->IsReadingProject());
    close(writer);
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view_->ProjectTitle().isEmpty());
    EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
    text->OnCloseDocument();
}

// A reload of a project file gone or rewritten as something else keeps the project shown, and says which.
TEST_F(ProjectReadingTest, AReloadThatReadsNoProjectKeepsTheProject) {
    const QString site = folder_.filePath("site.vep");
    for (const auto& [bytes, message] :
         {std::pair<const char*, const char*>{nullptr, "Failed to open document."},
          {"notes", "not a valid Vessa project file"}}) {
        QFile::remove(site);
        if (bytes != nullptr) Write("site.vep", bytes);
        boxes_.texts.clear();
        ASSERT_TRUE(view_->ReloadProject());
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view_->IsReadingProject(); }));
        EXPECT_EQ(view_->ProjectPath(), site);
        EXPECT_EQ(view_->Items().size(), 3u);
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_TRUE(boxes_.texts[0].contains(message)) << boxes_.texts[0].toStdString();
    }
}

// The desktop's MIME tool answers only once the test lets it: the answer given, then the last part of the
// type asked about.
class ProjectProgramTest : public ProjectReadingTest {
  protected:
    void SetUp() override {
        ProjectReadingTest::SetUp();
        Write("notes.xyz", "notes");
        Write("pic.png", "png");
        ASSERT_EQ(view_->AddFiles({folder_.filePath("notes.xyz"), folder_.filePath("pic.png")}, nullptr), 2);
        previousResponder_ = SetDesktopOpenResponder([this](const QString& path) {
            desktopOpened_ << path;
            return true;
        });
    }
    void TearDown() override {
        SetDesktopOpenResponder(previousResponder_);
        ProjectReadingTest::TearDown();
    }
    // Whole or not at all: the tool may look at any moment.
    void Answer(const QByteArray& entry) {
        QFile answer(tool_.FilePath("answer.new"));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(entry);
        answer.close();
        ASSERT_TRUE(QFile::rename(answer.fileName(), tool_.FilePath("answer")));
    }
    bool QueriesAnswered() {
        return WaitFor([&] {
            FlushDeletes();
            return view_->findChild<QObject*>(QStringLiteral("DefaultProgramQuery")) == nullptr;
        });
    }

    FakeMimeTool tool_{
        QStringLiteral("answer=\"$(dirname \"$0\")/answer\"\n"
                       "while [ ! -f \"$answer\" ]; do sleep 0.01; done\n"
                       "echo \"$(cat \"$answer\")-${3##*/}\"\n")};
    DesktopOpenResponder previousResponder_;
    QStringList desktopOpened_;
};

TEST_F(ProjectProgramTest, AnItemOpensWithItsProgramOnceTheDesktopNamesItIfTheProjectStillHoldsIt) {
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "project closed before the answer" : "project open");
        desktopOpened_.clear();
        QFile::remove(tool_.FilePath("answer"));
        view_->OpenItem(Item("notes.xyz")->treeItem);
        EXPECT_TRUE(desktopOpened_.isEmpty()) << "the pane does not wait for the desktop";
        if (closeFirst) view_->CloseProject(false, {});
        Answer("viewer");
        ASSERT_TRUE(QueriesAnswered());
        EXPECT_EQ(desktopOpened_, closeFirst ? QStringList() : QStringList{folder_.filePath("notes.xyz")});
    }
}

TEST_F(ProjectProgramTest, ThePageNamesTheProgramOnceTheDesktopHasSaidWhileItShowsTheSameFile) {
    const QList<CPropertyDlgPage*> pages = PagesOf("notes.xyz");
    ASSERT_EQ(pages.size(), 1);
    auto* page = dynamic_cast<CPropertyNonVafFilePage*>(pages.front());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->openWith.isEmpty()) << "the pane does not wait for the desktop";
    // Another file shown before the answer: the answer about the first goes unused.
    ASSERT_EQ(PagesOf("pic.png").size(), 1);
    Answer("viewer");
    ASSERT_TRUE(QueriesAnswered());
    EXPECT_EQ(page->fileLocation, folder_.filePath("pic.png"));
    EXPECT_EQ(page->openWith, "viewer-png");

    // A query still held when the pane goes ends with it.
    QFile::remove(tool_.FilePath("answer"));
    ASSERT_EQ(PagesOf("notes.xyz").size(), 1);
    EXPECT_TRUE(page->openWith.isEmpty());
}

}  // namespace
