// The SQL Query tool over a stored Oracle definition, through the client stand-in: typed SQL and the
// SELECT a dropped Search action appends.

#include "StandInQueryTest.h"

namespace {

// Takes one Oracle definition through the two ways a statement can reach the tool: typed into the
// text, and appended by dropping a Search action. The fixture builds the definition, and the test
// uses it both as the document's data source and as the source of the action. The typed part must
// come first, since it connects the tool and commits the rows that the appended SELECT then reads.
class SQLQueryOracleTest : public StandInQueryTest<TOCIDSrcManager> {
  protected:
    // The definition "Shop" of the service ORCL with scott's login.
    CDSPref StoredShop() {
        CDSPref shop;
        shop.HostType = FourCC("oci ");
        shop.HostName = "ORCL";
        shop.UID = "scott";
        shop.PWD = "tiger";
        return StoredAsShop(shop);
    }
};

TEST_F(SQLQueryOracleTest, TypedSqlAndADroppedSearchActionsSelectRunOnTheOracleDefinition) {
    const CDSPref shop = StoredShop();
    Document()->SetDataSource(shop);
    EXPECT_EQ(Window()->ToolBar()->DataSourceLabel(), "Shop");
    Execute("CREATE TABLE parts (id NUMBER(5), label VARCHAR2(30))");
    ExpectOutcomeLines({
        {"INSERT INTO parts VALUES (7, 'bolt')", "Success. Rows affected: 1."},
        {"INSERT INTO parts VALUES (9, 'nut')", "Success. Rows affected: 1."},
    });
    ASSERT_TRUE(Document()->IsConnected()) << LogText().toStdString();
    RunWork(&CSQLQueryDocument::OnCommit);

    Execute("SELECT label, id FROM parts ORDER BY id");
    EXPECT_EQ(Row(0), (QStringList{"bolt", "7"})) << LogText().toStdString();
    EXPECT_EQ(Row(1), (QStringList{"nut", "9"}));
    EXPECT_EQ(Grid()->RowCount(), 2);
    EXPECT_EQ(GridRow(-1), (QStringList{"label", "id"}));
    EXPECT_EQ(GridRow(1), (QStringList{"nut", "9"}));
    EXPECT_EQ(Window()->PaneText(1), "Total Rows: 2");

    // The action asks for id before label, the reverse of the typed SELECT, so rows that begin
    // with the number can only come from the appended statement.
    const auto search = SearchAction("FindParts", shop, "parts", {"id", "label"});
    // With the text cleared, whatever it holds after the drop was put there by the action.
    Text()->clear();
    DropActions({search.get()});
    const QString appended = Text()->toPlainText();
    EXPECT_TRUE(appended.startsWith("SELECT ")) << appended.toStdString();
    EXPECT_TRUE(Document()->IsConnected()) << "the tool's own data source is not reconnected";
    RunAndWait();
    EXPECT_EQ(Row(0), (QStringList{"7", "bolt"})) << appended.toStdString() << "\n"
                                                  << LogText().toStdString();
    EXPECT_EQ(Row(1), (QStringList{"9", "nut"}));
    EXPECT_EQ(GridRow(0), (QStringList{"7", "bolt"}));
    EXPECT_EQ(Grid()->RowCount(), 2);
}

}  // namespace
