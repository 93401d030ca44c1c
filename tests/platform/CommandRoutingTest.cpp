/*
 * Exercises command routing from a chain of targets up to menus, shortcuts and the idle loop.
 * RunCommand and UpdateCommand start at a root target, and OnCmdMsg passes an id along until a
 * target handles it; a shared log records who ran. CommandActions sits on top: it keeps one
 * QAction per command id, sends triggers through the root set by SetRoot, and refreshes enabled
 * states from it on UpdateAll or when a menu is about to show. The last test runs idle steps in a
 * real event loop.
 */
#include "platform/Application.h"
#include "platform/CommandActions.h"
#include "platform/CommandTarget.h"
#include "platform/QtTestEnvironment.h"

#include "EventWaits.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QMenu>
#include <QTimer>
#include <string>
#include <vector>

namespace {

// A link of a routing chain: its own handlers first, then the next target.
class ChainTarget : public CommandTarget {
  public:
    ChainTarget(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void SetNext(CommandTarget* next) { next_ = next; }
    // The handler captures this, so a target must stay at its address once it has handlers.
    void Handle(CommandId id) {
        OnCommand(id, [this] { log_->push_back(name_); });
    }
    // A check of 0 leaves the mark untouched rather than clearing it. The lambda copies its
    // arguments because it runs after this call has returned.
    void HandleUpdate(CommandId id, bool enable, int check = 0) {
        OnUpdate(id, [=](CommandUI& ui) {
            ui.Enable(enable);
            if (check) ui.SetCheck(check);
        });
    }
    // Does not call Enable, so the enabled state depends on whether a command handler exists.
    void HandleUpdateTextOnly(CommandId id, const QString& text) {
        OnUpdate(id, [=](CommandUI& ui) { ui.SetText(text); });
    }
    // Own handlers win; the next target is asked only when they return false, and the end of the
    // chain, where next_ is null, answers false.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override {
        return DispatchOwnCommand(id, pass, ui) || (next_ && next_->OnCmdMsg(id, pass, ui));
    }

  private:
    std::string name_;
    std::vector<std::string>* log_;
    CommandTarget* next_ = nullptr;
};

struct Routing {
    std::vector<std::string> log;
    // log comes first so that it outlives the targets, which hold its address.
    ChainTarget view{"view", &log}, document{"document", &log}, frame{"frame", &log}, app{"app", &log};
    Routing() {
        view.SetNext(&document);
        document.SetNext(&frame);
        frame.SetNext(&app);
    }
};

TEST(CommandRouting, FirstTargetWithAHandlerRunsIt) {
    Routing routing;
    routing.app.Handle(100);
    routing.frame.Handle(100);
    routing.document.Handle(200);
    routing.app.Handle(300);
    // Id 100 has handlers in frame and app; the route view, document, frame, app reaches frame
    // first, so app does not run. Id 400 has none and falls off the end.
    EXPECT_TRUE(RunCommand(&routing.view, 100));
    EXPECT_TRUE(RunCommand(&routing.view, 200));
    EXPECT_TRUE(RunCommand(&routing.view, 300));
    EXPECT_FALSE(RunCommand(&routing.view, 400));
    EXPECT_EQ(routing.log, (std::vector<std::string>{"frame", "document", "app"}));
}

TEST(CommandRouting, UpdateStates) {
    Routing routing;
    routing.app.Handle(1);                // handled, no update handler: enabled
    routing.view.HandleUpdate(2, false);  // update handler disables, though a handler exists
    routing.app.Handle(2);
    routing.frame.HandleUpdate(3, true, 1);               // enabled and checked without a command handler
    routing.document.HandleUpdateTextOnly(5, "Renamed");  // sets only the text: enabling follows the handler
    routing.app.Handle(5);
    struct Case {
        CommandId id;
        bool enabled;
        int check;
    } cases[] = {{1, true, 0}, {2, false, 0}, {3, true, 1}, {4, false, 0}, {5, true, 0}};
    // Id 4 has neither kind of handler and ends up disabled.
    for (const Case& c : cases) {
        CommandUI ui = UpdateCommand(&routing.view, c.id);
        EXPECT_EQ(ui.Enabled(), c.enabled) << c.id;
        EXPECT_EQ(ui.Check(), c.check) << c.id;
    }
    EXPECT_EQ(UpdateCommand(&routing.view, 5).Text(), "Renamed");
    EXPECT_FALSE(UpdateCommand(nullptr, 1).Enabled());
}

class RangeTarget : public CommandTarget {
  public:
    RangeTarget() {
        OnCommandRange(10, 20, [this](CommandId id) { last = id; });
        // Works like a radio group: after 15 has run, 15 is checked and 16 is not.
        OnUpdateRange(10, 20, [this](CommandUI& ui) { ui.SetCheck(ui.Id() == last ? 1 : 0); });
    }
    CommandId last = 0;
};

TEST(CommandRouting, RangesCoverTheirIdsOnly) {
    RangeTarget target;
    EXPECT_TRUE(RunCommand(&target, 15));
    EXPECT_EQ(target.last, 15u);
    EXPECT_EQ(UpdateCommand(&target, 15).Check(), 1);
    EXPECT_EQ(UpdateCommand(&target, 16).Check(), 0);
    EXPECT_FALSE(RunCommand(&target, 21));
    EXPECT_FALSE(RunCommand(&target, 9));
}

TEST(CommandActions, OneActionPerCommandRoutedAndUpdated) {
    static const StringResource strings[] = {{61001, "Does the thing.\nThing"}};
    // The fields are depth, id and text. The depth 0 entry is the popup, depth 1 entries are its
    // items, and the one with null text becomes a separator.
    static const MenuEntry menu[] = {
        {0, 0, "&Edit"}, {1, 61001, "&Thing\tCtrl+T"}, {1, 0, nullptr}, {1, 61002, "&Other"}};
    Resources::Instance().AddStrings(strings);
    Resources::Instance().AddMenu(61000, menu);

    Routing routing;
    routing.app.Handle(61001);
    CommandActions actions;
    actions.SetRoot(&routing.view);
    QMenu popup;
    actions.FillMenu(&popup, Resources::Instance().Menu(61000)->front().children);
    QAction* thing = actions.Action(61001);
    EXPECT_EQ(thing, popup.actions().at(0)) << "menus share the command's action";
    // The text stops at the tab, and the string resource splits at its newline: status tip before
    // it, tool tip after.
    EXPECT_EQ(thing->text(), "&Thing");
    EXPECT_EQ(thing->statusTip(), "Does the thing.");
    EXPECT_EQ(thing->toolTip(), "Thing");
    EXPECT_TRUE(popup.actions().at(1)->isSeparator());

    actions.UpdateAll();
    EXPECT_TRUE(thing->isEnabled());
    EXPECT_FALSE(actions.Action(61002)->isEnabled()) << "nothing handles it";

    // Added after UpdateAll, so the action stays disabled until the next refresh.
    routing.app.Handle(61002);
    emit popup.aboutToShow();  // a menu refreshes its items before it opens
    EXPECT_TRUE(actions.Action(61002)->isEnabled()) << "refreshed when the menu opened";
    thing->trigger();
    EXPECT_EQ(routing.log, std::vector<std::string>{"app"});
}

// A bar's menus are filled when first opened; the accelerators work before any menu has been opened.
TEST(CommandActions, BarMenusGetTheirItemsWhenFirstOpenedAndShortcutsWorkBefore) {
    // Id 0 with text and a deeper entry after it makes a submenu, so Tools gets three items and
    // Other lies under More.
    static const MenuEntry menu[] = {{0, 0, "&Tools"}, {1, 61011, "&Thing\tCtrl+T"}, {1, 0, nullptr},
                                     {1, 0, "&More"},  {2, 61012, "&Other"}};
    static const AcceleratorEntry keys[] = {{61011, "Ctrl+T"}};
    Resources::Instance().AddMenu(61010, menu);
    Resources::Instance().AddAccelerators(61010, keys);

    Routing routing;
    routing.app.Handle(61011);
    CommandActions actions;
    actions.SetRoot(&routing.view);
    QMainWindow window;
    actions.FillMenuBar(window.menuBar(), 61010);
    actions.ApplyAccelerators(61010, &window);
    QMenu* tools = window.menuBar()->actions().at(0)->menu();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().isEmpty()) << "filled before it was opened";

    window.show();
    // Qt matches a window's shortcuts while that window is active, so the key press has to wait
    // for activation.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(routing.log, std::vector<std::string>{"app"}) << "the shortcut before any menu opened";

    // Opened from the bar as a click opens it: it shows at the size of the items made as it opened.
    window.menuBar()->setActiveAction(window.menuBar()->actions().at(0));
    ASSERT_TRUE(ProcessEventsUntil([tools] { return tools->isVisible(); }));
    EXPECT_EQ(tools->size(), tools->sizeHint());
    tools->hide();
    const QList<QAction*> items = tools->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0), actions.Action(61011));
    EXPECT_TRUE(items.at(1)->isSeparator());
    ASSERT_NE(items.at(2)->menu(), nullptr);
    QMenu* more = items.at(2)->menu();
    ASSERT_EQ(more->actions().size(), 1);
    emit more->aboutToShow();
    EXPECT_FALSE(more->actions().at(0)->isEnabled()) << "nothing handles it";
    // A second opening must not add the items again, which would give six.
    emit tools->aboutToShow();
    EXPECT_EQ(tools->actions().size(), 3) << "filled once";
}

}  // namespace

namespace {

// OnIdle returns true for counts 0 and 1 to ask for another step and false for 2, the third step,
// which also quits the loop.
class CountingApplication : public Application {
  public:
    bool OnIdle(int count) override {
        counts.push_back(count);
        if (counts.size() == 3) waiting.quit();
        return count < 2;  // asks for two more steps, then rests
    }
    std::vector<int> counts;
    QEventLoop waiting;  // runs until the third step
};

TEST(Application, IdleStepsRunWhenTheLoopWaits) {
    CountingApplication application;
    application.StartIdleProcessing();
    // Only a safety net: a missing idle step fails the test instead of hanging it.
    QTimer::singleShot(30000, &application.waiting, &QEventLoop::quit);
    application.waiting.exec();
    EXPECT_EQ(application.counts, (std::vector<int>{0, 1, 2}));
}

}  // namespace
