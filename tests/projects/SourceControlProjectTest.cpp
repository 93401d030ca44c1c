// A project under source control in a real repository: binding it by adding the root, the boxes of its
// files, the commands of the tree and the reconnect when it is opened again.

#include "EventWaits.h"
#include "FullDisk.h"
#include "SourceControlTestSupport.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "projects/ProjectView.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "shell/HeldWrites.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

using namespace scc;
using namespace vessa_test;

namespace {

// Answers message boxes and records their texts.
class Answers {
  public:
    // The lambda holds this object's address, so the object must stay where it is until the
    // destructor has put the earlier responder back. A box raised meanwhile does not wait for a
    // user: its text is recorded and it gets the current answer at once.
    Answers() {
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            texts.append(request.text);
            return answer;
        });
    }
    ~Answers() { SetMessageBoxResponder(previous_); }
    QStringList texts;
    // Read anew for each box, so a test can switch it between two steps. Yes is the default, which
    // is why most tests agree to a reconnect or an add without setting anything.
    int answer = IDYES;

  private:
    MessageBoxResponder previous_;
};

// Each test starts from a connected provider, a clone without commits, and a new project of three
// files that is not yet bound. Tests that need a binding call BindProject themselves, and the
// helpers below compare full paths inside the work tree.
class SourceControlProjectTest : public GitRepositoryFixture {
  protected:
    void SetUp() override {
        GitRepositoryFixture::SetUp();
        // The hook runs after the clone exists and before the client connects or the project is
        // written, so a derived fixture can change the folder while nothing depends on it yet.
        PrepareFolder();
        ASSERT_TRUE(client_.Connect());
        // This registers the address of a member, so it has to be withdrawn while commands_ still
        // lives. TearDown does that before the members are destroyed.
        SetSourceControlCommands(&commands_);
        project_ = File("site.vep");
        // The blank and the leading dash matter: a git command line that split names at blanks or
        // took them for options would fail on these files.
        for (const char* name : {"page.htm", "with blank.txt", "-leading.txt"})
            WriteFile(File(name), "text");
        // NewProject asks for its path in a file dialog. The responder answers with project_ and
        // is replaced straight afterwards, so later dialogs do not get the same path.
        const FileDialogResponder previous = SetFileDialogResponder([this](const FileDialogRequest&) {
            return FileDialogResult{true, {project_}, 0};
        });
        ASSERT_TRUE(view_->NewProject({}));
        SetFileDialogResponder(previous);
        // Project files are written off the UI thread, so the new file is certain to be on disk
        // only after this wait.
        ASSERT_TRUE(AllWritesEnded());
        ASSERT_EQ(view_->AddFiles({File("page.htm"), File("with blank.txt"), File("-leading.txt")}, nullptr),
                  3);
    }
    void TearDown() override { SetSourceControlCommands(nullptr); }
    virtual void PrepareFolder() {}

    // Rows without a project item are skipped. The result is null when the project does not hold
    // the file, and one test relies on that to show that nothing was added. The rows belong to the
    // tree, so a pointer must not be kept across a replacement of view_.
    QTreeWidgetItem* ItemFor(const QString& name) const {
        for (QTreeWidgetItemIterator it(view_.get()); *it; ++it)
            if (view_->ItemOf(*it) && view_->ItemOf(*it)->path == File(name)) return *it;
        return nullptr;
    }
    // Replaces the selection instead of adding to it. The pointers are dereferenced unchecked, so
    // a name that ItemFor cannot find must not be passed in.
    void Select(std::initializer_list<QTreeWidgetItem*> items) {
        view_->clearSelection();
        view_->Root()->setExpanded(true);
        for (QTreeWidgetItem* item : items) item->setSelected(true);
    }
    // Adds the root with two of the three files; the provider's dialog offers the whole project and the
    // user leaves the third file out and keeps the files checked out: the project is bound and the files
    // committed.
    void BindProject() {
        // The answer has to exist before the command runs, because the dialog is modal and its own
        // event loop delivers the answer. The widgets are found by object name, so "comment",
        // "keep" and "files" must match the names in the component's dialog.
        ComponentDialogAnswer answer([](QDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>("comment")->setPlainText("First version");
            dialog.findChild<QCheckBox*>("keep")->setChecked(true);
            // Matching the end of the text finds the entry whether the list shows the bare name or
            // a longer path.
            auto* files = dialog.findChild<QListWidget*>("files");
            for (QListWidgetItem* item : files->findItems("-leading.txt", Qt::MatchEndsWith))
                item->setCheckState(Qt::Unchecked);
            dialog.accept();
        });
        Select({view_->Root(), ItemFor("page.htm"), ItemFor("with blank.txt")});
        view_->RunSourceControlMenuCommand(4);
        // Callers read the project file as soon as this returns, so the write of the binding must
        // have ended. The check is not fatal: a test whose binding is meant to fail carries on and
        // examines what is left.
        EXPECT_TRUE(AllWritesEnded());
    }
    // Lists the index, not the last commit, so files that are staged but not committed show up
    // too. Git sorts the names by byte, which puts "-leading.txt" before "page.htm". An empty
    // index gives an empty result.
    QByteArray Tracked() { return Git(work_, {"ls-files"}); }
    QString Told() const { return answers_.texts.join('|'); }
    // A fresh account: git knows no identity, so it can record nothing.
    void ForgetIdentity() {
        // GIT_CONFIG_GLOBAL already points at this file, so rewriting it is enough to drop the
        // name and address. With useConfigOnly git refuses to make up an identity from the account
        // and host names.
        WriteFile(temporary_.path() + "/gitconfig",
                  "[init]\n\tdefaultBranch = main\n[user]\n\tuseConfigOnly = true\n");
        // These variables outrank the configuration, so a commit would still succeed if they
        // stayed. SetUp sets them again for the next test.
        for (const char* name :
             {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"})
            qunsetenv(name);
        // Boxes from an earlier step are dropped, so that Told() afterwards holds just what the
        // failing command said.
        answers_.texts.clear();
    }

    // Declared first and therefore destroyed last: a box raised while the view or the commands go
    // away still finds its responder.
    Answers answers_;
    QWidget frame_;
    CSourceControl client_{GitComponentPath()};
    std::unique_ptr<CProjectView> view_ = std::make_unique<CProjectView>();
    // Declared after the client, the frame and the view it works with, so it is destroyed before
    // them. The view is fetched through a callback, so a test may put a new one into view_ and the
    // commands follow it.
    CSourceControlCommands commands_{client_, &frame_, [this] { return view_.get(); }};
    QString project_;
};

// One file goes through the whole cycle, and each step starts from the state the previous one
// left. The committed content of page.htm goes from "text" to "changed" to "third", and Undo must
// return to "third".
TEST_F(SourceControlProjectTest, AddingTheRootBindsTheProjectAndMarksItsFiles) {
    BindProject();
    const QByteArray text = ReadFile(project_);
    EXPECT_TRUE(text.contains("#Prop Scc_Provider Git\r\n")) << text.toStdString();
    // The repository as seen from the project's folder: the same in every clone.
    EXPECT_TRUE(text.contains("#Prop Scc_ProjName .\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("#Prop Scc_LocalPath .\r\n"));
    // The project file is committed along with the two pages, while "-leading.txt" is absent
    // because its entry was unticked in the dialog.
    EXPECT_EQ(Tracked(), "page.htm\nsite.vep\nwith blank.txt\n") << answers_.texts.join("|").toStdString();
    EXPECT_TRUE(view_->CheckBoxesShown());
    // The log prints the messages of all commits. The repository began empty, so equality with
    // this one message also shows that there is just one commit.
    EXPECT_EQ(Git(work_, {"log", "--format=%B"}).trimmed(), "First version");
    // Kept checked out in the dialog, the files stay checked out.
    EXPECT_EQ(view_->GetCheck(ItemFor("page.htm")), 1);
    EXPECT_EQ(view_->IsItemEnabled(ItemFor("page.htm")), 1);
    // A file the provider does not control has a disabled box.
    EXPECT_EQ(view_->IsItemEnabled(ItemFor("-leading.txt")), 0);

    // Checking a box checks the file out; the box follows the provider's answer.
    QTreeWidgetItem* page = ItemFor("page.htm");
    WriteFile(File("page.htm"), "changed");
    // With the third argument false no provider dialog appears; the check-in dialog test passes
    // true and gets one. The write above works because BindProject left the file checked out.
    ASSERT_EQ(commands_.CheckInFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(view_->GetCheck(page), 0);
    EXPECT_FALSE(IsWritable(File("page.htm")));
    EXPECT_EQ(Git(work_, {"show", "HEAD:page.htm"}), "changed");
    // These two calls stand for a click: the box changes first, then the handler asks the
    // provider. The file turning writable shows that a real check-out took place, not just a
    // change of the box.
    view_->SetCheck(page, 1);
    view_->OnCheckToggled(page);
    EXPECT_EQ(view_->GetCheck(page), 1);
    EXPECT_TRUE(IsWritable(File("page.htm")));
    ASSERT_EQ(commands_.CheckInFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());

    // Check Out without the prompt takes only the selected file, silently.
    ASSERT_EQ(commands_.CheckInFiles({project_, File("with blank.txt")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_SOURCE_CONTROL, ShellIds::IDS_REG_SHOW_ALL_FILES, 1);
    Select({page});
    view_->RunSourceControlMenuCommand(1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_TRUE(IsWritable(File("page.htm")));
    EXPECT_EQ(view_->GetCheck(page), 1);
    EXPECT_FALSE(client_.IsCheckedOutByUser(project_));
    EXPECT_FALSE(client_.IsCheckedOutByUser(File("with blank.txt")));

    // Check In records the change and leaves the file read-only.
    WriteFile(File("page.htm"), "third");
    // The new content had to be written before this call, because the check-in takes away the
    // write permission.
    ASSERT_EQ(commands_.CheckInFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(Git(work_, {"show", "HEAD:page.htm"}), "third");
    EXPECT_FALSE(IsWritable(File("page.htm")));
    EXPECT_EQ(view_->GetCheck(page), 0);

    // Undo brings back what was committed.
    ASSERT_EQ(commands_.CheckOutFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    WriteFile(File("page.htm"), "lost");
    ASSERT_EQ(commands_.UndoCheckOutFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(ReadFile(File("page.htm")), "third");

    // Remove keeps the file on disk.
    ASSERT_EQ(commands_.RemoveFilesFromSourceControl({File("with blank.txt")}, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_TRUE(QFile::exists(File("with blank.txt")));
    // Only the index entry goes: the file was seen on disk just above, and its box is disabled
    // from here on.
    EXPECT_EQ(Tracked(), "page.htm\nsite.vep\n");
    EXPECT_EQ(view_->IsItemEnabled(ItemFor("with blank.txt")), 0);
}

TEST_F(SourceControlProjectTest, GetLatestBringsAChangeFromAnotherClone) {
    BindProject();
    // BindProject keeps the file checked out; checking it in first leaves no local hold on it when
    // the other clone's version arrives.
    ASSERT_EQ(commands_.CheckInFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    // The remote is empty until this push. It must come before the second clone, which needs
    // page.htm as a tracked file because "commit -am" does not pick up new ones.
    Publish();
    PushChangeFromSecondClone("page.htm", "from elsewhere");
    ASSERT_EQ(commands_.GetLatestFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(ReadFile(File("page.htm")), "from elsewhere");
}

TEST_F(SourceControlProjectTest, AProjectFileTrackedButNotCheckedOutTakesTheBindingAndKeepsItsMode) {
    // Plain git commits the project file here, so the repository knows it while the file itself
    // carries no binding. Adding the root then leads to the reconnect question instead of a first
    // add.
    Git(work_, {"add", "site.vep"});
    Git(work_, {"commit", "-q", "-m", "project from elsewhere"});
    // This is rw-rw-r--, or 0664. A file created anew under the common umask 022 would come out as
    // 0644, so a save that lost the old mode would show in the group's write bit.
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(project_, mode));
    answers_.texts.clear();
    Select({view_->Root()});
    // The project's other files are then offered in the provider's dialog: not this time.
    ComponentDialogAnswer decline([](QDialog& dialog) { dialog.reject(); });
    view_->RunSourceControlMenuCommand(4);
    EXPECT_TRUE(AllWritesEnded());
    // One box means that the reconnect question was asked and that rejecting the provider's dialog
    // added no message. The binding stays even though the other files were declined.
    ASSERT_EQ(answers_.texts.size(), 1) << answers_.texts.join('|').toStdString();
    EXPECT_TRUE(answers_.texts[0].contains("reconnect"));
    EXPECT_TRUE(ReadFile(project_).contains("#Prop Scc_ProjName ")) << ReadFile(project_).toStdString();
    EXPECT_FALSE(view_->IsModified());
    EXPECT_TRUE(client_.IsCheckedOutByUser(project_));
    // On Unix Qt also reports the current user's rights as ReadUser and WriteUser. They are not
    // part of the mode set above, so they are masked out before comparing.
    EXPECT_EQ(QFile::permissions(project_) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
}

// The binding of a reconnected project file is written off the UI thread: when that write fails, the user is
// told and the binding goes, and the project stays as its file holds it, bound to nothing.
TEST_F(SourceControlProjectTest, AReconnectedBindingWhoseWriteFailsIsDropped) {
    Git(work_, {"add", "site.vep"});
    Git(work_, {"commit", "-q", "-m", "project from elsewhere"});
    // Taken before the command, so the comparison at the end shows that the failed write left
    // every byte alone.
    const QByteArray stored = ReadFile(project_);
    answers_.texts.clear();
    Select({view_->Root()});
    ComponentDialogAnswer decline([](QDialog& dialog) { dialog.reject(); });
    {
        // The order decides which step fails. The write is held until it is known to be waiting,
        // and only then does the disk become full, so the provider's earlier steps run normally.
        // The wait for the end must stay inside this block, while the full disk is still in force.
        HeldWrites held;
        view_->RunSourceControlMenuCommand(4);
        ASSERT_TRUE(held.AwaitWrite());
        FullDisk full;
        held.Release();
        ASSERT_TRUE(AllWritesEnded());
    }
    ASSERT_EQ(answers_.texts.size(), 2) << Told().toStdString();
    EXPECT_TRUE(answers_.texts[0].contains("reconnect"));
    EXPECT_TRUE(answers_.texts[1].contains(project_));
    EXPECT_EQ(ReadFile(project_), stored);
    // A null result means that the property is gone, not merely emptied. Together with the closed
    // provider project and the hidden boxes it shows that no half of the binding remains.
    EXPECT_EQ(view_->Properties().GetValue("Scc_ProjName"), nullptr);
    EXPECT_FALSE(view_->IsModified());
    EXPECT_FALSE(client_.IsProjectOpen());
    EXPECT_FALSE(view_->CheckBoxesShown());
}

// The reconnect copies the project file aside on the UI thread, between the provider's steps: a file beyond
// what a project holds (here grown past its closing NUL) is not copied, and the project is not connected.
TEST_F(SourceControlProjectTest, AProjectFileTooLargeToCopyIsNotReconnected) {
    // 16 << 20 is 16,777,216 bytes of blanks after the closing NUL. The project still opens, since
    // its text ends at the NUL, but the file is over the limit for the copy.
    WriteFile(project_, ReadFile(project_) + QByteArray(16 << 20, ' '));
    Git(work_, {"add", "site.vep"});
    Git(work_, {"commit", "-q", "-m", "project from elsewhere"});
    // The view from SetUp read the small file, so a new one has to open the enlarged file. It is
    // constructed before the old one is destroyed, and commands_ reaches it through its callback.
    view_ = std::make_unique<CProjectView>();
    ASSERT_TRUE(view_->OpenProjectFile(project_));
    answers_.texts.clear();
    Select({view_->Root()});
    ComponentDialogAnswer decline([](QDialog& dialog) { dialog.reject(); });
    view_->RunSourceControlMenuCommand(4);
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_EQ(answers_.texts.size(), 2) << Told().toStdString();
    EXPECT_TRUE(answers_.texts[0].contains("reconnect"));
    EXPECT_TRUE(answers_.texts[1].startsWith("An error occurred reconnecting the project."));
    EXPECT_FALSE(ReadFile(project_).contains("#Prop Scc_"));
    // The pattern must match from the start of the name, so site.vep itself is not counted. Hidden
    // files are included so that a hidden copy would be found as well.
    EXPECT_EQ(QDir(work_).entryList({"VEP*"}, QDir::Files | QDir::Hidden), QStringList()) << "no copy left";
}

// A project in a folder no repository holds yet: the first add makes one.
class FreshFolderTest : public SourceControlProjectTest {
  protected:
    // SetUp calls this after the clone, so the work folder remains and only its repository goes.
    // As a virtual call from SetUp, not from a constructor, it does reach this override.
    void PrepareFolder() override { ASSERT_TRUE(QDir(work_ + "/.git").removeRecursively()); }
    bool HasRepository() const { return QFileInfo::exists(work_ + "/.git"); }
};

TEST_F(FreshFolderTest, OneAddOfTheRootCommitsTheWholeProjectWithTheUsersMessage) {
    ComponentDialogAnswer answer([](QDialog& dialog) {
        // The four are the project file and its three pages. This must not become an ASSERT: that
        // would return before accept() and leave the modal dialog open with the test waiting on
        // it.
        EXPECT_EQ(dialog.findChild<QListWidget*>("files")->count(), 4);
        dialog.findChild<QPlainTextEdit*>("comment")->setPlainText("Site as it stands");
        dialog.accept();
    });
    Select({view_->Root()});
    view_->RunSourceControlMenuCommand(4);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(answers_.texts.isEmpty()) << Told().toStdString();
    // Creating the repository must not leave a commit of its own: the project file and the pages
    // arrive together in a single one.
    EXPECT_EQ(Git(work_, {"rev-list", "--count", "HEAD"}).trimmed(), "1");
    EXPECT_EQ(Git(work_, {"log", "--format=%B"}).trimmed(), "Site as it stands");
    EXPECT_EQ(Tracked(), "-leading.txt\npage.htm\nsite.vep\nwith blank.txt\n");
    EXPECT_TRUE(ReadFile(project_).contains("#Prop Scc_Provider Git"));
    EXPECT_EQ(view_->IsItemEnabled(ItemFor("-leading.txt")), 1);
}

TEST_F(FreshFolderTest, AFirstAddThatFailsOrIsCancelledLeavesNoRepository) {
    // The bytes the unbound project would be saved as. Both failures below must leave the file on
    // disk equal to them.
    const QByteArray unbound = view_->ProjectBytes();
    // Cancelled in the provider's dialog: nothing is said.
    {
        // The inner block ends this answer before BindProject installs its own. With both alive,
        // each would act on the same dialog.
        ComponentDialogAnswer cancel([](QDialog& dialog) { dialog.reject(); });
        Select({view_->Root()});
        view_->RunSourceControlMenuCommand(4);
        EXPECT_TRUE(AllWritesEnded());
        EXPECT_EQ(cancel.answered, 1);
    }
    EXPECT_TRUE(answers_.texts.isEmpty()) << Told().toStdString();
    EXPECT_FALSE(HasRepository());
    EXPECT_EQ(ReadFile(project_), unbound);
    EXPECT_FALSE(client_.IsProjectOpen());

    // Refused by git (no identity to record under): git's own words reach the user.
    ForgetIdentity();
    BindProject();
    EXPECT_TRUE(Told().contains("user.email")) << Told().toStdString();
    // The repository made for this add has to be taken away again when the commit is refused, or
    // the folder would be left with an empty one.
    EXPECT_FALSE(HasRepository());
    EXPECT_EQ(ReadFile(project_), unbound);
    EXPECT_FALSE(client_.IsProjectOpen());
}

// A fresh account: git knows no identity, so it can record nothing.
class WithoutGitIdentityTest : public SourceControlProjectTest {};

TEST_F(WithoutGitIdentityTest, AFailedAddSaysWhatGitSaidAndLeavesTheProjectAsItWas) {
    ForgetIdentity();
    const QByteArray unbound = view_->ProjectBytes();
    BindProject();
    EXPECT_TRUE(Told().contains("user.email")) << Told().toStdString();
    EXPECT_EQ(ReadFile(project_), unbound);
    // The clone had no commits, so an empty index means that the failed add left nothing staged
    // behind.
    EXPECT_EQ(Tracked(), "");
    // New files of a project without a binding are not offered to source control.
    answers_.texts.clear();
    WriteFile(File("later.htm"), "later");
    EXPECT_EQ(view_->OfferAddToSourceControl({File("later.htm")}), 0);
    EXPECT_TRUE(answers_.texts.isEmpty()) << Told().toStdString();
}

TEST_F(WithoutGitIdentityTest, RemoveUnbindsTheProjectEvenWhenGitCannotRecordIt) {
    BindProject();
    ASSERT_TRUE(ReadFile(project_).contains("#Prop Scc_"));
    // The binding needs a commit, so the identity may go only after BindProject has succeeded.
    ForgetIdentity();
    // Zero reports that git could not record the removal. The binding lines still leave the
    // project file, so the user is not tied to a repository that refuses the change.
    EXPECT_EQ(commands_.RemoveFilesFromSourceControl({project_}, true), 0);
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_TRUE(Told().contains("user.email")) << Told().toStdString();
    EXPECT_FALSE(ReadFile(project_).contains("#Prop Scc_"));
}

TEST_F(SourceControlProjectTest, ContextMenuListsTheItemsOfTheSelection) {
    BindProject();
    // Both pages are checked in so that the menu offers Check Out for them; BindProject had left
    // them checked out.
    ASSERT_EQ(commands_.CheckInFiles({File("page.htm"), File("with blank.txt")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    // The menu is built afresh on each call, so it follows the current selection and the prompt
    // setting. That is why the same two files give "Check Out" and, with the setting at 1, "Check
    // Out...".
    auto texts = [this] {
        QMenu menu;
        view_->FillSourceControlMenu(menu, nullptr);
        QStringList list;
        for (QAction* action : menu.actions()) list.append(action->text());
        return list;
    };
    Select({ItemFor("page.htm")});
    EXPECT_EQ(texts(), (QStringList{"Get Latest \"page.htm\"", "Check Out \"page.htm\""}));
    Select({ItemFor("page.htm"), ItemFor("with blank.txt")});
    EXPECT_EQ(texts(), (QStringList{"Get Latest...", "Check Out"}));
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_SOURCE_CONTROL, ShellIds::IDS_REG_CHECKOUT_PROMPT, 1);
    EXPECT_EQ(texts(), (QStringList{"Get Latest...", "Check Out..."}));
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_SOURCE_CONTROL, ShellIds::IDS_REG_CHECKOUT_PROMPT, 0);
    ASSERT_EQ(commands_.CheckOutFiles({File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    // A mixed selection collects the commands of its members: the checked-out page brings Undo and
    // Check In, the uncontrolled file brings Add. Nothing selected is checked in, so Get Latest
    // and Check Out are missing.
    Select({ItemFor("page.htm"), ItemFor("-leading.txt")});
    EXPECT_EQ(texts(), (QStringList{"&Undo Check Out...", "Check &In...", "&Add to Source Control..."}));
}

TEST_F(SourceControlProjectTest, HeldProjectFileChangesOnlyAfterACheckOutAndAddedFilesAreOffered) {
    BindProject();
    ASSERT_EQ(commands_.CheckInFiles({project_}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_FALSE(IsWritable(project_));
    const QByteArray committed = ReadFile(project_);
    // Even a change that went past the guard never replaces the provider's copy.
    WriteFile(File("extra.txt"), "extra");
    // Calling AddFiles directly skips the question that OnAddFiles asks. The save reports success
    // although the file keeps its committed bytes, and these are compared again below once all
    // writes have ended.
    ASSERT_EQ(view_->AddFiles({File("extra.txt")}, nullptr), 1);
    EXPECT_TRUE(view_->SaveProjectFile());
    EXPECT_EQ(ReadFile(project_), committed);

    WriteFile(File("new.htm"), "new");
    const FileDialogResponder previous = SetFileDialogResponder([this](const FileDialogRequest&) {
        return FileDialogResult{true, {File("new.htm")}, 0};
    });
    // With No the check-out question is the only box: the file is not added, so there is nothing
    // to offer to source control.
    answers_.answer = IDNO;
    answers_.texts.clear();
    view_->OnAddFiles();
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(answers_.texts[0].endsWith("Do you want to check it out?"))
        << answers_.texts[0].toStdString();
    EXPECT_EQ(ItemFor("new.htm"), nullptr);
    EXPECT_EQ(ReadFile(project_), committed);

    // Yes checks the project file out; the new file is then offered and added through the provider's dialog.
    answers_.answer = IDYES;
    answers_.texts.clear();
    ComponentDialogAnswer accept([](QDialog& dialog) { dialog.accept(); });
    view_->Root()->setSelected(true);
    view_->OnAddFiles();
    EXPECT_TRUE(AllWritesEnded());
    SetFileDialogResponder(previous);
    // The order is fixed: first the check-out question, then the offer for the new file. Accepting
    // the provider's dialog is a separate, third step.
    ASSERT_EQ(answers_.texts.size(), 2) << answers_.texts.join('|').toStdString();
    EXPECT_EQ(answers_.texts[1], "Would you like to add the new file(s) to source code control?");
    EXPECT_EQ(accept.answered, 1);
    ASSERT_NE(ItemFor("new.htm"), nullptr);
    EXPECT_TRUE(client_.IsCheckedOutByUser(project_));
    EXPECT_TRUE(ReadFile(project_).contains("new.htm"));
    EXPECT_TRUE(Tracked().contains("new.htm\n"));
    EXPECT_EQ(view_->IsItemEnabled(ItemFor("new.htm")), 1);
}

TEST_F(SourceControlProjectTest, CheckInDialogTakesTheChosenFilesTheCommentAndTheKeepFlag) {
    BindProject();
    const QStringList files{File("page.htm"), File("with blank.txt")};
    struct Case {
        bool accept;
        bool keep;
        bool uncheckSecond;
    };
    // The cases share one repository and their order matters. The first two leave both files
    // checked out, so the next round can write them; the last one releases page.htm and so has to
    // come at the end.
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.accept << c.keep << c.uncheckSecond);
        // The content depends on keep so that each accepted case has a real change to commit: HEAD
        // goes from "text" to "changed 1" in the second case and to "changed 0" in the third.
        for (const QString& file : files) WriteFile(file, "changed " + QByteArray::number(c.keep));
        const QByteArray commits = Git(work_, {"rev-list", "--count", "HEAD"});
        // The quotes and the accented letter must pass through the component to git unchanged; the
        // log is compared with the comment's UTF-8 bytes.
        const QString comment = QStringLiteral("Title \"fixed\" \u00e9");
        ComponentDialogAnswer answer([&](QDialog& dialog) {
            dialog.findChild<QPlainTextEdit*>("comment")->setPlainText(comment);
            dialog.findChild<QCheckBox*>("keep")->setChecked(c.keep);
            if (c.uncheckSecond)
                dialog.findChild<QListWidget*>("files")->item(1)->setCheckState(Qt::Unchecked);
            c.accept ? dialog.accept() : dialog.reject();
        });
        answers_.texts.clear();
        // The result is 1 for the rejected dialog too, so it does not tell whether anything was
        // committed. The commit count and the check-out state below settle that.
        ASSERT_EQ(commands_.CheckInFiles(files, nullptr, true, true), 1);
        EXPECT_TRUE(AllWritesEnded());
        EXPECT_EQ(answer.answered, 1);
        EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('|').toStdString();
        if (!c.accept) {
            EXPECT_EQ(Git(work_, {"rev-list", "--count", "HEAD"}), commits);
            for (const QString& file : files) EXPECT_TRUE(client_.IsCheckedOutByUser(file));
            continue;
        }
        EXPECT_EQ(Git(work_, {"log", "-1", "--format=%B"}).trimmed(), comment.toUtf8());
        EXPECT_EQ(Git(work_, {"show", "HEAD:page.htm"}), "changed " + QByteArray::number(c.keep));
        EXPECT_EQ(IsWritable(File("page.htm")), c.keep);
        EXPECT_EQ(view_->GetCheck(ItemFor("page.htm")), c.keep ? 1 : 0);
        // An unchecked file stays out of the commit and checked out.
        EXPECT_EQ(client_.IsCheckedOutByUser(File("with blank.txt")), c.keep || c.uncheckSecond);
    }
}

// A reload shows the same boxes as before, a file whose status is a new item's own included.
// The provider's dialog is a nested loop: work that closes or replaces windows waits until it has closed.
TEST_F(SourceControlProjectTest, TheProvidersDialogHoldsBackWorkThatClosesWindows) {
    bool held = false;
    ComponentDialogAnswer answer([&held](QDialog& dialog) {
        // Sampled while the dialog is open, because by the time the command returns the nested
        // loop has ended.
        held = NestedLoopOpen();
        dialog.reject();
    });
    Select({view_->Root()});
    view_->RunSourceControlMenuCommand(4);
    EXPECT_TRUE(AllWritesEnded());
    ASSERT_EQ(answer.answered, 1);
    EXPECT_TRUE(held);
}

TEST_F(SourceControlProjectTest, AReloadKeepsTheBoxesOfTheFiles) {
    BindProject();
    // Checking in one of the two bound files gives the three files three different box states, so
    // a reload that mixed them up would be noticed.
    ASSERT_EQ(commands_.CheckInFiles({File("with blank.txt")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    // The rows are looked up by name on each call, so no item pointer is carried across the
    // reload.
    const auto boxes = [this] {
        QStringList states;
        for (const char* name : {"page.htm", "with blank.txt", "-leading.txt"})
            states << QString("%1 %2").arg(name).arg(view_->StateImage(ItemFor(name)));
        return states.join(", ");
    };
    const QString before = boxes();
    ASSERT_EQ(before, "page.htm 2, with blank.txt 1, -leading.txt 3");
    ASSERT_TRUE(view_->ReloadProject());
    // The project is read back asynchronously, so events must be processed until the reading has
    // ended before the boxes are compared.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !view_->IsReadingProject(); }));
    EXPECT_TRUE(view_->CheckBoxesShown());
    EXPECT_EQ(boxes().toStdString(), before.toStdString());
    EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('|').toStdString();
}

TEST_F(SourceControlProjectTest, ReopeningReconnectsOrAsksWhenTheRepositoryIsGone) {
    BindProject();
    ASSERT_EQ(commands_.CheckInFiles({project_, File("page.htm")}, nullptr, false, true), 1);
    EXPECT_TRUE(AllWritesEnded());
    // The client outlives the view, so its project is closed by hand. Otherwise the check after
    // reopening could pass on the old connection.
    client_.CloseProject(0);
    view_ = std::make_unique<CProjectView>();
    ASSERT_TRUE(view_->OpenProjectFile(project_));
    EXPECT_TRUE(client_.IsProjectOpen());
    EXPECT_TRUE(view_->CheckBoxesShown());
    EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('|').toStdString();

    // The repository is gone: Yes keeps the binding for the next opening, No removes it.
    client_.CloseProject(0);
    ASSERT_TRUE(QDir(work_ + "/.git").removeRecursively());
    // The check-in had made the project file read-only. It is made writable here so that the
    // unchanged bytes result from the answer Yes and not from the file's mode.
    QFile::setPermissions(project_, QFile::permissions(project_) | QFileDevice::WriteOwner);
    const QByteArray bound = ReadFile(project_);
    view_ = std::make_unique<CProjectView>();
    ASSERT_TRUE(view_->OpenProjectFile(project_));
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(
        answers_.texts[0].endsWith("cannot be found in source control.\n\nDo you want to attempt to "
                                   "reconnect the next time this project is opened?"));
    EXPECT_EQ(ReadFile(project_), bound);
    // No over a read-only project file says so and leaves the file alone.
    answers_.answer = IDNO;
    answers_.texts.clear();
    view_.reset();
    // Qt reports the owner's write right under two flags for the current user, so both are cleared
    // from the value it returned.
    QFile::setPermissions(project_,
                          QFile::permissions(project_) & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser));
    view_ = std::make_unique<CProjectView>();
    ASSERT_TRUE(view_->OpenProjectFile(project_));
    ASSERT_EQ(answers_.texts.size(), 2) << answers_.texts.join('|').toStdString();
    EXPECT_EQ(answers_.texts[1], "Cannot update the project file because it is read-only.");
    EXPECT_EQ(ReadFile(project_), bound);
    // The answer is still No, but now the file can be written, so this opening removes the
    // binding. The removal is written off the UI thread, hence the wait before reading.
    QFile::setPermissions(project_, QFile::permissions(project_) | QFileDevice::WriteOwner);
    view_ = std::make_unique<CProjectView>();
    ASSERT_TRUE(view_->OpenProjectFile(project_));
    ASSERT_TRUE(AllWritesEnded());
    EXPECT_FALSE(ReadFile(project_).contains("#Prop Scc_"));
}

}  // namespace
