/*
 * Checks how the actions window names the destination of a Branch in its tip and context menu, and
 * how it jumps there. The tree is built by hand in SetUp, and a test then writes a destination
 * straight into the Branch's specification without opening an editor. The selected node decides
 * what the window offers, so tests select a node before they ask for the menu, the command state
 * or the jump.
 */
#include "ActionTestSupport.h"

#include "actions/resources/ActionIds.h"
#include "model/specs/ReturnBranchSpecifications.h"

#include <algorithm>

namespace {

// A file at /apps/shop.vaf with the actions Start, a Branch "Jump" and, inside a group, "Target".
class BranchTargetTest : public ActionsWindowFixture {
  protected:
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        // This path is what makes a stored "/apps/shop.vaf" count as the open file itself, the
        // same as an empty path.
        document.SetPathName("/apps/shop.vaf", false);
        window.LoadTree("shop.vaf");
        CActionTreeCtrl& tree = window.Tree();
        Add(8, "Start", tree.RootNode());
        jump = Add(21, "Jump", tree.RootNode());
        QTreeWidgetItem* group = Add(14, "Group", tree.RootNode());
        target = Add(8, "Target", group);
        tree.RootNode()->setExpanded(true);
        // The group starts collapsed, so that a jump to Target can be seen to open it.
        group->setExpanded(false);
    }
    // The item is released from its owning pointer into the window's list, and the node made for
    // it is returned so that tests can select it.
    QTreeWidgetItem* Add(int32_t type, const char* name, QTreeWidgetItem* parent) {
        CActionItem* item = window.Tree().NewActionItem(type, name).release();
        window.GetActionItemList().append(item);
        return window.Tree().InsertActionItem(item, parent);
    }
    // A failed ASSERT leaves this helper only; the calling test goes on with the destination it
    // had.
    void SetDestination(const char* file, const char* action) {
        auto* branch = dynamic_cast<TBranchSpecification*>(CActionTreeCtrl::ItemOf(jump)->GetSpecification());
        ASSERT_NE(branch, nullptr);
        branch->DestinationPath() = CText(file);
        branch->DestinationAction() = CText(action);
    }

    QTreeWidgetItem* jump = nullptr;
    QTreeWidgetItem* target = nullptr;
};

// The file is named only when it is not the open one, and without an action there is no tip at
// all. Each line break character becomes a space, so "\r\n" gives two. A name of 90 characters is
// cut to 77 plus three dots, 80 in total.
TEST_F(BranchTargetTest, TipNamesTheDestination) {
    const QString longName(90, 'x');
    const struct {
        const char* file;
        QString action;
        QString tip;
    } cases[] = {
        {"", "Target", "Target"},
        {"/apps/shop.vaf", "Target", "Target"},
        {"/apps/other.vaf", "Next", "/apps/other.vaf:Next"},
        {"/apps/other.vaf", "", ""},
        {"", "two\r\nlines", "two  lines"},
        {"", longName, QString(77, 'x') + "..."},
    };
    for (const auto& c : cases) {
        SetDestination(c.file, c.action.toUtf8().constData());
        EXPECT_EQ(window.Tree().BranchTipText(jump), c.tip) << c.file << " " << c.action.toStdString();
    }
    EXPECT_EQ(window.Tree().BranchTipText(target), "");
}

TEST_F(BranchTargetTest, GoToDestinationSelectsTheActionInThisFile) {
    SetDestination("/apps/shop.vaf", "Target");
    window.Tree().SelectOnly(jump);
    ASSERT_TRUE(window.CanGoToDestination());
    window.GoToDestination();
    EXPECT_EQ(window.Tree().selectedItems(), QList<QTreeWidgetItem*>{target});
    // Selecting a node inside a closed group has to open the group as well, or the user would not
    // see where the jump went.
    EXPECT_TRUE(target->parent()->isExpanded());
}

TEST_F(BranchTargetTest, MissingDestinationLeavesTheSelection) {
    window.Tree().SelectOnly(jump);
    // Without an action name there is nowhere to go and the command is refused. A name that
    // matches no action, such as "Gone", is found out by the jump itself, which then leaves Jump
    // selected.
    SetDestination("", "");
    EXPECT_FALSE(window.CanGoToDestination());
    SetDestination("", "Gone");
    window.GoToDestination();
    EXPECT_EQ(window.Tree().selectedItems(), QList<QTreeWidgetItem*>{jump});
    window.Tree().SelectOnly(target);
    EXPECT_FALSE(window.CanGoToDestination());  // not a Branch action
}

TEST_F(BranchTargetTest, ContextMenuOffersTheDestinationOfABranch) {
    using namespace ActionIds;
    SetDestination("/apps/other.vaf", "Next");
    window.Tree().SelectOnly(jump);
    const std::vector<MenuItem> items = window.ContextMenuItems();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].command, ID_OPEN_ACTION);
    EXPECT_TRUE(items[1].IsSeparator());
    EXPECT_EQ(items[2], (MenuItem{ID_GO_TO_DESTINATION, "Go To Destination (/apps/other.vaf:Next)", {}}));
    EXPECT_TRUE(UpdateCommand(&window, ID_GO_TO_DESTINATION).Enabled());
    EXPECT_TRUE(UpdateCommand(&window, ID_OPEN_ACTION).Enabled());

    SetDestination("", "");
    // With no destination the entry stays in its place but is disabled, and its text ends after
    // the space with no brackets.
    EXPECT_EQ(window.ContextMenuItems()[2].text, "Go To Destination ");
    EXPECT_FALSE(UpdateCommand(&window, ID_GO_TO_DESTINATION).Enabled());

    window.Tree().SelectOnly(target);
    const std::vector<MenuItem> plain = window.ContextMenuItems();
    // Two fewer than for the Branch: the destination entry and the separator in front of it are
    // both left out.
    EXPECT_EQ(plain.size(), items.size() - 2);
    EXPECT_TRUE(std::none_of(plain.begin(), plain.end(),
                             [](const MenuItem& item) { return item.command == ID_GO_TO_DESTINATION; }));
    EXPECT_TRUE(UpdateCommand(&window, ID_GROUP_ACTIONS).Enabled());
    window.Tree().SelectOnly(target->parent());
    EXPECT_FALSE(UpdateCommand(&window, ID_OPEN_ACTION).Enabled());  // a Group opens nothing
    window.Tree().SelectOnly(window.Tree().RootNode());
    EXPECT_FALSE(UpdateCommand(&window, ID_GROUP_ACTIONS).Enabled());  // the file itself is not grouped
}

}  // namespace
