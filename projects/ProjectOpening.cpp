// Opening the project's files in the editors or with the desktop, and the lists of its files that the
// editors and the Find dialogs ask for.

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/Profile.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

using namespace ProjectIds;

namespace {

// How long the desktop's MIME tool may take to name a default program.
constexpr int kMimeQueryMilliseconds = 2000;

QString ProgramName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// Asks the desktop's MIME tool for the default program of a type without waiting for it. The answer (the
// desktop entry; empty when the tool is missing, fails or takes too long) comes once, on the UI thread,
// unless the query goes first: its owner closing drops it.
class DefaultProgramQuery : public QObject {
  public:
    DefaultProgramQuery(const QString& tool, const QString& mimeType,
                        std::function<void(const QString&)> answer, QObject* owner)
        : QObject(owner), answer_(std::move(answer)) {
        setObjectName(QStringLiteral("DefaultProgramQuery"));
        connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            Answer(status == QProcess::NormalExit && code == 0
                       ? QString::fromLocal8Bit(process_.readAllStandardOutput()).trimmed()
                       : QString());
        });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) Answer(QString());
        });
        QTimer::singleShot(kMimeQueryMilliseconds, this, [this] { process_.kill(); });
        process_.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    }
    ~DefaultProgramQuery() override {
        answer_ = nullptr;
        process_.disconnect(this);
        process_.kill();
        process_.waitForFinished();
    }

  private:
    void Answer(const QString& entry) {
        if (!answer_) return;
        const std::function<void(const QString&)> answer = std::exchange(answer_, nullptr);
        deleteLater();
        answer(entry);
    }

    std::function<void(const QString&)> answer_;
    QProcess process_;
};

}  // namespace

bool CProjectView::UseBuiltInEditor() {
    int32_t value = 1;
    CUserRegistryProfile().GetInt(ShellIds::IDS_REG_GENERAL_OPTIONS, ShellIds::IDS_REG_USE_BUILT_IN_EDITOR, 1,
                                  &value);
    return value == 1;
}

void CProjectView::AskAssociatedProgram(const QString& path, std::function<void(const QString&)> answer) {
    const ProjectKind kind = GetFileKind(path);
    if ((kind == ProjectKind::TextFile || kind == ProjectKind::HtmlFile) && UseBuiltInEditor()) {
        answer(ProgramName());
        return;
    }
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    auto named = [type, answer = std::move(answer)](const QString& entry) {
        answer(entry.isEmpty() ? type : entry);
    };
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        named(QString());
    else
        new DefaultProgramQuery(tool, type, std::move(named), this);
}

bool CProjectView::IsOwnProgram(const QString& program) {
    return QFileInfo(program).completeBaseName().compare(ProgramName(), Qt::CaseInsensitive) == 0;
}

CProjectItem* CProjectView::ItemStillAskedFor(const QString& project, const QString& path) const {
    return projectPath_ == project ? FindItemByFilePath(path) : nullptr;
}

void CProjectView::OpenSelectedItems() {
    CancelRename();
    for (QTreeWidgetItem* item : SelectedItemsInOrder()) OpenItem(item);
}

void CProjectView::OpenItem(QTreeWidgetItem* treeItem) {
    CProjectItem* item = ItemOf(treeItem);
    if (!item) {
        if (treeItem == Root()) return;
        // Children may go while they open (a missing file removed): the list is taken first.
        QList<QTreeWidgetItem*> children;
        for (int index = 0; index < treeItem->childCount(); ++index) children << treeItem->child(index);
        for (QTreeWidgetItem* child : children) OpenItem(child);
        return;
    }
    if (!QFileInfo::exists(item->path)) {
        AskToRemoveMissing(treeItem, IDS_MISSING_FILE);
        return;
    }
    switch (GetFileKind(item->path)) {
        case ProjectKind::ApplicationFile:
        case ProjectKind::ProjectFile:
            OpenItemInEditor(item, false);
            return;
        case ProjectKind::TextFile:
        case ProjectKind::HtmlFile:
            if (UseBuiltInEditor())
                OpenItemInEditor(item, false);
            else
                OpenWithDesktopProgram(item->path);
            return;
        case ProjectKind::Program:
            // A program is never started from the project: its folder opens instead.
            OpenWithDesktopProgram(QFileInfo(item->path).absolutePath());
            return;
        case ProjectKind::Image:
        case ProjectKind::Other:
            if (UseBuiltInEditor())
                OpenWithAssociatedProgram(item->path);
            else
                OpenWithDesktopProgram(item->path);
            return;
    }
}

// The desktop may take a while to name the program: the file opens once it has, if the project still holds
// it.
void CProjectView::OpenWithAssociatedProgram(const QString& path) {
    AskAssociatedProgram(path, [this, path, project = projectPath_](const QString& program) {
        CProjectItem* item = ItemStillAskedFor(project, path);
        if (item == nullptr) return;
        if (IsOwnProgram(program))
            OpenItemInEditor(item, true);
        else
            OpenWithDesktopProgram(path);
    });
}

// The desktop's opener runs on its own and may fail after the command has ended: the pane tells why while
// it is there.
void CProjectView::OpenWithDesktopProgram(const QString& path) {
    const QPointer<CProjectView> pane(this);
    const auto tell = [pane, path](const QString& reason) {
        if (!pane) return;
        const QString why = LoadResourceString(FrameCommandIds::IDS_NO_ASSOCIATION);
        NoticeFor(pane, IDS_DESKTOP_OPEN_FAILED, MB_ICONINFORMATION,
                  {path, reason.isEmpty() ? why : why + QLatin1Char(' ') + reason});
    };
    if (!OpenWithDesktop(path, tell)) tell(QString());
}

void CProjectView::AskToRemoveMissing(QTreeWidgetItem* treeItem, ResourceId questionId) {
    const QString name = ItemOf(treeItem)->name;
    if (AskFor(this, LoadResourceString(questionId).arg(name), MB_YESNO | MB_ICONQUESTION,
               LoadResourceString(AppIds::IDR_MAINFRAME)) == IDYES) {
        RemoveItem(treeItem);
        StoreChange();
    }
}

// A refused application file is offered for removal here, in place of the document's own message.
void CProjectView::OpenItemInEditor(CProjectItem* item, bool asText) {
    Application* application = Application::Instance();
    if (!application) return;
    const QString path = item->path;
    QTreeWidgetItem* treeItem = item->treeItem;
    openingFromProject_ = true;
    openFailed_ = false;
    Document* opened = nullptr;
    // An application file is read off the UI thread, as the user's opening commands read it.
    if (!asText)
        opened = application->OpenDocumentFile(path, OpenRead::kInBackground);
    else if (DocTemplate* text = application->DocTemplates().value(1))
        opened = text->OpenDocumentFile(path, true, OpenRead::kInBackground);
    openingFromProject_ = false;
    if (auto* reading = dynamic_cast<CWinQueryDocument*>(opened); reading && reading->IsReading())
        readingFromProject_.append(path);
    // Opening a project file replaces this project: the item may be gone.
    if (!opened && std::exchange(openFailed_, false) && FindItemByFilePath(path))
        AskToRemoveMissing(treeItem, IDS_REFUSED_FILE);
}

bool CProjectView::TakeOpenRefusal(const QString& path) {
    if (openingFromProject_) {
        openFailed_ = true;
        return true;
    }
    if (!readingFromProject_.removeOne(path)) return false;
    // Asked once the document has let go of its window; the file may have left the project meanwhile.
    QTimer::singleShot(0, this, [this, path] {
        if (CProjectItem* item = FindItemByFilePath(path))
            AskToRemoveMissing(item->treeItem, IDS_REFUSED_FILE);
    });
    return true;
}

// A window that opens takes over what the pages edited in the file loaded meanwhile.
void CProjectView::AttachActionsWindow(const QString& path, IActionsWindow* window,
                                       CWinQueryDocument* document) {
    // The document shows the file, or its window went: no refusal of it is left to come.
    readingFromProject_.removeAll(path);
    CProjectItem* item = FindItemByFilePath(path);
    if (!item) return;
    item->actionsWindow = window;
    item->windowDocument = document;
    if (window) TransferDocumentProperties(item);
}

void CProjectView::AttachTextEditView(const QString& path, QWidget* view) {
    if (CProjectItem* item = FindItemByFilePath(path)) item->textView = view;
}

namespace {

constexpr std::initializer_list<ProjectKind> kSearchableKinds = {
    ProjectKind::ApplicationFile, ProjectKind::TextFile, ProjectKind::HtmlFile};

bool IsOfKinds(ProjectKind kind, std::initializer_list<ProjectKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

ProjectFileItem CProjectView::FileItemOf(const CProjectItem& item, ProjectKind kind) const {
    ProjectFileItem file;
    file.path = QFile::encodeName(item.path).toStdString();
    file.kind = ProjectFileKind(int(kind));
    file.view =
        item.windowDocument ? static_cast<QWidget*>(item.windowDocument->GetView()) : item.textView.data();
    return file;
}

std::vector<ProjectFileItem> CProjectView::FileItemsOfKinds(std::initializer_list<ProjectKind> kinds) const {
    std::vector<ProjectFileItem> files;
    for (const auto& item : items_) {
        const ProjectKind kind = GetFileKind(item->path);
        if (IsOfKinds(kind, kinds)) files.push_back(FileItemOf(*item, kind));
    }
    return files;
}

std::vector<ProjectFileItem> CProjectView::GetApplicationFileItems() {
    return FileItemsOfKinds({ProjectKind::ApplicationFile});
}

std::vector<ProjectFileItem> CProjectView::GetSearchableFileItems() {
    return FileItemsOfKinds(kSearchableKinds);
}

ProjectFileSlice CProjectView::SearchableFileItemsFrom(size_t position, size_t count) {
    ProjectFileSlice slice;
    slice.next = std::min(items_.size(), position + count);
    for (size_t at = std::min(position, slice.next); at < slice.next; ++at) {
        const ProjectKind kind = GetFileKind(items_[at]->path);
        if (IsOfKinds(kind, kSearchableKinds)) slice.items.push_back(FileItemOf(*items_[at], kind));
    }
    slice.ended = slice.next == items_.size();
    return slice;
}

bool CProjectView::HasSearchableFiles() {
    return std::any_of(items_.begin(), items_.end(),
                       [](const auto& item) { return IsOfKinds(GetFileKind(item->path), kSearchableKinds); });
}

std::optional<ProjectFileItem> CProjectView::FindSearchableFileItem(const std::string& path) {
    const CProjectItem* item = FindItemByFilePath(QFile::decodeName(QByteArray::fromStdString(path)));
    if (item == nullptr) return std::nullopt;
    const ProjectKind kind = GetFileKind(item->path);
    if (!IsOfKinds(kind, kSearchableKinds)) return std::nullopt;
    return FileItemOf(*item, kind);
}
