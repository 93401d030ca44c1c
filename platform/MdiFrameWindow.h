#pragma once

#include "platform/CommandActions.h"
#include "platform/CommandTarget.h"
#include "platform/Resources.h"

#include <QMainWindow>
#include <QPointer>
#include <span>
#include <vector>

class Application;
class FloatingBar;
class MdiChildFrame;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

// The main window: an MDI area for the document frames, the menu bar (the active frame's template menu,
// or the window's own), toolbars, docking bars and a status bar with panes. Commands go to the active
// child frame, then to the window's own handlers, then to the application.
class MdiFrameWindow : public QMainWindow, public CommandTarget {
  public:
    MdiFrameWindow();
    ~MdiFrameWindow() override;

    QMdiArea* MdiArea() const { return area_; }
    MdiChildFrame* ActiveChild() const;
    void MDIActivate(MdiChildFrame* frame);
    void MDICascade();
    CommandActions& Commands() { return *commands_; }

    // Takes the window's title (string id), its own menu and accelerators (menu and accelerator id) and
    // its icon, all under one resource id; false when there is no menu of that id.
    virtual bool LoadFrame(ResourceId id);
    // Shows the menu of the active frame's template, or the window's own; then the accelerators.
    virtual void OnUpdateFrameMenu();
    std::vector<MenuItem>& DefaultMenu() { return defaultMenu_; }

    // Status bar: one pane per indicator (0 = a pane without fixed text); the first pane stretches.
    void CreateStatusBar(std::span<const ResourceId> indicators);
    int PaneCount() const { return int(panes_.size()); }
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;

    // Bars are named after their control id, which is what the saved layout refers to.
    QToolBar* AddToolBar(ResourceId controlId, const QString& title, const std::vector<ResourceId>& buttons,
                         Qt::ToolBarArea area);
    QDockWidget* AddDockBar(ResourceId controlId, const QString& title, QWidget* content,
                            Qt::DockWidgetArea area);
    QToolBar* FindToolBar(ResourceId controlId) const;
    QDockWidget* FindDockBar(ResourceId controlId) const;

    // The window layout: geometry, bar positions, docking and visibility.
    QByteArray SaveLayout() const;
    // The bars that float instead of docking (findChildren cannot tell them: they add no meta-object).
    QList<FloatingBar*> FloatingBars() const;
    bool RestoreLayout(const QByteArray& layout);
    // The layout as a binary value named after a user under a registry key (HKEY_CURRENT_USER).
    bool SaveLayoutToRegistry(const QString& registryKey, const QString& name) const;
    bool LoadLayoutFromRegistry(const QString& registryKey, const QString& name);

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    // While the window asks whether it may close: the program is being left.
    bool IsClosing() const { return closing_; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Asked before the window closes; by default every modified document is offered for saving.
    virtual bool CanClose();
    // True, with the close asked again once they are through, while some document's file is written.
    bool CloseAfterWrites(Application& application);

  private:
    // A close asked for while the window asks whether it may close, or while any question, dialog or menu
    // is open (the title bar's, or the program's own), would end the program under the handler that waits
    // for the answer.
    bool RefusesCloseNow() const;
    void OnSubWindowActivated();
    // The menu holding Cascade lists the open child windows below its commands each time it opens.
    void AttachWindowList(const std::vector<MenuItem>& items);
    void FillWindowList(QMenu* menu);

    QMdiArea* area_;
    CommandActions* commands_;
    QPointer<QMdiSubWindow> activeChild_;
    std::vector<MenuItem> defaultMenu_;
    ResourceId defaultAccelerators_ = 0;
    std::vector<QLabel*> panes_;
    bool closing_ = false;
};

// The program's main window as an MDI frame; null when there is none.
MdiFrameWindow* MainMdiFrame();
