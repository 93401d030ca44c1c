// The project file: reading it into the tree, writing the tree back, and creating, opening, closing and
// reloading projects.

#include "foundation/ReplacementFile.h"
#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/resources/ProjectIds.h"
#include "shell/ProjectPaths.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QFileInfo>
#include <array>

using namespace ProjectIds;

namespace {

const QString kFirstHeaderLine = QStringLiteral("#Ostramend Vessa Editor Project File");
const QString kSecondHeaderLine = QStringLiteral("#Ostramend Vessa Editor Generated File");
const QString kBeginFolder = QStringLiteral("#Begin Folder \"");
const QString kEndFolder = QStringLiteral("#End Folder");
const QString kProp = QStringLiteral("#Prop ");
const QString kFormat = QStringLiteral("#Format");
const QString kSource = QStringLiteral("SOURCE=");
const QString kVersion = QStringLiteral("Version");
const QString kCrLf = QStringLiteral("\r\n");

// The length of the line end at the position: CR LF, or LF alone as other tools write it; 0 for none.
int LineEndAt(const QString& text, qsizetype at) {
    if (text.mid(at, 2) == kCrLf) return 2;
    return at < text.size() && text[at] == u'\n' ? 1 : 0;
}

// The first place at or after from where the marker stands right before a line end; -1 for none.
qsizetype FindBeforeLineEnd(const QString& text, const QString& marker, qsizetype from, int* endLength) {
    for (qsizetype at = text.indexOf(marker, from); at >= 0; at = text.indexOf(marker, at + 1)) {
        if (const int length = LineEndAt(text, at + marker.size())) {
            *endLength = length;
            return at;
        }
    }
    return -1;
}

qsizetype PositionOr(qsizetype position, qsizetype absent) {
    return position < 0 ? absent : position;
}

enum Marker { kBeginMarker, kEndMarker, kPropMarker, kFormatMarker, kSourceMarker, kMarkerCount };

// The earliest marker of the text; kMarkerCount when it holds none.
Marker EarliestMarker(const QString& text, qsizetype* at) {
    int endLength = 0;
    const std::array<qsizetype, kMarkerCount> positions = {
        PositionOr(text.indexOf(kBeginFolder), text.size()),
        PositionOr(FindBeforeLineEnd(text, kEndFolder, 0, &endLength), text.size()),
        PositionOr(text.indexOf(kProp), text.size()), PositionOr(text.indexOf(kFormat), text.size()),
        PositionOr(text.indexOf(kSource), text.size())};
    Marker earliest = kMarkerCount;
    *at = text.size();
    for (int marker = 0; marker < kMarkerCount; ++marker)
        if (positions[marker] < *at) {
            *at = positions[marker];
            earliest = Marker(marker);
        }
    return earliest;
}

void ReadPropertyLine(QString& text, qsizetype at, bool isFormat, QString& name, QString& value) {
    const qsizetype lineEnd = PositionOr(text.indexOf(u'\n', at), text.size());
    QString line = text.mid(at, lineEnd - at);
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    text = text.mid(lineEnd);
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) return;
    const QString part = line.mid(blank + 1);
    if (!part.startsWith(kVersion, Qt::CaseInsensitive)) {
        const qsizetype nameEnd = part.indexOf(u' ');
        name = nameEnd < 0 ? part : part.left(nameEnd);
        value = nameEnd < 0 ? QString() : part.mid(nameEnd + 1);
    } else if (isFormat) {
        name = kFormat;
        value = part;
    } else {
        name = part;
    }
}

uint32_t SixteenBits(const QString& number) {
    return uint32_t(atoi(number.toLatin1().constData())) & 0xFFFF;
}

QByteArray Header() {
    return QFile::encodeName(
        kFirstHeaderLine + kCrLf + kSecondHeaderLine + kCrLf + kFormat + u' ' + kVersion + u' ' +
        QStringLiteral("%1.%2").arg(CProjectView::kFormatVersion >> 16).arg(0) + kCrLf + kCrLf);
}

}  // namespace

bool CProjectView::ReadProjectEntry(QString& text, QString& name, QString& value, bool* isProperty) {
    name.clear();
    value.clear();
    if (isProperty) *isProperty = false;
    qsizetype at = 0;
    int endLength = 0;
    switch (EarliestMarker(text, &at)) {
        case kMarkerCount:
            return false;
        case kPropMarker:
        case kFormatMarker: {
            const bool isFormat = text.mid(at, kFormat.size()) == kFormat;
            ReadPropertyLine(text, at, isFormat, name, value);
            if (isProperty) *isProperty = true;
            return true;
        }
        case kBeginMarker: {
            const qsizetype start = at + kBeginFolder.size();
            const qsizetype quote = FindBeforeLineEnd(text, QStringLiteral("\""), start, &endLength);
            if (quote < 0) return false;
            name = text.mid(start, quote - start);
            text = text.mid(quote + 1 + endLength);
            return !name.isEmpty();
        }
        case kEndMarker:
            FindBeforeLineEnd(text, kEndFolder, 0, &endLength);
            text = text.mid(at + kEndFolder.size() + endLength);
            return true;
        case kSourceMarker: {
            const qsizetype start = at + kSource.size();
            const qsizetype lineFeed = text.indexOf(u'\n', start);
            if (lineFeed < 0) return false;
            value = text.mid(start, lineFeed - start);
            if (value.endsWith(u'\r')) value.chop(1);
            text = text.mid(lineFeed + 1);
            name = GetFileNameFromPath(value);
            if (name.isEmpty()) value.clear();
            return !name.isEmpty();
        }
    }
    return false;
}

bool CProjectView::ReadExpandedLine(QString& text) {
    for (const char* state : {"TRUE", "FALSE"}) {
        const QString line = QStringLiteral("EXPANDED=") + QLatin1String(state);
        if (!text.startsWith(line, Qt::CaseInsensitive)) continue;
        if (const int endLength = LineEndAt(text, line.size())) {
            text = text.mid(line.size() + endLength);
            return line.endsWith(QLatin1String("TRUE"));
        }
    }
    return false;
}

uint32_t CProjectView::ParseFormatVersion(QString value) {
    value = value.trimmed();
    if (value.startsWith(kVersion, Qt::CaseInsensitive)) value = value.mid(kVersion.size() + 1);
    const qsizetype period = value.indexOf(u'.');
    const uint32_t version = period < 0
                                 ? SixteenBits(value) << 16
                                 : SixteenBits(value.left(period)) << 16 | SixteenBits(value.mid(period + 1));
    return (version >> 16) < 2 ? kFormatVersion : version;
}

QString CProjectView::FormatProjectTree(QTreeWidgetItem* item) const {
    if (!item) return QString();
    if (CProjectItem* file = ItemOf(item)) {
        QString path = file->path;
        MakeRelativePath(projectPath_, path);
        return QStringLiteral("#Begin Source File\r\nSOURCE=%1\r\n#End Source File\r\n").arg(path);
    }
    QString children;
    for (int index = 0; index < item->childCount(); ++index)
        children += FormatProjectTree(item->child(index));
    if (item == Root()) return children;
    return QStringLiteral("#Begin Folder \"%1\"\r\nEXPANDED=%2\r\n%3#End Folder\r\n")
        .arg(item->text(0), item->isExpanded() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), children);
}

void CProjectView::ReadEntries(QString text) {
    QString name, value;
    bool isProperty = false;
    while (ReadProjectEntry(text, name, value, &isProperty)) {
        if (isProperty) {
            if (name == kFormat)
                formatVersion_ = ParseFormatVersion(value);
            else if (!name.isEmpty())
                properties_.Add(std::make_unique<CProjectProperty>(name, value));
        } else if (!name.isEmpty() && !value.isEmpty()) {
            MakeAbsolutePath(projectPath_, value);
            AddFileItem(std::make_unique<CProjectItem>(name, value), nullptr);
        } else if (!name.isEmpty()) {
            AddFolderItem(name, ReadExpandedLine(text));
        } else if (!openFolders_.isEmpty()) {
            openFolders_.removeLast();
        }
    }
    // Reading stops at a damaged entry: whatever follows it, or a folder left open, is not the project.
    qsizetype at = 0;
    damaged_ = EarliestMarker(text, &at) != kMarkerCount || !openFolders_.isEmpty();
    openFolders_.clear();
}

bool CProjectView::OpenProjectFile(const QString& path) {
    ProjectWaitCursor wait;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) bytes.truncate(nul);
    if (!bytes.startsWith(QFile::encodeName(kFirstHeaderLine))) {
        ShowMessageBox(IDS_NOT_A_PROJECT_FILE, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (!projectTitle_.isEmpty()) CloseProject(true, true);
    SetProjectFromPath(path);
    formatVersion_ = kFormatVersion;
    ReadEntries(QFile::decodeName(bytes));
    QTreeWidgetItem* root = Root();
    if (!items_.empty() || root->childCount() > 0) root->setExpanded(true);
    for (const QString& folder : std::exchange(foldersToExpand_, {}))
        if (QTreeWidgetItem* item = FindItemByPath(root, folder)) item->setExpanded(true);
    scrollToItem(root);
    RememberFileStatus();
    if (Application* application = Application::Instance()) application->AddToRecentFileList(path);
    if (damaged_) ShowMessageBox(IDS_DAMAGED_PROJECT, MB_OK | MB_ICONWARNING, {path});
    ReconnectSourceControl();
    return true;
}

void CProjectView::SetProjectFromPath(const QString& path) {
    projectPath_ = path;
    projectTitle_ = QFileInfo(path).fileName();
    const qsizetype extension =
        projectTitle_.indexOf(u'.' + LoadResourceString(AppIds::IDS_PROJECT_EXTENSION), 0, Qt::CaseSensitive);
    if (extension > 0) projectTitle_.truncate(extension);
    damaged_ = false;
    CreateRootItem();
}

bool CProjectView::WriteProjectText(const QString& path, const QByteArray& bytes) {
    ReplacementFile file(QFile::encodeName(path).constData());
    return file.Write(bytes.constData(), size_t(bytes.size()) + 1) && file.Commit();
}

bool CProjectView::SaveProjectFile() {
    for (const auto& item : items_) SaveItemDocument(item.get());
    if (projectPath_.isEmpty()) return false;
    // A project read only in part would lose the rest: it is never written.
    if (damaged_) return true;
    // Changes wait for a check-out (CanModifyProject); the provider's copy is not replaced behind its back.
    if (IsHeldBySourceControl()) return true;
    QString text;
    for (const auto& property : properties_.Properties())
        text += QStringLiteral("#Prop %1 %2\r\n").arg(property->name, property->value);
    if (!text.isEmpty()) text += kCrLf;
    text += FormatProjectTree(Root());
    if (!WriteProjectText(projectPath_, Header() + QFile::encodeName(text))) return false;
    RememberFileStatus();
    return true;
}

bool CProjectView::NewProject() {
    const QString extension = LoadResourceString(AppIds::IDS_PROJECT_EXTENSION);
    FileDialogRequest request;
    request.open = false;
    request.title = LoadResourceString(IDS_CREATE_PROJECT_TITLE);
    request.filters = ParseFileFilters(LoadResourceString(IDS_PROJECT_FILTER));
    request.defaultSuffix = extension;
    request.fileName = QStringLiteral("Project%1.%2").arg(newProjectNumber_).arg(extension);
    GetLastDirectory(request.folder);
    const FileDialogResult chosen = RunFileDialog(request, this);
    if (!chosen.accepted || chosen.paths.isEmpty()) return false;
    const QString path = chosen.paths.first();
    if (!projectTitle_.isEmpty()) CloseProject(true, true);
    if (!WriteProjectText(path, Header())) {
        ShowMessageBox(AppFileIds::IDS_SAVE_NOT_PERMITTED, MB_OK | MB_ICONSTOP, {QFileInfo(path).fileName()});
        return false;
    }
    SaveLastDirectory(path);
    ++newProjectNumber_;
    formatVersion_ = kFormatVersion;
    SetProjectFromPath(path);
    RememberFileStatus();
    OfferNewProjectToSourceControl();
    return true;
}

bool CProjectView::OnOpenProject() {
    FileDialogRequest request;
    request.mustExist = true;
    request.title = LoadResourceString(IDS_OPEN_PROJECT_TITLE);
    request.filters = ParseFileFilters(LoadResourceString(IDS_PROJECT_FILTER));
    request.defaultSuffix = LoadResourceString(AppIds::IDS_PROJECT_EXTENSION);
    GetLastDirectory(request.folder);
    const FileDialogResult chosen = RunFileDialog(request, this);
    if (!chosen.accepted || chosen.paths.isEmpty()) return false;
    SaveLastDirectory(chosen.paths.first());
    return OpenProjectFile(chosen.paths.first());
}

bool CProjectView::CloseProject(bool save, bool closeFiles) {
    projectTitle_.clear();
    if (save && !SaveProjectFile() && IsProjectFileChanged())
        ShowMessageBox(IDS_PROJECT_SAVE_FAILED, MB_OK | MB_ICONSTOP);
    ClearBarOfPages();
    if (closeFiles) CloseOpenFiles();
    CancelRename();
    DeleteAllItems();
    DestroyItems();
    properties_.RemoveAll();
    damaged_ = false;
    return true;
}

// Asked once, before the first window; the frames close one by one, each asking to save its file.
bool CProjectView::CloseOpenFiles() {
    bool asked = false;
    for (const auto& item : items_) {
        MdiChildFrame* frame = item->windowDocument ? item->windowDocument->FirstFrame() : nullptr;
        if (!frame)
            if (auto* view = dynamic_cast<View*>(item->textView.data())) frame = view->ParentFrame();
        if (!frame) continue;
        if (!asked && ShowMessageBox(IDS_CLOSE_OPEN_FILES, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        asked = true;
        frame->close();
    }
    return true;
}

void CProjectView::DestroyItems() {
    // Taken out first: a window closing while the items go must not find one half destroyed.
    std::vector<std::unique_ptr<CProjectItem>> items = std::move(items_);
    items_.clear();
}

bool CProjectView::ReloadProject() {
    const QString path = projectPath_;
    CloseProject(false, false);
    OpenProjectFile(path);
    return true;
}

bool CProjectView::ReadFileStatus(const QString& path, FileStatus& status) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return false;
    status.size = info.size();
    status.modified = info.lastModified();
    // The owner's write permission decides, for root too, whom the system lets write anyway.
    status.readOnly = !info.permission(QFileDevice::WriteOwner) || !info.isWritable();
    return true;
}

bool CProjectView::IsProjectFileChanged() const {
    FileStatus status;
    if (!ReadFileStatus(projectPath_, status)) return false;
    return status.size != status_.size || status.modified != status_.modified;
}

bool CProjectView::RememberFileStatus() {
    FileStatus status;
    if (!ReadFileStatus(projectPath_, status)) return false;
    status_ = status;
    readOnlyNotice_ = status.readOnly || damaged_;
    return true;
}
