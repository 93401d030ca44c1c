/*
 * Tests the application's services around data sources: finding tables and columns, quoting
 * identifiers, collecting field values, and opening and selecting the data source named in a
 * specification. Lookups and quoting go by the two tables that the fixture adds to the fake
 * browser. Opening is tested in two steps, with the fake holding back its answer until the test
 * finishes the open.
 */
#include "DataSourceBrowserDouble.h"

#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/specs/SearchSpecification.h"
#include "shell/AdminApplication.h"
#include "shell/WindowUtilities.h"

#include <gtest/gtest.h>

namespace {

// The application with a browser whose current data source has dbo.orders and sales."order lines".
class DataSourceServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        browser.AddTable("dbo", "Orders", {"id", "total"});
        browser.AddTable("sales", "order lines", {"line"});
    }

    CAdminApplication application;
    FakeDataSourceBrowser browser;
};

TEST_F(DataSourceServicesTest, TablesAreFoundByNameOrQualifiedNameIgnoringCase) {
    EXPECT_EQ(application.FindTableInfo("DBO.orders"), browser.tables[0].get());
    EXPECT_EQ(application.FindTableInfo("orders"), browser.tables[0].get());
    // An owner that does not match must give null, not fall back to the bare table name, which
    // would have been found.
    EXPECT_EQ(application.FindTableInfo("other.orders"), nullptr);
    EXPECT_EQ(application.FindColumnInfo("dbo.Orders", "TOTAL")->GetName(), "total");
    EXPECT_EQ(application.FindColumnInfo("dbo.Orders", "missing"), nullptr);
}

TEST_F(DataSourceServicesTest, IdentifiersAreQuotedUnlessPlainOrAQualifiedKnownTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"orders", "orders"},
        {"dbo.orders", "dbo.orders"},
        {"first name", "\"first name\""},
        {"sales.order lines", "sales.order lines"},  // a known table, named with its owner
        {"order lines", "\"order lines\""},          // the table's own name still needs quotes
        {"caf\u00e9", "caf\u00e9"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.in);
        // QuoteIdentifier changes its argument in place, hence the fresh string for each case. The
        // accented name shows that a letter outside ASCII does not call for quotes.
        QuoteIdentifier(text);
        EXPECT_EQ(text, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST_F(DataSourceServicesTest, FieldValuesOverwriteTheSameColumnAndMarkUnknownTypes) {
    CColumnInfoArray columns;
    AddFieldValue(columns, "orders", "id", int32_t(FourCC("long")));
    // Quotes and case are ignored in the comparison, so this hits the first row and replaces both
    // its name and its type. Four calls therefore leave three rows.
    AddFieldValue(columns, "'ORDERS'", "\"ID\"", int32_t(FourCC("shor")));
    AddFieldValue(columns, "orders", "first name", -1);
    AddFieldValue(columns, "orders", "row", int32_t(FourCC("rowi")));
    ASSERT_EQ(columns.GetCount(), 3u);
    ColumnRecord record;
    columns.GetAt(0, record);
    EXPECT_STREQ(record.column, "ID");
    EXPECT_EQ(record.typeCode, FourCC("shor"));
    EXPECT_EQ(record.flag1, 1);
    columns.GetAt(1, record);
    // The name with a blank is stored quoted, and the type -1 given above is stored as the marker
    // '!CST'.
    EXPECT_STREQ(record.column, "\"first name\"");
    EXPECT_EQ(record.typeCode, FourCC("!CST"));
    columns.GetAt(2, record);
    EXPECT_EQ(record.mode, 3);
}

TEST_F(DataSourceServicesTest, DataSourcesOfSpecificationsOpenAndSelectThroughTheBrowser) {
    TSearchSpecification search;
    CDSPref sales;
    sales.HostType = FourCC("odbc");
    sales.Name = "Sales";
    sales.HostName = "sales-dsn";
    StoreDSPrefInSpec(sales, search);
    QList<bool> answers;
    const auto answer = [&](bool open) { answers << open; };
    browser.opensWait = true;
    application.OpenDataSourceOfSpec(&search, answer);
    EXPECT_TRUE(answers.isEmpty()) << "the open answers once the browser has loaded the data source";
    browser.FinishOpens();
    EXPECT_EQ(answers, QList<bool>{true});
    EXPECT_TRUE(application.IsDataSourceOpen(sales));
    application.SelectDataSourceOfSpec(&search);
    EXPECT_EQ(browser.selected, QStringList{"Sales"});
    // No FinishOpens follows although opens still wait: without a specification the answer is
    // false at once and does not depend on the browser finishing anything.
    application.OpenDataSourceOfSpec(nullptr, answer);
    EXPECT_EQ(answers, (QList<bool>{true, false}));
}

}  // namespace
