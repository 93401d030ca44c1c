// The SQL Query tool over a DAL definition made in the editor, through the client stand-in: the definition
// carries the host login, the DBMS with its login and the database, and connects with them.

#include "SQLQueryTestSupport.h"

#include "browser/DSrcTypeManager.h"
#include "datasources/StandInSupport.h"
#include "datasources/dal/DALDataSource.h"

namespace {

class SQLQueryDalTest : public SQLQueryTest {
  protected:
    void SetUp() override {
        SQLQueryTest::SetUp();
        ASSERT_NE(OpenWindow(), nullptr);
    }
    void TearDown() override {
        if (Document() != nullptr) Document()->OnDisconnect();
        SQLQueryTest::TearDown();
    }

    StandInFolder standIns_;
    TDALDSrcManager dal_;
};

TEST_F(SQLQueryDalTest, StoredDefinitionConnectsToItsDbmsAndDatabase) {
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
    shop.AskForLogin = 0;
    dal_.StoreNewDataSource("Shop", shop);
    CDSPref stored;
    ASSERT_EQ(dal_.LoadDataSource("Shop", stored), 0);

    Document()->SetDataSource(stored);
    Execute("CREATE TABLE parts (id INTEGER, label VARCHAR(30))");
    ASSERT_TRUE(Document()->IsConnected()) << LogText().toStdString();
    Execute("INSERT INTO parts VALUES (7, 'bolt')");
    EXPECT_FALSE(LogText().contains("-107")) << LogText().toStdString();

    TDALDataSource other(nullptr, "alpha", "shop");
    other.SetLogin(CText("ann"), CText("pw"));
    other.SetDbms(CText("SQLSRV"), CText("sa"), CText("sapw"));
    ASSERT_EQ(other.ConnectWithRetries(0, 0), 0);
    EXPECT_EQ(Query(other, "SELECT label, id FROM parts; PRINTALL"), ",|bolt,7");
    other.DisconnectCounted(1);
}

}  // namespace
