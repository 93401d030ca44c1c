// The summary grids of the Search action's Select page on their own: the group criteria keep the criteria
// grid's rules behind their function column, and the summary columns refuse what is no column.

#include "ControlsTestSupport.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/QueryPartInfo.h"
#include "controls/SelSumListCtrls.h"
#include "controls/resources/ControlIds.h"
#include "model/FourCC.h"
#include "shell/DataSourceBrowserDouble.h"

#include <gtest/gtest.h>

namespace {

// Accepts whatever tables are dropped and counts the requests to look at the joins page, so a test
// can see how often the grid asks.
class SheetDouble : public ISearchCriteriaSheet {
  public:
    bool AcceptDroppedTables(const CDataSourceDragList* /*payload*/) override { return true; }
    void ActivateJoinsPageIfPending() override { ++joinChecks; }
    int joinChecks = 0;
};

// One group criteria grid in a shown window, tied to the data source "main" and a counting sheet.
// The window owns the grid; the row objects are the fixture's and are deleted by its destructor.
class GroupCriteriaGridTest : public ::testing::Test {
  protected:
    using Grid = CSelSumCriteriaListCtrl;

    GroupCriteriaGridTest() : grid(new Grid(&window)) {
        window.resize(620, 260);
        grid->setGeometry(10, 10, 600, 240);
        grid->rowList = &rows;
        grid->InsertGroupCriteriaColumns(QList<int>(7, 80));
        grid->SetDataSourceName("main");
        grid->SetSheet(&sheet);
        window.show();
    }
    ~GroupCriteriaGridTest() override { qDeleteAll(rows); }

    // Drops columns of the one table orders, each with a type code, because the type decides the
    // quote flag and which operators are greyed.
    void Drop(std::initializer_list<std::pair<const char*, uint32_t>> columns) {
        CDataSourceDragList payload;
        CDSPref descriptor;
        descriptor.Name = "main";
        payload.SetDataSource(&descriptor);
        CTableInfo table;
        table.SetName("orders");
        for (auto [name, type] : columns) {
            CColumnInfo column;
            column.SetName(name);
            column.SetTableName("orders");
            column.SetTypeCode(int32_t(type));
            payload.AddColumn(&table, &column, false);
        }
        // The drop point is in screen coordinates and near the bottom of the grid, below the few
        // rows a test has, so the columns are added at the end.
        payload.dropPoint = grid->viewport()->mapToGlobal(QPoint(5, 230));
        // The payload lives on this function's stack, so the grid must finish with it before the
        // call returns.
        SendWindowMessage(grid, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    }
    QStringList Cells(int column) const {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row) texts << grid->GetCellText(row, column);
        return texts;
    }

    FakeDataSourceBrowser browser;
    MessageBoxAnswers boxes{IDYES};
    EditableParent window;
    SheetDouble sheet;
    Grid* grid;
    RowObjectList rows;
};

TEST_F(GroupCriteriaGridTest, TheCriteriaRulesApplyBehindTheFunctionColumn) {
    Drop({{"total", FourCC("long")}, {"name", FourCC("vcha")}});
    // Two columns arrive in one drop, and the joins are asked about once, not per column.
    EXPECT_EQ(sheet.joinChecks, 1);
    EXPECT_EQ(Cells(Grid::kFunction), (QStringList{"MAX", "MAX"}));
    EXPECT_EQ(Cells(Grid::kColumn), (QStringList{"total", "name"}));
    // The first row has nothing to be linked to, so only the second gets a conjunction.
    EXPECT_EQ(Cells(Grid::kConjunction), (QStringList{"", "and "}));
    EXPECT_EQ(Cells(Grid::kIncludeEmpty), (QStringList{"false", "false"}));
    // The number column total starts unquoted, the text column name quoted.
    EXPECT_EQ(Cells(Grid::kQuoteValue), (QStringList{"false", "true"}));

    grid->clearSelection();
    EXPECT_TRUE(grid->IsCellEditable(Grid::kFunction, 0));
    EXPECT_FALSE(grid->IsCellEditable(Grid::kColumn, 0));
    // Row 0 is the first criterion, so it has no conjunction to edit.
    EXPECT_FALSE(grid->IsCellEditable(Grid::kConjunction, 0));
    EXPECT_TRUE(grid->IsComboColumn(Grid::kFunction));
    EXPECT_FALSE(grid->IsComboColumn(Grid::kValue));

    // Is Null sets the flags in their own cells and makes them and the value read-only.
    ASSERT_TRUE(grid->SetCellText(1, Grid::kOperator, "Is Null"));
    EXPECT_EQ(grid->GetCellText(1, Grid::kIncludeEmpty), "true");
    EXPECT_EQ(grid->GetCellText(1, Grid::kQuoteValue), "false");
    EXPECT_EQ(grid->GetCellText(1, Grid::kFunction), "MAX");
    for (int column : {int(Grid::kValue), int(Grid::kIncludeEmpty), int(Grid::kQuoteValue)})
        EXPECT_TRUE(grid->IsCellReadOnly(1, column)) << column;

    // "NONE" is stored as no function; the function offers all six choices, the operator greys the text
    // operators on a number.
    ASSERT_TRUE(grid->SetCellText(0, Grid::kFunction, "NONE"));
    // The cell shows "NONE" but the object holds an empty text, so code reading the row must test
    // for empty.
    EXPECT_EQ(dynamic_cast<CGroupCriteriaInfo*>(rows[0])->GetFunction(), "");
    grid->PrepareColumnEditor(Grid::kFunction);
    grid->ComboList().LoadChoices();
    EXPECT_EQ(grid->ComboList().count(), 6);
    grid->PrepareColumnEditor(Grid::kOperator);
    grid->ComboList().LoadChoices();
    // The choices are adjusted per row: row 0 is the number column total, so "Contains" is greyed
    // but still listed, and the count stays at 12.
    grid->FillCellChoices(0, Grid::kOperator);
    EXPECT_EQ(grid->ComboList().count(), 12);
    EXPECT_TRUE(grid->ComboList().IsItemGrey(grid->ComboList().findText("Contains")));

    // A separator has no function, and the row below it no conjunction.
    grid->SelectRow(1, -1);
    grid->InsertSpecialRow(ControlIds::ID_INSERT_CRITERIA_SEPARATOR);
    // The conjunctions are put right when this message is handled. It is sent directly here, and
    // ReloadRows then brings the cells in line with the row objects.
    SendWindowMessage(grid, WM_FIX_CONJUNCTIONS);
    grid->ReloadRows();
    EXPECT_EQ(Cells(Grid::kFunction), (QStringList{"NONE", "", "MAX"}));
    // The separator now carries "and ", and the criterion below it has lost its own, just as the
    // first row has none.
    EXPECT_EQ(Cells(Grid::kConjunction), (QStringList{"", "and ", ""}));
}

TEST(SummaryColumnGridTest, OnlyNamedColumnsBecomeSummaryColumnsWithMax) {
    CSelSumColumnListCtrl grid;
    CColumnInfo separator;
    // The type alone rules this column out: it has a name and would otherwise be accepted.
    separator.SetTypeCode(int32_t(FourCC("!SEP")));
    separator.SetName("x");
    CColumnInfo nameless;
    CColumnInfo amount;
    amount.SetName("amount");
    amount.SetTableName("orders");
    EXPECT_EQ(grid.CreateRowFromColumn(&separator), nullptr);
    // A column without a name gives a null result, so callers have to check before using the row.
    EXPECT_EQ(grid.CreateRowFromColumn(&nameless), nullptr);
    std::unique_ptr<CRowObject> row = grid.CreateRowFromColumn(&amount);
    ASSERT_NE(row, nullptr);
    QStringList texts;
    ASSERT_TRUE(grid.GetRowTexts(row.get(), texts));
    // A new summary column starts with MAX, and its text puts the table before the column name.
    EXPECT_EQ(texts, (QStringList{"MAX", "orders.amount"}));
    // An empty function is displayed as "NONE", the reverse of storing "NONE" as empty in the
    // criteria grid.
    dynamic_cast<CSearchColumnInfo*>(row.get())->SetFunction(QString());
    ASSERT_TRUE(grid.GetRowTexts(row.get(), texts));
    EXPECT_EQ(texts.first(), "NONE");
}

}  // namespace
