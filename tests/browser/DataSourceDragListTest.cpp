/*
 * Checks the list of tables and columns that a drag from the catalog carries. Added tables and the
 * data source are copied, so the list does not depend on later changes to the originals. Repeated
 * tables and columns are merged by owner and name, unless a column is added with the flag that
 * asks for a table of its own.
 */
#include "browser/common/DataSourceDragList.h"

#include "model/FourCC.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

std::unique_ptr<CTableInfo> Table(const char* owner, const char* name,
                                  std::initializer_list<const char*> columns) {
    auto table = std::make_unique<CTableInfo>();
    table->SetOwner(owner);
    table->SetName(name);
    for (const char* column : columns) table->AddColumn(std::make_unique<CColumnInfo>())->SetName(column);
    return table;
}

QStringList Columns(const CTableInfo* table) {
    QStringList names;
    for (const auto& column : table->Columns()) names << column->GetName();
    return names;
}

TEST(DataSourceDragListTest, TablesAreCopiedOncePerOwnerAndNameWithEachColumnOnce) {
    auto orders = Table("dbo", "orders", {"id", "total"});
    auto upperOrders = Table("dbo", "ORDERS", {"id"});
    auto otherOrders = Table("sales", "orders", {"id"});
    CDataSourceDragList payload;
    payload.AddTable(orders.get());
    payload.AddTable(orders.get());
    // With false the column goes to the copy of the same owner and name, which already has it, so
    // nothing is added.
    payload.AddColumn(orders.get(), orders->Columns()[0].get(), false);
    payload.AddTable(upperOrders.get());
    payload.AddTable(otherOrders.get());
    // Case and owner both count: dbo.orders, dbo.ORDERS and sales.orders stay three tables.
    ASSERT_EQ(payload.GetTableCount(), 3);
    EXPECT_EQ(Columns(payload.GetTable(0)), (QStringList{"id", "total"}));
    EXPECT_NE(payload.GetTable(0), orders.get());  // a copy, not the catalog's table

    // With true each call adds a new table holding just that column, even when repeated, so the
    // count goes from 3 to 5.
    payload.AddColumn(orders.get(), orders->Columns()[1].get(), true);
    payload.AddColumn(orders.get(), orders->Columns()[1].get(), true);
    EXPECT_EQ(payload.GetTableCount(), 5);
    EXPECT_EQ(Columns(payload.GetTable(4)), QStringList{"total"});
}

TEST(DataSourceDragListTest, OutOfRangeIndexesAndNullsChangeNothing) {
    auto orders = Table("", "orders", {"id"});
    CDataSourceDragList payload;
    payload.AddTable(nullptr);
    // A null column must not leave an empty table behind, which the count of 1 below confirms.
    payload.AddColumn(orders.get(), nullptr, false);
    payload.AddTable(orders.get());
    EXPECT_EQ(payload.GetTable(-1), nullptr);
    EXPECT_EQ(payload.GetTable(1), nullptr);
    // Index 1 equals the count, so it is the first one out of range.
    payload.RemoveTable(1);
    payload.RemoveTable(-1);
    EXPECT_EQ(payload.GetTableCount(), 1);
    payload.RemoveTable(0);
    EXPECT_EQ(payload.GetTableCount(), 0);
}

TEST(DataSourceDragListTest, TheDataSourceIsAPrivateCopyForgottenByRemoveAll) {
    CDSPref sales;
    sales.HostType = FourCC("odbc");
    sales.Name = "Sales";
    CDataSourceDragList payload;
    payload.SetDataSource(&sales);
    // Changed after the call, to show that the list kept its own copy.
    sales.Name = "changed later";
    EXPECT_EQ(payload.GetDataSource()->Name, "Sales");
    auto orders = Table("", "orders", {"id"});
    payload.AddTable(orders.get());
    payload.RemoveAll();
    EXPECT_EQ(payload.GetDataSource(), nullptr);
    EXPECT_EQ(payload.GetTableCount(), 0);
}

}  // namespace
