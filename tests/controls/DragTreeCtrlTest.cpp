/*
 * Checks selection, keyboard steps and drag handling of a tree control on a small expanded tree
 * whose visible items are addressed by row number. Mouse handlers are called directly with points
 * on or beside the labels. A press picks a drag candidate, OnBeginDrag turns it into a drag, and
 * the release decides between a move, a copy or nothing. RecordingTree overrides the two drop
 * hooks to count which of them the base class calls.
 */
#include "controls/DragTreeCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// Records the drops the base hands to a subclass.
class RecordingTree : public CDragTreeCtrl {
  public:
    int moveDrops = 0;
    int copyDrops = 0;
    QPoint lastCopyPoint;

  protected:
    void MoveDrop(const QPoint&) override { ++moveDrops; }
    void CopyDrop(const QPoint& screenPoint) override {
        ++copyDrops;
        lastCopyPoint = screenPoint;
    }
};

// Root with children A, B, C (B has child B1), all expanded: rows Root, A, B, B1, C.
class DragTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree.resize(300, 200);
        auto* root = new QTreeWidgetItem(&tree, QStringList{"Root"});
        for (const char* name : {"A", "B", "C"}) new QTreeWidgetItem(root, QStringList{name});
        // B1 hangs under B, so it takes row 3 and pushes C to row 4.
        new QTreeWidgetItem(root->child(1), QStringList{"B1"});
        // Expansion applies to items that exist, so this comes after the whole tree is built.
        tree.expandAll();
        tree.show();
        QApplication::processEvents();
    }
    QTreeWidgetItem* Row(int row) { return tree.ItemAtRow(row); }
    // A few pixels inside the upper left corner of the cell, in viewport coordinates, so that a
    // press there hits the label itself.
    QPoint LabelPoint(int row) { return tree.CellRect(Row(row)).topLeft() + QPoint(3, 4); }
    QStringList Selected() {
        QStringList names;
        for (QTreeWidgetItem* item : tree.SelectedItemsInOrder()) names << item->text(0);
        return names;
    }

    RecordingTree tree;
};

TEST_F(DragTreeTest, RowsFollowTheVisibleItems) {
    EXPECT_EQ(tree.RowCount(), 5);
    EXPECT_EQ(Row(3)->text(0), "B1");
    // Row numbers count visible items: with B collapsed, B1 loses its row and C moves up from 4 to
    // 3.
    Row(2)->setExpanded(false);
    EXPECT_EQ(tree.RowCount(), 4);
    EXPECT_EQ(Row(3)->text(0), "C");
    EXPECT_EQ(tree.ItemAtRow(9), nullptr);
}

TEST_F(DragTreeTest, KeyboardStepsMoveTheCaretAndExtendFromTheAnchor) {
    tree.SelectOnly(Row(1));
    // The anchor stays at row 1 while the caret goes from 1 to 2 and then 3; the selection is
    // whatever lies between the two.
    tree.SelectNextRow(tree.CaretRow(), true, false);
    tree.SelectNextRow(tree.CaretRow(), true, false);
    EXPECT_EQ(Selected(), (QStringList{"A", "B", "B1"}));
    EXPECT_EQ(tree.CaretRow(), 3);
    EXPECT_EQ(tree.AnchorRow(), 1);

    tree.SelectPreviousRow(tree.CaretRow(), true, false);  // back towards the anchor shrinks the range
    EXPECT_EQ(Selected(), (QStringList{"A", "B"}));

    tree.SelectNextRow(tree.CaretRow(), false, true);  // without Shift: one row, which becomes the anchor
    EXPECT_EQ(Selected(), QStringList{"B1"});
    EXPECT_EQ(tree.AnchorRow(), 3);
}

TEST_F(DragTreeTest, KeyboardStepsStopAtTheEnds) {
    // Row 0 has nothing above it and row 4 nothing below, so a step must leave both caret and
    // selection where they are.
    const struct {
        int row;
        bool down;
    } cases[] = {{0, false}, {4, true}};
    for (const auto& c : cases) {
        tree.SelectOnly(Row(c.row));
        if (c.down) {
            tree.SelectNextRow(c.row, true, false);
        } else {
            tree.SelectPreviousRow(c.row, true, false);
        }
        EXPECT_EQ(Selected(), QStringList{Row(c.row)->text(0)}) << c.row;
        EXPECT_EQ(tree.CaretRow(), c.row);
    }
}

TEST_F(DragTreeTest, PressOnASelectedItemKeepsTheSelectionForADrag) {
    tree.SelectOnly(Row(1));
    // Selected through the item itself, so the press below meets a selection of two rows and must
    // not reduce it yet.
    Row(2)->setSelected(true);
    tree.OnLButtonDown(Qt::NoModifier, LabelPoint(2));
    EXPECT_EQ(Selected(), (QStringList{"A", "B"}));
    EXPECT_EQ(tree.DragCandidate(), Row(2));
    EXPECT_FALSE(tree.PressChangedSelection());

    tree.OnLButtonUp(Qt::NoModifier, LabelPoint(2));  // released without moving: a click
    EXPECT_EQ(Selected(), QStringList{"B"});
    EXPECT_EQ(tree.DragCandidate(), nullptr);
}

TEST_F(DragTreeTest, ShiftOrAPressBesideTheLabelStartsNoDrag) {
    tree.OnLButtonDown(Qt::ShiftModifier, LabelPoint(1));
    EXPECT_EQ(tree.DragCandidate(), nullptr);
    tree.OnLButtonUp(Qt::ShiftModifier, LabelPoint(1));

    // Level with A's label but two pixels from the right edge of the viewport, so beside the text.
    tree.OnLButtonDown(Qt::NoModifier, QPoint(tree.viewport()->width() - 2, LabelPoint(1).y()));
    EXPECT_EQ(tree.DragCandidate(), nullptr);
    EXPECT_FALSE(tree.OnBeginDrag());
}

TEST_F(DragTreeTest, DropsGoToTheSubclassByWhereAndHowTheyEnd) {
    const QPoint outside(-50, -50);
    // A release on another item moves if moves are allowed and otherwise does nothing. Ctrl copies
    // even inside the tree, and a release outside copies without Ctrl. Going back to the dragged
    // item does neither.
    const struct {
        const char* name;
        int releaseRow;  // -1: outside the tree
        Qt::KeyboardModifiers keys;
        int32_t moveAllowed;
        int moves;
        int copies;
    } cases[] = {
        {"on another item", 3, Qt::NoModifier, 1, 1, 0}, {"move refused", 3, Qt::NoModifier, 0, 0, 0},
        {"with Ctrl", 3, Qt::ControlModifier, 1, 0, 1},  {"outside", -1, Qt::NoModifier, 1, 0, 1},
        {"back on itself", 1, Qt::NoModifier, 1, 0, 0},
    };
    for (const auto& c : cases) {
        // One tree serves all cases, so the counters start again at zero for each of them.
        tree.moveDrops = tree.copyDrops = 0;
        tree.moveDropAllowed = c.moveAllowed;
        tree.SelectOnly(Row(1));
        tree.OnLButtonDown(Qt::NoModifier, LabelPoint(1));
        ASSERT_TRUE(tree.OnBeginDrag()) << c.name;
        EXPECT_TRUE(tree.IsDragging());
        const QPoint release = c.releaseRow < 0 ? outside : LabelPoint(c.releaseRow);
        tree.OnLButtonUp(c.keys, release);
        EXPECT_FALSE(tree.IsDragging());
        EXPECT_EQ(tree.moveDrops, c.moves) << c.name;
        EXPECT_EQ(tree.copyDrops, c.copies) << c.name;
        if (c.copies != 0) {
            // The release is given in viewport coordinates, the hook receives screen coordinates;
            // this holds for the negative point outside as well.
            EXPECT_EQ(tree.lastCopyPoint, tree.viewport()->mapToGlobal(release)) << c.name;
        }
    }
}

TEST_F(DragTreeTest, ReleaseOnNoItemClearsTheSelection) {
    tree.SelectOnly(Row(1));
    // Near the lower edge of the viewport, under the last of the five rows.
    const QPoint below(10, tree.viewport()->height() - 2);
    tree.OnLButtonDown(Qt::NoModifier, below);
    tree.OnLButtonUp(Qt::NoModifier, below);
    EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(DragTreeTest, ExpandSubtreeLeavesTheNodeItself) {
    QTreeWidgetItem* root = Row(0);
    // Collapsing spares the node it is called on: Root stays open while B below it closes.
    tree.ExpandSubtree(root, false);
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(root->child(1)->isExpanded());
    tree.ExpandSubtree(root, true);
    EXPECT_TRUE(root->child(1)->isExpanded());
}

TEST_F(DragTreeTest, SelectOnlyAlsoClearsNodesHiddenUnderACollapsedParent) {
    tree.SelectOnly(Row(3));  // B1
    // B1 stays selected but no longer has a row, so clearing by a walk over the visible rows would
    // miss it. The count of one from Qt's own selection below shows that it was cleared.
    Row(2)->setExpanded(false);
    tree.SelectOnly(Row(1));
    EXPECT_EQ(tree.selectedItems().size(), 1);
    EXPECT_EQ(Selected(), QStringList{"A"});
}

}  // namespace
