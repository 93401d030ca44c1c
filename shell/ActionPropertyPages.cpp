/*
 * Shows one action's properties on three pages and writes each edit back at once, without waiting
 * for an OK. The page set hands the item to the pages; each page copies what it shows from the
 * item's specification into its own fields, and UpdateData moves these fields to the controls with
 * false and back from them with true. The edit handlers read the controls first, then store into
 * the specification or the item. The pages keep a plain pointer to the item and do not own it.
 * Controls exist only after CreateControls has run, which is why many methods ask IsCreated first.
 */
#include "shell/ActionPropertyPages.h"

#include "browser/common/DataSourceDescriptor.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace AppIds;

namespace {

// Null when there are no application services, no current document, or a current document of
// another kind, since the cast then fails. Callers have to test the result.
CWinQueryDocument* CurrentApplicationFile() {
    IApplicationServices* application = GetApplicationServices();
    return application ? dynamic_cast<CWinQueryDocument*>(application->GetCurrentDocument()) : nullptr;
}

// The data source of the item's action as the data-source dialogs take it; null without one.
std::unique_ptr<CDSPref> DescriptorOf(IActionItem* item) {
    // Accepts a null item, so the pages can call it before they have been given one.
    TQuerySpecification* specification = item ? item->GetSpecification() : nullptr;
    return specification ? MakeDSPrefFromSpec(*specification) : nullptr;
}

// The codes are four characters long, so the trailing space in "oci " and "dal " belongs to them.
// An unknown kind, zero included, gives an empty name. The Data Source page compares its type with
// the exact text "ODBC" to choose a label, so that name has to change in both places.
QString DataSourceTypeName(uint32_t kind) {
    if (kind == FourCC("odbc")) return QStringLiteral("ODBC");
    if (kind == FourCC("oci ")) return QStringLiteral("Oracle");
    if (kind == FourCC("dal ")) return QStringLiteral("DAL");
    return QString();
}

}  // namespace

// ---- General ----

CPropertyActionPage::CPropertyActionPage() : CPropertyActionPageBase(IDD_ACTION_GENERAL, 0) {}

void CPropertyActionPage::CreateControls() {
    auto* grid = new QGridLayout(this);
    nameText_ = WithId(new QLabel, 1259);
    typeText_ = WithId(new QLabel, 1010);
    pushBox_ = WithId(new QCheckBox(QStringLiteral("&Push")), 1426);
    commentsEdit_ = WithId(new CLimitedTextEdit(kCommentsLimit), 1410);
    AddPropertyRow(grid, QStringLiteral("Name:"), nameText_);
    AddPropertyRow(grid, QStringLiteral("Type:"), typeText_);
    grid->addWidget(pushBox_, 1, 2);
    AddPropertyRow(grid, QStringLiteral("&Comments:"), commentsEdit_);
    grid->setColumnStretch(1, 1);
    // Each change of the text reaches OnCommentsEdited, so the comment is stored while the user
    // types.
    OnChange(commentsEdit_, &QPlainTextEdit::textChanged, [this] { OnCommentsEdited(); });
    // The clicked signal is not sent when code sets the check state, so showing a loaded flag does
    // not write it back.
    OnChange(pushBox_, &QCheckBox::clicked, [this] { OnPushClicked(); });
}

// Does the loading that SetObject had to put off, since an item given before the controls existed
// was only remembered.
bool CPropertyActionPage::OnInitDialog() {
    LoadFromObject();
    UpdateData(false);
    return true;
}

// Name and type are labels and go one way, from the fields to the screen. The Push box and the
// comments travel both ways.
void CPropertyActionPage::DoDataExchange(DataExchange& dx) {
    if (!dx.SaveAndValidate()) {
        nameText_->setText(name_);
        typeText_->setText(typeName_);
    }
    dx.Check(pushBox_, push_);
    dx.Text(commentsEdit_, comments_);
}

void CPropertyActionPage::SetObject(IActionItem* item) {
    item_ = item;
    // A specification of the item shown before may be gone.
    specification_ = nullptr;
    // Without controls there is nothing to fill yet; OnInitDialog loads the remembered item later.
    if (!IsCreated()) return;
    LoadFromObject();
    UpdateData(false);
    UpdateControls();
}

void CPropertyActionPage::LoadFromObject() {
    if (!item_) return;
    name_ = item_->GetName();
    item_->GetTypeName(typeName_);
    specification_ = item_->GetSpecification();
    if (!specification_) return;
    CText comment;
    specification_->GetComment(comment);
    // The fields hold the comment as Qt text, while the specification keeps it in an encoding of
    // its own; OnCommentsEdited converts the other way.
    comments_ = ShownText(comment);
    // Any nonzero flag becomes 1, the ticked state, so a stored 2 also shows as a tick.
    push_ = specification_->GetPushFlag() != 0 ? 1 : 0;
}

// Reads the action again each time the page comes to the front, so that changes made elsewhere in
// the meantime are shown.
bool CPropertyActionPage::OnSetActive() {
    if (IsCreated()) {
        LoadFromObject();
        UpdateData(false);
    }
    return CPropertyActionPageBase::OnSetActive();
}

// Comments need only an editable page. Push also needs a current application file that has push
// enabled, so the box stays grey without a document.
void CPropertyActionPage::UpdateControls() {
    if (!IsCreated()) return;
    commentsEdit_->setEnabled(IsEditable());
    CWinQueryDocument* document = CurrentApplicationFile();
    pushBox_->setEnabled(IsEditable() && document && document->IsPushEnabled());
}

// Takes the text from the edit, converts it to the stored encoding and stores it. If the
// conversion fails, the stored comment is left alone and the page goes back to showing it, so the
// edit does not keep a text that was never stored.
void CPropertyActionPage::OnCommentsEdited() {
    if (!item_) return;
    UpdateData(true);
    // Asked again for each change, so that the item knows its action changed and a save copies it again.
    specification_ = item_->GetSpecification();
    if (!specification_) return;
    CText comment;
    // The old comment is fetched first because its encoding decides how the new text is stored.
    specification_->GetComment(comment);
    if (!StoreShownText(comments_, comment)) {
        // A character the stored comment's encoding cannot hold.
        MessageBeep();
        LoadFromObject();
        UpdateData(false);
        return;
    }
    specification_->SetComment(comment);
    // Comes after the store, so that the item refreshes from the new comment and not from the old
    // one.
    item_->RefreshComment();
}

// Records the choice twice: as a flag in the action's specification and as an attribute bit set
// through the document. The specification is written first, so its flag is kept even when there is
// no current application file.
void CPropertyActionPage::OnPushClicked() {
    if (!item_) return;
    UpdateData(true);
    specification_ = item_->GetSpecification();
    if (specification_) specification_->SetPushFlag(uint8_t(push_));
    CWinQueryDocument* document = CurrentApplicationFile();
    if (!document) return;
    if (push_)
        document->SetItemAttributeBits(kPushAttributeBit);
    else
        document->ClearItemAttributeBits(kPushAttributeBit);
    document->SetModified(true);
}

// The page is brought to the front for any match, but text is selected only when the match lies in
// the comment. SelectMatch gets the stored comment along with the edit, which shows the converted
// form of it.
void CPropertyActionPage::ShowMatch(const CActionMatch& match) {
    if (!IsCreated()) return;
    ActivateInSheet();
    if (match.GetPropertyId() != action_property::kComment || !specification_) return;
    CText comment;
    specification_->GetComment(comment);
    SelectMatch(commentsEdit_, comment, match);
}

// Before the controls exist there is no selection to replace, and the caller learns this from
// kNotShown.
EditReplacement CPropertyActionPage::ReplaceMatch(const QString& replacement) {
    return IsCreated() ? ReplaceSelectionInEdit(commentsEdit_, replacement) : EditReplacement::kNotShown;
}

// ---- Data Source ----

CPropertyActionPage2::CPropertyActionPage2() : CPropertyActionPageBase(IDD_ACTION_DATA_SOURCE, 0) {}

void CPropertyActionPage2::CreateControls() {
    auto* grid = new QGridLayout(this);
    nameText_ = WithId(new QLabel, 1476);
    typeText_ = WithId(new QLabel, 1479);
    hostText_ = WithId(new QLabel, 1480);
    userText_ = WithId(new QLabel, 1489);
    changeButton_ = WithId(new QPushButton(QStringLiteral("&Change...")), 1490);
    AddPropertyRow(grid, QStringLiteral("Name:"), nameText_);
    AddPropertyRow(grid, QStringLiteral("Type:"), typeText_);
    // This label is kept because its caption changes with the type of the data source.
    hostLabel_ = WithId(AddPropertyRow(grid, QStringLiteral("Host:"), hostText_), 1647);
    AddPropertyRow(grid, QStringLiteral("Username:"), userText_);
    grid->addWidget(changeButton_, 0, 2);
    grid->setColumnStretch(1, 1);
    // The empty row below the last one takes the spare height, which keeps the rows together at
    // the top.
    grid->setRowStretch(grid->rowCount(), 1);
    connect(changeButton_, &QPushButton::clicked, this, [this] { OnChange(); });
}

// The controls here only display, so there is nothing to read back when saving.
void CPropertyActionPage2::DoDataExchange(DataExchange& dx) {
    if (dx.SaveAndValidate()) return;
    nameText_->setText(name_);
    typeText_->setText(type_);
    // ODBC sources name their driver where other sources name their host.
    hostLabel_->setText(type_ == QStringLiteral("ODBC") ? LoadResourceString(IDS_DRIVER_LABEL)
                                                        : QStringLiteral("Host:"));
    hostText_->setText(host_);
    userText_->setText(userName_);
}

void CPropertyActionPage2::SetObject(IActionItem* item) {
    item_ = item;
    LoadFromObject();
    UpdateData(false);
}

// The descriptor is a temporary object that goes away at the end of the call, so everything the
// page shows is copied out of it.
void CPropertyActionPage2::LoadFromObject() {
    std::unique_ptr<CDSPref> descriptor = DescriptorOf(item_);
    if (!descriptor) return;
    name_ = descriptor->Name;
    // For ODBC the host field holds the description the browser finds under the source's name, and
    // it is empty without a browser. Other kinds carry a host name of their own.
    if (descriptor->HostType == FourCC("odbc")) {
        IDataSourceBrowser* browser = GetDataSourceBrowser();
        host_ = browser ? browser->GetDataSourceDescription(name_) : QString();
    } else {
        host_ = descriptor->HostName;
    }
    type_ = DataSourceTypeName(descriptor->HostType);
    userName_ = descriptor->UID;
}

// Picking another source needs the data source browser, so the button is grey without it, even on
// an editable page.
void CPropertyActionPage2::UpdateControls() {
    if (IsCreated()) changeButton_->setEnabled(IsEditable() && GetDataSourceBrowser() != nullptr);
}

// Lets the user pick another data source and shows the result. The item is copied to a local
// variable because the answer arrives in a callback, and by then the page may show a different
// action or be gone.
void CPropertyActionPage2::OnChange() {
    if (!item_ || !item_->UsesDataSource()) return;
    IActionItem* item = item_;
    // The QPointer turns null when the page is destroyed, which the callback tests before touching
    // it.
    item->PickDataSource(false, [page = QPointer<CPropertyActionPage2>(this), item](bool picked) {
        // Done before the page is looked at, so the tables of the action are qualified even if its
        // page has closed. The descriptor is made anew and thus describes the source just picked;
        // it lives until this call returns.
        if (picked) item->QualifyTablesFromCatalog(DescriptorOf(item).get());
        // If the user went from action A to action B while the dialog was open, the page now shows
        // B and must not be refreshed for A.
        if (!page || page->item_ != item) return;
        page->LoadFromObject();
        page->UpdateData(false);
        page->UpdateControls();
    });
}

// ---- Deployment Logon ----

CPropertyActionPage3::CPropertyActionPage3() : CPropertyActionPageBase(IDD_ACTION_DEPLOYMENT_LOGON, 0) {}

void CPropertyActionPage3::CreateControls() {
    auto* grid = new QGridLayout(this);
    sameBox_ = WithId(new QCheckBox(QStringLiteral("&Same as development")), 1484);
    userEdit_ = WithId(new QLineEdit, 1482);
    passwordEdit_ = WithId(new QLineEdit, 1485);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    grid->addWidget(sameBox_, 0, 0, 1, 2);
    AddPropertyRow(grid, QStringLiteral("&Username:"), userEdit_);
    AddPropertyRow(grid, QStringLiteral("&Password:"), passwordEdit_);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(grid->rowCount(), 1);
    // The box and both edits all end in WriteDeploymentLogon, so the logon is stored with every
    // click and keystroke.
    OnChange(sameBox_, &QCheckBox::clicked, [this] { OnSameAsDevelopmentClicked(); });
    OnChange(userEdit_, &QLineEdit::textChanged, [this] { WriteDeploymentLogon(); });
    OnChange(passwordEdit_, &QLineEdit::textChanged, [this] { WriteDeploymentLogon(); });
}

void CPropertyActionPage3::DoDataExchange(DataExchange& dx) {
    dx.Check(sameBox_, sameAsDevelopment_);
    dx.Text(userEdit_, userName_);
    dx.Text(passwordEdit_, password_);
}

void CPropertyActionPage3::SetObject(IActionItem* item) {
    item_ = item;
    if (!IsCreated()) return;
    LoadFromObject();
    UpdateData(false);
    UpdateControls();
}

void CPropertyActionPage3::LoadFromObject() {
    std::unique_ptr<CDSPref> descriptor = DescriptorOf(item_);
    if (!descriptor) return;
    sameAsDevelopment_ = descriptor->SameDeploymentLogins;
    userName_ = descriptor->SRVUID;
    password_ = descriptor->SRVPWD;
}

// Loads before the controls are filled, since UpdateData only passes on what the fields hold.
bool CPropertyActionPage3::OnSetActive() {
    LoadFromObject();
    if (IsCreated()) UpdateData(false);
    return CPropertyActionPageBase::OnSetActive();
}

// Goes by the field and not by the box itself, so the field has to be up to date before this is
// called. The two edits are open only when the page is editable and the logon differs from
// development.
void CPropertyActionPage3::UpdateControls() {
    if (!IsCreated()) return;
    sameBox_->setEnabled(IsEditable());
    userEdit_->setEnabled(IsEditable() && !sameAsDevelopment_);
    passwordEdit_->setEnabled(IsEditable() && !sameAsDevelopment_);
}

// The order matters: the first call brings the new tick into the field, the second enables or
// greys the edits by it, and the third stores the logon.
void CPropertyActionPage3::OnSameAsDevelopmentClicked() {
    UpdateData(true);
    UpdateControls();
    WriteDeploymentLogon();
}

// Starts from a fresh descriptor and changes only the three deployment fields, so the rest goes
// back as it was read. With the box ticked and a development user "dev", the deployment user is
// stored as "dev"; with the box clear and "web" typed in, it is stored as "web". The password
// follows the same rule.
void CPropertyActionPage3::WriteDeploymentLogon() {
    if (!item_) return;
    UpdateData(true);
    std::unique_ptr<CDSPref> descriptor = DescriptorOf(item_);
    // An action on the file's default data source (a descriptor of no kind) keeps the default's logins.
    if (descriptor && descriptor->HostType != 0) {
        descriptor->SameDeploymentLogins = sameAsDevelopment_;
        descriptor->SRVUID = sameAsDevelopment_ ? descriptor->UID : userName_;
        descriptor->SRVPWD = sameAsDevelopment_ ? descriptor->PWD : password_;
        // The specification can be dereferenced here because DescriptorOf gives a descriptor only
        // when there is one.
        StoreDSPrefInSpec(*descriptor, *item_->GetSpecification());
    }
    if (CWinQueryDocument* document = CurrentApplicationFile()) document->SetModified(true);
}

// Prepares all three pages for the item but returns just those to be shown. An action with a data
// source gets General, Data Source and Deployment Logon, in that order; another action, or no
// item, gets General alone. The set keeps ownership of the pages, and the list holds plain
// pointers to them.
QList<CPropertyDlgPage*> CActionPropertyPageSet::PagesFor(IActionItem* item, bool editable) {
    const QList<CPropertyActionPageBase*> all{general_.get(), dataSource_.get(), logon_.get()};
    for (CPropertyActionPageBase* page : all) {
        // Has to come before SetObject, which updates the controls and by then needs to know
        // whether they may be edited.
        page->SetEditable(editable);
        page->SetObject(item);
    }
    QList<CPropertyDlgPage*> pages{general_.get()};
    if (item != nullptr && item->UsesDataSource()) pages << dataSource_.get() << logon_.get();
    return pages;
}
