// The project file: reading it into the tree, writing the tree back, and creating, opening, closing and
// reloading projects.

#include "foundation/ReplacementFile.h"
#include "platform/Application.h"
#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/View.h"
#include "platform/resources/FrameworkIds.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/resources/ProjectIds.h"
#include "shell/FileDigest.h"
#include "shell/ProjectPaths.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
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
    if (QStringView(text).mid(at, 2) == kCrLf) return 2;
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

// White space as the file's own bytes know it: the project text holds one character per byte.
bool IsAsciiSpace(QChar character) {
    return character == u' ' || (character >= u'\t' && character <= u'\r');
}

enum Marker { kBeginMarker, kEndMarker, kPropMarker, kFormatMarker, kSourceMarker, kMarkerCount };

// Reads a project text entry by entry from the front. Where each marker next stands is kept and looked
// for again only once the reading has passed it, so a whole file is read in one pass.
class EntryReader {
  public:
    explicit EntryReader(const QString& text) : text_(text) { next_.fill(-1); }

    bool ReadEntry(QString& name, QString& value, bool* isProperty);
    bool ReadExpandedLine();
    // No entry follows the reading position.
    bool AtEnd() {
        qsizetype at = 0;
        return EarliestMarker(&at) == kMarkerCount;
    }
    qsizetype Position() const { return at_; }

  private:
    qsizetype MarkerPosition(Marker marker);
    Marker EarliestMarker(qsizetype* at);
    void ReadPropertyLine(qsizetype at, bool isFormat, QString& name, QString& value);

    const QString& text_;
    qsizetype at_ = 0;
    // The next position of each marker at or after the reading position; the text's size for none.
    std::array<qsizetype, kMarkerCount> next_;
};

qsizetype EntryReader::MarkerPosition(Marker marker) {
    qsizetype& next = next_[marker];
    if (next >= at_) return next;
    static const QString* const kTexts[kMarkerCount] = {&kBeginFolder, nullptr, &kProp, &kFormat, &kSource};
    int endLength = 0;
    next = marker == kEndMarker ? FindBeforeLineEnd(text_, kEndFolder, at_, &endLength)
                                : text_.indexOf(*kTexts[marker], at_);
    if (next < 0) next = text_.size();
    return next;
}

// The earliest marker after the reading position; kMarkerCount when none follows.
Marker EntryReader::EarliestMarker(qsizetype* at) {
    Marker earliest = kMarkerCount;
    *at = text_.size();
    for (int marker = 0; marker < kMarkerCount; ++marker)
        if (const qsizetype position = MarkerPosition(Marker(marker)); position < *at) {
            *at = position;
            earliest = Marker(marker);
        }
    return earliest;
}

void EntryReader::ReadPropertyLine(qsizetype at, bool isFormat, QString& name, QString& value) {
    qsizetype lineEnd = text_.indexOf(u'\n', at);
    if (lineEnd < 0) lineEnd = text_.size();
    at_ = lineEnd;
    qsizetype end = lineEnd;
    while (end > at && IsAsciiSpace(text_[end - 1])) --end;
    const QString line = text_.mid(at, end - at);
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

bool EntryReader::ReadEntry(QString& name, QString& value, bool* isProperty) {
    name.clear();
    value.clear();
    if (isProperty) *isProperty = false;
    qsizetype at = 0;
    int endLength = 0;
    switch (EarliestMarker(&at)) {
        case kMarkerCount:
            return false;
        case kPropMarker:
        case kFormatMarker:
            ReadPropertyLine(at, QStringView(text_).mid(at, kFormat.size()) == kFormat, name, value);
            if (isProperty) *isProperty = true;
            return true;
        case kBeginMarker: {
            const qsizetype start = at + kBeginFolder.size();
            const qsizetype quote = FindBeforeLineEnd(text_, QStringLiteral("\""), start, &endLength);
            if (quote < 0) return false;
            name = text_.mid(start, quote - start);
            at_ = quote + 1 + endLength;
            return !name.isEmpty();
        }
        case kEndMarker:
            at_ = at + kEndFolder.size() + LineEndAt(text_, at + kEndFolder.size());
            return true;
        case kSourceMarker: {
            const qsizetype start = at + kSource.size();
            const qsizetype lineFeed = text_.indexOf(u'\n', start);
            if (lineFeed < 0) return false;
            value = text_.mid(start, lineFeed - start);
            if (value.endsWith(u'\r')) value.chop(1);
            at_ = lineFeed + 1;
            name = GetFileNameFromPath(value);
            if (name.isEmpty()) value.clear();
            return !name.isEmpty();
        }
    }
    return false;
}

bool EntryReader::ReadExpandedLine() {
    for (const char* state : {"TRUE", "FALSE"}) {
        const QString line = QStringLiteral("EXPANDED=") + QLatin1String(state);
        if (!QStringView(text_).mid(at_).startsWith(line, Qt::CaseInsensitive)) continue;
        if (const int endLength = LineEndAt(text_, at_ + line.size())) {
            at_ += line.size() + endLength;
            return line.endsWith(QLatin1String("TRUE"));
        }
    }
    return false;
}

uint32_t SixteenBits(const QString& number) {
    return uint32_t(atoi(number.toLatin1().constData())) & 0xFFFF;
}

// The project file holds bytes: each character of the text read stands for one byte.
QString ProjectTextOf(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// A text of the file as the pane shows it: UTF-8, or windows-1252 when it is no valid UTF-8.
QString ShownText(const QString& read) {
    return DecodeModelText(read.toLatin1());
}

// The bytes a text is written as: the bytes it was read from while it is unchanged, else UTF-8.
QByteArray StoredBytes(const QString& text, const QByteArray& read) {
    return DecodeModelText(read) == text ? read : text.toUtf8();
}

}  // namespace

bool CProjectView::ReadProjectEntry(QString& text, QString& name, QString& value, bool* isProperty) {
    EntryReader reader(text);
    const bool read = reader.ReadEntry(name, value, isProperty);
    text = text.mid(reader.Position());
    return read;
}

bool CProjectView::ReadExpandedLine(QString& text) {
    EntryReader reader(text);
    const bool expanded = reader.ReadExpandedLine();
    text = text.mid(reader.Position());
    return expanded;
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

// The first lines of every project file, ending their lines as the file does.
QByteArray CProjectView::HeaderBytes(const QByteArray& lineEnd) {
    return kFirstHeaderLine.toLatin1() + lineEnd + kSecondHeaderLine.toLatin1() + lineEnd +
           "#Format Version " + QByteArray::number(kFormatVersion >> 16) + '.' + QByteArray::number(0) +
           lineEnd + lineEnd;
}

void CProjectView::FormatProjectTree(QTreeWidgetItem* item, QByteArray& out) const {
    if (!item) return;
    if (CProjectItem* file = ItemOf(item)) {
        QString path = file->path;
        MakeRelativePath(projectPath_, path);
        const QByteArray source =
            file->path == file->storedPath ? file->storedSource : QFile::encodeName(path);
        out +=
            "#Begin Source File" + lineEnd_ + "SOURCE=" + source + lineEnd_ + "#End Source File" + lineEnd_;
        return;
    }
    const bool folder = item != Root();
    if (folder)
        out += "#Begin Folder \"" +
               StoredBytes(item->text(0), item->data(0, kStoredLabelRole).toByteArray()) + '"' + lineEnd_ +
               "EXPANDED=" + (item->isExpanded() ? "TRUE" : "FALSE") + lineEnd_;
    for (int index = 0; index < item->childCount(); ++index) FormatProjectTree(item->child(index), out);
    if (folder) out += "#End Folder" + lineEnd_;
}

QByteArray CProjectView::ProjectBytes() const {
    QByteArray bytes = HeaderBytes(lineEnd_);
    for (const auto& property : properties_.Properties())
        bytes += "#Prop " + StoredBytes(property->name, property->nameBytes) + ' ' +
                 StoredBytes(property->value, property->valueBytes) + lineEnd_;
    if (!properties_.IsEmpty()) bytes += lineEnd_;
    FormatProjectTree(Root(), bytes);
    if (endsWithNul_) bytes += '\0';
    return bytes;
}

void CProjectView::ReadEntries(const QString& text) {
    EntryReader reader(text);
    QString name, value;
    bool isProperty = false;
    while (reader.ReadEntry(name, value, &isProperty)) {
        if (isProperty) {
            if (name == kFormat) {
                formatVersion_ = ParseFormatVersion(value);
            } else if (!name.isEmpty()) {
                auto property = std::make_unique<CProjectProperty>(ShownText(name), ShownText(value));
                property->nameBytes = name.toLatin1();
                property->valueBytes = value.toLatin1();
                properties_.Add(std::move(property));
            }
        } else if (!name.isEmpty() && !value.isEmpty()) {
            QString path = ShownText(value);
            MakeAbsolutePath(projectPath_, path);
            auto item = std::make_unique<CProjectItem>(GetFileNameFromPath(ShownText(value)), path);
            item->storedSource = value.toLatin1();
            item->storedPath = path;
            AddFileItem(std::move(item), nullptr, true);
        } else if (!name.isEmpty()) {
            AddFolderItem(ShownText(name), name.toLatin1(), reader.ReadExpandedLine());
        } else if (!openFolders_.empty()) {
            openFolders_.pop_back();
        }
    }
    // Reading stops at a damaged entry: whatever follows it, or a folder left open, is not the project.
    damaged_ = !reader.AtEnd() || !openFolders_.empty();
    openFolders_.clear();
}

// What reading the project file gave: made on the reading thread, taken on the UI thread.
struct CProjectView::ProjectRead {
    QByteArray bytes;
    CFileContent content;
    bool whole = false;
};

void CProjectView::ReadProject(const QString& path, ProjectRead& read, const CStopFlag* stop) {
    // The stamp before the read: a change while the file is read shows as a change afterwards.
    const CFileContent::Stamp stamp = CFileContent::StampOf(path);
    read.whole = ReadFilePieces(path, stop, [&read](QByteArrayView piece) { read.bytes += piece; });
    if (read.whole) read.content.Remember(stamp, read.bytes);
}

bool CProjectView::OpenProjectFile(const QString& path, std::function<void()> opened, OpenRead reading) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir() || !info.isReadable()) return false;
    if (reading == OpenRead::kInBackground) {
        StartReadingProject(path, false, std::move(opened));
        return true;
    }
    // Read where it is asked for, the file is read only when it is a regular file: a pipe or a device may
    // hold its read for ever.
    if (!info.isFile()) {
        NoticeFor(this, IDS_NOT_A_PROJECT_FILE, MB_ICONSTOP);
        return false;
    }
    ProjectWaitCursor wait;
    ProjectRead read;
    ReadProject(path, read, nullptr);
    if (!InstallProject(path, read)) return false;
    if (opened) opened();
    return true;
}

bool CProjectView::ReloadProject() {
    if (projectTitle_.isEmpty()) return false;
    StartReadingProject(projectPath_, true);
    return true;
}

void CProjectView::StartReadingProject(const QString& path, bool reload, std::function<void()> opened) {
    projectRead_.Abandon();
    auto read = std::make_shared<ProjectRead>();
    projectRead_.Start([path, read](CStopFlag& stop) { ReadProject(path, *read, &stop); },
                       [this, path, read, reload, opened = std::move(opened)] {
                           // A reload that cannot be read, or reads no project, leaves the project as it is.
                           if (reload && !ReadsAsProject(*read)) return;
                           if (reload) CloseProject(false, false);
                           const QPointer<CProjectView> view(this);
                           // The messages of the opening leave the event loop running: the pane may go.
                           if (InstallProject(path, *read) && view != nullptr && opened) opened();
                       });
}

bool CProjectView::ReadsAsProject(const ProjectRead& read) {
    if (!read.whole) {
        NoticeFor(this, FrameworkIds::IDP_FAILED_TO_OPEN_DOC, MB_ICONSTOP);
        return false;
    }
    if (!read.bytes.startsWith(kFirstHeaderLine.toLatin1())) {
        NoticeFor(this, IDS_NOT_A_PROJECT_FILE, MB_ICONSTOP);
        return false;
    }
    return true;
}

bool CProjectView::InstallProject(const QString& path, const ProjectRead& read) {
    if (!ReadsAsProject(read)) return false;
    QByteArray bytes = read.bytes;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    if (!projectTitle_.isEmpty()) CloseProject(true, true);
    SetProjectFromPath(path);
    formatVersion_ = kFormatVersion;
    // A change is written in the form the file has: its line ends, and its closing NUL when it had one.
    lineEnd_ = bytes.mid(kFirstHeaderLine.size(), 1) == "\n" ? "\n" : "\r\n";
    endsWithNul_ = nul >= 0;
    ReadEntries(ProjectTextOf(bytes));
    QTreeWidgetItem* root = Root();
    if (!items_.empty() || root->childCount() > 0) root->setExpanded(true);
    for (QTreeWidgetItem* folder : std::exchange(foldersToExpand_, {})) folder->setExpanded(true);
    scrollToTop();
    modified_ = false;
    RememberFileStatus(read.content);
    if (Application* application = Application::Instance()) application->AddToRecentFileList(path);
    if (damaged_ && !NoticeFor(this, IDS_DAMAGED_PROJECT, MB_ICONWARNING, {path})) return true;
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
    modified_ = false;
    CreateRootItem();
}

bool CProjectView::WriteProjectText(const QString& path, const QByteArray& bytes) {
    ReplacementFile file(QFile::encodeName(path).constData());
    return file.Write(bytes.constData(), size_t(bytes.size())) && file.Commit();
}

bool CProjectView::SaveProjectFile() {
    for (const auto& item : items_) SaveItemDocument(item.get());
    if (projectPath_.isEmpty()) return false;
    // Only a change is written. A project read only in part would lose the rest: it is never written.
    if (!modified_ || damaged_) return true;
    // Changes wait for a check-out (CanModifyProject); the provider's copy is not replaced behind its back.
    if (IsHeldBySourceControl()) return true;
    return WriteOverFile(projectPath_, ProjectBytes());
}

bool CProjectView::WriteOverFile(const QString& path, const QByteArray& bytes) {
    FileStatus status;
    if (ReadFileStatus(path, status) && status.readOnly) return false;
    const std::optional<bool> confirmed =
        watch_.ConfirmSaveOver(path, this, [view = QPointer<CProjectView>(this), path, bytes] {
            if (view == nullptr) return;
            const bool open = view->IsOpenProject(path);
            if (open && !view->modified_) return;
            if (!view->WriteOverFile(path, open ? view->ProjectBytes() : bytes)) view->ReportSaveFailure();
        });
    if (!confirmed.value_or(false)) return true;
    if (!WriteProjectText(path, bytes)) return false;
    if (path != projectPath_) return true;
    modified_ = false;
    RememberFileStatus(CFileContent::Written(path, bytes));
    return true;
}

bool CProjectView::IsOpenProject(const QString& path) const {
    return !projectTitle_.isEmpty() && projectPath_ == path;
}

bool CProjectView::StoreChange() {
    modified_ = true;
    if (SaveProjectFile()) return true;
    ReportSaveFailure();
    return false;
}

void CProjectView::ReportSaveFailure() {
    FileStatus status;
    if (ReadFileStatus(projectPath_, status) && status.readOnly)
        NoticeFor(this, AppIds::IDS_READ_ONLY_FILE, MB_ICONSTOP, {projectPath_});
    else
        NoticeFor(this, AppFileIds::IDS_SAVE_WRITE_FAILED, MB_ICONSTOP, {projectPath_});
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
    const QByteArray header = HeaderBytes(kCrLf.toLatin1()) + '\0';
    if (!WriteProjectText(path, header)) {
        NoticeFor(this, AppFileIds::IDS_SAVE_NOT_PERMITTED, MB_ICONSTOP, {QFileInfo(path).fileName()});
        return false;
    }
    SaveLastDirectory(path);
    ++newProjectNumber_;
    formatVersion_ = kFormatVersion;
    lineEnd_ = kCrLf.toLatin1();
    endsWithNul_ = true;
    SetProjectFromPath(path);
    RememberFileStatus(CFileContent::Written(path, header));
    OfferNewProjectToSourceControl();
    return true;
}

bool CProjectView::OnOpenProject(std::function<void()> opened) {
    FileDialogRequest request;
    request.mustExist = true;
    request.title = LoadResourceString(IDS_OPEN_PROJECT_TITLE);
    request.filters = ParseFileFilters(LoadResourceString(IDS_PROJECT_FILTER));
    request.defaultSuffix = LoadResourceString(AppIds::IDS_PROJECT_EXTENSION);
    GetLastDirectory(request.folder);
    const FileDialogResult chosen = RunFileDialog(request, this);
    if (!chosen.accepted || chosen.paths.isEmpty()) return false;
    SaveLastDirectory(chosen.paths.first());
    return OpenProjectFile(chosen.paths.first(), std::move(opened), OpenRead::kInBackground);
}

bool CProjectView::CloseProject(bool save, bool closeFiles) {
    projectTitle_.clear();
    if (save && !SaveProjectFile()) ReportSaveFailure();
    ClearBarOfPages();
    if (closeFiles) CloseOpenFiles();
    CancelRename();
    DeleteAllItems();
    DestroyItems();
    properties_.RemoveAll();
    readingFromProject_.clear();
    itemLoad_.Abandon();
    projectRead_.Abandon();
    loadingPath_.clear();
    damaged_ = false;
    modified_ = false;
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
        if (!asked && AskFor(this, IDS_CLOSE_OPEN_FILES, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        asked = true;
        frame->close();
    }
    return true;
}

void CProjectView::DestroyItems() {
    // Taken out first: a window closing while the items go must not find one half destroyed.
    std::vector<std::unique_ptr<CProjectItem>> items = std::move(items_);
    items_.clear();
    itemsByPath_.clear();
}

bool CProjectView::ReadFileStatus(const QString& path, FileStatus& status) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return false;
    status.size = info.size();
    status.modified = info.lastModified();
    // The owner's write permission decides, for root too, whom the system lets write anyway. A new content
    // is written beside the file and renamed over it: that needs its folder writable too.
    status.readOnly = !info.permission(QFileDevice::WriteOwner) || !info.isWritable() ||
                      !QFileInfo(info.absolutePath()).isWritable();
    return true;
}

std::optional<bool> CProjectView::UnaskedChangeOnDiskAsKnown(std::function<void()> known) {
    return watch_.UnaskedChangeAsKnown(projectPath_, std::move(known));
}

void CProjectView::KeepDespiteChangeOnDisk(const CFileContent::Stamp& asked) {
    watch_.Keep(projectPath_, asked);
}

void CProjectView::RefreshFileAttributes() {
    FileStatus disk;
    if (!ReadFileStatus(projectPath_, disk)) return;
    status_.readOnly = disk.readOnly;
    readOnlyNotice_ = disk.readOnly || damaged_;
}

bool CProjectView::IsDigestingFile() const {
    return watch_.IsDigesting();
}

bool CProjectView::RememberFileStatus() {
    if (!RememberFileStatus(CFileContent::Stamped(projectPath_))) return false;
    watch_.LearnBytes(projectPath_);
    return true;
}

bool CProjectView::RememberFileStatus(const CFileContent& content) {
    FileStatus status;
    if (!ReadFileStatus(projectPath_, status)) return false;
    status_ = status;
    watch_.Take(content);
    readOnlyNotice_ = status.readOnly || damaged_;
    return true;
}
