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
#include "projects/ProjectFileFormat.h"
#include "projects/ProjectView.h"
#include "projects/ProjectWaitCursor.h"
#include "projects/resources/ProjectIds.h"
#include "shell/FileDigest.h"
#include "shell/ProjectPaths.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <memory>
#include <utility>

using namespace ProjectIds;

namespace {

// The bytes a text is written as: the bytes it was read from while it is unchanged, else UTF-8.
QByteArray StoredBytes(const QString& text, const QByteArray& read) {
    return DecodeModelText(read) == text ? read : text.toUtf8();
}

// What a write of the project file takes on the UI thread, and what it gives back.
struct ProjectWrite {
    ProjectFileContents contents;
    CFileContent written;
};

}  // namespace

std::vector<ProjectNode> CProjectView::ProjectNodesUnder(QTreeWidgetItem* item) const {
    std::vector<ProjectNode> nodes;
    for (int index = 0; index < item->childCount(); ++index) {
        QTreeWidgetItem* child = item->child(index);
        if (CProjectItem* file = ItemOf(child)) {
            QString path = file->path;
            MakeRelativePath(projectPath_, path);
            const QByteArray source =
                file->path == file->storedPath ? file->storedSource : QFile::encodeName(path);
            nodes.push_back(ProjectNode{false, source, false, {}});
        } else {
            nodes.push_back({true,
                             StoredBytes(child->text(0), child->data(0, kStoredLabelRole).toByteArray()),
                             child->isExpanded(), ProjectNodesUnder(child)});
        }
    }
    return nodes;
}

QByteArray CProjectView::ProjectBytes() const {
    return WriteProjectFile(ProjectContents());
}

ProjectFileContents CProjectView::ProjectContents() const {
    ProjectFileContents contents;
    contents.lineEnd = lineEnd_;
    contents.endsWithNul = endsWithNul_;
    for (const auto& property : properties_.Properties())
        contents.properties.emplace_back(StoredBytes(property->name, property->nameBytes),
                                         StoredBytes(property->value, property->valueBytes));
    if (QTreeWidgetItem* root = Root()) contents.nodes = ProjectNodesUnder(root);
    return contents;
}

void CProjectView::AddProjectNodes(const std::vector<ProjectNode>& nodes, QTreeWidgetItem* parent) {
    for (const ProjectNode& node : nodes) {
        const QString shown = DecodeModelText(node.stored);
        if (node.folder) {
            // A project keeps the order its file gives: only what is added or moved later is put in its
            // sorted place.
            QTreeWidgetItem* folder = InsertFolderItem(parent, shown, true);
            folder->setData(0, kStoredLabelRole, node.stored);
            if (node.expanded) foldersToExpand_.push_back(folder);
            AddProjectNodes(node.children, folder);
            continue;
        }
        QString path = shown;
        MakeAbsolutePath(projectPath_, path);
        auto item = std::make_unique<CProjectItem>(GetFileNameFromPath(shown), path);
        item->storedSource = node.stored;
        item->storedPath = path;
        AddFileItem(std::move(item), parent, true);
    }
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
    auto read = std::make_shared<ProjectRead>();
    ReadProject(path, *read, nullptr);
    return OpenProjectRead(path, std::move(read), std::move(opened));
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
                           // A reload that cannot be read, or reads no project, leaves the project as it is;
                           // the user let its unwritten changes go when asked about the reload.
                           if (reload && !ReadsAsProject(*read)) return;
                           if (reload) DropProject(false);
                           OpenProjectRead(path, read, opened);
                       });
}

bool CProjectView::OpenProjectRead(const QString& path, std::shared_ptr<const ProjectRead> read,
                                   std::function<void()> opened) {
    if (!ReadsAsProject(*read)) return false;
    const auto install = [view = QPointer<CProjectView>(this), path, read, opened = std::move(opened)] {
        // The messages of the opening leave the event loop running: the pane may go.
        if (view == nullptr) return;
        view->InstallProject(path, *read);
        if (view != nullptr && opened) opened();
    };
    if (projectTitle_.isEmpty())
        install();
    else
        CloseProject(true, install);
    return true;
}

bool CProjectView::ReadsAsProject(const ProjectRead& read) {
    if (!read.whole) {
        NoticeFor(this, FrameworkIds::IDP_FAILED_TO_OPEN_DOC, MB_ICONSTOP);
        return false;
    }
    if (!StartsAsProjectFile(read.bytes)) {
        NoticeFor(this, IDS_NOT_A_PROJECT_FILE, MB_ICONSTOP);
        return false;
    }
    return true;
}

void CProjectView::InstallProject(const QString& path, const ProjectRead& read) {
    const ProjectFileContents contents = ReadProjectFile(read.bytes);
    SetProjectFromPath(path);
    formatVersion_ = contents.formatVersion;
    lineEnd_ = contents.lineEnd;
    endsWithNul_ = contents.endsWithNul;
    for (const auto& [name, value] : contents.properties) {
        auto property = std::make_unique<CProjectProperty>(DecodeModelText(name), DecodeModelText(value));
        property->nameBytes = name;
        property->valueBytes = value;
        properties_.Add(std::move(property));
    }
    AddProjectNodes(contents.nodes, Root());
    damaged_ = contents.damaged;
    QTreeWidgetItem* root = Root();
    if (!items_.empty() || root->childCount() > 0) root->setExpanded(true);
    for (QTreeWidgetItem* folder : std::exchange(foldersToExpand_, {})) folder->setExpanded(true);
    scrollToTop();
    modified_ = false;
    RememberFileStatus(read.content);
    if (Application* application = Application::Instance()) application->AddToRecentFileList(path);
    if (damaged_ && !NoticeFor(this, IDS_DAMAGED_PROJECT, MB_ICONWARNING, {path})) return;
    ReconnectSourceControl();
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
    return WriteOverFile(projectPath_, ProjectContents());
}

bool CProjectView::WriteOverFile(const QString& path, ProjectFileContents contents) {
    FileStatus status;
    if (ReadFileStatus(path, status) && status.readOnly) return false;
    const auto retry = [view = QPointer<CProjectView>(this), path, contents] {
        if (view == nullptr) return;
        const bool open = view->IsOpenProject(path);
        if (open && !view->modified_) return;
        if (!view->WriteOverFile(path, open ? view->ProjectContents() : contents)) view->ReportSaveFailure();
    };
    // After a write under way, whose file the question below would take for a change on disk.
    if (IsWriting()) {
        AfterWrites(retry);
        return true;
    }
    const std::optional<bool> confirmed =
        watch_.ConfirmSaveOver(path, this, [view = QPointer<CProjectView>(this), retry] {
            if (view != nullptr) view->writeAwaitsDigest_ = false;
            retry();
        });
    // Put off until the file on disk is known, the write counts as under way meanwhile.
    if (!confirmed.has_value()) writeAwaitsDigest_ = true;
    if (!confirmed.value_or(false)) return true;
    StartProjectWrite(path, std::move(contents));
    return true;
}

void CProjectView::StartProjectWrite(const QString& path, ProjectFileContents contents) {
    auto write = std::make_shared<ProjectWrite>();
    write->contents = std::move(contents);
    const uint64_t changes = changes_;
    FileWrites().Start(
        [path, write] {
            const QByteArray bytes = WriteProjectFile(write->contents);
            if (!WriteProjectText(path, bytes)) return false;
            write->written = CFileContent::Written(path, bytes);
            return true;
        },
        [view = QPointer<CProjectView>(this), path, write, changes](bool written) {
            if (written && view != nullptr) view->writtenChanges_ = std::max(view->writtenChanges_, changes);
            if (!written) {
                // The change stays to be written; a project closed meanwhile is told of from the main window.
                NoticeFor(view, AppFileIds::IDS_SAVE_WRITE_FAILED, MB_ICONSTOP, {path});
                return;
            }
            if (view == nullptr || !view->IsOpenProject(path)) return;
            if (view->changes_ == changes) view->modified_ = false;
            view->RememberFileStatus(write->written);
        });
}

CFileWrites& CProjectView::FileWrites() {
    // Never destroyed: a write asked for while the program closes still ends.
    static CFileWrites& writes = *new CFileWrites;
    return writes;
}

bool CProjectView::IsWriting() const {
    return FileWrites().IsBusy() || writeAwaitsDigest_;
}

void CProjectView::AfterWrites(std::function<void()> next) {
    if (!writeAwaitsDigest_) {
        FileWrites().AfterWrites(std::move(next));
        return;
    }
    // The put-off write starts once the digest is in (it was waiting first), and this then waits for it.
    watch_.AwaitDigest(projectPath_, [view = QPointer<CProjectView>(this), next = std::move(next)]() mutable {
        if (view != nullptr) view->AfterWrites(std::move(next));
    });
}

void CProjectView::MarkModified() {
    modified_ = true;
    ++changes_;
}

bool CProjectView::IsOpenProject(const QString& path) const {
    return !projectTitle_.isEmpty() && projectPath_ == path;
}

bool CProjectView::StoreChange() {
    MarkModified();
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

bool CProjectView::NewProject(std::function<void()> created) {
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
    if (projectTitle_.isEmpty()) {
        StartNewProjectWrite(path, std::move(created));
        return true;
    }
    CloseProject(true, [view = QPointer<CProjectView>(this), path, created = std::move(created)] {
        if (view != nullptr) view->StartNewProjectWrite(path, created);
    });
    return true;
}

void CProjectView::StartNewProjectWrite(const QString& path, std::function<void()> created) {
    auto written = std::make_shared<CFileContent>();
    FileWrites().Start(
        [path, written] {
            const QByteArray header = ProjectHeaderBytes("\r\n") + '\0';
            if (!WriteProjectText(path, header)) return false;
            *written = CFileContent::Written(path, header);
            return true;
        },
        [view = QPointer<CProjectView>(this), path, written, created = std::move(created)](bool stored) {
            if (!stored) {
                NoticeFor(view, AppFileIds::IDS_SAVE_NOT_PERMITTED, MB_ICONSTOP,
                          {QFileInfo(path).fileName()});
                return;
            }
            if (view == nullptr || !view->projectTitle_.isEmpty()) return;
            view->TakeNewProject(path, *written);
            // The questions that follow wait for the write's end.
            view->AfterWrites([view, created] {
                if (view == nullptr) return;
                view->OfferNewProjectToSourceControl();
                if (view != nullptr && created) created();
            });
        });
}

void CProjectView::TakeNewProject(const QString& path, const CFileContent& written) {
    SaveLastDirectory(path);
    ++newProjectNumber_;
    formatVersion_ = kProjectFormatVersion;
    lineEnd_ = "\r\n";
    endsWithNul_ = true;
    SetProjectFromPath(path);
    RememberFileStatus(written);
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

void CProjectView::CloseProject(bool closeFiles, std::function<void()> closed) {
    if (projectTitle_.isEmpty()) {
        DropProject(closeFiles);
        if (closed) closed();
        return;
    }
    // The close under way decides; what would close the project again is told to wait for it.
    if (closing_) {
        NoticeFor(this, IDS_PROJECT_STILL_CLOSING, MB_ICONINFORMATION, {projectPath_});
        return;
    }
    closing_ = true;
    if (!SaveProjectFile()) ReportSaveFailure();
    AfterProjectWrites(
        [view = QPointer<CProjectView>(this), path = projectPath_, closeFiles, closed = std::move(closed)] {
            if (view == nullptr) return;
            view->closing_ = false;
            // Another project opened meanwhile is written and closed the same way.
            if (!view->projectTitle_.isEmpty() && view->projectPath_ != path) {
                view->CloseProject(closeFiles, closed);
                return;
            }
            if (!view->CanDropChanges() || view == nullptr) return;
            view->DropProject(closeFiles);
            if (closed) closed();
        });
}

void CProjectView::AfterProjectWrites(std::function<void()> next) {
    AfterWrites([view = QPointer<CProjectView>(this), next = std::move(next)]() mutable {
        if (view == nullptr) return;
        if (view->IsWriting()) {
            view->AfterProjectWrites(std::move(next));
        } else if (view->IsDigestingFile()) {
            // A write over a file changed on disk may wait for the digest: it starts once that is in.
            view->watch_.AwaitDigest(view->projectPath_, [view, next] {
                if (view != nullptr) view->AfterProjectWrites(next);
            });
        } else {
            next();
        }
    });
}

bool CProjectView::CanDropChanges() {
    if (projectTitle_.isEmpty() || !modified_) return true;
    if (AskFor(this, IDS_CLOSE_LOSES_CHANGES, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {projectPath_}) != IDYES)
        return false;
    // Let go: nothing writes them later (the pane's end writes a project still modified).
    modified_ = false;
    return true;
}

void CProjectView::DropProject(bool closeFiles) {
    projectTitle_.clear();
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
    // The pane's own write under way is no change from outside; its end takes the file as written.
    if (IsWriting()) return false;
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
