// Opening an application file from the user's commands: the file is read off the UI thread while its
// window shows how far the reading has come, the tree is built a slice at a time, and the window or the
// program may close at any point of it.

#include "ActionTestSupport.h"
#include "ThreadWaits.h"
#include "shell/AppTestSupport.h"
#include "shell/GatedDataFile.h"

#include "actions/ActionsReadingPage.h"
#include "model/ContainerSpecification.h"
#include "model/ModelStatus.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/BackgroundWork.h"
#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"

#include <QDeadlineTimer>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

class GatedDocument : public CWinQueryDocument {
  public:
    explicit GatedDocument(std::shared_ptr<ReadGate> gate) : gate_(std::move(gate)) {}

  protected:
    std::unique_ptr<TDataFile> NewDataFile() override { return std::make_unique<GatedDataFile>(gate_); }

  private:
    std::shared_ptr<ReadGate> gate_;
};

// Groups of eight Results actions under the root: actions counts the Groups and the Results.
QByteArray FileOfActions(int actions) {
    TQueryDocument document;
    int number = 0;
    const auto add = [&number](ActionTreeNode* parent, TQuerySpecification* specification) {
        specification->SetName(CText(("Action" + std::to_string(number++)).c_str()));
        auto* node = new ActionTreeNode(specification);
        if (parent != nullptr) AppendChildNode(parent, node);
        return node;
    };
    ActionTreeNode* root = add(nullptr, new TContainerSpecification());
    for (int made = 0; made < actions;) {
        ActionTreeNode* body = add(add(root, new TGroupSpecification()), new TContainerSpecification());
        ++made;
        for (int i = 0; i < 8 && made < actions; ++i, ++made) add(body, new TQuerySpecification());
    }
    document.SetRootNode(root);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("actions.vaf"));
    document.SaveApplicationFile(CText(QFile::encodeName(path).constData()), false);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// More actions than one slice of the tree's build holds.
constexpr int kActions = 1300;
// The name FileOfActions gives the last of them: every node counts, the root and each group's body too.
constexpr char kLastAction[] = "Action1445";

// One Branch action, "Jump", to the action of the file at path.
QByteArray FileWithBranchTo(const QString& path, const char* action) {
    TQueryDocument document;
    auto* root = new ActionTreeNode(new TContainerSpecification());
    // Each action names its parent in the file.
    root->specification->SetName(CText("Root"));
    auto* branch = new TBranchSpecification();
    branch->SetName(CText("Jump"));
    branch->DestinationPath() = CText(QFile::encodeName(path).constData());
    branch->DestinationAction() = CText(action);
    AppendChildNode(root, new ActionTreeNode(branch));
    document.SetRootNode(root);
    QTemporaryDir folder;
    const QString written = folder.filePath(QStringLiteral("branch.vaf"));
    document.SaveApplicationFile(CText(QFile::encodeName(written).constData()), false);
    QFile file(written);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ActionsWindowOpeningTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        AddGatedTemplate();
        path_ = WriteFile(QStringLiteral("large.vaf"), FileOfActions(kActions));
    }
    // The program's application-file template, its documents reading through the gate.
    void AddGatedTemplate() {
        TemplateDefinition definition = RegisteredTemplateTable().front();
        definition.newDocument = [gate = gate_] { return new GatedDocument(gate); };
        gatedTemplate_ = MakeTemplate(definition);
        gatedTemplate_->LoadTemplate();
        application_->AddDocTemplate(gatedTemplate_);
    }
    void TearDown() override {
        gate_->Open();
        StartedAppTest::TearDown();
        EXPECT_TRUE(CBackgroundJobs::StopAndWait(10s)) << "the reading thread ends";
        SetApplicationFileViewFactory(nullptr);
    }

    // Opens the file as the File Open command does; the gate stays shut.
    CWinQueryDocument* OpenInBackground(const QString& path) {
        return dynamic_cast<CWinQueryDocument*>(
            gatedTemplate_->OpenDocumentFile(path, true, OpenRead::kInBackground));
    }
    static CActionsWindow* WindowOf(Document* document) {
        return document != nullptr ? dynamic_cast<CActionsWindow*>(document->Views().value(0)) : nullptr;
    }
    static bool Enabled(CActionsWindow& window, CommandId id) {
        CommandUI ui(id);
        window.OnCmdMsg(id, CommandPass::Update, &ui);
        return ui.Enabled();
    }

    std::shared_ptr<ReadGate> gate_ = std::make_shared<ReadGate>();
    DocTemplate* gatedTemplate_ = nullptr;
    QString path_;
};

TEST_F(ActionsWindowOpeningTest, TheWindowShowsWhileTheFileIsReadAndASecondOpenFindsIt) {
    // The gate is shut: a read on the UI thread would wait there and fail.
    CWinQueryDocument* document = OpenInBackground(path_);
    ASSERT_NE(document, nullptr);
    CActionsWindow* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(document->IsReading());
    ASSERT_TRUE(window->IsAwaitingFile());
    EXPECT_TRUE(window->ReadingPage()->isVisibleTo(window));
    EXPECT_TRUE(window->GetActionItems().isEmpty());
    // Nothing acts on a file that is not there yet.
    EXPECT_FALSE(Enabled(*window, AppIds::ID_GROUP_ACTIONS));
    EXPECT_FALSE(Enabled(*window, FrameworkIds::ID_FILE_SAVE));

    EXPECT_EQ(application_->OpenDocumentFile(path_, OpenRead::kInBackground), document)
        << "the file opened twice, one window";
    EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), 1);

    gate_->Open();
    ASSERT_TRUE(WaitFor([&] { return !window->IsAwaitingFile(); }));
    EXPECT_EQ(window->GetActionItems().size(), kActions);
    EXPECT_EQ(window->ReadingPage(), nullptr);
    EXPECT_TRUE(window->Tree().isVisibleTo(window));
    EXPECT_TRUE(Enabled(*window, FrameworkIds::ID_FILE_SAVE));
    EXPECT_FALSE(document->IsModified());
}

// While the file is read again the tree shown is the one the read replaces: it takes no edits until the new
// one is in.
TEST_F(ActionsWindowOpeningTest, AReloadingWindowTakesNoEditsUntilTheFileIsIn) {
    gate_->Open();
    CWinQueryDocument* document = OpenInBackground(path_);
    CActionsWindow* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !window->IsAwaitingFile(); }));
    window->Tree().SelectOnly(window->Tree().RootNode()->child(0));
    ASSERT_TRUE(Enabled(*window, AppIds::ID_GROUP_ACTIONS));

    gate_->Shut();
    document->Reload();
    ASSERT_TRUE(document->IsReading());
    EXPECT_TRUE(window->Tree().isVisibleTo(window));
    EXPECT_FALSE(window->Tree().isEnabled());
    EXPECT_FALSE(Enabled(*window, AppIds::ID_GROUP_ACTIONS));

    gate_->Open();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !document->IsReading(); }));
    EXPECT_TRUE(window->Tree().isEnabled());
    window->Tree().SelectOnly(window->Tree().RootNode()->child(0));
    EXPECT_TRUE(Enabled(*window, AppIds::ID_GROUP_ACTIONS));
}

TEST_F(ActionsWindowOpeningTest, GoToDestinationReadsTheOtherFileOffTheUiThreadAndSelectsOnceBuilt) {
    // Whichever template opens the files, their reads go through.
    gate_->Open();
    // The source file's Branch at the root draws the server's warning as it opens.
    MessageBoxRecorder messages;
    const QString source = WriteFile(QStringLiteral("source.vaf"), FileWithBranchTo(path_, kLastAction));
    CActionsWindow* sourceWindow = WindowOf(application_->OpenDocumentFile(source));
    ASSERT_NE(sourceWindow, nullptr);
    ASSERT_TRUE(sourceWindow->SelectItemNamed(QStringLiteral("Jump")));
    ASSERT_TRUE(sourceWindow->CanGoToDestination());
    sourceWindow->GoToDestination();
    Document* opened = application_->OpenDocumentFile(path_, OpenRead::kInBackground);
    auto* destination = dynamic_cast<CWinQueryDocument*>(opened);
    ASSERT_NE(destination, nullptr);
    EXPECT_TRUE(destination->IsReading()) << "the destination's file is read off the UI thread";
    const QPointer<CActionsWindow> window = WindowOf(destination);
    ASSERT_TRUE(WaitFor([&] { return window && !window->IsAwaitingFile(); }));
    const QList<QTreeWidgetItem*> selected = window->Tree().selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first()->text(0), kLastAction);
}

TEST_F(ActionsWindowOpeningTest, TheTreeIsBuiltASliceAtATime) {
    CWinQueryDocument* document = OpenInBackground(path_);
    CActionsWindow* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    gate_->Open();
    // Each pass over the waiting events builds one slice: some pass leaves the tree partly built.
    bool sawPartTree = false;
    const QDeadlineTimer deadline(10s);
    while (window->IsAwaitingFile() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        const qsizetype built = window->GetActionItems().size();
        sawPartTree = sawPartTree || (built > 0 && built < kActions && window->IsAwaitingFile());
    }
    ASSERT_FALSE(window->IsAwaitingFile());
    EXPECT_TRUE(sawPartTree);
    EXPECT_EQ(window->GetActionItems().size(), kActions);
}

// The check for changes on disk compares with the bytes the window holds: a file rewritten after it was
// read, before the window took what was read, counts as changed.
TEST_F(ActionsWindowOpeningTest, TheFileIsComparedWithTheBytesThatWereRead) {
    gate_->afterLoad = true;
    CWinQueryDocument* document = OpenInBackground(path_);
    CActionsWindow* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(HoldsWithin([&] { return gate_->reached.load(); }));
    QByteArray rewritten = FileOfActions(kActions);
    const qsizetype name = rewritten.indexOf(kLastAction);
    ASSERT_GE(name, 0);
    rewritten[name + qsizetype(sizeof kLastAction) - 2] = '9';
    WriteFile(QStringLiteral("large.vaf"), rewritten);
    gate_->Open();
    ASSERT_TRUE(WaitFor([&] { return !window->IsAwaitingFile(); }));
    EXPECT_TRUE(window->SelectItemNamed(kLastAction)) << "the window holds the bytes read";
    EXPECT_TRUE(ChangedOnDiskOnceKnown(*document));
}

// The window closed, Stop pressed or the program closed while the file is read or the tree is built:
// nothing is left running on what went, and nothing leaks.
TEST_F(ActionsWindowOpeningTest, ClosingWhileOpeningLeavesNothingBehind) {
    enum class When { Reading, Building };
    enum class How { CloseWindow, PressStop, CloseProgram };
    for (const When when : {When::Reading, When::Building}) {
        for (const How how : {How::CloseWindow, How::PressStop, How::CloseProgram}) {
            SCOPED_TRACE(testing::Message() << "when " << int(when) << ", how " << int(how));
            gate_ = std::make_shared<ReadGate>();
            Restart();
            AddGatedTemplate();

            const QPointer<CWinQueryDocument> document = OpenInBackground(path_);
            CActionsWindow* window = WindowOf(document);
            ASSERT_NE(window, nullptr);
            if (when == When::Building) {
                gate_->Open();
                ASSERT_TRUE(WaitFor([&] { return !window->GetActionItems().isEmpty(); }));
                ASSERT_TRUE(window->IsAwaitingFile());
            }
            switch (how) {
                case How::CloseWindow:
                    window->ParentFrame()->close();
                    break;
                case How::PressStop:
                    window->ReadingPage()->StopButton()->click();
                    break;
                case How::CloseProgram:
                    Stop();
                    break;
            }
            EXPECT_TRUE(WaitFor([&] {
                FlushDeletes();
                return document == nullptr;
            }));
            gate_->Open();
            EXPECT_TRUE(CBackgroundJobs::StopAndWait(10s));
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(ActionsWindowOpeningTest, ADamagedFileIsReportedAndItsWindowCloses) {
    QByteArray bytes = FileOfActions(20);
    bytes.truncate(bytes.size() / 2);
    const QString damaged = WriteFile(QStringLiteral("damaged.vaf"), bytes);
    MessageBoxRecorder messages;
    messages.answer = IDOK;
    const QPointer<CWinQueryDocument> document = OpenInBackground(damaged);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(messages.texts.isEmpty());
    gate_->Open();
    ASSERT_TRUE(WaitFor([&] {
        FlushDeletes();
        return document == nullptr;
    }));
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.front().contains(QStringLiteral("damaged.vaf")))
        << messages.texts.front().toStdString();
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

}  // namespace
