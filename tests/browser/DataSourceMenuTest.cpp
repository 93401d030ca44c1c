// The DataSource menu of the running program reaches the Data Sources pane of its Workspace bar.

#include "shell/AppTestSupport.h"

#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QDockWidget>

#include "DataSourcePaneSupport.h"

namespace {

using namespace AppIds;

// The program with its Data Sources pane over a SQLite catalog that opens without a login.
class DataSourceMenuTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetWorkspaceTreeFactory(WorkspaceTreeKind::DataSources, CreateDataSourceTree);
        IsolatedUserTest::SetUp();
        OdbcDriversFolder();
        catalog_ = std::make_unique<SqliteCatalog>(Folder());
        catalog_->Run("CREATE TABLE customers (id INTEGER PRIMARY KEY, city VARCHAR(30))");
        StoreSettings(catalog_->dsn);
        Start();
    }
    void TearDown() override {
        Stop();
        catalog_.reset();
        StartedAppTest::TearDown();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::DataSources, {});
    }

    std::unique_ptr<SqliteCatalog> catalog_;
};

TEST_F(DataSourceMenuTest, TheMainFrameRunsThePanesCommandsWhileThePaneIsShownWhateverHasTheFocus) {
    auto* pane = dynamic_cast<CDataSourceView*>(frame_->Workspace()->Tree(WorkspaceTreeKind::DataSources));
    ASSERT_NE(pane, nullptr);
    if (!frame_->WorkspaceBar()->isVisible()) RunCommand(frame_, ID_VIEW_WORKSPACE);
    ASSERT_TRUE(frame_->Workspace()->ActivateTab(WorkspaceTreeKind::DataSources));
    QTreeWidgetItem* node = Node(*pane, catalog_->dsn);
    ASSERT_NE(node, nullptr);
    node->setExpanded(true);
    WaitForLoads(*pane);
    QTreeWidgetItem* city = Child(Child(node, "customers"), "city");
    ASSERT_NE(city, nullptr);
    Select(*pane, {city});
    pane->clearFocus();
    ASSERT_FALSE(frame_->WorkspaceBar()->isAncestorOf(QApplication::focusWidget()));

    EXPECT_TRUE(UpdateCommand(frame_, ID_DATASOURCE_PRIMARY_KEY).Enabled());
    EXPECT_EQ(UpdateCommand(frame_, ID_DATASOURCE_PRIMARY_KEY).Check(), 0);
    EXPECT_FALSE(UpdateCommand(frame_, ID_DATASOURCE_MODIFY).Enabled()) << "a column, not a data source";
    ASSERT_TRUE(RunCommand(frame_, ID_DATASOURCE_PRIMARY_KEY));
    EXPECT_EQ(CDataSourceView::ImageOf(city), CDataSourceView::kKeyColumnImage);
    EXPECT_EQ(UpdateCommand(frame_, ID_DATASOURCE_PRIMARY_KEY).Check(), 1);

    // A hidden pane takes no command.
    RunCommand(frame_, ID_VIEW_WORKSPACE);
    ASSERT_FALSE(pane->isVisible());
    EXPECT_FALSE(UpdateCommand(frame_, ID_DATASOURCE_PRIMARY_KEY).Enabled());
    EXPECT_FALSE(UpdateCommand(frame_, ID_DATASOURCE_NEW_ODBC).Enabled());
    RunCommand(frame_, ID_DATASOURCE_PRIMARY_KEY);
    EXPECT_EQ(CDataSourceView::ImageOf(city), CDataSourceView::kKeyColumnImage);
}

}  // namespace
