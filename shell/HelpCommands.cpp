// The Help menu: help pages in the "help" folder beside the program, after an optional note, and the
// links submenu listing the Internet shortcut files of the "links" folder.

#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"
#include "platform/Registry.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "shell/AdminApplication.h"
#include "shell/HelpInfoDialog.h"
#include "shell/OptionsGeneralPage.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/HelpServices.h"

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

// The help page of each kind of window, by its document template.
constexpr struct {
    ResourceId templateId;
    const char* topic;
} kWindowTopics[] = {
    {AppIds::IDR_APPLICATION_FILE, "basicf#appfiles"},
    {AppIds::IDR_HTML_WINDOW, "basicf#htmlwindow"},
    {AppIds::IDR_SQL_QUERY, "basicf#sqlquery"},
    {AppIds::IDR_SEARCH_BUILDER, "buildf#searchbuilder"},
    {AppIds::IDR_RECORD_BUILDER, "buildf#newrecordbuilder"},
    {AppIds::IDR_SEARCH_ACTION, "actionf#search"},
    {AppIds::IDR_INSERT_ACTION, "actionf#insert"},
    {AppIds::IDR_UPDATE_ACTION, "actionf#update"},
    {AppIds::IDR_DELETE_ACTION, "actionf#delete"},
    {AppIds::IDR_DIRECT_DBMS_ACTION, "actionf#directdbms"},
    {AppIds::IDR_BEGIN_TRANSACTION_ACTION, "actionf#transactions"},
    {AppIds::IDR_END_TRANSACTION_ACTION, "actionf#transactions"},
    {AppIds::IDR_MAIL_ACTION, "actionf#mail"},
    {AppIds::IDR_FILE_ACTION, "actionf#file"},
    {AppIds::IDR_ASSIGN_ACTION, "actionf#assign"},
    {AppIds::IDR_IF_ELSE_ACTION, "actionf#if"},
    {AppIds::IDR_WHILE_LOOP_ACTION, "actionf#loops"},
    {AppIds::IDR_FOR_LOOP_ACTION, "actionf#loops"},
    {AppIds::IDR_BRANCH_ACTION, "actionf#branch"},
    {AppIds::IDR_SCRIPT_ACTION, "actionf#script"},
    {AppIds::IDR_EXTERNAL_ACTION, "actionf#external"},
    {AppIds::IDR_TEXT_TXT, "basicf#texteditor"},
    {AppIds::IDR_TEXT_HTM, "basicf#texteditor"},
    {AppIds::IDR_TEXT_HTML, "basicf#texteditor"},
    {AppIds::IDR_TEXT_HTX, "basicf#texteditor"},
    {AppIds::IDR_TEXT_CSS, "basicf#texteditor"},
    {AppIds::IDR_TEXT_INC, "basicf#texteditor"},
    {AppIds::IDR_TEXT_LOG, "basicf#texteditor"},
    {AppIds::IDR_TEXT_XML, "basicf#texteditor"},
    {AppIds::IDR_TEXT_XSL, "basicf#texteditor"},
    {AppIds::IDR_TEXT_DTD, "basicf#texteditor"},
    {AppIds::IDR_TEXT_SQL, "basicf#texteditor"},
    {AppIds::IDR_TEXT_JAVA, "basicf#texteditor"},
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
    NoticeFor(MainWindow(), text + reason, MB_ICONINFORMATION);
}

// Opens the target with the desktop's program; a missing file is named as such, since the desktop's
// opener reports no reason.
void OpenOrReport(const QString& file, const QString& target, ResourceId messageId) {
    if (!QFileInfo::exists(file))
        ReportOpenFailure(messageId, QString::fromLocal8Bit(std::strerror(ENOENT)));
    else if (!OpenWithDesktop(target, [messageId](const QString& reason) {
                 // The opener ends after the command: told only while the main window is there.
                 if (MainWindow() != nullptr)
                     ReportOpenFailure(messageId, LoadResourceString(IDS_NO_ASSOCIATION) + ' ' + reason);
             }))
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

// Opens a help page after the Help Information note when it is wanted. A topic may name a place in its
// page after '#'; the browser is then given the page's address with it.
void ShowHelpPage(const QString& helpFolder, QString topic, QWidget* parent) {
    const qsizetype mark = topic.indexOf(QLatin1Char('#'));
    const QString anchor = mark >= 0 ? topic.mid(mark + 1) : QString();
    if (mark >= 0) topic.truncate(mark);
    topic.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString page = helpFolder + topic + QStringLiteral(".htm");
    if (WantsHelpInfo()) {
        COwnedDialog<CHelpInfoDialog> dialog(parent, page);
        if (!dialog.Accepted()) return;
        StoreShowHelpInfo(dialog->Skip() ? 0 : 1);
    }
    QUrl address = QUrl::fromLocalFile(page);
    address.setFragment(anchor);
    OpenOrReport(page, anchor.isEmpty() ? page : address.toString(), IDS_HELP_FAILED);
}

// The page of the window in front: the one it names itself, else the one of its kind; the home page
// when no window is open or its kind has no page.
QString WindowHelpTopic(const MdiFrameWindow* main) {
    const MdiChildFrame* frame = main != nullptr ? main->ActiveChild() : nullptr;
    if (frame == nullptr) return LoadResourceString(IDS_HELP_HOME);
    if (const auto* own = dynamic_cast<const IHelpTopic*>(frame->GetActiveView())) {
        QString topic = own->HelpTopic();
        if (!topic.isEmpty()) return topic;
    }
    const Document* document = frame->GetActiveDocument();
    const ResourceId kind =
        document != nullptr && document->Template() != nullptr ? document->Template()->Id() : 0;
    for (const auto& window : kWindowTopics)
        if (window.templateId == kind) return QString::fromLatin1(window.topic);
    return LoadResourceString(IDS_HELP_HOME);
}

}  // namespace

void CAdminApplication::RegisterHelpCommands() {
    for (const auto& help : kHelpTopics)
        OnCommand(help.command, [this, topic = help.topic] { ShowHelpTopic(topic); });
    OnCommand(ID_HELP_WINDOW, [this] {
        ShowHelpPage(ProgramSubfolder(IDS_HELP_FOLDER), WindowHelpTopic(MainFrame()), MainFrame());
    });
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
    ShowHelpPage(ProgramSubfolder(IDS_HELP_FOLDER), LoadResourceString(topicId), MainFrame());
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
