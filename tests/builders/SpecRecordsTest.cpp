// The records of the generated actions made from the page models.

#include "BuilderTestSupport.h"
#include "builders/PageInfo.h"
#include "foundation/TextArray.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"

namespace {

class SpecRecordsTest : public IsolatedUserTest {};

// Conjunction, operator, column, table, value, include-if-empty and quote flag of a criterion.
std::string Describe(const CriterionRecord& record) {
    // The nullIfEmpty field also stands in the row, between value and includeIfEmpty, so a row has
    // eight parts and an empty part shows as two bars side by side.
    return std::string(record.conjunction) + "|" + record.operatorCode + "|" + record.column + "|" +
           record.table + "|" + record.value + "|" + record.nullIfEmpty + "|" + record.includeIfEmpty + "|" +
           record.quoteValue;
}

std::vector<std::string> Describe(const CCriteriaArray& criteria) {
    std::vector<std::string> rows;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) rows.push_back(Describe(*criteria.ElementAt(i)));
    return rows;
}

TEST_F(SpecRecordsTest, SearchCriteriaReadTheFormsFieldNames) {
    TSearchInfo page(nullptr);
    page.SetTables({"Sales", "Lines"});
    TColumnInfo* region = Add(page, Column("Sales", "Region", "vcha", 10));
    // The value comes from the page's own setting and not from the visitor, so the criterion reads
    // the result of an SQL action, Sales_Region_SQL, where the others read a form field.
    region->visitorEntersValue = 0;
    region->fixedValueKind = kSqlStatement;
    TColumnInfo* price = Add(page, Column("Sales", "Price", "mone"));
    price->operatorCode = static_cast<int32_t>(FourCC("gteq"));
    price->includeIfEmpty = 1;
    // The same column is added a second time on purpose. Its field name has to differ from the
    // first, so it becomes Sales_Price_1, and the operator chosen by the visitor comes from
    // Sales_Price_1_op.
    Add(page, Column("Sales", "Price", "mone"))->operatorCode = kUserOperator;
    Add(page, Column("Sales", "Closed", "date"))->operatorCode = static_cast<int32_t>(FourCC("inul"));
    Add(page, Column("Sales", "Note", "vcha", 10))->operatorCode = static_cast<int32_t>(FourCC("iemp"));
    CCriteriaArray criteria;
    page.BuildCriteria(criteria);
    // The first row has the conjunction "none" and the later ones "and ". The operator inul needs
    // no value and leaves it empty, while iemp leaves the operator empty but still reads its
    // field. Text columns are quoted when they carry a value; the money column is not.
    EXPECT_EQ(Describe(criteria),
              (std::vector<std::string>{
                  "none|swth|Region|Sales|<@ACTIONRESULT Sales_Region_SQL 1>||false|true",
                  "and |gteq|Price|Sales|<@ARG Sales_Price>||true|false",
                  "and |<@ARG Sales_Price_1_op>|Price|Sales|<@ARG Sales_Price_1>||false|false",
                  "and |inul|Closed|Sales|||false|false",
                  "and ||Note|Sales|<@ARG Sales_Note>||false|true",
              }));
}

TEST_F(SpecRecordsTest, SelectedColumnsFetchMissingKeysFirst) {
    TestCatalog catalog;
    // The table has two key columns, OrderID and Line. The page shows only Line, so OrderID is the
    // one that has to be fetched in addition.
    catalog.AddTable("", "Orders",
                     {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}, {"Line", "shor", 0, true}});
    TRecordsInfo page(nullptr, 100);
    page.SetTables({"Orders"});
    Add(page, Column("Orders", "Customer", "vcha", 30));
    // The lower-case spelling checks that a key already on the page is recognised whatever its
    // case; otherwise Line would be fetched twice. The record keeps the page's spelling,
    // orders.line.
    Add(page, Column("orders", "line", "shor"));
    CSearchColumnArray selected;
    page.BuildSelectedColumns(selected);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < selected.GetCount(); ++i)
        names.push_back(std::string(selected.ElementAt(i)->table) + "." + selected.ElementAt(i)->column);
    EXPECT_EQ(names, (std::vector<std::string>{"Orders.OrderID", "Orders.Customer", "orders.line"}));
}

TEST_F(SpecRecordsTest, OrderFollowsTheSortOrder) {
    TRecordsInfo page(nullptr, 100);
    TColumnInfo* name = Add(page, Column("Orders", "Name", "vcha"));
    TColumnInfo* total = Add(page, Column("Order Lines", "Total", "mone"));
    // Key 2 is set before key 1, and the order of the records depends on neither the keys nor this
    // sequence but on sortOrder alone.
    page.sortColumns.Set(2, std::make_unique<TSortColumn>(total, 2, TSortColumn::kDescending));
    page.sortColumns.Set(1, std::make_unique<TSortColumn>(name, 1));
    page.sortOrder.LoadKeys({2, 1});
    COrderInfoArray order;
    page.BuildOrder(order);
    ASSERT_EQ(order.GetCount(), 2u);
    // A table name with a space is put in quotes in the record, while FindSortColumn below takes
    // the plain name and ignores case.
    EXPECT_STREQ(order.ElementAt(0)->table, "\"Order Lines\"");
    EXPECT_STREQ(order.ElementAt(0)->ascending, "false");
    EXPECT_STREQ(order.ElementAt(1)->column, "Name");
    EXPECT_STREQ(order.ElementAt(1)->ascending, "true");
    EXPECT_EQ(page.FindSortColumn("order lines", "TOTAL"), page.sortColumns.Find(2));

    page.sortOrder.LoadKeys({9, 1});
    COrderInfoArray skipping;
    page.BuildOrder(skipping);
    ASSERT_EQ(skipping.GetCount(), 1u) << "a key without a sort column is skipped";
    EXPECT_STREQ(skipping.ElementAt(0)->column, "Name");
}

TEST_F(SpecRecordsTest, UpdateAndDeleteRecordsPerTable) {
    TestCatalog catalog;
    catalog.AddTable("", "Lines", {{"LineID", "long", 0, true}});
    catalog.AddTable("", "Orders", {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}});
    TDetailsInfo page(nullptr);
    page.SetTables({"Lines", "Orders"});
    // Each column tests one rule: Orders.Customer may be updated and gives a value, Lines.Customer
    // belongs to another table and must stay out, and Orders.OrderID has no allowUpdate and gives
    // no value.
    Add(page, Column("Orders", "Customer", "vcha", 30))->allowUpdate = 1;
    Add(page, Column("Lines", "Customer", "vcha", 30))->allowUpdate = 1;
    Add(page, Column("Orders", "OrderID", "long"));

    CCriteriaArray criteria;
    CColumnInfoArray columns;
    // The table is found although its case differs, and the record holds the page's spelling,
    // Orders. The argument is Orders_uid2 because Lines, with a key of its own, stands before
    // Orders in the page's tables.
    page.BuildUpdateCriteria("orders", criteria, columns);
    EXPECT_EQ(Describe(criteria),
              std::vector<std::string>{"none|iseq|OrderID|Orders|<@ARG Orders_uid2>|key|true|false"});
    CValueArray values;
    // The columns array of the criteria is passed on, so it gathers the columns of both steps:
    // OrderID from the criteria first, then Customer from the values, two in all.
    page.BuildUpdateValues("Orders", values, columns);
    ASSERT_EQ(values.GetCount(), 1u);
    const ValueRecord& value = *values.ElementAt(0);
    EXPECT_EQ(std::string(value.column) + "|" + value.value + "|" + value.nullIfEmpty + "|" + value.flagText +
                  "|" + value.quoteValue,
              "Customer|<@ARG Orders_Customer>|false|true|true");
    ASSERT_EQ(columns.GetCount(), 2u);
    EXPECT_STREQ(columns.ElementAt(0)->column, "OrderID");
    EXPECT_STREQ(columns.ElementAt(1)->column, "Customer");

    // Deletion works on this one table, so numbering begins with it and the same key is now read
    // from Orders_uid1.
    page.deleteTable = QStringLiteral("Orders");
    CCriteriaArray deletion;
    CColumnInfoArray deleteColumns;
    page.BuildDeleteCriteria(deletion, deleteColumns);
    EXPECT_EQ(Describe(deletion),
              std::vector<std::string>{"none|iseq|OrderID|Orders|<@ARG Orders_uid1>|key|true|false"});
    EXPECT_EQ(deleteColumns.GetCount(), 1u);
}

TEST_F(SpecRecordsTest, ColumnRecordsAreKeptOncePerColumn) {
    CColumnInfoArray records;
    auto id = Column("Orders", "id", "rowi");
    TInfoBase::AddColumnRecord(records, *id);
    // Quotes and case make no difference when columns are compared, so this counts as Orders.id
    // again and adds no record.
    TInfoBase::AddColumnRecord(records, *Column("\"ORDERS\"", "ID", "rowi"));
    ASSERT_EQ(records.GetCount(), 1u);
    const ColumnRecord& record = *records.ElementAt(0);
    EXPECT_EQ(record.typeCode, FourCC("rowi"));
    EXPECT_EQ(record.flag1, 1);
    EXPECT_EQ(record.flag2, 0);
    EXPECT_EQ(record.mode, 3);
    // The column name is the same but the table is not, so a second record is made. Its type,
    // long, gives mode 0 where rowi gave 3.
    TInfoBase::AddColumnRecord(records, *Column("Order Lines", "id", "long"));
    ASSERT_EQ(records.GetCount(), 2u);
    EXPECT_STREQ(records.ElementAt(1)->table, "\"Order Lines\"");
    EXPECT_EQ(records.ElementAt(1)->mode, 0);
}

TEST_F(SpecRecordsTest, TableListIsOwnerQualifiedAndQuoted) {
    TestCatalog catalog;
    catalog.AddTable("dbo", "Orders", {{"OrderID", "long", 0, true}});
    TSearchInfo page(nullptr);
    // Each name takes another path: Orders gets the owner dbo from the catalog, sales.Lines
    // already names its owner and stays as it is, and Order Lines is not in the catalog, so it
    // gets no owner, just quotes for its space.
    page.SetTables({"Orders", "sales.Lines", "Order Lines"});
    CTextArray tables;
    page.BuildTableList(tables);
    ASSERT_EQ(tables.GetCount(), 3u);
    EXPECT_STREQ(tables.GetAt(0)->GetText(), "dbo.Orders");
    EXPECT_STREQ(tables.GetAt(1)->GetText(), "sales.Lines");
    EXPECT_STREQ(tables.GetAt(2)->GetText(), "\"Order Lines\"");
    tables.DeleteAll();
}

TEST_F(SpecRecordsTest, LongTextsAreCutInRecords) {
    auto column = Column("Orders", QString(200, 'n').toUtf8().constData(), "vcha");
    CriterionRecord record;
    // Both texts, 200 and 300 characters long, are cut to 127, which leaves room for the
    // terminating zero in a field of 128 bytes. The null conjunction and operator fall back to
    // "none" and "iseq".
    FillCriterionRecord(record, *column, QString(300, 'v'), nullptr, nullptr, true);
    EXPECT_EQ(std::strlen(record.column), 127u);
    EXPECT_EQ(std::strlen(record.value), 127u);
    EXPECT_STREQ(record.conjunction, "none");
    EXPECT_STREQ(record.operatorCode, "iseq");
    EXPECT_STREQ(record.includeIfEmpty, "true");
}

}  // namespace
