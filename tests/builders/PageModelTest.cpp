// The Search Builder's page models: column defaults, titles, tables and key columns from the catalog.

#include "BuilderTestSupport.h"
#include "builders/PageInfo.h"
#include "builders/resources/BuilderIds.h"
#include "shell/WindowUtilities.h"

#include <limits>

namespace {

class PageModelTest : public IsolatedUserTest {};

// Besides the sizes, the type picks the search operator: "swth" for the character types and "iseq"
// for the others. A text width is the length capped at 40, so 100 gives a width of 40 and a
// maximum of 100, while a length of 0 leaves the maximum at the largest int32.
TEST_F(PageModelTest, DefaultsByTypeCode) {
    const struct {
        const char* type;
        int32_t length;
        int16_t fieldType;
        int16_t size;
        int32_t maxLength;
        int16_t rows;
        int32_t multiLine;
        const char* operatorCode;
    } cases[] = {
        {"date", 0, kTextField, 10, 20, 1, 0, "iseq"},
        {"time", 0, kTextField, 12, 15, 1, 0, "iseq"},
        {"tims", 0, kTextField, 23, 36, 1, 0, "iseq"},
        {"mone", 0, kTextField, 10, 30, 1, 0, "iseq"},
        {"shor", 0, kTextField, 10, 30, 1, 0, "iseq"},
        {"vcha", 100, kTextField, 40, 100, 1, 0, "swth"},
        {"vcha", 25, kTextField, 25, 25, 1, 0, "swth"},
        {"text", 0, kTextField, 40, std::numeric_limits<int32_t>::max(), 1, 0, "swth"},
        {"lcha", 0, kTextField, 40, std::numeric_limits<int32_t>::max(), 3, 1, "swth"},
        {"bool", 0, kRadioButtons, 1, 1, 1, 0, "iseq"},
        {"blob", 0, kTextField, 1, 1, 1, 0, "iseq"},
    };
    for (const auto& each : cases) {
        auto column = Column("T", "c", each.type, each.length);
        EXPECT_EQ(column->fieldType, each.fieldType) << each.type;
        EXPECT_EQ(column->textOptions.width, each.size) << each.type << each.length;
        EXPECT_EQ(column->textOptions.maxLength, each.maxLength) << each.type << each.length;
        EXPECT_EQ(column->textOptions.height, each.rows) << each.type;
        EXPECT_EQ(column->textOptions.scrolling, each.multiLine) << each.type;
        EXPECT_EQ(column->operatorCode, static_cast<int32_t>(Code(each.operatorCode))) << each.type;
    }
    // A search needs a third choice beside true and false: "Ignore" has an empty value. None of
    // the three starts out selected.
    auto flag = Column("T", "Active", "bool");
    ASSERT_EQ(flag->fieldValues.size(), 3);
    const char* expected[][2] = {{"True", "1"}, {"False", "0"}, {"Ignore", ""}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flag->fieldValues[i].label, expected[i][0]);
        EXPECT_EQ(flag->fieldValues[i].value, expected[i][1]);
        EXPECT_EQ(flag->fieldValues[i].selected, 0);
    }
}

// A stored title is used for both kinds of column. Without one, a stored column keeps its name
// unchanged, while a catalog column takes the catalog's title or else a readable form of its name.
TEST_F(PageModelTest, TitlesComeFromThePreferencesTheCatalogOrTheName) {
    SetFieldTitle("Orders", "cust", "Customer");
    EXPECT_EQ(Column("Orders", "cust", "vcha")->fieldTitle, "Customer");
    EXPECT_EQ(Column("Orders", "first_name", "vcha")->fieldTitle, "first_name") << "a stored column's name";

    // The same catalog column is changed step by step: first a name with a stored title, then one
    // without, then one with a title from the catalog.
    CColumnInfo catalog;
    catalog.SetTableName("Orders");
    catalog.SetName("cust");
    EXPECT_EQ(TColumnInfo(catalog).fieldTitle, "Customer");
    catalog.SetName("first_name");
    EXPECT_EQ(TColumnInfo(catalog).fieldTitle, "First name");
    catalog.SetTitle("Given");
    EXPECT_EQ(TColumnInfo(catalog).fieldTitle, "Given");
}

// A title already used by another table gets the first free number, so B gives Name1 and C,
// finding that taken too, gives Name2. A repeat within one table keeps its title.
TEST_F(PageModelTest, TitlesAreUniqueAcrossTables) {
    TSearchInfo page(nullptr);
    Add(page, Column("A", "Name", "vcha"));
    EXPECT_EQ(Add(page, Column("B", "Name", "vcha"))->fieldTitle, "Name1");
    EXPECT_EQ(Add(page, Column("C", "Name", "vcha"))->fieldTitle, "Name2");
    EXPECT_EQ(Add(page, Column("A", "Name", "vcha"))->fieldTitle, "Name") << "the same table is not numbered";
}

// Positions count from 1. Adding at a taken position replaces that column and hands the old one
// back, so the caller owns it and can keep it or let it go.
TEST_F(PageModelTest, ReplacedColumnGoesBackToTheCaller) {
    TSearchInfo page(nullptr);
    Add(page, Column("A", "Name", "vcha"));
    std::unique_ptr<TColumnInfo> replaced = page.AddColumn(Column("A", "City", "vcha"), 1);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->columnName, "Name");
    EXPECT_EQ(page.GetColumn(1)->columnName, "City");
}

TEST_F(PageModelTest, NamesOfColumnsAndTables) {
    auto column = Column("Orders", "Total", "vcha");
    EXPECT_EQ(column->GetQualifiedTableName(), "Orders");
    // The owner shows up in the qualified table name but not in the form name, which stays
    // Orders_Total.
    column->tableQualifier = QStringLiteral("dbo");
    EXPECT_EQ(column->GetQualifiedTableName(), "dbo.Orders");
    EXPECT_EQ(column->GetFormName(), "Orders_Total");
    // The numeric types, the boolean and "rowi" go without quotes; text and date types need them.
    for (const char* type : {"bool", "deci", "dobl", "floa", "long", "mone", "rowi", "shor"})
        EXPECT_FALSE(Column("T", "c", type)->NeedsQuotes()) << type;
    for (const char* type : {"vcha", "date", "text", "tims"})
        EXPECT_TRUE(Column("T", "c", type)->NeedsQuotes()) << type;

    // Table names are gathered without regard to case, so "orders" adds nothing after "Orders",
    // and a column with no table adds none even when it may be updated.
    TDetailsInfo page(nullptr);
    Add(page, Column("Orders", "a", "vcha"))->allowUpdate = 1;
    Add(page, Column("orders", "b", "vcha"));
    Add(page, Column("Lines", "c", "vcha"))->allowUpdate = 1;
    Add(page, Column("", "d", "vcha"))->allowUpdate = 1;
    QStringList updatable, all;
    page.GetUpdatableTables(updatable);
    page.GetAllTables(all);
    EXPECT_EQ(updatable, QStringList({"Orders", "Lines"}));
    EXPECT_EQ(all, QStringList({"Orders", "Lines"}));
    // SetTables drops the empty name, so later walks over the tables need not check for it.
    page.SetTables({"Orders", "", "Lines"});
    EXPECT_EQ(page.tables, QStringList({"Orders", "Lines"}));
    EXPECT_TRUE(page.AnyUpdatable());
    EXPECT_EQ(page.FindColumn("ORDERS", "B"), page.GetColumn(2));
}

// Keys come from the page's tables through the catalog, even while the page has no columns. Notes
// has no keys and Missing is unknown to the catalog; both are passed over without an error.
TEST_F(PageModelTest, KeyColumnsComeFromTheCatalog) {
    TestCatalog catalog;
    catalog.AddTable("dbo", "Orders",
                     {{"OrderID", "long", 0, true}, {"Customer", "vcha", 30}, {"Line", "shor", 0, true}});
    catalog.AddTable("", "Notes", {{"Text", "vcha", 30}});
    TSearchInfo page(nullptr);
    page.SetTables({"Orders", "Notes", "Missing"});
    KeyColumnList keys;
    page.CollectKeyColumns(keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0]->columnName, "OrderID");
    EXPECT_EQ(keys[1]->columnName, "Line");
    EXPECT_EQ(keys[0]->primaryKey, 1);

    // The key column is on the page twice but counts once, and Customer is no key, so the count is
    // 1.
    Add(page, Column("Orders", "OrderID", "long"));
    Add(page, Column("Orders", "OrderID", "long"));
    Add(page, Column("Orders", "Customer", "vcha"));
    EXPECT_EQ(page.CountKeyColumns(), 1);
    // Quotes around the table and column names do not hinder the lookup in the catalog.
    EXPECT_TRUE(TInfoBase::IsKeyInCatalog(*Column("\"Orders\"", "\"OrderID\"", "long")));

    KeyColumnList ofTable;
    page.CollectKeyColumnsOfTable("dbo.Orders", ofTable);
    EXPECT_EQ(ofTable.size(), 2u) << "the owner-qualified name stands for the same table";
}

// The result is 0 when the tables have keys and 1 when one has none or there are no tables.
TEST_F(PageModelTest, CheckPrimaryKeysStopsAtATableWithoutKeysAndNamesIt) {
    TestCatalog catalog;
    catalog.AddTable("", "A", {{"id", "long", 0, true}});
    catalog.AddTable("", "B", {{"text", "vcha", 10}});
    TSearchInfo page(nullptr);
    MessageRecorder messages;
    // Old text in the string shows that the check clears it, so a caller may use one string for
    // several checks.
    QString withoutKeys = "stale";
    EXPECT_EQ(page.CheckPrimaryKeys(withoutKeys), 1);
    EXPECT_EQ(withoutKeys, "") << "no tables: no table to name";
    page.SetTables({"A"});
    EXPECT_EQ(page.CheckPrimaryKeys(withoutKeys), 0);
    // B comes before Missing, so the check ends at B and names it without getting to the unknown
    // table.
    page.SetTables({"A", "B", "Missing"});
    EXPECT_EQ(page.CheckPrimaryKeys(withoutKeys), 1);
    EXPECT_EQ(withoutKeys, "B");
    EXPECT_TRUE(messages.texts.isEmpty()) << "the page's store asks nothing: the window that checks tells the user";
}

// Each snippet comes back as its number in brackets, so two swapped templates would change the
// joined text. The default borders differ as well: 1 for the records page and 0 for the search
// page.
TEST_F(PageModelTest, PagesTakeTheirTextsFromTheBuilderTemplates) {
    TestSnippets snippets;
    TSearchInfo search(&snippets);
    TRecordsInfo records(&snippets, 100);
    TDetailsInfo details(&snippets);
    EXPECT_EQ(search.headerHtml + search.footerHtml + search.noRecordsHtml, "[6402][6401][6403]");
    EXPECT_EQ(records.headerHtml + records.footerHtml + records.nextPreviousHtml, "[6408][6407][6404]");
    EXPECT_EQ(details.headerHtml + details.footerHtml, "[6405][6406]");
    EXPECT_EQ(details.deleteResponseHtml + details.updateResponseHtml, "[6400][6409]");
    EXPECT_EQ(records.pageFormat.border, "1");
    EXPECT_EQ(search.pageFormat.border, "0");
    EXPECT_EQ(search.pageFormat.cellPadding, "default");
    TSearchInfo without(nullptr);
    EXPECT_TRUE(without.headerHtml.isEmpty());
}

// An index outside the list gives -1, negative ones included. LoadKeys returns how many keys it
// took and replaces the earlier ones, so loading an empty list clears the order.
TEST_F(PageModelTest, KeyOrderAndButtons) {
    TKeyOrder order;
    EXPECT_EQ(order.GetKey(0), -1);
    EXPECT_EQ(order.LoadKeys({7, 3}), 2);
    EXPECT_EQ(order.GetKey(1), 3);
    EXPECT_EQ(order.GetKey(2), -1);
    EXPECT_EQ(order.GetKey(-1), -1);
    EXPECT_EQ(order.LoadKeys({}), 0);
    EXPECT_EQ(order.GetKey(0), -1);

    // Type 1 is the reset button, while 2, 4 and 8 all give SUBMIT. A type outside these gets a
    // name too, not a null pointer.
    for (auto [type, name] :
         {std::pair{1, "RESET"}, {2, "SUBMIT"}, {4, "SUBMIT"}, {8, "SUBMIT"}, {16, "UNKNOWN"}})
        EXPECT_STREQ(THtmlButton("", "", type).GetTypeName(), name) << type;
    // The label and the caption are separate texts: the first has an ampersand and a colon, the
    // second is the plain word.
    auto save = MakeDefaultButton(THtmlButton::kSave);
    EXPECT_EQ(save->label, "&Save:");
    EXPECT_EQ(save->caption, "Save");
    save->SetTitleText("Store");
    EXPECT_EQ(save->GetTitleText(), "Store");
}

}  // namespace
