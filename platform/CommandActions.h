#pragma once

#include "platform/CommandTarget.h"
#include "platform/Resources.h"

#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// One QAction per command id, shared by every menu, toolbar and accelerator that names the command.
// Triggering an action runs the command through the chain that starts at the root target; updating asks
// the chain for enabled, checked and text (before a menu opens, when the program is idle, or on demand).
class CommandActions : public QObject {
  public:
    explicit CommandActions(QObject* parent = nullptr);

    void SetRoot(CommandTarget* root) { root_ = root; }
    CommandTarget* Root() const { return root_; }

    // The action of a command, made on first use: its text from the menus (or the string's tool-tip part),
    // its status-bar prompt from the string with the command's id (the part before the line break), its icon
    // from the icon with the command's id.
    QAction* Action(CommandId id);

    // Asks the chain about every action made so far, or about those of one menu.
    void UpdateAll();
    void UpdateMenu(QMenu* menu);

    // Builds a menu bar or a popup from a menu resource; every menu refreshes its actions before it opens.
    // The menus of a bar get their items when each first opens: making them is much of building a window,
    // and the accelerators reach their commands through the window without them.
    void FillMenuBar(QMenuBar* bar, ResourceId menuId);
    void FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items);
    void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    // A context menu's entries: the menu's own, each carrying its command id and refreshed before the menu
    // opens, so that choosing one runs nothing inside the menu (ShowPopupMenu runs it afterwards).
    void FillPopupMenu(QMenu* menu, const std::vector<MenuItem>& items);
    // Adds the buttons of a toolbar resource (0 = separator).
    void FillToolBar(QToolBar* toolBar, ResourceId toolBarId);
    void FillToolBar(QToolBar* toolBar, const std::vector<ResourceId>& buttons);

    // Gives the actions the shortcuts of an accelerator table (actions it does not name lose theirs) and
    // makes them work anywhere in the window.
    void ApplyAccelerators(ResourceId tableId, QWidget* window);

  private:
    void Apply(QAction* action, const CommandUI& ui);
    void FillWhenFirstShown(QMenu* menu, std::vector<MenuItem> items);
    void AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items);

    CommandTarget* root_ = nullptr;
    std::map<CommandId, QAction*> actions_;
};
