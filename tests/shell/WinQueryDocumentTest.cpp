/*
 * Checks the editor's document for application files against real files in the test's folder:
 * opening and refusing, saving, closing and reloading. Saves and reloads finish in the background,
 * so a test starts one, waits with WritesEnded or ProcessEventsUntil, and then looks at the file,
 * the title and the message boxes. Failures and slow reads are brought about by exchanging the
 * file object through TestQueryDocument, and the user's answers come from message-box and
 * file-dialog responders. What was saved is compared byte for byte or read back into a separate
 * model, so that it is the file that is judged and not the memory of the document under test.
 */
#include "ActionTreeDoubles.h"
#include "AppTestSupport.h"
#include "GatedDataFile.h"
#include "HeldWrites.h"
#include "model/ActionTree.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/SpecificationServer.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/BackgroundWork.h"
#include "platform/FileDialog.h"
#include "platform/ModelText.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ActionWindowDoc.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtEndian>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AppFileIds;
using namespace model_status;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so tests that need a
// file to be absent ask QFile::exists or list the folder.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Fixture(const char* name) {
    return QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/" + name);
}

// A file object whose writes fail once the given number of bytes has been written, as on a full disk.
class FullDiskFile : public TDataFile {
  public:
    explicit FullDiskFile(uint32_t room) : room_(room) {}
    // A write that does not fit fails as a whole and uses up no room. With room for 300 bytes, a
    // write of 200 goes through and leaves 100, and a following one of 150 fails with nothing
    // written.
    int16_t WriteBytes(uint32_t count, const void* bytes) override {
        if (count > room_) return kFailed;
        room_ -= count;
        return TDataFile::WriteBytes(count, bytes);
    }

  private:
    uint32_t room_;
};

// Lets a test exchange the file object the document works with. While makeFile is empty the
// document's own kind is used, so the tests open the file normally first and set makeFile for the
// save or reload that follows.
class TestQueryDocument : public CWinQueryDocument {
  public:
    std::function<std::unique_ptr<TDataFile>()> makeFile;

  protected:
    std::unique_ptr<TDataFile> NewDataFile() override {
        return makeFile ? makeFile() : CWinQueryDocument::NewDataFile();
    }
};

// Answers the Save dialogs with a path (or cancels with an empty one) and keeps the requests.
class SaveDialogAnswer {
  public:
    explicit SaveDialogAnswer(QString path) : path_(std::move(path)) {
        // The responder holds a pointer to this object, so it may stay installed only while the
        // object lives; the destructor puts the previous one back. Answers nested in one scope
        // therefore undo themselves in reverse order.
        previous_ = SetFileDialogResponder([this](const FileDialogRequest& request) {
            requests.push_back(request);
            FileDialogResult result;
            result.accepted = !path_.isEmpty();
            if (result.accepted) result.paths << path_;
            return result;
        });
    }
    ~SaveDialogAnswer() { SetFileDialogResponder(previous_); }

    std::vector<FileDialogRequest> requests;

  private:
    QString path_;
    FileDialogResponder previous_;
};

// Gives a test its own writable copy of the shop file at path_, with the bytes it started from in
// original_ to compare with after a save.
class WinQueryDocumentTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        RegisterAppResources();
        RegisterAppFileResources();
        path_ = Folder() + "/shop.vaf";
        ASSERT_TRUE(QFile::copy(Fixture("appfile/shop.vaf"), path_));
        // QFile::copy takes over the permissions of its source, so a copy of a read-only fixture
        // could not be saved over without this.
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        original_ = ReadBytes(path_);
    }

    // Opens the file as the framework does: the document, then its path.
    bool Open(CWinQueryDocument& document, const QString& path) {
        // A refused file gives the document no path.
        if (!document.OnOpenDocument(path)) return false;
        document.SetPathName(path, false);
        return true;
    }
    // Reads a file written by a save back as the editor would.
    std::unique_ptr<TQueryDocument> ReadBack(const QString& path, bool allowRunOnly, int16_t* status) {
        TDataFile file;
        auto document = std::make_unique<TQueryDocument>();
        *status = file.Open(CText(QFile::encodeName(path).constData()), TDataFile::kRead);
        TQuerySpecificationServer server(0);
        // The file is read only if it could be opened, so status tells of the first step that
        // failed. The caller gets a document in either case and has to look at status before
        // relying on its content. With allowRunOnly false, a run-only file ends in
        // kRunOnlyRefused.
        if (*status == kOk) *status = document->ReadApplicationFile(&file, &server, nullptr, allowRunOnly);
        return document;
    }
    // The local and server targets of the Branch actions the file holds, in file order.
    std::vector<std::pair<QString, QString>> BranchTargetsIn(const QString& path) {
        int16_t status;
        // The plain model hands out the paths as they are stored; making them absolute is a step
        // of the window's document, which is not used here.
        const std::unique_ptr<TQueryDocument> saved = ReadBack(path, false, &status);
        std::vector<std::pair<QString, QString>> targets;
        // The root is passed along as the bound of the walk, which ends with null. The cast gives
        // null for other kinds of action and for a node without a specification, and both are
        // passed over.
        for (ActionTreeNode* node = saved->GetRootNode(); node != nullptr;
             node = NextSpecificationInTree(node, saved->GetRootNode()))
            if (auto* branch = dynamic_cast<TBranchSpecification*>(node->specification))
                targets.emplace_back(TextToString(branch->DestinationPath()),
                                     TextToString(branch->DestinationFile()));
        return targets;
    }
    // Hidden files are listed too, so a temporary file left behind under a dotted name would show.
    // QDir sorts by name, which the expected lists rely on.
    QStringList FilesInFolder() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden); }

    MessageBoxRecorder boxes_;
    QString path_;
    QByteArray original_;
};

TEST_F(WinQueryDocumentTest, OpensAnApplicationFileWithItsDebugFlagAndStatus) {
    CWinQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    ASSERT_NE(document.GetQueryDocument(), nullptr);
    EXPECT_NE(document.GetActionTree(), nullptr);
    EXPECT_EQ(document.IsDebugOn(), document.GetQueryDocument()->IsDebugEnabled());
    // Nothing here calls RememberFileStatus, so the size shows that opening took the status
    // itself.
    EXPECT_EQ(document.RememberedFileSize(), original_.size());
    EXPECT_EQ(document.Title(), "shop.vaf");
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

TEST_F(WinQueryDocumentTest, RefusesFilesItCannotEdit) {
    // A pipe nobody writes to: opening it for reading would wait for a writer.
    const QString pipe = Folder() + "/pipe.vaf";
    const QByteArray pipeName = QFile::encodeName(pipe);
    ASSERT_EQ(mkfifo(pipeName.constData(), 0600), 0);
    const struct {
        QString path;
        QString message;  // empty: refused silently
        bool refusedAsRunOnly;
    } cases[] = {
        {Fixture("appfile/shop-run-only.vaf"), LoadResourceString(IDS_RUN_ONLY_REFUSED), true},
        {Fixture("shell/not-an-application-file.vaf"), LoadResourceString(IDS_UNREADABLE_FORMAT), false},
        {Folder() + "/missing.vaf", QString(), false},
        // Declining the conversion of a previous-version document (no application asks: declined).
        {Fixture("appfile/previous-version.vaf"), QString(), false},
        {pipe, LoadResourceString(IDS_UNREADABLE_FORMAT), false},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.path.toStdString());
        boxes_.texts.clear();
        CWinQueryDocument document;
        // Every row runs under the watch on the pipe, though the last row alone opens it. An open
        // that blocked there would be reported instead of hanging the test run.
        EXPECT_TRUE(ReturnsWithoutWaitingForWriter(pipeName.constData(), [&] {
            EXPECT_FALSE(document.OnOpenDocument(refused.path));
        })) << "the open waited for a writer";
        EXPECT_EQ(document.GetQueryDocument(), nullptr);
        EXPECT_EQ(document.IsRefusedAsRunOnly(), refused.refusedAsRunOnly);
        // The whole list is compared, so a message shown twice fails as much as a missing one, and
        // a silent refusal must leave the list empty.
        EXPECT_EQ(boxes_.texts, refused.message.isEmpty() ? QStringList() : QStringList{refused.message});
    }
}

TEST_F(WinQueryDocumentTest, DamagedFilesAreRefusedWithWhatIsWrongAndLeftAsTheyAre) {
    const QByteArray newerAction = [this] {
        QByteArray bytes = original_;  // the second action's head says it has a newer format
        const auto at = [&bytes](qsizetype offset) {
            return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + offset);
        };
        // Follows two big-endian offsets: the one at byte 8 leads to a table, and the one 20 bytes
        // into that table (4 + 12 + 4) is where the second action's head lies. If byte 8 held
        // 1000, the head's position would be read at 1020.
        const qsizetype head = at(at(8) + 4 + 12 + 4);
        // Writing through the index detaches this copy from original_, which shares its bytes
        // until then.
        bytes[head + 3] = 4;
        return bytes;
    }();
    // Where the cut falls decides the fault: 20 bytes end inside the head, while 100 or 2500 bytes
    // keep a whole head that points to a map beyond the end. Losing a single byte gives the same
    // fault, so the map reaches to the very end of the file.
    const struct {
        const char* name;
        QByteArray bytes;
        ResourceId fault;
        QString action;  // where it was found, if in an action
    } cases[] = {
        {"empty", QByteArray(), IDS_FAULT_EMPTY, QString()},
        {"cut inside its head", original_.left(20), IDS_FAULT_TOO_SHORT, QString()},
        {"cut after its head", original_.left(100), IDS_FAULT_MAP_OUTSIDE_FILE, QString()},
        {"cut in the middle", original_.left(2500), IDS_FAULT_MAP_OUTSIDE_FILE, QString()},
        {"cut by its last byte", original_.chopped(1), IDS_FAULT_MAP_OUTSIDE_FILE, QString()},
        {"lost parent", ReadBytes(Fixture("appfile/lost-parent.vaf")), IDS_FAULT_PARENT_NOT_FOUND, "B"},
        {"newer action", newerAction, IDS_FAULT_NEWER_ACTION, QString()},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        boxes_.texts.clear();
        const QString path = WriteFile("damaged.vaf", damaged.bytes);
        CWinQueryDocument document;
        EXPECT_FALSE(document.OnOpenDocument(path));
        EXPECT_EQ(document.GetQueryDocument(), nullptr);
        // The message is built from the inside out: the fault, then the action it was found in
        // where one is known, as "B" for the lost parent, then the path around both.
        QString what = LoadResourceString(damaged.fault);
        if (!damaged.action.isEmpty())
            what = LoadResourceString(IDS_DAMAGED_IN_ACTION).arg(what, damaged.action);
        EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(IDS_DAMAGED_FILE).arg(path, what)});
        EXPECT_EQ(ReadBytes(path), damaged.bytes);
        // Neither a backup nor a temporary file may appear beside the refused one.
        EXPECT_EQ(FilesInFolder(), (QStringList{"damaged.vaf", "shop.vaf"}));
    }
}

TEST_F(WinQueryDocumentTest, AFileOnlyTheTreeCheckRefusesOpensWithAWarning) {
    const QString path = Folder() + "/refusals.vaf";
    ASSERT_TRUE(QFile::copy(Fixture("appfile/tree-check-refusals.vaf"), path));
    CWinQueryDocument document;
    ASSERT_TRUE(Open(document, path));
    ASSERT_NE(document.GetActionTree(), nullptr);
    // Both findings come in a single box, one to a line with the action's name in front, instead
    // of one box per action.
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_TRUE(boxes_.texts[0].startsWith('"' + path + '"')) << boxes_.texts[0].toStdString();
    EXPECT_TRUE(
        boxes_.texts[0].contains("\"Jump\": The branch destination cannot be found or is at an invalid "
                                 "level.\n\"Stop\": The Break action "
                                 "is valid only within For and While Loop actions and in groups."))
        << boxes_.texts[0].toStdString();

    const QString copy = Folder() + "/copy.vaf";
    // The findings do not stand in the way of a save, and the tree is written as it was read,
    // invalid actions included.
    EXPECT_TRUE(document.OnSaveDocument(copy));
    ASSERT_TRUE(WritesEnded(document));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(path));
}

TEST_F(WinQueryDocumentTest, ATreeThatCannotBeWrittenBackStopsEverySave) {
    FakeActionsWindow tree;  // outlives the document
    tree.treeWritable = false;
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    document.SetActionsWindow(&tree);
    // Switching the debug flag is the edit that leaves something to save, here and in the tests
    // below.
    document.OnDebugApplicationFile();

    // The refusal comes before a write is under way, so there is no wait before the file is
    // compared.
    EXPECT_FALSE(document.DoFileSave());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.Title(), "shop.vaf *");
    EXPECT_EQ(ReadBytes(path_), original_);
    EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(IDS_SAVE_TREE_NOT_WRITTEN).arg(path_)});

    const QString runOnly = Folder() + "/deployed.vaf";
    SaveDialogAnswer answer(runOnly);
    document.OnSaveAsRunOnly();
    EXPECT_FALSE(QFile::exists(runOnly));
    // One box from the plain save and one from the run-only save, which needs the same tree and
    // fails in the same way.
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_EQ(ReadBytes(path_), original_);
}

TEST_F(WinQueryDocumentTest, SavingAnUnchangedFileWritesTheSameBytes) {
    CWinQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    const QString copy = Folder() + "/copy.vaf";
    // True means that the write has been started, not that it has succeeded; the copy can be
    // compared once WritesEnded has returned.
    EXPECT_TRUE(document.OnSaveDocument(copy));
    ASSERT_TRUE(WritesEnded(document));
    EXPECT_EQ(ReadBytes(copy), original_);
}

TEST_F(WinQueryDocumentTest, SaveWritesTheEditAndClearsTheModifiedMark) {
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    FakeActionsWindow tree;
    document.AddView(&tree);
    document.SetActionsWindow(&tree);
    // Taken before the flag is switched, so the saved file has to hold the opposite.
    const bool debug = document.IsDebugOn();
    document.OnDebugApplicationFile();
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.Title(), "shop.vaf *");
    // The mark reaches the root of the tree as well, since the window was added as a view.
    EXPECT_EQ(tree.rootTitle, "shop.vaf *");

    ASSERT_TRUE(document.DoFileSave());
    ASSERT_TRUE(WritesEnded(document));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.Title(), "shop.vaf");
    // The actions are fetched from the window at the time of the save, so edits made in the tree
    // are part of what is written.
    EXPECT_TRUE(tree.calls.contains("ActionsForWriting"));
    int16_t status;
    auto saved = ReadBack(path_, false, &status);
    EXPECT_EQ(status, kOk);
    EXPECT_EQ(saved->IsDebugEnabled(), !debug);
    // A finished save takes the status of the file it wrote. Otherwise the document's own save
    // would look like a change made by another program.
    EXPECT_EQ(document.RememberedFileSize(), ReadBytes(path_).size());
    // The tree is declared after the document and is destroyed first, so it leaves the list of
    // views before that.
    document.RemoveView(&tree);
}

TEST_F(WinQueryDocumentTest, FailedSaveKeepsTheOldFileAndTheDocumentModified) {
    // An empty target saves in place. UINT32_MAX gives room that does not run out, so the missing
    // folder is what fails there. Rows without an ending keep "", which every text ends with, so
    // the last check asks nothing of them.
    const struct {
        const char* name;
        QString target;
        uint32_t room;  // bytes the disk takes before it is full
        ResourceId message;
        const char* ends = "";  // how the message ends
    } cases[] = {
        {"disk full at once", QString(), 0, IDS_SAVE_WRITE_FAILED},
        {"disk full midway", QString(), 300, IDS_SAVE_WRITE_FAILED},
        {"folder missing", "/missing-folder/shop.vaf", UINT32_MAX, IDS_SAVE_NOT_PERMITTED,
         "\" because you do not have the necessary access privileges."},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        boxes_.texts.clear();
        TestQueryDocument document;
        ASSERT_TRUE(Open(document, path_));
        document.OnDebugApplicationFile();
        const QString target = failure.target.isEmpty() ? path_ : Folder() + failure.target;
        const uint32_t room = failure.room;
        document.makeFile = [room] { return std::make_unique<FullDiskFile>(room); };

        // A folder that takes no file is told at once; a write that fails once it is under way afterwards.
        EXPECT_EQ(document.DoSave(target), failure.message == IDS_SAVE_WRITE_FAILED);
        ASSERT_TRUE(WritesEnded(document));
        EXPECT_TRUE(document.IsModified());
        EXPECT_EQ(document.Title(), "shop.vaf *");
        // With room for 300 bytes part of the output has been written before the failure, yet it
        // is found neither in shop.vaf nor in a second file beside it.
        EXPECT_EQ(ReadBytes(path_), original_);
        EXPECT_EQ(FilesInFolder(), QStringList{"shop.vaf"});
        ASSERT_EQ(boxes_.texts.size(), 1);
        // Compares the part of the text in front of the path: of "A %1 B", section gives "A ".
        EXPECT_TRUE(boxes_.texts[0].startsWith(LoadResourceString(failure.message).section("%1", 0, 0)));
        EXPECT_TRUE(boxes_.texts[0].endsWith(failure.ends)) << boxes_.texts[0].toStdString();
    }
}

TEST_F(WinQueryDocumentTest, SaveAsTakesTheNewNameAndAFailedOneDeletesNothing) {
    CWinQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    const QString other = Folder() + "/other.vaf";
    {
        SaveDialogAnswer answer(other);
        // An empty path makes the save ask for one through the dialog; a given path is used
        // without asking.
        ASSERT_TRUE(document.DoSave(QString()));
        ASSERT_TRUE(WritesEnded(document));
        ASSERT_EQ(answer.requests.size(), 1u);
        EXPECT_EQ(answer.requests[0].title, LoadResourceString(FrameworkIds::IDS_SAVE_AS_TITLE));
    }
    EXPECT_EQ(document.PathName(), other);
    EXPECT_EQ(document.Title(), "other.vaf");
    EXPECT_EQ(ReadBytes(other), original_);

    // A Save As onto an existing file that fails leaves that file as it was.
    auto failing = std::make_unique<TestQueryDocument>();
    ASSERT_TRUE(Open(*failing, path_));
    // After 100 bytes at most a write fails, so the save stops with the application file
    // incomplete.
    failing->makeFile = [] { return std::make_unique<FullDiskFile>(100); };
    const QString existing = Folder() + "/existing.vaf";
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    SaveDialogAnswer answer(existing);
    // True although the write is going to fail: the failure comes to light in the background,
    // after DoSave has returned.
    EXPECT_TRUE(failing->DoSave(QString()));
    ASSERT_TRUE(WritesEnded(*failing));
    EXPECT_EQ(ReadBytes(existing), "keep me");
    // The new name is taken over by a save that succeeds; after a failed one the document still
    // belongs to its old file.
    EXPECT_EQ(failing->PathName(), path_);

    // Nor does one to a new name leave a file behind.
    SaveDialogAnswer newName(Folder() + "/new.vaf");
    // The factory is still in place and hands out a fresh file with room for 100 bytes, so this
    // save fails as the one before did.
    EXPECT_TRUE(failing->DoSave(QString()));
    ASSERT_TRUE(WritesEnded(*failing));
    EXPECT_FALSE(QFile::exists(Folder() + "/new.vaf"));
}

TEST_F(WinQueryDocumentTest, SaveAsRunOnlyWritesACopyAndLeavesTheDocumentAsItWas) {
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    // The copy must have the debug flag off, so the document needs it on for the difference to
    // show.
    if (!document.IsDebugOn()) document.OnDebugApplicationFile();
    // An ordinary save would clear this mark. It has to survive, because the edits are still
    // missing from the document's own file.
    document.SetModified(true);
    const QString runOnly = Folder() + "/shop-deployed.vaf";
    {
        SaveDialogAnswer answer(runOnly);
        document.OnSaveAsRunOnly();
        ASSERT_TRUE(WritesEnded(document));
    }
    EXPECT_EQ(document.PathName(), path_);
    EXPECT_EQ(document.Title(), "shop.vaf *");
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(document.GetQueryDocument()->IsDebugEnabled());
    EXPECT_EQ(ReadBytes(path_), original_);

    int16_t status;
    // Read twice: without leave for run-only files the copy is refused, which is how an editor
    // must meet it, and with leave its flags can be looked at.
    ReadBack(runOnly, false, &status);
    EXPECT_EQ(status, kRunOnlyRefused);
    auto copy = ReadBack(runOnly, true, &status);
    EXPECT_EQ(status, kOk);
    EXPECT_TRUE(copy->IsRunOnly());
    EXPECT_FALSE(copy->IsDebugEnabled());

    // The dialog proposes the last run-only path; a failed write leaves the debug flag as it was.
    document.makeFile = [] { return std::make_unique<FullDiskFile>(50); };
    SaveDialogAnswer again(Folder() + "/failed.vaf");
    document.OnSaveAsRunOnly();
    ASSERT_TRUE(WritesEnded(document));
    ASSERT_EQ(again.requests.size(), 1u);
    EXPECT_EQ(again.requests[0].fileName, runOnly);
    // The flag is off in the copy but on in the document, and a write that breaks off in between
    // must not leave it switched.
    EXPECT_TRUE(document.GetQueryDocument()->IsDebugEnabled());
    EXPECT_FALSE(QFile::exists(Folder() + "/failed.vaf"));
    // The single box belongs to the failed write; the copy that succeeded reported nothing.
    EXPECT_EQ(boxes_.texts.size(), 1);
}

TEST_F(WinQueryDocumentTest, CloseQuestionSavesDiscardsOrCancels) {
    const struct {
        int answer;
        bool mayClose;
        bool saved;
    } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    for (const auto& question : cases) {
        SCOPED_TRACE(question.answer);
        // QFile::copy does not write over an existing file, so the one the previous row may have
        // saved is removed first.
        ASSERT_TRUE(QFile::remove(path_) && QFile::copy(Fixture("appfile/shop.vaf"), path_));
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        CWinQueryDocument document;
        ASSERT_TRUE(Open(document, path_));
        EXPECT_TRUE(document.SaveModified());  // unchanged: nothing asked
        document.OnDebugApplicationFile();
        boxes_.texts.clear();
        boxes_.answer = question.answer;
        EXPECT_EQ(document.SaveModified(), question.mayClose);
        // Yes lets the window close while the write may still be going on, so the bytes are
        // compared after it has ended. The other answers start no write.
        ASSERT_TRUE(WritesEnded(document));
        ASSERT_EQ(boxes_.texts.size(), 1);
        EXPECT_TRUE(boxes_.texts[0].contains("shop.vaf")) << boxes_.texts[0].toStdString();
        // The question names the file without the mark for changes that the title carries at this
        // moment.
        EXPECT_FALSE(boxes_.texts[0].contains(" *"));
        EXPECT_EQ(ReadBytes(path_) != original_, question.saved);
    }
}

// The file's stamp is new at the same size, so only its bytes can tell whether a save would write over a
// change: the save of a large file returns at once and goes on once they are read off the UI thread, asking
// about them when they changed. Held: the file, last seen empty, is a pipe held open until the save has
// returned; its bytes then turn out to be none, as before.
TEST_F(WinQueryDocumentTest, ASaveOverAFileRewrittenAtTheSameSizeGoesOnOnceItsBytesAreKnown) {
    const QString path = Folder() + "/held.vaf";
    const QByteArray name = QFile::encodeName(path);
    // One byte more than is digested at once, which sends the digest to the background. The other
    // version differs in its first byte alone, so the size cannot give it away.
    const QByteArray large(CFileChangeWatch::kDigestedAtOnce + 1, 'a');
    QByteArray otherLarge = large;
    otherLarge[0] = 'b';
    const struct {
        const char* name;
        QByteArray before;
        QByteArray rewritten;  // null: a pipe held open
        int answer;
        bool asked;
    } cases[] = {
        {"held pipe, no bytes", "", QByteArray(), IDYES, false},
        {"other bytes, save over them", large, otherLarge, IDYES, true},
        {"other bytes, keep them", large, otherLarge, IDNO, true},
    };
    for (const auto& rewrite : cases) {
        SCOPED_TRACE(rewrite.name);
        WriteFile("held.vaf", rewrite.before);
        CWinQueryDocument document;
        // The bytes are no application file and could not be opened, so a new document is given
        // the path instead.
        ASSERT_TRUE(document.OnNewDocument());
        document.SetPathName(path, false);
        ASSERT_TRUE(document.RememberFileStatus());
        // The digest of the old bytes has to be complete before the file is rewritten, or the new
        // bytes could be taken for the remembered ones.
        ASSERT_TRUE(ProcessEventsUntil([&] { return !document.IsDigestingFile(); }));
        document.OnDebugApplicationFile();
        int writer = -1;
        if (rewrite.rewritten.isNull()) {
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_EQ(mkfifo(name.constData(), 0600), 0);
            // Opened for reading and writing, the pipe does not wait for another end, and the
            // descriptor counts as a writer, so a reader gets no end of file while it is held.
            writer = open(name.constData(), O_RDWR);
            ASSERT_GE(writer, 0);
        } else {
            WriteFile("held.vaf", rewrite.rewritten);
        }
        boxes_.texts.clear();
        boxes_.answer = rewrite.answer;

        bool saved = true;
        if (writer >= 0) {
            ASSERT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { saved = document.DoFileSave(); }))
                << "the save read the pipe on the UI thread";
            // With the writer gone the reader meets the end of the file without a byte. That
            // equals the empty file remembered, so the save goes on without a question.
            close(writer);
        } else {
            saved = document.DoFileSave();
        }
        EXPECT_FALSE(saved) << "nothing is written before the bytes on disk are known";
        EXPECT_TRUE(boxes_.texts.isEmpty()) << "asked before the bytes on disk were known";
        // The rows end differently: a question appearing is the sign that the bytes were found
        // changed, a cleared mark that the save went through unasked.
        ASSERT_TRUE(ProcessEventsUntil(
            [&] { return rewrite.asked ? !boxes_.texts.isEmpty() : !document.IsModified(); }));
        ASSERT_TRUE(WritesEnded(document));
        const bool written = rewrite.answer == IDYES;
        EXPECT_EQ(boxes_.texts.size(), rewrite.asked ? 1 : 0);
        if (rewrite.asked) {
            EXPECT_TRUE(boxes_.texts[0].startsWith("The file held.vaf has been changed outside"));
        }
        EXPECT_EQ(document.IsModified(), !written);
        // Bytes equal to what the other program left mean that the save did not happen. In the
        // pipe's row, where they were empty, a finished save has to leave a file with content.
        EXPECT_EQ(ReadBytes(path) == (rewrite.rewritten.isNull() ? "" : rewrite.rewritten), !written);
        ASSERT_TRUE(QFile::remove(path));
    }
}

// The bytes of a file rewritten at the same size come in while another question is open: the question whether
// to save over them is not asked over it, but once it has closed, and once only.
TEST_F(WinQueryDocumentTest, ASaveOverQuestionWaitsUntilAnOpenQuestionHasClosed) {
    const QString path = Folder() + "/large.vaf";
    const QByteArray large(CFileChangeWatch::kDigestedAtOnce + 1, 'a');
    QByteArray otherLarge = large;
    otherLarge[0] = 'b';
    WriteFile("large.vaf", large);
    CWinQueryDocument document;
    ASSERT_TRUE(document.OnNewDocument());
    document.SetPathName(path, false);
    ASSERT_TRUE(document.RememberFileStatus());
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document.IsDigestingFile(); }));
    document.OnDebugApplicationFile();
    WriteFile("large.vaf", otherLarge);

    const QString open = QStringLiteral("Another question");
    QStringList asked;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        // While this question is open the digest finishes and the events it may have posted are
        // handled, which is the moment the second question could wrongly come up.
        if (request.text == open) {
            EXPECT_TRUE(ProcessEventsUntil([&] { return !document.IsDigestingFile(); }));
            QCoreApplication::processEvents();
            EXPECT_EQ(asked, QStringList{open}) << "asked over the open question";
        }
        return IDNO;
    });
    EXPECT_FALSE(document.DoFileSave()) << "the bytes on disk are not known yet";
    // Opened right after the save has returned, while the bytes on disk are still being read.
    AskFor(nullptr, open, MB_OK);
    EXPECT_TRUE(ProcessEventsUntil([&] { return asked.size() > 1; }));
    // One more round of events, so that a question asked twice would be in the list before it is
    // counted.
    QCoreApplication::processEvents();
    SetMessageBoxResponder(previous);
    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString();
    EXPECT_TRUE(asked[1].startsWith("The file large.vaf has been changed outside")) << asked[1].toStdString();
    EXPECT_EQ(ReadBytes(path), otherLarge) << "No keeps the other program's bytes";
    EXPECT_TRUE(document.IsModified());
}

// The reload reads the file off the UI thread: the document keeps the model its tree shows until the file is
// in, and only then takes the new one.
TEST_F(WinQueryDocumentTest, ReloadReadsTheChangedFileOffTheUiThreadAndRebuildsTheTree) {
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    FakeActionsWindow tree;
    document.AddView(&tree);
    FakeActionItem item(action_type::kSearch);
    document.SetCurrentItem(&item);
    document.SetModified(true);
    // Kept to compare the address with and not to be followed, since the model goes once the
    // reload is done.
    const TQueryDocument* shown = document.GetQueryDocument();

    // Another program writes the file with the debug flag switched.
    CWinQueryDocument other;
    ASSERT_TRUE(Open(other, path_));
    other.OnDebugApplicationFile();
    ASSERT_TRUE(other.OnSaveDocument(path_));
    ASSERT_TRUE(WritesEnded(other));

    // Shared, because the factory and the files it makes hold the gate as well and the reading may
    // outlast a caller's scope.
    const auto gate = std::make_shared<ReadGate>();
    document.makeFile = [gate] { return std::make_unique<GatedDataFile>(gate); };
    ASSERT_TRUE(ReturnsWithoutWaiting([&] { gate->Open(); }, [&] { document.Reload(); }))
        << "the reload read the file on the UI thread";
    // The gate is still closed, so the state in the middle of the reload can be looked at: the old
    // model stays, the tree is not rebuilt, and the current item has already been let go.
    EXPECT_TRUE(document.IsReading());
    EXPECT_EQ(document.GetQueryDocument(), shown);
    EXPECT_FALSE(tree.calls.contains("RebuildTree"));
    EXPECT_EQ(document.GetCurrentItem(), nullptr) << "no window writes into the items about to go";

    gate->Open();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document.IsReading(); }));
    EXPECT_EQ(document.IsDebugOn(), other.IsDebugOn());
    EXPECT_TRUE(tree.calls.contains("RebuildTree"));
    EXPECT_FALSE(document.IsModified());
    EXPECT_FALSE(ChangedOnDiskOnceKnown(document)) << "the bytes reloaded are those compared with";
    document.RemoveView(&tree);
}

TEST_F(WinQueryDocumentTest, AReloadThatIsRefusedKeepsTheOpenDocument) {
    // Four different grounds for refusal: no application file, a run-only one, one of a previous
    // version whose conversion is declined, and a damaged one.
    for (const char* replacement : {"shell/not-an-application-file.vaf", "appfile/shop-run-only.vaf",
                                    "appfile/previous-version.vaf", "appfile/lost-parent.vaf"}) {
        SCOPED_TRACE(replacement);
        ASSERT_TRUE(QFile::remove(path_) && QFile::copy(Fixture("appfile/shop.vaf"), path_));
        CWinQueryDocument document;
        ASSERT_TRUE(Open(document, path_));
        FakeActionsWindow tree;
        document.AddView(&tree);
        TQueryDocument* open = document.GetQueryDocument();
        // Exchanged after the document has opened the good file, so it is the reload that meets
        // the replacement.
        ASSERT_TRUE(QFile::remove(path_) && QFile::copy(Fixture(replacement), path_));

        document.Reload();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !document.IsReading(); }));
        // The same address as before means that the open model was kept, not read again or
        // replaced by an empty one.
        EXPECT_EQ(document.GetQueryDocument(), open);
        EXPECT_FALSE(tree.calls.contains("RebuildTree"));
        EXPECT_EQ(ReadBytes(path_), ReadBytes(Fixture(replacement)));
        document.RemoveView(&tree);
    }
}

// The document closed while its reload reads: the read ends on its own and nothing touches the document.
TEST_F(WinQueryDocumentTest, ADocumentClosedWhileItReloadsDropsTheRead) {
    // The pointer is not used after OnCloseDocument, and the checks that follow look at the
    // reading thread and the message boxes.
    auto* document = new TestQueryDocument;
    ASSERT_TRUE(Open(*document, path_));
    const auto gate = std::make_shared<ReadGate>();
    document->makeFile = [gate] { return std::make_unique<GatedDataFile>(gate); };
    document->Reload();
    ASSERT_TRUE(document->IsReading());
    document->OnCloseDocument();
    // Opened after the document has closed, so the read is certain to end with no document left to
    // receive it.
    gate->Open();
    EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10))) << "the reading thread ends";
    // Delivers what the reading thread may have posted to the UI thread, so a result that still
    // reached for the document would do so inside this test.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.texts.isEmpty());
}

// Only the local path is written relative to the file; the server path, tags or not, is the server's.
TEST_F(WinQueryDocumentTest, BranchTargetsAreRelativeToTheFileWrittenAndAbsoluteAfterwards) {
    FakeActionsWindow tree;  // outlives the document
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    const QString target = Folder() + "/orders/checkout.vaf";
    const char* servers[] = {"<@CGIPATH><@APPFILEPATH>checkout.vaf", "/srv/orders/checkout.vaf"};
    // Held by pointer, so the addresses given to the items and the tree stay the same while the
    // vectors grow.
    std::vector<std::unique_ptr<TBranchSpecification>> branches;
    std::vector<std::unique_ptr<FakeActionItem>> items;
    for (const char* server : servers) {
        branches.push_back(std::make_unique<TBranchSpecification>());
        branches.back()->DestinationPath() = CText(target.toUtf8().constData());
        branches.back()->DestinationFile() = CText(server);
        items.push_back(std::make_unique<FakeActionItem>(action_type::kBranch, branches.back().get()));
        tree.items.push_back(items.back().get());
    }
    // Stands among the branches to show that the save passes over items of another kind when it
    // converts paths.
    FakeActionItem notBranch(action_type::kSearch);
    tree.items.push_back(&notBranch);
    document.SetActionsWindow(&tree);

    ASSERT_TRUE(QDir(Folder()).mkdir("deploy"));
    SaveDialogAnswer answer(Folder() + "/deploy/shop.vaf");
    ASSERT_TRUE(document.DoSave(QString()));
    ASSERT_TRUE(WritesEnded(document));

    const auto written = BranchTargetsIn(Folder() + "/deploy/shop.vaf");
    ASSERT_EQ(written.size(), std::size(servers));
    for (size_t index = 0; index < std::size(servers); ++index) {
        SCOPED_TRACE(servers[index]);
        // The file written lies in "deploy" and the target in "orders" beside it: "::" goes up one
        // folder from the file's own, and the rest leads down to the target.
        EXPECT_EQ(written[index].first, "::orders/checkout.vaf");
        EXPECT_EQ(written[index].second, servers[index]);
        // The relative form is for the file alone; after the save the actions in memory hold the
        // absolute path again.
        EXPECT_EQ(TextToString(branches[index]->DestinationPath()), target);
        EXPECT_EQ(TextToString(branches[index]->DestinationFile()), servers[index]);
    }
}

// A target read in a form this program does not write is written back in that form while it stays as it
// was: another drive's path, a network path and a path relative to the file's folder. A relative one moves
// to the codec's form once the file is saved elsewhere, as a target the user chose does.
TEST_F(WinQueryDocumentTest, BranchTargetsLeftAsTheyWereKeepTheFormTheyWereReadIn) {
    // Traced for "other.vaf": read from the test's folder it means the file beside shop.vaf. Saved
    // in place it is written back as it stood; saved into "deploy" the same file lies one folder
    // up, hence "::other.vaf". The drive and network paths do not depend on the file's folder and
    // stay as they are in both saves.
    const struct {
        const char* stored;
        const char* elsewhere;  // written by a save into the folder "deploy"
    } cases[] = {
        {"D:Web:other.vaf", "D:Web:other.vaf"},
        {"C:\\Web\\other.vaf", "C:\\Web\\other.vaf"},
        {"\\\\server\\share\\x.vaf", "\\\\server\\share\\x.vaf"},
        {"other.vaf", "::other.vaf"},
        {":other.vaf", "::other.vaf"},
    };
    FakeActionsWindow tree;  // outlives the document
    TestQueryDocument document;
    ASSERT_TRUE(Open(document, path_));
    std::vector<std::unique_ptr<TBranchSpecification>> branches;
    std::vector<std::unique_ptr<FakeActionItem>> items;
    for (const auto& c : cases) {
        branches.push_back(std::make_unique<TBranchSpecification>());
        branches.back()->DestinationPath() = CText(c.stored);
        items.push_back(std::make_unique<FakeActionItem>(action_type::kBranch, branches.back().get()));
        tree.items.push_back(items.back().get());
    }
    document.SetActionsWindow(&tree);
    document.MakeBranchPathsAbsolute();  // as after reading the file

    ASSERT_TRUE(document.DoFileSave());
    ASSERT_TRUE(WritesEnded(document));
    // A path that cannot be put in relative form is no reason for a warning.
    EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
    auto written = BranchTargetsIn(path_);
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(written[index].first, cases[index].stored) << "saved in place: " << cases[index].stored;

    ASSERT_TRUE(QDir(Folder()).mkdir("deploy"));
    // Saves the same actions again, now one folder deeper, so the forms read at first must have
    // outlived the save in place.
    ASSERT_TRUE(document.DoSave(Folder() + "/deploy/shop.vaf"));
    ASSERT_TRUE(WritesEnded(document));
    written = BranchTargetsIn(Folder() + "/deploy/shop.vaf");
    ASSERT_EQ(written.size(), std::size(cases));
    for (size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(written[index].first, cases[index].elsewhere) << cases[index].stored;
}

}  // namespace
