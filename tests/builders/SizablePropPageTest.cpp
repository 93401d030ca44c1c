// The Search Builder page base: keys, the column list in step with the page model, drops and deletion.

#include "BuilderTestSupport.h"
#include "SearchBuilderPageSupport.h"
#include "builders/SizablePropPage.h"
#include "controls/OwnerDrawnListBoxes.h"

namespace {

// The smallest page: its list is the whole page and every dropped column lands where the base says.
class ListPage : public TSizablePropPage {
  public:
    // The list is a child of the page, so Qt deletes it together with the page.
    ListPage(ISearchBuilderView* view, TInfoBase* model) : TSizablePropPage(10000, view), model_(model) {
        auto* list = new CColsListBox(this);
        // Extended selection allows two entries to be selected at once, which the deletion test
        // needs for entries 0 and 2.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setGeometry(0, 0, 200, 300);
        AttachColumnList(list);
    }
    TInfoBase* GetPageModel() const override { return model_; }
    void AddDroppedColumn(const CColumnInfo& column, int index) override {
        AddColumn(column, NewColumnKey(), index);
        // The model's key order is read back from the list, so this has to follow AddColumn; the
        // other way round the new entry would be missing from columnOrder.
        model_->columnOrder.LoadFromListBox(*GetColumnList());
    }

  private:
    TInfoBase* model_;
};

QStringList Items(const CDragandDropListBox& list) {
    QStringList items;
    for (int index = 0; index < list.count(); ++index) items << list.item(index)->text();
    return items;
}

class SizablePropPageTest : public IsolatedUserTest {
  protected:
    SizablePropPageTest() {
        table.SetName("customers");
        for (const char* name : {"id", "name", "city", "email"}) {
            auto column = std::make_unique<CColumnInfo>();
            column->SetName(name);
            column->SetTableName("customers");
            column->SetTypeCode(int32_t(Code("vcha")));
            table.AddColumn(std::move(column));
        }
        source.HostType = int32_t(Code("odbc"));
        source.Name = source.HostName = "Shop";
    }
    // A drop of the named columns at the list's point.
    std::unique_ptr<CDataSourceDragList> Payload(const QStringList& names, QPoint point) {
        auto payload = std::make_unique<CDataSourceDragList>();
        payload->SetDataSource(&source);
        // Columns go in by table order, whatever the order of the names: {"city", "name"} would
        // still give name, then city.
        for (const auto& column : table.Columns())
            if (names.contains(column->GetName())) payload->AddColumn(&table, column.get(), false);
        // The payload carries its point in screen coordinates, while callers give it relative to
        // the list's viewport.
        payload->dropPoint = page.GetColumnList()->viewport()->mapToGlobal(point);
        return payload;
    }
    LRESULT Drop(const QStringList& names, QPoint point = QPoint(5, 250)) {
        auto payload = Payload(names, point);
        // The payload is passed as a raw pointer and freed when Drop returns, so it is valid for
        // the length of this call alone.
        return SendWindowMessage(&page, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
    }
    QPoint PointOfItem(int index) {
        return page.GetColumnList()->visualItemRect(page.GetColumnList()->item(index)).center();
    }

    CTableInfo table;
    CDSPref source;
    TestSnippets snippets;
    // The order of these members matters: the document takes the snippets, the view takes the
    // document and the page takes both, so each is built after what it points to and destroyed
    // before it.
    TSearchBuilder document{&snippets};
    TestSearchBuilderView view{&document};
    ListPage page{&view, &document.searchInfo};
    // The comma expression puts the page into the view's list while the fixture is built, and then
    // yields true. It has to stay below view and page.
    bool registered = (view.pages << &page, true);
};

TEST_F(SizablePropPageTest, KeysDifferWithinOneTick) {
    // A key is the tick unless that would not exceed the last key: 500 after 499 stays 500, but
    // 500 after 500 gives 501 and 500 after 900 gives 901. UINT32_MAX is not given out: both the
    // bare tick UINT32_MAX and the successor of UINT32_MAX - 1 become 0.
    const struct {
        uint32_t tick, last;
        bool any;
        uint32_t key;
    } cases[] = {{500, 0, false, 500},  {500, 499, true, 500},     {500, 500, true, 501},
                 {500, 900, true, 901}, {UINT32_MAX, 0, false, 0}, {7, UINT32_MAX - 1, true, 0}};
    for (const auto& each : cases)
        EXPECT_EQ(TSizablePropPage::NextColumnKey(each.tick, each.last, each.any), each.key) << each.tick;
    EXPECT_NE(TSizablePropPage::NewColumnKey(), TSizablePropPage::NewColumnKey());
}

TEST_F(SizablePropPageTest, DroppedColumnsLandAtThePointerWithKeysOfTheirOwn) {
    page.show();
    ASSERT_EQ(Drop({"id", "email"}), 1);
    ASSERT_EQ(Items(*page.GetColumnList()), QStringList({"customers.id", "customers.email"}));
    // Entry 1 is customers.email at this moment. The two new columns go in before it at 1 and 2,
    // which moves email to 3 and leaves customers.name under the pointer.
    ASSERT_EQ(Drop({"name", "city"}, PointOfItem(1)), 1);
    EXPECT_EQ(Items(*page.GetColumnList()),
              QStringList({"customers.id", "customers.name", "customers.city", "customers.email"}));
    EXPECT_TRUE(page.GetColumnList()->item(1)->isSelected()) << "the entry under the pointer";
    EXPECT_EQ(page.GetSelectedKey(), int32_t(page.GetColumnList()->ItemData(1)));
    const TKeyOrder& order = document.searchInfo.columnOrder;
    ASSERT_EQ(order.GetCount(), 4);
    // Three places have to agree for each position: the entry's item data, the key in columnOrder,
    // and the model's column found by that key, whose names make up the entry's text.
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(order.GetKey(index), int32_t(page.GetColumnList()->ItemData(index)));
        EXPECT_EQ(document.searchInfo.GetColumn(order.GetKey(index))->tableName + "." +
                      document.searchInfo.GetColumn(order.GetKey(index))->columnName,
                  page.GetColumnList()->item(index)->text());
    }
    EXPECT_EQ(document.dataSource.Name, "Shop");
    EXPECT_EQ(view.dataSourceNames, QStringList({"Shop"})) << "only the first drop names the data source";
    EXPECT_GE(view.changes, 2);
}

TEST_F(SizablePropPageTest, InAScrolledListColumnsLandOnTheEntryUnderThePointer) {
    page.show();
    // Eight rounds of four columns give 32 entries, and the drop below makes 33.
    for (int round = 0; round < 8; ++round) Drop({"id", "name", "city", "email"});
    CColsListBox& list = *page.GetColumnList();
    list.scrollToBottom();
    const int top = list.TopIndex();
    ASSERT_GT(top, 2) << "the list scrolls";
    // The target is the second visible row. Were the scroll offset ignored, the column would land
    // near the top of the list and not at top + 1.
    Drop({"city"}, PointOfItem(top + 1));
    ASSERT_EQ(list.count(), 33);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.row(list.selectedItems().first()), top + 1);
    // Keys rise with each column added, so the highest one marks the column of the last drop,
    // although the list holds many entries with the same text.
    uint32_t newest = 0;
    for (int index = 0; index < list.count(); ++index) newest = std::max(newest, list.ItemData(index));
    EXPECT_EQ(list.ItemData(top + 1), newest);
}

TEST_F(SizablePropPageTest, RefusedTablesAndOtherDataSources) {
    page.show();
    view.refusedTables = QStringList({"customers"});
    Drop({"id"});
    EXPECT_EQ(page.GetColumnList()->count(), 0) << "the window refused the table";
    view.refusedTables.clear();
    Drop({"id"});
    // The recorder starts after the accepted drop, so the single text expected below belongs to
    // the refused one.
    MessageRecorder messages;
    source.Name = source.HostName = "Other";
    Drop({"name"});
    EXPECT_EQ(Items(*page.GetColumnList()), QStringList({"customers.id"}));
    ASSERT_EQ(messages.texts.size(), 1);
    // Comparing the first 20 characters keeps the test independent of whatever the message says
    // further on.
    EXPECT_TRUE(messages.texts.first().startsWith(LoadResourceString(61336).left(20)));
}

TEST_F(SizablePropPageTest, DeletingAsksUnlessCtrlAndTheLastColumnClearsTheDataSource) {
    page.show();
    Drop({"id", "name", "city"});
    CColsListBox& list = *page.GetColumnList();
    list.clearSelection();
    // The chosen entries are not neighbours: once one is removed, the other's index may have
    // shifted, and customers.name between them must survive.
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    int asked = 0;
    // The responder captures this by reference, so setting it to IDYES later changes the reply
    // without installing a new responder.
    int answer = IDNO;
    SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        ++asked;
        EXPECT_EQ(request.text, LoadResourceString(63610));
        EXPECT_EQ(request.style, MB_YESNO | MB_ICONWARNING);
        return answer;
    });
    EXPECT_FALSE(page.DeleteSelectedColumns(false));
    EXPECT_EQ(list.count(), 3);
    answer = IDYES;
    EXPECT_TRUE(page.DeleteSelectedColumns(false));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Items(list), QStringList({"customers.name"}));
    EXPECT_EQ(document.searchInfo.columns.GetCount(), 1);
    EXPECT_EQ(document.searchInfo.columnOrder.GetCount(), 1);
    EXPECT_EQ(document.searchInfo.columnOrder.GetKey(0), int32_t(list.ItemData(0)));
    // Names recorded by the drop are discarded, so the check below sees just what the last
    // deletion reports.
    view.dataSourceNames.clear();
    list.item(0)->setSelected(true);
    EXPECT_TRUE(page.DeleteSelectedColumns(true));
    EXPECT_EQ(asked, 2) << "Ctrl deletes without asking";
    EXPECT_EQ(view.dataSourceNames, QStringList({QString()})) << "no column left anywhere";
    EXPECT_TRUE(list.dataSourceName.isEmpty());
    // The responder refers to locals of this test and must be removed before they go out of scope.
    SetMessageBoxResponder({});
}

}  // namespace
