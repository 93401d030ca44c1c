// The DataSource menu of the running program reaches the Data Sources pane of its Workspace bar.

#include "shell/AppTestSupport.h"

#include "browser/OdbcDsnDlg.h"
#include "browser/OdbcInstaller.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "DataSourcePaneSupport.h"

namespace {

using namespace AppIds;

// The Snippets pane's stand-in: a tab of the Workspace bar and nothing more.
class EmptyTree : public IWorkspaceTree {
  public:
    explicit EmptyTree(QWidget* parent) : tree_(new QTreeWidget(parent)) {}
    // Deleting the widget takes it out of its Qt parent's list of children, so the parent does not
    // delete it a second time; this object has to go before that parent.
    ~EmptyTree() override { delete tree_; }
    QWidget* Widget() override { return tree_; }
    void ShowSelectionProperties() override {}
    void BuildContextMenu(QMenu&) override {}
    QRect LastSelectedItemRect() const override { return {}; }
    bool IsItemAt(const QPoint&) const override { return false; }
    void ClearSelection() override {}

  private:
    QTreeWidget* tree_;
};

// The program with its Data Sources pane over a SQLite catalog that opens without a login.
class DataSourceMenuTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // Both factories are set before Start() runs the program, whose Workspace bar holds the
        // trees they make.
        SetWorkspaceTreeFactory(WorkspaceTreeKind::DataSources, CreateDataSourceTree);
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets,
                                [](QWidget* parent) { return std::make_unique<EmptyTree>(parent); });
        // The SetUp of the direct base, StartedAppTest, is passed over: Start() is called here as
        // the last step, once the catalog exists and its settings are stored.
        IsolatedUserTest::SetUp();
        OdbcDriversFolder();
        catalog_ = std::make_unique<SqliteCatalog>(Folder());
        catalog_->Run("CREATE TABLE customers (id INTEGER PRIMARY KEY, city VARCHAR(30))");
        // Stores AskForLogin 0 and no user, so expanding the node in a test opens no login dialog
        // that would wait for an answer.
        StoreSettings(catalog_->dsn);
        Start();
    }
    void TearDown() override {
        // The program stops before its catalog is dropped, and the factories are emptied last, so
        // a later test in the same process does not inherit them.
        Stop();
        catalog_.reset();
        StartedAppTest::TearDown();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::DataSources, {});
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets, {});
    }

    std::unique_ptr<SqliteCatalog> catalog_;
};

TEST_F(DataSourceMenuTest, TheMainFrameRunsThePanesCommandsWhileThePaneIsShownWhateverHasTheFocus) {
    auto* pane = dynamic_cast<CDataSourceView*>(frame_->Workspace()->Tree(WorkspaceTreeKind::DataSources));
    ASSERT_NE(pane, nullptr);
    // The command is a toggle, as its second run further down shows, so it is run here only while
    // the bar is hidden.
    if (!frame_->WorkspaceBar()->isVisible()) RunCommand(frame_, ID_VIEW_WORKSPACE);
    ASSERT_TRUE(frame_->Workspace()->ActivateTab(WorkspaceTreeKind::DataSources));
    QTreeWidgetItem* node = Node(*pane, catalog_->dsn);
    ASSERT_NE(node, nullptr);
    node->setExpanded(true);
    WaitForLoads(*pane);
    QTreeWidgetItem* city = Child(Child(node, "customers"), "city");
    ASSERT_NE(city, nullptr);
    Select(*pane, {city});
    // With the focus outside the bar, the commands below have to reach the pane through the main
    // frame, not through the focused widget.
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
    // The command toggles the key, so a run that got through would turn the column back to
    // kColumnImage; the unchanged key image shows that the hidden pane was left alone.
    RunCommand(frame_, ID_DATASOURCE_PRIMARY_KEY);
    EXPECT_EQ(CDataSourceView::ImageOf(city), CDataSourceView::kKeyColumnImage);
}

// New needs nothing the pane has selected: it works while another tab of the Workspace bar is shown, and
// brings the pane forward with the new data source in it.
TEST_F(DataSourceMenuTest, NewWorksFromAnyTabOfTheWorkspaceBarAndShowsThePane) {
    auto* pane = dynamic_cast<CDataSourceView*>(frame_->Workspace()->Tree(WorkspaceTreeKind::DataSources));
    ASSERT_NE(pane, nullptr);
    if (!frame_->WorkspaceBar()->isVisible()) RunCommand(frame_, ID_VIEW_WORKSPACE);
    ASSERT_TRUE(frame_->Workspace()->ActivateTab(WorkspaceTreeKind::Snippets));
    ASSERT_FALSE(pane->isVisible());
    EXPECT_FALSE(UpdateCommand(frame_, ID_DATASOURCE_MODIFY).Enabled())
        << "the pane's selection is out of sight";
    for (const ResourceId command : {ID_DATASOURCE_NEW_ODBC, ID_DATASOURCE_NEW_ORACLE})
        EXPECT_TRUE(UpdateCommand(frame_, command).Enabled()) << command;

    // The answer is set up before the command runs, because the dialog is modal and RunCommand
    // comes back after it has closed.
    ModalAnswer<COdbcDsnDlg> create([&](COdbcDsnDlg& dialog) {
        dialog.NameField()->setText("aaMadeFromSnippets");
        dialog.DriverBox()->setCurrentText("SQLite3");
        dialog.SettingsField()->setPlainText("Database=" + Folder() + "/made.db");
        dialog.accept();
    });
    ASSERT_TRUE(RunCommand(frame_, ID_DATASOURCE_NEW_ODBC));
    EXPECT_EQ(create.shown, 1);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_NE(Node(*pane, "aaMadeFromSnippets"), nullptr);
    // The dialog wrote this data source to the user's ODBC configuration and the fixture does not
    // track it, so the test takes it out itself.
    OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, "aaMadeFromSnippets");
}

}  // namespace
