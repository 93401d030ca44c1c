/*
 * Implements the property pages for data sources, tables and columns. The pages copy what they
 * show into members, and DoDataExchange moves these to the controls or, for editable fields, back
 * again: UpdateData(false) shows them and UpdateData(true) reads them. An object may be set before
 * the controls exist, so the setters check IsCreated before updating them. The login pages share
 * one base that writes edits to the pane's record at once and to the stored settings later, while
 * the column page passes each edit on immediately.
 */
#include "browser/DataSourcePropertyPages.h"

#include "browser/DSrcTypeManager.h"
#include "browser/DataSourceView.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"
#include "browser/resources/BrowserIds.h"
#include "controls/SmartEdit.h"
#include "model/FourCC.h"
#include "shell/resources/AppIds.h"
#include "shell/WindowUtilities.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace BrowserIds;

namespace {

// Pairs a four-character column type code with the string resource that names it.
struct TypeName {
    uint32_t code;
    ResourceId text;
};

// Codes are exactly four characters, hence the trailing space in "snd ". Two codes may share a
// name, as "long" and "rowi" do, so a name cannot be turned back into its code.
const TypeName kTypeNames[] = {
    {FourCC("bool"), IDS_TYPE_BOOLEAN},     {FourCC("shor"), IDS_TYPE_SHORT_INTEGER},
    {FourCC("long"), IDS_TYPE_INTEGER},     {FourCC("rowi"), IDS_TYPE_INTEGER},
    {FourCC("floa"), IDS_TYPE_SHORT_FLOAT}, {FourCC("dobl"), IDS_TYPE_FLOAT},
    {FourCC("date"), IDS_TYPE_DATE},        {FourCC("time"), IDS_TYPE_TIME},
    {FourCC("tims"), IDS_TYPE_TIMESTAMP},   {FourCC("text"), IDS_TYPE_CHAR},
    {FourCC("deci"), IDS_TYPE_DECIMAL},     {FourCC("mone"), IDS_TYPE_MONEY},
    {FourCC("vcha"), IDS_TYPE_VARCHAR},     {FourCC("vbin"), IDS_TYPE_VARBIN},
    {FourCC("lcha"), IDS_TYPE_LONGCHAR},    {FourCC("pict"), IDS_TYPE_PICTURE},
    {FourCC("snd "), IDS_TYPE_SOUND},       {FourCC("icon"), IDS_TYPE_ICON},
    {FourCC("moov"), IDS_TYPE_MOVIE},       {FourCC("docu"), IDS_TYPE_DOCUMENT},
    {FourCC("lbin"), IDS_TYPE_LONG_BINARY},
};

QGridLayout* PageGrid(QWidget* page) {
    auto* grid = new QGridLayout(page);
    // Only the second column stretches, so the value fields take the extra width and the labels
    // keep theirs.
    grid->setColumnStretch(1, 1);
    return grid;
}

QLineEdit* PasswordEdit(int id) {
    auto* edit = WithId(new QLineEdit, id);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

}  // namespace

QString ColumnTypeName(int32_t typeCode) {
    // A linear search that ends at the first match; a code that matches no entry falls through to
    // the default name.
    for (const TypeName& entry : kTypeNames)
        if (entry.code == static_cast<uint32_t>(typeCode)) return LoadResourceString(entry.text);
    return LoadResourceString(IDS_TYPE_DEFAULT);
}

// Only the pointers are kept, so the caller must set another record, or null, before this one goes
// away.
void CPropertyDataSourcePageBase::SetObject(CDSInfo* descriptor, CDataSourceView* view) {
    descriptor_ = descriptor;
    view_ = view;
}

// ---- General ----

CPropertyDataSourcePage1::CPropertyDataSourcePage1() : CPropertyDataSourcePageBase(IDD_DATA_SOURCE_GENERAL) {}

void CPropertyDataSourcePage1::CreateControls() {
    QGridLayout* grid = PageGrid(this);
    nameText_ = WithId(new QLabel, 1476);
    typeText_ = WithId(new QLabel, 1479);
    hostText_ = WithId(new QLabel, 1480);
    modify_ = WithId(new QPushButton(QStringLiteral("&Modify...")), 1230);
    AddPropertyRow(grid, QStringLiteral("Name:"), nameText_);
    AddPropertyRow(grid, QStringLiteral("Type:"), typeText_);
    hostLabel_ = WithId(AddPropertyRow(grid, QStringLiteral("Host:"), hostText_), 1647);
    grid->addWidget(modify_, grid->rowCount(), 0);
    // The view is looked up at the click, not when the button is made, so the button follows later
    // SetObject calls.
    connect(modify_, &QPushButton::clicked, this, [this] {
        if (view_ != nullptr) view_->OnModifyDataSource();
    });
}

// Each data source shows its own kind and its own label for the host: "Driver:" for ODBC.
void CPropertyDataSourcePage1::SetObject(CDSInfo* descriptor, CDataSourceView* view) {
    CPropertyDataSourcePageBase::SetObject(descriptor, view);
    // Without a record the page keeps the texts it last showed.
    if (descriptor == nullptr) return;
    name_ = descriptor->Name;
    host_ = descriptor->HostName;
    driver_ = descriptor->HostType == FourCC("odbc");
    // Cleared first so that an unlisted kind shows an empty type instead of the previous one. For
    // example, "oci " gives "Oracle" with the host name, while "odbc" gives "ODBC" with the
    // description in the host's place.
    type_.clear();
    if (descriptor->HostType == FourCC("dal ")) type_ = QStringLiteral("DAL");
    if (descriptor->HostType == FourCC("oci ")) type_ = QStringLiteral("Oracle");
    if (driver_) {
        type_ = QStringLiteral("ODBC");
        host_ = descriptor->Description;
    }
    if (IsCreated()) UpdateData(false);
}

bool CPropertyDataSourcePage1::OnSetActive() {
    // Shows the strings SetObject copied, without reading the record again.
    if (IsCreated()) UpdateData(false);
    return CPropertyDataSourcePageBase::OnSetActive();
}

void CPropertyDataSourcePage1::DoDataExchange(DataExchange& dx) {
    // The page has only labels, so there is nothing to read back.
    if (dx.SaveAndValidate()) return;
    nameText_->setText(name_);
    typeText_->setText(type_);
    hostText_->setText(host_);
    hostLabel_->setText(driver_ ? LoadResourceString(AppIds::IDS_DRIVER_LABEL) : QStringLiteral("Host:"));
}

void CPropertyDataSourcePage1::UpdateControls() {
    if (IsCreated()) modify_->setEnabled(IsEditable());
}

// ---- Development and Deployment ----

void CPropertyLoginPageBase::CreateControls() {
    QGridLayout* grid = PageGrid(this);
    // Both login pages are built here; the template id selects the check box's text and control
    // id, 1463 for development or 1484 for deployment, and whether the edits get a CSmartEdit.
    const bool development = TemplateId() == IDD_DATA_SOURCE_DEVELOPMENT;
    flagBox_ = WithId(new QCheckBox(development ? QStringLiteral("&Ask each time")
                                                : QStringLiteral("&Same as development")),
                      development ? 1463 : 1484);
    userEdit_ = WithId(new QLineEdit, 1482);
    passwordEdit_ = PasswordEdit(1485);
    if (!development) {
        new CSmartEdit(userEdit_);
        new CSmartEdit(passwordEdit_);
    }
    grid->addWidget(flagBox_, 0, 0, 1, 2);
    AddPropertyRow(grid, QStringLiteral("&Username:"), userEdit_);
    AddPropertyRow(grid, QStringLiteral("&Password:"), passwordEdit_);
    // The box also decides whether the edits are enabled, so a click refreshes the controls as
    // well as the record.
    OnChange(flagBox_, &QCheckBox::clicked, [this] {
        OnEdited();
        UpdateControls();
    });
    OnChange(userEdit_, &QLineEdit::textChanged, [this] { OnEdited(); });
    OnChange(passwordEdit_, &QLineEdit::textChanged, [this] { OnEdited(); });
}

void CPropertyLoginPageBase::DoDataExchange(DataExchange& dx) {
    // The same three calls serve both directions; the exchange object decides whether controls or
    // members are written.
    dx.Check(flagBox_, flag_);
    dx.Text(userEdit_, user_);
    dx.Text(passwordEdit_, password_);
}

void CPropertyLoginPageBase::SetObject(CDSInfo* descriptor, CDataSourceView* view) {
    // Must come before the base call replaces the descriptor: afterwards the pending edits would
    // be stored under the new data source's name.
    if (IsCreated()) StoreIfModified();
    CPropertyDataSourcePageBase::SetObject(descriptor, view);
    if (descriptor == nullptr) return;
    LoadFields(*descriptor);
    if (IsCreated()) {
        UpdateData(false);
        UpdateControls();
    }
}

bool CPropertyLoginPageBase::OnSetActive() {
    // Entering the page starts with nothing pending and takes the fields from the record again, so
    // changes made to it elsewhere show up.
    modified_ = 0;
    if (IsCreated() && descriptor_ != nullptr) {
        LoadFields(*descriptor_);
        UpdateData(false);
    }
    UpdateControls();
    return CPropertyDataSourcePageBase::OnSetActive();
}

bool CPropertyLoginPageBase::OnKillActive() {
    // Leaving the page is one of the two moments when pending edits reach the stored settings; the
    // other is SetObject.
    StoreIfModified();
    return CPropertyDataSourcePageBase::OnKillActive();
}

void CPropertyLoginPageBase::UpdateControls() {
    if (!IsCreated()) return;
    flagBox_->setEnabled(IsEditable());
    // A checked box makes the typed login irrelevant, so both edits are enabled only when the page
    // is editable and the box is unchecked.
    userEdit_->setEnabled(IsEditable() && flagBox_->isChecked() == false);
    passwordEdit_->setEnabled(IsEditable() && flagBox_->isChecked() == false);
}

// The record follows every edit at once.
void CPropertyLoginPageBase::OnEdited() {
    modified_ = 1;
    // Reads the controls first, because StoreFields copies from the members, not from the
    // controls.
    UpdateData(true);
    if (descriptor_ != nullptr) StoreFields(*descriptor_);
}

void CPropertyLoginPageBase::StoreIfModified() {
    if (IsCreated()) UpdateData(true);
    if (modified_ != 0 && descriptor_ != nullptr) {
        TDSrcTypeManagerArray managers;
        BuildDSrcTypeManagers(managers);
        // The stored settings are loaded afresh and only the three login fields replaced, so the
        // others keep their stored values. Nothing is written when no manager handles the kind or
        // the load returns a nonzero status.
        CDSPref stored;
        TDSrcTypeManager* manager = FindDSrcTypeManagerByType(managers, descriptor_->HostType);
        if (manager != nullptr && manager->LoadDataSource(descriptor_->Name, stored) == 0) {
            StoreFields(stored);
            manager->StoreDataSource(descriptor_->Name, stored);
        }
    }
    modified_ = 0;
}

CPropertyDataSourcePage2::CPropertyDataSourcePage2() : CPropertyLoginPageBase(IDD_DATA_SOURCE_DEVELOPMENT) {}

void CPropertyDataSourcePage2::LoadFields(const CDSPref& descriptor) {
    // Any nonzero value counts as set and is reduced to 1 for the check box, so a stored 5 becomes
    // 1.
    flag_ = descriptor.AskForLogin != 0 ? 1 : 0;
    user_ = descriptor.UID;
    password_ = descriptor.PWD;
}

// Serves two targets: the pane's record at every edit, and the freshly loaded settings when
// pending changes are stored.
void CPropertyDataSourcePage2::StoreFields(CDSPref& descriptor) const {
    descriptor.AskForLogin = flag_;
    descriptor.UID = user_;
    descriptor.PWD = password_;
}

CPropertyDataSourcePage3::CPropertyDataSourcePage3() : CPropertyLoginPageBase(IDD_DATA_SOURCE_DEPLOYMENT) {}

// Uses the separate SRVUID and SRVPWD fields, so editing this page leaves the development login
// alone.
void CPropertyDataSourcePage3::LoadFields(const CDSPref& descriptor) {
    flag_ = descriptor.SameDeploymentLogins != 0 ? 1 : 0;
    user_ = descriptor.SRVUID;
    password_ = descriptor.SRVPWD;
}

void CPropertyDataSourcePage3::StoreFields(CDSPref& descriptor) const {
    descriptor.SameDeploymentLogins = flag_;
    descriptor.SRVUID = user_;
    descriptor.SRVPWD = password_;
}

// ---- table ----

CPropertyTablePage::CPropertyTablePage() : CPropertyDlgPage(IDD_TABLE_PAGE, 0) {}

void CPropertyTablePage::CreateControls() {
    QGridLayout* grid = PageGrid(this);
    nameText_ = WithId(new QLabel, 1473);
    ownerText_ = WithId(new QLabel, 1474);
    typeText_ = WithId(new QLabel, 1475);
    AddPropertyRow(grid, QStringLiteral("Name:"), nameText_);
    AddPropertyRow(grid, QStringLiteral("Owner:"), ownerText_);
    AddPropertyRow(grid, QStringLiteral("Type:"), typeText_);
}

// Copies the texts and does not keep the pointer, so the table may go away afterwards. Null leaves
// the previous texts in place.
void CPropertyTablePage::SetTable(const CTableInfo* table) {
    if (table == nullptr) return;
    name_ = table->GetName();
    owner_ = table->GetOwner();
    type_ = table->GetType();
    if (IsCreated()) UpdateData(false);
}

void CPropertyTablePage::DoDataExchange(DataExchange& dx) {
    if (dx.SaveAndValidate()) return;
    nameText_->setText(name_);
    ownerText_->setText(owner_);
    typeText_->setText(type_);
}

// ---- column ----

CPropertyColumnPage::CPropertyColumnPage() : CPropertyDlgPage(IDD_COLUMN_PAGE, 0) {}

void CPropertyColumnPage::CreateControls() {
    QGridLayout* grid = PageGrid(this);
    nameText_ = WithId(new QLabel, 1006);
    titleEdit_ = WithId(new QLineEdit, 1472);
    lengthText_ = WithId(new QLabel, 1413);
    typeText_ = WithId(new QLabel, 1009);
    keyBox_ = WithId(new QCheckBox(QStringLiteral("&Primary Key")), 1415);
    nullsText_ = WithId(new QLabel, 1414);
    AddPropertyRow(grid, QStringLiteral("Name:"), nameText_);
    AddPropertyRow(grid, QStringLiteral("&Title:"), titleEdit_);
    AddPropertyRow(grid, QStringLiteral("Length:"), lengthText_);
    AddPropertyRow(grid, QStringLiteral("Type:"), typeText_);
    AddPropertyRow(grid, QStringLiteral("Nulls Allowed:"), nullsText_);
    grid->addWidget(keyBox_, grid->rowCount(), 1);
    OnChange(keyBox_, &QCheckBox::clicked, [this] { OnPrimaryKeyClicked(); });
    OnChange(titleEdit_, &QLineEdit::textChanged, [this] { OnTitleEdited(); });
}

void CPropertyColumnPage::SetColumn(CDataSourceView* view, CColumnInfo* column) {
    view_ = view;
    // Kept even when null, which is what makes the edit handlers below do nothing without a
    // column. Otherwise the column must outlive its stay on the page, as the handlers write to it.
    column_ = column;
    if (column == nullptr) return;
    name_ = column->GetName();
    type_ = ColumnTypeName(column->GetTypeCode());
    length_ = QString::number(column->GetLength());
    primaryKey_ = column->IsPrimaryKey() ? 1 : 0;
    nulls_ = LoadResourceString(column->AllowsNulls() ? IDS_TRUE : IDS_FALSE);
    // Starts empty so that the previous column's title cannot carry over when the lookup sets
    // none.
    title_.clear();
    GetFieldTitle(column->GetQualifiedName(), column->GetName(), title_);
    // Brings the column's own title in line with the one just looked up.
    column->SetTitle(title_);
    if (IsCreated()) UpdateData(false);
}

void CPropertyColumnPage::DoDataExchange(DataExchange& dx) {
    // The labels are filled only when showing; the title and the key flag below go both ways.
    if (!dx.SaveAndValidate()) {
        nameText_->setText(name_);
        lengthText_->setText(length_);
        typeText_->setText(type_);
        nullsText_->setText(nulls_);
    }
    dx.Text(titleEdit_, title_);
    dx.Check(keyBox_, primaryKey_);
}

void CPropertyColumnPage::UpdateControls() {
    if (!IsCreated()) return;
    titleEdit_->setEnabled(IsEditable());
    keyBox_->setEnabled(IsEditable());
}

void CPropertyColumnPage::OnPrimaryKeyClicked() {
    UpdateData(true);
    if (column_ == nullptr) return;
    // The flag goes into the column before the view is called, since the view receives only the
    // column and not the new value.
    column_->SetPrimaryKey(primaryKey_ != 0);
    if (view_ != nullptr) view_->StorePrimaryKeyFlag(column_);
}

void CPropertyColumnPage::OnTitleEdited() {
    UpdateData(true);
    if (column_ == nullptr) return;
    // Runs at each change of the text, so typing "ab" into an empty title sets "a" and then "ab".
    // The title goes both to the preferences, looked up by the qualified name, and to the column
    // in memory, so the two agree.
    SetFieldTitle(column_->GetQualifiedName(), column_->GetName(), title_);
    column_->SetTitle(title_);
}
