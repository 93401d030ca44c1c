#pragma once

#include "platform/MdiFrameWindow.h"
#include "shell/services/MainWindowServices.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

class CPropertyDlg;
class CPropertyDlgPage;
class CToolBarManager;
class CVessaDocument;
class CWinQueryDocument;
class IActionsWindow;
class IProjectView;
class CWorkspaceWnd;
struct FindScope;
class FloatingBar;
class IActionItem;
class ISourceControl;
class IWordWrapNotify;
class IWorkspaceTree;
class QToolBar;
class QDockWidget;

// The program's single top-level window: the MDI area with its menus, the status bar, the three toolbars,
// the Workspace bar and the floating Properties bar. It keeps the window layout per user, closes the
// source-control connection when the program ends, and asks about files changed by other programs when
// the program becomes active again.
class CMainFrame : public MdiFrameWindow, public IMainWindowServices {
  public:
    CMainFrame();
    ~CMainFrame() override;

    // The main frame while one exists.
    static CMainFrame* Instance();
    // The registry key under which the window layout of each user is kept.
    static QString WorkspaceKey();
    // The size the program's windows are laid out for: the main window's first size on a 1280x1024 screen.
    static constexpr QSize kDesignedSize{960, 768};
    // Where the window first opens without a saved layout, given the screen's available area and the
    // least size its bars need: three quarters of the area, centred, when that holds the designed size and
    // the bars; the whole area otherwise, as a small screen leaves no room to spare.
    static QRect FirstPlacement(const QRect& available, const QSize& least);
    // Draws the icons the window shows when it first appears (its toolbars' buttons and the Workspace
    // bar's tabs) on a second thread; see DrawIconsAhead for what may not run until it is waited for.
    [[nodiscard]] static std::future<void> DrawFirstIconsAhead();
    // The drawing of the first icons, waited for before the toolbars, the first to show an icon; set before
    // LoadFrame. Until then nothing that LoadFrame builds uses an icon.
    void SetFirstIconsDrawing(std::future<void> drawing) { firstIconsDrawing_ = std::move(drawing); }

    // The source-control client; set before LoadFrame, which connects it. Not owned.
    void SetSourceControl(ISourceControl* sourceControl) { sourceControl_ = sourceControl; }
    ISourceControl* SourceControl() const { return sourceControl_; }
    // The source-control commands, offered after the frame's own handlers.
    void SetSourceControlCommands(CommandTarget* commands) { sourceControlCommands_ = commands; }

    // Loads menu, accelerators, icon and title, creates the bars and restores the user's layout; false
    // when the menu or a bar cannot be made.
    bool LoadFrame(ResourceId id) override;
    // Adjusts the menu about to be shown, then shows it.
    void OnUpdateFrameMenu() override;
    // The DataSource menu offers no DAL data source; without a source-control provider the Project menu
    // has no Source Control submenu.
    void AdjustMainMenu(std::vector<MenuItem>& menu);

    void SaveWindowLayout() const;
    // Asks about every document whose file changed on disk (and, with offerModified, every modified one)
    // whose path is in the list (every path when none is given), reloading those the user wants.
    void CheckForOutsideChanges(bool offerModified, const QStringList* paths = nullptr) override;
    // While 0 the check does nothing (a rewrite of many files in progress).
    void SetOutsideChangeCheck(int32_t on) override { outsideChangeCheck_ = on; }
    int32_t OutsideChangeCheck() const override { return outsideChangeCheck_; }

    bool IsWordWrapOn() const override { return wordWrap_ == 1; }
    // The Project pane and its hooks (MainFrameProjects.cpp); the hooks do nothing while the pane is no tab.
    // The pane, tab or not; null when there is none.
    IProjectView* GetProjectView() const;
    // Opens a project file and shows it in the Project tab.
    void OpenProject(const QString& path);
    // An application-file window now shows the path (null: none any more).
    void NotifyProjectWindowOpened(const QString& path, IActionsWindow* window, CWinQueryDocument* document);
    // A text view now shows the path (null: no view shows it any more); the project tree marks its item.
    void NotifyProjectTextViewOpened(const QString& path, QWidget* view) override;
    // A file saved for the first time: the user may add it to the project, which is then written.
    void AddFileToProject(const QString& path, IActionsWindow* window, QWidget* textView);
    void AttachOpenDocumentsToProject();
    // What attaches the open windows to the project once it has opened, while the frame is there.
    std::function<void()> AttachOnceOpen();
    // Asks once, then adds every open file to the project, saving those never saved.
    void AddOpenDocumentsToProject();
    // No open project, or one without searchable files.
    bool HasNoProjectFiles() const;

    // Services and commands of the frame (MainFrameServices.cpp).
    enum class ToolBarKind { Standard = 1, Attributes = 2, Actions = 3 };
    using MdiFrameWindow::FindToolBar;
    QToolBar* FindToolBar(ToolBarKind kind) const;
    void ToggleToolBar(ToolBarKind kind);
    bool IsToolBarVisible(ToolBarKind kind) const;
    bool IsPropertiesBarVisible() const override;
    // The first showing floats the bar at (100, 100); later ones keep where the user left it.
    void ShowPropertiesBar(bool show) override;
    void SetBarVisible(QWidget* bar, bool show);
    void TogglePropertiesBar() override;
    // Properties bar: pages of the caller's selection under a caption. The Show forms toggle the bar and
    // set the pages when it is then visible; the Set forms change only a visible bar. The pages stay the
    // caller's, which must clear the bar before it destroys them.
    void ShowPropertiesPage(CPropertyDlgPage* page, const QString& caption) override;
    void SetPropertiesPage(CPropertyDlgPage* page, const QString& caption) override;
    void ShowPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) override;
    void SetPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) override;
    void ClearPropertiesPages() override;
    void RemoveAllPropertyPages() override;
    // The bar's sheet, made when the bar first shows or this first asks for it.
    CPropertyDlg* PropertiesDialog();
    // False when the listener is already registered.
    bool RegisterWordWrapNotify(IWordWrapNotify* listener) override;
    // False when the listener was not registered.
    bool UnregisterWordWrapNotify(IWordWrapNotify* listener) override;
    // The find and replace texts keep only the first line of what they are given.
    void SetFindText(const QString& text) override;
    const QString& FindText() const override { return findText_; }
    void SetReplaceFindText(const QString& text) override;
    const QString& ReplaceFindText() const override { return replaceText_; }
    // Runs the Find or Replace dialog over the scope; 0 when it does not run (nothing to search: an empty
    // scope without project files; no dialogs installed; or for Replace a document that may not be
    // modified).
    int OpenFindDialog(const FindScope& scope) override;
    int OpenReplaceDialog(const FindScope& scope) override;
    void SetCurrentTool(CommandId id) override { currentTool_ = int32_t(id); }
    // The Workspace bar, when it holds the focus, sees a command before the active window.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    int32_t CurrentTool() const override { return currentTool_; }
    // The Actions palette's prototype for the current tool; null while the tool is Select or without palette.
    IActionItem* GetCurrentToolEntry() const;
    QDockWidget* WorkspaceBar() const { return workspaceBar_; }
    // The trees of the Workspace bar.
    CWorkspaceWnd* Workspace() const;
    void ShowWorkspaceTab(WorkspaceTreeKind kind) override;
    FloatingBar* PropertiesBar() const { return propertiesBar_; }

  protected:
    // Asks to save the modified documents first, and writes the project's last change; only when the user
    // goes on and the files are written are the layout and Word Wrap saved and source control closed.
    bool CanClose() override;
    // Files dropped from the desktop open as if chosen in File Open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QPoint PropertiesBarFirstPlace() const;
    IProjectView* ProjectTab() const;
    void RegisterProjectCommands();
    void OnNewProject();
    void OnOpenProject();
    void ShowProjectTab();
    template <typename Command>
    bool RunProjectCommand(Command command);
    void CheckProjectForOutsideChanges();
    // Asks whether to reload the open project's changed file; the question may close the project.
    void OfferProjectReload();
    // A change of the project file that a digest off the UI thread has shown is offered as the check would.
    void OfferDigestedProjectChange();
    // Asks whether to reload the document's changed file; the question may close the document.
    void OfferReload(const QPointer<CVessaDocument>& document);
    // A change that a digest off the UI thread has shown is offered as the check would have.
    void OfferDigestedChange(const QPointer<CVessaDocument>& document);
    void OfferChangesDigestedWhileAsking();
    // Whether the offer waits for the questions, dialogs and menus open now, under which a reload would
    // close windows; a waiting offer is made once, when the last of them has closed.
    bool WaitsForNestedLoops(bool& waiting, std::function<void()> offer);
    bool OfferDropToProject(const QStringList& paths, const QPoint& screenPoint);
    void RegisterServiceCommands();
    void RegisterOptionCommands();
    // Converts the chosen previous-version text files to the current meta-tag syntax.
    void OnConvertTextFile();
    // Runs the Preferences dialog; on OK saves its pages and applies the options to every open document.
    void OnPreferences();
    void RegisterEditCommands();
    void RegisterProjectFindCommands();
    void RegisterViewCommands();
    void RegisterDataSourceCommands();
    // The Data Sources pane when it takes the command: while it is shown, and for New while the Workspace bar
    // is, whichever tab it shows; null otherwise.
    IWorkspaceTree* DataSourceTreeFor(CommandId id) const;
    void ToggleWordWrap();
    void ToggleWorkspaceBar();
    void OnSqlQuery();
    void CascadeWindows();

    bool CreateToolBars();
    void CreateBars();
    void RestoreWindowLayout();
    void OnApplicationActivated();

    std::unique_ptr<CToolBarManager> toolBarManager_;
    QDockWidget* workspaceBar_ = nullptr;
    FloatingBar* propertiesBar_ = nullptr;
    CPropertyDlg* propertiesDlg_ = nullptr;
    ISourceControl* sourceControl_ = nullptr;
    std::future<void> firstIconsDrawing_;
    CommandTarget* sourceControlCommands_ = nullptr;
    int32_t currentTool_;
    int32_t wordWrap_ = 0;
    int32_t outsideChangeCheck_ = 1;
    bool checkingOutsideChanges_ = false;
    bool activationCheckWaiting_ = false;
    bool digestedChangesWaiting_ = false;
    bool digestedProjectChangeWaiting_ = false;
    // Leaving has started the project's last write: it is not started again when leaving goes on.
    bool projectWrittenForClose_ = false;
    // The documents whose digest told a change while the check asked about another.
    QList<QPointer<CVessaDocument>> digestedWhileAsking_;
    QList<IWordWrapNotify*> wordWrapListeners_;
    QString findText_;
    QString replaceText_;
};
