// The catalog access over real SQLite and PostgreSQL databases.

#include "browser/ChosenTables.h"
#include "browser/DataSourceInfo.h"
#include "browser/SelectTablesDlg.h"

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "platform/Registry.h"

namespace {

// The tests follow one order: describe the data source, open the info object, load the tables,
// then close. Modal dialogs are answered by handlers set up before the load that may open them.
class DataSourceInfoTest : public BrowserTest {
  protected:
    // Writes a numeric option where the editor keeps its general options, so it must be called
    // before the load that is to use it. A failed assertion here leaves only this helper; the
    // calling test goes on.
    void SetGeneralOption(const char* name, uint32_t value) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegistryCreateKey(HKEY_CURRENT_USER, "Software\\Ostramend\\Vessa3\\3.0\\Editor\\GeneralOptions",
                              KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
        RegistrySetDword(key, name, value);
        RegistryCloseKey(key);
    }
    static QStringList Names(const TableList& tables) {
        QStringList names;
        for (const auto& table : tables) names.append(table->GetQualifiedName());
        return names;
    }
};

TEST_F(DataSourceInfoTest, LoadsTablesAndColumnsInCatalogOrderWithADefaultKey) {
    SqliteCatalog catalog(Folder());
    // The boolean comes first so that the default key cannot simply be the first column: "paid" is
    // passed over and "id" is taken.
    catalog.Run("CREATE TABLE orders (paid BOOLEAN, id INTEGER, note VARCHAR(30))");
    // Neither a boolean nor a blob can serve as a key, so this table must end up without one.
    catalog.Run("CREATE TABLE blobs (flag BOOLEAN, data BLOB)");
    catalog.Run("CREATE VIEW recent AS SELECT id FROM orders");
    CDataSourceInfo info(catalog.Descriptor());
    ASSERT_EQ(info.Open(), 0);
    std::unique_ptr<TableList> tables;
    ASSERT_EQ(info.LoadTables(catalog.dsn, tables), 0);
    ASSERT_TRUE(tables);
    // The order is the catalog's and not alphabetical, since orders comes before blobs.
    EXPECT_EQ(Names(*tables), (QStringList{"orders", "blobs", "recent"}));
    const CTableInfo& orders = *(*tables)[0];
    ASSERT_EQ(orders.Columns().size(), 3u);
    EXPECT_EQ(orders.Columns()[0]->GetName(), "paid");
    EXPECT_EQ(orders.Columns()[2]->GetName(), "note");
    EXPECT_EQ(orders.Columns()[1]->GetTableName(), "orders");
    EXPECT_EQ(orders.Columns()[1]->GetQualifier(), "");
    EXPECT_FALSE(orders.Columns()[0]->IsPrimaryKey()) << "a boolean is no key";
    EXPECT_TRUE(orders.Columns()[1]->IsPrimaryKey()) << "the first keyable column";
    EXPECT_FALSE(orders.Columns()[2]->IsPrimaryKey());
    for (const auto& column : (*tables)[1]->Columns()) EXPECT_FALSE(column->IsPrimaryKey());
    EXPECT_EQ((*tables)[2]->GetType(), "VIEW");
    EXPECT_EQ(info.Close(), 0);
}

TEST_F(DataSourceInfoTest, AboveTheTableLimitTheUserChoosesTheTables) {
    SqliteCatalog catalog(Folder());
    catalog.MakeTables(25);
    {
        // The block ends the first dialog handler and info object before the next ones are made.
        CDataSourceInfo info(catalog.Descriptor());
        ASSERT_EQ(info.Open(), 0);
        std::unique_ptr<TableList> tables;
        // If a dialog did open, this answer would cancel it and the load would fail; the zero
        // count confirms that none was shown.
        ModalAnswer<CSelectTablesDlg> none([](CSelectTablesDlg& dialog) { dialog.reject(); });
        EXPECT_EQ(info.LoadTables(catalog.dsn, tables), 0);
        EXPECT_EQ(none.shown, 0) << "25 tables load directly";
        EXPECT_EQ(tables->size(), 25u);
        info.Close();
    }
    // The 26th table crosses the limit: 25 load without a question, 26 open the dialog.
    catalog.Run("CREATE TABLE t26 (id INTEGER)");
    CDataSourceInfo info(catalog.Descriptor());
    ASSERT_EQ(info.Open(), 0);
    std::unique_ptr<TableList> tables;
    ModalAnswer<CSelectTablesDlg> cancel([](CSelectTablesDlg& dialog) { dialog.reject(); });
    EXPECT_EQ(info.LoadTables(catalog.dsn, tables), -1);
    EXPECT_EQ(cancel.shown, 1);
    // Cancelling leaves a null list, unlike a kind without a data source, which gives an empty
    // one. Callers must check the pointer as well as the return value.
    EXPECT_EQ(tables, nullptr);

    ModalAnswer<CSelectTablesDlg> choose([](CSelectTablesDlg& dialog) {
        EXPECT_EQ(dialog.UseList()->count(), 0) << "26 tables: nothing preselected";
        for (const char* name : {"t3", "t26"})
            dialog.AvailableList()->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        dialog.MoveSelectedToUseList();
        dialog.accept();
    });
    EXPECT_EQ(info.LoadTables(catalog.dsn, tables), 0);
    ASSERT_TRUE(tables);
    // The result is in text order, where "t26" comes before "t3", although t3 was selected first.
    EXPECT_EQ(Names(*tables), (QStringList{"t26", "t3"}));
    EXPECT_EQ((*tables)[0]->Columns().size(), 1u);
    info.Close();
}

TEST_F(DataSourceInfoTest, RememberedChoiceNarrowsTheNextLoad) {
    SqliteCatalog catalog(Folder());
    catalog.MakeTables(3);
    // "T2" finds the table t2 because case is ignored, and "gone" matches no table and is passed
    // over. Three tables are below the limit, so the choice narrows the load without a dialog.
    ASSERT_TRUE(WriteChosenTables(catalog.dsn, {"T2", "gone"}));
    CDataSourceInfo info(catalog.Descriptor());
    ASSERT_EQ(info.Open(), 0);
    std::unique_ptr<TableList> tables;
    ASSERT_EQ(info.LoadTables(catalog.dsn, tables), 0);
    EXPECT_EQ(Names(*tables), QStringList{"t2"});
    EXPECT_EQ(info.LoadTables(QString(200, QLatin1Char('x')), tables), 0);
    EXPECT_EQ(tables->size(), 3u) << "a name too long for the record has no remembered choice";
    info.Close();
}

TEST_F(DataSourceInfoTest, KindsWithoutADataSourceGiveMinusOneAndAnEmptyList) {
    // Neither kind leads to a data source, yet each call on the object must still return normally.
    for (uint32_t kind : {FourCC("java"), FourCC("xxxx")}) {
        CDSPref descriptor;
        descriptor.HostType = kind;
        descriptor.HostName = "host";
        CDataSourceInfo info(descriptor);
        EXPECT_EQ(info.Open(), -1);
        EXPECT_EQ(info.Close(), -1);
        std::unique_ptr<TableList> tables;
        EXPECT_EQ(info.LoadTables("host", tables), -1);
        // The load fails but still hands back a list, so a caller can go through it without a null
        // check in this case.
        ASSERT_TRUE(tables);
        EXPECT_TRUE(tables->empty());
        EXPECT_EQ(info.ChooseTables(tables), -1);
        EXPECT_TRUE(tables->empty());
        CTableInfo table;
        EXPECT_EQ(info.LoadColumns(&table), -1);
        TableList empty;
        // With no tables there is no column load that could fail, so the result is 0 even without
        // a data source.
        EXPECT_EQ(info.LoadColumnsOfTables(&empty), 0);
    }
}

TEST_F(DataSourceInfoTest, PostgresTablesOfOneNameNameTheirOwners) {
    if (EnvironmentValue("VESSA_PG_HOST").empty())
        FAIL() << "PostgreSQL is not running: run through scripts/postgres.sh";
    auto admin = OpenDataSource(PostgresDatabase());
    // The drops come first so that schemas left by an interrupted run do not make the creates
    // fail. Both schemas get a table named orders with different columns, so only the owner tells
    // them apart.
    for (const char* statement :
         {"DROP SCHEMA IF EXISTS vessa_catalog_a CASCADE", "DROP SCHEMA IF EXISTS vessa_catalog_b CASCADE",
          "CREATE SCHEMA vessa_catalog_a", "CREATE SCHEMA vessa_catalog_b",
          "CREATE TABLE vessa_catalog_a.orders (id INTEGER, note VARCHAR(10))",
          "CREATE TABLE vessa_catalog_b.orders (code VARCHAR(4))"})
        ASSERT_EQ(admin->Execute(statement), 0) << statement;
    // A server may hold more tables than the default limit, and the dialog would then open with
    // nobody to answer it.
    SetGeneralOption("NumofTables", 100000);
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = descriptor.HostName = "VessaPostgres";
    descriptor.UID = QString::fromStdString(PostgresDatabase().user);
    descriptor.PWD = QString::fromStdString(PostgresDatabase().password);
    CDataSourceInfo info(descriptor);
    ASSERT_EQ(info.Open(), 0);
    std::unique_ptr<TableList> tables;
    ASSERT_EQ(info.LoadTables("VessaPostgres", tables), 0);
    int found = 0;
    for (const auto& table : *tables) {
        // The database may hold other tables, so those outside the two test schemas are skipped
        // and not counted.
        if (!table->GetOwner().startsWith("vessa_catalog_")) continue;
        ++found;
        ASSERT_FALSE(table->Columns().empty()) << table->GetQualifiedName().toStdString();
        // Each column must carry the owner of its own table, or columns of the two orders tables
        // could not be told apart.
        for (const auto& column : table->Columns())
            EXPECT_EQ(column->GetQualifiedName(), table->GetOwner() + ".orders");
    }
    EXPECT_EQ(found, 2);
    info.Close();
    // The catalog connection is closed before its schemas are dropped. If an assertion ends the
    // test earlier, the drops at the start of the next run clear them away.
    admin->Execute("DROP SCHEMA vessa_catalog_a CASCADE");
    admin->Execute("DROP SCHEMA vessa_catalog_b CASCADE");
    admin->DisconnectCounted(1);
}

}  // namespace
