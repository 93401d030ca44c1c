/*
 * Drives the editor of a Branch action through its own controls, with files on disk, and checks
 * what it lists, shows, stores and asks. A test adds a Branch item, writes a destination into its
 * specification and opens the editor. The actions of another file arrive from a background read,
 * so tests wait for that read before they look at the tree. SaveAction puts the editor's choices
 * into the item's specification, while the save command writes the document to disk. File dialogs
 * and message boxes are answered by responders, and the later tests use those same responders to
 * close windows in the middle of a question.
 */
#include "EditorWindowTestSupport.h"
#include "shell/HeldWrites.h"
#include "OpenQuestion.h"

#include "actions/ActionTypes.h"
#include "actions/BranchActionWindow.h"
#include "model/ActionTree.h"
#include "model/QueryDocument.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/Application.h"
#include "platform/BackgroundWork.h"
#include "platform/DialogControls.h"
#include "platform/FileDialog.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ProjectServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <utility>

namespace {

using Window = CBranchActionWindow;

// The open project as the editors see it: the files the test gives it.
class FakeProjectFiles : public IProjectFiles {
  public:
    // Both lists give the same files, so a test does not depend on which of the two the editor
    // asks for.
    std::vector<ProjectFileItem> GetApplicationFileItems() override { return files; }
    std::vector<ProjectFileItem> GetSearchableFileItems() override { return files; }
    void Add(const QString& path) {
        ProjectFileItem file;
        // The path is kept as file system bytes, the same encoding OpenBranch uses when it stores
        // a destination path.
        file.path = QFile::encodeName(path).toStdString();
        files.push_back(file);
    }
    std::vector<ProjectFileItem> files;
};

// Adds a project, a second file and a scripted file dialog to the shared editor fixture. other_ is
// a copy of path_ made before a test adds its Branch, so both files hold Welcome, Inner and Last,
// but b.vaf has no node for the new Branch.
class BranchActionWindowTest : public EditorWindowTest<Window> {
  protected:
    BranchActionWindowTest() : EditorWindowTest(AppIds::IDR_BRANCH_ACTION) {}

    void SetUp() override {
        // The base goes first, because the copy below needs path_ to be on disk already.
        EditorWindowTest::SetUp();
        SetProjectFiles(&project_);
        other_ = Folder() + "/b.vaf";
        ASSERT_TRUE(QFile::copy(path_, other_));
        // An empty chosenFile_ plays the user cancelling. The lambda reads it at the moment of the
        // call, so a test can change the answer between two dialogs, and dialogs_ counts how often
        // one was shown.
        previousDialogs_ = SetFileDialogResponder([this](const FileDialogRequest&) {
            ++dialogs_;
            FileDialogResult result;
            result.accepted = !chosenFile_.isEmpty();
            if (result.accepted) result.paths << chosenFile_;
            return result;
        });
    }
    void TearDown() override {
        // The responder captures this fixture and the project pointer leads to one of its members,
        // so both are taken back before the fixture is destroyed.
        SetFileDialogResponder(previousDialogs_);
        SetProjectFiles(nullptr);
        EditorWindowTest::TearDown();
    }

    // Gives null for an item whose specification is not a Branch. The callers here use the result
    // unchecked, so they pass Branch items only.
    static TBranchSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TBranchSpecification*>(item->GetSpecification());
    }
    // The length comes from the character count and not from a terminator, so the comparison
    // covers the exact stored bytes. An empty text is answered without asking for its buffer.
    static std::string Stored(const CText& text) {
        return text.IsEmpty() ? std::string() : std::string(text.GetText(), text.GetCharacterCount());
    }
    // Writes the three destination parts straight into the specification, then opens the editor on
    // them and waits for its read. An empty file means a branch within the open document. Tests
    // that open several branches give each its own name so that the nodes can be told apart.
    Window* OpenBranch(const QString& file, const QString& server, const QString& action,
                       const QString& name = "Jump") {
        CActionItem* item = Add(action_type::kBranch, name);
        SpecOf(item)->DestinationPath() = CText(QFile::encodeName(file).constData());
        SpecOf(item)->DestinationFile() = CText(server.toUtf8().constData());
        SpecOf(item)->DestinationAction() = CText(action.toUtf8().constData());
        // Cleared after the setup, so that a later IsModified tells of what the editor did and not
        // of the item added here.
        owner_->SetModified(false);
        Window* editor = Open(item);
        if (editor != nullptr) {
            EXPECT_TRUE(ReadsEnded(editor));
        }
        return editor;
    }
    // Lets the editor's reads of other files end (or the editor close); false when one still runs at the
    // deadline.
    [[nodiscard]] static bool ReadsEnded(Window* editor) {
        // Turns null when the window is destroyed while events run, so the condition ends the wait
        // instead of calling into a deleted editor.
        const QPointer<Window> open(editor);
        return WaitFor([&] { return open == nullptr || !open->IsReadingTarget(); });
    }
    static QStringList Entries(Window* editor) {
        QStringList texts;
        for (int index = 0; index < editor->FileList()->count(); ++index)
            texts << editor->FileList()->itemText(index);
        return texts;
    }
    // QComboBox does not emit activated when code sets the index, so the handler is called by
    // hand. On return the read has ended and the tree can be checked against the chosen file.
    static void Choose(Window* editor, int index) {
        editor->FileList()->setCurrentIndex(index);
        editor->OnFileChosen();
        EXPECT_TRUE(ReadsEnded(editor));
    }
    // A press and release on the node as the mouse makes them.
    static void Click(Window* editor, const QString& name, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTreeWidgetItem* node = editor->Tree().FindNode(name);
        ASSERT_NE(node, nullptr);
        // Scrolling comes before the rectangle is taken: visualItemRect is in viewport
        // coordinates, so a point worked out earlier would miss the node once the view moves.
        editor->Tree().scrollToItem(node);
        const QPoint point = editor->Tree().visualItemRect(node).center();
        editor->Tree().OnLButtonDown(keys, point);
        editor->Tree().OnLButtonUp(keys, point);
    }
    // Reads the test file into a document and saves it again with the flag that makes the run-only
    // form, which the editor refuses. The checks are EXPECT because ASSERT needs a function that
    // returns void.
    QString WriteRunOnly() {
        TQueryDocument document;
        EXPECT_EQ(ReadDocument(document, ReadFileBytes(path_.toStdString())), 0);
        const QString path = Folder() + "/locked.vaf";
        EXPECT_EQ(document.SaveApplicationFile(CText(QFile::encodeName(path).constData()), true), 0);
        return path;
    }
    // Keeps the first half of the bytes, so a file of 1000 bytes would become one of 500 that
    // starts correctly and then breaks off. The target is flushed and closed when it goes out of
    // scope, before a caller can open the path.
    QString WriteDamaged() {
        QFile source(path_);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QString path = Folder() + "/broken.vaf";
        QFile target(path);
        EXPECT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(source.read(source.size() / 2));
        return path;
    }

    FakeProjectFiles project_;
    QString other_;
    QString chosenFile_;
    int dialogs_ = 0;
    FileDialogResponder previousDialogs_;
};

// With no stored path the list stands at entry 0, the current file. Saving then fills in the
// action name alone and leaves both paths empty.
TEST_F(BranchActionWindowTest, ABranchWithinItsFileStoresNoPathsAndItsOwnNodeCannotBeChosen) {
    Window* editor = OpenBranch("", "", "");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->FileList()->currentIndex(), 0);
    QTreeWidgetItem* own = editor->Tree().FindNode("Jump");
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(CDestinationTreeCtrl::IsSelectable(own));
    // The click takes the route of a real mouse press, so this checks that the choice is refused
    // and not merely that the node is reported as not selectable.
    Click(editor, "Jump");
    EXPECT_EQ(editor->Tree().GetDestinationName(), "");
    Click(editor, "Inner");
    EXPECT_EQ(editor->Tree().GetDestinationName(), "Inner");
    // The document counts as changed from the click on, before SaveAction has stored anything.
    EXPECT_TRUE(owner_->IsModified());
    editor->SaveAction();
    TBranchSpecification* branch = SpecOf(editor->GetActionItem());
    EXPECT_EQ(Stored(branch->DestinationFile()), "");
    EXPECT_EQ(Stored(branch->DestinationPath()), "");
    EXPECT_EQ(Stored(branch->DestinationAction()), "Inner");
}

// The files go in as zeta, this file, sub/Alpha and b, and come out as Alpha, b, zeta: the order
// follows the file name and ignores the folder, and path_ is left out because "(Current)" stands
// for it.
TEST_F(BranchActionWindowTest, ProjectFilesAreListedByFileNameWithoutThisFileThenTheAddedOnes) {
    project_.Add(Folder() + "/zeta.vaf");
    project_.Add(path_);
    project_.Add(Folder() + "/sub/Alpha.vaf");
    project_.Add(other_);
    Window* editor = OpenBranch("", "", "");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Entries(editor), (QStringList{"(Current)", "Alpha.vaf", "b.vaf", "zeta.vaf", "Other..."}));

    const QString added = Folder() + "/added.vaf";
    ASSERT_TRUE(QFile::copy(path_, added));
    chosenFile_ = added;
    // The last entry, "Other...", opens the file dialog. The file chosen there is placed after the
    // sorted project files and before "Other...", so added.vaf comes behind zeta.vaf although its
    // name would sort earlier.
    Choose(editor, editor->FileList()->count() - 1);
    EXPECT_EQ(Entries(editor),
              (QStringList{"(Current)", "Alpha.vaf", "b.vaf", "zeta.vaf", "added.vaf", "Other..."}));
    EXPECT_EQ(editor->FileList()->currentText(), "added.vaf");
    EXPECT_NE(editor->Tree().FindNode("Welcome"), nullptr);
}

// A server path is shown in two parts, a folder choice and a prefix. The tagged form selects the
// same-folder button and leaves the edit empty; "/apps/b.vaf" selects the other-path button and
// shows "/apps/", with b.vaf taken off. Saving puts the parts together again, and the result must
// match the stored text byte for byte.
TEST_F(BranchActionWindowTest, BothFormsOfTheServerPathComeBackAsTheyWereStored) {
    project_.Add(other_);
    const struct {
        QString stored;
        bool other;
        const char* prefix;
    } cases[] = {{"<@CGIPATH><@APPFILEPATH>b.vaf", false, ""}, {"/apps/b.vaf", true, "/apps/"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored.toStdString());
        Window* editor = OpenBranch(other_, row.stored, "Welcome", row.other ? "ToApps" : "ToSame");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->FileList()->currentText(), "b.vaf");
        auto* otherButton = static_cast<QRadioButton*>(FindControl(editor, Window::kOtherPathButton));
        auto* sameButton = static_cast<QRadioButton*>(FindControl(editor, Window::kSameFolderButton));
        EXPECT_EQ(otherButton->isChecked(), row.other);
        EXPECT_EQ(sameButton->isChecked(), !row.other);
        EXPECT_EQ(static_cast<QLineEdit*>(FindControl(editor, Window::kServerPathEdit))->text(), row.prefix);
        EXPECT_EQ(editor->Tree().GetDestinationName(), "Welcome");
        editor->SaveAction();
        EXPECT_EQ(Stored(SpecOf(editor->GetActionItem())->DestinationFile()), row.stored.toStdString());
        // The local path is stored separately and must not take on the form of the server path.
        EXPECT_EQ(Stored(SpecOf(editor->GetActionItem())->DestinationPath()),
                  QFile::encodeName(other_).toStdString());
    }
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

// The chosen file's local path and the path the server resolves go to their own items; the file keeps the
// local one relative to itself and gives both back as they were.
TEST_F(BranchActionWindowTest, TheChosenFileAndItsServerPathAreStoredApartAndComeBack) {
    project_.Add(other_);
    const struct {
        const char* name;
        const char* prefix;  // typed with the other-path button; none for the same-folder one
        const char* server;
    } cases[] = {{"ToSame", nullptr, "<@CGIPATH><@APPFILEPATH>b.vaf"}, {"ToApps", "/apps/", "/apps/b.vaf"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Window* editor = OpenBranch("", "", "", row.name);
        ASSERT_NE(editor, nullptr);
        // With one project file the list is "(Current)", "b.vaf", "Other...", so index 1 is b.vaf.
        // The assertion below stops the test if that order changes.
        Choose(editor, 1);
        ASSERT_EQ(editor->FileList()->currentText(), "b.vaf");
        Click(editor, "Inner");
        auto* otherButton = static_cast<QRadioButton*>(FindControl(editor, Window::kOtherPathButton));
        auto* edit = static_cast<QLineEdit*>(FindControl(editor, Window::kServerPathEdit));
        if (row.prefix != nullptr) {
            // click() emits the button's signals as a user's press does, which setChecked would
            // not do for clicked.
            otherButton->click();
            edit->setText(row.prefix);
            // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by
            // hand to let the editor hear of the new prefix.
            emit edit->textEdited(row.prefix);
        }
        editor->SaveAction();
        TBranchSpecification* branch = SpecOf(editor->GetActionItem());
        EXPECT_EQ(Stored(branch->DestinationPath()), QFile::encodeName(other_).toStdString());
        EXPECT_EQ(Stored(branch->DestinationFile()), row.server);

        ASSERT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
        // The save goes on in the background, so the file is read back only after the writes have
        // ended; otherwise the old contents could be parsed.
        EXPECT_TRUE(AllWritesEnded());
        TQueryDocument saved;
        ASSERT_EQ(ReadDocument(saved, ReadFileBytes(path_.toStdString())), 0);
        TBranchSpecification* written = nullptr;
        // Visits the nodes in tree order until none is left and picks the Branch by its name. The
        // action names of the two cases differ, so the one saved in the first round is not
        // mistaken for the second.
        for (ActionTreeNode* node = saved.GetRootNode(); node;
             node = NextSpecificationInTree(node, saved.GetRootNode()))
            if (NameOf(node->specification) == row.name)
                written = dynamic_cast<TBranchSpecification*>(node->specification);
        ASSERT_NE(written, nullptr);
        // Both files lie in Folder(), so the full path of b.vaf shrinks to ":b.vaf" in the file,
        // while the server path is written unchanged.
        EXPECT_EQ(Stored(written->DestinationPath()), ":b.vaf");
        EXPECT_EQ(Stored(written->DestinationFile()), row.server);

        // Loading the file again has to turn ":b.vaf" back into the full local path, which is
        // checked on the item before an editor is opened on it.
        CActionItem* item = Reopen(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Stored(SpecOf(item)->DestinationPath()), QFile::encodeName(other_).toStdString());
        editor = Open(item);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(ReadsEnded(editor));
        // The controls belong to the editor window just opened, so the pointers taken from the
        // earlier one are replaced before use.
        otherButton = static_cast<QRadioButton*>(FindControl(editor, Window::kOtherPathButton));
        edit = static_cast<QLineEdit*>(FindControl(editor, Window::kServerPathEdit));
        EXPECT_EQ(editor->FileList()->currentText(), "b.vaf");
        EXPECT_EQ(otherButton->isChecked(), row.prefix != nullptr);
        EXPECT_EQ(edit->text(), row.prefix != nullptr ? row.prefix : "");
        EXPECT_EQ(editor->Tree().GetDestinationName(), "Inner");
        editor->CloseFrame();
        FlushDeletes();
        // Opening an editor and closing it without a choice must leave the document unchanged,
        // even though the paths were taken apart for display.
        EXPECT_FALSE(owner_->IsModified());
    }
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

TEST_F(BranchActionWindowTest, AnotherFileEmptiesTheDestinationAndTheSameFileKeepsIt) {
    project_.Add(other_);
    Window* editor = OpenBranch(other_, "<@CGIPATH><@APPFILEPATH>b.vaf", "Last");
    ASSERT_NE(editor, nullptr);
    // Index 1 is the file already shown, so choosing it again counts as no change and Last
    // survives.
    Choose(editor, 1);
    EXPECT_EQ(editor->Tree().GetDestinationName(), "Last");
    Choose(editor, 0);
    EXPECT_EQ(editor->Tree().GetDestinationName(), "");
    // b.vaf was copied before Jump was added, so finding Jump shows that the tree now comes from
    // the open document.
    EXPECT_NE(editor->Tree().FindNode("Jump"), nullptr);
    EXPECT_TRUE(owner_->IsModified());
}

// Yes to the question leads to the file dialog, which answers with b.vaf. Unlike a new choice in
// the list, a replacement for a missing file keeps the stored action name, so Inner is found again
// in b.vaf.
TEST_F(BranchActionWindowTest, AMissingFileIsAskedForAndLookedForWithAFileDialog) {
    boxes_.answer = IDYES;
    chosenFile_ = other_;
    Window* editor = OpenBranch(Folder() + "/gone.vaf", "<@CGIPATH><@APPFILEPATH>gone.vaf", "Inner");
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(boxes_.texts.isEmpty());
    EXPECT_TRUE(boxes_.texts.first().startsWith("This action's destination application file, "));
    EXPECT_TRUE(boxes_.texts.first().contains("gone.vaf"));
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(editor->FileList()->currentText(), "b.vaf");
    EXPECT_EQ(editor->Tree().GetDestinationName(), "Inner");
}

TEST_F(BranchActionWindowTest, AMissingFileLeftUnfoundKeepsTheStoredServerPath) {
    // Answered No, or Yes and the file dialog cancelled.
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes, then Cancel");
        boxes_.answer = answer;
        chosenFile_.clear();
        Window* editor = OpenBranch(Folder() + "/gone.vaf", "", "Inner", answer == IDNO ? "No" : "Cancel");
        ASSERT_NE(editor, nullptr);
        CActionItem* item = editor->GetActionItem();
        editor->SaveAction();
        // The server path was stored empty and has to stay so; the editor may not build one from
        // gone.vaf when it saves.
        EXPECT_EQ(Stored(SpecOf(item)->DestinationFile()), "");
        EXPECT_EQ(Stored(SpecOf(item)->DestinationPath()),
                  QFile::encodeName(Folder() + "/gone.vaf").toStdString());
        editor->CloseFrame();
        // Neither the refused question nor the save without a choice may mark the document as
        // changed.
        EXPECT_FALSE(owner_->IsModified());
    }
}

// The message column holds the number of a string resource as text, so that it serves both as the
// trace label and, turned into a number, to look up the expected wording.
TEST_F(BranchActionWindowTest, RunOnlyAndDamagedFilesAreRefused) {
    Window* editor = OpenBranch("", "", "");
    ASSERT_NE(editor, nullptr);
    const struct {
        QString path;
        const char* message;
    } cases[] = {{WriteRunOnly(), "61323"}, {WriteDamaged(), "61319"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        // Emptied for each case, so that a size of 1 means one message for this file and not one
        // left over from the case before.
        boxes_.texts.clear();
        chosenFile_ = row.path;
        Choose(editor, editor->FileList()->count() - 1);
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_EQ(boxes_.texts.first(), LoadResourceString(QString(row.message).toUInt()));
        // After a refusal the list falls back to the current file and does not stay on "Other..."
        // or on the file that could not be used.
        EXPECT_EQ(editor->FileList()->currentIndex(), 0);
    }
}

// A destination missing from its file is warned of and stays stored until the user chooses a node, in
// another file and in this one.
TEST_F(BranchActionWindowTest, AVanishedDestinationIsWarnedOfAndKeptUntilAnotherIsChosen) {
    project_.Add(other_);
    const struct {
        QString file;
        const char* server;
        const char* name;
    } cases[] = {{other_, "<@CGIPATH><@APPFILEPATH>b.vaf", "ToOther"}, {"", "", "ToSelf"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        boxes_.texts.clear();
        Window* editor = OpenBranch(row.file, row.server, "Gone", row.name);
        ASSERT_NE(editor, nullptr);
        // OpenBranch has waited for the read, so a warning that depends on the other file's
        // actions has been given by now.
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_EQ(boxes_.texts.first(),
                  "The destination action, Gone, cannot be found in the application file. Please "
                  "select a new destination.");
        EXPECT_EQ(editor->Tree().GetDestinationName(), "");
        TBranchSpecification* spec = SpecOf(editor->GetActionItem());
        // Saved with nothing chosen: the tree reports an empty destination, yet the stored name
        // must stay "Gone" and the document unmodified. Copying the tree's empty name on save
        // would lose the user's data.
        editor->SaveAction();
        EXPECT_EQ(Stored(spec->DestinationAction()), "Gone");
        EXPECT_EQ(Stored(spec->DestinationFile()), row.server);
        EXPECT_FALSE(owner_->IsModified());
        // A click on a node is what replaces the stored name and marks the document as changed.
        Click(editor, "Inner");
        editor->SaveAction();
        EXPECT_EQ(Stored(spec->DestinationAction()), "Inner");
        EXPECT_TRUE(owner_->IsModified());
        editor->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(BranchActionWindowTest, GoToDestinationOpensTheOtherFileAndSelectsTheAction) {
    project_.Add(other_);
    Window* editor = OpenBranch(other_, "<@CGIPATH><@APPFILEPATH>b.vaf", "Inner");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->ContextMenu().front().text.endsWith(":Inner)"));
    editor->GoToDestination();
    // Asks for the same path once more to get hold of the document, which must not be the one that
    // owns the Branch.
    Document* opened = Application::Instance()->OpenDocumentFile(other_);
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened, static_cast<Document*>(owner_));
    // Guarded, because the wait below runs events and the window could be destroyed during them.
    QPointer<CActionsWindow> actions;
    for (View* view : opened->Views())
        if (!actions) actions = dynamic_cast<CActionsWindow*>(view);
    ASSERT_NE(actions, nullptr);
    // The file is read off the UI thread; the action is selected once the tree shows it.
    ASSERT_TRUE(WaitFor([&] { return actions && !actions->IsAwaitingFile(); }));
    const QList<QTreeWidgetItem*> selected = actions->Tree().selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(0), "Inner");
}

TEST_F(BranchActionWindowTest, InAReadOnlyFileTheDestinationCannotChange) {
    CActionItem* item = Add(action_type::kBranch, "Fixed");
    SpecOf(item)->DestinationAction() = CText("Welcome");
    // The destination was written past the editor, so the document is marked as changed by hand
    // before the save command runs.
    owner_->SetModified(true);
    ASSERT_TRUE(RunCommand(actions_, FrameworkIds::ID_FILE_SAVE));
    EXPECT_TRUE(AllWritesEnded());
    // Done after the writes have ended, so that the save is not caught by the file turning
    // read-only halfway. The click on Last must then leave Welcome as the destination.
    MakeFileReadOnly();
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Tree().GetDestinationName(), "Welcome");
    Click(editor, "Last");
    EXPECT_EQ(editor->Tree().GetDestinationName(), "Welcome");
}

// The editor, or its whole file, closes while the editor asks about a destination file or while its file
// dialog is open; what asked ends there without touching the closed window.
TEST_F(BranchActionWindowTest, AWindowClosedWhileTheEditorAsksEndsWhatAsked) {
    const QString runOnly = WriteRunOnly();
    const QString damaged = WriteDamaged();
    enum class Asks { kBox, kFileDialog };
    const struct {
        const char* question;
        Asks asks;
        QString missing;  // the destination the editor opens on; empty for this file
        QString chosen;   // the file the file dialog chooses for the list's last entry
    } questions[] = {
        {"find the missing file?", Asks::kBox, Folder() + "/gone.vaf", ""},
        {"the file dialog for the missing file", Asks::kFileDialog, Folder() + "/gone.vaf", other_},
        {"a run-only file refused", Asks::kBox, "", runOnly},
        {"an unreadable file refused", Asks::kBox, "", damaged},
        {"the file dialog of the list", Asks::kFileDialog, "", other_},
    };
    for (const bool wholeFile : {false, true}) {
        for (const auto& row : questions) {
            SCOPED_TRACE(std::string(row.question) +
                         (wholeFile ? ", the file closed" : ", the editor closed"));
            // A round that closed the whole file leaves owner_ null, so the next one starts by
            // opening a document again.
            if (owner_ == nullptr) OpenOwner();
            CActionItem* item = Add(action_type::kBranch, "Jump");
            SpecOf(item)->DestinationPath() = CText(QFile::encodeName(row.missing).constData());
            SpecOf(item)->DestinationAction() = CText("Inner");
            QPointer<CActionWindow> closing;
            int closed = 0;
            const auto close = [&] {
                // Only the first question closes anything. A further question of the same kind
                // still raises the count, so the check for exactly 1 at the end also shows that
                // the editor did not ask again after it was closed.
                if (++closed > 1) return;
                closing = item->GetEditorWindow();
                if (wholeFile) {
                    owner_->SetModifiedFlag(false);
                    // owner_ is set to null before the close begins, so neither the code below nor
                    // the next round can use the closed document through it.
                    std::exchange(owner_, nullptr)->OnCloseDocument();
                } else if (closing != nullptr) {
                    closing->CloseFrame();
                }
                // Events run before the answer goes back, as they would under a real modal box, so
                // the asker resumes in the state a user could bring about.
                RunEventsWhileAsking();
            };
            const MessageBoxResponder boxes = SetMessageBoxResponder([&](const MessageBoxRequest&) {
                if (row.asks == Asks::kBox) close();
                // Yes in each case, so that the question about a missing file goes on to the file
                // dialog. The file dialog rounds close there and let the box before it pass.
                return IDYES;
            });
            const FileDialogResponder dialogs = SetFileDialogResponder([&](const FileDialogRequest&) {
                if (row.asks == Asks::kFileDialog) close();
                FileDialogResult result;
                result.accepted = true;
                result.paths << row.chosen;
                return result;
            });
            // A missing destination is asked for within the open; another file is chosen in the list.
            const QPointer<CActionsWindow> actions(actions_);
            actions_->OpenAction(item);
            // item is looked at only while the actions window is alive; after the whole file has
            // closed it may no longer exist.
            if (auto* editor =
                    actions != nullptr ? dynamic_cast<Window*>(item->GetEditorWindow()) : nullptr) {
                EXPECT_TRUE(ReadsEnded(editor));
            }
            // A count of 0 means that opening asked nothing, as for the rows with no missing file.
            // The last list entry then opens the dialog, which hands over row.chosen; for the
            // run-only and damaged files the refusal box is what closes the window.
            if (closed == 0 && actions != nullptr) {
                if (auto* editor = dynamic_cast<Window*>(item->GetEditorWindow())) {
                    editor->FileList()->setCurrentIndex(editor->FileList()->count() - 1);
                    editor->OnFileChosen();
                    EXPECT_TRUE(ReadsEnded(editor));
                }
            }
            // Both responders refer to locals of this round, so the earlier ones are put back
            // before those locals go out of scope.
            SetFileDialogResponder(dialogs);
            SetMessageBoxResponder(boxes);
            FlushDeletes();
            EXPECT_EQ(closed, 1);
            EXPECT_TRUE(closing.isNull());
            // Where only the editor was closed the document is still open, and it is closed here
            // so that the next round begins with a new one.
            if (owner_ != nullptr) {
                owner_->SetModifiedFlag(false);
                std::exchange(owner_, nullptr)->OnCloseDocument();
                FlushDeletes();
            }
        }
    }
}

// Another file's actions are read off the UI thread: the tree fills once the read ends, with the file the
// list shows then.
TEST_F(BranchActionWindowTest, AnotherFilesTreeFillsOnceItsReadEndsAndOnlyWhileItIsStillChosen) {
    project_.Add(other_);
    CActionItem* item = Add(action_type::kBranch, "Jump");
    SpecOf(item)->DestinationPath() = CText(QFile::encodeName(other_).constData());
    SpecOf(item)->DestinationAction() = CText("Inner");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    // Right after the open the read is under way and the tree does not hold the other file's
    // actions yet. The checks come before events are run, so the result cannot have been delivered
    // in between.
    EXPECT_TRUE(editor->IsReadingTarget());
    EXPECT_EQ(editor->Tree().FindNode("Inner"), nullptr);
    ASSERT_TRUE(ReadsEnded(editor));
    ASSERT_EQ(editor->Tree().topLevelItemCount(), 1);
    EXPECT_EQ(editor->Tree().topLevelItem(0)->text(0), "b.vaf");
    EXPECT_EQ(editor->Tree().GetDestinationName(), "Inner");

    // The other file chosen again, then this file before that read ends.
    editor->FileList()->setCurrentIndex(1);
    editor->OnFileChosen();
    EXPECT_TRUE(editor->IsReadingTarget());
    Choose(editor, 0);
    // The abandoned read gets its chance to do harm: the jobs are waited for, then events run
    // again to deliver a result queued for the UI thread. The tree must still show this file
    // afterwards.
    QCoreApplication::processEvents();
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->Tree().topLevelItemCount(), 1);
    EXPECT_NE(editor->Tree().topLevelItem(0)->text(0), "b.vaf");
    EXPECT_NE(editor->Tree().FindNode("Jump"), nullptr);
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

// A destination file whose read does not end (a pipe no one writes to) holds its read: the editor, or its
// whole file, closes at once and the result is dropped once the read ends.
TEST_F(BranchActionWindowTest, AHeldReadEndsWithTheEditorThatAskedForIt) {
    const QString held = Folder() + "/held.vaf";
    // A named pipe can be opened like a file, but a read from it blocks while it is empty and a
    // writer has it open, which makes a read of any length the test needs.
    ASSERT_EQ(mkfifo(QFile::encodeName(held).constData(), 0600), 0);
    for (const bool wholeFile : {false, true}) {
        SCOPED_TRACE(wholeFile ? "the file closed" : "the editor closed");
        // Held open for writing, so the read waits for bytes until this closes.
        const int writer = open(QFile::encodeName(held).constData(), O_RDWR);
        ASSERT_GE(writer, 0);
        if (owner_ == nullptr) OpenOwner();
        CActionItem* item = Add(action_type::kBranch, "Jump");
        SpecOf(item)->DestinationPath() = CText(QFile::encodeName(held).constData());
        Window* editor = Open(item);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->IsReadingTarget());
        // What the editor stores meanwhile is what it was given.
        editor->SaveAction();
        EXPECT_EQ(Stored(SpecOf(item)->DestinationPath()), QFile::encodeName(held).toStdString());
        EXPECT_FALSE(owner_->IsModified());
        const QPointer<Window> closing(editor);
        if (wholeFile) {
            owner_->SetModifiedFlag(false);
            std::exchange(owner_, nullptr)->OnCloseDocument();
        } else {
            editor->CloseFrame();
        }
        // The pipe is still held here, so the window has to be destroyed while its read is
        // blocked; a close that waited for the read would hang.
        FlushDeletes();
        EXPECT_TRUE(closing.isNull());
        // Closing the writer gives the blocked read its end of file. It must come before the wait
        // for the jobs, which could not succeed while the pipe is held.
        close(writer);
        EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
        // Delivers a result queued for the UI thread. Its editor is gone, so no message box may
        // come of it.
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes_.texts.isEmpty());
    }
}

}  // namespace
