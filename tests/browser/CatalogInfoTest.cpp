/*
 * Checks how dotted names are split and joined, and what a copied or removed record keeps, using
 * table and column records built in memory with no database. A table owns its columns through
 * unique pointers, so the tests fill a column in through the plain pointer that AddColumn returns.
 * Names pass from table to column in a separate step, and copying deliberately carries over less
 * than the whole record.
 */
#include "browser/common/CatalogInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogInfoTest, QualifiedNamesSplitAtTheFirstPoint) {
    const struct {
        const char* text;
        const char* qualifier;
        const char* rest;
    } cases[] = {
        {"dbo.orders", "dbo", "orders"}, {"a.b.c", "a", "b.c"}, {".x", "", "x"}, {"x.", "x", ""},
        {"orders", "", "orders"},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        // The stale value proves that the qualifier is overwritten even when there is no point, as
        // for "orders".
        QString qualifier = "stale";
        SplitQualifiedName(text, qualifier);
        EXPECT_EQ(qualifier, c.qualifier) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(CatalogInfoTest, IdentifiersSplitOnlyWhenTheyHoldIdentifierCharacters) {
    QString text = "my table.col";
    QString qualifier = "stale";
    SplitQualifiedIdentifier(text, qualifier);
    // The space is no identifier character, so the text stays whole despite its point, and the
    // qualifier is still emptied.
    EXPECT_EQ(text, "my table.col");
    EXPECT_EQ(qualifier, "");
    text = "t1.col_2";
    SplitQualifiedIdentifier(text, qualifier);
    EXPECT_EQ(qualifier, "t1");
    EXPECT_EQ(text, "col_2");
    EXPECT_TRUE(IsIdentifierText(""));
    EXPECT_FALSE(IsIdentifierText(QString::fromUtf8("caf\u00e9")));
}

TEST(CatalogInfoTest, QualifiedTableNamesUseTheOwnerOrTheQualifier) {
    CTableInfo table;
    table.SetName("orders");
    EXPECT_EQ(table.GetQualifiedName(), "orders");
    table.SetOwner("dbo");
    EXPECT_EQ(table.GetQualifiedName(), "dbo.orders");

    CColumnInfo* id = table.AddColumn(std::make_unique<CColumnInfo>());
    id->SetName("id");
    id->SetTableName("orders");
    // Joining a table with an owner does not qualify the column. SetColumnQualifiers must run
    // after the owner is set and the columns are added.
    EXPECT_EQ(id->GetQualifiedName(), "orders");
    table.SetColumnQualifiers();
    EXPECT_EQ(id->GetQualifiedName(), "dbo.orders");
}

TEST(CatalogInfoTest, CopiesLeaveColumnsTreeItemsAndForCopyFromTheValueText) {
    CTableInfo table;
    table.SetName("orders");
    // Any non-null pointer will do here; the copy must come back with null.
    table.SetTreeItem(&table);
    table.AddColumn(std::make_unique<CColumnInfo>());
    const CTableInfo copy(&table);
    EXPECT_EQ(copy.GetName(), "orders");
    EXPECT_TRUE(copy.Columns().empty());
    EXPECT_EQ(copy.GetTreeItem(), nullptr);

    CColumnInfo column;
    column.SetName("total");
    column.SetValueText("<@ARG total>");
    column.SetTreeItem(&column);
    const CColumnInfo columnCopy(&column);
    EXPECT_EQ(columnCopy.GetValueText(), "<@ARG total>");
    EXPECT_EQ(columnCopy.GetTreeItem(), nullptr);
    CColumnInfo target;
    target.SetValueText("kept");
    target.CopyFrom(&column);
    EXPECT_EQ(target.GetName(), "total");
    // The copy constructor takes the value text, but CopyFrom leaves the target's own.
    EXPECT_EQ(target.GetValueText(), "kept");
    EXPECT_EQ(CColumnInfo(nullptr).GetTypeCode(), -1);
}

TEST(CatalogInfoTest, AColumnTakenOutSurvivesItsTable) {
    // Declared outside the block so that the column outlives the table that gave it up.
    std::unique_ptr<CColumnInfo> taken;
    {
        CTableInfo table;
        table.AddColumn(std::make_unique<CColumnInfo>())->SetName("a");
        table.AddColumn(std::make_unique<CColumnInfo>())->SetName("b");
        taken = table.TakeColumn(0);
        EXPECT_EQ(table.Columns().size(), 1u);
        EXPECT_EQ(table.TakeColumn(5), nullptr);
    }
    EXPECT_EQ(taken->GetName(), "a");
}

}  // namespace
