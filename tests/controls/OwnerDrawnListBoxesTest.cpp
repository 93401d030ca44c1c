/*
 * Runs the sort, column and bold list boxes as real widgets in a shown parent window, beside a
 * builder page held in memory. A list item carries a text and a numeric key; the sort direction or
 * catalog column behind the key is asked of the page, and a flipped arrow or a new order goes back
 * to it. The tests call the mouse, move and drag methods directly, then look at the page, the
 * messages counted by the parent or the painted pixels. SetPage has to come before the calls that
 * consult the page.
 */
#include "controls/OwnerDrawnListBoxes.h"

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/resources/ControlIds.h"
#include "shell/services/BuilderServices.h"

#include <gtest/gtest.h>

#include <QImage>
#include <map>

namespace {

// A builder page with sort directions and catalog columns by key.
class FakeBuilderPage : public IBuilderListPage {
  public:
    // An unknown key gives 0, which differs from the two directions the tests use, 1 and 2.
    int32_t GetSortDirection(uint32_t key) const override {
        const auto found = directions.find(key);
        return found != directions.end() ? found->second : 0;
    }
    bool SetSortDirection(uint32_t key, int32_t direction) override {
        // The key is looked up first because operator[] on the map would add a missing one; an
        // unknown key is refused and leaves no entry behind.
        if (directions.count(key) == 0) return false;
        directions[key] = direction;
        return true;
    }
    // Takes the whole order and replaces the previous one, so a test can compare it in full.
    int32_t LoadKeyOrder(const QList<uint32_t>& keys) override {
        keyOrder = keys;
        return static_cast<int32_t>(keys.size());
    }
    const CColumnInfo* FindColumn(uint32_t key) const override {
        const auto found = columns.find(key);
        // The pointer leads into the map and stays valid until that entry is removed; adding other
        // columns doesn't move it.
        return found != columns.end() ? &found->second : nullptr;
    }
    bool DragsColumnsOut() const override { return records; }
    const CDSPref* GetDataSource() const override { return &dataSource; }

    std::map<uint32_t, int32_t> directions;
    std::map<uint32_t, CColumnInfo> columns;
    QList<uint32_t> keyOrder;
    bool records = true;
    CDSPref dataSource;
};

class OwnerDrawnListBoxesTest : public ::testing::Test {
  protected:
    void SetUp() override { parent.resize(400, 300); }
    template <typename List>
    List* Make() {
        auto* list = new List(&parent);
        list->setGeometry(10, 10, 300, 200);
        parent.show();
        // Lets the pending show and layout events run before the test asks for item positions.
        QApplication::processEvents();
        return list;
    }
    // The x is counted from the viewport's left edge, as it decides between flipping and
    // selecting; the y is the middle of the item's row.
    static QPoint ItemPoint(CDragandDropListBox* list, int index, int x) {
        return {x, list->visualItemRect(list->item(index)).center().y()};
    }

    EditableParent parent;
    FakeBuilderPage page;
};

TEST_F(OwnerDrawnListBoxesTest, ClickNearTheLeftEdgeFlipsTheArrowFurtherRightOnlySelects) {
    auto* list = Make<COrderbyListBox>();
    list->SetPage(&page);
    page.directions = {{7, 1}, {8, 2}};
    list->AddItem("Name", 7);
    list->AddItem("City", 8);

    // At x 10 the click hits the arrow: direction 1 becomes 2, and the parent hears of one
    // modification.
    list->OnLButtonDownFlipping(Qt::NoModifier, ItemPoint(list, 0, 10));
    list->OnLButtonUp(Qt::NoModifier, ItemPoint(list, 0, 10));
    EXPECT_EQ(page.directions[7], 2);
    EXPECT_EQ(parent.Count(WM_DOC_MODIFIED), 1);

    // At x 40 the click is past the arrow, so direction 2 stays and the item is selected.
    list->OnLButtonDownFlipping(Qt::NoModifier, ItemPoint(list, 1, 40));
    list->OnLButtonUp(Qt::NoModifier, ItemPoint(list, 1, 40));
    EXPECT_EQ(page.directions[8], 2) << "only selected";
    EXPECT_TRUE(list->item(1)->isSelected());

    parent.editable = false;
    // The same x 10 that flipped the first item has no effect once the parent is not editable, and
    // the count of modifications stays at 1.
    list->OnLButtonDownFlipping(Qt::NoModifier, ItemPoint(list, 1, 10));
    EXPECT_EQ(page.directions[8], 2) << "read-only flips nothing";
    EXPECT_EQ(parent.Count(WM_DOC_MODIFIED), 1);
}

TEST_F(OwnerDrawnListBoxesTest, ArrowShowsTheDirectionWithItsWhitePixelsTransparent) {
    auto* list = Make<COrderbyListBox>();
    list->SetPage(&page);
    page.directions = {{7, 2}};
    list->AddItem("Name", 7);
    // Direction 2 picks the descending bitmap; the images are compared by content.
    EXPECT_EQ(list->ItemBitmap(0).toImage(), LoadItemBitmap(ControlIds::IDB_SORT_DESCENDING).toImage());
    // Selecting the item paints the highlight behind the bitmap, a colour that can be told from
    // the bitmap's own white.
    list->item(0)->setSelected(true);
    list->doItemsLayout();
    const QImage image = list->viewport()->grab().toImage();
    const QRect item = list->visualItemRect(list->item(0));
    // The bitmap's top-left pixel is white: the highlight shows through it.
    EXPECT_EQ(image.pixelColor(item.left() + 5, item.top()), list->palette().color(QPalette::Highlight));
}

TEST_F(OwnerDrawnListBoxesTest, ReorderingReloadsThePageKeyOrder) {
    // Both lists go through the same steps by their common base class, as reordering has to reach
    // the page from either one.
    for (const bool sortList : {true, false}) {
        CDragandDropListBox* list = nullptr;
        if (sortList) {
            auto* orderby = Make<COrderbyListBox>();
            orderby->SetPage(&page);
            list = orderby;
        } else {
            auto* columns = Make<CColsListBox>();
            columns->SetPage(&page);
            list = columns;
        }
        for (uint32_t key : {11u, 12u, 13u, 14u}) list->AddItem(QString::number(key), key);
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        // Position 4 lies behind the last item, so the selected 11 and 12 move after 13 and 14 and
        // keep their order between themselves. The page receives all four keys, not only the moved
        // ones.
        EXPECT_EQ(list->MoveSelectionTo(4), 4) << sortList;
        EXPECT_EQ(page.keyOrder, (QList<uint32_t>{13, 14, 11, 12})) << sortList;
        // Deleting the list also takes it out of the parent's children, so the parent won't delete
        // it again.
        delete list;
    }
}

TEST_F(OwnerDrawnListBoxesTest, RecordsPageColumnsDragOutUnderTheirTable) {
    auto* list = Make<CColsListBox>();
    list->SetPage(&page);
    page.dataSource.Name = "Orders";
    for (uint32_t key : {1u, 2u}) {
        CColumnInfo column;
        column.SetName(key == 1 ? "id" : "total");
        column.SetTableName("orders");
        column.SetQualifier("sales");
        column.SetPrimaryKey(key == 1);
        // The list item has only the name and the key; table, qualifier and primary key flag can
        // reach the payload only through the page's FindColumn.
        page.columns[key] = column;
        list->AddItem(column.GetName(), key);
        list->item(list->count() - 1)->setSelected(true);
    }
    std::unique_ptr<CDataSourceDragList> payload = list->MakeDragPayload(QPoint(5, 6), false);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->dropPoint, QPoint(5, 6));
    ASSERT_NE(payload->GetDataSource(), nullptr);
    EXPECT_EQ(payload->GetDataSource()->GetName(), "Orders");
    // Both columns share qualifier and table, so they are gathered under one table entry instead
    // of two.
    ASSERT_EQ(payload->GetTableCount(), 1);
    const CTableInfo* table = payload->GetTable(0);
    EXPECT_EQ(table->GetQualifiedName(), "sales.orders");
    ASSERT_EQ(table->Columns().size(), 2u);
    EXPECT_TRUE(table->Columns()[0]->IsPrimaryKey());
    EXPECT_EQ(table->Columns()[1]->GetName(), "total");

    // Both items are still selected, so the null payload comes from the page's answer and not from
    // an empty selection.
    page.records = false;
    EXPECT_EQ(list->MakeDragPayload(QPoint(), false), nullptr) << "other pages drag nothing out";
}

TEST_F(OwnerDrawnListBoxesTest, BoldListSecondColumnStarts183PixelsIn) {
    auto* list = Make<CBoldItemListBox>();
    list->resize(380, 200);
    // The tab skips the first column, so the first painted pixel belongs to the W of the second.
    list->AddItem("\tW", 1);
    // A selection highlight or focus frame would count as ink at the item's left edge, so both are
    // ruled out.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->doItemsLayout();
    const QImage image = list->viewport()->grab().toImage();
    const QRect item = list->visualItemRect(list->item(0));
    const QColor base = list->palette().color(QPalette::Base);
    int firstInk = -1;
    // Scans pixel columns from left to right and ends at the first with a pixel unlike the
    // background. The break leaves only the inner loop; the outer one stops because firstInk is no
    // longer negative. If nothing is painted it stays -1 and fails the lower bound.
    for (int x = item.left(); x < image.width() && firstInk < 0; ++x)
        for (int y = item.top(); y <= item.bottom(); ++y)
            if (image.pixelColor(x, y) != base) {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, item.left() + 183);
    // The few pixels of room allow for the blank space a font leaves before the W.
    EXPECT_LE(firstInk, item.left() + 186);
}

}  // namespace
