// The stored data-source settings in a registry file of the test's own.

#include "browser/DSrcRegistry.h"

#include <gtest/gtest.h>
#include <QFile>
#include <functional>
#include <utility>

#include "platform/QtTestEnvironment.h"

namespace {

// The tests write and read through the store, then open the same keys under DataSources\Oracle
// directly, so that an error made alike in writing and reading still shows.
class DSrcRegistryTest : public IsolatedUserTest {
  protected:
    // Gives each text field its own value, so that a dropped or swapped field is noticed, and sets
    // the three flags to the opposite of their defaults. The passwords share the word "secret",
    // which the enciphering check searches for.
    static CDSPref Filled() {
        CDSPref descriptor;
        descriptor.HostType = 0x6F636920;  // 'oci '
        descriptor.Name = "ignored";
        descriptor.HostName = "host";
        descriptor.UID = "scott";
        descriptor.PWD = "tiger-secret";
        descriptor.DataBase = "sales";
        descriptor.DBUID = "dbu";
        descriptor.DBPWD = "dbp-secret";
        descriptor.DBMSName = "dbms";
        descriptor.DBMSUID = "msu";
        descriptor.DBMSPWD = "msp-secret";
        descriptor.SRVUID = "srv";
        descriptor.SRVPWD = "srvp-secret";
        descriptor.SRVDBUID = "srvdbu";
        descriptor.SRVDBPWD = "srvdbp-secret";
        descriptor.SRVDBMSUID = "srvmsu";
        // The accented letter shows that text outside ASCII survives being enciphered and read
        // back.
        descriptor.SRVDBMSPWD = QString::fromUtf8("caf\u00e9-secret");
        descriptor.AskForLogin = 0;
        descriptor.SameDeploymentLogins = 0;
        descriptor.RetryOpen = 1;
        return descriptor;
    }
    TDSrcRegistry store{"Oracle"};
};

TEST_F(DSrcRegistryTest, SettingsSurviveExceptNameAndRetryWithPasswordsEnciphered) {
    const CDSPref written = Filled();
    ASSERT_EQ(store.WriteSettings("Sales DB", written), 0);
    CDSPref read;
    // Name is not among the stored values, so reading must leave the caller's own in place rather
    // than bring back "ignored".
    read.Name = "mine";
    ASSERT_EQ(store.ReadSettings("Sales DB", read), 0);
    CDSPref expected = Filled();
    expected.Name = "mine";
    // RetryOpen was written as 1 but is not stored, so the fresh descriptor keeps its 0.
    expected.RetryOpen = 0;
    EXPECT_TRUE(read.IsSame(&expected));
    // IsSame ignores these fields, so they are compared one at a time through member pointers.
    for (QString CDSPref::*member :
         {&CDSPref::DBUID, &CDSPref::DBPWD, &CDSPref::DBMSName, &CDSPref::DBMSUID, &CDSPref::DBMSPWD,
          &CDSPref::SRVUID, &CDSPref::SRVPWD, &CDSPref::SRVDBUID, &CDSPref::SRVDBPWD, &CDSPref::SRVDBMSUID,
          &CDSPref::SRVDBMSPWD})
        EXPECT_EQ(read.*member, expected.*member);
    EXPECT_EQ(read.AskForLogin, 0);
    EXPECT_EQ(read.SameDeploymentLogins, 0);
    EXPECT_EQ(read.RetryOpen, 0);

    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_FALSE(content.contains(QByteArray("secret").toHex())) << "passwords are stored enciphered";
    // The registry file holds text as hex digits. Finding the plain user name this way proves that
    // the search for "secret" above would have found an unenciphered password.
    EXPECT_TRUE(content.contains(QByteArray("scott").toHex()));

    HKEY key = nullptr;
    ASSERT_EQ(RegistryOpenKey(HKEY_CURRENT_USER,
                              "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources\\Oracle\\Sales DB",
                              KEY_READ, &key),
              ERROR_SUCCESS);
    uint32_t remember = 0;
    EXPECT_EQ(RegistryQueryDword(key, "REMEMBER", &remember), ERROR_SUCCESS);
    EXPECT_EQ(remember, 1u) << "AskForLogin 0 is stored as REMEMBER 1";
    QByteArray password;
    EXPECT_EQ(RegistryQueryValue(key, "PWD", nullptr, &password), ERROR_SUCCESS);
    // "tiger-secret" has 12 characters, so the same number of enciphered bytes plus one zero makes
    // 13.
    EXPECT_EQ(password.size(), 13) << "enciphered bytes and their terminating zero";
    RegistryCloseKey(key);
}

TEST_F(DSrcRegistryTest, NamesThatCannotNameAKeyAreRefusedWithoutTouchingTheRegistry) {
    CDSPref descriptor = Filled();
    // An empty name, the two dot names and a name holding the key separator are each refused with
    // the same code by all four calls.
    for (const QString& name : {QString(), QString("."), QString(".."), QString("a\\b")}) {
        EXPECT_EQ(store.WriteSettings(name, descriptor), 123) << name.toStdString();
        EXPECT_EQ(store.ReadSettings(name, descriptor), 123);
        EXPECT_EQ(store.WriteListEntry(name, "x"), 123);
        EXPECT_EQ(store.DeleteSettings(name), 123);
    }
    QFile file(RegistryFile());
    // If nothing has been written the registry file may not exist, so failing to open it also
    // counts as success.
    EXPECT_TRUE(!file.open(QIODevice::ReadOnly) || !file.readAll().contains("Oracle")) << "no key was made";
}

TEST_F(DSrcRegistryTest, NeverStoredNameReadsNonZeroAndMissingHostTypeKeepsKindAndHost) {
    CDSPref descriptor;
    descriptor.HostType = 42;
    descriptor.HostName = "kept host";
    descriptor.DataBase = "kept database";
    descriptor.UID = "cleared";
    // A failed read still changes the descriptor: the login is emptied, while kind, host and
    // database keep what the caller had.
    EXPECT_NE(store.ReadSettings("never", descriptor), 0);
    EXPECT_EQ(descriptor.HostType, 42u);
    EXPECT_EQ(descriptor.HostName, "kept host");
    EXPECT_EQ(descriptor.DataBase, "kept database");
    EXPECT_EQ(descriptor.UID, "");

    ASSERT_EQ(store.WriteSettings("partial", Filled()), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegistryOpenKey(HKEY_CURRENT_USER,
                              "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources\\Oracle\\partial",
                              KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // Without HostType the stored host "host" is not taken either. Kind and host stay as a pair
    // from the caller, while the login and database are read from the key and the call succeeds.
    RegistryDeleteValue(key, "HostType");
    RegistryCloseKey(key);
    EXPECT_EQ(store.ReadSettings("partial", descriptor), 0);
    EXPECT_EQ(descriptor.HostType, 42u);
    EXPECT_EQ(descriptor.HostName, "kept host");
    EXPECT_EQ(descriptor.UID, "scott");
    EXPECT_EQ(descriptor.DataBase, "sales");
}

TEST_F(DSrcRegistryTest, ListsStoredNamesAndDeletesKeyWithSubkeysAndListValue) {
    ASSERT_EQ(store.WriteSettings("first", Filled()), 0);
    ASSERT_EQ(store.WriteSettings("second", Filled()), 0);
    HKEY key = nullptr;
    // The nested key makes sure that deleting "first" also removes what lies below it.
    ASSERT_EQ(
        RegistryCreateKey(HKEY_CURRENT_USER,
                          "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources\\Oracle\\first\\PrimaryKeys",
                          KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    RegistrySetString(key, "orders", "id");
    RegistryCloseKey(key);

    CDSBasicInfoArray names;
    store.ListNames(names);
    // Writing the settings is enough to be listed. No WriteListEntry call was made, so the
    // description is empty.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0]->Name, "first");
    EXPECT_EQ(names[1]->Name, "second");
    EXPECT_EQ(names[0]->Description, "");

    EXPECT_EQ(store.DeleteSettings("first"), 0);
    // Emptied first, so that the count below comes from the second listing alone.
    names.clear();
    store.ListNames(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->Name, "second");
    // The open has to fail, so there is no handle to close afterwards.
    EXPECT_NE(RegistryOpenKey(HKEY_CURRENT_USER,
                              "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources\\Oracle\\first",
                              KEY_READ, &key),
              ERROR_SUCCESS);
}

// Listing the data sources, or deleting one never stored, of a user who never stored any makes no key.
TEST_F(DSrcRegistryTest, ReadingOrDeletingInAnEmptyStoreMakesNoKey) {
    // Both steps run in order against the same registry, and the check after each one tells which
    // of them made a key.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"list", [this] {
             CDSBasicInfoArray names;
             store.ListNames(names);
             EXPECT_TRUE(names.empty());
         }},
        {"delete", [this] { EXPECT_NE(store.DeleteSettings("never stored"), 0); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        HKEY key = nullptr;
        // This is the parent of the "Oracle" key, so even the shared level above a single type
        // must not appear.
        EXPECT_NE(RegistryOpenKey(HKEY_CURRENT_USER, "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources",
                                  KEY_READ, &key),
                  ERROR_SUCCESS);
    }
}

}  // namespace
