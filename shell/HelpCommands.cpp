// The Help menu: help pages in the "help" folder beside the program, after an optional note, and the
// links submenu listing the Internet shortcut files of the "links" folder.

#include "platform/FileDialog.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "shell/AdminApplication.h"
#include "shell/HelpInfoDialog.h"
#include "shell/OptionsGeneralPage.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace FrameCommandIds;

namespace {

constexpr struct {
    ResourceId command;
    ResourceId topic;
} kHelpTopics[] = {
    {AppIds::ID_HELP_HOME_PAGE, IDS_HELP_HOME},
    {AppIds::ID_HELP_INDEX, IDS_HELP_INDEX},
    {AppIds::ID_HELP_CONTENTS, IDS_HELP_CONTENTS},
    {AppIds::ID_HELP_BASICS, IDS_HELP_BASICS},
    {AppIds::ID_HELP_ACTIONS, IDS_HELP_ACTIONS},
    {AppIds::ID_HELP_BUILDERS, IDS_HELP_BUILDERS},
    {AppIds::ID_HELP_SETTINGS, IDS_HELP_SETTINGS},
    {AppIds::ID_HELP_META_TAGS, IDS_HELP_META_TAGS},
    {AppIds::ID_HELP_CONFIGURATION_VARIABLES, IDS_HELP_CONFIGURATION_VARIABLES},
    {AppIds::ID_HELP_JAVASCRIPT, IDS_HELP_JAVASCRIPT},
};

// Link files point the user's browser somewhere; nothing but a web address is opened from them.
const char* const kWebSchemes[] = {"http", "https", "ftp", "mailto"};

// A missing or unreadable key, or a missing value, asks for the note.
bool WantsHelpInfo() {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    uint32_t value = 1;
    RegistryQueryDword(key, LoadResourceString(ShellIds::IDS_REG_SHOW_HELP_DLG), &value);
    RegistryCloseKey(key);
    return value == 1;
}

// A new user has no options key yet: it is made for the answer.
void StoreShowHelpInfo(uint32_t show) {
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegistrySetDword(key, LoadResourceString(ShellIds::IDS_REG_SHOW_HELP_DLG), show);
    RegistryCloseKey(key);
}

void ReportOpenFailure(ResourceId messageId, const QString& reason) {
    QString text = LoadResourceString(messageId);
    if (!text.endsWith(QLatin1Char(' '))) text += QLatin1Char(' ');
    ShowMessageBox(text + reason, MB_OK | MB_ICONINFORMATION, MainWindow());
}

// Opens the target with the desktop's program; a missing file is named as such, since the desktop's
// opener reports no reason.
void OpenOrReport(const QString& file, const QString& target, ResourceId messageId) {
    if (!QFileInfo::exists(file))
        ReportOpenFailure(messageId, QString::fromLocal8Bit(std::strerror(ENOENT)));
    else if (!OpenWithDesktop(target))
        ReportOpenFailure(messageId, LoadResourceString(IDS_NO_ASSOCIATION));
}

// The URL= address of an Internet shortcut file; empty when it names none.
QString LinkAddress(const QString& linkFile) {
    QFile file(linkFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.left(4).compare("URL=", Qt::CaseInsensitive) == 0) return QString::fromUtf8(line.mid(4));
    }
    return QString();
}

bool IsWebAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return false;
    for (const char* scheme : kWebSchemes)
        if (url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Menu texts take '&' as the mnemonic marker.
QString MenuLabel(const QString& name) {
    QString label = name;
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void CAdminApplication::RegisterHelpCommands() {
    for (const auto& help : kHelpTopics)
        OnCommand(help.command, [this, topic = help.topic] { ShowHelpTopic(topic); });
    OnCommandRange(ID_LINK_FIRST, ID_LINK_LAST, [this](CommandId id) { OnOpenLink(id); });
    OnUpdateRange(ID_LINK_FIRST, ID_LINK_LAST, [this](CommandUI& ui) {
        const LinkEntry* link = FindLink(ui.Id());
        ui.Enable(link != nullptr);
        if (link) ui.SetText(MenuLabel(link->label));
    });
}

QString CAdminApplication::ProgramFolder() const {
    return programFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder_;
}

QString CAdminApplication::ProgramSubfolder(ResourceId nameId) const {
    return ProgramFolder() + QLatin1Char('/') + LoadResourceString(nameId) + QLatin1Char('/');
}

void CAdminApplication::ShowHelpTopic(ResourceId topicId) {
    QString topic = LoadResourceString(topicId);
    topic.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString page = ProgramSubfolder(IDS_HELP_FOLDER) + topic + QStringLiteral(".htm");
    if (WantsHelpInfo()) {
        CHelpInfoDialog dialog(page, MainFrame());
        if (dialog.exec() != QDialog::Accepted) return;
        StoreShowHelpInfo(dialog.Skip() ? 0 : 1);
    }
    OpenOrReport(page, page, IDS_HELP_FAILED);
}

// The links are looked up afresh each time: a file that has gone leaves no entry behind.
void CAdminApplication::BuildLinksMenu(std::vector<MenuItem>& menu) {
    if (menu.empty() || !menu.back().IsPopup()) return;
    std::vector<MenuItem>& help = menu.back().children;
    auto submenu =
        std::find_if(help.rbegin(), help.rend(), [](const MenuItem& item) { return item.IsPopup(); });
    if (submenu == help.rend()) return;
    submenu->children.clear();
    links_.clear();
    const QDir folder(ProgramSubfolder(IDS_LINKS_FOLDER));
    CommandId id = ID_LINK_FIRST;
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.url")}, QDir::Files, QDir::Name)) {
        if (id > ID_LINK_LAST) break;
        links_.append({id, file.filePath(), file.completeBaseName()});
        submenu->children.push_back({id, MenuLabel(file.completeBaseName()), {}});
        ++id;
    }
}

const CAdminApplication::LinkEntry* CAdminApplication::FindLink(CommandId id) const {
    for (const LinkEntry& link : links_)
        if (link.id == id) return &link;
    return nullptr;
}

void CAdminApplication::OnOpenLink(CommandId id) {
    const LinkEntry* link = FindLink(id);
    if (!link) return;
    const QString address = LinkAddress(link->path);
    if (QFileInfo::exists(link->path) && !IsWebAddress(address)) {
        ReportOpenFailure(IDS_LINK_FAILED, LoadResourceString(IDS_NO_WEB_ADDRESS));
        return;
    }
    OpenOrReport(link->path, address, IDS_LINK_FAILED);
}
