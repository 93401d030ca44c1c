/*
 * Turns menu, toolbar and accelerator resources into Qt actions and links them to the command
 * chain. Action makes and caches one QAction per id, and the fill methods and ApplyAccelerators
 * all draw on that cache. Triggering goes to RunCommand; state comes back through UpdateCommand
 * and Apply, mostly just before a menu opens. Context menus differ: their entries are separate
 * actions that only carry the command id.
 */
#include "platform/CommandActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>
#include <utility>

namespace {

// "&Open...\tCtrl+O" shows as "&Open..."; the shortcut comes from the accelerator table.
QString MenuText(const QString& text) {
    return text.section(QLatin1Char('\t'), 0, 0);
}

}  // namespace

CommandActions::CommandActions(QObject* parent) : QObject(parent) {}

QAction* CommandActions::Action(CommandId id) {
    auto found = actions_.find(id);
    if (found != actions_.end()) return found->second;
    const Resources& resources = Resources::Instance();
    auto* action = new QAction(MenuText(resources.CommandText(id)), this);
    QString prompt = resources.String(id);
    // A string such as "Opens a file\nOpen" gives the status tip "Opens a file" and the tool tip
    // "Open". With no second part, Qt derives the tool tip from the action's text.
    action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    QString tip = prompt.section(QLatin1Char('\n'), 1);
    if (!tip.isEmpty()) action->setToolTip(tip);
    action->setIcon(resources.Icon(id));
    action->setData(id);
    // root_ is read when the action fires, so SetRoot may be called after actions are made.
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(root_, id); });
    actions_.emplace(id, action);
    return action;
}

void CommandActions::Apply(QAction* action, const CommandUI& ui) {
    action->setEnabled(ui.Enabled());
    action->setVisible(!ui.Hidden());
    // An action becomes checkable only once a handler has set a check state; any nonzero state
    // shows as checked.
    if (ui.CheckChanged()) {
        action->setCheckable(true);
        action->setChecked(ui.Check() != 0);
    }
    if (ui.TextChanged()) action->setText(MenuText(ui.Text()));
}

void CommandActions::UpdateAll() {
    for (const auto& [id, action] : actions_) Apply(action, UpdateCommand(root_, id));
}

void CommandActions::UpdateMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        bool isCommand = false;
        // Separators and submenu entries carry no id, so the conversion fails and they are left
        // alone.
        CommandId id = action->data().toUInt(&isCommand);
        if (isCommand && actions_.count(id)) Apply(action, UpdateCommand(root_, id));
    }
}

void CommandActions::FillMenuBar(QMenuBar* bar, ResourceId menuId) {
    const std::vector<MenuItem>* items = Resources::Instance().Menu(menuId);
    FillMenuBar(bar, items ? *items : std::vector<MenuItem>());
}

void CommandActions::FillMenuBar(QMenuBar* bar, const std::vector<MenuItem>& items) {
    // The popups of the previous menu go once control returns to the loop: one of their items may be the
    // command that is running now.
    for (QMenu* popup : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) popup->deleteLater();
    bar->clear();
    for (const MenuItem& item : items) FillWhenFirstShown(bar->addMenu(MenuText(item.text)), item.children);
}

void CommandActions::FillWhenFirstShown(QMenu* menu, std::vector<MenuItem> items) {
    // The lambda keeps its own items and filled flag between openings. The first opening adds the
    // entries and drops the list; each opening then refreshes, so new entries already show the
    // right state.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, items = std::move(items), filled = false]() mutable {
        if (!std::exchange(filled, true)) {
            AddMenuItems(menu, items);
            items.clear();
        }
        UpdateMenu(menu);
    });
}

void CommandActions::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    AddMenuItems(menu, items);
    // Each menu is filled once, right after it is made, so one connection per menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

void CommandActions::FillPopupMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            FillPopupMenu(menu->addMenu(MenuText(item.text)), item.children);
        } else {
            // Besides lending its icon, text and shortcuts, this call puts the id in actions_,
            // without which UpdateMenu would skip the entry.
            const QAction* command = Action(item.command);
            QAction* entry =
                menu->addAction(command->icon(), item.text.isEmpty() ? command->text() : MenuText(item.text));
            entry->setShortcuts(command->shortcuts());
            entry->setData(item.command);
        }
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

void CommandActions::AddMenuItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            FillMenu(menu->addMenu(MenuText(item.text)), item.children);
        } else {
            QAction* action = Action(item.command);
            // The first menu to name a command without a text supplies it; later menus share the
            // action and leave that text alone.
            if (action->text().isEmpty()) action->setText(MenuText(item.text));
            menu->addAction(action);
        }
    }
}

void CommandActions::FillToolBar(QToolBar* toolBar, ResourceId toolBarId) {
    if (const std::vector<ResourceId>* buttons = Resources::Instance().ToolBar(toolBarId))
        FillToolBar(toolBar, *buttons);
}

void CommandActions::FillToolBar(QToolBar* toolBar, const std::vector<ResourceId>& buttons) {
    for (ResourceId button : buttons) {
        if (button == 0)
            toolBar->addSeparator();
        else
            toolBar->addAction(Action(button));
    }
}

void CommandActions::ApplyAccelerators(ResourceId tableId, QWidget* window) {
    // Clearing comes before the lookup, so an unknown table leaves every action without a
    // shortcut.
    for (const auto& [id, action] : actions_) action->setShortcut({});
    const auto* table = Resources::Instance().Accelerators(tableId);
    if (!table) return;
    // setShortcuts replaces the whole list, so keys are grouped by command first: rows giving
    // command 5 both Ctrl+C and Ctrl+Ins become one call with two sequences.
    std::map<CommandId, QList<QKeySequence>> keys;
    for (const auto& [command, sequence] : *table)
        keys[command] << QKeySequence(sequence, QKeySequence::PortableText);
    for (const auto& [command, sequences] : keys) {
        QAction* action = Action(command);
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action belongs to a widget, and menus may still be
        // unfilled, so the window holds the action itself. The check keeps a repeated call from
        // adding it again.
        if (window && !window->actions().contains(action)) window->addAction(action);
    }
}
