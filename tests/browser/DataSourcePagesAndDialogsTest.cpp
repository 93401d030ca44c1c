// The Properties pages of the Data Sources pane, the Data Source Selection dialog and the login dialog over
// real SQLite data sources (and a PostgreSQL server that never answers), and the sample database a new user
// gets.

#include "browser/DataSourceDlg.h"
#include "browser/DataSourceLoginDlg.h"
#include "browser/DataSourcePropertyPages.h"
#include "browser/SampleDataSource.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "platform/DialogControls.h"
#include "shell/PropertiesBar.h"
#include "shell/WindowUtilities.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "DataSourcePaneSupport.h"

namespace {

// Finds a control of a page by its numeric id. The search goes through nested children too and is
// limited to the given widget class, so an id carried by a control of another class gives nullptr.
// Most callers use the result unchecked and so rely on the id being there.
template <typename Control>
Control* ById(QWidget* page, int id) {
    for (Control* control : page->findChildren<Control*>())
        if (ControlId(control) == id) return control;
    return nullptr;
}

// A PostgreSQL data source whose server takes the connection and never answers until released: a connect to
// it runs until then, and fails then.
class SilentServer {
  public:
    // Listens without ever calling accept(): the kernel still completes the TCP handshake for
    // connections in the backlog, so a client gets connected, sends its first message and then
    // waits for a reply that does not come.
    SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed address leaves the port at 0, which lets the system pick a free one;
        // getsockname() below reads the chosen port back for the data source's Port setting.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(socket_, 8), 0);
        EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size), 0);
        // The time-out only ends a connect that the code under test would wait for forever.
        EXPECT_TRUE(OdbcInstaller::WriteDataSource(OdbcInstaller::Scope::User, kDsn, "PostgreSQL",
                                                   {{"Servername", "127.0.0.1"},
                                                    {"Port", QByteArray::number(ntohs(address.sin_port))},
                                                    {"Database", "silent"},
                                                    {"pqopt", "{connect_timeout=30}"}}));
    }
    ~SilentServer() {
        Release();
        OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, kDsn);
    }
    // Closing the listening socket resets the connections it never accepted.
    void Release() {
        // Setting the socket to -1 makes a second call do nothing, which the destructor needs when
        // a test has released the server already.
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }
    // Builds the access object the login dialog connects with. Name and HostName are both the DSN
    // registered in the constructor, so a SilentServer must be alive for a connect through it to
    // find its data source.
    static std::shared_ptr<CDataSourceInfo> Access() {
        CDSPref descriptor;
        descriptor.HostType = FourCC("odbc");
        descriptor.Name = descriptor.HostName = kDsn;
        return std::make_shared<CDataSourceInfo>(descriptor);
    }

    static constexpr char kDsn[] = "VessaSilent";

  private:
    int socket_;
};

// Reads the settings back through a manager of its own, so the tests compare what was stored with
// what a pane's record holds in memory. The result code is not looked at: after a failed load the
// caller gets whatever is in the descriptor.
CDSPref Stored(const QString& dsn) {
    CDSPref stored;
    TODBCDSrcManager().LoadDataSource(dsn, stored);
    return stored;
}

TEST_F(DataSourcePaneTest, ADevelopmentPasswordIsStoredForTheDataSourceItWasTypedFor) {
    StoreSettings("VessaSQLite");
    CDataSourceView view;
    CDSInfo* first = view.RecordOf(Node(view, catalog->dsn));
    CDSInfo* second = view.RecordOf(Node(view, "VessaSQLite"));
    CPropertyDataSourcePage2 page;
    page.SetObject(first, &view);
    page.Create();
    page.OnSetActive();
    auto* password = ById<QLineEdit>(&page, 1485);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText("typed-here");
    EXPECT_EQ(first->PWD, "typed-here") << "the record follows every edit";
    EXPECT_TRUE(Stored(catalog->dsn).PWD.isEmpty()) << "stored only when the page is left";

    // Showing another record counts as leaving the first: the typed password must be stored under
    // the first data source before the page switches, and must not be carried over to the second.
    page.SetObject(second, &view);
    EXPECT_EQ(Stored(catalog->dsn).PWD, "typed-here");
    EXPECT_TRUE(Stored("VessaSQLite").PWD.isEmpty());
    EXPECT_TRUE(password->text().isEmpty()) << "the second data source's own login";
    page.OnKillActive();
    EXPECT_TRUE(Stored("VessaSQLite").PWD.isEmpty()) << "nothing edited, nothing stored";
}

// The Properties bar takes the pages away when the selection moves on: a password typed on the Development
// page is stored then, as when the user turns to another tab.
TEST_F(DataSourcePaneTest, APasswordTypedInThePropertiesBarIsStoredWhenItsPagesAreReplaced) {
    CDataSourceView view;
    CDSInfo* record = view.RecordOf(Node(view, catalog->dsn));
    CPropertyDataSourcePage1 general;
    CPropertyDataSourcePage2 development;
    general.SetObject(record, &view);
    development.SetObject(record, &view);
    CPropertyDlgSheet sheet;
    sheet.SetPages({&general, &development});
    // Page 1, counted from 0, is the Development page; it has to be the active one for the
    // replacement below to count as leaving it.
    ASSERT_TRUE(sheet.SetActivePage(1));
    ById<QLineEdit>(&development, 1485)->setText("typed-in-the-bar");
    ASSERT_TRUE(Stored(catalog->dsn).PWD.isEmpty());

    // The test does not call OnKillActive() itself here: replacing the pages has to make the sheet
    // leave the active one, and that stores the password.
    sheet.ShowDefaultPage();
    EXPECT_EQ(Stored(catalog->dsn).PWD, "typed-in-the-bar");
}

TEST_F(DataSourcePaneTest, GeneralAndDeploymentPagesFollowTheDescriptorShown) {
    CDataSourceView view;
    CDSInfo* record = view.RecordOf(Node(view, catalog->dsn));
    // A record that belongs to no pane. SameDeploymentLogins is 0 so that the deployment fields
    // are enabled for it, in contrast to the catalog's record, whose deployment login follows the
    // development one.
    CDSInfo oracle;
    oracle.HostType = FourCC("oci ");
    oracle.Name = "Sales";
    oracle.HostName = "sales.example";
    oracle.SRVUID = "server";
    oracle.SameDeploymentLogins = 0;

    CPropertyDataSourcePage1 general;
    // This page is created before it gets its record and the deployment page below after it, so
    // both orders are covered.
    general.Create();
    general.SetObject(record, &view);
    EXPECT_EQ(ById<QLabel>(&general, 1479)->text(), "ODBC");
    EXPECT_EQ(ById<QLabel>(&general, 1647)->text(), "Driver:");
    EXPECT_EQ(ById<QLabel>(&general, 1480)->text(), record->Description);
    general.SetObject(&oracle, &view);
    EXPECT_EQ(ById<QLabel>(&general, 1479)->text(), "Oracle");
    EXPECT_EQ(ById<QLabel>(&general, 1647)->text(), "Host:");
    EXPECT_EQ(ById<QLabel>(&general, 1480)->text(), "sales.example");

    CPropertyDataSourcePage3 deployment;
    deployment.SetObject(record, &view);
    deployment.Create();
    deployment.OnSetActive();
    EXPECT_FALSE(ById<QLineEdit>(&deployment, 1482)->isEnabled()) << "same as development";
    deployment.SetObject(&oracle, &view);
    EXPECT_EQ(ById<QLineEdit>(&deployment, 1482)->text(), "server") << "refreshed while shown";
    EXPECT_TRUE(ById<QLineEdit>(&deployment, 1482)->isEnabled());
    // The click turns the box from 0 to 1, and the change has to reach the record at once, without
    // the page being left.
    ById<QCheckBox>(&deployment, 1484)->click();
    EXPECT_EQ(oracle.SameDeploymentLogins, 1);
    EXPECT_TRUE(deployment.IsModified());
}

TEST_F(DataSourcePaneTest, ATitleTypedOnTheColumnPageIsTheFieldTitleAndItsKeyIsStored) {
    CDataSourceView view;
    QTreeWidgetItem* node = Node(view, catalog->dsn);
    node->setExpanded(true);
    WaitForLoads(view);
    // Tables are in label order, so child 0 is customers, and columns are in catalog order (id,
    // name, city), so child 2 is city; the check of the name below guards these positions.
    CColumnInfo* city = view.ColumnOf(Node(view, catalog->dsn)->child(0)->child(2));
    ASSERT_NE(city, nullptr);
    ASSERT_EQ(city->GetName(), "city");

    CPropertyColumnPage& page = *view.ColumnPage();
    page.SetColumn(&view, city);
    page.Create();
    EXPECT_EQ(ById<QLineEdit>(&page, 1472)->text(), "City") << "derived from the name";
    EXPECT_EQ(ById<QLabel>(&page, 1009)->text(), "Varchar");
    EXPECT_EQ(ById<QLabel>(&page, 1414)->text(), "True");
    ById<QLineEdit>(&page, 1472)->setText("Home town");
    // The title is looked up by table and column name as well as on the column object, so both
    // ways of asking must give the edited text.
    QString title;
    GetFieldTitle("customers", "city", title);
    EXPECT_EQ(title, "Home town");
    EXPECT_EQ(city->GetTitle(), "Home town");

    ById<QCheckBox>(&page, 1415)->click();
    EXPECT_TRUE(city->IsPrimaryKey());
    // The column keeps its tree item as an untyped pointer, hence the cast; the check shows that a
    // key set on the page also changes the image in the tree.
    EXPECT_EQ(CDataSourceView::ImageOf(static_cast<QTreeWidgetItem*>(city->GetTreeItem())),
              CDataSourceView::kKeyColumnImage);

    // A reload replaces the columns: the page lets go of the old one.
    view.setCurrentItem(node);
    // The reload command acts on the selected data source, so the node has to be selected as well
    // as current.
    node->setSelected(true);
    view.OnDataSourceCommand(AppIds::ID_DATASOURCE_RELOAD);
    WaitForLoads(view);
    EXPECT_EQ(page.Column(), nullptr);
    // An edit on a page without a column: it must not reach the column object that the reload has
    // replaced.
    ById<QLineEdit>(&page, 1472)->setText("ignored");
}

// The data source the user points at in the pane, loaded or not, is preselected; a double click chooses.
TEST_F(DataSourcePaneTest, TheSelectionDialogPreselectsTheFocusedDataSourceAndADoubleClickChooses) {
    CDataSourceView view;
    view.setCurrentItem(Node(view, catalog->dsn));
    QString preselected;
    ModalAnswer<CDataSourceDlg> doubleClick([&](CDataSourceDlg& dialog) {
        QListWidgetItem* item = dialog.List()->currentItem();
        ASSERT_NE(item, nullptr);
        preselected = item->text();
        const QPoint point = dialog.List()->visualItemRect(item).center();
        // The click is sent to the viewport, because that is the widget where an item view
        // receives its mouse events; visualItemRect() is already in viewport coordinates. Nothing
        // here calls accept(), so the IDOK below has to come from the double click.
        QMouseEvent click(QEvent::MouseButtonDblClick, point, dialog.List()->viewport()->mapToGlobal(point),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.List()->viewport(), &click);
    });
    CDSPref chosen;
    EXPECT_EQ(ChooseDataSource(nullptr, &chosen, &view), IDOK);
    EXPECT_EQ(preselected, catalog->dsn);
    EXPECT_EQ(chosen.Name, catalog->dsn);
}

// The window the dialog was opened over (the action tree, for Set Data Source) closes while it is open:
// the dialog goes with it, once, and nothing is chosen.
TEST_F(DataSourcePaneTest, TheSelectionDialogGoesWithTheWindowItWasOpenedOver) {
    CDataSourceView view;
    view.setCurrentItem(Node(view, catalog->dsn));
    auto* window = new QWidget;
    // Deleting the window from inside the dialog's own event loop takes the dialog along, so the
    // answer must not use the dialog afterwards.
    ModalAnswer<CDataSourceDlg> close([&](CDataSourceDlg&) { delete window; });
    CDSPref chosen;
    EXPECT_EQ(ChooseDataSource(nullptr, &chosen, &view, window), 0);
    EXPECT_EQ(close.shown, 1);
    EXPECT_TRUE(chosen.IsUnset());
}

TEST(ColumnTypeNameTest, CodesNameTheirTypes) {
    EXPECT_EQ(ColumnTypeName(FourCC("rowi")), "Integer");
    EXPECT_EQ(ColumnTypeName(FourCC("lbin")), "Long Binary");
    // A code without a name of its own falls back to the default text, and so does a negative
    // value.
    EXPECT_EQ(ColumnTypeName(FourCC("zzzz")), "Default Type");
    EXPECT_EQ(ColumnTypeName(-1), "Default Type");
}

TEST_F(DataSourcePaneTest, TheSelectionDialogPreselectsTheCurrentDataSourceAndCancelLeavesTheTarget) {
    CDataSourceView view;
    // Without a target there is nowhere to put a choice: the call has to answer 0 without opening
    // the dialog, for which no answer is set up here.
    EXPECT_EQ(ChooseDataSource(nullptr, nullptr, &view), 0);
    Node(view, catalog->dsn)->setExpanded(true);
    WaitForLoads(view);
    view.SelectDataSource(catalog->Descriptor());

    CDSPref target;
    // Marks the target, so that a cancelled dialog that wrote anything like a fresh descriptor
    // into it would be noticed.
    target.UID = "kept";
    QString preselected;
    ModalAnswer<CDataSourceDlg> cancel([&](CDataSourceDlg& dialog) {
        preselected = dialog.List()->currentItem() ? dialog.List()->currentItem()->text() : QString();
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.reject();
    });
    EXPECT_EQ(ChooseDataSource(nullptr, &target, &view), 0);
    EXPECT_EQ(preselected, catalog->dsn);
    EXPECT_EQ(target.UID, "kept");
    EXPECT_TRUE(target.IsUnset());

    // Through the browser services, as Set Data Source of the action tree asks.
    std::unique_ptr<IWorkspaceTree> tree = CreateDataSourceTree(nullptr);
    // The tree made here is the one the browser services answer with while it lives; after the
    // reset at the end of the test they answer null.
    ASSERT_EQ(GetDataSourceBrowser(), dynamic_cast<IDataSourceBrowser*>(tree.get()));
    QStringList listed;
    ModalAnswer<CDataSourceDlg> pick([&](CDataSourceDlg& dialog) {
        for (int i = 0; i < dialog.List()->count(); ++i) listed << dialog.List()->item(i)->text();
        EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "nothing current to preselect";
        dialog.List()->setCurrentRow(listed.indexOf("VessaSQLite"));
        dialog.accept();
    });
    CDSPref chosen;
    // Set up before the call as well, because choosing VessaSQLite opens the login dialog within
    // the same ChooseDataSource() call.
    ModalAnswer<CDataSourceLoginDlg> login([](CDataSourceLoginDlg& dialog) { dialog.accept(); });
    EXPECT_TRUE(GetDataSourceBrowser()->ChooseDataSource(nullptr, chosen));
    EXPECT_TRUE(listed.contains(catalog->dsn));
    EXPECT_TRUE(listed.contains("VessaSQLite"));
    EXPECT_EQ(login.shown, 1) << "VessaSQLite asks for a login";
    EXPECT_EQ(chosen.Name, "VessaSQLite");
    EXPECT_EQ(chosen.HostType, FourCC("odbc"));
    tree.reset();
    EXPECT_EQ(GetDataSourceBrowser(), nullptr);
}

TEST_F(DataSourcePaneTest, TheLoginDialogRefusesOkWithoutADataSourceAndKeepsItsCaption) {
    MessageRecorder messages;
    CDataSourceLoginDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    dialog.SetName("");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    dialog.accept();
    // The result is still 0, neither accepted nor rejected: the refused OK has left the dialog
    // unfinished.
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.styles[0] & MB_ICON_MASK, MB_ICONSTOP);
}

// OK connects off the UI thread: the dialog stays, says it is connecting with OK disabled, the program
// handles its events meanwhile, and the answer comes back as an event; Cancel ends the connect with the
// dialog, which its answer never touches.
TEST_F(DataSourcePaneTest, TheLoginDialogConnectsAsideAndCancelEndsTheConnect) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "refused");
        // Declared before the dialog, the server is destroyed after it, so its data source stays
        // registered for as long as the dialog exists.
        SilentServer server;
        MessageRecorder messages;
        CDataSourceLoginDlg dialog;
        dialog.SetDataSourceInfo(SilentServer::Access());
        dialog.SetName(SilentServer::kDsn);
        dialog.show();
        dialog.UserField()->setText("someone");
        dialog.accept();
        EXPECT_TRUE(dialog.IsConnecting());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [](const QLabel* label) { return label->text() == "Connecting..."; }));
        bool timerRan = false;
        // A zero timer can fire only when the event loop gets its turn, so this shows that the
        // pending connect does not block the UI thread.
        QTimer::singleShot(0, [&] { timerRan = true; });
        EXPECT_TRUE(ProcessEventsUntil([&] { return timerRan; }));
        EXPECT_TRUE(dialog.IsConnecting()) << "the server has not answered";
        // A second OK while the connect is running must not start another one; in the refused case
        // the single message counted below proves it.
        dialog.accept();
        if (cancel) {
            dialog.reject();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_FALSE(dialog.IsConnecting());
        }
        server.Release();
        if (cancel) {
            // The wait of 20 seconds is shorter than the connect time-out of 30, so a job that
            // ends in time was ended by the cancel or the release and not by the time-out. The
            // events processed next would deliver a late answer, which must neither change the
            // result nor show a message.
            EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(20))) << "the connect let go";
            QCoreApplication::processEvents();
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_TRUE(messages.texts.isEmpty());
            continue;
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsConnecting(); }));
        ASSERT_EQ(messages.texts.size(), 1) << "one answer for the two OKs";
        EXPECT_TRUE(messages.texts[0].contains("\"VessaSilent\""));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.UserField()->text(), "someone");
    }
}

// A user with no data source at all, each case in a process of its own.
class SampleDataSourceTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Needs Folder(), so it is made after the base's SetUp and not as a plain member; TearDown
        // undoes the two in reverse order.
        user_.emplace(Folder());
    }
    void TearDown() override {
        user_.reset();
        BrowserTest::TearDown();
    }

    // The test bodies are members, so that the lambdas run by InFreshProcess can call them with
    // the fixture's folder and user at hand.
    void NewUserGetsTheSample();
    void UserWithDataSourceGetsNone();

  private:
    std::optional<NewOdbcUser> user_;
};

TEST_F(SampleDataSourceTest, ANewUserGetsTheSampleOnceAndBrowsesItWithoutLogin) {
    InFreshProcess([this] { NewUserGetsTheSample(); });
}

void SampleDataSourceTest::NewUserGetsTheSample() {
    ASSERT_TRUE(OfferSampleDataSource());
    const QString path = Folder() + "/data/vessa3/VessaSample.db";
    EXPECT_EQ(SampleDatabasePath(), path);
    ASSERT_TRUE(QFile::exists(path));
    // No partial file may be left beside the finished database.
    EXPECT_FALSE(QFile::exists(path + ".part"));
    EXPECT_EQ(Stored("VessaSample").AskForLogin, 0);
    {
        CDataSourceView view;
        // Set up only to be counted: if a login were asked for after all, rejecting it would keep
        // the test from waiting forever.
        ModalAnswer<CDataSourceLoginDlg> login([](CDataSourceLoginDlg& dialog) { dialog.reject(); });
        QTreeWidgetItem* node = Node(view, "VessaSample");
        ASSERT_NE(node, nullptr);
        node->setExpanded(true);
        WaitForLoads(view);
        EXPECT_EQ(login.shown, 0);
        EXPECT_EQ(Labels(node), (QStringList{"customers", "order_items", "orders", "products"}));
        EXPECT_EQ(Labels(Child(node, "products")),
                  (QStringList{"product_id", "name", "category", "price", "in_stock"}));
        view.SelectDataSource(*view.RecordOf(node));
        EXPECT_EQ(view.FindColumn("orders", "order_date")->GetTypeCode(), int32_t(FourCC("date")));
    }
    // The time is taken after the pane's block has ended, so that the comparison covers just the
    // second offer.
    const QDateTime made = QFileInfo(path).lastModified();
    EXPECT_FALSE(OfferSampleDataSource()) << "a second start changes nothing";
    EXPECT_EQ(QFileInfo(path).lastModified(), made);

    ASSERT_TRUE(OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, "VessaSample"));
    // No data source is left at this point, yet none is offered, so the decision cannot rest on
    // the current list alone.
    EXPECT_FALSE(OfferSampleDataSource()) << "a removed sample does not come back";
    EXPECT_TRUE(FindOdbcDriver("VessaSample").isNull());
}

TEST_F(SampleDataSourceTest, AUserWithADataSourceGetsNoSampleAndLaterStartsListNone) {
    InFreshProcess([this] { UserWithDataSourceGetsNone(); });
}

void SampleDataSourceTest::UserWithDataSourceGetsNone() {
    // Being registered is enough to count as a data source; the database it names is not opened in
    // this test.
    ASSERT_TRUE(OdbcInstaller::WriteDataSource(OdbcInstaller::Scope::User, "Mine", "SQLite3",
                                               {{"Database", (Folder() + "/mine.db").toUtf8()}}));
    EXPECT_FALSE(OfferSampleDataSource());
    EXPECT_FALSE(QFile::exists(SampleDatabasePath()));
    EXPECT_TRUE(FindOdbcDriver("VessaSample").isNull());

    // A later start that listed the data sources would now find none and make the sample.
    ASSERT_TRUE(OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, "Mine"));
    EXPECT_FALSE(OfferSampleDataSource()) << "a later start lists no data source for the offer";
    EXPECT_FALSE(QFile::exists(SampleDatabasePath()));
    EXPECT_TRUE(FindOdbcDriver("VessaSample").isNull());
}

}  // namespace
