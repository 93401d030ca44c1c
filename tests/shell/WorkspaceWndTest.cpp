/*
 * Tests the workspace bar, which shows a project, a data source and a snippet tree as tabs. The
 * bar gets its trees from factories, so the fixtures install factories that make counting TestTree
 * objects before a bar exists, and remove them afterwards. Tests of tab order, numbering and
 * command routing mostly use a bare bar, while those of menus and docking put it in a dock window.
 * The last group starts the application and checks when trees are made and how commands travel
 * from the main frame.
 */
#include "AppTestSupport.h"
#include "OpenQuestion.h"
#include "platform/Bars.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/services/MainWindowServices.h"

#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTreeWidget>
#include <vector>

namespace {

using namespace FrameCommandIds;

// Each TestTree handles this same id, so the separate commandsRun counters show which tree a
// command reached.
constexpr CommandId kTreeCommand = 39001;

// A tree of a few items that counts what the bar asks of it; the project tree names new projects from
// its number as the real one does.
class TestTree : public IWorkspaceTree {
  public:
    // The command handler also records whether a QMenu still hangs below the window at that
    // moment, which lets a test prove that the menu was gone before the command ran.
    TestTree(QWidget* parent, const QString& name) : tree_(new QTreeWidget(parent)), name_(name) {
        for (const char* item : {"first", "second", "third"}) new QTreeWidgetItem(tree_, {QString(item)});
        OnCommand(kTreeCommand, [this] {
            ++commandsRun;
            menuLeft = !tree_->window()->findChildren<QMenu*>().isEmpty();
        });
    }
    // The tree widget has a Qt parent but is deleted here. Deleting a child detaches it from its
    // parent, so this object must go before the parent does, or the widget would be deleted twice.
    ~TestTree() override { delete tree_; }

    QWidget* Widget() override { return tree_; }
    void ShowSelectionProperties() override { ++propertiesShown; }
    // The command id travels in the action's data, and the tree's name in the text lets a test see
    // whose entry was added.
    void BuildContextMenu(QMenu& menu) override { menu.addAction(name_ + " item")->setData(kTreeCommand); }
    // visualItemRect() answers in viewport coordinates, so the rectangle is shifted by the
    // viewport's position into those of the tree widget. No selection gives a null rectangle.
    QRect LastSelectedItemRect() const override {
        const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
        if (selected.isEmpty()) return {};
        return tree_->visualItemRect(selected.last()).translated(tree_->viewport()->pos());
    }
    // Makes the opposite shift, because the point arrives in the tree widget's coordinates and
    // itemAt() wants the viewport's.
    bool IsItemAt(const QPoint& point) const override {
        return tree_->itemAt(point - tree_->viewport()->pos()) != nullptr;
    }
    void ClearSelection() override { tree_->clearSelection(); }
    int32_t NextProjectNumber() const override { return nextProject_; }
    void SetNextProjectNumber(int32_t number) override { nextProject_ = number; }

    // Uses the number and then advances it: with 1 set, the name is "Project1" and 2 is left for
    // the next project.
    QString NewProjectName() { return QStringLiteral("Project%1").arg(nextProject_++); }
    QTreeWidget* Items() const { return tree_; }

    int propertiesShown = 0;
    int commandsRun = 0;
    bool menuLeft = false;  // when the last command ran

  private:
    QTreeWidget* tree_;
    QString name_;
    // Starts at 0, so a first name of "Project1" shows that the bar handed its own number to the
    // new tree.
    int32_t nextProject_ = 0;
};

class WorkspaceWndTest : public ::testing::Test {
  protected:
    // The factories are kept outside the fixture, so TearDown replaces them with empty ones;
    // otherwise they would still be there for the next test.
    void SetUp() override {
        RegisterFrameCommandResources();
        InstallFactory(WorkspaceTreeKind::Project, "Project");
        InstallFactory(WorkspaceTreeKind::DataSources, "Data Sources");
        InstallFactory(WorkspaceTreeKind::Snippets, "Snippets");
    }
    void TearDown() override {
        for (auto kind :
             {WorkspaceTreeKind::Project, WorkspaceTreeKind::DataSources, WorkspaceTreeKind::Snippets})
            SetWorkspaceTreeFactory(kind, {});
    }
    // The name is captured by value because the factory runs later, when the bar makes its tree.
    static void InstallFactory(WorkspaceTreeKind kind, const QString& name) {
        SetWorkspaceTreeFactory(kind,
                                [name](QWidget* parent) { return std::make_unique<TestTree>(parent, name); });
    }
    // The bar docked in a window, shown.
    CWorkspaceWnd* ShownBar() {
        // The dock belongs to the window and the bar to the dock, so nothing here is deleted by
        // hand. Making the standing trees directly spares the tests the wait for the queued step.
        dock_ = new QDockWidget(QStringLiteral("Workspace"), &window_);
        auto* bar = new CWorkspaceWnd;
        dock_->setWidget(bar);
        window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
        window_.resize(600, 400);
        window_.show();
        bar->MakeStandingTrees();
        return bar;
    }
    static TestTree* Tree(CWorkspaceWnd& bar, WorkspaceTreeKind kind) {
        // The cast holds because the factories installed here make nothing but TestTree objects.
        // Asking for a tree can itself make the standing trees, and the answer is null when the
        // kind has none.
        return static_cast<TestTree*>(bar.Tree(kind));
    }
    static QStringList TabLabels(const CWorkspaceWnd& bar) {
        QStringList labels;
        for (int index = 0; index < bar.Tabs()->count(); ++index) labels << bar.Tabs()->tabText(index);
        return labels;
    }
    // Opens the bar's menu and answers its texts and where it opened; the menu is closed again.
    static QStringList OpenMenu(CWorkspaceWnd& bar, const QPoint& screenPoint, bool fromKeyboard,
                                QPoint* where) {
        // The hook must be in place before the menu opens. It writes to locals by reference, and
        // the texts are returned right after ShowContextMenu, so the menu has to open and close
        // within that call.
        QStringList texts;
        WhenNextMenuOpens([&](QMenu& menu) {
            for (QAction* action : menu.actions()) texts << action->text();
            if (where) *where = menu.pos();
            menu.close();
        });
        bar.ShowContextMenu(screenPoint, fromKeyboard);
        return texts;
    }

    QMainWindow window_;
    QDockWidget* dock_ = nullptr;
};

// Every tree waits for a queued step, unless something asks for a tree first; the project tree is made only
// for a project, and a project tab shown before the step stays first.
TEST_F(WorkspaceWndTest, TheTreesComeInAQueuedStepOrWhenATreeIsAskedFor) {
    // Says what happens to a new bar before its queued step runs. Asking for the project tree
    // makes the two standing trees as well, though the answer itself is null without a project.
    enum class Before { Nothing, ProjectShown, SnippetsAskedFor, ProjectAskedFor };
    struct Case {
        Before before;
        QStringList labels;
        WorkspaceTreeKind active;
        bool projectTree;
    };
    const Case cases[] = {
        {Before::Nothing, {"Data Sources", "Snippets"}, WorkspaceTreeKind::DataSources, false},
        {Before::ProjectShown, {"Project", "Data Sources", "Snippets"}, WorkspaceTreeKind::Project, true},
        {Before::SnippetsAskedFor, {"Data Sources", "Snippets"}, WorkspaceTreeKind::DataSources, false},
        {Before::ProjectAskedFor, {"Data Sources", "Snippets"}, WorkspaceTreeKind::DataSources, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        // No events are processed between this line and WaitFor, so the queued step cannot run in
        // between and the bar is seen as it was constructed.
        CWorkspaceWnd bar;
        EXPECT_FALSE(bar.StandingTreesMade());
        EXPECT_TRUE(bar.findChildren<QTreeWidget*>().isEmpty()) << "no tree before the step";
        if (c.before == Before::ProjectShown) {
            bar.EnsureProjectView();
            bar.ShowProjectTab();
        }
        if (c.before == Before::SnippetsAskedFor || c.before == Before::ProjectAskedFor) {
            const auto asked = c.before == Before::ProjectAskedFor ? WorkspaceTreeKind::Project
                                                                   : WorkspaceTreeKind::Snippets;
            // True is expected for the snippets and false for the project, whose tree must not
            // appear merely because somebody asked.
            EXPECT_EQ(bar.Tree(asked) != nullptr, asked == WorkspaceTreeKind::Snippets);
            EXPECT_EQ(TabLabels(bar), c.labels) << "made at once";
        }
        // The step needs the event loop. In the cases that already made the trees it must change
        // nothing, so the labels are compared again afterwards.
        ASSERT_TRUE(WaitFor([&] { return bar.StandingTreesMade(); }));
        EXPECT_EQ(TabLabels(bar), c.labels);
        EXPECT_EQ(bar.ActiveTree(), bar.Tree(c.active));
        EXPECT_EQ(bar.Tree(WorkspaceTreeKind::Project) != nullptr, c.projectTree);
    }
}

TEST_F(WorkspaceWndTest, ProjectTabComesFirstWithAProjectAndGoesWithIt) {
    CWorkspaceWnd bar;
    bar.MakeStandingTrees();
    EXPECT_EQ(TabLabels(bar), QStringList({"Data Sources", "Snippets"}));
    EXPECT_EQ(bar.Tree(WorkspaceTreeKind::Project), nullptr) << "made only for a project";
    EXPECT_FALSE(bar.HasTab(WorkspaceTreeKind::Project));
    EXPECT_FALSE(bar.ActivateTab(WorkspaceTreeKind::Project));

    // The view is made first and its tab shown second; the tab then goes in front of the existing
    // ones and becomes active.
    bar.EnsureProjectView();
    bar.ShowProjectTab();
    EXPECT_EQ(TabLabels(bar), QStringList({"Project", "Data Sources", "Snippets"}));
    EXPECT_EQ(bar.ActiveTree(), bar.Tree(WorkspaceTreeKind::Project));

    EXPECT_TRUE(bar.RemoveProjectTab());
    EXPECT_EQ(TabLabels(bar), QStringList({"Data Sources", "Snippets"}));
    EXPECT_EQ(bar.Tree(WorkspaceTreeKind::Project), nullptr);
    // A second removal finds no tab and answers false, so callers can tell whether anything was
    // closed.
    EXPECT_FALSE(bar.RemoveProjectTab());
}

// Removing the tab destroys the tree that did the counting, so the bar has to take over its
// number. After "Project1" the tree holds 2, the bar keeps 2, and the next tree continues with
// "Project2".
TEST_F(WorkspaceWndTest, ConsecutiveProjectsTakeConsecutiveNumbersAcrossAClose) {
    CWorkspaceWnd bar;
    bar.EnsureProjectView();
    bar.ShowProjectTab();
    EXPECT_EQ(Tree(bar, WorkspaceTreeKind::Project)->NewProjectName(), "Project1");
    ASSERT_TRUE(bar.RemoveProjectTab());
    EXPECT_EQ(bar.NextProjectNumber(), 2);

    bar.EnsureProjectView();
    bar.ShowProjectTab();
    EXPECT_EQ(Tree(bar, WorkspaceTreeKind::Project)->NewProjectName(), "Project2");
}

TEST_F(WorkspaceWndTest, ATreeWithoutFactoryHasNoTab) {
    // An empty factory undoes what SetUp installed. The bar must then leave the tab out, and the
    // calls to ensure and show the project view must pass without effect.
    SetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets, {});
    SetWorkspaceTreeFactory(WorkspaceTreeKind::Project, {});
    CWorkspaceWnd bar;
    bar.MakeStandingTrees();
    EXPECT_EQ(TabLabels(bar), QStringList({"Data Sources"}));
    bar.EnsureProjectView();
    bar.ShowProjectTab();
    EXPECT_FALSE(bar.HasTab(WorkspaceTreeKind::Project));
    EXPECT_FALSE(bar.ActivateTab(WorkspaceTreeKind::Snippets));
}

TEST_F(WorkspaceWndTest, CommandsReachTheActiveTreeFirstAndTabSwitchesShowItsProperties) {
    CWorkspaceWnd bar;
    // Asking for the trees makes them at once, so no wait is needed. Data Sources is the first tab
    // and therefore active when the first command is sent.
    TestTree* dataSources = Tree(bar, WorkspaceTreeKind::DataSources);
    TestTree* snippets = Tree(bar, WorkspaceTreeKind::Snippets);
    EXPECT_TRUE(RunCommand(&bar, kTreeCommand));
    EXPECT_EQ(dataSources->commandsRun, 1);
    EXPECT_EQ(snippets->commandsRun, 0);

    // Compares with the count before the switch, because making the trees and tabs may already
    // have shown properties.
    const int shownBefore = snippets->propertiesShown;
    EXPECT_TRUE(bar.ActivateTab(WorkspaceTreeKind::Snippets));
    EXPECT_EQ(snippets->propertiesShown, shownBefore + 1);
    EXPECT_TRUE(RunCommand(&bar, kTreeCommand));
    EXPECT_EQ(snippets->commandsRun, 1);
    EXPECT_EQ(dataSources->commandsRun, 1);

    const int dataSourcesShown = dataSources->propertiesShown;
    EXPECT_TRUE(bar.ActivateTab(WorkspaceTreeKind::DataSources));
    EXPECT_EQ(dataSources->propertiesShown, dataSourcesShown + 1);
}

TEST_F(WorkspaceWndTest, KeyboardMenuOpensInsideTheCornerOrBelowTheSelection) {
    CWorkspaceWnd* bar = ShownBar();
    QPoint opened;
    QStringList texts;
    bool mayDock = false;
    // Sets its own hook instead of using OpenMenu, since it also reads the check mark of the first
    // entry and must send a real context menu event.
    WhenNextMenuOpens([&](QMenu& menu) {
        opened = menu.pos();
        for (QAction* action : menu.actions()) texts << action->text();
        mayDock = menu.actions().first()->isChecked();
        menu.close();
    });
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), bar->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(bar, &keyboard);
    // With nothing selected the menu opens 5 pixels right of and below the bar's top left corner.
    EXPECT_EQ(opened, bar->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(texts, QStringList({"&Allow Docking", "&Hide", "Data Sources item"}));
    EXPECT_TRUE(mayDock) << "the docked bar may dock";

    TestTree* dataSources = Tree(*bar, WorkspaceTreeKind::DataSources);
    QTreeWidgetItem* second = dataSources->Items()->topLevelItem(1);
    second->setSelected(true);
    QPoint where;
    OpenMenu(*bar, QPoint(), true, &where);
    const QRect item = dataSources->Items()->visualItemRect(second);
    // With a selection it opens 20 pixels below the centre of the selected item, whatever point
    // was passed in.
    EXPECT_EQ(where, dataSources->Items()->viewport()->mapToGlobal(item.center() + QPoint(0, 20)));
}

TEST_F(WorkspaceWndTest, RightClickBesideTheSnippetsClearsTheirSelection) {
    CWorkspaceWnd* bar = ShownBar();
    ASSERT_TRUE(bar->ActivateTab(WorkspaceTreeKind::Snippets));
    QTreeWidget* snippets = Tree(*bar, WorkspaceTreeKind::Snippets)->Items();
    // The last item is used because nothing lies below it: the keyboard menu opens at an empty
    // spot there, which must not be taken for a click beside the items.
    QTreeWidgetItem* last = snippets->topLevelItem(2);
    const QPoint onItem = snippets->viewport()->mapToGlobal(snippets->visualItemRect(last).center());
    // Lies 5 pixels in from the viewport's bottom left corner, well below the three items in a
    // window 400 high.
    const QPoint empty =
        snippets->viewport()->mapToGlobal(snippets->viewport()->rect().bottomLeft() + QPoint(5, -5));

    last->setSelected(true);
    EXPECT_EQ(OpenMenu(*bar, onItem, false, nullptr).last(), "Snippets item");
    EXPECT_TRUE(last->isSelected()) << "a click on an item keeps it";
    OpenMenu(*bar, QPoint(), true, nullptr);
    EXPECT_TRUE(last->isSelected()) << "the keyboard's menu, opened below the last item, keeps it";
    OpenMenu(*bar, empty, false, nullptr);
    EXPECT_TRUE(snippets->selectedItems().isEmpty());
}

// The chosen entry's command runs once the menu has gone: the active tree's on the tree, the bar's own on the
// bar.
TEST_F(WorkspaceWndTest, AChosenEntryRunsItsCommandOnceTheMenuHasGone) {
    CWorkspaceWnd* bar = ShownBar();
    TestTree* dataSources = Tree(*bar, WorkspaceTreeKind::DataSources);
    // The choice is arranged before the menu opens, and the command comes only after
    // ShowContextMenu's menu has closed, hence the wait for the counter.
    ChooseInNextMenu(kTreeCommand);
    bar->ShowContextMenu(QPoint(), true);
    ASSERT_TRUE(WaitFor([&] { return dataSources->commandsRun > 0; }));
    EXPECT_EQ(dataSources->commandsRun, 1);
    EXPECT_FALSE(dataSources->menuLeft);

    ChooseInNextMenu(ID_BAR_HIDE);
    bar->ShowContextMenu(QPoint(), true);
    EXPECT_TRUE(WaitFor([&] { return dock_->isHidden(); }));
    // The count is unchanged, so the hide command went to the bar and did not run the tree's
    // handler.
    EXPECT_EQ(dataSources->commandsRun, 1);
}

TEST_F(WorkspaceWndTest, AllowDockingAndHideActOnTheDock) {
    CWorkspaceWnd* bar = ShownBar();
    // The command toggles: the first run forbids all dock areas and floats the bar, and its check
    // mark goes off; the second run sets the mark again.
    EXPECT_TRUE(RunCommand(bar, ID_BAR_ALLOW_DOCKING));
    EXPECT_EQ(dock_->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_TRUE(dock_->isFloating());
    EXPECT_EQ(UpdateCommand(bar, ID_BAR_ALLOW_DOCKING).Check(), 0);
    EXPECT_TRUE(RunCommand(bar, ID_BAR_ALLOW_DOCKING));
    EXPECT_EQ(UpdateCommand(bar, ID_BAR_ALLOW_DOCKING).Check(), 1);

    EXPECT_TRUE(RunCommand(bar, ID_BAR_HIDE));
    EXPECT_TRUE(dock_->isHidden());

    CWorkspaceWnd undocked;
    EXPECT_FALSE(UpdateCommand(&undocked, ID_BAR_HIDE).Enabled())
        << "outside a dock there is nothing to hide";
}

// Runs the bar inside the real main frame. It installs no project factory, so two tabs are
// expected throughout.
class WorkspaceInFrameTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // Calls the base of StartedAppTest and then Start() itself, so that the factories are in
        // place before the application starts and makes its bar.
        IsolatedUserTest::SetUp();
        for (auto kind : {WorkspaceTreeKind::DataSources, WorkspaceTreeKind::Snippets})
            SetWorkspaceTreeFactory(kind, [this](QWidget* parent) {
                // Adds one entry for each tree made, so the vector's length counts the trees and
                // its values tell whether the window was already visible.
                windowShownWhenMade_.push_back(parent->window()->isVisible());
                return std::make_unique<TestTree>(parent, "tree");
            });
        Start();
        application_->Splash().Close();
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp: the application ends first, and the factories, which
        // point to this fixture, are removed after it.
        StartedAppTest::TearDown();
        for (auto kind : {WorkspaceTreeKind::DataSources, WorkspaceTreeKind::Snippets})
            SetWorkspaceTreeFactory(kind, {});
    }

    // Whether the main window was shown when each tree was made.
    std::vector<bool> windowShownWhenMade_;
};

// Filling them reads the data sources and writes files: that waits until the main window shows, and the
// snippet tree until its tab is first shown.
TEST_F(WorkspaceInFrameTest, TheDataSourceAndSnippetTreesAreMadeOnceTheWindowShows) {
    CWorkspaceWnd* bar = frame_->Workspace();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return bar->StandingTreesMade(); }));
    EXPECT_EQ(bar->Tabs()->count(), 2);
    // Two tabs but one entry: the data source tree has been made, while the snippet tab still
    // stands without its tree.
    EXPECT_EQ(windowShownWhenMade_, std::vector<bool>({true}));
    EXPECT_TRUE(UpdateCommand(frame_, AppIds::ID_SNIPPET_NEW).Enabled());
    EXPECT_EQ(windowShownWhenMade_.size(), 1u) << "the command's state makes no tree";

    // Activating the tab makes the second tree, which adds the second entry; the tab count stays
    // at 2 because the tab was already there.
    ASSERT_TRUE(bar->ActivateTab(WorkspaceTreeKind::Snippets));
    EXPECT_EQ(windowShownWhenMade_, std::vector<bool>({true, true}));
    ASSERT_NE(bar->ActiveTree(), nullptr);
    EXPECT_EQ(bar->ActiveTree(), bar->Tree(WorkspaceTreeKind::Snippets));
    EXPECT_TRUE(bar->ActiveTree()->Widget()->isVisible());
    EXPECT_EQ(bar->Tabs()->count(), 2);
}

// A pane that makes something new shows it: the hidden bar comes back with the pane's tab enabled and in front.
TEST_F(WorkspaceInFrameTest, ShowingATabBringsBackTheBarWithTheTabEnabledInFront) {
    CWorkspaceWnd* bar = frame_->Workspace();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return bar->StandingTreesMade(); }));
    // Sets up three obstacles at once: another tab in front, the wanted tab disabled and the whole
    // bar hidden. The single call to ShowWorkspaceTab has to undo them all.
    ASSERT_TRUE(bar->ActivateTab(WorkspaceTreeKind::DataSources));
    bar->EnableTab(WorkspaceTreeKind::Snippets, false);
    frame_->WorkspaceBar()->hide();

    IMainWindowServices* mainWindow = GetMainWindowServices();
    // The services interface is the frame itself, so the call below acts on the same bar that was
    // just hidden.
    ASSERT_EQ(mainWindow, frame_);
    mainWindow->ShowWorkspaceTab(WorkspaceTreeKind::Snippets);
    EXPECT_TRUE(frame_->WorkspaceBar()->isVisible());
    EXPECT_EQ(bar->ActiveTree(), bar->Tree(WorkspaceTreeKind::Snippets));
    EXPECT_TRUE(bar->Tabs()->IsTabEnabled(bar->Tabs()->currentIndex()));
}

TEST_F(WorkspaceInFrameTest, TheFrameOffersCommandsToTheFocusedWorkspaceFirst) {
    CWorkspaceWnd* bar = frame_->Workspace();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(WaitFor([&] { return bar->StandingTreesMade(); }));
    EXPECT_EQ(bar->Tabs()->count(), 2);
    EXPECT_FALSE(bar->HasTab(WorkspaceTreeKind::Project));
    auto* dataSources = static_cast<TestTree*>(bar->Tree(WorkspaceTreeKind::DataSources));
    // A widget gets the focus only in an active window, and activation arrives through events, so
    // the test waits until the tree really has it.
    frame_->activateWindow();
    dataSources->Widget()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == dataSources->Widget(); }));
    // The command is sent to the frame, not to the bar, so the tree's counter shows that the frame
    // passed it on to the focused workspace.
    EXPECT_TRUE(RunCommand(frame_, kTreeCommand));
    EXPECT_EQ(dataSources->commandsRun, 1);
}

}  // namespace
