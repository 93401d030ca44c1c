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
#include "shell/resources/ShellIds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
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

// The desktop entry of the type's default program, as the desktop's MIME tool names it; empty when the
// tool is missing or names none.
QString DefaultDesktopEntry(const QString& mimeType) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return QString();
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(kMimeQueryMilliseconds)) {
        query.kill();
        query.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

}  // namespace

bool CProjectView::UseBuiltInEditor() {
    int32_t value = 1;
    CUserRegistryProfile().GetInt(ShellIds::IDS_REG_GENERAL_OPTIONS, ShellIds::IDS_REG_USE_BUILT_IN_EDITOR, 1,
                                  &value);
    return value == 1;
}

// The desktop's default program for the file's type; the type itself when the desktop names none.
QString CProjectView::GetAssociatedProgram(const QString& path) {
    if (path.isEmpty()) return QString();
    const ProjectKind kind = GetFileKind(path);
    if ((kind == ProjectKind::TextFile || kind == ProjectKind::HtmlFile) && UseBuiltInEditor())
        return ProgramName();
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const QString entry = DefaultDesktopEntry(type);
    return entry.isEmpty() ? type : entry;
}

bool CProjectView::IsOwnAssociation(const QString& path) {
    const ProjectKind kind = GetFileKind(path);
    if (kind == ProjectKind::TextFile || kind == ProjectKind::HtmlFile) return true;
    return QFileInfo(GetAssociatedProgram(path))
               .completeBaseName()
               .compare(ProgramName(), Qt::CaseInsensitive) == 0;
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
                OpenWithDesktop(item->path);
            return;
        case ProjectKind::Program:
            // A program is never started from the project: its folder opens instead.
            OpenWithDesktop(QFileInfo(item->path).absolutePath());
            return;
        case ProjectKind::Image:
        case ProjectKind::Other:
            if (UseBuiltInEditor() && IsOwnAssociation(item->path))
                OpenItemInEditor(item, true);
            else
                OpenWithDesktop(item->path);
            return;
    }
}

void CProjectView::AskToRemoveMissing(QTreeWidgetItem* treeItem, ResourceId questionId) {
    const QString name = ItemOf(treeItem)->name;
    if (ShowMessageBox(LoadResourceString(questionId).arg(name), MB_YESNO | MB_ICONQUESTION, this,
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
    {
        // An application file is read off the UI thread, as the user's opening commands read it.
        const ReadInBackground inBackground;
        if (!asText)
            opened = application->OpenDocumentFile(path);
        else if (DocTemplate* text = application->DocTemplates().value(1))
            opened = text->OpenDocumentFile(path);
    }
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

std::vector<ProjectFileItem> CProjectView::FileItemsOfKinds(std::initializer_list<ProjectKind> kinds) const {
    std::vector<ProjectFileItem> files;
    for (const auto& item : items_) {
        const ProjectKind kind = GetFileKind(item->path);
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
        ProjectFileItem file;
        file.path = QFile::encodeName(item->path).toStdString();
        file.kind = ProjectFileKind(int(kind));
        file.view = item->windowDocument ? static_cast<QWidget*>(item->windowDocument->GetView())
                                         : item->textView.data();
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<ProjectFileItem> CProjectView::GetApplicationFileItems() {
    return FileItemsOfKinds({ProjectKind::ApplicationFile});
}

std::vector<ProjectFileItem> CProjectView::GetSearchableFileItems() {
    return FileItemsOfKinds({ProjectKind::ApplicationFile, ProjectKind::TextFile, ProjectKind::HtmlFile});
}
