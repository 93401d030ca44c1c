#include "ActionTestSupport.h"

#include "actions/ActionTypes.h"
#include "model/FourCC.h"
#include "model/specs/SourceSpecification.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/DataSourceBrowserServices.h"

namespace {

// Chooses a fixed data source when asked, and counts the questions.
class ChoosingBrowser : public IDataSourceBrowser {
  public:
    ChoosingBrowser() { SetDataSourceBrowser(this); }
    ~ChoosingBrowser() override { SetDataSourceBrowser(nullptr); }

    QString GetDataSourceDescription(const QString&) override { return QString(); }
    bool ChooseDataSource(QWidget*, DataSourceRecord& record) override {
        ++questions;
        if (!choose) return false;
        record.kind = FourCC("odbc");
        record.dataSourceName = "Sales";
        record.host = "Sales";
        return true;
    }
    void RefreshTablesForDataSource(int32_t type, TQuerySpecification&) override {
        refreshedTypes.push_back(type);
    }

    bool choose = true;
    int questions = 0;
    std::vector<int32_t> refreshedTypes;
};

class ActionItemPropertiesTest : public ActionsWindowFixture {
  protected:
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        ASSERT_EQ(ReadDocument(queryDocument, ReadFileBytes(ActionFixture("shop.vaf"))), 0);
        window.LoadTree("shop.vaf");
        std::unique_ptr<CActionItem> made =
            window.Tree().NewActionItem(action_type::kBeginTransaction, "Open");
        ASSERT_NE(made, nullptr);
        transaction = made.release();
        window.GetActionItemList().append(transaction);
        window.Tree().InsertActionItem(transaction, window.Tree().RootNode());
        welcome = CActionTreeCtrl::ItemOf(window.Tree().RootNode()->child(0));
    }
    QString DataSourceColumn() {
        return transaction->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn);
    }

    CActionItem* transaction = nullptr;
    CActionItem* welcome = nullptr;
};

TEST_F(ActionItemPropertiesTest, AnEditedCommentReachesTheTreeAndMarksTheFileModified) {
    welcome->GetSpecification()->SetComment("edited");
    welcome->RefreshComment();
    EXPECT_EQ(welcome->GetTreeNode()->text(CActionTreeCtrl::kCommentsColumn), "edited");
    EXPECT_TRUE(document.IsModified());
}

TEST_F(ActionItemPropertiesTest, ADataSourceIsChosenOnlyForADatabaseActionAndThroughTheBrowser) {
    EXPECT_FALSE(transaction->ChangeDataSource(false)) << "no browser to choose with";

    ChoosingBrowser browser;
    EXPECT_FALSE(welcome->ChangeDataSource(false));
    browser.choose = false;
    EXPECT_FALSE(transaction->ChangeDataSource(false));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(browser.questions, 1);

    browser.choose = true;
    EXPECT_TRUE(transaction->ChangeDataSource(false));
    EXPECT_EQ(transaction->GetDataSourceKind(), FourCC("odbc"));
    EXPECT_EQ(DataSourceColumn(), "Sales");
    EXPECT_TRUE(document.IsModified());

    EXPECT_TRUE(transaction->ChangeDataSource(true)) << "a source already set is kept";
    EXPECT_EQ(browser.questions, 2);
    transaction->RefreshTablesForDataSource();
    EXPECT_EQ(browser.refreshedTypes, std::vector<int32_t>{action_type::kBeginTransaction});
}

}  // namespace
