#include "shell/AdminApplication.h"

#include "model/TagDictionary.h"
#include "platform/BackingStoreAhead.h"
#include "platform/Document.h"
#include "platform/FileException.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/AboutDialog.h"
#include "shell/ConvertDialog.h"
#include "shell/DocTemplates.h"
#include "shell/ExceptionReport.h"
#include "shell/MainFrame.h"
#include "shell/PreferencesFile.h"
#include "shell/WindowUtilities.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <future>
#include <optional>

using namespace AppIds;

namespace {

// A window whose size changes as the main window shows asks its parent to lay out again in a posted request,
// one level up per pass; the deepest bar lies a few levels below the main window.
constexpr int kMostLayoutPasses = 8;

// Counts the layout requests the program handles while it lives.
class LayoutRequestCounter : public QObject {
  public:
    LayoutRequestCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutRequestCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++handled;
        return false;
    }
    int handled = 0;
};

// Handles the posted layout requests and those they post in turn, until a pass handles none.
void SettleLayouts() {
    LayoutRequestCounter counter;
    for (int pass = 0; pass < kMostLayoutPasses; ++pass) {
        counter.handled = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.handled == 0) return;
    }
}

}  // namespace

// Closes the splash on the first key or mouse-button press anywhere in the program; every event goes on.
class CAdminApplication::InputWatcher : public QObject {
  public:
    explicit InputWatcher(CSplashDialog& splash) : splash_(splash) {}
    bool eventFilter(QObject*, QEvent* event) override {
        splash_.CloseOnInput(event);
        return false;
    }

  private:
    CSplashDialog& splash_;
};

CAdminApplication::CAdminApplication() {
    OnCommand(FrameworkIds::ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_NEW_TEXT, [this] { OnFileNewText(); });
    OnUpdate(ID_FILE_NEW_TEXT, [this](CommandUI& ui) {
        const DocTemplate* text = DocTemplates().value(1);
        ui.Enable(text != nullptr && text->CanCreateDocuments());
    });
    OnCommand(FrameworkIds::ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    RegisterHelpCommands();
}

CAdminApplication::~CAdminApplication() {
    if (inputWatcher_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(inputWatcher_.get());
    splash_.Close();
    qDeleteAll(actionTemplates_);
    actionTemplates_.clear();
}

CAdminApplication* CAdminApplication::Instance() {
    return dynamic_cast<CAdminApplication*>(Application::Instance());
}

CMainFrame* CAdminApplication::GetMainFrame() const {
    return dynamic_cast<CMainFrame*>(MainFrame());
}

bool CAdminApplication::InitInstance() {
    InstallUnhandledExceptionFilter();
    RegisterFrameworkResources();
    RegisterShellResources();
    RegisterAppResources();
    RegisterAppFileResources();
    // The icons the main window first shows are found and decoded beside the main thread until the frame
    // builds its toolbars. The work below needs no text: it runs while the font configuration is read.
    std::future<void> firstIcons =
        firstIconsDrawing_.valid() ? std::move(firstIconsDrawing_) : CMainFrame::DrawFirstIconsAhead();
    LoadStdProfileSettings(LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY) + QStringLiteral("\\Profile"), 4);
    if (fontConfigurationWait_) fontConfigurationWait_();
    // The font database is filled from the configuration on a second thread while the frame makes its
    // menus, which measure no text: the frame's first text finds it filled.
    const std::future<void> fontDatabase = std::async(std::launch::async, [] { QFontDatabase::families(); });

    auto* frame = new CMainFrame;
    frame->SetSourceControl(sourceControl_);
    frame->SetFirstIconsDrawing(std::move(firstIcons));
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        delete frame;
        return false;
    }
    SetMainFrame(frame);
    // The first paint shows every command enabled or not as the first idle update finds it, so that update
    // repaints no toolbar button and no menu.
    frame->Commands().UpdateAll();
    frame->show();
    // The store's pages are put in place while the trees and the splash are made. Made before show(), the
    // store would hold up the window's map.
    mainWindowStorePages_ = MakeBackingStoreAhead(*frame);
    // The window's first paint, when the splash shows, is its only one: the Workspace bar's trees are made
    // and the layout requests its bars post are handled before it. A paint after it would wait until the
    // window system has taken in the first picture, which on a busy machine is long after it was drawn.
    if (CWorkspaceWnd* workspace = frame->Workspace()) workspace->MakeStandingTrees();
    SettleLayouts();

    splash_.Show(frame, kSplashMilliseconds);
    inputWatcher_ = std::make_unique<InputWatcher>(splash_);
    QCoreApplication::instance()->installEventFilter(inputWatcher_.get());

    RegisterTemplates();
    try {
        CPreferencesFile().ConvertOldPrefs();
    } catch (const FileException& failure) {
        NoticeFor(MainWindow(), QString::fromStdString(failure.what()), MB_ICONSTOP);
    }
    StartIdleProcessing();
    return true;
}

int CAdminApplication::ExitInstance() {
    FreeTagDictionary();
    return Application::ExitInstance();
}

bool CAdminApplication::SaveAllModified() {
    return Application::SaveAllModified() &&
           (!sqlQueryTemplate_ || SaveModifiedDocuments(sqlQueryTemplate_->Documents()));
}

// The registered templates come first: the application file's takes every path no other template
// claims. The other templates stay with the application.
void CAdminApplication::RegisterTemplates() {
    for (const TemplateDefinition& definition : RegisteredTemplateTable()) {
        DocTemplate* docTemplate = MakeTemplate(definition);
        docTemplate->LoadTemplate();
        AddDocTemplate(docTemplate);
    }
    for (const TemplateDefinition& definition : ActionTemplateTable())
        AddActionTemplate(MakeTemplate(definition));
    htmlTemplate_.reset(MakeTemplate(::HtmlWindowTemplate()));
    sqlQueryTemplate_.reset(MakeTemplate(::SqlQueryTemplate()));
    // Its window brings its own menu and accelerators (the "&SQL" menu, Ctrl+E).
    sqlQueryTemplate_->LoadTemplate();
}

// The splash closing wakes the event loop, so the step after it opens the command-line file without the
// idle steps having to poll meanwhile.
bool CAdminApplication::OnIdle(int count) {
    bool more = Application::OnIdle(count);
    if (commandLinePending_ && !splash_.IsShown() && MainFrame()) {
        commandLinePending_ = false;
        if (!commandLine_.isEmpty()) OpenDocumentFile(commandLine_, OpenRead::kInBackground);
    }
    return more;
}

Document* CAdminApplication::OpenDocumentFile(const QString& path, OpenRead read) {
    if (path.right(4) == QLatin1Char('.') + LoadResourceString(IDS_PROJECT_EXTENSION)) {
        OpenProject(path);
        return nullptr;
    }
    if (IsUnknownKindOfFile(path)) {
        DocTemplate* text = DocTemplates().value(1);
        if (!text || AskFor(MainWindow(), IDS_OPEN_UNKNOWN_AS_TEXT, MB_YESNO | MB_ICONQUESTION,
                            {QFileInfo(path).fileName()}) != IDYES)
            return nullptr;
        return text->OpenDocumentFile(path, true, read);
    }
    return Application::OpenDocumentFile(path, read);
}

namespace {

// The first bytes of a file, opened without waiting; nothing when it cannot be opened or is a folder. Only a
// regular file is read: a pipe or a device would hold the window until someone wrote to it, and the bytes
// read here would be lost to the window that opens it. Nor is anything else opened: a writer waiting for a
// pipe's reader would go on into this one, and opening a device may act on it.
std::optional<QByteArray> FileStart(const QString& path, qsizetype size) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (stat(name.constData(), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
    if (!S_ISREG(status.st_mode)) return QByteArray();
    // Opened without waiting all the same: it may have become a pipe since.
    const int file = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    QByteArray start(size, '\0');
    ssize_t got = -1;
    if (fstat(file, &status) == 0 && !S_ISDIR(status.st_mode))
        got = S_ISREG(status.st_mode) ? pread(file, start.data(), size_t(size), 0) : 0;
    close(file);
    if (got < 0) return std::nullopt;
    start.truncate(got);
    return start;
}

}  // namespace

// A readable file that no template takes by its extension and that does not start as an application file
// does (its document type after the version): the application-file reader would only call it damaged.
bool CAdminApplication::IsUnknownKindOfFile(const QString& path) const {
    for (DocTemplate* docTemplate : DocTemplates()) {
        Document* open = nullptr;
        if (docTemplate->MatchDocType(path, &open) != DocTemplate::Confidence::MaybeAttemptForeign)
            return false;
    }
    const std::optional<QByteArray> start = FileStart(path, 8);
    if (!start) return false;
    const QByteArray type = start->mid(4);
    return type != "docu" && type != "rdoc";
}

void CAdminApplication::AddToRecentFileList(const QString& path) {
    if (!path.isEmpty()) Application::AddToRecentFileList(path);
}

void CAdminApplication::OpenProject(const QString& path) {
    if (CMainFrame* frame = GetMainFrame()) frame->OpenProject(path);
}

void CAdminApplication::AddFileToProject(const QString& path, QWidget* textView) {
    if (CMainFrame* frame = GetMainFrame()) frame->AddFileToProject(path, nullptr, textView);
}

void CAdminApplication::AddFileToProject(const QString& path, IActionsWindow* window) {
    if (CMainFrame* frame = GetMainFrame()) frame->AddFileToProject(path, window, nullptr);
}

IProjectView* CAdminApplication::GetProjectView() const {
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetProjectView() : nullptr;
}

void CAdminApplication::OnFileNew() {
    if (DocTemplate* first = DocTemplates().value(0)) first->OpenDocumentFile(QString());
}

void CAdminApplication::OnFileNewText() {
    if (DocTemplate* text = DocTemplates().value(1)) text->OpenDocumentFile(QString());
}

void CAdminApplication::OnFileOpen() {
    QStringList paths;
    if (!PromptForFiles(paths, FrameworkIds::IDS_OPEN_TITLE, true) || paths.isEmpty()) return;
    OpenFiles(paths);
}

void CAdminApplication::OpenFiles(const QStringList& paths) {
    ResetConvertAnswer(int(paths.size()));
    for (const QString& path : paths) OpenDocumentFile(path, OpenRead::kInBackground);
}

void CAdminApplication::ResetConvertAnswer(int openCount) {
    convertAnswer_ = -1;
    openCount_ = openCount;
}

bool CAdminApplication::PromptForFiles(QStringList& paths, ResourceId titleId, bool open) {
    FileDialogRequest request;
    request.open = open;
    request.multiple = open;
    request.mustExist = open;
    request.title = LoadResourceString(titleId);
    QStringList filters;
    QString defaultExtension;
    if (DocTemplate* first = DocTemplates().value(0))
        AppendTemplateFilter(filters, request, first, openFilterState_ == 0 ? &defaultExtension : nullptr);
    filters << MakeFileFilter(LoadResourceString(IDS_APPLICATION_AND_QUERY_FILTER),
                              LoadResourceString(IDS_APPLICATION_AND_QUERY_PATTERNS))
            << MakeFileFilter(LoadResourceString(IDS_TEXT_FILTER), LoadResourceString(IDS_TEXT_PATTERNS))
            << MakeFileFilter(LoadResourceString(IDS_PROJECT_FILTER),
                              QStringLiteral("*.") + LoadResourceString(IDS_PROJECT_EXTENSION))
            << MakeFileFilter(LoadResourceString(FrameworkIds::IDS_ALL_FILES_FILTER), QStringLiteral("*"));
    request.filters = filters;
    GetLastDirectory(request.folder);

    FileDialogResult result = RunFileDialog(request, MainFrame());
    if (!result.accepted) return false;
    if (!result.paths.isEmpty()) SaveLastDirectory(result.paths.first());
    for (const QString& path : result.paths) {
        paths << path;
        openFilterState_ = filters.first().startsWith(LoadResourceString(IDS_APPLICATION_AND_QUERY_FILTER))
                               ? -1
                               : FirstTemplateWithFilterExtension();
    }
    return true;
}

void CAdminApplication::AppendTemplateFilter(QStringList& filters, FileDialogRequest& request,
                                             DocTemplate* docTemplate, QString* defaultExtension) {
    QString extension, name;
    if (!docTemplate->GetDocString(&extension, DocTemplate::DocString::FilterExt) ||
        !docTemplate->GetDocString(&name, DocTemplate::DocString::FilterName))
        return;
    if (defaultExtension) {
        *defaultExtension = extension.mid(extension.startsWith(QLatin1Char('.')) ? 1 : 0);
        request.defaultSuffix = *defaultExtension;
        request.selectedFilter = int(filters.size());
    }
    filters << MakeFileFilter(name, QLatin1Char('*') + extension);
}

int CAdminApplication::FirstTemplateWithFilterExtension() const {
    for (int index = 0; index < DocTemplates().size(); ++index) {
        QString extension;
        if (DocTemplates()[index]->GetDocString(&extension, DocTemplate::DocString::FilterExt)) return index;
    }
    return -1;
}

bool CAdminApplication::AskConvertOldDocument() {
    if (convertAnswer_ != -1) return convertAnswer_ == 1;
    CConvertDlg dialog(openCount_);
    const int answer = dialog.Ask(MainFrame()) ? 1 : 0;
    if (dialog.ApplyToAll()) convertAnswer_ = answer;
    return answer == 1;
}

// The extension of the file name, dot included; empty when the name has none.
QString CAdminApplication::ExtensionOf(const QString& path) const {
    QString name = QFileInfo(path).fileName();
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

bool CAdminApplication::IsApplicationFileType(const QString& path) const {
    QString extension = ExtensionOf(path), templateExtension;
    DocTemplate* first = DocTemplates().value(0);
    return !extension.isEmpty() && first &&
           first->GetDocString(&templateExtension, DocTemplate::DocString::FilterExt) &&
           extension == templateExtension;
}

bool CAdminApplication::IsTextFileType(const QString& path) const {
    QString extension = ExtensionOf(path);
    if (extension.isEmpty()) return false;
    if (extension.compare(QLatin1Char('.') + LoadResourceString(IDS_PROJECT_EXTENSION),
                          Qt::CaseInsensitive) == 0)
        return true;
    for (int index = 1; index < DocTemplates().size(); ++index) {
        QString templateExtension;
        if (DocTemplates()[index]->GetDocString(&templateExtension, DocTemplate::DocString::FilterExt) &&
            extension == templateExtension)
            return true;
    }
    return false;
}

void CAdminApplication::AddActionTemplate(DocTemplate* docTemplate) {
    if (!docTemplate) return;
    docTemplate->LoadTemplate();
    actionTemplates_.append(docTemplate);
}

DocTemplate* CAdminApplication::GetActionTemplate(int index) const {
    return unsigned(index) < unsigned(actionTemplates_.size()) ? actionTemplates_[index] : nullptr;
}

void CAdminApplication::OnAppAbout() {
    COwnedDialog<CAboutDlg> dialog(MainFrame());
    dialog.Exec();
}

QString CAdminApplication::GetFileVersion() {
    return QCoreApplication::applicationVersion();
}
