/*
 * Gives a user without ODBC data sources a small SQLite database to try. OfferSampleDataSource
 * asks the registry whether the matter is settled, lists the data sources, looks for a driver,
 * then builds the database file or reuses one. The steps share one data source name: Register
 * decides which file it leads to, and FillDatabase connects by that name alone, so registering
 * must come before filling. After a sample is made the registry value is written last, so a failed
 * start is followed by another try.
 */
#include "browser/SampleDataSource.h"

#include "browser/ODBCDSrcManager.h"
#include "browser/OdbcInstaller.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/FourCC.h"
#include "platform/Registry.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Under the data-source settings key: 1 once the sample was made, or once a start found data sources, so
// that later starts need not list them again.
constexpr char kOfferedValue[] = "SampleDataSourceOffered";
constexpr char kDriverName[] = "SQLite3";
// Where Debian's SQLite ODBC driver lies, for a driver manager that does not list it by name.
const char* const kDriverLibraries[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
    "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so",
    "/usr/lib/odbc/libsqlite3odbc.so",
};

const char* const kSampleStatements[] = {
    "CREATE TABLE customers (customer_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, city VARCHAR(40), "
    "email VARCHAR(80), since DATE)",
    "CREATE TABLE products (product_id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, category VARCHAR(30), "
    "price DECIMAL(10,2) NOT NULL, in_stock INTEGER)",
    "CREATE TABLE orders (order_id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES "
    "customers(customer_id), order_date DATE NOT NULL, status VARCHAR(20))",
    "CREATE TABLE order_items (order_id INTEGER NOT NULL REFERENCES orders(order_id), line INTEGER NOT NULL, "
    "product_id INTEGER NOT NULL REFERENCES products(product_id), quantity INTEGER NOT NULL, "
    "unit_price DECIMAL(10,2) NOT NULL, PRIMARY KEY (order_id, line))",
    "INSERT INTO customers VALUES (1,'Amsel Bakery','Lyon','orders@amsel.example','2019-03-14'),"
    "(2,'Birchwood Books','Leeds','shop@birchwood.example','2020-07-01'),"
    "(3,'Cobalt Cycles','Porto','hello@cobalt.example','2018-11-23'),"
    "(4,'Dune Coffee','Tunis','buy@dune.example','2021-01-09'),"
    "(5,'Elm & Oak Furniture','Graz','sales@elmoak.example','2017-05-30'),"
    "(6,'Fjord Outfitters','Bergen','team@fjord.example','2022-02-17'),"
    "(7,'Garnet Studio','Krakow','studio@garnet.example','2020-10-05'),"
    "(8,'Harbour Tea House','Cork','tea@harbour.example','2023-04-21')",
    "INSERT INTO products VALUES (1,'Sourdough loaf','Bakery',4.50,120),"
    "(2,'Rye crackers','Bakery',3.20,80),"
    "(3,'Field guide to birds','Books',24.90,15),"
    "(4,'City cycling map','Books',9.95,40),"
    "(5,'Bicycle lamp','Cycling',18.75,32),"
    "(6,'Puncture kit','Cycling',6.40,64),"
    "(7,'Single-origin beans 1 kg','Coffee',21.00,25),"
    "(8,'Oak side table','Furniture',149.00,4),"
    "(9,'Wool hiking socks','Outdoor',12.50,90),"
    "(10,'Green tea sampler','Tea',15.80,35)",
    "INSERT INTO orders VALUES (1,1,'2024-01-08','shipped'),(2,2,'2024-01-15','shipped'),"
    "(3,3,'2024-02-02','shipped'),(4,1,'2024-02-19','shipped'),(5,4,'2024-03-03','invoiced'),"
    "(6,5,'2024-03-27','shipped'),(7,6,'2024-04-11','open'),(8,7,'2024-04-30','invoiced'),"
    "(9,8,'2024-05-06','open'),(10,3,'2024-05-21','shipped'),(11,2,'2024-06-02','open'),"
    "(12,4,'2024-06-18','open')",
    "INSERT INTO order_items VALUES (1,1,1,20,4.50),(1,2,2,10,3.20),(2,1,3,3,24.90),(2,2,4,5,9.95),"
    "(3,1,5,4,18.75),(3,2,6,12,6.40),(4,1,1,25,4.50),(5,1,7,6,21.00),(5,2,10,2,15.80),(6,1,8,2,149.00),"
    "(7,1,9,10,12.50),(7,2,4,2,9.95),(8,1,3,1,24.90),(8,2,10,4,15.80),(9,1,10,8,15.80),(9,2,2,6,3.20),"
    "(10,1,5,2,18.75),(10,2,6,5,6.40),(11,1,3,2,24.90),(11,2,4,3,9.95),(12,1,7,4,21.00),(12,2,1,15,4.50)",
};

QString OfferedKeyPath() {
    return LoadResourceString(BrowserIds::IDS_REG_DATA_SOURCES_KEY);
}

// A missing key, a missing value and a stored 0 all read as not offered, so an unreadable registry
// leads to another look at the data sources, not to a lost offer.
bool WasOffered() {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, OfferedKeyPath(), KEY_READ, &key) != ERROR_SUCCESS) return false;
    uint32_t offered = 0;
    const bool found = RegistryQueryDword(key, QLatin1String(kOfferedValue), &offered) == ERROR_SUCCESS;
    RegistryCloseKey(key);
    return found && offered != 0;
}

// A failed write is passed over: the next start lists the data sources again, finds some, and
// tries once more to remember.
void RememberOffered() {
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, OfferedKeyPath(), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegistrySetDword(key, QLatin1String(kOfferedValue), 1);
    RegistryCloseKey(key);
}

// The registered driver by name, else the driver library itself; empty when neither is there.
QByteArray SqliteDriver() {
    if (OdbcInstaller::InstalledDrivers().contains(QLatin1String(kDriverName))) return kDriverName;
    for (const char* library : kDriverLibraries)
        if (access(library, R_OK) == 0) return library;
    return QByteArray();
}

bool Register(const QByteArray& driver, const QString& databasePath) {
    return OdbcInstaller::WriteDataSource(OdbcInstaller::Scope::User, kSampleDataSourceName, driver,
                                          {{"Database", QFile::encodeName(databasePath)}});
}

// The tables and rows, made through the data source itself in one transaction: each statement committed on
// its own would wait for the disk three times, and a half-made file is thrown away anyway.
bool FillDatabase() {
    TODBCDataSource source(nullptr, kSampleDataSourceName, nullptr);
    if (source.ConnectWithRetries(0, 0) != 0) return false;
    bool filled = source.Execute("BEGIN") == 0;
    for (const char* statement : kSampleStatements) {
        // One failure ends the run: filled stays false, so the COMMIT is skipped too and the
        // ROLLBACK runs.
        if (!filled) break;
        filled = source.Execute(statement) == 0;
    }
    filled = filled && source.Execute("COMMIT") == 0;
    if (!filled) source.Execute("ROLLBACK");
    // Reached on success and failure alike, before the caller renames or deletes the file.
    source.DisconnectCounted(1);
    return filled;
}

}  // namespace

QString SampleDatabasePath() {
    // An empty XDG_DATA_HOME counts as unset. With /data in it the result is
    // /data/vessa3/VessaSample.db.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/vessa3/VessaSample.db");
}

bool OfferSampleDataSource() {
    if (WasOffered()) return false;
    TODBCDSrcManager odbc;
    CDSBasicInfoArray existing;
    if (odbc.EnumerateDataSources(existing) > 0) {
        RememberOffered();
        return false;
    }
    const QByteArray driver = SqliteDriver();
    // Nothing is remembered here, so a later start can still make the sample once a driver is
    // installed.
    if (driver.isEmpty()) return false;

    // Built under another name and renamed once complete, so an interrupted start leaves no half sample;
    // a sample left from before is registered again as it is, never overwritten.
    const QString path = SampleDatabasePath();
    const QString partial = path + QStringLiteral(".part");
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // A .part file left by an interrupted start may already hold tables, and CREATE TABLE would
    // fail on them.
    QFile::remove(partial);
    // Each step runs only if the one before succeeded: the name must lead to the .part file before
    // FillDatabase connects, and moves to the final path only once the full file is there.
    // QFile::rename does not replace an existing file, which the exists test rules out here.
    const bool made = QFile::exists(path) ? Register(driver, path)
                                          : Register(driver, partial) && FillDatabase() &&
                                                QFile::rename(partial, path) && Register(driver, path);
    // The registration may have been written before a later step failed, so it is taken back;
    // otherwise the next start would count it as a data source of the user and stop offering. A
    // database found at the start stays on disk.
    if (!made) {
        OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, kSampleDataSourceName);
        QFile::remove(partial);
        return false;
    }
    CDSPref settings;
    settings.HostType = FourCC("odbc");
    settings.Name = QString::fromLatin1(kSampleDataSourceName);
    settings.HostName = settings.Name;
    settings.AskForLogin = 0;
    odbc.StoreDataSource(settings.Name, settings);
    RememberOffered();
    return true;
}
