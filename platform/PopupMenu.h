#pragma once

// Context menus over a window. The menu's loop runs everything that waits, the window's closing included:
// the chosen command runs once the menu has gone and its handler has returned, and only while the window is
// still there, so a command that asks a question or closes the window never runs inside the menu.

#include "platform/CommandTarget.h"

#include <QPoint>
#include <functional>

class QMenu;
class QWidget;

// Shows a menu over the window, filled by `fill` with entries whose data is their command id, and hands the
// chosen entry's command to `run`.
void ShowPopupMenu(QWidget* window, const QPoint& globalPoint, const std::function<void(QMenu&)>& fill,
                   std::function<void(CommandId command)> run);
