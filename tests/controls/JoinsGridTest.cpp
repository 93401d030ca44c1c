// The joins grid over a catalog held by the data-source browser: proposed joins, the two sides turned
// round, joins made of dropped columns and join rows dragged to another joins grid; and the check that
// every table of a query is joined.

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/JoinsGridListCtrl.h"
#include "controls/QueryPartInfo.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "shell/DataSourceBrowserDouble.h"
#include "shell/WindowUtilities.h"

#include <gtest/gtest.h>

namespace {

// Two joins grids share one window and one in-memory catalog, so a row can be dragged from one to
// the other. The grids are children of the window and go with it, while the row objects belong to
// the fixture, whose destructor deletes them.
class JoinsGridTest : public ::testing::Test {
  protected:
    JoinsGridTest() {
        RegisterControlResources();
        window.resize(620, 520);
        // The loop runs over the addresses of the two member pointers, so each grid is created,
        // given its columns and tied to the data source "main" in the same way.
        for (CJoinsGridListCtrl** grid : {&first, &second}) {
            *grid = new CJoinsGridListCtrl(&window);
            (*grid)->InsertJoinColumns(QList<int>(CJoinsGridListCtrl::kColumnCount, 100));
            (*grid)->SetDataSourceName("main");
        }
        first->setGeometry(10, 10, 600, 240);
        // The grid keeps its row objects in this list, so a test can look at the stored joins
        // through firstRows as well as at the displayed cells.
        first->rowList = &firstRows;
        second->setGeometry(10, 260, 600, 240);
        second->rowList = &secondRows;
        window.show();
    }
    ~JoinsGridTest() override {
        qDeleteAll(firstRows);
        qDeleteAll(secondRows);
    }

    // Gives the displayed texts in column order: left table, left column, operator, right table,
    // right column. A plain equality shows as " =", with the leading space.
    static QStringList Row(const CJoinsGridListCtrl* grid, int row) {
        QStringList texts;
        for (int column = 0; column < CJoinsGridListCtrl::kColumnCount; ++column)
            texts << grid->GetCellText(row, column);
        return texts;
    }
    // Columns of the tables dropped below the rows, one table copy each.
    std::unique_ptr<CDataSourceDragList> Payload(const QList<std::pair<QString, QString>>& columns,
                                                 const QString& source = "main") {
        auto payload = std::make_unique<CDataSourceDragList>();
        CDSPref descriptor;
        descriptor.Name = source;
        payload->SetDataSource(&descriptor);
        for (const auto& [table, name] : columns) {
            CTableInfo copy;
            copy.SetName(table);
            CColumnInfo column;
            column.SetName(name);
            column.SetTableName(table);
            payload->AddColumn(&copy, &column, true);
        }
        return payload;
    }
    // The payload travels as a bare address in the LPARAM, and callers pass temporaries that die
    // at the end of the statement, so the handler has to be done with it before the call returns.
    void Drop(CJoinsGridListCtrl* grid, const CDataSourceDragList& payload) {
        SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    }

    FakeDataSourceBrowser browser;
    MessageBoxAnswers boxes{IDOK};
    EditableParent window;
    CJoinsGridListCtrl* first;
    CJoinsGridListCtrl* second;
    RowObjectList firstRows;
    RowObjectList secondRows;
};

TEST_F(JoinsGridTest, InsertProposesJoinsBetweenTheFirstTables) {
    browser.AddTable("", "A", {"a1", "a2"});
    browser.AddTable("", "B", {"b1"});
    browser.AddTable("", "C", {"c1"});
    first->AppendRow();
    ASSERT_EQ(first->RowCount(), 1);
    EXPECT_EQ(Row(first, 0), (QStringList{"A", "a1", " =", "B", "b1"}));
    EXPECT_EQ(first->CurrentColumn(), CJoinsGridListCtrl::kLeftTable) << "the left table's combo opens";
    // AppendRow leaves a cell in edit; the edit is ended so that the next append starts with no
    // open editor.
    first->EndCellEdit(true);

    // The grid doesn't look for a pair of tables still unused: A and B are proposed again although
    // C has no join yet.
    first->AppendRow();
    EXPECT_EQ(Row(first, 1), (QStringList{"A", "a1", " =", "B", "b1"})) << "from the first row's left table";
    first->EndCellEdit(true);
    EXPECT_EQ(firstRows.size(), 2);

    // Without a catalog nothing is proposed.
    browser.tables.clear();
    // The append adds no row at all, not even an empty one, so the count stays at 2.
    first->AppendRow();
    EXPECT_EQ(first->RowCount(), 2);
}

TEST_F(JoinsGridTest, ChoosingTablesSwapsTheSidesOrTakesTheFirstColumn) {
    browser.AddTable("", "A", {"a1"});
    browser.AddTable("", "B", {"b1"});
    browser.AddTable("", "C", {"c1", "c2"});
    first->AppendRow();
    first->EndCellEdit(true);
    ASSERT_TRUE(first->SetCellText(0, CJoinsGridListCtrl::kLeftColumn, "a1"));
    // C is on neither side yet, so it simply replaces A and brings its first column, c1. The right
    // side keeps B.b1.
    first->SetCellText(0, CJoinsGridListCtrl::kLeftTable, "C");
    EXPECT_EQ(Row(first, 0), (QStringList{"C", "c1", " =", "B", "b1"}));
    // C is already the left table, so choosing it on the right turns the join round instead of
    // joining C to itself: C.c1 moves to the right and B.b1 to the left, each column staying with
    // its table.
    first->SetCellText(0, CJoinsGridListCtrl::kRightTable, "C");
    EXPECT_EQ(Row(first, 0), (QStringList{"B", "b1", " =", "C", "c1"}));
    // The stored object is checked too, since the cells could show the swap while the join kept
    // its old sides.
    auto* join = dynamic_cast<CJoinInfo*>(firstRows[0]);
    EXPECT_EQ(join->GetLeftTable(), "B");
    EXPECT_EQ(join->GetRightColumn(), "c1");

    // The column combo lists the row's table; the operator cell stores its code.
    first->SelectRow(0, -1);
    // The right table is C by now, so the combo holds c1 and c2; B, on the left, would give one
    // entry.
    ASSERT_EQ(first->BeginCellEdit(0, CJoinsGridListCtrl::kRightColumn), 1);
    EXPECT_EQ(first->ComboList().count(), 2);
    first->EndCellEdit(false);
    first->SetCellText(0, CJoinsGridListCtrl::kOperator, "=*(Right Outer)");
    EXPECT_EQ(join->GetOperator(), FourCC(" =* "));
    // A text that is no known operator isn't refused; the join falls back to equality.
    first->SetCellText(0, CJoinsGridListCtrl::kOperator, "anything");
    EXPECT_EQ(join->GetOperator(), FourCC("iseq"));
}

TEST_F(JoinsGridTest, DroppedColumnsMakeJoinsAndDraggedRowsKeepTheirOperator) {
    browser.AddTable("", "A");  // no columns: skipped as a partner
    browser.AddTable("", "B", {"b1"});
    browser.AddTable("", "C", {"c1"});
    // One column alone needs a partner: A is passed over for its lack of columns and B is the
    // dropped table itself, which leaves C with its first column.
    Drop(first, *Payload({{"B", "b1"}}));
    ASSERT_EQ(first->RowCount(), 1);
    EXPECT_EQ(Row(first, 0), (QStringList{"B", "b1", " =", "C", "c1"}));
    // The first two columns pair up as C.c1 = B.b1. The third has no neighbour left, so it is
    // joined to the left side of the first row, B.b1, which gives the same join once more.
    Drop(first, *Payload({{"C", "c1"}, {"B", "b1"}, {"C", "c1"}}));
    ASSERT_EQ(first->RowCount(), 3) << "a pair, then a single column joined to the first row";
    EXPECT_EQ(Row(first, 1), (QStringList{"C", "c1", " =", "B", "b1"}));
    EXPECT_EQ(Row(first, 2), (QStringList{"C", "c1", " =", "B", "b1"}));

    // An operator other than the default is set, because a row rebuilt from its columns alone
    // would show " =" in the second grid and the loss would be noticed.
    first->SetCellText(0, CJoinsGridListCtrl::kOperator, "*=(Left Outer)");
    first->SelectRow(0, -1);
    std::unique_ptr<CDataSourceDragList> payload = first->MakeDragPayload(QPoint(), false);
    ASSERT_NE(payload, nullptr);
    // The payload carries both columns of the dragged join, yet the drop makes one row with its
    // sides in place, not separate joins for each column.
    Drop(second, *payload);
    ASSERT_EQ(second->RowCount(), 1);
    EXPECT_EQ(Row(second, 0), (QStringList{"B", "b1", "*=(Left Outer)", "C", "c1"}));

    // Columns of another data source are refused.
    Drop(second, *Payload({{"B", "b1"}}, "elsewhere"));
    // The refusal leaves the earlier row alone and shows exactly one message box, whose text the
    // boxes object has recorded.
    EXPECT_EQ(second->RowCount(), 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts[0].startsWith("Cannot make a join from the two different data sources"));
}

// A table counts as joined when a join names it on either side, whatever the case: "Orders" and
// "ITEMS" cover orders and items, so only customers is reported. A single table needs no join,
// while two tables without one are both listed, in their given order.
TEST(CheckTablesJoinedTest, ListsTheTablesNoJoinNames) {
    const struct {
        QStringList tables;
        QList<std::pair<QString, QString>> joins;
        QStringList unjoined;  // empty: joined
    } cases[] = {
        {{"orders"}, {}, {}},
        {{"orders", "items"}, {}, {"orders", "items"}},
        {{"orders", "items", "customers"}, {{"Orders", "ITEMS"}}, {"customers"}},
        {{"orders", "items", "customers"}, {{"orders", "items"}, {"items", "customers"}}, {}},
    };
    for (const auto& each : cases) {
        QStringList shown;
        // The callback receives the unjoined names. Since shown starts empty in each round, the
        // comparison below also proves that no names are reported when the tables are joined.
        const bool joined =
            CheckTablesJoined(each.tables, each.joins, [&shown](const QStringList& names) { shown = names; });
        EXPECT_EQ(joined, each.unjoined.isEmpty()) << each.tables.join(',').toStdString();
        EXPECT_EQ(shown, each.unjoined);
    }
}

}  // namespace
