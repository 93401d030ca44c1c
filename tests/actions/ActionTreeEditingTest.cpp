/*
 * Drives a shown action tree through its editing operations: finding the drop place for a point,
 * moving, deleting, copying, pasting, dragging and undoing. A base fixture builds the same small
 * tree for each test, and four derived fixtures add what clipboard, mouse, command and drag tests
 * need. The tests turn nodes into viewport points, call the tree's handlers or send it window
 * messages, then compare the indented outline, the last undo operation and the modified flag. Held
 * keys, the clipboard and the message box responder outlive a single test, so the set-up and
 * tear-down reset what later tests depend on. Moves and undos can replace tree nodes, so node
 * pointers must be read again through their items afterwards.
 */
#include "ActionTestSupport.h"
#include "EventWaits.h"

#include "actions/ActionDragList.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "shell/MainFrame.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <functional>

namespace {

// A shown tree: A, B and the group G holding the group G1 and G2; everything expanded.
class TreeEditingTest : public ActionsWindowFixture {
  protected:
    // The window is sized and shown after the tree is filled and expanded, because the tests work
    // with row rectangles, which need a laid-out view in which G1 and G2 are visible.
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        window.LoadTree("file");
        a = Add(8, "A");
        b = Add(8, "B");
        g = Add(14, "G");
        g1 = Add(14, "G1", g);
        g2 = Add(8, "G2", g);
        Tree().RootNode()->setExpanded(true);
        g->setExpanded(true);
        window.resize(400, 400);
        window.show();
        // The application remembers the modifiers of the last key event beyond the end of a test.
        // Without this reset, a Ctrl held by an earlier test would make a delete here skip its
        // question.
        HoldKeys(Qt::NoModifier);
        // Message boxes are answered from the answer field and their texts are collected in
        // questions, so no test blocks on a dialog. The lambda captures this, which is why
        // TearDown has to put the previous responder back before the fixture is destroyed.
        previousResponder = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            questions << request.text;
            return answer;
        });
    }
    void TearDown() override {
        SetMessageBoxResponder(previousResponder);
        ActionsWindowFixture::TearDown();
    }

    CActionTreeCtrl& Tree() { return window.Tree(); }
    // The keys the application takes as held, as after a key event.
    void HoldKeys(Qt::KeyboardModifiers keys) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Shift, keys);
        QApplication::sendEvent(&Tree(), &event);
    }
    // Creates the item, puts it in the window's item list and then gives it a node under the
    // parent, or under the file when no parent is given. Calling it for A, B, G, G1, G2 in turn
    // therefore fixes the list order as well as the tree order.
    QTreeWidgetItem* Add(int32_t type, const QString& name, QTreeWidgetItem* parent = nullptr) {
        CActionItem* item = Tree().NewActionItem(type, name).release();
        window.GetActionItemList().append(item);
        return Tree().InsertActionItem(item, parent != nullptr ? parent : Tree().RootNode());
    }
    // Replaces the selection. The nodes must still be in the tree, so after a move or an undo they
    // have to be looked up again first.
    void Select(std::initializer_list<QTreeWidgetItem*> nodes) {
        Tree().ClearSelection();
        for (QTreeWidgetItem* node : nodes) node->setSelected(true);
    }
    // A point on the node's label, dy pixels below the top of its row (negative: above its bottom).
    QPoint OnRow(QTreeWidgetItem* node, int dy) {
        // In a row with top 40 and height 20, dy 2 gives y 42 and dy -3 gives y 57, while -1 is
        // the last pixel of the row. The x lies 4 pixels inside the label because the drop place
        // depends on the horizontal position too.
        const QRect row = Tree().visualItemRect(node);
        const int y = dy >= 0 ? row.top() + dy : row.top() + row.height() + dy;
        return {Tree().CellRect(node).left() + 4, y};
    }
    // Gives a point 4 pixels under the last visible row, where no item is hit and x alone decides
    // the level of the drop.
    QPoint BelowLastRow(int x) {
        const QRect last = Tree().visualItemRect(Tree().ItemAtRow(Tree().RowCount() - 1));
        return {x, last.top() + last.height() + 4};
    }
    // Writes a drop place as text so that cases can be compared and printed: the parent's name,
    // then "first", "last" or "after" with the sibling's name, as in "G after G2". The sibling is
    // read for kAfter alone, where it must not be null.
    static QString Describe(const CActionTreeCtrl::DropPlace& place) {
        QString text = place.parent != nullptr ? place.parent->text(0) : "none";
        switch (place.place.kind) {
            case CActionTreeCtrl::NodePlace::kFirst:
                return text + " first";
            case CActionTreeCtrl::NodePlace::kLast:
                return text + " last";
            case CActionTreeCtrl::NodePlace::kAfter:
                break;
        }
        return text + " after " + place.place.sibling->text(0);
    }
    // Lists the names in the order of the window's item list, which can differ from the order in
    // the tree once an undo has restored items.
    QStringList Names() {
        QStringList names;
        for (const CActionItem* item : window.GetActionItemList()) names << item->GetName();
        return names;
    }

    // Plain pointers to nodes that belong to the tree. A move or a delete followed by an undo may
    // leave them stale; tests that go on afterwards take the node from its item or find it by
    // name.
    QTreeWidgetItem* a = nullptr;
    QTreeWidgetItem* b = nullptr;
    QTreeWidgetItem* g = nullptr;
    QTreeWidgetItem* g1 = nullptr;
    QTreeWidgetItem* g2 = nullptr;
    QStringList questions;
    int answer = IDYES;
    MessageBoxResponder previousResponder;
    // The outline that SetUp produces, with two spaces of indentation for each level below the
    // file.
    const QStringList original{"file", "  A", "  B", "  G", "    G1", "    G2"};
};

// There is no "before" kind of place: the top of B reads as "after A", and the top of a first
// child reads as "first". Below the rows, or left of the last child's label, x chooses the level,
// so the same height can mean the end of G or the end of the file.
TEST_F(TreeEditingTest, ThePointPicksTheDropPlace) {
    // The bands inside a row must not run into each other. With a height of 15 the last 9 pixels
    // start at offset 6, so offset 2 falls in the upper part, and -3, which is offset 12, in the
    // lower part.
    ASSERT_GE(Tree().visualItemRect(a).height(), 15);
    const int g2Icon = Tree().CellRect(g2).left();
    const int gIcon = Tree().CellRect(g).left();
    const struct {
        const char* what;
        QPoint point;
        const char* place;
    } cases[] = {
        {"top of the first action", OnRow(a, 2), "file first"},
        {"last 9 pixels of an action", OnRow(a, -3), "file after A"},
        {"top of an action", OnRow(b, 2), "file after A"},
        {"top 5 pixels of a group", OnRow(g, 2), "file after B"},
        {"lower part of a group", OnRow(g, 7), "G last"},
        {"top of a group's first child", OnRow(g1, 2), "G first"},
        {"lower part of a nested group", OnRow(g1, -3), "G1 last"},
        {"bottom of a group's last child", OnRow(g2, -3), "G after G2"},
        {"below the rows at the last action's level", BelowLastRow(g2Icon + 2), "G last"},
        {"below the rows left of the last action", BelowLastRow(gIcon + 2), "file last"},
        {"left of the last child, at its group's level", {gIcon + 2, OnRow(g2, 2).y()}, "G last"},
        {"the file's row", OnRow(Tree().RootNode(), 3), "file last"},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(Tree().DropPlaceAt(c.point)), c.place) << c.what;
}

// The drop point is the top of G2, which means "after G1", so A and B go between G1 and G2 in
// their old order. The move leaves A, the first moved action, as the sole selected one.
TEST_F(TreeEditingTest, MovedActionsKeepTheirOrderAndUndoPutsThemBack) {
    Select({a, b});
    Tree().MoveDrop(OnRow(g2, 2));
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  G", "    G1", "    A", "    B", "    G2"}));
    ASSERT_EQ(Tree().SelectedItemsInOrder().size(), 1);
    EXPECT_EQ(Tree().SelectedItemsInOrder().front()->text(0), "A");
    // The item pointer is kept rather than the node, as the item is the same object before the
    // move, after it and after the undo.
    CActionItem* moved = CActionTreeCtrl::ItemOf(Tree().FindNodeByName("B"));
    EXPECT_EQ(moved->GetParentName(), "G");
    EXPECT_EQ(moved->GetPreviousSiblingName(), "A");
    // This is the place B had before the move, also behind A, while the line above checks the new
    // place. Undo needs the old names to find the way back, and clears them once used.
    EXPECT_EQ(moved->moveUndoPreviousSiblingName, "A");
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoMove);
    EXPECT_TRUE(document.IsModified());

    Tree().Undo();
    EXPECT_EQ(TreeOutline(), original);
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoNothing);
    EXPECT_TRUE(moved->moveUndoParentName.isEmpty());
}

TEST_F(TreeEditingTest, AMovedGroupTakesItsActionsAlong) {
    CActionItem* group = CActionTreeCtrl::ItemOf(g);
    Select({g});
    // The top of the file's first action gives "file first", so G ends up before A.
    Tree().MoveDrop(OnRow(a, 2));
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  G", "    G1", "    G2", "  A", "  B"}));
    EXPECT_NE(group->GetTreeNode(), g);  // a new node for the same item
    EXPECT_EQ(CActionTreeCtrl::ItemOf(group->GetTreeNode()), group);
    // The group's own node is replaced, but its child nodes are carried over: G1 is still the very
    // same node.
    EXPECT_EQ(group->GetTreeNode()->child(0), g1);
}

TEST_F(TreeEditingTest, MovesIntoTheSelectionChangeNothing) {
    // The points are computed once, before the loop, and stay valid because none of the moves may
    // change the tree. The initializer_list members rely on aggregate initialisation, which keeps
    // their arrays alive as long as cases; a constructor in this struct would leave them dangling.
    const struct {
        const char* what;
        std::initializer_list<QTreeWidgetItem*> selected;
        QPoint point;
    } cases[] = {
        {"onto a selected action", {a, b}, OnRow(b, -3)},
        {"into the selected group", {g}, OnRow(g2, 2)},
        {"into a group inside the selected one", {g}, OnRow(g1, 7)},
        {"with the file selected", {Tree().RootNode(), a}, OnRow(g2, 2)},
    };
    for (const auto& c : cases) {
        Select(c.selected);
        Tree().MoveDrop(c.point);
        EXPECT_EQ(TreeOutline(), original) << c.what;
        // A move that does nothing must not register an undo step either.
        EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoNothing) << c.what;
    }
}

TEST_F(TreeEditingTest, DeletedActionsComeBackInPlaceWithUndo) {
    Tree().RebuildItemList();
    CActionItem* group = CActionTreeCtrl::ItemOf(g);
    // G2 is selected along with the group that holds it, and G1 is not selected at all. Both must
    // go exactly once, with G.
    Select({a, g, g2});
    ASSERT_TRUE(Tree().DeleteSelection());
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  B"}));
    EXPECT_EQ(Names(), QStringList{"B"});
    // The item outlives its deletion because it is kept for Undo; it merely has no node in the
    // meantime, so reading it through this pointer remains valid.
    EXPECT_EQ(group->GetTreeNode(), nullptr);
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoDelete);

    Tree().Undo();
    EXPECT_EQ(TreeOutline(), original);
    // The restored actions return to their old places in the tree but to the end of the item list,
    // behind B, which was never removed.
    EXPECT_EQ(Names(), (QStringList{"B", "A", "G", "G1", "G2"}));
    EXPECT_EQ(CActionTreeCtrl::ItemOf(group->GetTreeNode()), group);
    Tree().Undo();  // an Undo is never undone
    EXPECT_EQ(TreeOutline(), original);
}

// Undo opens and closes the restored groups and their parent as they were, so the expanded flags the file
// keeps are those it had.
TEST_F(TreeEditingTest, UndoOfADeleteKeepsWhichGroupsWereOpen) {
    const struct {
        const char* what;
        bool groupOpen;
        const char* deleted;
    } cases[] = {{"a closed group", false, "G"},
                 {"an open group", true, "G"},
                 {"an action of an open group", true, "G2"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Opening or closing the node must reach the item at once, as the assertion below checks;
        // otherwise the delete would have a wrong state to remember.
        g->setExpanded(each.groupOpen);
        CActionItem* group = CActionTreeCtrl::ItemOf(g);
        ASSERT_EQ(group->IsExpanded(), each.groupOpen);
        Tree().RebuildItemList();
        // Looked up by name because the rounds before this one have deleted and restored nodes, so
        // the fixture's g2 may no longer exist.
        Select({Tree().FindNodeByName(each.deleted)});
        ASSERT_TRUE(Tree().DeleteSelection());
        Tree().Undo();
        EXPECT_EQ(TreeOutline(), original);
        g = group->GetTreeNode();  // the restored node is new
        EXPECT_EQ(g->isExpanded(), each.groupOpen);
        EXPECT_EQ(group->IsExpanded(), each.groupOpen);
        // The flag in the specification has to agree with both the node and the item: 1 for open,
        // 0 for closed.
        EXPECT_EQ(group->GetSpecification()->GetExpandedFlag(), each.groupOpen ? 1 : 0);
    }
}

TEST_F(TreeEditingTest, UndoOfAnUngroupRestoresTheGroupAroundItsActions) {
    // Ungrouping moves the actions out before the group, then deletes the group.
    Tree().RebuildItemList();
    Select({g1, g2});
    // The top 5 pixels of G mean "after B", so G1 and G2 leave the group and land in front of it,
    // and G is empty when it is deleted.
    Tree().MoveDrop(OnRow(g, 2));
    Select({g});
    ASSERT_TRUE(Tree().DeleteSelection());
    // The delete has just recorded kUndoDelete. Marking the step as an ungroup instead lets a
    // single Undo bring back G and also return G1 and G2 to it.
    Tree().SetLastUndoOperation(CActionTreeCtrl::kUndoUngroup);
    ASSERT_EQ(TreeOutline(), (QStringList{"file", "  A", "  B", "  G1", "  G2"}));

    Tree().Undo();
    EXPECT_EQ(TreeOutline(), original);
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoNothing);
}

// Each delete replaces what the one before kept. A is gone for good after the second delete, and B
// comes back as the first action since A no longer stood before it when B was deleted.
TEST_F(TreeEditingTest, TheNextDeleteForgetsTheItemsKeptForUndo) {
    Select({a});
    ASSERT_TRUE(Tree().DeleteSelection());
    Select({b});
    ASSERT_TRUE(Tree().DeleteSelection());
    Tree().Undo();
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  B", "  G", "    G1", "    G2"}));
}

TEST_F(TreeEditingTest, TheDestinationOfABranchIsNotDeleted) {
    QTreeWidgetItem* jump = Add(21, "Jump");
    auto* branch = dynamic_cast<TBranchSpecification*>(CActionTreeCtrl::ItemOf(jump)->GetSpecification());
    ASSERT_NE(branch, nullptr);
    branch->DestinationAction() = CText("G2");
    // Deleting the group would take its child G2 along, so it is refused as well. The message
    // names G2 both times, which is why the same text is expected twice.
    for (QTreeWidgetItem* selected : {g2, g}) {
        Select({selected});
        EXPECT_FALSE(Tree().DeleteSelection());
    }
    EXPECT_EQ(questions, QStringList(2,
                                     "Couldn't delete the selected action \"G2\" because this action is "
                                     "the destination of a branch action \"Jump\"."));
    // Nor by the commands: the refusal leaves the file unmarked and the delete before undoable.
    Select({a});
    ASSERT_TRUE(Tree().DeleteSelection());
    // Cleared after the successful delete of A, so a set flag at the end could come only from one
    // of the refused commands.
    document.SetModifiedFlag(false);
    const QStringList afterDelete = TreeOutline();
    Select({g2});
    Tree().DeleteWithoutQuestion();
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoDelete);
    Select({g2});
    Tree().Cut();
    EXPECT_EQ(TreeOutline(), afterDelete);
    EXPECT_FALSE(document.IsModified());
    // With Jump in the same selection, no branch would be left pointing at G2, so the delete goes
    // through.
    Select({g, jump});  // the branch goes too
    EXPECT_TRUE(Tree().DeleteSelection());
}

// The Delete command (the Delete key's), asked or not, refused because the action is a Branch's destination:
// the file stays unmarked.
TEST_F(TreeEditingTest, TheDeleteCommandRefusedForABranchDestinationLeavesTheFileUnmarked) {
    QTreeWidgetItem* jump = Add(21, "Jump");
    auto* branch = dynamic_cast<TBranchSpecification*>(CActionTreeCtrl::ItemOf(jump)->GetSpecification());
    ASSERT_NE(branch, nullptr);
    branch->DestinationAction() = CText("G2");
    Tree().setFocus();
    answer = IDYES;
    // Without Ctrl the question is asked and answered with yes; with Ctrl it is skipped. Either
    // way the destination check has to stop the delete, both through ConfirmAndDelete and through
    // the edit command.
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(int(held));
        HoldKeys(held);
        document.SetModifiedFlag(false);
        const QStringList before = TreeOutline();
        Select({g2});
        EXPECT_FALSE(Tree().ConfirmAndDelete()) << "the command's caller marks the file on true";
        Select({g2});
        Tree().OnEditCommand(AppIds::ID_EDIT_CLEAR);
        EXPECT_EQ(TreeOutline(), before);
        EXPECT_FALSE(document.IsModified());
    }
}

TEST_F(TreeEditingTest, DeleteAsksFirst) {
    Tree().setFocus();
    Select({a});
    answer = IDNO;
    Tree().ConfirmAndDelete();
    EXPECT_EQ(TreeOutline(), original);
    EXPECT_EQ(questions, QStringList{"Are you sure you want to delete the selected action(s)?"});
    answer = IDYES;
    // A is not selected again: answering no must leave the selection alone, so this second call
    // deletes A.
    Tree().ConfirmAndDelete();
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  B", "  G", "    G1", "    G2"}));
    EXPECT_TRUE(document.IsModified());
    Select({b});
    HoldKeys(Qt::ControlModifier);  // Ctrl skips the question
    Tree().ConfirmAndDelete();
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  G", "    G1", "    G2"}));
    // The first two calls asked and the one with Ctrl added nothing.
    EXPECT_EQ(questions.size(), 2);
}

}  // namespace

namespace {

// Uses the base fixture unchanged; the separate name groups the copy, cut, paste and drop tests.
class TreeClipboardTest : public TreeEditingTest {};

TEST_F(TreeClipboardTest, PastingTwiceGivesTwoCopiesWithTheirActions) {
    Tree().RebuildItemList();
    Select({g});
    Tree().Copy();
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoCopy);
    for (int paste = 0; paste < 2; ++paste) {
        Select({b});
        Tree().Paste();
    }
    // Names continue from the first free number: G, G1 and G2 are taken, so the first paste makes
    // G3, G4 and G5 and the second G6, G7 and G8. Both land directly after the selected B, so the
    // later copy stands nearer to it.
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  A", "  B", "  G6", "    G7", "    G8", "  G3", "    G4",
                                          "    G5", "  G", "    G1", "    G2"}));
    const CActionItem* copy = CActionTreeCtrl::ItemOf(Tree().FindNodeByName("G7"));
    EXPECT_EQ(copy->GetParentName(), "G6");
    // The name inside the specification must be changed together with the item's, or the two would
    // disagree about which action this is.
    EXPECT_EQ(NameOf(copy->GetSpecification()), "G7");
    // The copies have containers of their own.
    const CActionItem* group = CActionTreeCtrl::ItemOf(Tree().FindNodeByName("G6"));
    EXPECT_NE(NameOf(group->GetContainer(0)), NameOf(CActionTreeCtrl::ItemOf(g)->GetContainer(0)));
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoPaste);

    Tree().Undo();  // only the last paste goes
    EXPECT_EQ(TreeOutline(),
              (QStringList{"file", "  A", "  B", "  G3", "    G4", "    G5", "  G", "    G1", "    G2"}));
}

TEST_F(TreeClipboardTest, AGroupAndItsActionAreCopiedOnce) {
    Tree().RebuildItemList();
    Select({g, g2});
    Tree().Copy();
    const std::unique_ptr<CActionDragList> copies = ActionsFromClipboard();
    QStringList names;
    for (int32_t i = 0; i < copies->GetCount(); ++i) names << copies->GetAt(i)->GetName();
    // The copies form a flat list with the group before its actions. G1 comes along unselected,
    // and G2 is not repeated although it was selected by itself.
    EXPECT_EQ(names, (QStringList{"G", "G1", "G2"}));
}

TEST_F(TreeClipboardTest, PasteLandsAfterAnActionOrAtTheEndOfAContainer) {
    Tree().RebuildItemList();
    Select({a});
    Tree().Copy();
    const struct {
        QTreeWidgetItem* selected;
        QStringList outline;
    } cases[] = {
        {a, {"file", "  A", "  A1", "  B", "  G", "    G1", "    G2"}},
        {g, {"file", "  A", "  B", "  G", "    G1", "    G2", "    A1"}},
        {nullptr, {"file", "  A", "  B", "  G", "    G1", "    G2", "  A1"}},
    };
    // Each round pastes the same clipboard content. Undo takes the copy away again, so the name A1
    // is free for the next round and the nodes in the table stay valid.
    for (const auto& c : cases) {
        Tree().ClearSelection();
        if (c.selected != nullptr) c.selected->setSelected(true);
        Tree().Paste();
        EXPECT_EQ(TreeOutline(), c.outline);
        Tree().Undo();
        EXPECT_EQ(TreeOutline(), original);
    }
}

TEST_F(TreeClipboardTest, CutAndUndo) {
    Tree().RebuildItemList();
    Select({a, g1});
    Tree().Cut();
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  B", "  G", "    G2"}));
    // With the selected actions gone, the selection falls back to the file's row.
    EXPECT_TRUE(Tree().RootNode()->isSelected());
    EXPECT_EQ(ActionsFromClipboard()->GetCount(), 2);
    Tree().Undo();
    EXPECT_EQ(TreeOutline(), original);
}

TEST_F(TreeClipboardTest, ADropInsertsCopiesAtItsPoint) {
    CActionDragList payload;
    payload.Add(std::make_unique<CActionItem>(14, "Group"));  // palette prototypes carry no specification
    payload.Add(std::make_unique<CActionItem>(8, "A"));
    // The payload carries its drop point in screen coordinates, so the viewport point has to be
    // mapped. The top of G means "after B".
    payload.dropPoint = Tree().viewport()->mapToGlobal(OnRow(g, 2));
    Tree().OnTreeDrop(&payload);
    // "Group" is free and keeps its name, while "A" is taken and becomes "A1". The second action
    // follows the new group as a sibling instead of going into it.
    EXPECT_EQ(TreeOutline(),
              (QStringList{"file", "  A", "  B", "  Group", "  A1", "  G", "    G1", "    G2"}));
    const CActionItem* group = CActionTreeCtrl::ItemOf(Tree().FindNodeByName("Group"));
    EXPECT_EQ(group->newAction, 1);
    ASSERT_NE(group->GetSpecification(), nullptr);
    EXPECT_EQ(group->GetContainerCount(), 1);
    EXPECT_EQ(payload.GetAt(1)->GetName(), "A");  // the payload is left as it was
    EXPECT_EQ(Tree().LastUndoOperation(), CActionTreeCtrl::kUndoDrop);
    Tree().Undo();
    EXPECT_EQ(TreeOutline(), original);

    // A drop without a payload must be ignored.
    Tree().OnTreeDrop(nullptr);
    EXPECT_EQ(TreeOutline(), original);
}

}  // namespace

namespace {

// Adds the helpers for drag messages and for reading the insertion mark off the screen.
class TreeMouseTest : public TreeEditingTest {
  protected:
    // Packs a viewport point as the drag messages carry it: screen y in the high 16 bits, screen x
    // in the low 16. For x 300 and y 120 the result is 120 * 65536 + 300 = 7864620. Going through
    // uint16_t keeps a negative x from spilling into the half that holds y.
    LPARAM Packed(const QPoint& point) {
        const QPoint screen = Tree().viewport()->mapToGlobal(point);
        return static_cast<LPARAM>(uint32_t(uint16_t(screen.y())) << 16 | uint16_t(screen.x()));
    }
    // The mark is a QFrame placed directly in the viewport. The lookup gives null when there is
    // none, so call this after the mark has been shown.
    QRect Mark() {
        return Tree().viewport()->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly)->geometry();
    }
};

TEST_F(TreeMouseTest, TheInsertionMarkShowsWhereTheActionsGo) {
    const QRect aRow = Tree().visualItemRect(a);
    const QRect gLabel = Tree().CellRect(g);
    const struct {
        const char* what;
        QPoint point;
        int top;  // of a line, or of the frame around a container's label
        int height;
    } cases[] = {
        {"upper part of a row: a line at its top", OnRow(a, 2), aRow.top(), 2},
        {"last 5 pixels of a row: a line at its bottom", OnRow(a, -2), aRow.bottom() - 1, 2},
        {"into a group: a frame around its label", OnRow(g, 7), gLabel.top(), gLabel.height()},
    };
    for (const auto& c : cases) {
        const QRect mark = Tree().InsertionMarkRect(c.point);
        EXPECT_EQ(mark.top(), c.top) << c.what;
        EXPECT_EQ(mark.height(), c.height) << c.what;
        // The lines must reach the viewport's right edge. For the frame the value is compared with
        // itself, so its width is left open.
        EXPECT_EQ(mark.right(), c.height == 2 ? Tree().viewport()->rect().right() : mark.right()) << c.what;
    }
    // A point above the viewport has no drop place to show.
    EXPECT_TRUE(Tree().InsertionMarkRect({10, -3}).isEmpty());
}

TEST_F(TreeMouseTest, DragFeedbackDrawsAndErasesTheMark) {
    const QPoint point = OnRow(b, -2);
    SendWindowMessage(&Tree(), WM_TREE_DRAG_ENTER, 0, Packed(point));
    ASSERT_TRUE(Tree().IsInsertionMarkShown());
    EXPECT_EQ(Mark(), Tree().InsertionMarkRect(point));
    SendWindowMessage(&Tree(), WM_TREE_DRAG_SCROLL, 0, Packed(OnRow(a, 2)));
    EXPECT_EQ(Mark(), Tree().InsertionMarkRect(OnRow(a, 2)));
    SendWindowMessage(&Tree(), WM_TREE_DRAG_LEAVE, 0, 0);
    EXPECT_FALSE(Tree().IsInsertionMarkShown());
}

TEST_F(TreeMouseTest, DraggingNearTheBottomScrollsOneRow) {
    // Enough rows to overflow the 400 pixel window. The events are then processed so that the
    // scroll bar gets its new range before it is read.
    for (int i = 0; i < 40; ++i) Add(8, QString("R%1").arg(i));
    QApplication::processEvents();
    QScrollBar* bar = Tree().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint nearBottom(20, Tree().viewport()->height() - 3);
    SendWindowMessage(&Tree(), WM_TREE_DRAG_ENTER, 0, Packed(nearBottom));
    SendWindowMessage(&Tree(), WM_TREE_DRAG_SCROLL, 0, Packed(nearBottom));
    // The bar counts rows here, so 1 means one row. Entering near the edge and one scroll message
    // together move the view by a single row.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_FALSE(Tree().IsInsertionMarkShown());  // hidden until the pointer moves again
    // Four pixels from the top edge scrolls back by one row.
    SendWindowMessage(&Tree(), WM_TREE_DRAG_SCROLL, 0, Packed({20, 4}));
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TreeMouseTest, AClickWithAPaletteToolInsertsANewAction) {
    // Registers a frame as the main window for this test. The destructor body runs before the
    // frame member is destroyed, so the pointer is cleared while the frame still exists, even when
    // an ASSERT leaves the test early.
    struct MainFrameScope {
        MainFrameScope() { SetMainWindow(&frame); }
        ~MainFrameScope() { SetMainWindow(nullptr); }
        CMainFrame frame;
    } main;
    CMainFrame& frame = main.frame;
    frame.SetCurrentTool(32835);  // If
    Select({b});
    Tree().OnLButtonDown(Qt::NoModifier, OnRow(a, -3));
    EXPECT_TRUE(b->isSelected());  // a press with a tool selects nothing
    // The point decides the place, not the selection: the lower part of A's row puts the new
    // action after A although B is selected.
    Tree().OnLButtonUp(Qt::ControlModifier, OnRow(a, -3));
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  A", "  If", "  B", "  G", "    G1", "    G2"}));
    const CActionItem* inserted = Tree().GetSelectedActionItem();
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->GetType(), 15);
    EXPECT_EQ(inserted->newAction, 1);
    EXPECT_EQ(inserted->GetContainerCount(), 2);
    EXPECT_EQ(frame.CurrentTool(), 32820);  // back to the selection tool
    EXPECT_TRUE(document.IsModified());
}

TEST_F(TreeMouseTest, ARightPressAsksForTheMenuAndKeepsASelection) {
    Select({a, b});
    // The counter starts from 0 so that the press can be seen to raise it to 1. Pressing on a row
    // that is already selected must not reduce the selection to that row.
    Tree().menuRequest = 0;
    Tree().OnRButtonDown(Qt::NoModifier, OnRow(b, 3));
    EXPECT_EQ(Tree().menuRequest, 1);
    EXPECT_EQ(Tree().DragCandidate(), b);
    EXPECT_TRUE(a->isSelected() && b->isSelected());
    Tree().OnRButtonUp(OnRow(b, 3));
    EXPECT_EQ(Tree().DragCandidate(), nullptr);
}

}  // namespace

namespace {

using namespace AppIds;

// Gives the tree the focus and puts plain text on the clipboard, so that Paste starts out disabled
// whatever an earlier test copied.
class TreeCommandTest : public TreeEditingTest {
  protected:
    void SetUp() override {
        TreeEditingTest::SetUp();
        QApplication::setActiveWindow(&window);
        FocusOn(&Tree());
        SetClipboardText("plain text");
    }
    // Waits for the focus to arrive, since it depends on the window being active. A failing ASSERT
    // here leaves just this helper, and the calling test runs on.
    static void FocusOn(QWidget* widget) {
        widget->setFocus();
        ASSERT_TRUE(WaitFor([widget] { return QApplication::focusWidget() == widget; }));
    }
    // The flags come in the order delete, copy, cut, paste, undo, select all; the expected lists
    // in the test below rely on it.
    QList<bool> Enabled() {
        QList<bool> enabled;
        for (int32_t id :
             {ID_EDIT_CLEAR, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_EDIT_SELECT_ALL})
            enabled << Tree().CanDoEditCommand(id);
        return enabled;
    }
};

TEST_F(TreeCommandTest, TheTreeCommandsFollowTheSelectionClipboardAndUndo) {
    using L = QList<bool>;
    Select({Tree().RootNode()});
    EXPECT_EQ(Enabled(), (L{false, false, false, false, false, true}));
    Select({a});
    EXPECT_EQ(Enabled(), (L{true, true, true, false, false, true}));

    Tree().OnEditCommand(ID_EDIT_COPY);
    EXPECT_FALSE(document.IsModified());  // a copy changes nothing
    // The copy has put actions on the clipboard, which enables Paste, and counts as the last
    // operation, which enables Undo.
    EXPECT_EQ(Enabled(), (L{true, true, true, true, true, true}));
    Tree().OnEditCommand(ID_EDIT_PASTE);
    EXPECT_EQ(TreeOutline(), (QStringList{"file", "  A", "  A1", "  B", "  G", "    G1", "    G2"}));
    EXPECT_TRUE(document.IsModified());
    Tree().OnEditCommand(ID_EDIT_UNDO);
    EXPECT_EQ(TreeOutline(), original);
    EXPECT_FALSE(Tree().CanDoEditCommand(ID_EDIT_UNDO));

    Tree().OnEditCommand(ID_EDIT_SELECT_ALL);
    // Select All takes the five actions, including those inside G, but not the file's row.
    EXPECT_EQ(Tree().SelectedItemsInOrder().size(), 5);
}

TEST_F(TreeCommandTest, TheLabelEditorTakesTheCommandsWhileItHasTheFocus) {
    // A line edit inside the viewport plays the label editor. While it has the focus, the same
    // edit commands must act on its text and leave the actions alone.
    auto* editor = new QLineEdit("Renamed", Tree().viewport());
    editor->show();
    FocusOn(editor);
    // Without selected text there is nothing for Copy to take; Select All changes that below.
    editor->deselect();
    EXPECT_TRUE(Tree().CanPaste());  // text, while a label is edited
    EXPECT_FALSE(Tree().CanDoEditCommand(ID_EDIT_COPY));
    Tree().OnEditCommand(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(editor->selectedText(), "Renamed");
    EXPECT_TRUE(Tree().CanDoEditCommand(ID_EDIT_COPY));
    Tree().OnEditCommand(ID_EDIT_PASTE);
    EXPECT_EQ(editor->text(), "plain text");
    EXPECT_EQ(TreeOutline(), original);
    delete editor;
}

}  // namespace

namespace {

// A window elsewhere on the screen that records the names of the actions dropped on it.
class DropReceiver : public QWidget, public IMessageHandler {
  public:
    // Other messages are passed on by returning false. A drop counts as handled even when its
    // payload is null, and the names are taken during the call, so the payload is not needed
    // afterwards.
    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT&) override {
        if (message != WM_TREE_DROP) return false;
        const auto* payload = reinterpret_cast<const CActionDragList*>(lParam);
        for (int32_t i = 0; payload != nullptr && i < payload->GetCount(); ++i)
            dropped << payload->GetAt(i)->GetName();
        return true;
    }
    QStringList dropped;
};

class TreeDragTest : public TreeEditingTest {
  protected:
    void SetUp() override {
        TreeEditingTest::SetUp();
        // Placed 100 pixels to the right of the tree's window so the two cannot overlap and a
        // point on the receiver is outside the tree.
        receiver.setGeometry(window.geometry().right() + 100, 100, 100, 100);
        receiver.show();
    }
    QPoint OnReceiver() { return receiver.mapToGlobal(QPoint(50, 50)); }
    QStringList ClipboardNames() {
        QStringList names;
        const std::unique_ptr<CActionDragList> copies = ActionsFromClipboard();
        for (int32_t i = 0; i < copies->GetCount(); ++i) names << copies->GetAt(i)->GetName();
        return names;
    }

    DropReceiver receiver;
};

TEST_F(TreeDragTest, ACopyDragHandsCopiesToTheWindowUnderThePoint) {
    // The drop goes to whatever widget lies at the screen point, so the test makes sense only if
    // the receiver is really there.
    ASSERT_EQ(QApplication::widgetAt(OnReceiver()), &receiver);
    Select({g2});
    Tree().CopyDrop(OnReceiver());
    QApplication::processEvents();
    EXPECT_EQ(receiver.dropped, QStringList{"G2"});
    EXPECT_EQ(ClipboardNames(), QStringList{"G2"});  // the drag replaced the clipboard

    // The file's row dragged out carries every action of the file.
    receiver.dropped.clear();
    // The press makes the file's row the drag candidate. The file itself is not among the copies
    // that arrive.
    Tree().OnLButtonDown(Qt::NoModifier, OnRow(Tree().RootNode(), 3));
    ASSERT_EQ(Tree().DragCandidate(), Tree().RootNode());
    Tree().CopyDrop(OnReceiver());
    QApplication::processEvents();
    EXPECT_EQ(receiver.dropped, (QStringList{"A", "B", "G", "G1", "G2"}));
}

TEST_F(TreeDragTest, ARightDragReleasedOutsideTheTreeCopiesWithoutAMenu) {
    Select({a});
    Tree().OnRButtonDown(Qt::NoModifier, OnRow(a, 3));
    ASSERT_TRUE(Tree().OnBeginDrag());
    // The release is given in viewport coordinates, so the screen point on the receiver is mapped
    // back, which yields a point outside the viewport.
    Tree().OnRButtonUp(Tree().viewport()->mapFromGlobal(OnReceiver()));
    QApplication::processEvents();
    EXPECT_EQ(receiver.dropped, QStringList{"A"});
    EXPECT_EQ(TreeOutline(), original);
    EXPECT_FALSE(Tree().IsDragging());
}

TEST_F(TreeDragTest, ARightDropOnAnotherActionOffersCopyAndMove) {
    Select({a});
    Tree().OnRButtonDown(Qt::NoModifier, OnRow(a, 3));
    ASSERT_TRUE(Tree().OnBeginDrag());
    Tree().OnMouseMove(Qt::NoModifier, OnRow(g2, -3));
    QStringList offered;
    // The menu keeps control inside OnRButtonUp until it closes, so the choice is queued
    // beforehand and runs from the menu's own event loop. It records the entries, makes Move the
    // active one and confirms it with Return. If no menu opens, offered stays empty and the check
    // below fails.
    QTimer::singleShot(0, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) {
            offered << action->text();
            if (action->text() == "&Move") menu->setActiveAction(action);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    Tree().OnRButtonUp(OnRow(g2, -3));
    EXPECT_EQ(offered, (QStringList{"&Copy", "&Move", "", "C&ancel"}));
    // The chosen command runs once the menu has gone.
    const QStringList moved{"file", "  B", "  G", "    G1", "    G2", "    A"};
    EXPECT_TRUE(WaitFor([&] { return TreeOutline() == moved; })) << TreeOutline().join('|').toStdString();
    // A right press raises this counter, and a drag that followed it must leave no request behind.
    EXPECT_EQ(Tree().menuRequest, 0);
    EXPECT_FALSE(Tree().IsDragging());
}

}  // namespace
