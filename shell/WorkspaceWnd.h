#pragma once

#include "platform/CommandTarget.h"
#include "platform/Resources.h"
#include "platform/WindowMessages.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QMenu;
class QDockWidget;
class TabWindow;

// The Workspace bar's content: the workspace trees on the tabs of a tab window. The data-source and
// snippet trees become tabs in a step queued at construction (the application takes it as soon as the
// main window shows, before its first paint), the snippet tree itself once its tab is first shown or it is
// asked for; the project tree is made for a project command or a drop (EnsureProjectView) and is a tab only
// while a project is open. Commands reach the active tab's tree first; switching tabs shows the new tree's
// selection in the Properties bar. A tree whose factory the program did not hand over has no tab.
class CWorkspaceWnd : public QWidget, public CommandTarget, public IMessageHandler {
  public:
    static constexpr int kTabWindowId = 0xE900;

    explicit CWorkspaceWnd(QWidget* parent = nullptr);
    ~CWorkspaceWnd() override;

    // Makes the project tree (handing it the next project number) when there is none; it is not a tab yet.
    void EnsureProjectView();
    // Inserts the project tree as the first tab when it is not one, and activates it.
    void ShowProjectTab();
    // Removes the project tab and deletes its tree, taking back its next project number; false when there
    // was no project tab.
    bool RemoveProjectTab();
    void EnableTab(WorkspaceTreeKind kind, bool enable);
    bool HasTab(WorkspaceTreeKind kind) const;
    // Activates the tree's tab; false when the tree is no tab.
    bool ActivateTab(WorkspaceTreeKind kind);

    // The tree of the kind; null when there is none. Asking for a tree makes the trees when the queued step
    // has not made them yet, and the snippet tree when its tab has not been shown yet; the project tree is
    // none until EnsureProjectView.
    IWorkspaceTree* Tree(WorkspaceTreeKind kind);
    // Makes the data-source tree and its tab, and the snippet tree's tab once; queued by the constructor. The
    // snippet tree is made when its tab is first shown or it is asked for.
    void MakeStandingTrees();
    bool StandingTreesMade() const { return standingTreesMade_; }
    // The tree on the active tab; null when none.
    IWorkspaceTree* ActiveTree() const;
    TabWindow* Tabs() const { return tabs_; }
    int32_t NextProjectNumber() const { return nextProjectNumber_; }

    // Opens the bar's menu ("Allow Docking", "Hide", then the active tree's commands) at a screen point; from
    // the keyboard the point is worked out from the active tree's selection. The chosen command runs once the
    // menu has gone, while the bar is still there: the active tree's, the bar's own, else the main window's.
    void ShowContextMenu(const QPoint& screenPoint, bool fromKeyboard);

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    static size_t Slot(WorkspaceTreeKind kind) { return size_t(kind) - 1; }
    IWorkspaceTree* MadeTree(WorkspaceTreeKind kind) const { return trees_[Slot(kind)].get(); }
    void CreateTree(WorkspaceTreeKind kind, int controlId);
    void AddTreeTab(WorkspaceTreeKind kind, ResourceId labelId, ResourceId iconId);
    int TabIndex(WorkspaceTreeKind kind) const;
    // Makes the snippet tree into its waiting tab page, once.
    void FillSnippetPage();
    // The tab page of the kind's tree, or the snippet tree's waiting page; null for none.
    QWidget* Page(WorkspaceTreeKind kind) const;
    IWorkspaceTree* TreeOnPage(const QWidget* page) const;
    QPoint KeyboardMenuPoint(IWorkspaceTree* tree) const;
    void AddOwnCommand(QMenu& menu, CommandId id, bool checked);
    void RunMenuCommand(CommandId id);
    QDockWidget* Dock() const;
    void ToggleDocking();

    std::array<std::unique_ptr<IWorkspaceTree>, 3> trees_;
    TabWindow* tabs_;
    int32_t nextProjectNumber_ = 1;
    bool standingTreesMade_ = false;
    QWidget* snippetPage_ = nullptr;
};
