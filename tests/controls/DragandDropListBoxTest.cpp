#include "controls/DragandDropListBox.h"

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/resources/ControlIds.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>

namespace {

class NamedRow : public CRowObject {
  public:
    explicit NamedRow(const QString& name) : name(name) {}
    QString name;
};

// Shows its rows by name and drags a payload naming its data source.
class NamedRowList : public CDragandDropListBox {
  public:
    using CDragandDropListBox::CDragandDropListBox;
    // The cast is unchecked, so the row list may hold nothing but NamedRow objects.
    QString GetRowText(CRowObject* row) const override { return static_cast<NamedRow*>(row)->name; }
    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool) override {
        auto payload = std::make_unique<CDataSourceDragList>();
        // The point is in screen coordinates. Ownership of the payload passes to the caller with
        // the returned pointer.
        payload->dropPoint = screenPoint;
        return payload;
    }
    // Counts the drops that reach the list itself and leaves other messages to the base class.
    // Returning true for a drop does not keep it from the parents, as the Ctrl drop test shows.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override {
        if (message == WM_COLUMNS_DROP) {
            ++ownDrops;
            return true;
        }
        return CDragandDropListBox::OnWindowMessage(message, wParam, lParam, answer);
    }
    int ownDrops = 0;
};

// Rows A to E in a list inside a window that answers the editable question.
class DragandDropListBoxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D", "E"}) rows.append(new NamedRow(name));
        list = new NamedRowList(&parent);
        list->rowList = &rows;
        list->setGeometry(10, 10, 200, 200);
        parent.resize(300, 300);
        // The items are made from rowList, so it has to be set before this call.
        list->ReloadItems(0);
        parent.show();
        QApplication::processEvents();
    }
    void TearDown() override { qDeleteAll(rows); }

    QPoint Point(int index) { return list->visualItemRect(list->item(index)).center(); }
    // In viewport coordinates and computed anew at each call; it needs at least one item to
    // measure from.
    QPoint BelowLastItem() {
        return list->visualItemRect(list->item(list->count() - 1)).bottomLeft() + QPoint(5, 20);
    }
    QStringList RowNames() {
        QStringList names;
        for (CRowObject* row : rows) names << static_cast<NamedRow*>(row)->name;
        return names;
    }
    QStringList ItemTexts() {
        QStringList texts;
        for (int index = 0; index < list->count(); ++index) texts << list->item(index)->text();
        return texts;
    }
    QStringList Selected() {
        QStringList texts;
        for (int index = 0; index < list->count(); ++index)
            if (list->item(index)->isSelected()) texts << list->item(index)->text();
        return texts;
    }
    void Select(std::initializer_list<int> indexes) {
        list->clearSelection();
        for (int index : indexes) list->item(index)->setSelected(true);
    }
    // The keys apply from the first move on. The press is made without them, because a Ctrl click
    // on a selected item deselects it. The short first move stays near the press before the mouse
    // jumps to the target.
    void Drag(int from, const QPoint& to, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        list->OnLButtonDown(Qt::NoModifier, Point(from));
        list->OnMouseMove(keys, Point(from) + QPoint(0, 3));
        list->OnMouseMove(keys, to);
        list->OnLButtonUp(keys, to);
    }
    void Focus() {
        parent.activateWindow();
        list->setFocus();
        ASSERT_TRUE(WaitFor([this] { return list->hasFocus(); }));
    }
    // sendEvent delivers at once and straight to the list, so the deletion and its question are
    // over when this returns.
    void PressDelete(Qt::KeyboardModifiers keys) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, keys);
        QApplication::sendEvent(list, &key);
    }

    EditableParent parent;
    RowObjectList rows;
    NamedRowList* list = nullptr;
};

TEST_F(DragandDropListBoxTest, ReorderLandsBeforeTheTargetOrAtTheEndAndKeepsTheOrder) {
    Select({0, 2});
    // The drop on E takes A and C out, leaving B, D, E, and puts them back before E in their old
    // order.
    Drag(2, Point(4));
    EXPECT_EQ(RowNames(), (QStringList{"B", "D", "A", "C", "E"}));
    EXPECT_EQ(ItemTexts(), RowNames());
    EXPECT_EQ(Selected(), (QStringList{"A", "C"}));
    EXPECT_EQ(parent.Count(WM_FIX_CONJUNCTIONS), 1);
    // A lower bound: the test leaves open how often one drop reports the change.
    EXPECT_GE(parent.Count(WM_DOC_MODIFIED), 1);

    // A and C now sit at 2 and 3 and are still selected, so dragging item 2 takes both to the end.
    Drag(2, BelowLastItem());
    EXPECT_EQ(RowNames(), (QStringList{"B", "D", "E", "A", "C"}));
    EXPECT_EQ(ItemTexts(), RowNames());
}

TEST_F(DragandDropListBoxTest, SingleSelectionDragMovesTheItemBeforeTheTargetAndKeepsItSelected) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // With single selection, making E current also selects it, which gives the drag its item.
    list->setCurrentRow(4);
    Drag(4, Point(1));
    EXPECT_EQ(RowNames(), (QStringList{"A", "E", "B", "C", "D"}));
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(DragandDropListBoxTest, CtrlDropOnItselfPostsItsOwnDropAndMovesNothing) {
    Select({1});
    Drag(1, Point(3), Qt::ControlModifier);
    EXPECT_EQ(list->ownDrops, 0) << "the drop is posted";
    // The drop waits in the event queue until here, so the count before this call must still be
    // zero.
    DeliverPostedMessages();
    EXPECT_EQ(list->ownDrops, 1);
    EXPECT_EQ(parent.Count(WM_COLUMNS_DROP), 1) << "and travels up the parents";
    EXPECT_EQ(RowNames(), (QStringList{"A", "B", "C", "D", "E"}));
}

TEST_F(DragandDropListBoxTest, ClickOnOneOfSeveralSelectedItemsLeavesItAloneSelected) {
    Select({0, 1, 3});
    list->OnLButtonDown(Qt::NoModifier, Point(1));
    EXPECT_EQ(Selected(), (QStringList{"A", "B", "D"})) << "kept for a drag";
    // The press could not know whether a drag would follow; only the release without a move
    // reduces the selection to the clicked item.
    list->OnLButtonUp(Qt::NoModifier, Point(1));
    EXPECT_EQ(Selected(), QStringList{"B"});

    Select({0, 1});
    list->OnLButtonDown(Qt::ControlModifier, Point(1));
    list->OnLButtonUp(Qt::ControlModifier, Point(1));
    EXPECT_EQ(Selected(), QStringList{"A"}) << "a Ctrl click deselects";
}

TEST_F(DragandDropListBoxTest, DeleteAsksUnlessCtrlIsHeldAndWorksOnlyWithTheFocus) {
    MessageBoxAnswers boxes(IDNO);
    Select({1, 3});
    list->clearFocus();
    ASSERT_FALSE(list->hasFocus());
    // The answer -1 means that nothing was done, and the question must not appear either.
    EXPECT_EQ(list->DeleteSelection(0), -1) << "without the focus";
    EXPECT_TRUE(boxes.texts.empty());

    Focus();
    PressDelete(Qt::NoModifier);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], LoadResourceString(ControlIds::IDS_CONFIRM_DELETE_ROWS));
    EXPECT_EQ(boxes.styles[0], MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(list->count(), 5) << "No keeps the rows";

    // After the No, B and D are still selected, so the same key now removes them.
    boxes.answer = IDYES;
    PressDelete(Qt::NoModifier);
    EXPECT_EQ(RowNames(), (QStringList{"A", "C", "E"}));
    EXPECT_EQ(ItemTexts(), RowNames());
    EXPECT_EQ(parent.Count(WM_DELETE_SELECTION), 1) << "the window hears that rows went";

    // Index 0 is A. The count of two questions below is the one from before, so this deletion went
    // through unasked.
    Select({0});
    PressDelete(Qt::ControlModifier);
    EXPECT_EQ(boxes.texts.size(), 2u) << "Ctrl asks nothing";
    EXPECT_EQ(RowNames(), (QStringList{"C", "E"}));
}

TEST_F(DragandDropListBoxTest, ReadOnlyDocumentBlocksReorderCtrlDropsAndDeletion) {
    // Yes is the prepared answer, so a question asked by mistake would lead to a deletion and show
    // in the row names.
    MessageBoxAnswers boxes(IDYES);
    parent.editable = false;
    Select({0});
    Drag(0, Point(3));
    Drag(0, Point(3), Qt::ControlModifier);
    DeliverPostedMessages();
    EXPECT_EQ(list->ownDrops, 0);
    // Gives the list the focus, so that the -1 below can come only from the read-only document and
    // not from a missing focus.
    Focus();
    EXPECT_EQ(list->DeleteSelection(0), -1);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(RowNames(), (QStringList{"A", "B", "C", "D", "E"}));
}

TEST_F(DragandDropListBoxTest, DragOverTheListDrawsTheInsertionMarkAndLeavingErasesIt) {
    const QPoint over = list->viewport()->mapToGlobal(Point(2));
    SendToParents(list, WM_DRAG_OVER_POINT, 0, PackScreenPoint(over));
    EXPECT_TRUE(list->IsInsertionMarkDrawn());
    // The mark sits on the upper edge of the item under the mouse, which matches a drop landing
    // before its target.
    EXPECT_EQ(list->InsertionMarkRect().top(), list->visualItemRect(list->item(2)).top());
    SendToParents(list, WM_DRAG_LEAVE, 0, 0);
    EXPECT_FALSE(list->IsInsertionMarkDrawn());

    list->insertionMarkEnabled = 0;
    SendToParents(list, WM_DRAG_OVER_POINT, 0, PackScreenPoint(over));
    EXPECT_FALSE(list->IsInsertionMarkDrawn());
}

TEST_F(DragandDropListBoxTest, DropOfAnotherDataSourceIsRefusedAndTheFirstAcceptedNamesTheList) {
    MessageBoxAnswers boxes;
    CDSPref first;
    first.Name = "Orders";
    CDSPref other;
    other.Name = "Stock";
    CDSPref sameIgnoringCase;
    sameIgnoringCase.Name = "ORDERS";

    // A drop without a data source is accepted but leaves the list unnamed, so the next one can
    // still name it.
    EXPECT_TRUE(list->CheckDropDataSource(nullptr));
    EXPECT_TRUE(list->dataSourceName.isEmpty());
    EXPECT_TRUE(list->CheckDropDataSource(&first));
    EXPECT_EQ(list->dataSourceName, "Orders");
    // Names are compared without regard to case, so ORDERS counts as Orders.
    EXPECT_TRUE(list->CheckDropDataSource(&sameIgnoringCase));
    EXPECT_TRUE(boxes.texts.empty());

    EXPECT_FALSE(list->CheckDropDataSource(&other));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              "Cannot make a join from the two different data sources \"Orders\" and \"Stock\".");
    EXPECT_EQ(boxes.styles[0] & MB_ICON_MASK, MB_ICONSTOP);
    // A refused drop must not rename the list.
    EXPECT_EQ(list->dataSourceName, "Orders");
}

TEST_F(DragandDropListBoxTest, ContextMenuOffersDeleteForASelectionAndTheInsertEntriesOfTheFlags) {
    // Turns the menu into plain texts, a dash for a separator and a suffix for a disabled entry,
    // so that order and state are compared in one step. The texts are copies and outlive the local
    // menu.
    const auto entries = [this] {
        QMenu menu;
        list->BuildContextMenu(menu);
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? "-" : action->text() + (action->isEnabled() ? "" : " (grey)"));
        return texts;
    };
    list->clearSelection();
    EXPECT_EQ(entries(), (QStringList{"&Edit (grey)", "-", "&Insert (grey)", "&Delete (grey)"}));
    Select({2});
    // With both flags set, a separator and the two insert entries follow the fixed part; Delete is
    // enabled because an item is selected.
    list->metaTagMenu = 1;
    list->customColumnMenu = 1;
    EXPECT_EQ(entries(), (QStringList{"&Edit (grey)", "-", "&Insert (grey)", "&Delete", "-",
                                      "Insert Meta Tag...", "Insert Custom Column..."}));
}

TEST_F(DragandDropListBoxTest, MoveItemAndItemLookups) {
    list->MoveItem(0, 3);  // before D: lands at index 2
    EXPECT_EQ(ItemTexts(), (QStringList{"B", "C", "A", "D", "E"}));
    list->MoveItem(4, 0);
    EXPECT_EQ(ItemTexts(), (QStringList{"E", "B", "C", "A", "D"}));
    // A target past the end means the end: B goes from index 1 to the last place.
    list->MoveItem(1, 99);
    EXPECT_EQ(ItemTexts(), (QStringList{"E", "C", "A", "D", "B"}));
    list->MoveItem(7, 0);  // beyond the last index: nothing
    EXPECT_EQ(list->count(), 5);

    // Below the last item the clipped lookup gives the count, 5, which serves as an insertion
    // index at the end, while the plain lookup reports no item.
    EXPECT_EQ(list->ItemFromPointClipped(BelowLastItem(), nullptr), 5);
    EXPECT_EQ(list->ItemFromPoint(BelowLastItem()), -1);
    // A negative index appends, so Z gets index 5 after the five items.
    EXPECT_EQ(list->InsertItem(-3, "Z", 42), 5);
    EXPECT_TRUE(list->DeleteItemByData(42));
    // The item with data 42 went with the first call, so the second finds none and says so.
    EXPECT_FALSE(list->DeleteItemByData(42));
}

}  // namespace
