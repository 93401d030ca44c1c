// The main frame's project commands and the hooks that keep the Project pane in step with the open
// windows.

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/View.h"
#include "shell/MainFrame.h"
#include "shell/WinQueryDocument.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ProjectServices.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QPointer>

using namespace AppIds;

namespace {

QList<Document*> RegisteredDocuments() {
    QList<Document*> documents;
    if (Application* application = Application::Instance())
        for (DocTemplate* docTemplate : application->DocTemplates()) documents << docTemplate->Documents();
    return documents;
}

QWidget* FirstView(Document* document) {
    return document->Views().isEmpty() ? nullptr : document->Views().first();
}

}  // namespace

IProjectView* CMainFrame::GetProjectView() const {
    CWorkspaceWnd* workspace = Workspace();
    return workspace ? dynamic_cast<IProjectView*>(workspace->Tree(WorkspaceTreeKind::Project)) : nullptr;
}

// The hooks reach the pane only while it is a tab: the tree kept out of sight holds no project.
IProjectView* CMainFrame::ProjectTab() const {
    CWorkspaceWnd* workspace = Workspace();
    return workspace && workspace->HasTab(WorkspaceTreeKind::Project) ? GetProjectView() : nullptr;
}

void CMainFrame::RegisterProjectCommands() {
    OnCommand(ID_PROJECT_NEW, [this] { OnNewProject(); });
    OnCommand(ID_PROJECT_OPEN, [this] { OnOpenProject(); });
    OnCommand(ID_PROJECT_CLOSE, [this] {
        const auto removeTab = [frame = QPointer<CMainFrame>(this)] {
            if (frame == nullptr) return;
            if (CWorkspaceWnd* workspace = frame->Workspace()) workspace->RemoveProjectTab();
        };
        if (IProjectView* project = ProjectTab())
            project->CloseProject(true, removeTab);
        else
            removeTab();
    });
    OnCommand(ID_PROJECT_NEW_FOLDER, [this] {
        if (IProjectView* project = ProjectTab()) project->OnNewFolder();
    });
    OnCommand(ID_PROJECT_ADD_FILES, [this] {
        if (IProjectView* project = ProjectTab()) project->OnAddFiles();
    });
    // Without a Project pane in the program there is no project to make or open; while the open one's close
    // waits for its last write, nothing else starts on it.
    const auto closing = [this] { return ProjectTab() != nullptr && ProjectTab()->IsClosing(); };
    for (CommandId id : {ID_PROJECT_NEW, ID_PROJECT_OPEN})
        OnUpdate(id, [closing](CommandUI& ui) {
            ui.Enable(bool(GetWorkspaceTreeFactory(WorkspaceTreeKind::Project)) && !closing());
        });
    for (CommandId id : {ID_PROJECT_CLOSE, ID_PROJECT_NEW_FOLDER, ID_PROJECT_ADD_FILES})
        OnUpdate(id, [this, closing](CommandUI& ui) { ui.Enable(ProjectTab() != nullptr && !closing()); });
}

void CMainFrame::ShowProjectTab() {
    if (workspaceBar_) workspaceBar_->show();
    if (CWorkspaceWnd* workspace = Workspace()) workspace->ShowProjectTab();
}

// A tree made only for the command goes again when the command fails.
template <typename Command>
bool CMainFrame::RunProjectCommand(Command command) {
    CWorkspaceWnd* workspace = Workspace();
    if (!workspace) return false;
    const bool hadTab = workspace->HasTab(WorkspaceTreeKind::Project);
    workspace->EnsureProjectView();
    IProjectView* project = GetProjectView();
    if (project && command(*project)) {
        ShowProjectTab();
        return true;
    }
    if (!hadTab) {
        workspace->ShowProjectTab();
        workspace->RemoveProjectTab();
    }
    return false;
}

// The open windows are offered to the project once its file is written.
void CMainFrame::OnNewProject() {
    RunProjectCommand([this](IProjectView& project) {
        return project.NewProject([frame = QPointer<CMainFrame>(this)] {
            if (frame != nullptr) frame->AddOpenDocumentsToProject();
        });
    });
}

// The project file is read off the UI thread; the open windows join the project once it is open.
void CMainFrame::OnOpenProject() {
    RunProjectCommand([this](IProjectView& project) { return project.OnOpenProject(AttachOnceOpen()); });
}

void CMainFrame::OpenProject(const QString& path) {
    if (!GetWorkspaceTreeFactory(WorkspaceTreeKind::Project)) {
        NoticeFor(this, IDS_PROJECTS_NOT_YET, MB_ICONINFORMATION, {QFileInfo(path).fileName()});
        return;
    }
    RunProjectCommand([this, &path](IProjectView& project) {
        return project.OpenProjectFile(path, AttachOnceOpen(), OpenRead::kInBackground);
    });
}

std::function<void()> CMainFrame::AttachOnceOpen() {
    return [frame = QPointer<CMainFrame>(this)] {
        if (frame != nullptr) frame->AttachOpenDocumentsToProject();
    };
}

void CMainFrame::NotifyProjectWindowOpened(const QString& path, IActionsWindow* window,
                                           CWinQueryDocument* document) {
    if (IProjectView* project = ProjectTab()) project->AttachActionsWindow(path, window, document);
}

void CMainFrame::NotifyProjectTextViewOpened(const QString& path, QWidget* view) {
    if (IProjectView* project = ProjectTab()) project->AttachTextEditView(path, view);
}

void CMainFrame::AddFileToProject(const QString& path, IActionsWindow* window, QWidget* textView) {
    if (IProjectView* project = ProjectTab(); project && project->AddFileToProject(path, window, textView, false))
        project->SaveProjectFile();
}

void CMainFrame::AttachOpenDocumentsToProject() {
    for (Document* document : RegisteredDocuments()) {
        if (document->PathName().isEmpty()) continue;
        if (auto* applicationFile = dynamic_cast<CWinQueryDocument*>(document))
            NotifyProjectWindowOpened(document->PathName(), applicationFile->GetActionsWindow(), applicationFile);
        else
            NotifyProjectTextViewOpened(document->PathName(), FirstView(document));
    }
}

// A file never saved is saved first, so that it has a path to add.
void CMainFrame::AddOpenDocumentsToProject() {
    IProjectView* project = ProjectTab();
    const QList<Document*> documents = RegisteredDocuments();
    if (!project || documents.isEmpty()) return;
    if (AskFor(this, IDS_ADD_OPEN_FILES, MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
    for (Document* document : documents) {
        auto* applicationFile = dynamic_cast<CWinQueryDocument*>(document);
        if (document->PathName().isEmpty()) {
            if (MdiChildFrame* frame = document->FirstFrame()) frame->raise();
            project->SetAddingOpenFiles(true);
            document->DoFileSave();
            project->SetAddingOpenFiles(false);
        }
        if (document->PathName().isEmpty()) continue;
        if (applicationFile)
            project->AddFileToProject(document->PathName(), applicationFile->GetActionsWindow(), nullptr, true);
        else
            project->AddFileToProject(document->PathName(), nullptr, FirstView(document), true);
    }
    project->SaveProjectFile();
}

bool CMainFrame::HasNoProjectFiles() const {
    IProjectFiles* files = GetProjectFiles();
    return files == nullptr || !files->HasSearchableFiles();
}

// Asked once per change, whichever route changed it; a save over a change kept still asks first.
void CMainFrame::CheckProjectForOutsideChanges() {
    IProjectView* project = ProjectTab();
    if (!project || project->ProjectPath().isEmpty()) return;
    project->RefreshFileAttributes();
    const std::optional<bool> unasked =
        project->UnaskedChangeOnDiskAsKnown([frame = QPointer<CMainFrame>(this)] {
            if (frame != nullptr) frame->OfferDigestedProjectChange();
        });
    if (unasked.value_or(false)) OfferProjectReload();
    if ((project = ProjectTab()) != nullptr) project->WriteBackSelectedDocument();
}

void CMainFrame::OfferProjectReload() {
    const QString path = ProjectTab()->ProjectPath();
    const CFileContent::Stamp asked = CFileContent::StampOf(path);
    QString question = LoadResourceString(IDS_CHANGED_OUTSIDE).arg(QFileInfo(path).fileName());
    const bool edited = ProjectTab()->IsModified();
    if (edited) question += LoadResourceString(IDS_RELOAD_DISCARDS_PROJECT_CHANGES);
    const std::optional<int> answer = AskFor(
        this, question, edited ? MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 : MB_YESNO | MB_ICONQUESTION);
    if (!answer) return;  // the program closed while asked
    // The question's event loop may have closed the project.
    IProjectView* project = ProjectTab();
    if (!project || project->ProjectPath() != path) return;
    if (answer == IDYES) project->ReloadProject();
    // The answer is about the file as it was shown: a change made while the question was open is offered.
    project->KeepDespiteChangeOnDisk(asked);
}

// Dropped while the check is off or asking: the next check finds the change known.
void CMainFrame::OfferDigestedProjectChange() {
    if (!outsideChangeCheck_ || checkingOutsideChanges_) return;
    if (WaitsForNestedLoops(digestedProjectChangeWaiting_, [this] { OfferDigestedProjectChange(); })) return;
    IProjectView* project = ProjectTab();
    if (!project || project->ProjectPath().isEmpty()) return;
    if (!project->UnaskedChangeOnDiskAsKnown({}).value_or(false)) return;
    checkingOutsideChanges_ = true;
    OfferProjectReload();
    checkingOutsideChanges_ = false;
}

bool CMainFrame::OfferDropToProject(const QStringList& paths, const QPoint& screenPoint) {
    CWorkspaceWnd* workspace = Workspace();
    if (!workspace) return false;
    workspace->EnsureProjectView();
    IProjectView* project = ProjectTab();
    return project && project->OnDropFiles(paths, screenPoint);
}
