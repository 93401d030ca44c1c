#include "shell/MainFrame.h"

#include "platform/Application.h"
#include "platform/Bars.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/ConvertTextFile.h"
#include "shell/MenuEditing.h"
#include "shell/OptionsDlg.h"
#include "shell/Profile.h"
#include "shell/PropertiesBar.h"
#include "shell/Toolbars.h"
#include "shell/VessaDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIcons.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/SourceControlServices.h"

#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <utility>

using namespace AppIds;

namespace {

constexpr ResourceId kIndicators[] = {FrameworkIds::ID_SEPARATOR, FrameworkIds::ID_SEPARATOR,
                                      FrameworkIds::ID_INDICATOR_CAPS, FrameworkIds::ID_INDICATOR_NUM,
                                      FrameworkIds::ID_INDICATOR_SCRL};
constexpr int kWorkspaceWidth = 240;
constexpr int kWorkspaceHeight = 180;

QStringList DroppedFilePaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    return paths;
}

// Read without creating the editor's key: on a first start that would write the registry file before the
// window shows. The key is made when the new window layout is stored.
bool StoredWordWrap() {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY), KEY_READ,
                        &key) != ERROR_SUCCESS)
        return false;
    uint32_t wordWrap = 0;
    const bool found =
        RegistryQueryDword(key, LoadResourceString(ShellIds::IDS_REG_WORD_WRAP), &wordWrap) == ERROR_SUCCESS;
    RegistryCloseKey(key);
    return found && wordWrap != 0;
}

QList<CVessaDocument*> VessaDocumentsOf(const QList<DocTemplate*>& templates) {
    QList<CVessaDocument*> documents;
    for (DocTemplate* docTemplate : templates)
        for (Document* document : docTemplate->Documents())
            if (auto* vessaDocument = dynamic_cast<CVessaDocument*>(document)) documents << vessaDocument;
    return documents;
}

}  // namespace

CMainFrame::CMainFrame()
    : toolBarManager_(std::make_unique<CToolBarManager>(this)), currentTool_(ID_TOOL_SELECT) {
    RegisterServiceCommands();
    RegisterOptionCommands();
    RegisterProjectCommands();
    // Windows moved partly out of the area can be scrolled back into view.
    MdiArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) OnApplicationActivated();
    });
    setAcceptDrops(true);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFilePaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedFilePaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    if (isMinimized()) showNormal();
    activateWindow();
    if (OfferDropToProject(paths, mapToGlobal(event->position().toPoint()))) return;
    if (IApplicationServices* application = GetApplicationServices()) application->OpenFiles(paths);
}

CMainFrame* CMainFrame::Instance() {
    return dynamic_cast<CMainFrame*>(MainMdiFrame());
}

QString CMainFrame::WorkspaceKey() {
    return LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY) + QStringLiteral("\\Workspace Manager");
}

bool CMainFrame::LoadFrame(ResourceId id) {
    // Connected first: the menu the base shows is adjusted to the providers there are.
    if (sourceControl_) sourceControl_->Connect();
    if (!MdiFrameWindow::LoadFrame(id)) return false;
    // Child windows and dialogs take the application's icon where they have none of their own.
    QApplication::setWindowIcon(ProgramIcon());
    setWindowIcon(ProgramIcon());
    CreateStatusBar(kIndicators);
    statusBar()->setObjectName(QStringLiteral("StatusBar%1").arg(ID_STATUS_BAR));
    if (!CreateToolBars()) return false;
    CreateBars();
    wordWrap_ = StoredWordWrap() ? 1 : 0;

    RestoreWindowLayout();
    return true;
}

// The Workspace bar docks on the right; the Properties bar floats, hidden.
void CMainFrame::CreateBars() {
    auto* workspaceContent = new CWorkspaceWnd;
    workspaceContent->resize(kWorkspaceWidth, kWorkspaceHeight);
    workspaceBar_ = AddDockBar(ID_WORKSPACE_BAR, LoadResourceString(IDS_WORKSPACE_TITLE), workspaceContent,
                               Qt::RightDockWidgetArea);
    resizeDocks({workspaceBar_}, {kWorkspaceWidth}, Qt::Horizontal);

    propertiesBar_ = new FloatingBar(LoadResourceString(IDS_PROPERTIES_TITLE), this);
    propertiesBar_->setObjectName(QStringLiteral("Bar%1").arg(ID_PROPERTIES_BAR));
    // The sheet takes a while to make and the bar starts hidden: it is made when the bar shows or something
    // asks for it.
    connect(propertiesBar_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) PropertiesDialog();
    });
}

CPropertyDlg* CMainFrame::PropertiesDialog() {
    if (propertiesDlg_ == nullptr && propertiesBar_ != nullptr)
        propertiesDlg_ = new CPropertyDlg(propertiesBar_);
    return propertiesDlg_;
}

CWorkspaceWnd* CMainFrame::Workspace() const {
    return workspaceBar_ ? dynamic_cast<CWorkspaceWnd*>(workspaceBar_->widget()) : nullptr;
}

void CMainFrame::ShowWorkspaceTab(WorkspaceTreeKind kind) {
    if (workspaceBar_ && !workspaceBar_->isVisible()) workspaceBar_->show();
    if (CWorkspaceWnd* workspace = Workspace()) {
        workspace->EnableTab(kind, true);
        workspace->ActivateTab(kind);
    }
}

void CMainFrame::OnUpdateFrameMenu() {
    DocTemplate* docTemplate = ActiveChild() ? ActiveChild()->Template() : nullptr;
    // Word Wrap is offered only by the windows that edit wrapping texts.
    RemoveCommandAndSeparatorBefore(DefaultMenu(), ID_VIEW_WORD_WRAP);
    AdjustMainMenu(docTemplate && docTemplate->HasSharedMenu() ? docTemplate->SharedMenu() : DefaultMenu());
    MdiFrameWindow::OnUpdateFrameMenu();
}

void CMainFrame::AdjustMainMenu(std::vector<MenuItem>& menu) {
    RemoveCommand(menu, ID_DATASOURCE_NEW_DAL);
    if (!sourceControl_ || sourceControl_->GetProviderCount() <= 0)
        RemoveSubmenuHolding(menu, ID_SCC_GET_LATEST);
    if (IApplicationServices* application = GetApplicationServices()) application->BuildLinksMenu(menu);
}

void CMainFrame::RegisterOptionCommands() {
    OnCommand(ID_FILE_CONVERT_TEXT, [this] { OnConvertTextFile(); });
    OnCommand(ID_PREFERENCES, [this] { OnPreferences(); });
}

void CMainFrame::OnConvertTextFile() {
    FileDialogRequest request;
    request.multiple = true;
    request.mustExist = true;
    request.title = LoadResourceString(FrameCommandIds::IDS_CONVERT_TEXT_TITLE);
    request.filters = ParseFileFilters(LoadResourceString(FrameCommandIds::IDS_CONVERT_TEXT_FILTER));
    GetLastDirectory(request.folder);
    const FileDialogResult result = RunFileDialog(request, this);
    if (!result.accepted || result.paths.isEmpty()) return;
    SaveLastDirectory(result.paths.first());
    ConvertTextFiles(result.paths, this);
}

void CMainFrame::OnPreferences() {
    COptionsDlg dialog(FrameCommandIds::IDS_PREFERENCES, this, 0, sourceControl_);
    if (dialog.DoModal() != QDialog::Accepted) return;
    dialog.SaveAll();
    if (Application* application = Application::Instance())
        for (CVessaDocument* document : VessaDocumentsOf(application->DocTemplates()))
            document->ApplyOptions();
}

QRect CMainFrame::FirstPlacement(const QRect& available, const QSize& least) {
    const QSize threeQuarters = available.size() * 3 / 4;
    const QSize needed = kDesignedSize.expandedTo(least);
    if (threeQuarters.width() < needed.width() || threeQuarters.height() < needed.height()) return available;
    QRect placement(QPoint(), threeQuarters);
    placement.moveCenter(available.center());
    return placement;
}

// Without a saved layout the window takes most of the screen, as a new desktop window would; the new
// layout is stored once the window shows, as writing the registry file waits for the disk.
void CMainFrame::RestoreWindowLayout() {
    QString user = UserLoginName();
    if (!user.isEmpty() && LoadLayoutFromRegistry(WorkspaceKey(), user)) return;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QRect placement = FirstPlacement(available, sizeHint());
        resize(placement.size());
        move(placement.topLeft());
        if (placement == available) setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (!user.isEmpty()) QTimer::singleShot(0, this, [this] { SaveWindowLayout(); });
}

void CMainFrame::SaveWindowLayout() const {
    QString user = UserLoginName();
    if (!user.isEmpty()) SaveLayoutToRegistry(WorkspaceKey(), user);
}

bool CMainFrame::CanClose() {
    if (!MdiFrameWindow::CanClose()) {
        projectWrittenForClose_ = false;
        return false;
    }
    // The project's last change is written while a failure can still be told, once per leaving.
    if (IProjectView* project = ProjectTab()) {
        if (!std::exchange(projectWrittenForClose_, true)) project->SaveProjectFile();
        if (project->IsWriting()) {
            project->AfterWrites([frame = QPointer<CMainFrame>(this)] {
                if (frame != nullptr) frame->close();
            });
            return false;
        }
        // A last write that failed keeps the program open, unless the user lets the changes go.
        if (!project->CanDropChanges()) {
            projectWrittenForClose_ = false;
            return false;
        }
    }
    projectWrittenForClose_ = false;
    SaveWindowLayout();
    CUserRegistryProfile().WriteInt(0, ShellIds::IDS_REG_WORD_WRAP, wordWrap_);
    if (sourceControl_) {
        sourceControl_->CloseProject();
        sourceControl_->Disconnect();
    }
    return true;
}

bool CMainFrame::WaitsForNestedLoops(bool& waiting, std::function<void()> offer) {
    if (!NestedLoopOpen()) return false;
    if (!std::exchange(waiting, true))
        WhenNoNestedLoop(this, [&waiting, offer = std::move(offer)] {
            waiting = false;
            offer();
        });
    return true;
}

void CMainFrame::OnApplicationActivated() {
    if (WaitsForNestedLoops(activationCheckWaiting_, [this] { OnApplicationActivated(); })) return;
    int32_t saved = outsideChangeCheck_;
    outsideChangeCheck_ = 1;
    CheckForOutsideChanges(false);
    outsideChangeCheck_ = saved;
}

void CMainFrame::OfferReload(const QPointer<CVessaDocument>& document) {
    document->OfferReload(
        LoadResourceString(IDS_CHANGED_OUTSIDE).arg(QFileInfo(document->PathName()).fileName()));
}

// Dropped while the check is off: the next check finds the change known. One told while a question is
// open is offered once the check has asked its questions.
void CMainFrame::OfferDigestedChange(const QPointer<CVessaDocument>& document) {
    if (!outsideChangeCheck_ || document == nullptr) return;
    if (checkingOutsideChanges_ ||
        WaitsForNestedLoops(digestedChangesWaiting_, [this] { OfferChangesDigestedWhileAsking(); })) {
        digestedWhileAsking_.append(document);
        return;
    }
    if (!document->UnaskedChangeOnDiskAsKnown({}).value_or(false)) return;
    checkingOutsideChanges_ = true;
    OfferReload(document);
    checkingOutsideChanges_ = false;
    OfferChangesDigestedWhileAsking();
}

void CMainFrame::OfferChangesDigestedWhileAsking() {
    for (const QPointer<CVessaDocument>& document : std::exchange(digestedWhileAsking_, {}))
        OfferDigestedChange(document);
}

void CMainFrame::CheckForOutsideChanges(bool offerModified, const QStringList* paths) {
    Application* application = Application::Instance();
    // The question itself can make the program inactive and active again.
    if (!outsideChangeCheck_ || !application || checkingOutsideChanges_) return;
    if (NestedLoopOpen()) {
        WhenNoNestedLoop(this, [this, offerModified, kept = paths ? *paths : QStringList(), all = !paths] {
            CheckForOutsideChanges(offerModified, all ? nullptr : &kept);
        });
        return;
    }
    checkingOutsideChanges_ = true;
    CheckProjectForOutsideChanges();
    // Every open file changed on disk is offered, whichever route changed it; the list only widens the offer
    // to modified documents. A question can close a window, and with it its document.
    QList<QPointer<CVessaDocument>> documents;
    for (CVessaDocument* document : VessaDocumentsOf(application->DocTemplates())) documents.append(document);
    for (const QPointer<CVessaDocument>& document : documents) {
        // The program's own write under way is no change from outside.
        if (document == nullptr || document->PathName().isEmpty() || document->IsWriting()) continue;
        document->RefreshFileAttributes();
        const QString path = document->PathName();
        // A change on disk the user chose to keep is not offered again for the edits that keep it.
        const bool offered = offerModified && document->IsModified() && !document->KeepsChangeOnDisk() &&
                             (!paths || paths->contains(path));
        const std::optional<bool> unasked =
            document->UnaskedChangeOnDiskAsKnown([frame = QPointer<CMainFrame>(this), document] {
                if (frame != nullptr) frame->OfferDigestedChange(document);
            });
        if (unasked.value_or(false) || offered) OfferReload(document);
    }
    if (IApplicationServices* application = GetApplicationServices()) {
        for (CVessaDocument* document : VessaDocumentsOf(application->ActionWindowTemplates(false)))
            document->Reload();
    }
    // A reloaded object shows its new values.
    if (propertiesDlg_) propertiesDlg_->UpdateActivePage();
    checkingOutsideChanges_ = false;
    OfferChangesDigestedWhileAsking();
}
