#pragma once

#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/Resources.h"
#include "shell/SplashWindow.h"
#include "shell/VessaDocument.h"
#include "shell/services/ApplicationServices.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class CColumnInfo;
class CDSPref;
class CMainFrame;
class CTableInfo;
class TQuerySpecification;
class CVessaDocument;
class DocTemplate;
class IActionItem;
class IActionWindow;
class IActionsWindow;
class IProjectView;
struct FindScope;
class ISourceControl;
class ISnippetView;
class View;

// The program's one application object: start-up (exception handling, settings key, main frame, splash,
// document templates, preferences take-over), the idle steps that close the splash and open the file named
// on the command line, shutdown, File New and File Open, where an opened path goes, and the file-type
// tests.
class CAdminApplication : public Application, public IApplicationServices {
  public:
    // How long the splash stays at start-up, in milliseconds.
    static constexpr int kSplashMilliseconds = 3000;

    CAdminApplication();
    ~CAdminApplication() override;

    // The application object while one exists.
    static CAdminApplication* Instance();

    // The file path given on the command line, opened once on the first idle step after the splash.
    void SetCommandLine(const QString& commandLine) { commandLine_ = commandLine; }
    // The source-control client the main frame connects to; none (the default) runs without source
    // control. Not owned.
    void SetSourceControl(ISourceControl* sourceControl) { sourceControl_ = sourceControl; }
    // Waits until the font configuration, read on a second thread, is ready: InitInstance calls it once,
    // before the main frame measures its first text. None (the default) waits for nothing.
    void SetFontConfigurationWait(std::function<void()> wait) { fontConfigurationWait_ = std::move(wait); }
    // The drawing of the main window's first icons (CMainFrame::DrawFirstIconsAhead), started before
    // InitInstance; without one InitInstance starts it.
    void SetFirstIconsDrawing(std::future<void> drawing) { firstIconsDrawing_ = std::move(drawing); }

    bool InitInstance() override;
    bool OnIdle(int count) override;
    int ExitInstance() override;
    // Also asks the SQL Query window about its uncommitted work.
    bool SaveAllModified() override;
    // A project path (ending in ".vep") goes to the project; every other to the document templates.
    Document* OpenDocumentFile(const QString& path, OpenRead read = OpenRead::kWhole) override;
    bool IsUnknownKindOfFile(const QString& path) const;
    // Empty paths are ignored.
    void AddToRecentFileList(const QString& path) override;

    void OnFileNew();
    void OnFileNewText();
    void OnFileOpen();
    // Opens the files in order as one File Open of several files (sharing the convert answer).
    void OpenFiles(const QStringList& paths) override;
    void OnAppAbout();
    // Opens a project file.
    void OpenProject(const QString& path) override;

    // Runs the file dialog (several existing files for Open) with the filters of the program's files; true
    // when the user chose files (appended to paths).
    bool PromptForFiles(QStringList& paths, ResourceId titleId, bool open);
    // Appends a template's filter; with a default extension it also becomes the selected filter and the
    // extension typed names get.
    static void AppendTemplateFilter(QStringList& filters, FileDialogRequest& request,
                                     DocTemplate* docTemplate, QString* defaultExtension);
    // Whether a query document of the previous version is converted; a multi-file Open shares the answer
    // when the user ticks "Apply to all".
    bool AskConvertOldDocument() override;
    // Nothing decided yet for the files opened together, how many there are.
    void ResetConvertAnswer(int openCount);

    bool IsApplicationFileType(const QString& path) const;
    bool IsTextFileType(const QString& path) const override;

    // The action-window templates of the application's own array (not registered: File Open, File New
    // and saving all documents never see them).
    void AddActionTemplate(DocTemplate* docTemplate);
    int GetActionTemplateCount() const { return int(actionTemplates_.size()); }
    DocTemplate* GetActionTemplate(int index) const;
    DocTemplate* HtmlWindowTemplate() const override { return htmlTemplate_.get(); }
    DocTemplate* SqlQueryTemplate() const { return sqlQueryTemplate_.get(); }

    CMainFrame* GetMainFrame() const;

    // Services for the other subsystems (ApplicationServices.cpp).
    void SetCurrentDocument(CVessaDocument* document) override;
    CVessaDocument* GetCurrentDocument() const override;
    // Opens the path through the first text template; null with fewer than two templates registered.
    Document* OpenTextDocument(const QString& path);
    // Opens a snippet's file in the text editor: the active view of the main frame's active window
    // afterwards; null with fewer than two templates registered.
    View* OpenTextFile(const QString& path) override;
    // The Snippets pane; null while there is none.
    ISnippetView* GetSnippetView() const override;
    // A file's first save: the open project may take it (the main frame asks).
    void AddFileToProject(const QString& path, QWidget* textView) override;
    void AddFileToProject(const QString& path, IActionsWindow* window) override;
    // The Project pane; null while there is none.
    IProjectView* GetProjectView() const override;
    void OpenSqlQueryWindow() override;
    // False while the program provides no SQL Query window.
    bool CanOpenSqlQueryWindow() const override;
    bool HasSqlQueryDocument() const override;
    void ActivateSqlQueryWindow() override;
    bool IsSqlQueryWindowActive() const override;
    // Hands a database action to the open SQL Query window, which shows its SQL; nothing without one.
    void SendActionToSqlQuery(IActionItem* item) override;
    int OpenFindDialog(const FindScope& scope) override;
    int OpenReplaceDialog(const FindScope& scope) override;
    // The data-source browser; each answers false or null while there is none.
    bool IsDataSourceOpen(const CDSPref& descriptor) const override;
    void OpenDataSource(const CDSPref& descriptor, std::function<void(bool open)> opened) override;
    void OpenDataSourceOfSpec(TQuerySpecification* specification,
                              std::function<void(bool open)> opened) override;
    void SelectDataSource(const CDSPref& descriptor) override;
    void SelectDataSourceOfSpec(TQuerySpecification* specification) override;
    // The current data source's table named "owner.table" or "table", ignoring case.
    const CTableInfo* FindTableInfo(const QString& name) const;
    const CColumnInfo* FindColumnInfo(const QString& table, const QString& column) const;
    // Shows the data source's name in the status bar's second pane; an empty name clears it.
    void ShowDataSourceInStatusBar(const QString& name) override;
    // A new editor window from the action-window template with the id, bound to the item and the data (the
    // item list), loaded and given the commands of the action's type; null when no template serves the id.
    IActionWindow* OpenActionWindow(ResourceId templateId, IActionItem* item, intptr_t data) override;
    QList<DocTemplate*> ActionWindowTemplates(bool withHtmlWindow) const override;
    void SetBarVisible(QWidget* bar, bool show);
    CSplashDialog& Splash() { return splash_; }
    bool IsCommandLinePending() const { return commandLinePending_; }

    // The program's version as it stands; empty when the program has none.
    static QString GetFileVersion();

    // Help pages and links (HelpCommands.cpp), in the "help" and "links" folders of the program's folder:
    // the executable's, or the one a test gives.
    void SetProgramFolder(const QString& folder) { programFolder_ = folder; }
    QString ProgramFolder() const;
    // Opens the page the topic string names, after the Help Information note when it is wanted.
    void ShowHelpTopic(ResourceId topicId);
    // Lists the link files in the links submenu (the last popup of the menu's last popup), commands 5000
    // to 5025.
    void BuildLinksMenu(std::vector<MenuItem>& menu) override;
    void OnOpenLink(CommandId id);

  private:
    class InputWatcher;
    struct LinkEntry {
        CommandId id;
        QString path;
        QString label;
    };

    void RegisterHelpCommands();
    QString ProgramSubfolder(ResourceId nameId) const;
    const LinkEntry* FindLink(CommandId id) const;

    void RegisterTemplates();
    int FirstTemplateWithFilterExtension() const;
    QString ExtensionOf(const QString& path) const;

    QString commandLine_;
    QPointer<CVessaDocument> currentDocument_;
    ISourceControl* sourceControl_ = nullptr;
    std::function<void()> fontConfigurationWait_;
    std::future<void> firstIconsDrawing_;
    std::future<void> mainWindowStorePages_;
    bool commandLinePending_ = true;
    QList<DocTemplate*> actionTemplates_;
    std::unique_ptr<DocTemplate> sqlQueryTemplate_;
    std::unique_ptr<DocTemplate> htmlTemplate_;
    CSplashDialog splash_;
    std::unique_ptr<InputWatcher> inputWatcher_;
    int32_t openFilterState_ = -1;
    int32_t convertAnswer_ = -1;
    int32_t openCount_ = 0;
    QString programFolder_;
    QList<LinkEntry> links_;
};
