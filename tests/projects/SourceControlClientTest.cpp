// The source-control client over a fake component: result conversion, dialogs, the options that reach the
// provider, the status cache and its predicates.

#include "SourceControlTestSupport.h"
#include "fake_scc/FakeComponentState.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"
#include "projects/SourceControl.h"
#include "projects/SourceControlCommands.h"
#include "shell/HeldWrites.h"

#include <dlfcn.h>
#include <QMenu>
#include <QWidget>
#include <thread>

using namespace scc;
using namespace vessa_test;

namespace {

// Connects a client to the fake component and reaches into that component's state. Tests set the
// answers there before a call and read back what arrived at the provider after it.
class SourceControlClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client_.Connect());
        // RTLD_NOLOAD yields a handle only if the library is already loaded, so the state found is
        // that of the very instance the client connected to. This is why Connect comes first.
        void* library = dlopen(QFile::encodeName(FakeComponentPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        auto stateOf =
            reinterpret_cast<FakeComponentStateFunction>(dlsym(library, kFakeComponentStateSymbol));
        // Gives back only the reference taken by this dlopen. The library stays loaded through the
        // earlier one, so stateOf can still be called.
        dlclose(library);
        ASSERT_NE(stateOf, nullptr);
        state_ = stateOf();
        // The state belongs to the library and not to the fixture, so settings of an earlier test
        // could otherwise still be in force.
        state_->Reset();
    }

    QWidget window_;
    CSourceControl client_{FakeComponentPath()};
    FakeComponentState* state_ = nullptr;
    QString comment_;
};

TEST_F(SourceControlClientTest, PlainSuccessOfAnotherFacilityReadsNonSpecificError) {
    // ToCode gives back a code only from a result of the kind MakeResult builds. Any other result,
    // even a plain success, reads as kNonSpecificError, which is why these four calls do not
    // return kOk.
    state_->plainResults = true;
    EXPECT_EQ(client_.Initialize(QString(), &window_, QStringLiteral("Vessa"), nullptr, 0),
              kNonSpecificError);
    EXPECT_EQ(client_.GetLatest(&window_, {"/p/a"}, nullptr, true, 0, nullptr), kNonSpecificError);
    EXPECT_EQ(client_.CheckIn(&window_, {"/p/a"}, nullptr, true, comment_, 0, nullptr), kNonSpecificError);
    EXPECT_EQ(client_.CloseProject(0), kNonSpecificError);
    EXPECT_EQ(CSourceControl::ToCode(MakeResult(kProjectNotOpen)), kProjectNotOpen);
    EXPECT_EQ(CSourceControl::ToCode(kAbort), kNonSpecificError);
}

TEST_F(SourceControlClientTest, CancelledDialogReturnsCancelledWithoutRunningTheCommand) {
    // The fourth argument of CheckIn and Add is the silent flag. With false the dialog is asked
    // first, and its kAbort reaches the caller as kCancelled.
    state_->dialogAnswer = kAbort;
    EXPECT_EQ(client_.CheckIn(&window_, {"/p/a"}, nullptr, false, comment_, 0, nullptr), kCancelled);
    EXPECT_EQ(client_.Add(&window_, {"/p/a"}, nullptr, false, comment_, nullptr, nullptr), kCancelled);
    // An empty last call shows that the provider was never asked to run either command.
    EXPECT_EQ(state_->lastCall, "");
}

TEST_F(SourceControlClientTest, KeepFlagOfCheckInDialogSendsKeepOption) {
    state_->dialogKeep = 1;
    // The caller passes 0 as options, so the kKeepCheckedOut that arrives can come only from the
    // dialog's keep flag.
    EXPECT_EQ(client_.CheckIn(&window_, {"/p/a"}, nullptr, false, comment_, 0, nullptr), kOk);
    EXPECT_EQ(state_->lastCall, "checkin");
    EXPECT_EQ(state_->lastOptions, kKeepCheckedOut);
    state_->dialogKeep = 0;
    // A silent check-in with the flag cleared sends the caller's 0 unchanged.
    EXPECT_EQ(client_.CheckIn(&window_, {"/p/a"}, nullptr, true, comment_, 0, nullptr), kOk);
    EXPECT_EQ(state_->lastOptions, 0);
}

TEST_F(SourceControlClientTest, UncheckedFileLeavesWithItsOwnOptionWord) {
    // The dialog deselects the second file. Names and option words are parallel lists, so /p/b
    // must leave together with its word 0. If only the name went, /p/c would be added with 0
    // instead of kKeepCheckedOut.
    state_->dialogSelection = {1, 0, 1};
    const int32_t words[] = {kTextFile, 0, kKeepCheckedOut};
    EXPECT_EQ(client_.Add(&window_, {"/p/a", "/p/b", "/p/c"}, nullptr, false, comment_, words, nullptr), kOk);
    EXPECT_EQ(state_->lastNames, (std::vector<std::string>{"/p/a", "/p/c"}));
    EXPECT_EQ(state_->lastFileOptions, (std::vector<int32_t>{kTextFile, kKeepCheckedOut}));
    // Without words the provider decides, and a silent add keeps the files checked out.
    EXPECT_EQ(client_.Add(&window_, {"/p/a", "/p/b"}, nullptr, true, comment_, nullptr, nullptr), kOk);
    EXPECT_EQ(state_->lastFileOptions, (std::vector<int32_t>{kKeepCheckedOut, kKeepCheckedOut}));
    // With no files there is nothing to add, and the call returns 0.
    EXPECT_EQ(client_.Add(&window_, {}, nullptr, true, comment_, nullptr, nullptr), 0);
}

TEST_F(SourceControlClientTest, CallerSelectionChoosesFilesOfSilentCommand) {
    // Runs parallel to the names, and a nonzero entry keeps its file. The command is silent, so no
    // dialog takes part in the choice and only /p/b is sent.
    int32_t selection[] = {0, 1, 0};
    EXPECT_EQ(client_.CheckOut(&window_, {"/p/a", "/p/b", "/p/c"}, selection, true, comment_, 0, nullptr),
              kOk);
    EXPECT_EQ(state_->lastNames, (std::vector<std::string>{"/p/b"}));
}

TEST_F(SourceControlClientTest, ProjectOpenFlagFollowsTheProvider) {
    QString user, name, aux;
    // A project the provider already has open counts as open, although the code is not kOk.
    state_->openProjectCode = kProjectAlreadyOpen;
    EXPECT_EQ(client_.OpenProject(&window_, user, name, "/p", aux, QString(), nullptr, 0),
              kProjectAlreadyOpen);
    EXPECT_TRUE(client_.IsProjectOpen());
    // A close that the provider does not confirm with kOk leaves the flag set, so the client still
    // takes the project as open.
    state_->closeProjectCode = kProjectNotOpen;
    EXPECT_EQ(client_.CloseProject(0), kProjectNotOpen);
    EXPECT_TRUE(client_.IsProjectOpen());
    state_->closeProjectCode = kOk;
    EXPECT_EQ(client_.CloseProject(0), kOk);
    EXPECT_FALSE(client_.IsProjectOpen());
    // A cancelled open does not set the flag.
    state_->openProjectCode = kCancelled;
    EXPECT_EQ(client_.OpenProject(&window_, user, name, "/p", aux, QString(), nullptr, 0), kCancelled);
    EXPECT_FALSE(client_.IsProjectOpen());
}

TEST_F(SourceControlClientTest, InitializeReadsTheProviderInformation) {
    // The provider's answer is handed on twice, through the out parameter and in the client's own
    // open flag, without any call to OpenProject.
    state_->projectAlreadyOpen = 1;
    int32_t open = 0;
    EXPECT_EQ(client_.Initialize(QString(), &window_, QStringLiteral("Vessa"), &open, 0), kOk);
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(client_.IsInitialized());
    EXPECT_TRUE(client_.IsProjectOpen());
    EXPECT_EQ(client_.ProviderName(), "Fake...");
    EXPECT_EQ(client_.CheckOutCommentLength(), 64);
    EXPECT_EQ(client_.Uninitialize(0), kOk);
    EXPECT_FALSE(client_.IsInitialized());
    // Uninitialize also drops the provider's name, so a name read earlier does not linger.
    EXPECT_EQ(client_.ProviderName(), "");
    // Passes neither a window nor a place for the open flag, and gets kNonSpecificError although
    // the same provider initialized without trouble above.
    EXPECT_EQ(client_.Initialize(QString(), nullptr, QStringLiteral("Vessa"), nullptr, 0), kNonSpecificError);
}

TEST_F(SourceControlClientTest, CacheAsksOnlyAboutFilesNotYetKnown) {
    // /p/c is left out on purpose: its status comes back as 0, which means known but not
    // controlled.
    state_->statuses = {{"/p/a", kControlled}, {"/p/b", kControlled | kCheckedOut | kOutByUser}};
    EXPECT_EQ(client_.GetFileStatus("/p/a"), kControlled);
    // The cache looks paths up without regard to case, so /P/A is answered from the entry for /p/a
    // and the query count stays at 1.
    EXPECT_EQ(client_.GetFileStatus("/P/A"), kControlled);
    EXPECT_EQ(state_->queryCalls, 1);
    std::vector<int32_t> statuses;
    // /p/a is already cached, so a single query covers /p/b and /p/c and the count goes from 1 to
    // 2. The statuses come back in the order of the names asked for.
    ASSERT_TRUE(client_.StatusCache().GetStatuses({"/p/a", "/p/b", "/p/c"}, statuses));
    EXPECT_EQ(statuses, (std::vector<int32_t>{kControlled, kControlled | kCheckedOut | kOutByUser, 0}));
    EXPECT_EQ(state_->queryCalls, 2);
    EXPECT_TRUE(client_.CanCheckOut("/p/a"));
    EXPECT_FALSE(client_.CanCheckOut("/p/b"));
    EXPECT_TRUE(client_.AnyFileCheckedOutByUser({"/p/a", "/p/b"}));
    EXPECT_TRUE(client_.NotAllControlled({"/p/a", "/p/c"}));
    // The predicates above were answered from the cache, including the one for /p/c with its
    // status 0, which is cached like the others.
    EXPECT_EQ(state_->queryCalls, 2);
    // A refresh asks again about every cached file at once.
    state_->statuses["/p/a"] = kControlled | kDeleted;
    // Null stands for every cached file. The result is the number of files refreshed, here /p/a,
    // /p/b and /p/c, fetched with one query.
    EXPECT_EQ(client_.RefreshStatus(nullptr), 3);
    EXPECT_EQ(state_->queryCalls, 3);
    // The deleted bit outweighs the controlled bit: a file with both is not reported as
    // controlled, and one such file is enough to make AnyControlledNoneDeleted false for the whole
    // list.
    EXPECT_FALSE(client_.IsFileControlled("/p/a"));
    EXPECT_FALSE(client_.AnyControlledNoneDeleted({"/p/a", "/p/b"}));
    EXPECT_TRUE(client_.AnyControlledNoneDeleted({"/p/b"}));
    // An empty list is not the same as null: it names no files, so nothing is refreshed and the
    // result is 0.
    const QStringList none;
    EXPECT_EQ(client_.RefreshStatus(&none), 0);
}

TEST_F(SourceControlClientTest, UnknownStatusAnswersThePredicates) {
    state_->failQuery = true;
    // An unknown status is -1, which has every bit set, so a bare mask test on it succeeds. That
    // agrees with AllFilesHaveStatus returning the whole mask and IsCheckedOutByUser answering
    // true. AnyFileHasStatus, IsFileControlled and CanCheckOut answer no instead. A caller
    // therefore cannot take a true from IsCheckedOutByUser as proof that the status was read.
    EXPECT_EQ(client_.GetFileStatus("/p/a"), -1);
    EXPECT_EQ(client_.AnyFileHasStatus({"/p/a"}, kControlled), 0);
    EXPECT_EQ(client_.AllFilesHaveStatus({"/p/a"}, kControlled), kControlled);
    EXPECT_FALSE(client_.IsFileControlled("/p/a"));
    EXPECT_TRUE(client_.IsCheckedOutByUser("/p/a"));
    EXPECT_FALSE(client_.CanCheckOut("/p/a"));
    EXPECT_EQ(client_.AnyFileHasStatus({}, kControlled), 0);
    EXPECT_EQ(client_.AllFilesHaveStatus({"/p/a"}, 0), 0);
}

TEST_F(SourceControlClientTest, ProvidersComeFromTheEnumerator) {
    state_->providers = 2;
    // The old entry shows that the call replaces the list and does not append to it.
    QStringList names{"stale"};
    EXPECT_EQ(client_.GetProviderNames(names), 2);
    EXPECT_EQ(names, (QStringList{"Fake", "Other"}));
    EXPECT_EQ(client_.GetProviderCount(), 2);
    state_->noEnumerator = true;
    // A connected component without an enumerator counts 0 providers, whereas a client without a
    // component returns kConnectionFailure.
    EXPECT_EQ(client_.GetProviderCount(), 0);
}

TEST_F(SourceControlClientTest, FailureIsReportedWithTheProviderTextOrTheGenericOne) {
    std::vector<QString> shown;
    // Stands in for the user: it records the text of each message box and answers OK, so nothing
    // is waited for.
    MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    state_->errorText = "the provider's words";
    client_.ReportFailure(kNonSpecificError);
    // The provider's text is still set, but with noDialogs on the client falls back to its generic
    // sentence.
    state_->noDialogs = true;
    client_.ReportFailure(kNonSpecificError);
    // Put back before the ASSERT below, which may leave the test early. The responder refers to
    // the local list and must not outlive it.
    SetMessageBoxResponder(previous);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "the provider's words");
    EXPECT_EQ(shown[1], "An error occurred accessing the source code control system");
}

// Another user's check-out has no meaning in git: only the fake component reports it.
TEST_F(SourceControlClientTest, AnotherUsersCheckOutShowsTheLockAndIsNotOfferedForCheckOut) {
    QTemporaryDir folder;
    const QString project = folder.filePath("site.vep");
    const QString mine = folder.filePath("mine.htm"), theirs = folder.filePath("theirs.htm");
    for (const QString& path : {mine, theirs}) WriteFile(path, "text");
    CSourceControlCommands commands(client_, &window_, [] { return nullptr; });
    SetSourceControlCommands(&commands);
    CProjectView view;
    // Answers the file dialog that NewProject opens with the project path. It is taken back as
    // soon as the project exists.
    const FileDialogResponder previous = SetFileDialogResponder([&](const FileDialogRequest&) {
        return FileDialogResult{true, {project}, 0};
    });
    ASSERT_TRUE(view.NewProject({}));
    SetFileDialogResponder(previous);
    ASSERT_TRUE(AllWritesEnded());
    ASSERT_EQ(view.AddFiles({mine, theirs}, nullptr), 2);
    view.Root()->setExpanded(true);
    QString provider, user, name, aux, working;
    ASSERT_EQ(view.ConnectToSourceControl(provider, user, name, aux, working), 1);
    // Set only after connecting, so the new statuses must be carried over in two steps:
    // RefreshStatus brings them into the client's cache, then RefreshAllItemStatus brings them
    // into the tree. In the reverse order the items would be drawn from the old cache.
    state_->statuses = {{project.toStdString(), kControlled | kCheckedOut | kOutByUser},
                        {mine.toStdString(), kControlled},
                        {theirs.toStdString(), kControlled | kCheckedOut | kOutOther}};
    client_.RefreshStatus(nullptr);
    view.RefreshAllItemStatus();

    // Walks the tree and returns the first item with the given path, or null if there is none.
    // Some tree items may have no project item behind them, so ItemOf is tested before its path is
    // read.
    auto item = [&](const QString& path) {
        for (QTreeWidgetItemIterator it(&view); *it; ++it)
            if (view.ItemOf(*it) && view.ItemOf(*it)->path == path) return *it;
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    ASSERT_TRUE(view.CheckBoxesShown());
    // The other user's marks are the last four state images, disabled unchecked the third of them.
    const auto images = int32_t(view.StateImages().size());
    // The last four images have the indexes images - 4 to images - 1, which puts the third of them
    // at images - 2.
    EXPECT_EQ(view.StateImage(item(theirs)), images - 2);
    EXPECT_EQ(view.IsItemEnabled(item(theirs)), 0);
    EXPECT_EQ(view.StateImage(item(mine)), 1);
    // Pixmaps have no comparison of their own, so the pixels are compared as images. The lock has
    // to look different from image 3 as well as having another index.
    EXPECT_TRUE(view.StateImages()[size_t(images - 2)].toImage() != view.StateImages()[3].toImage());
    // Checked in and checked out show marks of their own, not the style's check boxes.
    const CCheckTreeCtrl boxes(0);
    for (size_t mark : {1u, 2u})
        EXPECT_TRUE(view.StateImages()[mark].toImage() != boxes.StateImages()[mark].toImage()) << mark;
    EXPECT_TRUE(view.StateImages()[1].toImage() != view.StateImages()[2].toImage());

    // Builds the source-control menu for exactly the given items and returns its texts. The old
    // selection is cleared first, or items of the previous call would take part. The texts are
    // collected before the menu and its actions go at the end of the call.
    auto menu = [&](std::initializer_list<QTreeWidgetItem*> selected) {
        view.clearSelection();
        for (QTreeWidgetItem* selectedItem : selected) selectedItem->setSelected(true);
        QMenu built;
        view.FillSourceControlMenu(built, nullptr);
        QStringList texts;
        for (QAction* action : built.actions()) texts.append(action->text());
        return texts;
    };
    EXPECT_EQ(menu({item(mine)}), (QStringList{"Get Latest \"mine.htm\"", "Check Out \"mine.htm\""}));
    EXPECT_EQ(menu({item(theirs)}), QStringList());
    // One file held by another user empties the menu for the whole selection: mine.htm alone gives
    // two entries, together with theirs.htm none.
    EXPECT_EQ(menu({item(mine), item(theirs)}), QStringList());
    SetSourceControlCommands(nullptr);
}

// The program reads the component's library on another thread while the main frame connects: the client
// connects as without, and a library that cannot be read still leaves it without a component.
TEST(SourceControlClient, ConnectsAlikeWhileItsLibraryIsReadAheadOnAnotherThread) {
    for (const QString& path : {FakeComponentPath(), QStringLiteral("/nonexistent/libscc.so")}) {
        CSourceControl client(path);
        // LoadLibraryAhead may run before, during or after Connect, and the outcome has to be the
        // same in each case.
        std::thread ahead([&client] { client.LoadLibraryAhead(); });
        const bool connected = client.Connect();
        // The thread uses the client by reference, so it is joined before the client goes out of
        // scope. Destroying a thread that is still joinable would end the program, so nothing may
        // leave the loop body before this line.
        ahead.join();
        EXPECT_EQ(connected, path == FakeComponentPath()) << path.toStdString();
        EXPECT_EQ(client.IsConnected(), connected);
    }
}

TEST(SourceControlClient, WithoutComponentEveryCallFailsAsDisconnected) {
    // An empty path and a path to a library that does not exist have to behave alike.
    for (const QString& path : {QString(), QStringLiteral("/nonexistent/libscc.so")}) {
        CSourceControl client(path);
        EXPECT_FALSE(client.Connect());
        QWidget window;
        QString user, name, aux, comment;
        EXPECT_EQ(client.Initialize(QString(), &window, QStringLiteral("Vessa"), nullptr, 0),
                  kConnectionFailure);
        EXPECT_EQ(client.OpenProject(&window, user, name, "/p", aux, QString(), nullptr, 0),
                  kConnectionFailure);
        EXPECT_EQ(client.CheckOut(&window, {"/p/a"}, nullptr, true, comment, 0, nullptr), kConnectionFailure);
        EXPECT_EQ(client.Remove(&window, {"/p/a"}, QString(), 0, nullptr), kConnectionFailure);
        // The count reports the missing component as kConnectionFailure, while GetProviderNames
        // below returns just 0.
        EXPECT_EQ(client.GetProviderCount(), kConnectionFailure);
        EXPECT_EQ(client.GetErrorText(kNonSpecificError, comment), kConnectionFailure);
        QStringList names;
        EXPECT_EQ(client.GetProviderNames(names), 0);
        // Without a component a status is as unknown as after a failed query, so the two
        // predicates below give the same answers as in that case.
        EXPECT_EQ(client.GetFileStatus("/p/a"), -1);
        EXPECT_FALSE(client.IsFileControlled("/p/a"));
        EXPECT_TRUE(client.IsCheckedOutByUser("/p/a"));
        EXPECT_FALSE(client.IsActive());
        // Closing reports 0 and not a connection failure, so a caller can close without checking
        // for a component first.
        EXPECT_EQ(client.CloseProject(), 0);
    }
}

TEST(SourceControlClient, PopulateCallbackAdjustsTheList) {
    QStringList files{"/p/A", "/p/b"};
    // The first argument is the caller's list as an untyped pointer. Without a list the callback
    // returns 0, and in the other cases here it returns 1.
    EXPECT_EQ(CSourceControl::PopulateListCallback(nullptr, 1, 0, "/p/c"), 0);
    EXPECT_EQ(CSourceControl::PopulateListCallback(&files, 1, 0, nullptr), 1);
    // A zero second argument removes the name and a nonzero one adds it. Removal ignores case:
    // "/p/a" takes out "/p/A".
    EXPECT_EQ(CSourceControl::PopulateListCallback(&files, 0, 0, "/p/a"), 1);
    EXPECT_EQ(files, (QStringList{"/p/b"}));
    EXPECT_EQ(CSourceControl::PopulateListCallback(&files, 1, 0, "/p/c"), 1);
    EXPECT_EQ(files, (QStringList{"/p/b", "/p/c"}));
    QStringList empty;
    // A list that starts out empty stays empty: the add is accepted with 1, but the name is not
    // put in.
    EXPECT_EQ(CSourceControl::PopulateListCallback(&empty, 1, 0, "/p/c"), 1);
    EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
