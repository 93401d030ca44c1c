/*
 * Drives the action tree of a window through its public calls and through synthetic Qt events, and
 * checks names, selection, expansion, tool tips and the specifications made from the tree. Each
 * test starts from the loaded "empty" tree and builds its own actions with Add, which puts an item
 * both in the window's item list and in the tree. Tests then read the result back from either
 * side, or from the specifications. The expanding tests share a further fixture with a small
 * nested tree and a current row.
 */
#include "ActionTestSupport.h"

#include "actions/ActionTypes.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace {

class ActionTreeTest : public ActionsWindowFixture {
  protected:
    // The base fixture has to run first, since it prepares the window that LoadTree is called on.
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        window.LoadTree("empty");
    }
    // A new action of the type, placed last under the parent (the root by default).
    CActionItem* Add(int32_t type, const QString& name, QTreeWidgetItem* parent = nullptr) {
        // The name is made unique on the way, so the item may not carry the one passed in: a
        // second "Search" becomes "Search1". After release() the window's item list holds the raw
        // pointer, and the reading test frees the items through that list.
        CActionItem* item = window.Tree().NewActionItem(type, name).release();
        window.GetActionItemList().append(item);
        window.Tree().InsertActionItem(item, parent != nullptr ? parent : window.Tree().RootNode());
        return item;
    }
};

TEST_F(ActionTreeTest, NewNamesAreUniqueWithoutRegardToCase) {
    Add(1, "Search");
    Add(1, "Search");
    Add(1, "Search12");
    // Trailing digits are dropped before counting starts again from 1: "Search12" is taken, its
    // stem is "Search", "Search1" is taken as well, so "Search2" results. The wanted spelling is
    // kept, hence "search2" in lower case. A space turns into an underscore even when the name is
    // free.
    const struct {
        const char* wanted;
        const char* made;
    } cases[] = {
        {"search", "search2"},
        {"Search12", "Search2"},
        {"Begin Transaction", "Begin_Transaction"},
    };
    for (const auto& c : cases) {
        QString name = c.wanted;
        // Only the string changes and nothing is reserved, which is why two cases in a row can
        // both end in 2.
        window.Tree().MakeUniqueName(name);
        EXPECT_EQ(name, c.made) << c.wanted;
    }
    EXPECT_EQ(window.GetActionItemList().at(1)->GetName(), "Search1");

    // At this length there is no room to append a digit, so the last letter gives way: "abcde"
    // ends as "abcd1" and the name still has 31 characters.
    Add(8, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde");  // 31 characters
    QString longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde";
    window.Tree().MakeUniqueName(longName);
    EXPECT_EQ(longName, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd1");
}

TEST_F(ActionTreeTest, CutOffLabelsAndCommentsShowTheirWholeTextInATip) {
    CActionTreeCtrl& tree = window.Tree();
    CActionItem* longName = Add(8, "A_rather_long_action_name");
    CActionItem* shortName = Add(8, "S");
    const QString comment = "A comment much wider than the comments column of the tree";
    TQuerySpecification* specification = shortName->GetSpecification();
    // The text goes straight into the specification, so the row has to be refreshed before the
    // tree is asked for its tip.
    specification->SetComment(CText(comment.toUtf8().constData()));
    tree.RefreshComment(shortName->GetTreeNode());
    window.resize(500, 300);
    // The positions used below come from the laid out view, so the window is given a size and
    // shown, and the rows are expanded, before any point is computed.
    window.show();
    tree.expandAll();
    tree.setColumnWidth(CActionTreeCtrl::kActionColumn, 90);

    const struct {
        CActionItem* item;
        int column;
        QString tip;
    } cases[] = {
        // The cells that show all of their text come first: no tip has been shown yet.
        {shortName, CActionTreeCtrl::kActionColumn, ""},
        {longName, CActionTreeCtrl::kCommentsColumn, ""},
        {longName, CActionTreeCtrl::kActionColumn, "A_rather_long_action_name"},
        {shortName, CActionTreeCtrl::kCommentsColumn, comment},
    };
    for (const auto& c : cases) {
        const QRect row = tree.visualItemRect(c.item->GetTreeNode());
        // Thirty pixels into the section stays inside the 90 pixel action column. Row and point
        // are in viewport coordinates, as the viewport is what receives the event.
        const QPoint point(tree.header()->sectionViewportPosition(c.column) + 30, row.center().y());
        ASSERT_EQ(tree.itemAt(point), c.item->GetTreeNode());
        QHelpEvent help(QEvent::ToolTip, point, tree.viewport()->mapToGlobal(point));
        QApplication::sendEvent(tree.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.tip) << c.column;
    }
    // The tip belongs to the application, not to the window, and would otherwise outlast this
    // test.
    QToolTip::hideText();
}

TEST_F(ActionTreeTest, IfElseIfElseCollectInDocumentOrder) {
    CActionItem* group = Add(14, "G");
    CActionItem* ifItem = Add(15, "If", group->GetTreeNode());
    Add(8, "Inner", ifItem->GetTreeNode());
    Add(16, "Elseif", group->GetTreeNode());
    Add(17, "Else", group->GetTreeNode());

    // In order: the root container, G with its one container, If with two, Inner alone, Elseif
    // with two, Else with one, which makes 12.
    EXPECT_EQ(window.Tree().CountSpecifications(), 1 + 2 + 3 + 1 + 3 + 2);
    // The clones belong to the caller, and each is deleted on its own once its names are read.
    const std::vector<TQuerySpecification*> clones = window.Tree().CollectSpecifications();
    QStringList order;
    // If, Elseif and Else are siblings in the tree but nest in the result: the first container of
    // If holds its children, the second holds the Elseif, whose own second container holds the
    // Else.
    for (TQuerySpecification* clone : clones) {
        order << NameOf(clone) + "<" + ParentNameOf(clone);
        delete clone;
    }
    // Containers are numbered in creation order: root 1, G 2, If 3 and 4, Elseif 5 and 6, Else 7.
    EXPECT_EQ(order, (QStringList{
                         "ContainerSpecif__1<",
                         "G<ContainerSpecif__1",
                         "ContainerSpecif__2<G",
                         "If<ContainerSpecif__2",
                         "ContainerSpecif__3<If",
                         "Inner<ContainerSpecif__3",
                         "ContainerSpecif__4<If",
                         "Elseif<ContainerSpecif__4",
                         "ContainerSpecif__5<Elseif",
                         "ContainerSpecif__6<Elseif",
                         "Else<ContainerSpecif__6",
                         "ContainerSpecif__7<Else",
                     }));
}

TEST_F(ActionTreeTest, RebuildingTheListFollowsTheTreeInPreOrder) {
    CActionItem* group = Add(14, "G");
    // "Last" is added before "Inner", so the list starts as G, Last, Inner and only a rebuild from
    // the tree can give the expected order.
    Add(8, "Last");
    CActionItem* inner = Add(8, "Inner", group->GetTreeNode());
    window.Tree().RebuildItemList();
    QStringList names;
    for (CActionItem* item : window.GetActionItemList()) names << item->GetName();
    EXPECT_EQ(names, (QStringList{"G", "Inner", "Last"}));
    EXPECT_EQ(inner->GetParentName(), "G");
    EXPECT_EQ(ParentNameOf(inner->GetSpecification()), "ContainerSpecif__2");
    // Index 2 is "Last" after the rebuild; its previous sibling is G, as Inner sits one level
    // deeper.
    EXPECT_EQ(window.GetActionItemList().at(2)->GetPreviousSiblingName(), "G");
}

// Reading a file places each action under its parent found by name: one comparison per action, however
// many actions the file has, where a search through the list took one per action before it.
TEST_F(ActionTreeTest, ReadingAFileFindsEachParentAtOnce) {
    // Two sizes show that the cost grows in step with the number of actions: each round adds a
    // leaf and a group, so 50 rounds allow 100 comparisons and 400 allow 800.
    for (const int groups : {50, 400}) {
        window.Tree().DeleteAllNodes();
        // qDeleteAll frees the items but leaves their pointers in the list, so the list must be
        // cleared before anything is added. The root is fetched only after the nodes are gone.
        qDeleteAll(window.GetActionItemList());
        window.GetActionItemList().clear();
        QTreeWidgetItem* parent = window.Tree().RootNode();
        for (int i = 0; i < groups; ++i) {
            // The leaf goes in before the parent is reset: Leaf10 lands in Group9, while Group10
            // starts again under the root.
            Add(8, QString("Leaf%1").arg(i), parent);
            // Nested ten deep, then from the top again.
            if (i % 10 == 0) parent = window.Tree().RootNode();
            parent = Add(14, QString("Group%1").arg(i), parent)->GetTreeNode();
        }
        const QStringList outline = TreeOutline();
        ASSERT_TRUE(window.WriteTreeToDocument());
        // The counter keeps running, so it is read after building and writing, and only the
        // difference counts for the reload.
        const int64_t before = window.Tree().NameIndex().Probes();
        window.ReloadTree();
        EXPECT_EQ(TreeOutline(), outline) << groups;
        EXPECT_LE(window.Tree().NameIndex().Probes() - before, 2 * groups) << groups;
    }
}

// A name is taken in every case, in any script: another spelling of it is found taken, while a look-up
// by the exact name finds only its own spelling.
TEST_F(ActionTreeTest, ANameIsTakenInEveryCase) {
    // Lower-casing both sides would not be enough for the sigma: the final form stays as it is,
    // while the capital becomes the ordinary small one. Only case folding brings them together.
    const struct {
        const char* added;
        const char* otherCase;
    } cases[] = {
        {"Group", "gROUP"},
        {"\u00c4rger", "\u00e4RGER"},
        {"\u03a3\u039f\u03a6\u039f\u03a3", "\u03c3\u03bf\u03c6\u03bf\u03c2"},  // a final sigma
        {"\u212aelvin", "kELVIN"},                                             // the Kelvin sign
        {"\U00010400x", "\U00010428X"},                                        // beyond 16 bits
    };
    for (const auto& c : cases) {
        const QString added = QString::fromUtf8(c.added);
        const QString otherCase = QString::fromUtf8(c.otherCase);
        CActionItem* item = Add(8, added);
        ASSERT_EQ(item->GetName(), added);
        EXPECT_TRUE(window.Tree().ItemExistsByName(otherCase, nullptr)) << c.otherCase;
        // The second argument is an item to leave out of the search, so an action does not clash
        // with its own name.
        EXPECT_FALSE(window.Tree().ItemExistsByName(otherCase, item)) << c.otherCase;
        EXPECT_FALSE(window.Tree().ItemExistsByName(otherCase + "2", nullptr)) << c.otherCase;
        EXPECT_EQ(window.Tree().FindNodeByName(added), item->GetTreeNode()) << c.added;
        EXPECT_EQ(window.Tree().FindNodeByName(otherCase), nullptr) << c.otherCase;
    }
}

TEST_F(ActionTreeTest, OnlyOneSelectedActionCanBeOpened) {
    CActionItem* results = Add(8, "R");
    CActionItem* group = Add(14, "G");
    window.Tree().SelectOnly(results->GetTreeNode());
    EXPECT_TRUE(window.Tree().CanOpenSelected());
    EXPECT_EQ(window.Tree().GetSelectedActionItem(), results);
    window.Tree().SelectOnly(group->GetTreeNode());
    EXPECT_FALSE(window.Tree().CanOpenSelected());
    // This adds to the selection instead of replacing it, so two actions are selected and there is
    // no single one to return.
    results->GetTreeNode()->setSelected(true);
    EXPECT_EQ(window.Tree().GetSelectedActionItem(), nullptr);
    window.Tree().SelectOnly(window.Tree().RootNode());
    EXPECT_FALSE(window.Tree().CanOpenSelected());
}

// Outer holds Inner, which holds Leaf; everything collapsed, Outer current.
class ExpandingTest : public ActionTreeTest {
  protected:
    void SetUp() override {
        ActionTreeTest::SetUp();
        outer = Add(14, "Outer")->GetTreeNode();
        inner = Add(14, "Inner", outer)->GetTreeNode();
        Add(8, "Leaf", inner);
        window.Tree().RootNode()->setExpanded(true);
        inner->setExpanded(false);
        outer->setExpanded(false);
        window.Tree().SelectOnly(outer);
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers keys) {
        // Sent directly to the tree, so the keyboard focus does not matter, and handled before
        // sendEvent returns.
        QKeyEvent press(QEvent::KeyPress, key, keys);
        QApplication::sendEvent(&window.Tree(), &press);
    }

    // Both nodes belong to the tree; the fixture only points at them.
    QTreeWidgetItem* outer = nullptr;
    QTreeWidgetItem* inner = nullptr;
};

TEST_F(ExpandingTest, CtrlCarriesTheWholeSubtree) {
    Press(Qt::Key_Plus, Qt::NoModifier);
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_FALSE(inner->isExpanded());
    // Closes Outer again, so that the next key has to open both levels itself.
    Press(Qt::Key_Minus, Qt::NoModifier);
    Press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_TRUE(outer->isExpanded());
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_TRUE(CActionTreeCtrl::ItemOf(inner)->IsExpanded());  // saved with the file
    Press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_FALSE(outer->isExpanded());
    EXPECT_FALSE(inner->isExpanded());
}

// Only actions with children keep an expanded state in the file.
TEST_F(ExpandingTest, ExpandingAllMarksNoActionWithoutChildren) {
    CActionItem* leaf = CActionTreeCtrl::ItemOf(inner->child(0));
    // Asterisk and Ctrl with Plus both reach the leaf while opening the subtree, so each is
    // checked for leaving its flag alone.
    Press(Qt::Key_Asterisk, Qt::NoModifier);
    EXPECT_TRUE(inner->isExpanded());
    EXPECT_TRUE(CActionTreeCtrl::ItemOf(inner)->IsExpanded());
    EXPECT_FALSE(leaf->IsExpanded());
    EXPECT_EQ(leaf->GetSpecification()->GetExpandedFlag(), 0);
    Press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_FALSE(leaf->IsExpanded());
}

TEST_F(ExpandingTest, DoubleClickOnTheLabelDoesNotExpand) {
    CActionTreeCtrl& tree = window.Tree();
    tree.resize(400, 300);
    tree.show();
    const QPoint label = tree.visualItemRect(outer).center();
    // Qt delivers a real double click as these four events. The button state is the one after the
    // event, so a release carries no button.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, label, tree.viewport()->mapToGlobal(label), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    }
    // Outer has a child, so QTreeView's default of expanding on a double click would open it here.
    EXPECT_FALSE(outer->isExpanded());
}

}  // namespace
