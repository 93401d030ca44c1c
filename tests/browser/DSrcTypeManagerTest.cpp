// The type managers over the private ODBC configuration, with the data-source dialog driven by the test.

#include "browser/DSrcTypeManager.h"
#include "browser/ODBCDSrcManager.h"
#include "browser/OdbcDsnDlg.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "BrowserTestSupport.h"
#include "platform/MessageBox.h"

namespace {

// Builds the managers anew for each test, after the base class has prepared its environment. The
// tests reach them by position: 0 is ODBC, 1 is Oracle and 2 is the 'dal ' type.
class DSrcTypeManagerTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        BuildDSrcTypeManagers(managers);
    }
    // The cast holds only while the ODBC manager comes first in the array, which the first test
    // checks through its type code.
    TODBCDSrcManager& Odbc() { return *static_cast<TODBCDSrcManager*>(managers[0].get()); }

    TDSrcTypeManagerArray managers;
};

TEST_F(DSrcTypeManagerTest, ThreeManagersInOrderFoundByNameOrType) {
    ASSERT_EQ(managers.size(), 3u);
    EXPECT_EQ(managers[0]->GetTypeCode(), FourCC("odbc"));
    EXPECT_EQ(managers[1]->GetName(), "Oracle");
    EXPECT_EQ(managers[2]->GetTypeCode(), FourCC("dal "));
    // The lookup by name ignores case and returns a plain pointer into the array, which must not
    // be used once the managers are freed.
    EXPECT_EQ(FindDSrcTypeManagerByName(managers, "oracle"), managers[1].get());
    EXPECT_EQ(FindDSrcTypeManagerByType(managers, FourCC("dal ")), managers[2].get());
    EXPECT_EQ(FindDSrcTypeManagerByName(managers, "nothing"), nullptr);
    std::unique_ptr<TDataSource> oracle = managers[1]->CreateDataSource(nullptr, "a", "b");
    ASSERT_NE(oracle, nullptr) << "the Oracle client stand-in is loaded";
    EXPECT_EQ(oracle->GetKindCode(), FourCC("oci "));
    FreeDSrcTypeManagers(managers);
    EXPECT_TRUE(managers.empty());
}

TEST_F(DSrcTypeManagerTest, OracleDefinitionsAreStoredListedLoadedAndRemoved) {
    TDSrcTypeManager& oracle = *managers[1];
    CDSPref stored;
    stored.HostType = FourCC("oci ");
    stored.HostName = "sales";
    EXPECT_EQ(oracle.StoreNewDataSource("Sales", stored), 0);
    CDSBasicInfoArray list;
    // Oracle returns 0 here although one definition is stored, so the number has to be taken from
    // the list. The ODBC manager returns the count itself.
    EXPECT_EQ(oracle.EnumerateDataSources(list), 0);
    ASSERT_EQ(list.size(), 1u);
    CDSPref loaded;
    EXPECT_EQ(oracle.LoadDataSource("Sales", loaded), 0);
    // The stored descriptor had no name; loading fills it in from the name asked for.
    EXPECT_EQ(loaded.Name, "Sales");
    EXPECT_EQ(loaded.HostName, "sales");
    EXPECT_EQ(oracle.RemoveDataSource("Sales"), 0);
    list.clear();
    oracle.ListDataSources(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(DSrcTypeManagerTest, OdbcListsTheDataSourcesAndLoadsOnlyDataSourceNames) {
    CDSBasicInfoArray list;
    const int32_t count = Odbc().EnumerateDataSources(list);
    EXPECT_EQ(count, static_cast<int32_t>(list.size()));
    // The configuration may hold other data sources, so the entry is looked up by name and not by
    // position.
    auto found = std::find_if(list.begin(), list.end(),
                              [](const auto& entry) { return entry->Name == "VessaSQLite"; });
    ASSERT_NE(found, list.end());
    EXPECT_TRUE((*found)->Description.endsWith("libsqlite3odbc.so")) << (*found)->Description.toStdString();
    EXPECT_EQ(Odbc().GetDriverDescription("VessaSQLite"), (*found)->Description);

    CDSPref loaded;
    // Both flags start at 0 so that the 1 set by loading can be seen.
    loaded.AskForLogin = 0;
    loaded.SameDeploymentLogins = 0;
    EXPECT_EQ(Odbc().LoadDataSource("VessaSQLite", loaded), 0);
    EXPECT_EQ(loaded.HostType, FourCC("odbc"));
    EXPECT_EQ(loaded.Name, "VessaSQLite");
    EXPECT_EQ(loaded.HostName, "VessaSQLite");
    EXPECT_EQ(loaded.AskForLogin, 1);
    EXPECT_EQ(loaded.SameDeploymentLogins, 1);

    CDSPref stored;
    stored.HostType = FourCC("odbc");
    // Storing a descriptor does not create an ODBC data source, so the load below still fails and
    // leaves its target as it was.
    Odbc().StoreDataSource("NoSuchDsn", stored);
    CDSPref untouched;
    untouched.HostName = "kept";
    EXPECT_EQ(Odbc().LoadDataSource("NoSuchDsn", untouched), -1);
    EXPECT_EQ(untouched.HostName, "kept");
    EXPECT_EQ(Odbc().RemoveDataSource(""), -1);
    // An empty name is an error, but removing a name that is not there counts as done.
    EXPECT_EQ(Odbc().RemoveDataSource("NoSuchDsn"), 0);
}

TEST_F(DSrcTypeManagerTest, DialogCreatesChangesAndRemovesASQLiteDataSource) {
    const QString first = Folder() + "/first.db", second = Folder() + "/second.db";
    // The answer must be in place before NewDataSource opens the modal dialog, which would
    // otherwise wait for a user.
    ModalAnswer<COdbcDsnDlg> create([&](COdbcDsnDlg& dialog) {
        dialog.NameField()->setText("VessaMade");
        dialog.DriverBox()->setCurrentText("SQLite3");
        dialog.DescriptionField()->setText("made here");
        dialog.SettingsField()->setPlainText("Database=" + first + "\nTimeout=1000");
        dialog.accept();
    });
    ASSERT_EQ(Odbc().NewDataSource(nullptr), 0);
    EXPECT_EQ(create.shown, 1);
    EXPECT_EQ(Odbc().GetDriverDescription("VessaMade"), "SQLite3");

    // Connecting through the driver proves that the written entry works. SQLite creates the
    // database file at the path in the entry, so the file's existence shows which settings were
    // used.
    auto Connects = [](const char* statement) {
        TODBCDataSource source(nullptr, "VessaMade", nullptr);
        EXPECT_EQ(source.ConnectWithRetries(0, 0), 0);
        EXPECT_EQ(source.Execute(statement), 0);
        source.DisconnectCounted(1);
    };
    Connects("CREATE TABLE made (id INTEGER)");
    EXPECT_TRUE(QFile::exists(first));

    ModalAnswer<COdbcDsnDlg> modify([&](COdbcDsnDlg& dialog) {
        EXPECT_TRUE(dialog.NameField()->isReadOnly());
        EXPECT_EQ(dialog.DescriptionField()->text(), "made here");
        EXPECT_TRUE(dialog.SettingsField()->toPlainText().contains("Database=" + first));
        // Replaces the whole settings text, so the next connection must create second.db and not
        // reuse first.db.
        dialog.SettingsField()->setPlainText("Database=" + second);
        dialog.accept();
    });
    ASSERT_EQ(Odbc().ModifyDataSource(nullptr, "VessaMade"), 0);
    EXPECT_EQ(modify.shown, 1);
    Connects("CREATE TABLE changed (id INTEGER)");
    EXPECT_TRUE(QFile::exists(second));

    EXPECT_EQ(Odbc().RemoveDataSource("VessaMade"), 0);
    EXPECT_TRUE(Odbc().GetDriverDescription("VessaMade").isNull());
}

TEST_F(DSrcTypeManagerTest, DialogRefusesInputThatCannotBeWritten) {
    // The first five rows fail on the name: empty, with a backslash, "..", with brackets, or
    // already taken. The last two have a good name and fail on the settings: a line without an
    // equals sign, and a line that sets Driver.
    const struct {
        const char* name;
        const char* settings;
    } cases[] = {{"", ""},
                 {"a\\b", ""},
                 {"..", ""},
                 {"x[1]", ""},
                 {"VessaSQLite", ""},
                 {"Good", "no equals"},
                 {"Good", "Driver=/tmp/x.so"}};
    std::vector<QString> texts;
    // Answers the message boxes in place of a user and collects their texts.
    MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        texts.push_back(request.text);
        return IDOK;
    });
    for (const auto& c : cases) {
        // The last argument lists the names already taken, which is why "VessaSQLite" is refused.
        COdbcDsnDlg dialog({"SQLite3"}, QString(), {"VessaSQLite"});
        dialog.NameField()->setText(c.name);
        dialog.SettingsField()->setPlainText(c.settings);
        dialog.accept();
        // A new QDialog already has this result, so a refused accept leaves it unchanged.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.name;
        EXPECT_FALSE(dialog.CheckInput().isEmpty()) << c.name;
    }
    // The responder refers to the local texts, so the earlier one is put back before they go out
    // of scope.
    SetMessageBoxResponder(previous);
    // Seven rows give seven boxes, so CheckInput, called once more for each row, must return its
    // message without showing it.
    EXPECT_EQ(texts.size(), std::size(cases)) << "each refusal says why";

    ModalAnswer<COdbcDsnDlg> cancel([](COdbcDsnDlg& dialog) { dialog.reject(); });
    EXPECT_EQ(Odbc().NewDataSource(nullptr), -1);
}

}  // namespace
