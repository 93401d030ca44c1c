#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "platform/DocTemplate.h"
#include "shell/DocTemplates.h"
#include "shell/PropertiesBar.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QDir>
#include <QFile>

namespace {

// The program with the application-file template making actions windows, and shop.vaf opened in it.
class ActionsWindowInAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        QFile fixture(QString::fromStdString(ActionFixture("shop.vaf").string()));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        document_ = application_->OpenDocumentFile(WriteFile("shop.vaf", fixture.readAll()));
        ASSERT_NE(document_, nullptr);
        window_ = dynamic_cast<CActionsWindow*>(document_->Views().first());
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetApplicationFileViewFactory(nullptr);
    }

    QStringList ShownPages() const {
        CPropertyDlgSheet& sheet = frame_->PropertiesDialog()->Sheet();
        QStringList captions;
        for (int index = 0; index < sheet.PageCount(); ++index) captions << sheet.GetPage(index)->Caption();
        return captions;
    }
    void Select(QTreeWidgetItem* node) {
        window_->Tree().SelectOnly(node);
        window_->RefreshPropertiesBar();
    }

    Document* document_ = nullptr;
    CActionsWindow* window_ = nullptr;
};

TEST_F(ActionsWindowInAppTest, PropertiesBarFollowsTheSelectionAndLosesThePagesWithTheWindow) {
    CActionTreeCtrl& tree = window_->Tree();
    Select(tree.RootNode());
    EXPECT_TRUE(ShownPages().isEmpty() || ShownPages().size() == 1);  // hidden bar: nothing changes

    frame_->ShowPropertiesBar(true);
    Select(tree.RootNode());
    EXPECT_EQ(ShownPages().size(), 3);
    EXPECT_EQ(frame_->PropertiesDialog()->Title(),
              LoadResourceString(AppIds::IDS_APPLICATION_FILE_PROPERTIES));

    QTreeWidgetItem* welcome = tree.RootNode()->child(0);  // a Results action: no data source
    Select(welcome);
    EXPECT_EQ(ShownPages().size(), 1);
    EXPECT_EQ(frame_->PropertiesDialog()->Title(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));

    tree.selectAll();
    window_->RefreshPropertiesBar();
    const QStringList defaultPage = ShownPages();
    EXPECT_EQ(defaultPage.size(), 1);

    Select(tree.RootNode());
    document_->OnCloseDocument();  // the window and its pages go; the bar keeps none of them
    FlushDeletes();
    EXPECT_EQ(ShownPages(), defaultPage);
}

// Another program changes the file; the user answers Yes to the reload question, renames an action and
// saves: the file then holds both the outside change and the rename.
TEST_F(ActionsWindowInAppTest, ReloadedFileTakesLaterEditsIntoItsSave) {
    auto* document = dynamic_cast<CWinQueryDocument*>(document_);
    ASSERT_NE(document, nullptr);
    const std::string path = QFile::encodeName(document->PathName()).toStdString();
    {
        TQueryDocument outside;
        ASSERT_EQ(ReadDocument(outside, ReadFileBytes(path)), 0);
        outside.SetTitle(CText("Changed outside"));
        ASSERT_EQ(outside.SaveApplicationFile(CText(path.c_str()), false), 0);
    }
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    ASSERT_TRUE(window_->CheckForOutsideChange());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(window_->GetQueryDocument(), document->GetQueryDocument());
    EXPECT_FALSE(document->IsModified());

    CActionTreeCtrl& tree = window_->Tree();
    tree.SelectOnly(tree.RootNode()->child(0));
    ASSERT_TRUE(tree.RenameSelected("Greeting"));
    ASSERT_TRUE(document->DoFileSave());

    TQueryDocument reopened;
    ASSERT_EQ(ReadDocument(reopened, ReadFileBytes(path)), 0);
    CText title;
    reopened.GetTitle(title);
    EXPECT_STREQ(title.GetText(), "Changed outside");
    EXPECT_NE(reopened.FindNodeByName(CText("Greeting"), nullptr), EndNode());
    EXPECT_EQ(reopened.FindNodeByName(CText("Welcome"), nullptr), EndNode());
}

TEST_F(ActionsWindowInAppTest, ATreeThatCannotBeWrittenBackLeavesTheFileAndTheDocumentModified) {
    auto* document = dynamic_cast<CWinQueryDocument*>(document_);
    ASSERT_NE(document, nullptr);
    const QString path = document->PathName();
    const Bytes before = ReadFileBytes(QFile::encodeName(path).toStdString());
    window_->SetFileComment("an edit the user keeps");
    ASSERT_TRUE(document->IsModified());
    window_->Tree().RootItem()->RemoveLastContainer();  // the top-level actions now name no parent above them

    MessageBoxRecorder boxes;
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ReadFileBytes(QFile::encodeName(path).toStdString()) == before);
    EXPECT_EQ(
        boxes.texts,
        QStringList{
            LoadResourceString(AppFileIds::IDS_SAVE_TREE_NOT_WRITTEN).arg(QDir::toNativeSeparators(path))});
    CText comment;
    document->GetQueryDocument()->GetComment(comment);
    EXPECT_STREQ(comment.GetText(), "an edit the user keeps");
    document->SetModified(false);  // closing the program asks nothing then
}

}  // namespace
