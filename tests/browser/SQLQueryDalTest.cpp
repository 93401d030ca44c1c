// The SQL Query tool over a DAL definition made in the editor, through the client stand-in: the definition
// carries the host login, the DBMS with its login and the database, and connects with them.

#include "StandInQueryTest.h"

#include "datasources/dal/DALDataSource.h"

namespace {

// Runs typed SQL against a definition that names a host and a DBMS behind it, each with its own
// login. The fixture builds the definition, and each test sets it on the document before the first
// Execute, because Execute opens the connection. One test then reads the inserted row back through
// a separately built data source, which shows that both reached the same database. The other
// follows results into the grid, the status pane and the sheet's pages.
class SQLQueryDalTest : public StandInQueryTest<TDALDSrcManager> {
  protected:
    // The definition "Shop" of host alpha with ann's login, DBMS SQLSRV and database shop.
    CDSPref StoredShop() {
        CDSPref shop;
        shop.HostType = FourCC("dal ");
        shop.Name = "Shop";
        shop.HostName = "alpha";
        shop.UID = "ann";
        shop.PWD = "pw";
        shop.DBMSName = "SQLSRV";
        shop.DBMSUID = "sa";
        shop.DBMSPWD = "sapw";
        shop.DataBase = "shop";
        return StoredAsShop(shop);
    }
};

TEST_F(SQLQueryDalTest, StoredDefinitionConnectsToItsDbmsAndDatabase) {
    Document()->SetDataSource(StoredShop());
    Execute("CREATE TABLE parts (id INTEGER, label VARCHAR(30))");
    ASSERT_TRUE(Document()->IsConnected()) << LogText().toStdString();
    Execute("INSERT INTO parts VALUES (7, 'bolt')");
    EXPECT_FALSE(LogText().contains("-107")) << LogText().toStdString();

    // Built from the same host, logins and database, this second source finds the tool's row only
    // if the definition's values reached the server.
    TDALDataSource other(nullptr, "alpha", "shop");
    other.SetLogin(CText("ann"), CText("pw"));
    other.SetDbms(CText("SQLSRV"), CText("sa"), CText("sapw"));
    ASSERT_EQ(other.ConnectWithRetries(0, 0), 0);
    EXPECT_EQ(Query(other, "SELECT label, id FROM parts; PRINTALL"), ",|bolt,7");
    other.DisconnectCounted(1);
}

TEST_F(SQLQueryDalTest, ASelectShowsTheColumnsItNamesAndItsRowsInTheGrid) {
    Document()->SetDataSource(StoredShop());
    ExpectOutcomeLines({
        {"CREATE TABLE parts (id INTEGER, label VARCHAR(30))", "Success. Rows affected: 0."},
        {"INSERT INTO parts VALUES (7, 'bolt')", "Success. Rows affected: 1."},
        {"INSERT INTO parts VALUES (9, 'nut')", "Success. Rows affected: 1."},
        {"SELECT label, id AS number FROM parts ORDER BY id", "Success. Rows returned: 2."},
    });
    EXPECT_EQ(Document()->ColumnNames(), (QStringList{"label", "number"}));
    EXPECT_EQ(Sheet()->currentWidget(), Sheet()->ResultsPage());
    // Row -1 is the header, where the alias number stands in place of id.
    EXPECT_EQ(GridRow(-1), (QStringList{"label", "number"}));
    EXPECT_EQ(GridRow(0), (QStringList{"bolt", "7"}));
    EXPECT_EQ(GridRow(1), (QStringList{"nut", "9"}));
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 2");

    // Two rows match, but the limit of 1 cuts the result, and the log counts the rows returned,
    // not the matches.
    Window()->ToolBar()->MaxMatchesBox()->setCurrentText("1");
    ExpectOutcomeLines({{"SELECT id FROM parts ORDER BY id", "Success. Rows returned: 1."}});
    EXPECT_EQ(GridRow(-1), QStringList{"id"});
    EXPECT_EQ(GridRow(0), QStringList{"7"});
    EXPECT_EQ(Grid()->RowCount(), 1);

    // A SELECT without rows turns the sheet to the logs page and clears the row the last one left
    // in the grid.
    ExpectOutcomeLines({{"SELECT id FROM parts WHERE id > 100", "Success. Rows returned: 0."}});
    EXPECT_EQ(Sheet()->currentWidget(), Sheet()->LogsPage());
    EXPECT_EQ(Grid()->RowCount(), 0);
}

}  // namespace
