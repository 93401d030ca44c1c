/*
 * Lets the user choose which provider takes new projects and how the source-control commands
 * prompt. The public fields stand between the user's profile and the controls: LoadSettings fills
 * them and RefreshControls shows them, while SaveSettings collects them through TakeControls and
 * writes them. Entries of the provider list carry a ProviderEntry value as item data, which tells
 * the fixed entries from real providers whatever their text or position. The source-control
 * pointer is used without a null check, and COptionsDlg adds this page only when it has a
 * component with at least one provider.
 */
#include "shell/OptionsSrcCtrlPage.h"

#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "shell/Profile.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/SourceControlServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace FrameCommandIds;
using namespace ShellIds;

namespace {

QCheckBox* CheckBox(const char* text, int id, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    SetControlId(box, id);
    return box;
}

int Checked(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

}  // namespace

// The component is not owned and must outlive the page. Nothing is loaded here, so the fields hold
// their initial values until LoadSettings runs.
COptionsSrcCtrlPage::COptionsSrcCtrlPage(ISourceControl* sourceControl)
    : COptionsPage(IDD_OPTIONS_SOURCE_CONTROL), sourceControl_(sourceControl) {}

void COptionsSrcCtrlPage::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    providers_ = new QComboBox(this);
    SetControlId(providers_, IDC_SCC_PROVIDER);
    form->addRow(QStringLiteral("Add &new projects to:"), providers_);
    layout->addLayout(form);
    promptOnInsert_ =
        CheckBox("Prompt to add &files when inserted into project", IDC_SCC_PROMPT_ON_INSERT, this);
    checkoutPrompt_ = CheckBox("Use &dialog for checkout", IDC_SCC_CHECKOUT_PROMPT, this);
    onlySelected_ = CheckBox("Include only &selected files in dialogs", IDC_SCC_ONLY_SELECTED, this);
    layout->addWidget(promptOnInsert_);
    layout->addWidget(checkoutPrompt_);
    layout->addWidget(onlySelected_);

    auto* provider = new QGroupBox(QStringLiteral("Source Code Control Provider"), this);
    auto* providerLayout = new QFormLayout(provider);
    loggedIn_ = new QLabel(provider);
    SetControlId(loggedIn_, IDC_SCC_LOGGED_IN);
    providerLayout->addRow(loggedIn_);
    login_ = new QLineEdit(provider);
    SetControlId(login_, IDC_SCC_LOGIN);
    providerLayout->addRow(QStringLiteral("&Login:"), login_);
    advanced_ = new QPushButton(QStringLiteral("&Advanced..."), provider);
    SetControlId(advanced_, IDC_SCC_ADVANCED);
    providerLayout->addRow(advanced_);
    layout->addWidget(provider);
    layout->addStretch();

    // This signal also comes when code changes the current entry, so filling the list or selecting
    // the default runs the update too.
    connect(providers_, &QComboBox::currentIndexChanged, this, [this] { UpdateAdvancedButton(); });
    connect(advanced_, &QPushButton::clicked, this, [this] { OnAdvanced(); });
}

bool COptionsSrcCtrlPage::OnInitDialog() {
    LoadSettings();
    return true;
}

bool COptionsSrcCtrlPage::LoadSettings() {
    CUserRegistryProfile profile;
    profile.GetString(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER, QString(), defaultProvider);
    profile.GetString(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_USERNAME, QString(), defaultUserName);
    int32_t number = 0;
    profile.GetInt(IDS_REG_SOURCE_CONTROL, IDS_REG_PROMPT_ON_INSERT, 1, &number);
    promptOnInsert = number;
    // The default of 1 together with an empty provider name stands for the entry that asks each
    // time.
    profile.GetInt(IDS_REG_SOURCE_CONTROL, IDS_REG_ADD_NEW_PROJECTS, 1, &number);
    addNewProjects = number;
    profile.GetInt(IDS_REG_SOURCE_CONTROL, IDS_REG_CHECKOUT_PROMPT, 0, &number);
    checkoutPrompt = number;
    // The profile holds the opposite of the field: a stored 1, also the default, gives 0 here, and
    // a stored 0 gives 1. SaveSettings turns it back.
    profile.GetInt(IDS_REG_SOURCE_CONTROL, IDS_REG_SHOW_ALL_FILES, 1, &number);
    onlySelectedFiles = number ? 0 : 1;
    // Without controls only the fields are filled.
    if (IsCreated()) RefreshControls();
    return true;
}

bool COptionsSrcCtrlPage::OnSetActive() {
    // COptionsDlg creates every page up front, so having controls does not show that the user
    // visited this one. This flag does, and SaveSettings relies on it.
    opened_ = true;
    return COptionsPage::OnSetActive();
}

// Writes nothing unless the page was opened, so the stored values stay.
bool COptionsSrcCtrlPage::SaveSettings() {
    // An unopened page reports success because COptionsDlg::SaveAll stops at the first page that
    // returns false.
    if (!opened_) return true;
    // The fields still hold the loaded values at this point, so the controls must be read before
    // anything is written.
    if (IsCreated()) TakeControls();
    CUserRegistryProfile profile;
    profile.WriteString(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER, defaultProvider);
    profile.WriteString(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_USERNAME, defaultUserName);
    profile.WriteInt(IDS_REG_SOURCE_CONTROL, IDS_REG_PROMPT_ON_INSERT, promptOnInsert);
    profile.WriteInt(IDS_REG_SOURCE_CONTROL, IDS_REG_ADD_NEW_PROJECTS, addNewProjects);
    profile.WriteInt(IDS_REG_SOURCE_CONTROL, IDS_REG_CHECKOUT_PROMPT, checkoutPrompt);
    profile.WriteInt(IDS_REG_SOURCE_CONTROL, IDS_REG_SHOW_ALL_FILES, onlySelectedFiles ? 0 : 1);
    return true;
}

// The providers stand in alphabetical order after the entry that adds nothing; with more than one provider
// the entry that asks each time comes second.
void COptionsSrcCtrlPage::FillProviderList() {
    providers_->clear();
    QStringList names = sourceControl_->GetProviderNames();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) providers_->addItem(name, int(kProvider));
    // The fixed entries go in after the sorted names, so the sort cannot move them from the top.
    providers_->insertItem(0, LoadResourceString(IDS_SCC_DONT_ADD), int(kDontAdd));
    // The count includes the entry just inserted: one provider gives 2 and no asking entry, two
    // providers give 3 and get one.
    if (providers_->count() > 2)
        providers_->insertItem(1, LoadResourceString(IDS_SCC_ASK_PROVIDER), int(kAskMe));
    listFilled_ = true;
}

void COptionsSrcCtrlPage::RefreshControls() {
    // The list is filled once, so a later refresh shows the same providers and only selects anew.
    if (!listFilled_) FillProviderList();
    QString name;
    // The login name is asked for only once a provider is initialized; if either call returns
    // false, the label says that nobody is logged in.
    const bool loggedIn = sourceControl_->IsProviderInitialized() && sourceControl_->GetLoginName(name);
    loggedIn_->setText(loggedIn ? name : LoadResourceString(IDS_SCC_NOT_LOGGED_IN));
    SelectDefaultProvider();
    promptOnInsert_->setChecked(promptOnInsert != 0);
    checkoutPrompt_->setChecked(checkoutPrompt != 0);
    onlySelected_->setChecked(onlySelectedFiles != 0);
    login_->setText(defaultUserName);
    // This enables the Advanced button along with the rest, so UpdateAdvancedButton has to come
    // afterwards to set its real state.
    for (QWidget* control : findChildren<QWidget*>()) control->setEnabled(true);
    UpdateAdvancedButton();
}

// Takes the first entry that fits. A stored provider name decides alone and matches as a prefix in
// any case, so "abc" selects "ABC Server". With no name, addNewProjects of 1 looks for the asking
// entry and any other value for the one that adds nothing.
void COptionsSrcCtrlPage::SelectDefaultProvider() {
    int selected = -1;
    for (int index = 0; index < providers_->count() && selected < 0; ++index) {
        const bool match =
            defaultProvider.isEmpty()
                ? providers_->itemData(index).toInt() == (addNewProjects == 1 ? kAskMe : kDontAdd)
                : providers_->itemText(index).startsWith(defaultProvider, Qt::CaseInsensitive);
        if (match) selected = index;
    }
    // Nothing matches when, for example, the asking entry is wanted but only one provider is
    // listed. The -1 then becomes 0, the entry that adds nothing.
    providers_->setCurrentIndex(std::max(selected, 0));
}

void COptionsSrcCtrlPage::UpdateAdvancedButton() {
    if (!advanced_) return;
    const int32_t flags = sourceControl_->IsProviderInitialized()
                              ? sourceControl_->GetAdvancedOptionsFlags(ISourceControl::kOptionsCommand)
                              : 0;
    // The lowest bit must be set in a positive value: 3 enables the button, 2 does not. A negative
    // value such as -1 has that bit set too, hence the separate test of the sign.
    advanced_->setEnabled(flags > 0 && (flags & 1));
}

// Reverses SelectDefaultProvider: the entry that adds nothing gives an empty name and 0, the
// asking entry an empty name and 1, and a provider its name and 1.
void COptionsSrcCtrlPage::TakeControls() {
    const int entry = providers_->currentData().toInt();
    defaultProvider = entry == kProvider ? providers_->currentText() : QString();
    addNewProjects = entry == kAskMe || entry == kProvider ? 1 : 0;
    promptOnInsert = Checked(promptOnInsert_);
    checkoutPrompt = Checked(checkoutPrompt_);
    onlySelectedFiles = Checked(onlySelected_);
    defaultUserName = login_->text();
}

void COptionsSrcCtrlPage::OnAdvanced() {
    const int32_t answer = sourceControl_->RunAdvancedOptions(ISourceControl::kOptionsCommand, this);
    // Only a negative answer is a failure; zero and above end without a message.
    if (answer >= 0) return;
    QString text = sourceControl_->GetErrorText(answer);
    // A general message stands in when the component has no text for the error.
    if (text.isEmpty()) text = LoadResourceString(IDS_SCC_ERROR);
    NoticeFor(this, text, MB_ICONSTOP);
}
