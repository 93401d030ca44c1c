/*
 * Keeps the general options in plain public fields and moves them between the registry and the
 * page's controls. The constructor loads the fields, so they are usable before any control exists.
 * CreateControls then builds the widgets, and DoDataExchange pairs each of them with its field.
 * SaveSettings reads the fields and not the widgets, so an edit has to pass through the exchange
 * before it can be saved.
 */
#include "shell/OptionsGeneralPage.h"

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/Registry.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace FrameCommandIds;

namespace {

// A stored value of 0 tables means the default number.
constexpr int32_t kTablesForZero = 20;

QString ValueName(ResourceId id) {
    return LoadResourceString(id);
}

// The DWORD, or the default when it cannot be read.
uint32_t ReadDword(HKEY key, ResourceId name, uint32_t defaultValue) {
    uint32_t value = defaultValue;
    // The default is returned outright on failure, so the result does not depend on what the
    // failed query left in the variable.
    if (RegistryQueryDword(key, ValueName(name), &value) != ERROR_SUCCESS) return defaultValue;
    return value;
}

// Adding the content to the layout makes the group box its Qt parent, whatever parent it was
// created with.
QGroupBox* Group(const QString& title, QWidget* content, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(content);
    return group;
}

}  // namespace

// Loading and saving both build their key here, so they cannot drift apart.
QString GeneralOptionsKeyPath() {
    return LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY) + QLatin1Char('\\') +
           LoadResourceString(ShellIds::IDS_REG_GENERAL_OPTIONS);
}

// The result of the load is not needed: when the key cannot be opened, the fields keep the initial
// values from the class.
COptionsGeneralPage::COptionsGeneralPage() : COptionsPage(IDD_OPTIONS_GENERAL) {
    LoadSettings();
}

bool COptionsGeneralPage::LoadSettings() {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // A flag is on only for a stored 1. A stored 0 or 2 gives 0, and a missing value gives 1
    // through the default.
    includeSystemTables = ReadDword(key, ShellIds::IDS_REG_INCLUDE_SYSTEM_TABLES, 1) == 1 ? 1 : 0;
    // A missing value gives 25, while a stored 0 stays 0 in the field.
    maximumTables = int32_t(ReadDword(key, ShellIds::IDS_REG_NUM_OF_TABLES, 25));
    showHelpDialog = ReadDword(key, ShellIds::IDS_REG_SHOW_HELP_DLG, 1) == 1 ? 1 : 0;
    useBuiltInEditor = ReadDword(key, ShellIds::IDS_REG_USE_BUILT_IN_EDITOR, 1) == 1 ? 1 : 0;
    RegistryCloseKey(key);
    return true;
}

bool COptionsGeneralPage::SaveSettings() {
    HKEY key = nullptr;
    // Creating the key instead of only opening it lets the first save work for a user who has none
    // yet.
    if (RegistryCreateKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_WRITE, &key) != ERROR_SUCCESS)
        return false;
    RegistrySetDword(key, ValueName(ShellIds::IDS_REG_INCLUDE_SYSTEM_TABLES), uint32_t(includeSystemTables));
    // Only the written value is replaced: a field of 0 is stored as 20 and one of 50 as 50, and
    // the field itself does not change.
    RegistrySetDword(key, ValueName(ShellIds::IDS_REG_NUM_OF_TABLES),
                     uint32_t(maximumTables == 0 ? kTablesForZero : maximumTables));
    RegistrySetDword(key, ValueName(ShellIds::IDS_REG_SHOW_HELP_DLG), uint32_t(showHelpDialog));
    RegistrySetDword(key, ValueName(ShellIds::IDS_REG_USE_BUILT_IN_EDITOR), uint32_t(useBuiltInEditor));
    return RegistryCloseKey(key) == ERROR_SUCCESS;
}

void COptionsGeneralPage::CreateControls() {
    auto* layout = new QVBoxLayout(this);
    builtInEditor_ = new QCheckBox(QStringLiteral("&Open text files in projects using Vessa Editor"), this);
    SetControlId(builtInEditor_, IDC_USE_BUILT_IN_EDITOR);
    layout->addWidget(Group(QStringLiteral("Editor options"), builtInEditor_, this));

    auto* dataSources = new QWidget(this);
    auto* dataLayout = new QVBoxLayout(dataSources);
    // The group box's own layout already puts margins around this widget, so a second set would
    // indent its rows further than those of the other groups.
    dataLayout->setContentsMargins(0, 0, 0, 0);
    systemTables_ = new QCheckBox(QStringLiteral("&Include system tables"), dataSources);
    SetControlId(systemTables_, IDC_INCLUDE_SYSTEM_TABLES);
    dataLayout->addWidget(systemTables_);
    auto* tablesRow = new QHBoxLayout;
    auto* tablesLabel = new QLabel(QStringLiteral("&Maximum Tables:"), dataSources);
    tables_ = new QLineEdit(dataSources);
    SetControlId(tables_, IDC_MAXIMUM_TABLES);
    // The buddy makes the label's mnemonic move the focus to the edit field.
    tablesLabel->setBuddy(tables_);
    tablesRow->addWidget(tablesLabel);
    tablesRow->addWidget(tables_);
    tablesRow->addStretch();
    dataLayout->addLayout(tablesRow);
    layout->addWidget(Group(QStringLiteral("Data source options"), dataSources, this));

    helpDialog_ = new QCheckBox(QStringLiteral("Show &help dialog"), this);
    SetControlId(helpDialog_, IDC_SHOW_HELP_DIALOG);
    layout->addWidget(Group(QStringLiteral("Help options"), helpDialog_, this));
    layout->addStretch();
}

// A control added in CreateControls also needs a line here, and its field one in LoadSettings and
// SaveSettings.
void COptionsGeneralPage::DoDataExchange(DataExchange& exchange) {
    exchange.Check(builtInEditor_, useBuiltInEditor);
    exchange.Check(systemTables_, includeSystemTables);
    exchange.Int(tables_, maximumTables);
    exchange.Check(helpDialog_, showHelpDialog);
}
