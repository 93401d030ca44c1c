// Saving a text file, the project file and an application file whose properties the Project pane edits: each
// is written off the UI thread while the program goes on taking edits, and every route that needs the file on
// disk waits for the write.

#include "FullDisk.h"
#include "ProjectInAppTest.h"
#include "ThreadWaits.h"
#include "actions/ActionsWindow.h"
#include "editors/EditorWindows.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditWindow.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/WatchedReadFile.h"
#include "platform/CommandTarget.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/ModelText.h"
#include "platform/resources/FrameworkIds.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/AppTestSupport.h"
#include "shell/DocTemplates.h"
#include "shell/HeldWrites.h"
#include "shell/MainFrame.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <iterator>
#include <vector>

namespace {

QByteArray SavedFixture(const char* name) {
    QFile file(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + '/' + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray BytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The properties of the application file as it stands on disk.
ProjectDocumentProperties PropertiesOnDisk(const QString& path) {
    TDataFile file;
    TQueryDocument document;
    if (file.Open(PathText(path), TDataFile::kRead) == 0)
        ReadApplicationFileWatched(file, document, [](uint32_t, uint32_t) { return true; });
    return ProjectDocumentProperties::Of(document);
}

// The message boxes shown, each with its buttons; every one is answered No.
class AskedBoxes {
  public:
    AskedBoxes() {
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            asked.append(request);
            return IDNO;
        });
    }
    ~AskedBoxes() { SetMessageBoxResponder(previous_); }
    QStringList Texts() const {
        QStringList texts;
        for (const MessageBoxRequest& request : asked) texts << request.text;
        return texts;
    }

    QList<MessageBoxRequest> asked;

  private:
    MessageBoxResponder previous_;
};

// One kind of file the program saves: how a change is made and its save started, a change the save under
// way does not carry, what the file holds, whether the program takes it as unsaved, and what a failed write
// tells.
struct SavedKind {
    const char* name;
    std::function<void(const char* marker)> saveChange;
    std::function<void()> editUnsaved;
    std::function<bool(const char* marker)> fileHolds;
    std::function<bool()> modified;
    std::function<QString()> failure;
};

class ProjectSavingInBackgroundTest : public ProjectInAppTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProjectInAppTest::SetUp());
        Write("page.htm", "<p>page</p>\r\n");
        Write("shop.vaf", SavedFixture("appfile/shop.vaf"));
        Write("site.vep",
              "#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor Generated File\r\n"
              "#Format Version 2.0\r\n\r\n#Begin Source File\r\nSOURCE=:shop.vaf\r\n#End Source File\r\n" +
                  QByteArray(1, '\0'));
        OpenFiles();
    }
    void TearDown() override {
        ProjectInAppTest::TearDown();
        // The pane writes its last change as it goes: the write ends before its folder does.
        EXPECT_TRUE(AllWritesEnded());
    }
    // The project in its tab, the text file in its window, and the application file loaded for its pages.
    void OpenFiles() {
        frame_->Workspace()->EnsureProjectView();
        frame_->Workspace()->ShowProjectTab();
        view_ = dynamic_cast<CProjectView*>(frame_->GetProjectView());
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(view_->OpenProjectFile(folder_.filePath("site.vep")));
        text_ =
            dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(folder_.filePath("page.htm")));
        ASSERT_NE(text_, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return text_ && !text_->IsReading(); }));
        view_->ClearSelection();
        Item()->treeItem->setSelected(true);
        QList<CPropertyDlgPage*> pages;
        view_->FillPropertyPages(pages);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Item()->document != nullptr; }));
        // The pages' document stays loaded: a selected item's goes back to its file at every activation.
        view_->ClearSelection();
    }
    // The application file's item: the files the project kind adds may come before it.
    CProjectItem* Item() const {
        if (view_ != nullptr)
            for (const auto& item : view_->Items())
                if (item->name == "shop.vaf") return item.get();
        return nullptr;
    }
    void Reopen() {
        Restart();
        OpenFiles();
    }

    // Runs what starts a write, and lets that write fail as on a full disk.
    void FailWrite(const std::function<void()>& start) {
        HeldWrites held;
        start();
        ASSERT_TRUE(held.AwaitWrite());
        FullDisk full;
        held.Release();
        ASSERT_TRUE(AllWritesEnded());
    }
    // A change to the project whose write failed: the project holds it unwritten.
    void LeaveUnwrittenChange() {
        MessageBoxRecorder told;
        ASSERT_NO_FATAL_FAILURE(FailWrite([this] { Kinds()[1].saveChange("Unwritten"); }));
        ASSERT_EQ(told.texts, QStringList{Kinds()[1].failure()});
        ASSERT_TRUE(view_->IsModified());
    }
    bool HoldsUnwrittenChange() const {
        if (view_ == nullptr || view_->ProjectPath() != folder_.filePath("site.vep") || !view_->IsModified())
            return false;
        for (const auto& item : view_->Items())
            if (item->name == "Unwritten") return true;
        return false;
    }

    // Typed at the start of the text, as the user would: the view asks and marks the window.
    void TypeText(const char* typed) {
        CTextEditWindow* editor = text_->Editor();
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
        ASSERT_TRUE(editor->ReplaceSelectionChecked(QString::fromLatin1(typed)));
    }

    std::vector<SavedKind> Kinds() {
        return {
            {"text file",
             [this](const char* marker) {
                 TypeText(marker);
                 EXPECT_TRUE(text_->DoFileSave());
             },
             [this] { TypeText("unsaved"); },
             [this](const char* marker) { return BytesOf(folder_.filePath("page.htm")).contains(marker); },
             [this] {
                 return text_->IsTextModified() && text_->IsModified() && text_->Title().endsWith(" *");
             },
             [] { return LoadResourceString(FrameworkIds::IDP_FAILED_TO_SAVE_DOC); }},
            {"project file",
             [this](const char* marker) {
                 Write(marker, "");
                 EXPECT_TRUE(view_->AddFileToProject(folder_.filePath(marker), nullptr, nullptr, true));
             },
             // A folder opened is a change written with the next one.
             [this] { view_->InsertFolderItem(view_->Root(), "opened", true)->setExpanded(true); },
             [this](const char* marker) { return BytesOf(folder_.filePath("site.vep")).contains(marker); },
             [this] { return view_->IsModified(); },
             [this] {
                 return LoadResourceString(AppFileIds::IDS_SAVE_WRITE_FAILED)
                     .arg(folder_.filePath("site.vep"));
             }},
            {"application file of the pages",
             [this](const char* marker) {
                 Item()->document->SetAuthor(CText(marker));
                 EXPECT_TRUE(view_->SaveItemDocument(Item()));
             },
             [this] { Item()->document->SetTitle(CText("unsaved")); },
             [this](const char* marker) {
                 return PropertiesOnDisk(folder_.filePath("shop.vaf")).author == marker;
             },
             [this] {
                 return Item()->document != nullptr &&
                        ProjectDocumentProperties::Of(*Item()->document) != Item()->loadedProperties;
             },
             [this] {
                 return LoadResourceString(ProjectIds::IDS_PROPERTIES_WRITE_FAILED)
                     .arg(folder_.filePath("shop.vaf"));
             }},
        };
    }

    QPointer<CProjectView> view_;
    QPointer<CTextEditDocument> text_;
    // Leaving at the end discards what a test left unsaved.
    MessageBoxRecorder boxes_;
};

// Saved for the state that was written: an edit made while the file is written keeps it unsaved, and a save
// with none leaves it saved.
TEST_F(ProjectSavingInBackgroundTest, AnEditWhileTheFileIsWrittenKeepsItUnsaved) {
    for (const SavedKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        kind.saveChange("Plain");
        ASSERT_TRUE(AllWritesEnded());
        EXPECT_TRUE(kind.fileHolds("Plain"));
        EXPECT_FALSE(kind.modified());

        HeldWrites held;
        kind.saveChange("Written");
        ASSERT_TRUE(held.AwaitWrite());
        kind.editUnsaved();
        held.Release();
        ASSERT_TRUE(AllWritesEnded());
        EXPECT_TRUE(kind.fileHolds("Written"));
        EXPECT_TRUE(kind.modified());
        EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
    }
}

// A write that fails once under way reaches the user, and the change stays unsaved.
TEST_F(ProjectSavingInBackgroundTest, AFailedWriteReachesTheUserAndKeepsTheChangeUnsaved) {
    for (const SavedKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        MessageBoxRecorder boxes;
        HeldWrites held;
        kind.saveChange("Failed");
        ASSERT_TRUE(held.AwaitWrite());
        {
            FullDisk full;
            held.Release();
            ASSERT_TRUE(AllWritesEnded());
        }
        EXPECT_EQ(boxes.texts, QStringList{kind.failure()});
        EXPECT_FALSE(kind.fileHolds("Failed"));
        EXPECT_TRUE(kind.modified());
    }
}

// Leaving the program waits for the write under way, and goes once the file is in place.
TEST_F(ProjectSavingInBackgroundTest, LeavingWaitsForTheWriteUnderWay) {
    for (const SavedKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Reopen();
        MessageBoxRecorder boxes;
        HeldWrites held;
        kind.saveChange("Closed");
        ASSERT_TRUE(held.AwaitWrite());
        EXPECT_FALSE(CloseFrame());
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame_->isVisible()) << "closed before the file was written";
        EXPECT_FALSE(kind.fileHolds("Closed"));
        held.Release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !frame_->isVisible(); }));
        EXPECT_TRUE(kind.fileHolds("Closed"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    }
}

// The text file's window, closed while its file is written, closes once the file is in place; the project
// closed meanwhile still has its last change written.
TEST_F(ProjectSavingInBackgroundTest, ClosingWaitsForTheWriteOrLeavesItToEnd) {
    const struct {
        const char* name;
        std::function<void()> saveChange;
        std::function<void()> close;
        std::function<bool()> closed;
    } cases[] = {
        {"the text file's window", [this] { Kinds()[0].saveChange("Closed"); },
         [this] { text_->FirstFrame()->close(); }, [this] { return text_ == nullptr; }},
        {"the project", [this] { Kinds()[1].saveChange("Closed"); },
         [this] { EXPECT_TRUE(frame_->OnCmdMsg(AppIds::ID_PROJECT_CLOSE, CommandPass::Run, nullptr)); },
         [this] { return view_ == nullptr; }},
    };
    const QString files[] = {folder_.filePath("page.htm"), folder_.filePath("site.vep")};
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].name);
        Reopen();
        MessageBoxRecorder boxes;
        HeldWrites held;
        cases[index].saveChange();
        ASSERT_TRUE(held.AwaitWrite());
        cases[index].close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(BytesOf(files[index]).contains("Closed"));
        held.Release();
        ASSERT_TRUE(AllWritesEnded());
        FlushDeletes();
        EXPECT_TRUE(cases[index].closed());
        EXPECT_TRUE(BytesOf(files[index]).contains("Closed"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    }
}

// The file the program has just written is no change from outside, also before the program has heard that
// the write is through: nothing is offered for reload, and the pages' file is written again.
TEST_F(ProjectSavingInBackgroundTest, TheProgramsOwnWriteIsNotTakenForAChangeOnDisk) {
    for (const SavedKind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        {
            HeldWrites held;
            kind.saveChange("Own");
            ASSERT_TRUE(held.AwaitWrite());
        }
        ASSERT_TRUE(HoldsWithin([&] { return kind.fileHolds("Own"); })) << "the file was not written";
        frame_->CheckForOutsideChanges(true);
        ASSERT_TRUE(AllWritesEnded());
        frame_->CheckForOutsideChanges(true);
        kind.saveChange("Again");
        ASSERT_TRUE(AllWritesEnded());
        EXPECT_TRUE(kind.fileHolds("Again"));
        EXPECT_FALSE(kind.modified());
        EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
    }
}

// Every route that closes the project writes its last change first. When that write fails the user is told
// and asked whether to let the changes go, No by default: No keeps the project open with them.
TEST_F(ProjectSavingInBackgroundTest, AProjectWhoseLastWriteFailsStaysOpenWithItsChanges) {
    const QString site = folder_.filePath("site.vep");
    const QString other = folder_.filePath("other.vep");
    const QString made = folder_.filePath("made.vep");
    const QByteArray original = BytesOf(site);
    Write("other.vep", original);
    const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest&) {
        return FileDialogResult{true, {made}, 0};
    });
    const struct {
        const char* name;
        std::function<void()> close;
        std::function<bool()> closed;
    } routes[] = {
        {"Close Project",
         [this] { EXPECT_TRUE(frame_->OnCmdMsg(AppIds::ID_PROJECT_CLOSE, CommandPass::Run, nullptr)); },
         [this] {
             FlushDeletes();
             return view_ == nullptr;
         }},
        {"opening another project", [&] { frame_->OpenProject(other); },
         [&] { return view_ != nullptr && view_->ProjectPath() == other; }},
        {"New Project",
         [this] { EXPECT_TRUE(frame_->OnCmdMsg(AppIds::ID_PROJECT_NEW, CommandPass::Run, nullptr)); },
         [&] { return view_ != nullptr && view_->ProjectPath() == made; }},
        {"leaving the program", [this] { CloseFrame(); }, [this] { return !frame_->isVisible(); }},
    };
    for (const auto& route : routes) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(route.name) + (fails ? ", the write fails" : ", the write succeeds"));
            Restart();
            ASSERT_TRUE(AllWritesEnded());
            Write("site.vep", original);
            ASSERT_NO_FATAL_FAILURE(OpenFiles());
            QFile::remove(made);
            ASSERT_NO_FATAL_FAILURE(LeaveUnwrittenChange());
            AskedBoxes boxes;
            if (fails) {
                ASSERT_NO_FATAL_FAILURE(FailWrite(route.close));
            } else {
                route.close();
                ASSERT_TRUE(
                    ProcessEventsUntil([&] { return view_ == nullptr || !view_->IsReadingProject(); }));
                ASSERT_TRUE(AllWritesEnded());
            }
            if (!fails) {
                EXPECT_TRUE(route.closed());
                EXPECT_TRUE(BytesOf(site).contains("Unwritten"));
                EXPECT_FALSE(boxes.Texts().contains(Kinds()[1].failure()));
                continue;
            }
            EXPECT_FALSE(route.closed());
            EXPECT_TRUE(HoldsUnwrittenChange());
            EXPECT_TRUE(frame_->isVisible());
            EXPECT_FALSE(BytesOf(site).contains("Unwritten"));
            ASSERT_EQ(boxes.asked.size(), 2) << boxes.Texts().join('\n').toStdString();
            EXPECT_EQ(boxes.asked[0].text, Kinds()[1].failure());
            EXPECT_EQ(boxes.asked[1].text, LoadResourceString(ProjectIds::IDS_CLOSE_LOSES_CHANGES).arg(site));
            EXPECT_EQ(boxes.asked[1].style & MB_DEFBUTTON_MASK, MB_DEFBUTTON2) << "Enter keeps the changes";
        }
    }
    SetFileDialogResponder(previous);
}

// While Close Project waits for its last write, nothing else starts on the project: the commands that would
// close it again or change it are disabled, and opening another project by another route is told to wait.
TEST_F(ProjectSavingInBackgroundTest, ACloseWaitingForItsWriteDisablesWhatWouldCloseItAgain) {
    const QString site = folder_.filePath("site.vep");
    const QString other = folder_.filePath("other.vep");
    Write("other.vep", BytesOf(site));
    ASSERT_NO_FATAL_FAILURE(LeaveUnwrittenChange());
    const auto enabled = [this](CommandId id) {
        CommandUI ui(id);
        frame_->OnCmdMsg(id, CommandPass::Update, &ui);
        return ui.Enabled();
    };
    const CommandId commands[] = {AppIds::ID_PROJECT_CLOSE, AppIds::ID_PROJECT_NEW, AppIds::ID_PROJECT_OPEN,
                                  AppIds::ID_PROJECT_NEW_FOLDER, AppIds::ID_PROJECT_ADD_FILES};
    for (const CommandId id : commands) EXPECT_TRUE(enabled(id)) << id;
    AskedBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(FailWrite([&] {
        EXPECT_TRUE(frame_->OnCmdMsg(AppIds::ID_PROJECT_CLOSE, CommandPass::Run, nullptr));
        for (const CommandId id : commands) EXPECT_FALSE(enabled(id)) << id;
        // Another project opened meanwhile (a recent file, a dropped file) is told to wait.
        frame_->OpenProject(other);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !boxes.asked.empty(); }));
    }));
    ASSERT_EQ(boxes.asked.size(), 3) << boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(boxes.asked[0].text, LoadResourceString(ProjectIds::IDS_PROJECT_STILL_CLOSING).arg(site));
    EXPECT_EQ(boxes.asked[2].text, LoadResourceString(ProjectIds::IDS_CLOSE_LOSES_CHANGES).arg(site));
    EXPECT_TRUE(HoldsUnwrittenChange());
    for (const CommandId id : commands) EXPECT_TRUE(enabled(id)) << id;
}

// A reload offered over project changes its file could not take says that it discards them; No, the default,
// keeps them.
TEST_F(ProjectSavingInBackgroundTest, AReloadOverUnwrittenProjectChangesSaysSoAndNoKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(LeaveUnwrittenChange());
    const QString site = folder_.filePath("site.vep");
    Write("site.vep", BytesOf(site).replace("SOURCE=:shop.vaf",
                                            "SOURCE=:shop.vaf\r\n#End Source File\r\n"
                                            "#Begin Source File\r\nSOURCE=:page.htm"));
    AskedBoxes boxes;
    frame_->CheckForOutsideChanges(false);
    ASSERT_TRUE(AllWritesEnded());
    ASSERT_EQ(boxes.asked.size(), 1) << boxes.Texts().join('\n').toStdString();
    EXPECT_TRUE(
        boxes.asked[0].text.endsWith(LoadResourceString(AppIds::IDS_RELOAD_DISCARDS_PROJECT_CHANGES)));
    EXPECT_EQ(boxes.asked[0].style & MB_DEFBUTTON_MASK, MB_DEFBUTTON2) << "Enter keeps the changes";
    EXPECT_FALSE(view_->IsReadingProject());
    EXPECT_TRUE(HoldsUnwrittenChange());
}

}  // namespace
