// The git component through the client, in temporary repositories with a bare repository as the remote.

#include "SourceControlTestSupport.h"
#include "projects/SourceControl.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

using namespace scc;
using namespace vessa_test;

namespace {

class SourceControlGitTest : public GitRepositoryFixture {
  protected:
    void SetUp() override {
        GitRepositoryFixture::SetUp();
        ASSERT_TRUE(client_.Connect()) << GitComponentPath().toStdString();
        ASSERT_EQ(client_.Initialize(QString(), &window_, QStringLiteral("Vessa"), nullptr, 0), kOk);
    }

    int32_t Open(const QString& folder, int32_t flags = 0, QString projectName = QString()) {
        QString user, aux;
        return client_.OpenProject(&window_, user, projectName, folder, aux, QString(), nullptr, flags);
    }

    // Adds the files silently, not kept checked out, and publishes them.
    void AddAndPublish(const QStringList& files) {
        const std::vector<int32_t> words(size_t(files.size()), 0);
        ASSERT_EQ(client_.Add(&window_, files, nullptr, true, comment_, words.data(), nullptr), kOk);
        Publish();
    }

    QWidget window_;
    CSourceControl client_{GitComponentPath()};
    QString comment_;
};

// Names that a shell or an option parser would misread go through every command as they stand.
const QStringList kAwkwardNames{"plain.txt", "with blank.txt", "quote\"d 'name.txt", "-leading.txt",
                                "star*.txt"};

TEST_F(SourceControlGitTest, FilesGoThroughEveryCommand) {
    ASSERT_EQ(Open(work_), kOk);
    EXPECT_EQ(client_.ProviderName(), "Git");
    QStringList files;
    for (const QString& name : kAwkwardNames) {
        WriteFile(File(name), "first " + name.toUtf8());
        files.append(File(name));
    }
    // A file named like a pattern must not pull in its neighbours.
    WriteFile(File("starry.txt"), "not added");
    AddAndPublish(files);
    // Without a comment from the user, every commit still says what it did.
    const auto lastMessage = [this] { return Git(work_, {"log", "-1", "--format=%B"}).trimmed(); };
    EXPECT_EQ(lastMessage(), "Add to source control");
    EXPECT_EQ(client_.AllFilesHaveStatus(files, kControlled), kControlled);
    EXPECT_FALSE(client_.IsFileControlled(File("starry.txt")));
    for (const QString& file : files) EXPECT_FALSE(IsWritable(file)) << file.toStdString();

    ASSERT_EQ(client_.CheckOut(&window_, files, nullptr, true, comment_, 0, nullptr), kOk);
    for (const QString& file : files) {
        EXPECT_TRUE(IsWritable(file));
        EXPECT_TRUE(client_.IsCheckedOutByUser(file));
        EXPECT_EQ(client_.GetFileStatus(file), kControlled | kCheckedOut | kOutByUser);
        WriteFile(file, "second");
    }
    QString comment = QStringLiteral("--amend \"$(touch pwned)\"\n\nsecond line");
    ASSERT_EQ(client_.CheckIn(&window_, files, nullptr, true, comment, 0, nullptr), kOk);
    EXPECT_EQ(lastMessage(), comment.toUtf8());
    EXPECT_EQ(Git(work_, {"rev-list", "--count", "HEAD"}).trimmed(), "2");
    EXPECT_FALSE(QFile::exists(File("pwned")));
    for (const QString& file : files) {
        EXPECT_FALSE(IsWritable(file));
        EXPECT_EQ(client_.GetFileStatus(file), kControlled);
        EXPECT_EQ(ReadFile(file), "second");
    }

    ASSERT_EQ(client_.CheckOut(&window_, files, nullptr, true, comment_, 0, nullptr), kOk);
    for (const QString& file : files) WriteFile(file, "third");
    ASSERT_EQ(client_.UndoCheckOut(&window_, files, nullptr, true, 0, nullptr), kOk);
    for (const QString& file : files) {
        EXPECT_EQ(ReadFile(file), "second");
        EXPECT_FALSE(IsWritable(file));
    }

    ASSERT_EQ(client_.Remove(&window_, files, QString(), 0, nullptr), kOk);
    EXPECT_EQ(lastMessage(), "Remove from source control");
    for (const QString& file : files) {
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_FALSE(client_.IsFileControlled(file));
    }
    EXPECT_EQ(ReadFile(File("starry.txt")), "not added");
}

TEST_F(SourceControlGitTest, CheckInKeepsFilesCheckedOutWhenAsked) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("page.htm"), "one");
    const int32_t keep = kKeepCheckedOut;
    ASSERT_EQ(client_.Add(&window_, {File("page.htm")}, nullptr, true, comment_, &keep, nullptr), kOk);
    EXPECT_TRUE(IsWritable(File("page.htm")));
    EXPECT_TRUE(client_.IsCheckedOutByUser(File("page.htm")));
    WriteFile(File("page.htm"), "two");
    ASSERT_EQ(
        client_.CheckIn(&window_, {File("page.htm")}, nullptr, true, comment_, kKeepCheckedOut, nullptr),
        kOk);
    EXPECT_TRUE(IsWritable(File("page.htm")));
    EXPECT_TRUE(client_.IsCheckedOutByUser(File("page.htm")));
    EXPECT_EQ(Git(work_, {"show", "HEAD:page.htm"}), "two");
    EXPECT_EQ(Git(work_, {"log", "-1", "--format=%B"}).trimmed(), "Check in");
}

// A clone of a shared repository that holds no commit yet has no upstream: its first check-in makes one
// and reaches the shared repository.
TEST_F(SourceControlGitTest, TheFirstCheckInOfACloneOfAnEmptySharedRepositoryReachesIt) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("page.htm"), "one");
    const int32_t notKept = 0;
    ASSERT_EQ(client_.Add(&window_, {File("page.htm")}, nullptr, true, comment_, &notKept, nullptr), kOk);
    ASSERT_EQ(client_.CheckOut(&window_, {File("page.htm")}, nullptr, true, comment_, 0, nullptr), kOk);
    WriteFile(File("page.htm"), "two");
    ASSERT_EQ(client_.CheckIn(&window_, {File("page.htm")}, nullptr, true, comment_, 0, nullptr), kOk);
    EXPECT_EQ(Git(remote_, {"show", "main:page.htm"}), "two");
    EXPECT_EQ(Git(work_, {"rev-parse", "--abbrev-ref", "@{upstream}"}).trimmed(), "origin/main");
}

// The project name a project file stores is the same in every clone of the repository, and opens the
// project in any of them; a name stored as an absolute path still names only the repository there.
TEST_F(SourceControlGitTest, AProjectBoundInOneCloneOpensUnderTheSameNameInAnother) {
    ASSERT_TRUE(QDir().mkpath(File("site")));
    WriteFile(File("site/site.vep"), "project");
    ASSERT_EQ(Open(work_), kOk);
    AddAndPublish({File("site/site.vep")});
    ASSERT_EQ(client_.CloseProject(0), kOk);
    const QString other = temporary_.path() + "/elsewhere/other";
    ASSERT_TRUE(QDir().mkpath(other));
    Git(temporary_.path(), {"clone", "-q", remote_, other});

    QString names[2];
    const QString clones[2] = {work_, other};
    for (int index = 0; index < 2; ++index) {
        QString user, local = clones[index] + "/site/site.vep", aux;
        int32_t isNew = 1;
        ASSERT_EQ(client_.GetProjectPath(&window_, user, names[index], local, aux, false, &isNew), kOk);
        EXPECT_EQ(aux, names[index]);
    }
    EXPECT_EQ(names[0], "..");
    EXPECT_EQ(names[1], names[0]);
    EXPECT_EQ(Open(other + "/site", 0, names[0]), kOk);
    EXPECT_TRUE(client_.GetFileStatus(other + "/site/site.vep") & kControlled);
    EXPECT_EQ(client_.CloseProject(0), kOk);
    EXPECT_EQ(Open(other + "/site", 0, work_), kUnknownProject);
}

TEST_F(SourceControlGitTest, GetLatestBringsChangePushedFromAnotherClone) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("shared.txt"), "mine");
    WriteFile(File("busy.txt"), "mine");
    AddAndPublish({File("shared.txt"), File("busy.txt")});
    PushChangeFromSecondClone("shared.txt", "theirs");
    ASSERT_EQ(client_.CheckOut(&window_, {File("busy.txt")}, nullptr, true, comment_, 0, nullptr), kOk);
    WriteFile(File("busy.txt"), "work in progress");
    ASSERT_EQ(client_.GetLatest(&window_, {File("shared.txt"), File("busy.txt")}, nullptr, true, 0, nullptr),
              kOk);
    EXPECT_EQ(ReadFile(File("shared.txt")), "theirs");
    EXPECT_FALSE(IsWritable(File("shared.txt")));
    // A file checked out to the user keeps the user's work.
    EXPECT_EQ(ReadFile(File("busy.txt")), "work in progress");
    // The branch itself moved up to the remote: only the user's own work reads as changed.
    EXPECT_EQ(Git(work_, {"rev-parse", "HEAD"}), Git(work_, {"rev-parse", "@{upstream}"}));
    EXPECT_EQ(Git(work_, {"status", "--porcelain", "--untracked-files=no"}), " M busy.txt\n");

    // A check-in reaches the remote.
    ASSERT_EQ(client_.CheckIn(&window_, {File("busy.txt")}, nullptr, true, comment_, 0, nullptr), kOk);
    EXPECT_EQ(Git(remote_, {"show", "main:busy.txt"}), "work in progress");
}

TEST_F(SourceControlGitTest, DivergedBranchesAreRefusedWithWhatToDo) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("shared.txt"), "mine");
    WriteFile(File("own.txt"), "mine");
    AddAndPublish({File("shared.txt"), File("own.txt")});
    PushChangeFromSecondClone("shared.txt", "theirs");
    ASSERT_EQ(client_.CheckOut(&window_, {File("own.txt")}, nullptr, true, comment_, 0, nullptr), kOk);
    WriteFile(File("own.txt"), "local change");
    // The remote refuses the check-in; the user hears why, and the commit stays here.
    EXPECT_EQ(client_.CheckIn(&window_, {File("own.txt")}, nullptr, true, comment_, 0, nullptr),
              kNonSpecificError);
    QString text;
    ASSERT_EQ(client_.GetErrorText(kNonSpecificError, text), 1);
    EXPECT_TRUE(text.contains("remote did not take it")) << text.toStdString();
    EXPECT_EQ(Git(work_, {"show", "HEAD:own.txt"}), "local change");
    // Get Latest cannot move a branch that went its own way.
    EXPECT_EQ(client_.GetLatest(&window_, {File("shared.txt")}, nullptr, true, 0, nullptr),
              kNonSpecificError);
    ASSERT_EQ(client_.GetErrorText(kNonSpecificError, text), 1);
    EXPECT_TRUE(text.contains("Merge or rebase")) << text.toStdString();
    EXPECT_EQ(ReadFile(File("shared.txt")), "mine");
}

// A remote that does not answer: the window keeps working while git waits, and Stop ends the wait.
TEST_F(SourceControlGitTest, AWaitingRemoteLeavesTheWindowLiveAndStopEndsTheCommand) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("page.htm"), "one");
    AddAndPublish({File("page.htm")});
    Git(work_, {"config", "remote.origin.uploadpack", "sleep 20; git-upload-pack"});
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(10);
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible())
                if (auto* stop = progress->findChild<QPushButton*>()) stop->click();
    });
    stopper.start(20);
    EXPECT_EQ(client_.GetLatest(&window_, {File("page.htm")}, nullptr, true, 0, nullptr), kNonSpecificError);
    EXPECT_GT(ticks, 5);
    QString text;
    ASSERT_EQ(client_.GetErrorText(kNonSpecificError, text), 1);
    EXPECT_TRUE(text.contains("stopped")) << text.toStdString();
    // The stopped fetch left no lock behind: the next command works. On a loaded machine it may run long
    // enough to show its own progress window, which nobody is to stop.
    stopper.stop();
    Git(work_, {"config", "--unset", "remote.origin.uploadpack"});
    EXPECT_EQ(client_.GetLatest(&window_, {File("page.htm")}, nullptr, true, 0, nullptr), kOk);
}

TEST_F(SourceControlGitTest, AnAddWithoutAGitIdentityTellsGitsMessageAndStagesNothing) {
    WriteFile(temporary_.path() + "/gitconfig",
              "[init]\n\tdefaultBranch = main\n[user]\n\tuseConfigOnly = true\n");
    for (const char* name :
         {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"})
        qunsetenv(name);
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("page.htm"), "one");
    const int32_t word = 0;
    EXPECT_EQ(client_.Add(&window_, {File("page.htm")}, nullptr, true, comment_, &word, nullptr),
              kNonSpecificError);
    QString text;
    ASSERT_EQ(client_.GetErrorText(kNonSpecificError, text), 1);
    EXPECT_TRUE(text.contains("user.email") || text.contains("identity")) << text.toStdString();
    EXPECT_EQ(Git(work_, {"status", "--porcelain"}), "?? page.htm\n");
    EXPECT_FALSE(client_.IsFileControlled(File("page.htm")));
}

TEST_F(SourceControlGitTest, DeletedFileReadsControlledAndDeleted) {
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(File("gone.txt"), "x");
    AddAndPublish({File("gone.txt")});
    ASSERT_TRUE(QFile::remove(File("gone.txt")));
    client_.RefreshStatus(nullptr);
    EXPECT_EQ(client_.GetFileStatus(File("gone.txt")), kControlled | kDeleted);
    EXPECT_FALSE(client_.IsFileControlled(File("gone.txt")));
}

TEST_F(SourceControlGitTest, ProjectIsTheRepositoryHoldingTheFolder) {
    const QString loose = temporary_.path() + "/loose";
    ASSERT_TRUE(QDir().mkpath(loose));
    EXPECT_EQ(Open(loose), kUnknownProject);
    EXPECT_FALSE(client_.IsProjectOpen());
    // A bound project whose repository is gone is unknown even when another repository surrounds it.
    EXPECT_EQ(Open(work_, 0, loose), kUnknownProject);
    EXPECT_EQ(Open(loose, kCreateIfNew), kOk);
    EXPECT_TRUE(client_.IsProjectOpen());
    EXPECT_TRUE(QFileInfo(loose + "/.git").isDir());
    QString user, name, local = loose + "/site.vep", aux;
    int32_t isNew = 1;
    EXPECT_EQ(client_.GetProjectPath(&window_, user, name, local, aux, false, &isNew), kOk);
    EXPECT_EQ(isNew, 0);
    EXPECT_EQ(name, ".");
    EXPECT_EQ(user, "Test User");
    EXPECT_EQ(client_.CloseProject(0), kOk);
    EXPECT_EQ(client_.CloseProject(0), kProjectNotOpen);
    // A file outside the repository is refused, not guessed at.
    ASSERT_EQ(Open(work_), kOk);
    WriteFile(temporary_.path() + "/outside.txt", "x");
    EXPECT_EQ(
        client_.CheckOut(&window_, {temporary_.path() + "/outside.txt"}, nullptr, true, comment_, 0, nullptr),
        kInvalidFilePath);
    EXPECT_EQ(client_.GetFileStatus(temporary_.path() + "/outside.txt"), 0);
}

TEST_F(SourceControlGitTest, ProviderIsEnumeratedAndExplainsFailures) {
    QStringList names;
    EXPECT_EQ(client_.GetProviderNames(names), 1);
    EXPECT_EQ(names, QStringList{"Git"});
    QString name;
    EXPECT_TRUE(client_.GetCurrentProviderName(name));
    EXPECT_EQ(name, "Git");
    QString text;
    EXPECT_EQ(client_.GetErrorText(kUnknownProject, text), 1);
    EXPECT_FALSE(text.isEmpty());
    EXPECT_EQ(client_.Uninitialize(0), kOk);
}

}  // namespace
