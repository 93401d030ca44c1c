#pragma once

#include "platform/CommandTarget.h"

#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

class QMenu;
class QPoint;
class QWidget;

// The trees of the Workspace bar, numbered as the bar addresses them.
enum class WorkspaceTreeKind { Project = 1, DataSources = 2, Snippets = 3 };

// What the Workspace bar needs of a tree on one of its tabs. The trees live above the shell (the project
// and snippet trees with the projects subsystem, the data-source tree with the browser); each is made by
// a factory the program hands over at start-up. Commands reach the active tab's tree first through
// OnCmdMsg.
class IWorkspaceTree : public CommandTarget {
  public:
    // The tree's window, made in the parent the bar gives; it lives as long as the tree object.
    virtual QWidget* Widget() = 0;
    // Shows the properties of the selection in the Properties bar when that bar is visible.
    virtual void ShowSelectionProperties() = 0;
    // Adds the tree's own commands to the bar's context menu, each entry carrying its command id as its data
    // and running nothing itself: the bar runs the chosen command once the menu has gone.
    virtual void BuildContextMenu(QMenu& menu) = 0;
    // The text rectangle of the last selected item, in the tree window's coordinates; empty without one.
    virtual QRect LastSelectedItemRect() const = 0;
    // Whether a point of the tree window is on an item (its label or icon).
    virtual bool IsItemAt(const QPoint& point) const = 0;
    virtual void ClearSelection() = 0;
    // The number the next default project name takes; only the project tree keeps one.
    virtual int32_t NextProjectNumber() const { return 0; }
    virtual void SetNextProjectNumber(int32_t) {}
};

// Makes a tree whose window is a child of parent; null when it cannot.
using WorkspaceTreeFactory = std::function<std::unique_ptr<IWorkspaceTree>(QWidget* parent)>;

// A tree without a factory (the default) has no tab.
void SetWorkspaceTreeFactory(WorkspaceTreeKind kind, WorkspaceTreeFactory factory);
const WorkspaceTreeFactory& GetWorkspaceTreeFactory(WorkspaceTreeKind kind);
