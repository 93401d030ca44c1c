#include "ActionTestSupport.h"
#include "EventWaits.h"

#include "actions/ActionTypes.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/SpecificationFactory.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using ActionsWindowTest = ActionsWindowFixture;

TEST_F(ActionsWindowTest, FixtureOpensIntoTheTree) {
    ASSERT_EQ(ReadDocument(queryDocument, ReadFileBytes(ActionFixture("shop.vaf"))), 0);
    window.LoadTree("shop.vaf");
    CActionTreeCtrl& tree = window.Tree();

    EXPECT_EQ(TreeOutline(), (QStringList{"shop.vaf", "  Welcome", "  Block", "    Inner", "  Last"}));
    EXPECT_EQ(tree.columnCount(), 4);
    EXPECT_EQ(tree.headerItem()->text(CActionTreeCtrl::kCommentsColumn), " Comments");
    EXPECT_EQ(tree.columnWidth(CActionTreeCtrl::kActionColumn), 202);
    QTreeWidgetItem* welcome = tree.RootNode()->child(0);
    QTreeWidgetItem* block = tree.RootNode()->child(1);
    EXPECT_EQ(tree.RootNode()->data(0, CActionTreeCtrl::kImageRole).toInt(), 0);
    EXPECT_EQ(welcome->data(0, CActionTreeCtrl::kImageRole).toInt(), 20);
    EXPECT_EQ(block->data(0, CActionTreeCtrl::kImageRole).toInt(), 38);
    EXPECT_EQ(welcome->text(CActionTreeCtrl::kCommentsColumn), "greets the user");
    EXPECT_EQ(welcome->text(CActionTreeCtrl::kAttributesColumn), "15");  // every HTML and push
    EXPECT_EQ(block->text(CActionTreeCtrl::kCommentsColumn), "a group");
    EXPECT_EQ(CActionTreeCtrl::ItemOf(block)->GetContainerCount(), 1);

    const bool wasExpanded = block->isExpanded();
    block->setExpanded(!wasExpanded);  // the file remembers what the user opened
    EXPECT_EQ(CActionTreeCtrl::ItemOf(block)->GetSpecification()->GetExpandedFlag(), wasExpanded ? 0 : 1);
}

TEST_F(ActionsWindowTest, SavingWithoutEditsWritesTheSameBytes) {
    const Bytes original = ReadFileBytes(ActionFixture("shop.vaf"));
    ASSERT_EQ(ReadDocument(queryDocument, original), 0);
    window.LoadTree("shop.vaf");
    QTemporaryDir folder;
    const QString path = folder.filePath("saved.vaf");
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(window.WriteTreeToDocument());
        ASSERT_EQ(queryDocument.SaveApplicationFile(CText(path.toUtf8().constData()), false), 0);
        EXPECT_TRUE(ReadFileBytes(path.toStdString()) == original) << "save " << save;
    }
    // The document holds clones: the items' specifications are never the document's.
    CActionItem* welcome = window.GetActionItemList().front();
    for (ActionTreeNode* node = queryDocument.GetRootNode(); node != nullptr;
         node = NextSpecificationInTree(node, queryDocument.GetRootNode())) {
        EXPECT_NE(node->specification, welcome->GetSpecification());
    }
}

// Root container, a group G with its container numbered 12, and a container naming "g" as its action.
class ContainerNumbersTest : public ActionsWindowFixture {
  protected:
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        Read();
        window.LoadTree("numbers");
    }
    // The tree as reading the file gives it to the document.
    void Read() {
        auto* root = new ActionTreeNode(Make("cntr", "ContainerSpecif__1", ""));
        auto* group = new ActionTreeNode(Make("grop", "G", "ContainerSpecif__1"));
        AppendChildNode(root, group);
        AppendChildNode(group, new ActionTreeNode(Make("cntr", "ContainerSpecif__12", "G")));
        AppendChildNode(group, new ActionTreeNode(Make("cntr", "ContainerSpecif__3", "g")));
        queryDocument.SetRootNode(root);
    }
    static TQuerySpecification* Make(const char (&kind)[5], const char* name, const char* parent) {
        TQuerySpecification* specification = CreateSpecification(FourCC(kind));
        specification->SetName(CText(name));
        specification->SetParentName(CText(parent));
        return specification;
    }
};

TEST_F(ContainerNumbersTest, CounterFollowsTheHighestContainerNumber) {
    EXPECT_EQ(window.Tree().ContainerCounter(), 12);
    const std::unique_ptr<CActionItem> group = window.Tree().NewActionItem(14, "Another");
    EXPECT_EQ(NameOf(group->GetContainer(0)), "ContainerSpecif__13");
}

TEST_F(ContainerNumbersTest, ContainerWhoseActionIsMissingIsDropped) {
    ASSERT_EQ(window.GetActionItemList().size(), 1);
    const CActionItem* group = window.GetActionItemList().front();
    ASSERT_EQ(group->GetContainerCount(), 1);
    EXPECT_EQ(NameOf(group->GetContainer(0)), "ContainerSpecif__12");
}

TEST_F(ContainerNumbersTest, ATreeThatCannotBeBuiltLeavesTheDocumentAlone) {
    // The loaded window holds the actions the file was read into; the document gets a tree of its own.
    ASSERT_TRUE(window.WriteTreeToDocument());
    window.Tree().InsertActionItem(window.Tree().NewActionItem(8, "Second").release(),
                                   window.Tree().RootNode());
    window.GetActionItemList().append(CActionTreeCtrl::ItemOf(window.Tree().RootNode()->child(1)));
    window.Tree().RootItem()->RemoveLastContainer();  // the top-level actions now name no parent above them
    ActionTreeNode* before = queryDocument.GetRootNode();
    int boxes = 0;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    EXPECT_FALSE(window.WriteTreeToDocument());
    SetMessageBoxResponder(previous);
    EXPECT_EQ(boxes, 0);  // the save that asked for the tree tells the user
    EXPECT_EQ(queryDocument.GetRootNode(), before);
    EXPECT_EQ(NameOf(before->firstChild->specification), "G");
}

TEST_F(ContainerNumbersTest, ReloadClosesTheItemsWindowsFirst) {
    auto* frame = new MdiChildFrame;
    auto* editor = new CActionWindow(0);
    frame->setWidget(editor);
    frame->show();
    QPointer<QWidget> watched(editor);
    window.GetActionItemList().front()->SetEditorWindow(editor);
    Read();  // the file read again
    window.ReloadTree();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(TreeOutline(), (QStringList{"numbers", "  G"}));
}

// An application file on disk that another program changes while the window is open.
class OutsideChangeTest : public ::testing::Test {
  protected:
    class ReloadCountingDocument : public CVessaDocument {
      public:
        void Reload() override { ++reloads; }
        int reloads = 0;
    };

    void SetUp() override {
        path = folder.filePath("shop.vaf");
        WriteFile("before");
        document.SetPathName(path, false);
        ASSERT_TRUE(document.RememberFileStatus());
        document.AddView(&window);
        window.SetQueryDocument(&queryDocument);
        WriteFile("changed by another program");
        previous = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            questions << request.text;
            return answer;
        });
    }
    void TearDown() override {
        SetMessageBoxResponder(previous);
        document.RemoveView(&window);
    }
    // The file, of the size, as last read, then rewritten with other bytes under a stamp of its own, however
    // soon the rewrite came; the answer to the question about it is Yes.
    void RewriteAtTheSameSize(qsizetype size) {
        QByteArray bytes(size, 'a');
        WriteFile(bytes);
        ASSERT_TRUE(document.RememberFileStatus());
        ASSERT_TRUE(WaitFor([&] { return !document.IsDigestingFile(); }));
        bytes[0] = 'b';
        WriteFile(bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        answer = IDYES;
    }
    void WriteFile(const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir folder;
    QString path;
    TQueryDocument queryDocument;
    ReloadCountingDocument document;
    CActionsWindow window;
    MessageBoxResponder previous;
    QStringList questions;
    int answer = IDNO;
};

TEST_F(OutsideChangeTest, YesReloadsTheDocument) {
    answer = IDYES;
    EXPECT_TRUE(window.CheckForOutsideChange());
    EXPECT_EQ(document.reloads, 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(),
              path + "\n\nThis application file has been modified. Do you want to reload it?");
}

// No keeps what the window shows, marked modified against the file; that change is not asked about again,
// a new one is.
TEST_F(OutsideChangeTest, AfterNoTheSameChangeIsNotAskedAgainAndTheDocumentIsMarkedModified) {
    EXPECT_FALSE(window.CheckForOutsideChange());
    EXPECT_TRUE(document.IsModified());
    answer = IDYES;
    EXPECT_FALSE(window.CheckForOutsideChange());
    EXPECT_FALSE(window.CheckForOutsideChange());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(document.reloads, 0);
    WriteFile("changed again");
    EXPECT_TRUE(window.CheckForOutsideChange());
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(document.reloads, 1);
}

// A change answered where another check asked about it, declined or reloaded, is not asked about again as
// the window is activated.
TEST_F(OutsideChangeTest, AChangeAnsweredElsewhereIsNotAskedAboutAgain) {
    for (const int given : {IDNO, IDYES}) {
        SCOPED_TRACE(given);
        WriteFile(given == IDNO ? "a first change" : "a second change, of another size");
        answer = given;
        questions.clear();
        EXPECT_EQ(document.OfferReload("Changed outside. Reload?"), given == IDYES);
        EXPECT_FALSE(window.CheckForOutsideChange());
        EXPECT_EQ(questions.size(), 1);
    }
    EXPECT_EQ(document.reloads, 1);
}

// A rewrite at the same size is told by the file's digest: a large file's is taken off the UI thread, and the
// question follows once it is in; a small file's is taken at once.
TEST_F(OutsideChangeTest, ASameSizeRewriteIsAskedAboutOnceDigested) {
    RewriteAtTheSameSize(CFileChangeWatch::kDigestedAtOnce + 1);
    EXPECT_FALSE(window.CheckForOutsideChange());
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return document.reloads == 1; }));
    EXPECT_EQ(questions.size(), 1);
}

TEST_F(OutsideChangeTest, ASmallFileRewrittenAtTheSameSizeIsAskedAboutAtOnce) {
    RewriteAtTheSameSize(32);
    EXPECT_TRUE(window.CheckForOutsideChange());
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(document.reloads, 1);
}

TEST_F(OutsideChangeTest, UnchangedFileIsNotQuestioned) {
    ASSERT_TRUE(document.RememberFileStatus());
    EXPECT_FALSE(window.CheckForOutsideChange());
    EXPECT_TRUE(questions.isEmpty());
}

}  // namespace
