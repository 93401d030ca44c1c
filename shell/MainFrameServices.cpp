// The main frame's commands and the services it offers the other windows: edit commands on the focused
// control, the bars and toolbars, Word Wrap, the find and replace texts and the Actions palette's tool.

#include "platform/Bars.h"
#include "platform/FocusedControl.h"
#include "platform/MdiChildFrame.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/MainFrame.h"
#include "shell/PropertiesBar.h"
#include "shell/VessaDocument.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/ProjectServices.h"
#include "shell/services/WordWrapNotify.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolBar>

using namespace AppIds;

namespace {

// Commands without a menu item of their own.
constexpr CommandId ID_EDIT_RENAME = 32810;
// Where the Properties bar floats the first time it is shown.
constexpr QPoint kPropertiesBarFirstPlace{100, 100};

QWidget* Focused() {
    return QApplication::focusWidget();
}

bool HasSelection(QWidget* control) {
    int start = 0, end = 0;
    FocusedControl::Selection(control, &start, &end);
    return start < end;
}

bool IsWritableEdit(QWidget* control) {
    return FocusedControl::IsEdit(control) && !FocusedControl::IsReadOnly(control);
}

bool ClipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool CanDelete(QWidget* control) {
    using namespace FocusedControl;
    if (IsWritableEdit(control) && HasText(control)) return true;
    return ListSelectionCount(control) > 0 || (ListItemCount(control) > 0 && ListCurrentIndex(control) >= 0);
}

bool CanSelectAll(QWidget* control) {
    using namespace FocusedControl;
    if (IsEdit(control)) return HasText(control);
    return ListSelectionCount(control) >= 0 && ListItemCount(control) > 0;
}

// The first line of a text: up to the first CR or LF.
QString FirstLine(const QString& text) {
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

ResourceId ToolBarTitle(CMainFrame::ToolBarKind kind) {
    switch (kind) {
        case CMainFrame::ToolBarKind::Standard:
            return IDS_TOOLBAR_TITLE;
        case CMainFrame::ToolBarKind::Attributes:
            return IDS_ATTRIBUTES_TITLE;
        case CMainFrame::ToolBarKind::Actions:
            return IDS_ACTIONS_TITLE;
    }
    return 0;
}

}  // namespace

void CMainFrame::RegisterServiceCommands() {
    RegisterEditCommands();
    RegisterProjectFindCommands();
    RegisterViewCommands();
    RegisterDataSourceCommands();
}

void CMainFrame::RegisterEditCommands() {
    using namespace FocusedControl;
    const struct {
        CommandId id;
        void (*run)(QWidget*);
        bool (*enabled)(QWidget*);
    } editCommands[] = {
        {ID_EDIT_UNDO, Undo, CanUndo},
        {ID_EDIT_CUT, Cut, [](QWidget* control) { return IsWritableEdit(control) && HasSelection(control); }},
        {ID_EDIT_COPY, Copy, [](QWidget* control) { return IsEdit(control) && HasSelection(control); }},
        {ID_EDIT_PASTE, Paste,
         [](QWidget* control) { return IsWritableEdit(control) && ClipboardHasText(); }},
        {ID_EDIT_CLEAR,
         [](QWidget* control) {
             if (IsEdit(control))
                 PressDeleteKey(control);
             else
                 SendWindowMessage(control, WM_DELETE_SELECTION);
         },
         CanDelete},
        {ID_EDIT_SELECT_ALL, SelectAll, CanSelectAll},
        {ID_EDIT_RENAME, [](QWidget* control) { PostWindowMessage(control, WM_BEGIN_RENAME); },
         [](QWidget* control) { return ListSelectionCount(control) == 1 && ListItemCount(control) > 0; }},
    };
    for (const auto& command : editCommands) {
        OnCommand(command.id, [run = command.run] {
            if (QWidget* control = Focused()) run(control);
        });
        OnUpdate(command.id, [enabled = command.enabled](CommandUI& ui) {
            QWidget* control = Focused();
            ui.Enable(control && enabled(control));
        });
    }
}

// Without a window that finds in its own text, Find and Replace search all files of the open project.
void CMainFrame::RegisterProjectFindCommands() {
    OnCommand(ID_EDIT_FIND, [this] { OpenFindDialog(FindScope{}); });
    OnCommand(ID_EDIT_REPLACE, [this] { OpenReplaceDialog(FindScope{}); });
    for (CommandId id : {ID_EDIT_FIND, ID_EDIT_REPLACE})
        OnUpdate(id,
                 [this](CommandUI& ui) { ui.Enable(GetFindDialogs() != nullptr && !HasNoProjectFiles()); });
}

void CMainFrame::RegisterViewCommands() {
    OnCommand(ID_VIEW_PROPERTIES, [this] {
        if (SendWindowMessage(Focused(), WM_QUERY_OWN_PROPERTIES) != 1) TogglePropertiesBar();
    });
    OnUpdate(ID_VIEW_PROPERTIES, [this](CommandUI& ui) {
        ui.SetCheck(IsPropertiesBarVisible() ? 1 : 0);
        ui.Enable(ActiveChild() != nullptr || IsPropertiesBarVisible());
    });
    // New Snippet and New Snippet Folder go to the snippet tree also when it does not have the focus.
    for (CommandId id : {ID_SNIPPET_NEW, ID_SNIPPET_NEW_FOLDER}) {
        OnCommand(id, [this, id] {
            if (CWorkspaceWnd* workspace = Workspace())
                RunCommand(workspace->Tree(WorkspaceTreeKind::Snippets), id);
        });
        OnUpdate(id, [this](CommandUI& ui) {
            ui.Enable(Workspace() != nullptr && Workspace()->HasTab(WorkspaceTreeKind::Snippets));
        });
    }
    OnCommand(ID_VIEW_WORKSPACE, [this] { ToggleWorkspaceBar(); });
    OnUpdate(ID_VIEW_WORKSPACE,
             [this](CommandUI& ui) { ui.SetCheck(workspaceBar_ && workspaceBar_->isVisible() ? 1 : 0); });
    const struct {
        CommandId id;
        ToolBarKind kind;
    } toolBarCommands[] = {{ID_VIEW_TOOLBAR, ToolBarKind::Standard},
                           {ID_VIEW_ACTIONS_BAR, ToolBarKind::Actions},
                           {ID_VIEW_ATTRIBUTES_BAR, ToolBarKind::Attributes}};
    for (const auto& command : toolBarCommands) {
        OnCommand(command.id, [this, kind = command.kind] { ToggleToolBar(kind); });
        OnUpdate(command.id,
                 [this, kind = command.kind](CommandUI& ui) { ui.SetCheck(IsToolBarVisible(kind) ? 1 : 0); });
    }
    OnCommand(ID_VIEW_WORD_WRAP, [this] { ToggleWordWrap(); });
    OnUpdate(ID_VIEW_WORD_WRAP, [this](CommandUI& ui) { ui.SetCheck(IsWordWrapOn() ? 1 : 0); });
    OnCommand(ID_SQL_QUERY, [this] { OnSqlQuery(); });
    OnUpdate(ID_SQL_QUERY, [](CommandUI& ui) {
        IApplicationServices* application = GetApplicationServices();
        ui.Enable(application && application->CanOpenSqlQueryWindow());
        ui.SetCheck(application && application->IsSqlQueryWindowActive() ? 1 : 0);
    });
    OnCommand(FrameworkIds::ID_WINDOW_CASCADE, [this] { CascadeWindows(); });
    OnCommandRange(ID_TOOL_SELECT, ID_TOOL_LAST, [this](CommandId id) { SetCurrentTool(id); });
    OnUpdateRange(ID_TOOL_SELECT, ID_TOOL_LAST,
                  [this](CommandUI& ui) { ui.SetCheck(CommandId(currentTool_) == ui.Id() ? 1 : 0); });
}

namespace {
bool IsNewDataSourceCommand(CommandId id) {
    return id >= ID_DATASOURCE_NEW_DAL && id <= ID_DATASOURCE_NEW_ORACLE;
}
}  // namespace

// The DataSource menu works on the Data Sources pane wherever the focus is, while the pane is shown; the
// pane enables, checks and runs each command. New needs nothing the pane has selected: it works from any tab
// of the Workspace bar and brings the pane forward, where the new data source shows.
void CMainFrame::RegisterDataSourceCommands() {
    OnCommandRange(ID_DATASOURCE_NEW_DAL, ID_DATASOURCE_PRIMARY_KEY, [this](CommandId id) {
        IWorkspaceTree* tree = DataSourceTreeFor(id);
        if (tree == nullptr) return;
        if (IsNewDataSourceCommand(id)) Workspace()->ActivateTab(WorkspaceTreeKind::DataSources);
        tree->OnCmdMsg(id, CommandPass::Run, nullptr);
    });
    OnUpdateRange(ID_DATASOURCE_NEW_DAL, ID_DATASOURCE_PRIMARY_KEY, [this](CommandUI& ui) {
        IWorkspaceTree* tree = DataSourceTreeFor(ui.Id());
        if (tree == nullptr || !tree->OnCmdMsg(ui.Id(), CommandPass::Update, &ui)) ui.Enable(false);
    });
}

// Before the trees are made none is shown: asking for the tree then would make the trees early.
IWorkspaceTree* CMainFrame::DataSourceTreeFor(CommandId id) const {
    CWorkspaceWnd* workspace = Workspace();
    if (workspace == nullptr || !workspace->StandingTreesMade()) return nullptr;
    IWorkspaceTree* tree = workspace->Tree(WorkspaceTreeKind::DataSources);
    if (tree == nullptr) return nullptr;
    const bool reachable = IsNewDataSourceCommand(id) ? workspaceBar_ != nullptr && workspaceBar_->isVisible()
                                                      : tree->Widget()->isVisible();
    return reachable ? tree : nullptr;
}

bool CMainFrame::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    QWidget* focus = Focused();
    if (focus && workspaceBar_ && workspaceBar_->isVisible() && workspaceBar_->isAncestorOf(focus))
        if (auto* workspace = dynamic_cast<CommandTarget*>(workspaceBar_->widget());
            workspace && workspace->OnCmdMsg(id, pass, ui))
            return true;
    if (MdiFrameWindow::OnCmdMsg(id, pass, ui)) return true;
    return sourceControlCommands_ && sourceControlCommands_->OnCmdMsg(id, pass, ui);
}

// ---- Bars and toolbars ----

// The toolbars are the frame's own children; its other descendants (menus, bars, windows) are many, and
// every idle step's update of the toolbar commands asks.
QToolBar* CMainFrame::FindToolBar(ToolBarKind kind) const {
    const QString title = LoadResourceString(ToolBarTitle(kind));
    for (QToolBar* toolBar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (toolBar->windowTitle() == title) return toolBar;
    return nullptr;
}

void CMainFrame::ToggleToolBar(ToolBarKind kind) {
    if (QToolBar* toolBar = FindToolBar(kind)) toolBar->setVisible(!toolBar->isVisible());
}

bool CMainFrame::IsToolBarVisible(ToolBarKind kind) const {
    QToolBar* toolBar = FindToolBar(kind);
    return toolBar && toolBar->isVisible();
}

bool CMainFrame::IsPropertiesBarVisible() const {
    return propertiesBar_ && propertiesBar_->isVisible();
}

void CMainFrame::ShowPropertiesBar(bool show) {
    if (show && propertiesBar_ && !propertiesBar_->WasShown()) {
        propertiesBar_->ShowAt(PropertiesBarFirstPlace());
        return;
    }
    SetBarVisible(propertiesBar_, show);
}

// The bar's first place, moved down when the main window's menu bar lies there: a bar over the menu would
// hide the menus it needs.
QPoint CMainFrame::PropertiesBarFirstPlace() const {
    QPoint place = kPropertiesBarFirstPlace;
    const QMenuBar* menu = menuBar();
    if (menu != nullptr && menu->isVisible()) {
        const QRect menuArea(menu->mapToGlobal(QPoint(0, 0)), menu->size());
        if (menuArea.bottom() >= place.y() && menuArea.left() <= place.x() + propertiesBar_->width() &&
            menuArea.right() >= place.x())
            place.setY(menuArea.bottom() + 1);
    }
    return place;
}

void CMainFrame::SetBarVisible(QWidget* bar, bool show) {
    if (bar) bar->setVisible(show);
}

void CMainFrame::TogglePropertiesBar() {
    if (!propertiesBar_) return;
    const bool show = !IsPropertiesBarVisible();
    ShowPropertiesBar(show);
    if (!show) return;
    PropertiesDialog()->SetTitle(LoadResourceString(IDS_PROPERTIES_TITLE));
    PropertiesDialog()->SetPage(nullptr);
    // The bar shows what is selected now in the active window, never what it showed when it was hidden.
    View* view = ActiveChild() != nullptr ? ActiveChild()->GetActiveView() : nullptr;
    if (auto* actions = dynamic_cast<IActionsWindow*>(view))
        actions->RefreshPropertiesBar();
    else if (auto* editor = dynamic_cast<IActionWindow*>(view))
        editor->RefreshPropertiesBar();
}

void CMainFrame::ShowPropertiesPage(CPropertyDlgPage* page, const QString& caption) {
    if (!propertiesBar_) return;
    ShowPropertiesBar(!IsPropertiesBarVisible());
    SetPropertiesPage(page, caption);
}

void CMainFrame::SetPropertiesPage(CPropertyDlgPage* page, const QString& caption) {
    if (!IsPropertiesBarVisible()) return;
    PropertiesDialog()->SetTitle(caption);
    PropertiesDialog()->SetPage(page);
}

void CMainFrame::ShowPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) {
    if (!propertiesBar_) return;
    ShowPropertiesBar(!IsPropertiesBarVisible());
    SetPropertiesPages(pages, caption);
}

void CMainFrame::SetPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) {
    if (!IsPropertiesBarVisible()) return;
    PropertiesDialog()->SetTitle(caption);
    PropertiesDialog()->SetPages(pages);
}

void CMainFrame::ClearPropertiesPages() {
    if (propertiesDlg_) propertiesDlg_->ClearPages();
}

void CMainFrame::RemoveAllPropertyPages() {
    if (propertiesDlg_) propertiesDlg_->Sheet().RemoveAllPages();
}

void CMainFrame::ToggleWorkspaceBar() {
    if (!workspaceBar_) return;
    workspaceBar_->setVisible(!workspaceBar_->isVisible());
    if (workspaceBar_->isVisible() && workspaceBar_->isFloating()) workspaceBar_->activateWindow();
}

// ---- Word Wrap, find texts, windows ----

bool CMainFrame::RegisterWordWrapNotify(IWordWrapNotify* listener) {
    if (wordWrapListeners_.contains(listener)) return false;
    wordWrapListeners_.append(listener);
    return true;
}

bool CMainFrame::UnregisterWordWrapNotify(IWordWrapNotify* listener) {
    return wordWrapListeners_.removeOne(listener);
}

void CMainFrame::ToggleWordWrap() {
    wordWrap_ = wordWrap_ ? 0 : 1;
    const QList<IWordWrapNotify*> listeners = wordWrapListeners_;
    for (IWordWrapNotify* listener : listeners) listener->OnWordWrapChanged(IsWordWrapOn());
}

void CMainFrame::SetFindText(const QString& text) {
    findText_ = FirstLine(text);
}

void CMainFrame::SetReplaceFindText(const QString& text) {
    replaceText_ = FirstLine(text);
}

// Without project files there is nothing to search unless the caller names a scope.
int CMainFrame::OpenFindDialog(const FindScope& scope) {
    IFindDialogs* dialogs = GetFindDialogs();
    if (dialogs == nullptr || (scope.IsEmpty() && HasNoProjectFiles())) return 0;
    return dialogs->RunFind(scope);
}

int CMainFrame::OpenReplaceDialog(const FindScope& scope) {
    if (scope.document != nullptr && !scope.document->CanModify(false, true)) return 0;
    IFindDialogs* dialogs = GetFindDialogs();
    if (dialogs == nullptr || (scope.IsEmpty() && HasNoProjectFiles())) return 0;
    return dialogs->RunReplace(scope);
}

void CMainFrame::OnSqlQuery() {
    IApplicationServices* application = GetApplicationServices();
    if (!application) return;
    if (!application->HasSqlQueryDocument())
        application->OpenSqlQueryWindow();
    else if (!application->IsSqlQueryWindowActive())
        application->ActivateSqlQueryWindow();
}

void CMainFrame::CascadeWindows() {
    MDICascade();
    // One pixel more in each direction makes the children lay themselves out again.
    resize(width() + 1, height() + 1);
}
