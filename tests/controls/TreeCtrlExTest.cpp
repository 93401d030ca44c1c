/*
 * Feeds a multiple-selection tree mouse presses, key presses and timer ticks, mostly by calling
 * its handlers directly, and checks the selection, caret, anchor and the notifications sent to the
 * parent. The fixture builds and expands a small tree inside a parent that records the WM_NOTIFY
 * messages. A test clicks by item name, which is turned into a point on the label, and then reads
 * the selection back by walking the selected items. The tests do not run the event loop after the
 * set-up, so a label edit timer fires when a test says so.
 */
#include "controls/TreeCtrlEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Records the tree notifications it receives.
class NotifiedParent : public QWidget, public IMessageHandler {
  public:
    std::vector<NMTREEVIEW> notices;

    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT&) override {
        if (message != WM_NOTIFY) return false;
        // Stores a copy, because the tests read it after the handler has returned.
        notices.push_back(*reinterpret_cast<const NMTREEVIEW*>(lParam));
        return true;
    }
};

// Root with children A, B, C (B has child B1), all expanded: rows Root, A, B, B1, C.
class TreeCtrlExTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.CreateEx(QRect(0, 0, 300, 200), &parent, 1234);
        auto* root = new QTreeWidgetItem(&tree, QStringList{"Root"});
        for (const char* name : {"A", "B", "C"}) new QTreeWidgetItem(root, QStringList{name});
        new QTreeWidgetItem(root->child(1), QStringList{"B1"});
        // Items need the editable flag for a label edit to open, and their data repeats the text
        // so that a notification's param can be checked by name.
        for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
            (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
            (*it)->setData(0, Qt::UserRole, (*it)->text(0));
        }
        tree.expandAll();
        parent.resize(300, 200);
        parent.show();
        QApplication::processEvents();
    }
    QTreeWidgetItem* Item(const QString& name) {
        return tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    QPoint Label(const QString& name) { return tree.visualItemRect(Item(name)).topLeft() + QPoint(3, 4); }
    // Press and release together, since a plain press on a selected label settles the selection
    // only on release.
    void Click(const QString& name, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        tree.OnLButtonDown(keys, Label(name));
        tree.OnLButtonUp(keys);
    }
    bool EditingLabel() {
        auto* editor = tree.findChild<QLineEdit*>();
        return editor != nullptr && editor->isVisible();
    }
    QStringList Selected() {
        QStringList names;
        for (auto* item = tree.GetFirstSelectedItem(); item != nullptr;
             item = tree.GetNextSelectedItem(item)) {
            names << item->text(0);
        }
        return names;
    }

    // Declared before the tree and so destroyed after it. A Qt parent deletes the children it
    // still has, which must not happen to a member.
    NotifiedParent parent;
    CTreeCtrlEx tree;
};

TEST_F(TreeCtrlExTest, CtrlClicksToggleItemsIntoAndOutOfTheSelection) {
    Click("A");
    Click("C", Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"A", "C"}));
    EXPECT_EQ(tree.currentItem(), Item("C"));
    Click("A", Qt::ControlModifier);
    EXPECT_EQ(Selected(), QStringList{"C"});
    EXPECT_EQ(tree.AnchorItem(), Item("A"));

    ASSERT_EQ(parent.notices.size(), 3u);
    const NMTREEVIEW& last = parent.notices.back();
    EXPECT_EQ(last.code, TVN_SELCHANGED);
    EXPECT_EQ(last.idFrom, 1234);
    EXPECT_EQ(last.action, TVC_BYMOUSE);
    EXPECT_EQ(last.itemOld.item, Item("C"));
    EXPECT_EQ(last.itemNew.item, Item("A"));
    EXPECT_EQ(last.itemNew.mask, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
    EXPECT_EQ(last.itemNew.param.toString(), "A");
    EXPECT_EQ(last.itemNew.state & TVIS_SELECTED, 0u);
}

// The anchor stays at C across Shift clicks, so the second range is rebuilt from C to B and A
// drops out.
TEST_F(TreeCtrlExTest, ShiftClickSelectsTheVisibleRangeFromTheAnchor) {
    Click("C");
    Click("A", Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"A", "B", "B1", "C"}));
    EXPECT_EQ(tree.currentItem(), Item("A"));
    EXPECT_EQ(tree.AnchorItem(), Item("C"));

    Click("B", Qt::ShiftModifier);  // the range shrinks to the anchor's side
    EXPECT_EQ(Selected(), (QStringList{"B", "B1", "C"}));

    QTreeWidgetItem hidden(QStringList{"not in the tree"});
    EXPECT_EQ(tree.SelectRange(&hidden, &hidden), 0);
    EXPECT_EQ(Selected(), (QStringList{"B", "B1", "C"}));
}

TEST_F(TreeCtrlExTest, CollapsingDeselectsHiddenItemsAndCountsSkipThem) {
    Click("B1");
    Click("C", Qt::ControlModifier);
    Item("B")->setExpanded(false);
    EXPECT_FALSE(Item("B1")->isSelected());
    EXPECT_EQ(tree.GetSelectedCount(), 1);

    Item("B1")->setSelected(true);  // selected while hidden: not counted
    EXPECT_EQ(tree.GetSelectedCount(), 1);
    // Besides the selection this drops the caret, as the null current item shows.
    tree.ClearSelection(0);
    EXPECT_EQ(tree.GetSelectedCount(), 0);
    EXPECT_EQ(tree.currentItem(), nullptr);
}

// A plain press on one of several selected labels does not change the selection yet. Movement past
// the drag distance turns it into a drag and keeps A and C; a release without movement leaves just
// A.
TEST_F(TreeCtrlExTest, PressOnASelectedLabelDragsOrSelectsOnRelease) {
    Click("A");
    Click("C", Qt::ControlModifier);
    parent.notices.clear();

    tree.OnLButtonDown(Qt::NoModifier, Label("A"));
    EXPECT_FALSE(tree.OnMouseMove(Label("A") + QPoint(1, 0)));  // within the drag distance
    EXPECT_TRUE(tree.OnMouseMove(Label("A") + QPoint(0, QApplication::startDragDistance() + 5)));
    tree.OnLButtonUp(Qt::NoModifier);
    EXPECT_EQ(Selected(), (QStringList{"A", "C"}));
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].code, TVN_BEGINDRAG);
    EXPECT_EQ(parent.notices[0].itemNew.item, Item("A"));

    Click("A");
    EXPECT_EQ(Selected(), QStringList{"A"});
}

TEST_F(TreeCtrlExTest, ASlowSecondClickOnTheCaretEditsItsLabel) {
    Click("A");
    EXPECT_EQ(tree.ClickTimer(), 0);
    // The first click made A the caret, so this one starts the timer instead; the test fires it by
    // hand rather than waiting.
    Click("A");
    ASSERT_NE(tree.ClickTimer(), 0);
    tree.OnTimer(tree.ClickTimer());
    EXPECT_EQ(tree.ClickTimer(), 0);
    EXPECT_TRUE(EditingLabel());
}

// Deleting B also removes B1, and the caret falls to A. The pending edit must not reach the freed
// item, and the range from A to C then holds just those two.
TEST_F(TreeCtrlExTest, DeletingTheItemWaitingForItsLabelEditForgetsIt) {
    Click("B");
    Click("B");
    delete Item("B");  // with its child
    tree.OnTimer(tree.ClickTimer());
    EXPECT_FALSE(EditingLabel());
    ASSERT_EQ(tree.currentItem(), Item("A"));
    Click("C", Qt::ShiftModifier);  // the anchor went with the item: the caret anchors the range
    EXPECT_EQ(Selected(), (QStringList{"A", "C"}));
}

TEST_F(TreeCtrlExTest, ADoubleClickCancelsTheLabelEdit) {
    Click("A");
    tree.OnLButtonDown(Qt::NoModifier, Label("A"));
    // Read before the double click, so that a tick already on its way can be played back after the
    // cancel.
    const int timer = tree.ClickTimer();
    tree.OnLButtonDblClk();
    tree.OnTimer(timer);
    EXPECT_EQ(tree.ClickTimer(), 0);
    EXPECT_FALSE(EditingLabel());
}

TEST_F(TreeCtrlExTest, RightPressSelectsAnUnselectedItemAloneAndKeepsASelectedOne) {
    Click("A");
    Click("C", Qt::ControlModifier);
    tree.OnRButtonDown(Label("C"));
    EXPECT_EQ(Selected(), (QStringList{"A", "C"}));

    parent.notices.clear();
    tree.OnRButtonDown(Label("B"));
    EXPECT_EQ(Selected(), QStringList{"B"});
    EXPECT_EQ(tree.currentItem(), Item("B"));
    ASSERT_EQ(parent.notices.size(), 1u);
    EXPECT_EQ(parent.notices[0].code, TVN_SELCHANGED);
    EXPECT_EQ(parent.notices[0].itemNew.item, Item("B"));
}

// Each Shift arrow moves the caret by one visible row while the anchor stays at A, so moving up
// from B1 drops B1.
TEST_F(TreeCtrlExTest, ShiftArrowsGrowAndShrinkTheSelection) {
    Click("A");
    EXPECT_TRUE(tree.OnKeyDown(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_TRUE(tree.OnKeyDown(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_EQ(Selected(), (QStringList{"A", "B", "B1"}));
    EXPECT_TRUE(tree.OnKeyDown(Qt::Key_Up, Qt::ShiftModifier));
    EXPECT_EQ(Selected(), (QStringList{"A", "B"}));
    EXPECT_EQ(tree.currentItem(), Item("B"));

    Click("Root");
    EXPECT_TRUE(tree.OnKeyDown(Qt::Key_Up, Qt::ShiftModifier));  // nothing above the first item
    EXPECT_EQ(Selected(), QStringList{"Root"});

    Click("C", Qt::ControlModifier);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // NoUpdate moves the caret to A while Root and C remain selected, so the key press has an old
    // selection to clear.
    tree.setCurrentItem(Item("A"), 0, QItemSelectionModel::NoUpdate);
    QApplication::sendEvent(&tree, &down);  // without Shift: only the new caret stays selected
    EXPECT_EQ(Selected(), QStringList{"B"});
}

}  // namespace
