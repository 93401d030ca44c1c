#include "shell/WorkspaceWnd.h"

#include "platform/Bars.h"
#include "platform/DialogControls.h"
#include "platform/PopupMenu.h"
#include "platform/Resources.h"
#include "shell/resources/FrameCommandIds.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

using namespace FrameCommandIds;

namespace {

constexpr int kProjectTreeId = 0xE800;
constexpr int kDataSourceTreeId = 0xE801;
constexpr int kSnippetTreeId = 0xE802;
// Where the keyboard's menu opens: below the selected item's text, or inside the bar's corner.
constexpr int kBelowItem = 20;
constexpr int kInsideCorner = 5;

}  // namespace

CWorkspaceWnd::CWorkspaceWnd(QWidget* parent) : QWidget(parent), tabs_(new TabWindow(this)) {
    SetControlId(tabs_, kTabWindowId);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    // The trees wait until the main window shows, unless something asks for one before: filling them reads
    // the data sources and writes the snippet templates on a first start, and making them takes time.
    QTimer::singleShot(0, this, [this] { MakeStandingTrees(); });

    OnCommand(ID_BAR_ALLOW_DOCKING, [this] { ToggleDocking(); });
    OnUpdate(ID_BAR_ALLOW_DOCKING, [this](CommandUI& ui) {
        ui.Enable(Dock() != nullptr);
        ui.SetCheck(Dock() && Dock()->allowedAreas() != Qt::NoDockWidgetArea ? 1 : 0);
    });
    OnCommand(ID_BAR_HIDE, [this] {
        if (QDockWidget* dock = Dock()) dock->hide();
    });
    OnUpdate(ID_BAR_HIDE, [this](CommandUI& ui) { ui.Enable(Dock() != nullptr); });
}

// The trees go before the tab window that holds their windows.
CWorkspaceWnd::~CWorkspaceWnd() {
    // A tab that leaves makes the next one current: a waiting snippet page is not filled on the way out.
    snippetPage_ = nullptr;
    for (auto& tree : trees_) tree.reset();
}

void CWorkspaceWnd::MakeStandingTrees() {
    if (standingTreesMade_) return;
    standingTreesMade_ = true;
    CreateTree(WorkspaceTreeKind::DataSources, kDataSourceTreeId);
    AddTreeTab(WorkspaceTreeKind::DataSources, IDS_DATA_SOURCES_TAB, IDI_DATA_SOURCES_TAB);
    // The snippet tree reads its folders and templates (and writes the templates on a first start): its
    // tab waits with an empty page until it is first shown or the tree is asked for.
    if (GetWorkspaceTreeFactory(WorkspaceTreeKind::Snippets)) {
        snippetPage_ = new QWidget;
        (new QVBoxLayout(snippetPage_))->setContentsMargins(0, 0, 0, 0);
        tabs_->AddTab(snippetPage_, LoadResourceString(IDS_SNIPPETS_TAB), IDI_SNIPPETS_TAB);
    }
    if (tabs_->count() > 0) tabs_->ActivateTab(0);
    EnableTab(WorkspaceTreeKind::DataSources, true);
    EnableTab(WorkspaceTreeKind::Snippets, true);
}

IWorkspaceTree* CWorkspaceWnd::Tree(WorkspaceTreeKind kind) {
    MakeStandingTrees();
    if (kind == WorkspaceTreeKind::Snippets) FillSnippetPage();
    return trees_[Slot(kind)].get();
}

void CWorkspaceWnd::FillSnippetPage() {
    if (snippetPage_ == nullptr || MadeTree(WorkspaceTreeKind::Snippets)) return;
    CreateTree(WorkspaceTreeKind::Snippets, kSnippetTreeId);
    if (IWorkspaceTree* snippets = MadeTree(WorkspaceTreeKind::Snippets)) {
        snippetPage_->layout()->addWidget(snippets->Widget());
        snippets->Widget()->show();
        return;
    }
    // A factory that makes no tree leaves no tab.
    tabs_->removeTab(tabs_->indexOf(snippetPage_));
    delete snippetPage_;
    snippetPage_ = nullptr;
}

QWidget* CWorkspaceWnd::Page(WorkspaceTreeKind kind) const {
    if (kind == WorkspaceTreeKind::Snippets) return snippetPage_;
    IWorkspaceTree* tree = MadeTree(kind);
    return tree ? tree->Widget() : nullptr;
}

IWorkspaceTree* CWorkspaceWnd::TreeOnPage(const QWidget* page) const {
    for (WorkspaceTreeKind kind :
         {WorkspaceTreeKind::Project, WorkspaceTreeKind::DataSources, WorkspaceTreeKind::Snippets}) {
        if (page != nullptr && Page(kind) == page) return MadeTree(kind);
    }
    return nullptr;
}

void CWorkspaceWnd::CreateTree(WorkspaceTreeKind kind, int controlId) {
    const WorkspaceTreeFactory& factory = GetWorkspaceTreeFactory(kind);
    if (!factory) return;
    std::unique_ptr<IWorkspaceTree> tree = factory(tabs_);
    if (!tree || !tree->Widget()) return;
    SetControlId(tree->Widget(), controlId);
    // Not a tab yet: kept out of sight inside the tab window.
    tree->Widget()->hide();
    trees_[Slot(kind)] = std::move(tree);
}

void CWorkspaceWnd::AddTreeTab(WorkspaceTreeKind kind, ResourceId labelId, ResourceId iconId) {
    if (IWorkspaceTree* tree = MadeTree(kind))
        tabs_->AddTab(tree->Widget(), LoadResourceString(labelId), iconId);
}

void CWorkspaceWnd::EnsureProjectView() {
    if (MadeTree(WorkspaceTreeKind::Project)) return;
    CreateTree(WorkspaceTreeKind::Project, kProjectTreeId);
    if (IWorkspaceTree* project = MadeTree(WorkspaceTreeKind::Project))
        project->SetNextProjectNumber(nextProjectNumber_);
}

void CWorkspaceWnd::ShowProjectTab() {
    IWorkspaceTree* project = Tree(WorkspaceTreeKind::Project);
    if (!project) return;
    if (!HasTab(WorkspaceTreeKind::Project)) {
        tabs_->insertTab(0, project->Widget(), Resources::Instance().Icon(IDI_PROJECT_TAB),
                         LoadResourceString(IDS_PROJECT_TAB));
    }
    tabs_->ActivateTab(0);
}

bool CWorkspaceWnd::RemoveProjectTab() {
    const int index = TabIndex(WorkspaceTreeKind::Project);
    if (index < 0) return false;
    auto& project = trees_[Slot(WorkspaceTreeKind::Project)];
    nextProjectNumber_ = project->NextProjectNumber();
    tabs_->removeTab(index);
    project.reset();
    return true;
}

int CWorkspaceWnd::TabIndex(WorkspaceTreeKind kind) const {
    QWidget* page = Page(kind);
    return page ? tabs_->indexOf(page) : -1;
}

void CWorkspaceWnd::EnableTab(WorkspaceTreeKind kind, bool enable) {
    if (const int index = TabIndex(kind); index >= 0) tabs_->EnableTab(index, enable);
}

bool CWorkspaceWnd::HasTab(WorkspaceTreeKind kind) const {
    return TabIndex(kind) >= 0;
}

bool CWorkspaceWnd::ActivateTab(WorkspaceTreeKind kind) {
    const int index = TabIndex(kind);
    if (index < 0) return false;
    tabs_->ActivateTab(index);
    return true;
}

IWorkspaceTree* CWorkspaceWnd::ActiveTree() const {
    return TreeOnPage(tabs_->currentWidget());
}

bool CWorkspaceWnd::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    if (IWorkspaceTree* tree = ActiveTree(); tree && tree->OnCmdMsg(id, pass, ui)) return true;
    return CommandTarget::OnCmdMsg(id, pass, ui);
}

bool CWorkspaceWnd::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM, LRESULT& answer) {
    if (message != WM_TAB_SWITCHED) return false;
    QWidget* shown = tabs_->widget(int(wParam));
    if (shown != nullptr && shown == snippetPage_) FillSnippetPage();
    if (IWorkspaceTree* tree = TreeOnPage(shown)) tree->ShowSelectionProperties();
    answer = 0;
    return true;
}

void CWorkspaceWnd::contextMenuEvent(QContextMenuEvent* event) {
    ShowContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    event->accept();
}

QPoint CWorkspaceWnd::KeyboardMenuPoint(IWorkspaceTree* tree) const {
    if (tree) {
        const QRect item = tree->LastSelectedItemRect();
        if (!item.isEmpty()) return tree->Widget()->mapToGlobal(item.center() + QPoint(0, kBelowItem));
    }
    return mapToGlobal(QPoint(kInsideCorner, kInsideCorner));
}

void CWorkspaceWnd::ShowContextMenu(const QPoint& screenPoint, bool fromKeyboard) {
    IWorkspaceTree* tree = ActiveTree();
    const QPoint point = fromKeyboard ? KeyboardMenuPoint(tree) : screenPoint;
    // A click beside the snippets leaves none selected for the menu's commands. The keyboard's point lies
    // below the selection, so it never clears it.
    IWorkspaceTree* snippets = Tree(WorkspaceTreeKind::Snippets);
    if (!fromKeyboard && tree && tree == snippets && !tree->IsItemAt(tree->Widget()->mapFromGlobal(point)))
        tree->ClearSelection();

    ShowPopupMenu(
        this, point,
        [this, tree](QMenu& menu) {
            AddOwnCommand(menu, ID_BAR_ALLOW_DOCKING, UpdateCommand(this, ID_BAR_ALLOW_DOCKING).Check() == 1);
            AddOwnCommand(menu, ID_BAR_HIDE, false);
            if (tree) tree->BuildContextMenu(menu);
        },
        [this](CommandId id) { RunMenuCommand(id); });
}

void CWorkspaceWnd::AddOwnCommand(QMenu& menu, CommandId id, bool checked) {
    QAction* action = menu.addAction(QLatin1Char('&') + LoadResourceString(id));
    action->setData(id);
    action->setCheckable(checked);
    action->setChecked(checked);
    action->setEnabled(UpdateCommand(this, id).Enabled());
}

// The active tree's commands and the bar's own; the main window's for those neither takes.
void CWorkspaceWnd::RunMenuCommand(CommandId id) {
    if (RunCommand(this, id)) return;
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* frame = dynamic_cast<CommandTarget*>(up)) {
            RunCommand(frame, id);
            return;
        }
    }
}

QDockWidget* CWorkspaceWnd::Dock() const {
    return qobject_cast<QDockWidget*>(parentWidget());
}

// A bar that may not dock floats.
void CWorkspaceWnd::ToggleDocking() {
    QDockWidget* dock = Dock();
    if (!dock) return;
    if (dock->allowedAreas() == Qt::NoDockWidgetArea) {
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        return;
    }
    dock->setAllowedAreas(Qt::NoDockWidgetArea);
    dock->setFloating(true);
}
