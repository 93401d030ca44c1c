/*
 * Drives CProjectView and the project-file reader and writer against real files in a temporary
 * folder and compares what reaches the disk, often byte for byte. A typical test copies a stored
 * project to site_, opens it, edits it through the pane's own commands and reads the file back.
 * The pane writes off the UI thread, so a test waits on AllWritesEnded before it reads the result
 * of an edit. Message boxes, file dialogs and the desktop's opener are answered by process-wide
 * responders; each setter returns the one before it, which has to be put back once the answers are
 * no longer wanted.
 */
#include "controls/HitsEditor.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/AppTestSupport.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"
#include "FakeMimeTool.h"
#include "FullDisk.h"
#include "shell/HeldWrites.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as no bytes, the same as an empty one, so a test that needs
// to know a file is absent asks QFile::exists instead.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties a file that is already there, and the bytes are flushed when the QFile closes
// at the end of the function, so a caller may open the path right after. A failed ASSERT here
// leaves this helper and marks the test failed, but the calling test runs on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// VESSA_FIXTURES_DIR is a string macro that has to be defined for the build; the fixtures are read
// from there and are not written to, since the tests work on copies.
QString Fixture(const char* name) {
    return QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/projects/" + name);
}

// Answers every message box, recording the texts it was asked.
class MessageAnswers {
  public:
    // The responder captures this, so the object has to stay where it was made for as long as it
    // is installed. Nested objects stack: while an inner one lives it collects the texts and gives
    // its own answer, and the outer one's list does not grow.
    explicit MessageAnswers(int answer = IDYES) {
        previous_ = SetMessageBoxResponder([this, answer](const MessageBoxRequest& request) {
            texts.append(request.text);
            return answer;
        });
    }
    // Puts back the responder found at construction. Nested objects must therefore go in the
    // reverse order of their making, which block scopes ensure.
    ~MessageAnswers() { SetMessageBoxResponder(previous_); }
    QStringList texts;

  private:
    MessageBoxResponder previous_;
};

// Gives each test its own temporary folder with the project one level down, in site/. The stored
// projects name files both below the project file and one folder above it, such as common.inc, and
// this layout keeps both inside the temporary folder. Message boxes are answered Yes unless a test
// nests another MessageAnswers.
class ProjectViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        site_ = folder_.filePath("site/site.vep");
        ASSERT_TRUE(QDir(folder_.path()).mkpath("site"));
    }
    // The writes of a pane gone with a test end with it.
    void TearDown() override { EXPECT_TRUE(AllWritesEnded()); }
    QString Path(const QString& name) const { return folder_.filePath(name); }
    // Copies bytes rather than the file, so the copy does not take over the fixture's permissions
    // and a test can rewrite it freely.
    void CopyFixture(const char* name, const QString& to) { WriteBytes(to, ReadBytes(Fixture(name))); }

    QTemporaryDir folder_;
    QString site_;
    MessageAnswers answers_;
};

// The new project's file is written off the UI thread: the project opens once it is in place, and a write
// that fails is told and opens nothing.
TEST_F(ProjectViewTest, ANewProjectIsTheFourHeaderLinesAndANulWrittenBeforeItOpens) {
    // The succeeding pass comes first and leaves a project file behind, so each pass starts by
    // removing it; otherwise the check that a failed write leaves no file would find the file of
    // the pass before.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the write fails" : "the write succeeds");
        QFile::remove(site_);
        // Hides nothing of the fixture's answers_ but takes over from it for this pass, so the
        // count of messages starts at zero each time.
        MessageAnswers answers;
        CProjectView view;
        FileDialogRequest asked;
        // Accepts the dialog with site_ without showing it, and keeps the request so that the
        // suggested name can be checked later.
        const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest& request) {
            asked = request;
            return FileDialogResult{true, {site_}, 0};
        });
        int created = 0;
        // Has to be in place before NewProject, so that the write is stopped on its way and the
        // state between asking and writing can be looked at.
        HeldWrites held;
        ASSERT_TRUE(view.NewProject([&] { ++created; }));
        SetFileDialogResponder(previous);
        ASSERT_TRUE(held.AwaitWrite());
        EXPECT_TRUE(view.ProjectTitle().isEmpty()) << "open before its file is written";
        {
            // The disk must be full before the held write is let go and stay so until the write
            // has ended, hence the optional, which is filled in the failing pass alone and lives
            // to the end of this block.
            std::optional<FullDisk> full;
            if (fails) full.emplace();
            held.Release();
            ASSERT_TRUE(AllWritesEnded());
        }
        EXPECT_EQ(asked.fileName, "Project1.vep");
        if (fails) {
            ASSERT_EQ(answers.texts.size(), 1);
            EXPECT_TRUE(answers.texts[0].contains("site.vep"));
            EXPECT_FALSE(QFile::exists(site_));
            EXPECT_TRUE(view.ProjectTitle().isEmpty());
            // The counter stays at 1, so the name Project1 is not used up by a project that was
            // not created; after a success it is 2.
            EXPECT_EQ(view.NewProjectCounter(), 1);
            EXPECT_EQ(created, 0);
            continue;
        }
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('\n').toStdString();
        EXPECT_EQ(view.NewProjectCounter(), 2);
        // Three lines of text and one blank line, each ended by CR LF, then a single NUL. The NUL
        // is added as a QByteArray of its own because a plain string literal is taken as ending at
        // its first NUL.
        EXPECT_EQ(ReadBytes(site_),
                  QByteArray("#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor "
                             "Generated File\r\n#Format Version 2.0\r\n\r\n") +
                      QByteArray(1, '\0'));
        EXPECT_EQ(view.Root()->text(0), "site Project");
        EXPECT_EQ(created, 1);
    }
}

TEST_F(ProjectViewTest, AProjectReadsAndWritesBackByteForByte) {
    CopyFixture("site.vep", site_);
    CProjectView view;
    ASSERT_TRUE(view.OpenProjectFile(site_));
    // The order of Items is the order of the entries in the file, which lets the tests below
    // address an entry by its index.
    ASSERT_EQ(view.Items().size(), 4u);
    EXPECT_EQ(view.Items()[0]->path, Path("site/b/a/list.htm"));
    EXPECT_EQ(view.Items()[2]->path, Path("common.inc"));
    EXPECT_EQ(*view.Properties().GetValue("scc_localpath"), "/srv/Web Site/Shop");
    // Two folders "a" under different parents hold their own files.
    EXPECT_EQ(view.Items()[1]->treeItem->parent()->parent()->text(0), "c");
    EXPECT_FALSE(view.IsReadOnlyProject());
    ASSERT_TRUE(view.SaveProjectFile());
    // Nothing was changed, so a save has to give exactly the fixture's bytes, properties, folder
    // states and closing NUL included.
    EXPECT_EQ(ReadBytes(site_), ReadBytes(Fixture("site.vep")));
}

// A property's value ends at its line end, whatever the line end: blanks and tabs before it are the value's
// and come back as they were.
TEST_F(ProjectViewTest, APropertyValueKeepsItsTrailingBlanksThroughAnOpenAndASave) {
    // In the first pass the replacement puts CR LF in place of CR LF and changes nothing; in the
    // second the whole file has bare line feeds. The trace shows the length of the line end, 2 or
    // 1, as the characters themselves would not be readable.
    for (const QByteArray& lineEnd : {QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(lineEnd.size());
        QByteArray bytes = ReadBytes(Fixture("site.vep"));
        bytes.replace("\r\n", lineEnd);
        // The new lines go in front of the first property, so they stand among the properties and
        // are read as such.
        const qsizetype at = bytes.indexOf("#Prop");
        ASSERT_GE(at, 0);
        bytes.insert(at, "#Prop Greeting hello  " + lineEnd + "#Prop Tabbed x\t" + lineEnd);
        WriteBytes(site_, bytes);
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        ASSERT_NE(view.Properties().GetValue("Greeting"), nullptr);
        EXPECT_EQ(*view.Properties().GetValue("Greeting"), "hello  ");
        ASSERT_NE(view.Properties().GetValue("Tabbed"), nullptr);
        EXPECT_EQ(*view.Properties().GetValue("Tabbed"), "x\t");
        ASSERT_TRUE(view.SaveProjectFile());
        const QByteArray saved = ReadBytes(site_);
        EXPECT_TRUE(saved.contains("#Prop Greeting hello  " + lineEnd)) << saved.toStdString();
        EXPECT_TRUE(saved.contains("#Prop Tabbed x\t" + lineEnd)) << saved.toStdString();
    }
}

// What is written of a property line reads back as the same property, however the line was spelt.
TEST(ProjectFileFormat, PropertiesWrittenReadBackAsTheSameProperties) {
    // A name that begins with Version takes the rest of the line, blanks included: "Versioned x"
    // is one name with no value, and "Version " keeps its blank. Other names end at the first
    // blank and the remainder is the value, so "Plain " gives Plain with nothing, and "Greeting
    // hello  " gives Greeting with "hello  ". A lone CR inside a line counts as a character of the
    // name and not as a line end.
    const struct {
        const char* line;
        const char* name;
        const char* value;
    } lines[] = {{"#Prop Versioned x", "Versioned x", ""},
                 {"#Prop Version", "Version", ""},
                 {"#Prop Version ", "Version ", ""},
                 {"#Prop Plain", "Plain", ""},
                 {"#Prop Plain ", "Plain", ""},
                 {"#Prop \r ", "\r", ""},
                 {"#Prop Greeting hello  ", "Greeting", "hello  "}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.line);
        // The header is needed for the bytes to count as a whole project file; with it, the one
        // line under test is the only property.
        const ProjectFileContents read = ReadProjectFile(ProjectHeaderBytes("\r\n") + line.line + "\r\n");
        ASSERT_FALSE(read.damaged);
        ASSERT_EQ(read.properties.size(), 1u);
        EXPECT_EQ(read.properties[0].first, line.name);
        EXPECT_EQ(read.properties[0].second, line.value);
        // Compares properties and not bytes, because a line such as "#Prop Plain " may be written
        // back in another spelling as long as it means the same.
        const ProjectFileContents again = ReadProjectFile(WriteProjectFile(read));
        EXPECT_EQ(again.properties, read.properties);
    }
}

TEST_F(ProjectViewTest, LineFeedsAloneReadCompletelyAndATruncatedFileStaysUntouched) {
    QByteArray lf = ReadBytes(Fixture("site.vep"));
    lf.replace("\r\n", "\n");
    WriteBytes(site_, lf);
    {
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        EXPECT_EQ(view.Items().size(), 4u);
        EXPECT_FALSE(view.IsReadOnlyProject());
    }
    const QByteArray whole = ReadBytes(Fixture("site.vep"));
    // Twelve characters of the entry are kept, "SOURCE=:c/a/", so the file breaks off in the
    // middle of a path and the entry's end line is missing.
    const QByteArray truncated = whole.left(whole.indexOf("SOURCE=:c/a/page.htm") + 12);
    WriteBytes(site_, truncated);
    answers_.texts.clear();
    {
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        EXPECT_TRUE(view.IsReadOnlyProject());
        // The entry before the cut is still shown, while the half-read one is not taken as a file.
        EXPECT_EQ(view.Items().size(), 1u);
        EXPECT_EQ(answers_.texts.size(), 1);
        EXPECT_FALSE(view.CanModifyProject(true));
        // The save reports success though it writes nothing, so a caller cannot conclude from true
        // that the file was rewritten; the comparison after the block shows that it was not.
        EXPECT_TRUE(view.SaveProjectFile());
    }
    EXPECT_EQ(ReadBytes(site_), truncated);
}

TEST_F(ProjectViewTest, EntriesVersionsAndPropertiesReadAsStored) {
    // The major number stands in the high 16 bits and the minor in the low ones: 3.7 gives
    // 0x30007. A missing minor counts as 0, so "Version 3" is 0x30000, and 1.5 is raised to 2.0,
    // which is 0x20000.
    const struct {
        const char* value;
        uint32_t version;
    } versions[] = {{"Version 1.5", 0x20000}, {"Version 3.7", 0x30007}, {"Version 3", 0x30000}};
    for (const auto& v : versions) EXPECT_EQ(ParseProjectFormatVersion(v.value), v.version) << v.value;

    // The folder's name holds a quotation mark itself. It is read from the first mark to the last
    // one on the line, so "q "x" comes out as q "x and is not cut at the inner mark.
    const QString text = "#Prop Versioned x\r\n#Prop Scc_ProjName a b\r\n#Begin Folder \"q \"x\"\r\n";
    ProjectEntryReader reader(text);
    QString name, value;
    bool isProperty = false;
    ASSERT_TRUE(reader.ReadEntry(name, value, &isProperty));
    EXPECT_TRUE(isProperty);
    EXPECT_EQ(name, "Versioned x");
    EXPECT_TRUE(value.isEmpty());
    ASSERT_TRUE(reader.ReadEntry(name, value, &isProperty));
    EXPECT_EQ(name, "Scc_ProjName");
    EXPECT_EQ(value, "a b");
    ASSERT_TRUE(reader.ReadEntry(name, value, &isProperty));
    EXPECT_FALSE(isProperty);
    EXPECT_EQ(name, "q \"x");

    CPropertyList list;
    list.Add(std::make_unique<CProjectProperty>("A", "1"));
    list.Add(std::make_unique<CProjectProperty>("B", "2"));
    // The name differs from A in case alone. Add returns 2 and the new property stands last in the
    // list, so the slot of A is not overwritten in place.
    EXPECT_EQ(list.Add(std::make_unique<CProjectProperty>("a", "3")), 2);
    EXPECT_EQ(list.Properties().back()->value, "3");
}

TEST_F(ProjectViewTest, RootLabelsFollowTheProjectFileName) {
    // The extension is dropped from the label when it is exactly .vep; the match minds case, so
    // Site.VEP keeps it. Just the ending goes, which leaves "vep" of vep.vep.
    const struct {
        const char* file;
        const char* label;
    } cases[] = {{"Site.vep", "Site Project"}, {"Site.VEP", "Site.VEP Project"}, {"vep.vep", "vep Project"}};
    for (const auto& c : cases) {
        const QString path = Path(c.file);
        CopyFixture("site.vep", path);
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(path));
        EXPECT_EQ(view.Root()->text(0), c.label);
    }
}

TEST_F(ProjectViewTest, TextsThatAreNoUtf8ShowInTheirEncodingAndAreWrittenBackAsTheirBytes) {
    CopyFixture("accents.vep", site_);
    const QByteArray original = ReadBytes(site_);
    {
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        // Tree paths are the labels from the root down, joined by backslashes, and the root's own
        // label, "site Project", comes first.
        QTreeWidgetItem* donnees = view.FindItemByPath(view.Root(), "site Project\\Donn\u00e9es");
        ASSERT_TRUE(donnees);
        EXPECT_EQ(view.Items()[0]->path, Path("site/caf\u00e9.htm"));
        EXPECT_EQ(view.Items()[1]->name, "na\u00efve.htm");
        EXPECT_EQ(*view.Properties().GetValue("Custom"), "Donn\u00e9es");
        // Renaming one folder changes its label alone; the others keep the bytes they were read from.
        view.SelectOnly(view.FindItemByPath(view.Root(), "site Project\\\u00dcbersicht"));
        // BeginRename opens an editor on the selected item, and nothing changes in the project
        // until EndRename takes its text.
        view.BeginRename();
        view.RenameEditor()->setText("\u00c9t\u00e9");
        view.EndRename();
    }
    ASSERT_TRUE(AllWritesEnded());
    QByteArray expected = original;
    // The new label is written in UTF-8, and the rest of the file must be the original's bytes.
    // The literal is split because a hex escape takes in every hex digit that follows: the b and e
    // of "bersicht" would otherwise be read as part of \x9c.
    expected.replace(
        "\xc3\x9c"
        "bersicht",
        "\xc3\x89t\xc3\xa9");
    EXPECT_EQ(ReadBytes(site_), expected);
}

// Open and close leaves a project file as it was; an edit changes the edit's entry and nothing else, in
// the file's own line ends and whether or not it ends with a NUL.
TEST_F(ProjectViewTest, OpeningAndClosingLeavesTheFileAndAnEditChangesOnlyItsEntry) {
    const QByteArray site = ReadBytes(Fixture("site.vep"));
    QByteArray lineFeeds = site;
    lineFeeds.replace("\r\n", "\n");
    // Cuts the last byte, the closing NUL, and nothing else.
    const QByteArray withoutNul = site.left(site.size() - 1);
    // Files before folders, labels out of order: items nobody moved keep the file's order.
    const QByteArray unsorted =
        "#Ostramend Vessa Editor Project File\r\n#Ostramend Vessa Editor Generated File\r\n"
        "#Format Version 2.0\r\n\r\n"
        "#Begin Source File\r\nSOURCE=:zeta.vaf\r\n#End Source File\r\n"
        "#Begin Folder \"z\"\r\nEXPANDED=FALSE\r\n"
        "#Begin Source File\r\nSOURCE=:z/b.htm\r\n#End Source File\r\n"
        "#Begin Source File\r\nSOURCE=:z/a.htm\r\n#End Source File\r\n#End Folder\r\n"
        "#Begin Source File\r\nSOURCE=:alpha.vaf\r\n#End Source File\r\n"
        "#Begin Folder \"a\"\r\nEXPANDED=FALSE\r\n#End Folder\r\n";
    // The expected text of the added folder is stored with each case because it has to follow the
    // line ends of that case's file.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray newFolder;
    } cases[] = {
        {"CR LF", site, "#Begin Folder \"New Folder\"\r\nEXPANDED=FALSE\r\n#End Folder\r\n"},
        {"LF", lineFeeds, "#Begin Folder \"New Folder\"\nEXPANDED=FALSE\n#End Folder\n"},
        {"no NUL", withoutNul, "#Begin Folder \"New Folder\"\r\nEXPANDED=FALSE\r\n#End Folder\r\n"},
        {"accents", ReadBytes(Fixture("accents.vep")),
         "#Begin Folder \"New Folder\"\r\nEXPANDED=FALSE\r\n#End Folder\r\n"},
        {"unsorted", unsorted, "#Begin Folder \"New Folder\"\r\nEXPANDED=FALSE\r\n#End Folder\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(site_, c.bytes);
        {
            // The first pane opens and closes without an edit; a second one then makes the edit,
            // so a write caused by mere opening cannot hide behind the edit's own.
            CProjectView view;
            ASSERT_TRUE(view.OpenProjectFile(site_));
            EXPECT_FALSE(view.IsModified()) << c.name;
        }
        EXPECT_EQ(ReadBytes(site_), c.bytes) << c.name;
        {
            CProjectView view;
            ASSERT_TRUE(view.OpenProjectFile(site_));
            view.ClearSelection();
            view.OnNewFolder();
            // OnNewFolder leaves the rename editor open on the new folder. Cancelling it keeps the
            // folder under its default name, which makes the written entry predictable.
            view.CancelRename();
            ASSERT_TRUE(AllWritesEnded());
            EXPECT_FALSE(view.IsModified()) << c.name;
        }
        const QByteArray written = ReadBytes(site_);
        const qsizetype at = written.indexOf(c.newFolder);
        ASSERT_GE(at, 0) << c.name;
        // Taking the new entry out again must give the old file. This proves that the rest is
        // untouched without fixing the place at which the folder was added.
        EXPECT_EQ(written.left(at) + written.mid(at + c.newFolder.size()), c.bytes) << c.name;
    }
    EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('\n').toStdString();
}

TEST_F(ProjectViewTest, AReadOnlyProjectIsNeverWritten) {
    QByteArray lineFeeds = ReadBytes(Fixture("site.vep"));
    lineFeeds.replace("\r\n", "\n");
    WriteBytes(site_, lineFeeds);
    ASSERT_TRUE(QFile::setPermissions(site_, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    {
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        // Whether a folder is expanded is part of the stored project, as its EXPANDED line, so
        // this too would alter the file if it were written on closing.
        view.FindItemByPath(view.Root(), "site Project\\c")->setExpanded(true);
        EXPECT_FALSE(view.CanModifyProject(false));
        view.OnNewFolder();
        // The root still has the four children it was opened with: the command is refused before
        // the tree is touched, so the pane shows nothing that the file cannot take.
        EXPECT_EQ(view.Root()->childCount(), 4);
    }
    EXPECT_EQ(ReadBytes(site_), lineFeeds);
    // The check made with false and the refused command give one message between them.
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(answers_.texts[0].contains(site_));
    EXPECT_TRUE(answers_.texts[0].contains("read-only"));
}

TEST_F(ProjectViewTest, AFailedWriteIsReportedWithTheFileAndTheChangeStaysToBeWritten) {
    CopyFixture("site.vep", site_);
    const QByteArray original = ReadBytes(site_);
    {
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        {
            // Writes fail for as long as this object lives. AllWritesEnded has to be called inside
            // the block, since a write still waiting when the disk recovers could succeed.
            FullDisk full;
            view.ClearSelection();
            view.OnNewFolder();
            view.CancelRename();
            ASSERT_TRUE(AllWritesEnded());
        }
        // A failed write leaves the old file whole, not a truncated or half-written one.
        EXPECT_EQ(ReadBytes(site_), original);
        EXPECT_TRUE(view.IsModified());
        ASSERT_EQ(answers_.texts.size(), 1);
        EXPECT_TRUE(answers_.texts[0].contains(site_));
        EXPECT_TRUE(answers_.texts[0].contains("writing the file failed"));
        answers_.texts.clear();
        // Closing writes the change again; when that fails too, No keeps the project open with it.
        int closed = 0;
        {
            // Answers No in place of the fixture's Yes for this block, so the pane's question
            // about losing the changes is declined.
            MessageAnswers keep(IDNO);
            FullDisk full;
            view.CloseProject(false, [&] { ++closed; });
            ASSERT_TRUE(AllWritesEnded());
            // The order matters: first the failure is told, then the question is asked whether to
            // close and lose the changes.
            ASSERT_EQ(keep.texts.size(), 2) << keep.texts.join('\n').toStdString();
            EXPECT_TRUE(keep.texts[0].contains("writing the file failed"));
            EXPECT_TRUE(keep.texts[1].contains("closing the project loses them"));
        }
        // The callback runs when the project has really closed, so it must not have run here; the
        // same counter shows below that the later close runs it once.
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(view.ProjectTitle(), "site");
        EXPECT_TRUE(view.IsModified());
        // Once the disk takes it again, the change is written and the project closes.
        view.CloseProject(false, [&] { ++closed; });
        ASSERT_TRUE(AllWritesEnded());
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(view.ProjectTitle().isEmpty());
    }
    EXPECT_TRUE(ReadBytes(site_).contains("\"New Folder\""));
    EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('\n').toStdString();
}

// Another program rewrites the project file with other bytes of the same size and gives it back its time. A
// change made in the pane asks before it is written over that: No keeps the other program's file and the
// change in the pane, Yes writes the pane's project.
TEST_F(ProjectViewTest, AChangeOverAProjectFileChangedOnDiskAsksFirst) {
    CopyFixture("site.vep", site_);
    CProjectView view;
    ASSERT_TRUE(view.OpenProjectFile(site_));
    QByteArray other = ReadBytes(site_);
    // The names common.inc and common.inx have the same length, so the size of the file gives the
    // change away as little as its restored time does.
    other.replace("SOURCE=::common.inc", "SOURCE=::common.inx");
    const QDateTime modified = QFileInfo(site_).lastModified();
    WriteBytes(site_, other);
    {
        // The time is set after the writing QFile has closed, because a later flush would move it
        // again.
        QFile file(site_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    {
        MessageAnswers no(IDNO);
        view.ClearSelection();
        view.OnNewFolder();
        view.CancelRename();
        // The question comes up before any write is started, which is why the text can be checked
        // here without waiting for writes.
        ASSERT_EQ(no.texts.size(), 1) << no.texts.join('\n').toStdString();
        EXPECT_TRUE(no.texts[0].contains("site.vep")) << no.texts[0].toStdString();
        EXPECT_EQ(ReadBytes(site_), other);
        EXPECT_TRUE(view.IsModified());
    }
    // The pane's change is still unsaved, so saving asks again, and this time the fixture's answer
    // is Yes.
    EXPECT_TRUE(view.SaveProjectFile());
    ASSERT_TRUE(AllWritesEnded());
    EXPECT_EQ(answers_.texts.size(), 1);
    EXPECT_FALSE(view.IsModified());
    const QByteArray written = ReadBytes(site_);
    EXPECT_TRUE(written.contains("\"New Folder\""));
    // The pane's own entry is back: the write replaces the other program's file and does not merge
    // the two.
    EXPECT_TRUE(written.contains("SOURCE=::common.inc"));
}

// The project file, last seen empty, is a pipe held open in its place: its stamp is new at the same size, so
// only its bytes can tell whether it changed. Neither the outside-change check nor a change written at once
// reads them on the UI thread; once they are known (none, as before), the check finds no change and the
// change is written.
TEST_F(ProjectViewTest, TheProjectFileIsComparedOffTheUiThread) {
    const QByteArray name = QFile::encodeName(site_);
    // call runs on the UI thread while the pipe cannot be read to its end; check runs after the
    // pane has finished with the bytes.
    const struct {
        const char* name;
        std::function<void(CProjectView&, bool& known)> call;
        std::function<void(CProjectView&, bool known)> check;
    } cases[] = {
        {"outside-change check",
         [](CProjectView& view, bool& known) {
             // No value means that the answer is not known yet; the callback is run once it is,
             // and the question can then be put again.
             EXPECT_EQ(view.UnaskedChangeOnDiskAsKnown([&known] { known = true; }), std::nullopt);
         },
         [](CProjectView& view, bool known) {
             EXPECT_TRUE(known);
             // Now there is an answer, and false says that the file has not changed.
             EXPECT_EQ(view.UnaskedChangeOnDiskAsKnown({}), false);
         }},
        {"change written at once",
         [](CProjectView& view, bool&) {
             view.ClearSelection();
             view.OnNewFolder();
             view.CancelRename();
         },
         [this](CProjectView& view, bool) {
             // The write starts once the comparison is through, so the test runs the event loop
             // until the pane no longer counts as modified.
             EXPECT_TRUE(ProcessEventsUntil([&] { return !view.IsModified(); }));
             EXPECT_TRUE(ReadBytes(site_).contains("\"New Folder\""));
         }},
    };
    for (const auto& place : cases) {
        SCOPED_TRACE(place.name);
        CopyFixture("site.vep", site_);
        CProjectView view;
        ASSERT_TRUE(view.OpenProjectFile(site_));
        // Makes empty content the pane's last known state of the file. The digest has to be
        // finished before the file is swapped, or it would be taken of the pipe.
        WriteBytes(site_, "");
        ASSERT_TRUE(view.RememberFileStatus());
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsDigestingFile(); }));
        ASSERT_TRUE(QFile::remove(site_));
        ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
        // Opened for reading and writing so that open does not wait for another process at the far
        // end. Since this descriptor can write, a reader of the empty pipe waits for data instead
        // of meeting the end of the file.
        const int writer = open(name.constData(), O_RDWR);
        ASSERT_GE(writer, 0);

        bool known = false;
        ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { place.call(view, known); }))
            << "the project file was read on the UI thread";
        // With the last writer gone, the reader off the UI thread reaches the end of the file with
        // no bytes, which equals the remembered empty content.
        close(writer);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !view.IsDigestingFile(); }));
        place.check(view, known);
        EXPECT_TRUE(answers_.texts.isEmpty()) << answers_.texts.join('\n').toStdString();
        // Clears the path for the next case, which copies an ordinary file there; opening a
        // leftover pipe for writing would wait for a reader.
        ASSERT_TRUE(QFile::remove(site_));
    }
}

// A folder that takes no new file (made immutable: root writes anywhere else) refuses every change up front,
// since the new content is written beside the file and renamed over it.
TEST_F(ProjectViewTest, AProjectWhoseFolderTakesNoNewFileIsReadOnly) {
    CopyFixture("site.vep", site_);
    const QString folder = QFileInfo(site_).absolutePath();
    // Sets the immutable attribute and takes it off again on every way out of the test. As a local
    // it goes before the fixture's temporary folder, which could not be deleted while the
    // attribute is set. The attribute is removed only where it was set, so a skipped test runs no
    // second chattr.
    struct Immutable {
        explicit Immutable(const QString& path) : path(path) {
            made = QProcess::execute("chattr", {"+i", path}) == 0;
        }
        ~Immutable() {
            if (made) QProcess::execute("chattr", {"-i", path});
        }
        QString path;
        bool made = false;
    } immutable(folder);
    if (!immutable.made) GTEST_SKIP() << "this file system or user cannot make a folder immutable";
    CProjectView view;
    ASSERT_TRUE(view.OpenProjectFile(site_));
    view.ClearSelection();
    view.OnNewFolder();
    // Refused before the tree changes: the four children are those of the file, and the project
    // does not count as modified.
    EXPECT_EQ(view.Root()->childCount(), 4);
    EXPECT_FALSE(view.IsModified());
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(answers_.texts[0].contains(site_));
}

TEST_F(ProjectViewTest, NestedFoldersReadIntoTheirOwnParents) {
    QByteArray bytes = ReadBytes(Fixture("site.vep"));
    // Drops the properties and whatever follows them, so the lines appended next come directly
    // after the stored folders and files.
    bytes.truncate(bytes.indexOf("#Prop"));
    // All fifty folders have the same name, so a reader that looked up a parent by name instead of
    // by nesting would attach them wrongly.
    const int depth = 50;
    for (int level = 0; level < depth; ++level) bytes += "#Begin Folder \"n\"\r\nEXPANDED=TRUE\r\n";
    bytes += "#Begin Source File\r\nSOURCE=:deep.htm\r\n#End Source File\r\n";
    for (int level = 0; level < depth; ++level) bytes += "#End Folder\r\n";
    bytes += '\0';
    WriteBytes(site_, bytes);
    CProjectView view;
    ASSERT_TRUE(view.OpenProjectFile(site_));
    EXPECT_FALSE(view.IsReadOnlyProject());
    QTreeWidgetItem* deep = view.Items().back()->treeItem;
    // Climbs from the file to the root and counts the folders passed; 50 means that no level was
    // merged or lost.
    int levels = 0;
    for (QTreeWidgetItem* item = deep->parent(); item != view.Root(); item = item->parent()) {
        EXPECT_EQ(item->text(0), "n");
        EXPECT_TRUE(item->isExpanded());
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // ProjectBytes gives the content a save would write, so the nesting is checked on the way out
    // too, without a write.
    EXPECT_EQ(view.ProjectBytes(), bytes);
}

// Answers the next file dialog as the user does: in the folder, once its files are listed, the names are
// typed into the name box and the dialog is accepted.
class TypedFileDialogAnswer : public QObject {
  public:
    TypedFileDialogAnswer(QString folder, QString typed)
        : folder_(std::move(folder)), typed_(std::move(typed)) {
        // A filter on the application object sees the events of every widget in this thread, which
        // is how a dialog created deep inside a command is found without a pointer to it.
        qApp->installEventFilter(this);
    }
    ~TypedFileDialogAnswer() override { qApp->removeEventFilter(this); }
    bool answered = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        // The answer is queued and not given at once, because the Show event arrives before the
        // dialog is on screen and in its event loop. The QPointer covers a dialog that is
        // destroyed before the queued call runs.
        if (dialog != nullptr && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this,
                [this, shown = QPointer<QFileDialog>(dialog)] {
                    if (shown) Answer(*shown);
                },
                Qt::QueuedConnection);
        // The event is merely watched and goes on to the dialog as usual.
        return false;
    }

  private:
    void Answer(QFileDialog& dialog) {
        dialog.setDirectory(folder_);
        // These are the object names inside Qt's own file dialog. A native dialog has no such
        // children, and the assertion below would then stop the answer.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(list != nullptr && nameBox != nullptr);
        // The dialog lists its folder on a thread of its own.
        ASSERT_TRUE(WaitFor([list] { return list->model()->rowCount(list->rootIndex()) > 0; }));
        nameBox->setText(typed_);
        answered = true;
        // Called by name through the meta-object because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(&dialog, "accept");
    }

    QString folder_;
    QString typed_;
};

// Starts each test with site.vep already open in view_. The base SetUp has to run first, as it
// makes the folder and sets site_.
class ProjectEditingTest : public ProjectViewTest {
  protected:
    void SetUp() override {
        ProjectViewTest::SetUp();
        CopyFixture("site.vep", site_);
        ASSERT_TRUE(view_.OpenProjectFile(site_));
    }
    // Gives null when the path is not in the tree, which the tests use to check that a folder is
    // gone or was not moved.
    QTreeWidgetItem* Folder(const QString& path) { return view_.FindItemByPath(view_.Root(), path); }

    CProjectView view_;
};

TEST_F(ProjectEditingTest, NewFoldersTakeUniqueNames) {
    view_.ClearSelection();
    view_.SelectOnly(Folder("site Project\\b\\a"));
    for (int i = 0; i < 3; ++i) {
        view_.SelectOnly(Folder("site Project\\b\\a"));
        view_.OnNewFolder();
        view_.CancelRename();
    }
    QTreeWidgetItem* a = Folder("site Project\\b\\a");
    ASSERT_EQ(a->childCount(), 4);
    // Each goes after the folder's file, where the name check does not look.
    EXPECT_EQ(a->child(1)->text(0), "New Folder");
    EXPECT_EQ(a->child(2)->text(0), "New Folder");
    // Report12 is taken, and the free name found is Report1, not Report121 or Report13: the number
    // at the end is replaced and not added to.
    view_.InsertFolderItem(view_.Root(), "Report12", false);
    QString name = "site Project\\Report12";
    view_.MakeUniqueFolderName(name);
    EXPECT_EQ(name, "site Project\\Report1");
    // A taken name of 40 characters is cut to its first 30 before the number is put on, which
    // gives 31 characters.
    const QString longName = QString(40, u'x');
    view_.InsertFolderItem(view_.Root(), longName, false);
    name = "site Project\\" + longName;
    view_.MakeUniqueFolderName(name);
    EXPECT_EQ(name, "site Project\\" + QString(30, u'x') + "1");
}

TEST_F(ProjectEditingTest, MovesRefuseCyclesAndClashesAndRenamesRefuseSiblings) {
    // The tests look at the difference from this starting count, since beeps of earlier tests may
    // be in it.
    const int beeps = MessageBeepCount();
    view_.SelectOnly(Folder("site Project\\c"));
    // The target lies inside the folder being moved, which would cut the branch off from the root.
    // This is refused with a beep, and the branch stays.
    view_.MoveSelectedItems(Folder("site Project\\c\\a"));
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_TRUE(Folder("site Project\\c\\a"));

    answers_.texts.clear();
    view_.SelectOnly(Folder("site Project\\b\\a"));
    // The folder c already holds a folder a, so a second one of that name is refused, here with a
    // message instead of a beep.
    view_.MoveSelectedItems(Folder("site Project\\c"));
    EXPECT_EQ(answers_.texts.size(), 1);  // 61355
    EXPECT_TRUE(Folder("site Project\\b\\a"));

    view_.SelectOnly(Folder("site Project\\b"));
    view_.BeginRename();
    ASSERT_TRUE(view_.IsRenaming());
    // The sibling is called c; the names are compared without regard to case, so C clashes. The
    // editor stays open for another try, and EndRename therefore does not always end the rename.
    view_.RenameEditor()->setText("C");
    view_.EndRename();
    EXPECT_EQ(MessageBeepCount(), beeps + 2);
    EXPECT_TRUE(view_.IsRenaming());
    view_.CancelRename();
    EXPECT_EQ(ReadBytes(site_).indexOf("\"C\""), -1);
}

TEST_F(ProjectViewTest, TheRenameEditorGoesWithTheTreeAfterARename) {
    CopyFixture("site.vep", site_);
    auto view = std::make_unique<CProjectView>();
    ASSERT_TRUE(view->OpenProjectFile(site_));
    view->SelectOnly(view->FindItemByPath(view->Root(), "site Project\\b"));
    view->BeginRename();
    ASSERT_TRUE(view->IsRenaming());
    // Watches the editor without owning it. No events are run between the end of the tree and the
    // check, so the editor has to go with the tree and cannot be left to a later turn of the event
    // loop.
    QPointer<CHitsEditor> editor = view->RenameEditor();
    view->CancelRename();
    view.reset();
    EXPECT_FALSE(editor);
}

TEST_F(ProjectEditingTest, DroppedFoldersAddTheirFilesAndNothingOnDiskChanges) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath("drop/sub"));
    WriteBytes(Path("drop/one.htm"), "1");
    WriteBytes(Path("drop/two.txt"), "2");
    WriteBytes(Path("drop/sub/deep.htm"), "3");
    const QStringList before = QDir(Path("drop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(view_.AddFolderFromDisk(Path("drop"), view_.Root()), true);
    QTreeWidgetItem* drop = Folder("site Project\\drop");
    ASSERT_TRUE(drop);
    // The folder on disk has three entries, two files and a subfolder, but the project's folder
    // gets two children.
    EXPECT_EQ(drop->childCount(), 2);
    // The same folder a second time is refused, as the project already has it at this place.
    EXPECT_EQ(view_.AddFolderFromDisk(Path("drop"), view_.Root()), false);
    EXPECT_EQ(view_.AddFiles({Path("drop/one.htm")}, nullptr), 0);  // already in the project

    view_.SelectOnly(drop);
    // Deleting takes the folder out of the project; the listing compared below shows that the
    // files on disk stay.
    EXPECT_EQ(view_.OnDeleteSelection(), 0);
    EXPECT_FALSE(Folder("site Project\\drop"));
    EXPECT_EQ(QDir(Path("drop")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    answers_.texts.clear();
    EXPECT_EQ(view_.AddFiles({Path("a:b.htm")}, nullptr), 0);
    EXPECT_EQ(answers_.texts.size(), 1);
}

// Replace All asks for one file at a time: the answer is the project's list entry for the file, and none for
// a file of another kind, one the project does not hold or one it no longer holds. Find in project lists the
// files a slice at a time.
TEST_F(ProjectEditingTest, ASearchableFileIsFoundAsTheProjectListsIt) {
    for (const char* name : {"page.htm", "notes.txt", "logo.png"}) WriteBytes(Path(name), "1");
    ASSERT_EQ(view_.AddFiles({Path("page.htm"), Path("notes.txt"), Path("logo.png")}, nullptr), 3);
    const std::vector<ProjectFileItem> listed = view_.GetSearchableFileItems();
    ASSERT_FALSE(listed.empty());
    for (const ProjectFileItem& item : listed) {
        const std::optional<ProjectFileItem> found = view_.FindSearchableFileItem(item.path);
        // Stops the test when an entry is missing, because found is dereferenced next.
        ASSERT_TRUE(found) << item.path;
        EXPECT_EQ(found->path, item.path);
        EXPECT_EQ(found->kind, item.kind);
    }
    // The picture is in the project but is not of a searchable kind; the other file was not added
    // at all. Item paths are held as encoded file-name bytes, so the names are encoded before the
    // lookup.
    for (const QString& absent : {Path("logo.png"), Path("elsewhere.htm")})
        EXPECT_FALSE(view_.FindSearchableFileItem(QFile::encodeName(absent).toStdString())) << absent.toStdString();
    // Listed a few items at a time, as Find in project lists it, the project gives the same files in order.
    std::vector<std::string> paths;
    for (const ProjectFileItem& item : listed) paths.push_back(item.path);
    for (const size_t count : {size_t(1), size_t(2)}) {
        std::vector<std::string> sliced;
        ProjectFileSlice slice{{}, 0, false};
        // The limit keeps a listing that does not report its end from looping forever. The project
        // holds seven files, four stored and three added, so ten slices are enough even at one
        // file a slice.
        for (int slices = 0; !slice.ended && slices < 10; ++slices) {
            // next is where the following slice begins, so the caller holds the position and
            // passes it back.
            slice = view_.SearchableFileItemsFrom(slice.next, count);
            for (const ProjectFileItem& item : slice.items) sliced.push_back(item.path);
        }
        EXPECT_EQ(sliced, paths) << count << " a slice";
    }

    view_.SelectOnly(view_.FindItemByPath(view_.Root(), "site Project\\page.htm"));
    EXPECT_EQ(view_.OnDeleteSelection(), 0);
    EXPECT_FALSE(view_.FindSearchableFileItem(QFile::encodeName(Path("page.htm")).toStdString()));
}

// Files dropped on a folder whose rename is still open: the rename ends first, which rebuilds the folder
// under its new name, and every dropped path goes into the rebuilt folder.
TEST_F(ProjectEditingTest, FilesDroppedOnAFolderBeingRenamedGoIntoItUnderItsNewName) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath("drop"));
    WriteBytes(Path("drop/one.htm"), "1");
    WriteBytes(Path("two.txt"), "2");
    // The tree has to be laid out and shown, or visualItemRect would give no usable place for the
    // drop.
    view_.resize(300, 400);
    view_.show();
    view_.expandAll();
    QTreeWidgetItem* b = Folder("site Project\\b");
    ASSERT_TRUE(b);
    const int children = b->childCount();
    // Taken before the rename begins, as the drop is given a point on the screen and the item
    // under it is found from that.
    const QPoint point = view_.viewport()->mapToGlobal(view_.visualItemRect(b).center());
    view_.SelectOnly(b);
    view_.BeginRename();
    view_.RenameEditor()->setText("renamed");
    EXPECT_TRUE(view_.OnDropFiles({Path("drop"), Path("two.txt")}, point));
    EXPECT_FALSE(view_.IsRenaming());
    // Looked up again by its new name, because b points to the item that the rename replaced.
    QTreeWidgetItem* renamed = Folder("site Project\\renamed");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->childCount(), children + 2) << "the dropped folder and file";
    QTreeWidgetItem* inner = Folder("site Project\\renamed\\drop");
    ASSERT_TRUE(inner);

    // A folder inside the one being renamed is built anew too: the drop goes into its new self.
    WriteBytes(Path("three.txt"), "3");
    // The rebuilt folder may be collapsed, and an item inside a collapsed folder has no visible
    // rectangle to drop on.
    view_.expandAll();
    const int innerChildren = inner->childCount();
    const QPoint innerPoint = view_.viewport()->mapToGlobal(view_.visualItemRect(inner).center());
    view_.SelectOnly(renamed);
    view_.BeginRename();
    view_.RenameEditor()->setText("again");
    EXPECT_TRUE(view_.OnDropFiles({Path("three.txt")}, innerPoint));
    // The old pointer is replaced here for the same reason as above: renaming the outer folder has
    // rebuilt the inner one.
    inner = Folder("site Project\\again\\drop");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->childCount(), innerChildren + 1);
}

TEST_F(ProjectEditingTest, EachKindOpensInItsPlaceAndProgramsAreNeverStarted) {
    // The tool's answer, viewer.desktop, names the desktop's program for a file and is the same
    // whatever file is asked about.
    const FakeMimeTool tool(QStringLiteral("echo viewer.desktop\n"));
    QStringList opened;
    // Records the path in place of starting a program, and returns true to report that it was
    // opened.
    const DesktopOpenResponder previous = SetDesktopOpenResponder([&](const QString& path) {
        opened << path;
        return true;
    });
    WriteBytes(Path("tool.exe"), "MZ");
    WriteBytes(Path("pic.png"), "png");
    view_.AddFiles({Path("tool.exe"), Path("pic.png")}, nullptr);
    for (const auto& item : view_.Items())
        if (item->name == "tool.exe" || item->name == "pic.png") view_.OpenItem(item->treeItem);
    // The picture opens once the desktop has named its program.
    ASSERT_TRUE(WaitFor([&] {
        // Deferred deletions are run by hand, since a finished query is gone from the pane's
        // children only after its deletion.
        FlushDeletes();
        return view_.findChild<QObject*>(QStringLiteral("DefaultProgramQuery")) == nullptr;
    }));
    // Put back after the wait, because the picture is handed over during it; earlier, the real
    // opener would be called.
    SetDesktopOpenResponder(previous);
    // Opening the program leads to its folder being opened, so the path recorded is the folder and
    // not tool.exe.
    EXPECT_TRUE(opened.contains(QDir::cleanPath(folder_.path())));
    EXPECT_TRUE(opened.contains(Path("pic.png")));
    EXPECT_FALSE(opened.contains(Path("tool.exe")));

    answers_.texts.clear();
    const size_t count = view_.Items().size();
    view_.OpenItem(view_.Items()[0]->treeItem);  // list.htm does not exist
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(answers_.texts[0].contains("does not exist"));
    // The message is answered Yes, and the entry whose file is missing leaves the project.
    EXPECT_EQ(view_.Items().size(), count - 1);
}

// Every route that hands a project item to the desktop's program tells the user when the desktop's opener
// fails or is missing, with the reason, in a notice of the pane.
TEST_F(ProjectEditingTest, AnItemTheDesktopsProgramCannotOpenIsToldWithTheReason) {
    const struct {
        const char* file;
        bool builtInEditor;  // the option that keeps text files and the program's own types in the editor
        const char* named;   // what is handed to the opener: the file, or the folder of a program
    } routes[] = {
        {"notes.txt", false, "notes.txt"},
        {"pic.png", false, "pic.png"},
        {"pic.png", true, "pic.png"},  // once the desktop has named another program for it
        {"tool.exe", true, ""},
    };
    const struct {
        const char* opener;  // the opener's script on PATH, or none
        const char* reason;
    } openers[] = {
        {"#!/bin/sh\nexit 3\n", "(xdg-open: status 3)"},
        {nullptr, "(xdg-open: "},
    };
    for (const char* name : {"notes.txt", "pic.png", "tool.exe"}) WriteBytes(Path(name), "x");
    view_.AddFiles({Path("notes.txt"), Path("pic.png"), Path("tool.exe")}, nullptr);
    // An empty responder takes no calls, so the pane goes on to the real opener, xdg-open, looked
    // up on PATH.
    const DesktopOpenResponder previous = SetDesktopOpenResponder({});
    const QByteArray path = qgetenv("PATH");
    for (const auto& opener : openers) {
        // Each opener has its own folder. The one called missing stays empty, so that no xdg-open
        // is found at all.
        const QString bin = Path(opener.opener != nullptr ? "failing" : "missing");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (opener.opener != nullptr) {
            WriteBytes(bin + "/xdg-open", opener.opener);
            // Without the execute permission the script could not be started, and the reason would
            // not be its status 3.
            QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH holds this folder alone, which hides an opener installed on the system. The script
        // still runs, because its shell is given by a full path and exit is built into it.
        qputenv("PATH", QFile::encodeName(bin));
        const FakeMimeTool tool(QStringLiteral("echo viewer.desktop\n"));
        for (const auto& route : routes) {
            SCOPED_TRACE(std::string(route.file) + (route.builtInEditor ? " built-in" : " desktop") + " " +
                         opener.reason);
            CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_GENERAL_OPTIONS,
                                            ShellIds::IDS_REG_USE_BUILT_IN_EDITOR,
                                            route.builtInEditor ? 1 : 0);
            answers_.texts.clear();
            for (const auto& item : view_.Items())
                if (item->name == route.file) view_.OpenItem(item->treeItem);
            // The opener's failure may come in after OpenItem has returned, so the test waits for
            // the notice.
            EXPECT_TRUE(WaitFor([&] { return !answers_.texts.isEmpty(); }));
            // value gives an empty string when no notice came, so the checks below fail with a
            // message instead of reading past the list.
            const QString told = answers_.texts.value(0);
            // For the program, named is empty and the path is that of the temporary folder itself,
            // which is what was handed to the opener.
            EXPECT_TRUE(told.startsWith("The desktop's program could not open " +
                                        QDir::cleanPath(Path(route.named)) + ". "))
                << told.toStdString();
            EXPECT_TRUE(told.contains(opener.reason)) << told.toStdString();
        }
    }
    // The path, the responder and the stored option belong to the process or the user's profile
    // and outlive this test, so they are set back for the tests after it.
    qputenv("PATH", path);
    SetDesktopOpenResponder(previous);
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_GENERAL_OPTIONS, ShellIds::IDS_REG_USE_BUILT_IN_EDITOR,
                                    1);
}

TEST_F(ProjectEditingTest, AddFilesTakesEveryFileTheUserChoseWhateverTheDialogsFilter) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath("pick"));
    WriteBytes(Path("pick/app.vaf"), "vaf");
    WriteBytes(Path("pick/page.htm"), "<p>");
    // The dialog opens on its first filter, the application files: page.htm is not listed.
    TypedFileDialogAnswer answer(Path("pick"), QStringLiteral("\"app.vaf\" \"page.htm\""));
    // Makes the root the place that the chosen files are added to.
    view_.SelectOnly(view_.Root());
    view_.OnAddFiles();
    ASSERT_TRUE(answer.answered);
    ASSERT_TRUE(AllWritesEnded());
    QStringList paths;
    for (const auto& item : view_.Items()) paths << item->path;
    EXPECT_TRUE(paths.contains(Path("pick/app.vaf"))) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains(Path("pick/page.htm"))) << paths.join(' ').toStdString();
    EXPECT_NE(ReadBytes(site_).indexOf("pick/page.htm"), -1) << "the project is written";

    // A file already in the project is not added twice, and the user is told which one.
    answers_.texts.clear();
    TypedFileDialogAnswer again(Path("pick"), QStringLiteral("page.htm"));
    view_.OnAddFiles();
    ASSERT_TRUE(again.answered);
    // The number of items is the one counted before the second dialog, so the file was not entered
    // again.
    EXPECT_EQ(view_.Items().size(), size_t(paths.size()));
    ASSERT_EQ(answers_.texts.size(), 1);
    EXPECT_TRUE(answers_.texts[0].contains("already exist in the project"))
        << answers_.texts[0].toStdString();
    EXPECT_TRUE(answers_.texts[0].contains(Path("pick/page.htm"))) << answers_.texts[0].toStdString();
}

// Every way of adding files from disk adds what the project can store and then names, in one notice, every
// path it cannot; the pane closing under that notice ends the command, which touches nothing of it after.
TEST_F(ProjectViewTest, PathsTheProjectCannotStoreAreNamedOnceAndThePaneMayCloseUnderTheNotice) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath("drop"));
    // The name that can be stored stands between two that hold a colon and cannot, so an adding
    // command has to go on after the first refusal and collect both names for one notice.
    const QStringList files{Path("drop/a:b.htm"), Path("drop/ok.htm"), Path("drop/c:d.htm")};
    for (const QString& file : files) WriteBytes(file, "1");
    // Each way brings the same three files into the project by another command, and the checks
    // after it are shared.
    const struct {
        const char* way;
        std::function<void(CProjectView&)> add;
    } ways[] = {
        {"AddFiles", [&](CProjectView& view) { view.AddFiles(files, nullptr); }},
        {"Add Files",
         [&](CProjectView& view) {
             const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest&) {
                 return FileDialogResult{true, files, 0};
             });
             view.SelectOnly(view.Root());
             view.OnAddFiles();
             SetFileDialogResponder(previous);
         }},
        {"a drop of files",
         [&](CProjectView& view) {
             view.resize(300, 400);
             view.show();
             // The point lies just inside the upper left corner of the tree, given in screen
             // coordinates as a real drop would give it.
             view.OnDropFiles(files, view.viewport()->mapToGlobal(QPoint(5, 5)));
         }},
        {"a drop of a folder",
         [&](CProjectView& view) {
             view.resize(300, 400);
             view.show();
             view.OnDropFiles({Path("drop")}, view.viewport()->mapToGlobal(QPoint(5, 5)));
         }},
    };
    for (const auto& way : ways) {
        for (const bool closeUnderNotice : {false, true}) {
            SCOPED_TRACE(std::string(way.way) + (closeUnderNotice ? ", closed under the notice" : ""));
            CopyFixture("site.vep", site_);
            // Made with new because the notice may delete the pane in the middle of its own
            // command, which a local object would not survive.
            auto* view = new CProjectView;
            ASSERT_TRUE(view->OpenProjectFile(site_));
            // Becomes null when the pane is deleted, so it tells afterwards whether view may still
            // be used.
            QPointer<CProjectView> open(view);
            QStringList notices;
            const MessageBoxResponder previous =
                SetMessageBoxResponder([&](const MessageBoxRequest& request) {
                    notices << request.text;
                    // Runs while the adding command is still on the stack. Whatever the command
                    // does after the notice must not touch the deleted pane.
                    if (closeUnderNotice) delete open.data();
                    return IDOK;
                });
            way.add(*view);
            SetMessageBoxResponder(previous);
            ASSERT_EQ(notices.size(), 1) << notices.join("\n--\n").toStdString();
            EXPECT_TRUE(notices[0].contains(files[0]) && notices[0].contains(files[2]))
                << notices[0].toStdString();
            // Checks both ways round: the pane is gone when the notice deleted it, and is still
            // there when it did not.
            EXPECT_EQ(open.isNull(), closeUnderNotice);
            if (open) {
                QStringList added;
                for (const auto& item : view->Items()) added << item->path;
                EXPECT_TRUE(added.contains(files[1])) << added.join(' ').toStdString();
                EXPECT_FALSE(added.contains(files[0]) || added.contains(files[2]));
                delete view;
            }
        }
    }
}

}  // namespace
