/*
 * Lets the user settle on a host, one of its DBMSs and one of that DBMS's databases, and copies
 * the result to and from a descriptor. The choice lives in host_, dbmsName_ and databaseName_,
 * while the boxes only show it. Code that fills a box blocks its signals and then sets these
 * strings itself; the slots do the same when the user picks an item. A change at one level clears
 * the levels below it. Callers load a descriptor, run exec() and, once it is accepted, store the
 * descriptor again.
 */
#include "browser/DalDataSourceDlg.h"

#include "browser/common/DataSourceDescriptor.h"
#include "browser/resources/BrowserIds.h"
#include "datasources/dal/DALDataSource.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BrowserIds;

namespace {

// The host name the dialog's own data source for the host list is made with.
constexpr const char* kPlaceholderName = "dumy";

CText ToText(const QString& text) {
    CText converted;
    CStringToText(text, converted);
    return converted;
}

QString ToQString(const CText& text) {
    QString converted;
    TextToCString(text, converted);
    return converted;
}

QComboBox* MakeBox(int id, bool editable) {
    auto* box = new QComboBox;
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(box, id);
    return box;
}

QLineEdit* MakeEdit(int id, bool password) {
    auto* edit = new QLineEdit;
    if (password) edit->setEchoMode(QLineEdit::Password);
    SetControlId(edit, id);
    return edit;
}

// Fills a box with the names, sorted, leaving out empty ones; signals stay quiet meanwhile.
void FillBox(QComboBox* box, const CRecordArray<DalNameRecord>& names) {
    // Without the blocker, clearing and filling would run the box's change slot for each
    // intermediate index and wipe names the dialog still needs.
    QSignalBlocker quiet(box);
    box->clear();
    for (uint32_t i = 0; i < names.GetCount(); ++i) {
        const QString name = DecodeModelText(QByteArray(names.ElementAt(i)->text));
        if (!name.isEmpty()) box->addItem(name);
    }
    // The current item moves with its row during the sort: after adding "zeta" and "alpha", "zeta"
    // would stay current at row 1. Setting row 0 afterwards picks "alpha"; an empty box gets -1.
    box->model()->sort(0);
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void SelectStartingWith(QComboBox* box, const QString& prefix) {
    QSignalBlocker quiet(box);
    // MatchStartsWith ignores case here, so "abc" finds "ABC Server". When nothing matches, the
    // selection FillBox made stays.
    const int found = box->findText(prefix, Qt::MatchStartsWith);
    if (found >= 0) box->setCurrentIndex(found);
}

QString SelectedText(const QComboBox* box) {
    // Reads the chosen item, not text typed into the editable field; with no item chosen the
    // result is empty.
    return box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
}

void Empty(QComboBox* box) {
    QSignalBlocker quiet(box);
    box->clear();
    box->setEnabled(false);
}

// Override cursors form a stack, so each set needs exactly one restore. Tying the pair to a scope
// keeps that true on early exits, and copying is deleted because a copy would restore twice.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CDalDataSourceDlg::CDalDataSourceDlg(QWidget* parent)
    : QDialog(parent),
      dbmsBox_(MakeBox(1305, true)),
      databaseBox_(MakeBox(1311, true)),
      hostBox_(MakeBox(1304, true)),
      name_(MakeEdit(1307, false)),
      password_(MakeEdit(1310, true)),
      dbmsPassword_(MakeEdit(1320, true)),
      user_(MakeEdit(1309, false)),
      dbmsUser_(MakeEdit(1319, false)),
      dbmsListButton_(new QPushButton(QStringLiteral("Get DBMS List"))),
      databaseListButton_(new QPushButton(QStringLiteral("Get Database List"))) {
    if (const DialogInfo* info = Resources::Instance().Dialog(IDD_DAL_DATA_SOURCE))
        setWindowTitle(info->caption);
    SetControlId(dbmsListButton_, 1306);
    SetControlId(databaseListButton_, 1308);
    auto* connection = new QGroupBox(QStringLiteral("Connection"));
    auto* connectionForm = new QFormLayout(connection);
    connectionForm->addRow(QStringLiteral("&Host:"), hostBox_);
    connectionForm->addRow(QStringLiteral("User:"), user_);
    connectionForm->addRow(QStringLiteral("Password:"), password_);
    connectionForm->addRow(dbmsListButton_);
    auto* dbms = new QGroupBox(QStringLiteral("DBMS"));
    auto* dbmsForm = new QFormLayout(dbms);
    dbmsForm->addRow(QStringLiteral("DBMS:"), dbmsBox_);
    dbmsForm->addRow(QStringLiteral("User:"), dbmsUser_);
    dbmsForm->addRow(QStringLiteral("Password:"), dbmsPassword_);
    dbmsForm->addRow(databaseListButton_);
    auto* database = new QGroupBox(QStringLiteral("Database"));
    auto* databaseForm = new QFormLayout(database);
    databaseForm->addRow(QStringLiteral("Database:"), databaseBox_);
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    auto* nameForm = new QFormLayout;
    nameForm->addRow(QStringLiteral("Data Source &Name:"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameForm);
    layout->addWidget(connection);
    layout->addWidget(dbms);
    layout->addWidget(database);
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so this connection reaches the override below, which checks the
    // choice once more before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(dbmsListButton_, &QPushButton::clicked, this, &CDalDataSourceDlg::GetDbmsList);
    connect(databaseListButton_, &QPushButton::clicked, this, &CDalDataSourceDlg::GetDatabaseList);
    connect(hostBox_, &QComboBox::currentIndexChanged, this, &CDalDataSourceDlg::HostChanged);
    connect(dbmsBox_, &QComboBox::currentIndexChanged, this, &CDalDataSourceDlg::DbmsChanged);
    connect(databaseBox_, &QComboBox::currentIndexChanged, this, &CDalDataSourceDlg::DatabaseChanged);
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

// Defined here because the header only forward-declares TDALDataSource, and destroying the owned
// data sources needs the complete type.
CDalDataSourceDlg::~CDalDataSourceDlg() = default;

// Call this before exec(). Host, DBMS and database go into the strings alone, since Initialise()
// refills the boxes and takes its selections from those strings.
void CDalDataSourceDlg::LoadFromDescriptor(const CDSPref& descriptor) {
    name_->setText(descriptor.Name);
    host_ = descriptor.HostName;
    user_->setText(descriptor.UID);
    password_->setText(descriptor.PWD);
    databaseName_ = descriptor.DataBase;
    dbmsName_ = descriptor.DBMSName;
    dbmsUser_->setText(descriptor.DBMSUID);
    dbmsPassword_->setText(descriptor.DBMSPWD);
}

void CDalDataSourceDlg::StoreToDescriptor(CDSPref& descriptor) const {
    descriptor.Name = name_->text();
    descriptor.HostName = host_;
    descriptor.UID = user_->text();
    descriptor.PWD = password_->text();
    descriptor.DataBase = databaseName_;
    descriptor.DBMSName = dbmsName_;
    descriptor.DBMSUID = dbmsUser_->text();
    descriptor.DBMSPWD = dbmsPassword_->text();
}

int CDalDataSourceDlg::exec() {
    Initialise();
    return QDialog::exec();
}

void CDalDataSourceDlg::Initialise() {
    {
        // This source only supplies the host list. It has to outlive the FillBox call that reads
        // the list, and goes at the end of the block.
        TDALDataSource hosts(nullptr, kPlaceholderName, kPlaceholderName);
        FillBox(hostBox_, hosts.GetHostList());
    }
    if (hostBox_->count() > 0) {
        QSignalBlocker quiet(hostBox_);
        // A saved host missing from the list gives index -1 and is shown as edit text instead.
        // With no saved host the first one is shown, but host_ stays empty, and OK disabled, until
        // HostChanged() or GetDbmsList() sets it.
        hostBox_->setCurrentIndex(host_.isEmpty() ? 0 : hostBox_->findText(host_, Qt::MatchExactly));
        if (hostBox_->currentIndex() < 0) hostBox_->setEditText(host_);
    }
    for (auto [box, text] : {std::pair{dbmsBox_, dbmsName_}, std::pair{databaseBox_, databaseName_}}) {
        // A saved name is shown as the only item of a disabled box. OK can thus be enabled for a
        // complete descriptor without connecting to the host; the box is enabled once a real list
        // arrives.
        Empty(box);
        if (text.isEmpty()) continue;
        QSignalBlocker quiet(box);
        box->addItem(text);
        box->setCurrentIndex(0);
    }
    databaseListButton_->setEnabled(false);
    if (name_->text().isEmpty()) name_->setText(LoadResourceString(IDS_UNTITLED_DATA_SOURCE));
    UpdateOk();
}

void CDalDataSourceDlg::UpdateOk() {
    ok_->setEnabled(!name_->text().isEmpty() && !host_.isEmpty() && !dbmsName_.isEmpty() &&
                    !databaseName_.isEmpty());
}

void CDalDataSourceDlg::HostChanged() {
    const QString host = SelectedText(hostBox_);
    // Logins and names belong to one host, so they are dropped only when the host really differs.
    // Selecting the host already held in host_ keeps them.
    if (host != host_) {
        Empty(dbmsBox_);
        Empty(databaseBox_);
        databaseListButton_->setEnabled(false);
        dbmsName_.clear();
        databaseName_.clear();
        for (QLineEdit* edit : {user_, password_, dbmsUser_, dbmsPassword_}) edit->clear();
        host_ = host;
        ChooseDataSource(host);
    }
    host_ = host;
    UpdateOk();
    user_->setFocus();
}

void CDalDataSourceDlg::ChooseDataSource(const QString& host) {
    // Finds the source of a host connected to earlier and restores its login, then its DBMS list
    // through FillDbmsList(). For a host not seen yet current_ stays null, which tells
    // GetDbmsList() to make a new source.
    current_ = nullptr;
    if (host.isEmpty()) return;
    for (const auto& source : dataSources_) {
        CText name;
        source->GetName(name);
        if (ToQString(name) != host) continue;
        current_ = source.get();
        CText user, password;
        current_->GetLogin(user, password);
        user_->setText(ToQString(user));
        password_->setText(ToQString(password));
        FillDbmsList();
        return;
    }
}

void CDalDataSourceDlg::GetDbmsList() {
    // Connecting is needed only once per host. With current_ set, the button just lists the DBMSs
    // again over the existing source.
    if (current_ == nullptr) {
        const QString host = hostBox_->currentText();
        if (host.isEmpty()) return;
        host_ = host;
        auto source = std::make_unique<TDALDataSource>(nullptr, ToText(host).GetText(), kPlaceholderName);
        source->SetLogin(ToText(user_->text()), ToText(password_->text()));
        // The two calls report success in opposite ways: GetSession() is nonzero when a session
        // exists, OpenSession() returns 0 when it worked. The wait cursor's scope ends before the
        // message box below can appear.
        bool opened = source->GetSession() != 0;
        if (!opened) {
            WaitCursor wait;
            opened = source->OpenSession() == 0;
        }
        // On failure the new source is destroyed and current_ stays null, so the next click tries
        // again with the login then in the fields.
        if (!opened) {
            NoticeFor(this, IDS_DAL_CANNOT_CONNECT, MB_ICONSTOP);
            return;
        }
        source->SetDbms(CText(), CText(), CText());
        // The raw pointer stays valid while the vector grows, because reallocation moves the
        // unique_ptrs and not the sources they own.
        current_ = source.get();
        dataSources_.push_back(std::move(source));
    }
    FillDbmsList();
    databaseListButton_->setEnabled(true);
}

void CDalDataSourceDlg::FillDbmsList() {
    Empty(dbmsBox_);
    if (current_ == nullptr) return;
    CDBMSListArray names;
    current_->ListDbms(names);
    FillBox(dbmsBox_, names);
    if (dbmsBox_->count() == 0) return;
    databaseListButton_->setEnabled(true);
    dbmsBox_->setEnabled(true);
    CText brand, user, password;
    current_->GetDbmsLogin(brand, user, password);
    if (!brand.IsEmpty()) SelectStartingWith(dbmsBox_, ToQString(brand));
    dbmsUser_->setText(ToQString(user));
    dbmsPassword_->setText(ToQString(password));
    // Signals were blocked while the box was filled, so DbmsChanged() did not run and the name is
    // taken here. It is the full list entry, even if the remembered brand was only a prefix of it.
    dbmsName_ = dbmsBox_->currentText();
    dbmsBox_->setFocus();
    // A remembered brand and password lead straight on to the databases, without another click on
    // the button.
    if (!brand.IsEmpty() && !password.IsEmpty()) FillDatabaseList();
    UpdateOk();
}

void CDalDataSourceDlg::DbmsChanged() {
    const QString dbms = SelectedText(dbmsBox_);
    // Databases belong to one DBMS, so a different one empties that box and the saved name, which
    // disables OK until a database is chosen.
    if (dbms != dbmsName_) {
        Empty(databaseBox_);
        databaseName_.clear();
    }
    dbmsName_ = dbms;
    UpdateOk();
    dbmsUser_->setFocus();
}

void CDalDataSourceDlg::GetDatabaseList() {
    if (current_ == nullptr) return;
    dbmsName_ = dbmsBox_->currentText();
    if (dbmsName_.isEmpty()) return;
    current_->SetDatabaseName(CText());
    // A DBMS still open is closed first, under the brand the source reports, since the box may
    // name another by now. The open below then uses the login currently in the fields.
    if (current_->IsDbmsOpen()) {
        CText brand;
        current_->GetDbmsBrand(brand);
        current_->CloseDbms(brand);
    }
    const CText brand = ToText(dbmsName_), user = ToText(dbmsUser_->text()),
                password = ToText(dbmsPassword_->text());
    if (current_->OpenDbms(brand, user, password) != 0) {
        NoticeFor(this, IDS_DAL_CANNOT_OPEN_DBMS, MB_ICONSTOP);
        return;
    }
    // Kept with the host's data source, so that choosing the host again brings the DBMS back.
    current_->SetDbms(brand, user, password);
    FillDatabaseList();
}

void CDalDataSourceDlg::FillDatabaseList() {
    Empty(databaseBox_);
    if (current_ == nullptr) return;
    CDBListArray names;
    current_->ListDatabases(names);
    FillBox(databaseBox_, names);
    if (databaseBox_->count() > 0) {
        databaseBox_->setEnabled(true);
        CText database;
        current_->GetDatabase(database);
        // A database the source already has is selected again. Otherwise the first entry, which
        // FillBox made current, is written to the source, because the blocked signals kept
        // DatabaseChanged() from doing it.
        if (!database.IsEmpty())
            SelectStartingWith(databaseBox_, ToQString(database));
        else
            current_->SetDatabaseName(ToText(databaseBox_->currentText()));
        databaseName_ = databaseBox_->currentText();
        databaseBox_->setFocus();
    }
    UpdateOk();
}

void CDalDataSourceDlg::DatabaseChanged() {
    databaseName_ = SelectedText(databaseBox_);
    // Recording the choice in the source lets FillDatabaseList() select it again when the user
    // returns to this host.
    if (current_ != nullptr) current_->SetDatabaseName(ToText(databaseName_));
    UpdateOk();
    name_->setFocus();
}

void CDalDataSourceDlg::accept() {
    UpdateOk();
    if (ok_->isEnabled()) QDialog::accept();
}
