// Oracle and DAL definitions: their dialogs, their type managers and an Oracle data source in the pane,
// through the client stand-ins.

#include "browser/DalDataSourceDlg.h"
#include "browser/DataSourceView.h"
#include "browser/OCIDataSourceDlg.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "BrowserTestSupport.h"
#include "DataSourcePaneSupport.h"
#include "datasources/StandInSupport.h"
#include "datasources/oci/OCIDataSource.h"
#include "platform/MessageBox.h"
#include "shell/resources/AppIds.h"

namespace {

class DefinitionsTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // The responder captures this, so it must not outlive the fixture; the one it replaces is
        // kept for TearDown to put back.
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            messages.append(request.text);
            return IDOK;
        });
    }
    void TearDown() override {
        SetMessageBoxResponder(previous_);
        BrowserTest::TearDown();
    }
    // Keeps the order in which the manager lists its definitions. Comparing with a one-element
    // list therefore also proves that no second definition exists.
    QStringList Names(TDSrcTypeManager& manager) {
        CDSBasicInfoArray list;
        manager.ListDataSources(list);
        QStringList names;
        for (const auto& entry : list) names.append(entry->Name);
        return names;
    }

    // Declared ahead of the managers, so it is constructed before them and destroyed after them.
    StandInFolder standIns;
    QStringList messages;
    TOCIDSrcManager oracle;
    TDALDSrcManager dal;

  private:
    MessageBoxResponder previous_;
};

QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    return items;
}

TEST_F(DefinitionsTest, OracleDialogNeedsANameAndAConnectString) {
    COCIDataSourceDlg* seen = nullptr;
    // The answer has to exist before the dialog runs, because ExecWithin returns only once the
    // dialog has finished; the lambda does the user's part in between.
    ModalAnswer<COCIDataSourceDlg> answer([&](COCIDataSourceDlg& dialog) {
        seen = &dialog;
        EXPECT_EQ(dialog.NameField()->text(), "Untitled");
        // The name starts out filled in, so it is the empty connect string alone that holds OK
        // back here.
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.ConnectStringField()->setText("ORCL");
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.NameField()->clear();
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Calling accept() directly goes past the disabled button, so this tests the dialog's own
        // check and not just the button state.
        dialog.accept();  // refused while the name is empty
        EXPECT_TRUE(dialog.isVisible());
        dialog.NameField()->setText("Sales");
        dialog.accept();
    });
    COCIDataSourceDlg dialog;
    ASSERT_EQ(ExecWithin(dialog), QDialog::Accepted);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(dialog.GetDataSourceName(), "Sales");
    EXPECT_EQ(dialog.GetConnectString(), "ORCL");
}

TEST_F(DefinitionsTest, OracleDefinitionsAreCreatedRenamedAndKeptOnCancel) {
    ModalAnswer<COCIDataSourceDlg> create([](COCIDataSourceDlg& dialog) {
        dialog.NameField()->setText("Sales");
        dialog.ConnectStringField()->setText("ORCL");
        dialog.accept();
    });
    ASSERT_EQ(oracle.NewDataSource(nullptr), 0);
    EXPECT_TRUE(messages.isEmpty()) << "the client is there";
    CDSPref stored;
    ASSERT_EQ(oracle.LoadDataSource("Sales", stored), 0);
    EXPECT_EQ(stored.HostType, FourCC("oci "));
    // The user name is written straight into the stored definition, since the answers here fill in
    // only name and connect string. The rename below must carry it over.
    stored.UID = "scott";
    oracle.StoreDataSource("Sales", stored);

    {
        // The name is edited before the cancel, so a manager that stored the edits anyway would
        // list Other. The block ends this answer before the rename answer is set up.
        ModalAnswer<COCIDataSourceDlg> cancel([](COCIDataSourceDlg& dialog) {
            dialog.NameField()->setText("Other");
            dialog.reject();
        });
        EXPECT_EQ(oracle.ModifyDataSource(nullptr, "Sales"), -1);
        EXPECT_EQ(Names(oracle), QStringList{"Sales"});
    }
    ModalAnswer<COCIDataSourceDlg> rename([](COCIDataSourceDlg& dialog) {
        EXPECT_EQ(dialog.GetConnectString(), "ORCL");
        dialog.NameField()->setText("Sales 2");
        dialog.ConnectStringField()->setText("ORCL2");
        dialog.accept();
    });
    EXPECT_EQ(oracle.ModifyDataSource(nullptr, "Sales"), 0);
    // One entry means the rename replaced Sales; a copy stored under the new name would leave two.
    EXPECT_EQ(Names(oracle), QStringList{"Sales 2"});
    CDSPref renamed;
    ASSERT_EQ(oracle.LoadDataSource("Sales 2", renamed), 0);
    EXPECT_EQ(renamed.HostName, "ORCL2");
    EXPECT_EQ(renamed.UID, "scott") << "the old logins stay";
    std::unique_ptr<TDataSource> source = oracle.CreateDataSource(nullptr, "ORCL", "");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetKindCode(), FourCC("oci "));
}

TEST_F(DefinitionsTest, WithoutTheOracleClientTheDefinitionIsStoredAllTheSame) {
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below.
    const std::string library = std::getenv("VESSA_OCI_LIBRARY") ? std::getenv("VESSA_OCI_LIBRARY") : "";
    // The client is released before the path changes, so that the next use has to load it again
    // and meets the missing file.
    FreeOciLibrary();
    setenv("VESSA_OCI_LIBRARY", "/nonexistent/libvessa_oci.so", 1);
    ModalAnswer<COCIDataSourceDlg> create([](COCIDataSourceDlg& dialog) {
        dialog.ConnectStringField()->setText("ORCL");
        dialog.accept();
    });
    // Without the client no data source object can be made, yet NewDataSource still returns 0 and
    // stores the definition. The two calls together produce just one message.
    EXPECT_EQ(oracle.CreateDataSource(nullptr, "ORCL", ""), nullptr);
    EXPECT_EQ(oracle.NewDataSource(nullptr), 0);
    // Done ahead of the ASSERT, which leaves the test at once when it fails and would skip this
    // line.
    setenv("VESSA_OCI_LIBRARY", library.c_str(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The Oracle client software could not be loaded."))
        << messages[0].toStdString();
    // The answer never touched the name field, so the definition is stored under the prefilled
    // name.
    EXPECT_EQ(Names(oracle), QStringList{"Untitled"});
}

// The DAL dialog after the host's DBMS list: alpha with ann's login.
void ConnectAlpha(CDalDataSourceDlg& dialog) {
    // The host and login must be set before GetDbmsList, which connects with them.
    dialog.HostBox()->setCurrentIndex(dialog.HostBox()->findText("alpha"));
    dialog.UserField()->setText("ann");
    dialog.PasswordField()->setText("pw");
    dialog.GetDbmsList();
}

TEST_F(DefinitionsTest, DalDialogFillsItsListsFromLiveSessionsAndReusesAHostsSession) {
    ModalAnswer<CDalDataSourceDlg> answer([&](CDalDataSourceDlg& dialog) {
        EXPECT_EQ(Items(dialog.HostBox()), (QStringList{"alpha", "beta"}));
        EXPECT_EQ(dialog.NameField()->text(), "Untitled Data Source");
        EXPECT_FALSE(dialog.DbmsBox()->isEnabled());
        dialog.HostBox()->setCurrentIndex(dialog.HostBox()->findText("alpha"));
        dialog.UserField()->setText("ann");
        // A refused login reports one message and leaves no session behind: the count stays 0, and
        // the same dialog can try again with the right password.
        dialog.PasswordField()->setText("wrong");
        dialog.GetDbmsList();
        EXPECT_EQ(messages, QStringList{"Couldn't to connect to DAL server."});
        EXPECT_EQ(dialog.DataSourceCount(), 0u);

        ConnectAlpha(dialog);
        EXPECT_EQ(Items(dialog.DbmsBox()), (QStringList{"OTHER", "SQLSRV"}));
        dialog.DbmsBox()->setCurrentIndex(dialog.DbmsBox()->findText("SQLSRV"));
        dialog.DbmsUserField()->setText("sa");
        dialog.DbmsPasswordField()->setText("sapw");
        dialog.GetDatabaseList();
        EXPECT_EQ(Items(dialog.DatabaseBox()), (QStringList{"shop", "stock"}));
        // Index 1 is stock, not the first entry, so the descriptor check at the end can tell a
        // remembered choice from a default one.
        dialog.DatabaseBox()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());

        // No login has been given for beta, so the fields and lists empty and OK is disabled.
        dialog.HostBox()->setCurrentIndex(dialog.HostBox()->findText("beta"));
        EXPECT_TRUE(dialog.UserField()->text().isEmpty());
        EXPECT_EQ(dialog.DbmsBox()->count(), 0);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Going back to alpha restores the login, the DBMS and its databases without another call
        // to GetDbmsList or GetDatabaseList.
        dialog.HostBox()->setCurrentIndex(dialog.HostBox()->findText("alpha"));
        EXPECT_EQ(dialog.UserField()->text(), "ann");
        EXPECT_EQ(dialog.DbmsBox()->currentText(), "SQLSRV");
        EXPECT_EQ(dialog.DatabaseBox()->count(), 2) << "the DBMS login came back with the host";
        // Still 1 after the failed login, the good one, the visit to beta and the return.
        EXPECT_EQ(dialog.DataSourceCount(), 1u) << "no second session";
        dialog.NameField()->setText("Stock");
        dialog.accept();
    });
    CDalDataSourceDlg dialog;
    ASSERT_EQ(ExecWithin(dialog), QDialog::Accepted);
    CDSPref descriptor;
    // The dialog object outlives its modal run, so its final state can still be copied out here.
    dialog.StoreToDescriptor(descriptor);
    EXPECT_EQ(descriptor.Name, "Stock");
    EXPECT_EQ(descriptor.HostName, "alpha");
    EXPECT_EQ(descriptor.UID, "ann");
    EXPECT_EQ(descriptor.DBMSName, "SQLSRV");
    EXPECT_EQ(descriptor.DBMSPWD, "sapw");
    EXPECT_EQ(descriptor.DataBase, "stock") << "the database chosen before the host changed";
}

// A complete definition named Shop: alpha's SQLSRV with its first database.
void DefineShop(CDalDataSourceDlg& dialog) {
    // No database is picked explicitly: the definition relies on GetDatabaseList leaving the first
    // entry, shop, current. Fits ModalAnswer directly, as it ends by accepting the dialog.
    ConnectAlpha(dialog);
    dialog.DbmsBox()->setCurrentIndex(dialog.DbmsBox()->findText("SQLSRV"));
    dialog.DbmsUserField()->setText("sa");
    dialog.DbmsPasswordField()->setText("sapw");
    dialog.GetDatabaseList();
    dialog.NameField()->setText("Shop");
    dialog.accept();
}

TEST_F(DefinitionsTest, DalDefinitionsAreCreatedReloadedAndKeptOnCancel) {
    ModalAnswer<CDalDataSourceDlg> create(DefineShop);
    ASSERT_EQ(dal.NewDataSource(nullptr), 0);
    ASSERT_EQ(Names(dal), QStringList{"Shop"});
    {
        ModalAnswer<CDalDataSourceDlg> cancel([](CDalDataSourceDlg& dialog) {
            // These values come from the stored definition, as the lambda selects nothing itself.
            EXPECT_EQ(dialog.HostBox()->currentText(), "alpha");
            EXPECT_EQ(dialog.DatabaseBox()->currentText(), "shop");
            dialog.NameField()->clear();
            dialog.reject();
        });
        EXPECT_EQ(dal.ModifyDataSource(nullptr, "Shop"), -1);
        EXPECT_EQ(Names(dal), QStringList{"Shop"});
    }
    ModalAnswer<CDalDataSourceDlg> rename([](CDalDataSourceDlg& dialog) {
        dialog.NameField()->setText("Shop floor");
        // Only the name has changed, and no list was fetched by hand, so OK depends on what the
        // reload filled in.
        EXPECT_TRUE(dialog.OkButton()->isEnabled()) << "the reloaded definition is complete";
        dialog.accept();
    });
    EXPECT_EQ(dal.ModifyDataSource(nullptr, "Shop"), 0);
    EXPECT_EQ(Names(dal), QStringList{"Shop floor"});
    CDSPref reloaded;
    ASSERT_EQ(dal.LoadDataSource("Shop floor", reloaded), 0);
    EXPECT_EQ(reloaded.HostType, FourCC("dal "));
    EXPECT_EQ(reloaded.DBMSUID, "sa");
    std::unique_ptr<TDataSource> source = dal.CreateDataSource(nullptr, reloaded.HostName, reloaded.DataBase);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetKindCode(), FourCC("dal "));
}

// The pane shows no DAL folder, yet its menu's New DAL creates the definition through the DAL dialog.
TEST_F(DefinitionsTest, PanesNewDalCommandOpensTheDalDialog) {
    CDataSourceView view;
    // Counted before the command runs, to show afterwards that the new definition added no
    // top-level item.
    const int folders = view.topLevelItemCount();
    ASSERT_TRUE(UpdateCommand(&view, AppIds::ID_DATASOURCE_NEW_DAL).Enabled());
    ModalAnswer<CDalDataSourceDlg> create(DefineShop);
    ASSERT_TRUE(RunCommand(&view, AppIds::ID_DATASOURCE_NEW_DAL));
    EXPECT_EQ(create.shown, 1);
    // The fixture's own manager lists what the pane's command created, so both work on the same
    // stored definitions.
    EXPECT_EQ(Names(dal), QStringList{"Shop"});
    EXPECT_EQ(view.topLevelItemCount(), folders);
}

class OraclePaneTest : public DataSourcePaneTest {
  protected:
    StandInFolder standIns;
};

TEST_F(OraclePaneTest, StoredOracleDefinitionIsListedAndBrowsed) {
    {
        // Creates the table through a connection of its own, which is closed before the pane opens
        // the same host with the same login.
        TOCIDataSource setUp(nullptr, "ORCL", nullptr);
        setUp.SetLogin(CText("scott"), CText("tiger"));
        ASSERT_EQ(setUp.ConnectWithRetries(0, 0), 0);
        ASSERT_EQ(setUp.Execute("CREATE TABLE parts (id NUMBER(5), label VARCHAR2(30))"), 0);
        setUp.DisconnectCounted(1);
    }
    TOCIDSrcManager oracle;
    CDSPref shop;
    shop.HostType = FourCC("oci ");
    shop.HostName = "ORCL";
    shop.UID = "scott";
    shop.PWD = "tiger";
    // With the user name and password stored and asking turned off, expanding the node can log in
    // without a dialog.
    shop.AskForLogin = 0;
    oracle.StoreNewDataSource("Shop", shop);
    // Built after the definition is stored, so the pane finds it when it first fills its tree.
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, "Shop", FourCC("oci "));
    ASSERT_NE(node, nullptr);
    node->setExpanded(true);
    // Expanding only starts the load; the labels may be read once it has finished.
    WaitForLoads(view);
    ASSERT_EQ(Labels(node), QStringList{"parts"});
    // The columns appear in the order of the CREATE TABLE statement, by name alone.
    EXPECT_EQ(Labels(Child(node, "parts")), (QStringList{"id", "label"}));
}

}  // namespace
