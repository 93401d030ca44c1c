#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "platform/DocTemplate.h"
#include "shell/DocTemplates.h"
#include "shell/PropertiesBar.h"
#include "shell/resources/AppIds.h"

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

}  // namespace
