#include "platform/PopupMenu.h"

#include "platform/NestedLoop.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <utility>

void ShowPopupMenu(QWidget* window, const QPoint& globalPoint, const std::function<void(QMenu&)>& fill,
                   std::function<void(CommandId command)> run) {
    const QPointer<QWidget> owner(window);
    // On the heap, the window's child: it goes with the window when that closes while the menu is open.
    const QPointer<QMenu> menu = new QMenu(window);
    fill(*menu);
    const CNestedLoop open;
    QAction* chosen = menu->exec(globalPoint);
    if (menu == nullptr || owner == nullptr) return;
    bool isCommand = false;
    const CommandId command = chosen != nullptr ? chosen->data().toUInt(&isCommand) : 0;
    delete menu.data();
    // Queued before the work the menu held back, so the command meets the window the user chose it in.
    if (isCommand && command != 0)
        QMetaObject::invokeMethod(
            window, [run = std::move(run), command] { run(command); }, Qt::QueuedConnection);
}
