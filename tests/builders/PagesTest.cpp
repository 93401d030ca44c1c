// The three generated pages against hand-written golden pages.

#include "BuilderTestSupport.h"
#include "builders/PageInfo.h"

namespace {

// Compares the HTML written by the search, record list and detail page classes byte for byte with
// named entries of pages.txt. A test fills a page object with tables, columns and buttons, has it
// write into an empty QString and compares the bytes. Where key columns matter, a TestCatalog
// describing the table is set up before the page, because the calls that add columns to a page say
// nothing about keys. Some checks look for an empty page, a missing form or the text of a single
// link instead of a golden page.
class PagesTest : public IsolatedUserTest {
  protected:
    TestSnippets snippets;
};

std::string Page(const std::string& name) {
    return Golden("pages.txt", name);
}

TEST_F(PagesTest, SearchFormToTheListWithStartRow) {
    TSearchInfo page(&snippets);
    page.SetTables({"Customers"});
    Add(page, Column("Customers", "Name", "vcha", 50))->textOptions.width = 40;
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kFind));
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kReset));
    QString output;
    page.WriteSearchPage(output, true, true);
    EXPECT_EQ(Bytes(output), Page("search-to-list-with-start-row"));
}

TEST_F(PagesTest, SearchFormToTheDetailWithRepeatedTitlesAndACheckBox) {
    TSearchInfo page(&snippets);
    page.SetTables({"Customers"});
    page.pageFormat.border = QStringLiteral("none");
    page.pageFormat.cellSpacing = QStringLiteral("Default");
    page.pageFormat.backgroundColour = QStringLiteral("#FFFFFF");
    TColumnInfo* region = Add(page, Column("Customers", "Price", "vcha", 10));
    region->visitorEntersValue = 0;
    region->fixedValue = QStringLiteral("West");
    Add(page, Column("Customers", "Price", "mone"));
    // The same column once more: with the fixed one above, the name Price is now used three times,
    // which gives the suffixes _1 and _2.
    Add(page, Column("Customers", "Price", "mone"));
    TColumnInfo* active = Add(page, Column("Customers", "Active", "shor"));
    active->fieldType = kCheckBox;
    active->checkboxValues.checkedValue = QStringLiteral("Y");
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kFind));
    page.buttons.push_back(MakeDefaultButton(THtmlButton::kReset));

    // The fixed column takes the first name, so the form's fields are numbered as the criteria read them.
    EXPECT_EQ(page.FieldNames(), QStringList({"Price", "Price_1", "Price_2", "Active"}));
    QString output;
    page.WriteSearchPage(output, false, false);
    EXPECT_EQ(Bytes(output), Page("search-to-detail"));
}

TEST_F(PagesTest, SearchFormWithoutVisitorFieldsIsEmpty) {
    TSearchInfo page(&snippets);
    // The only column has a fixed value, so the visitor would have nothing to fill in. The page
    // stays empty even with both flags true, rather than showing a form without fields.
    Add(page, Column("Customers", "Region", "vcha", 10))->visitorEntersValue = 0;
    QString output;
    page.WriteSearchPage(output, true, true);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(PagesTest, RecordListLinksToTheDetailAndPages) {
    TestCatalog catalog;
    // The fourth value marks OrderID as the table's key, which the link to the detail page needs
    // to name the record.
    catalog.AddTable("", "Orders", {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}});
    TRecordsInfo page(&snippets, 100);
    page.SetTables({"Orders"});
    Add(page, Column("Orders", "OrderID", "long"))->displayKind = kDisplayLinkToDetail;
    Add(page, Column("Orders", "Customer", "vcha", 30));
    page.multiplePages = 1;
    QString output;
    page.WriteRecordList(output);
    EXPECT_EQ(Bytes(output), Page("record-list"));
}

TEST_F(PagesTest, DetailPageWithUpdateAndDeleteForms) {
    TestCatalog catalog;
    catalog.AddTable("", "Orders",
                     {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}, {"Paid", "shor"}});
    TDetailsInfo page(&snippets);
    page.SetTables({"Orders"});
    Add(page, Column("Orders", "OrderID", "long"));
    Add(page, Column("Orders", "Customer", "vcha", 30))->allowUpdate = 1;
    TColumnInfo* paid = Add(page, Column("Orders", "Paid", "shor"));
    paid->allowUpdate = 1;
    paid->fieldType = kCheckBox;
    paid->checkboxValues.checkedValue = QStringLiteral("Y");
    for (int32_t type : {THtmlButton::kSave, THtmlButton::kReset, THtmlButton::kDelete})
        page.buttons.push_back(MakeDefaultButton(type));
    page.allowDelete = 1;
    page.deleteTable = QStringLiteral("Orders");
    QString output;
    page.WriteDetailPage(output);
    EXPECT_EQ(Bytes(output), Page("detail-with-update-and-delete"));

    // allowDelete stays 1 here: without a table to delete from, the flag alone gives no delete
    // form.
    page.deleteTable.clear();
    // GetColumn counts from 1, so 2 is Customer and 3 is Paid, the two columns made updatable
    // above.
    page.GetColumn(2)->allowUpdate = 0;
    page.GetColumn(3)->allowUpdate = 0;
    // Emptied so that the search for a FORM tag cannot find the forms of the first page.
    output.clear();
    page.WriteDetailPage(output);
    EXPECT_EQ(output.indexOf("<FORM"), -1) << "nothing to update and no delete table: no form";
}

TEST_F(PagesTest, KeyArgumentsAreNamedAfterTheCleanTable) {
    TestCatalog catalog;
    catalog.AddTable("dbo", "Orders", {{"OrderID", "long", 0, true}});
    catalog.tables.back()->SetColumnQualifiers();
    TRecordsInfo page(&snippets, 100);
    page.SetTables({"dbo.Orders"});
    KeyColumnList keys;
    page.CollectKeyColumns(keys);
    QString link;
    page.BuildDetailLink(keys, link, "detail");
    // The argument name is the table name without its dot, dbo.Orders giving dboOrders, then _uid
    // and the key's number from 1. The column tag keeps the dotted name in quotes.
    EXPECT_EQ(
        Bytes(link),
        "<@CGI><@APPFILE>?_function=detail&dboOrders_uid1=<@COLUMN \"dbo.Orders.OrderID\" ENCODING=URL>");
    // Without key columns nothing tells one record from another, so no link is built, not even its
    // fixed first part.
    keys.clear();
    link.clear();
    page.BuildDetailLink(keys, link, "detail");
    EXPECT_TRUE(link.isEmpty());
}

}  // namespace
