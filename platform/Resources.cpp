/*
 * Collects resource tables into maps by id and answers lookups from them. Registration goes
 * through Define, which keeps the first definition of an id and notes a differing later one. Menus
 * arrive as flat lists with levels, are built into trees, and also feed an index of command texts
 * that CommandText consults before the string table. Problems looks at what is registered when it
 * is called, so it belongs after the registrations.
 */
#include "platform/Resources.h"

#include "platform/DeferredIcon.h"

#include <algorithm>
#include <functional>

Resources& Resources::Instance() {
    static Resources resources;
    return resources;
}

// Returns true only when the id was new, which lets callers do follow-up work once. try_emplace
// leaves an existing entry alone, so after a conflict the first value stays in use.
template <typename Value>
bool Resources::Define(std::map<ResourceId, Value>& table, const char* kind, ResourceId id, Value value) {
    auto [slot, inserted] = table.try_emplace(id, value);
    if (!inserted && !(slot->second == value))
        conflicts_ << QStringLiteral("%1 %2 is defined twice with different content").arg(kind).arg(id);
    return inserted;
}

void Resources::AddStrings(std::span<const StringResource> strings) {
    for (const StringResource& entry : strings)
        Define(strings_, "string", entry.id, QString::fromUtf8(entry.text));
}

void Resources::AddMenu(ResourceId id, std::span<const MenuEntry> entries) {
    std::vector<MenuItem> top;
    // open[n] is the list that takes entries of level n; the last element is the child list of the
    // entry added most recently.
    std::vector<std::vector<MenuItem>*> open{&top};
    for (const MenuEntry& entry : entries) {
        // An entry can be at most one level below the one before it: a level of 3 right after a
        // level 0 entry is treated as 1.
        int level = std::clamp(entry.level, 0, int(open.size()) - 1);
        // Deeper lists are dropped before the push, which may move this level's items in memory
        // and leave pointers to their child lists dangling.
        open.resize(level + 1);
        open[level]->push_back(MenuItem{entry.command, QString::fromUtf8(entry.text ? entry.text : ""), {}});
        open.push_back(&open[level]->back().children);
    }
    if (Define(menus_, "menu", id, top)) IndexCommandTexts(id, top);
}

void Resources::IndexCommandTexts(ResourceId menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.command != 0 && !item.text.isEmpty()) {
            auto [slot, inserted] = commandTexts_.try_emplace(item.command, menu, item.text);
            // The menu with the lower id wins whatever the order of registration: a text from menu
            // 20 gives way to one from menu 10. Within one menu the first item met stays, as the
            // comparison is strict.
            if (!inserted && menu < slot->second.first) slot->second = {menu, item.text};
        }
        IndexCommandTexts(menu, item.children);
    }
}

void Resources::AddAccelerators(ResourceId id, std::span<const AcceleratorEntry> entries) {
    std::vector<std::pair<ResourceId, QString>> table;
    for (const AcceleratorEntry& entry : entries)
        table.emplace_back(entry.command, QString::fromUtf8(entry.keys));
    Define(accelerators_, "accelerator table", id, table);
}

void Resources::AddToolBar(ResourceId id, std::span<const ResourceId> buttons) {
    Define(toolBars_, "toolbar", id, std::vector<ResourceId>(buttons.begin(), buttons.end()));
}

void Resources::AddIcons(std::span<const IconResource> icons) {
    for (const IconResource& entry : icons) {
        const QString source = QString::fromUtf8(entry.themeName);
        // An id already known keeps the icon made for it, so a repeated registration doesn't swap
        // in a second one.
        if (!Define(icons_, "icon", entry.id, source)) continue;
        // Most commands' icons are not shown when the main window first appears.
        madeIcons_[entry.id] = DeferredIcon([source] {
            return source.startsWith(QLatin1Char(':')) ? QIcon(source) : QIcon::fromTheme(source);
        });
    }
}

void Resources::AddDialogs(std::span<const DialogResource> dialogs) {
    for (const DialogResource& entry : dialogs)
        Define(dialogs_, "dialog", entry.id,
               DialogInfo{QString::fromUtf8(entry.caption), entry.width, entry.height});
}

bool Resources::LoadString(ResourceId id, QString* text) const {
    auto found = strings_.find(id);
    *text = found == strings_.end() ? QString() : found->second;
    return found != strings_.end();
}

QString Resources::String(ResourceId id) const {
    QString text;
    LoadString(id, &text);
    return text;
}

const std::vector<MenuItem>* Resources::Menu(ResourceId id) const {
    auto found = menus_.find(id);
    return found == menus_.end() ? nullptr : &found->second;
}

const std::vector<std::pair<ResourceId, QString>>* Resources::Accelerators(ResourceId id) const {
    auto found = accelerators_.find(id);
    return found == accelerators_.end() ? nullptr : &found->second;
}

const std::vector<ResourceId>* Resources::ToolBar(ResourceId id) const {
    auto found = toolBars_.find(id);
    return found == toolBars_.end() ? nullptr : &found->second;
}

QIcon Resources::Icon(ResourceId id) const {
    auto found = madeIcons_.find(id);
    return found == madeIcons_.end() ? QIcon() : found->second;
}

const DialogInfo* Resources::Dialog(ResourceId id) const {
    auto found = dialogs_.find(id);
    return found == dialogs_.end() ? nullptr : &found->second;
}

QString Resources::CommandText(ResourceId command) const {
    if (auto found = commandTexts_.find(command); found != commandTexts_.end()) return found->second.second;
    QString prompt = String(command);
    qsizetype lineBreak = prompt.indexOf(QLatin1Char('\n'));
    // A string "Open a file\nOpen" gives "Open"; a string without a line break gives an empty
    // text, not the whole prompt.
    return lineBreak < 0 ? QString() : prompt.mid(lineBreak + 1);
}

QStringList Resources::Problems() const {
    QStringList problems = conflicts_;
    // A std::function, since the lambda has to call itself by name to reach submenus.
    std::function<void(ResourceId, const std::vector<MenuItem>&)> checkMenu = [&](ResourceId menu,
                                                                                  const auto& items) {
        for (const MenuItem& item : items) {
            if (item.command != 0 && item.text.isEmpty())
                problems << QStringLiteral("menu %1: command %2 has no text").arg(menu).arg(item.command);
            checkMenu(menu, item.children);
        }
    };
    for (const auto& [id, items] : menus_) checkMenu(id, items);
    // Buttons are checked through CommandText, so a text from any menu or from the string table
    // will do, while a menu item above must carry its own.
    for (const auto& [id, buttons] : toolBars_)
        for (ResourceId button : buttons)
            if (button != 0 && CommandText(button).isEmpty())
                problems << QStringLiteral("toolbar %1: command %2 has no text").arg(id).arg(button);
    return problems;
}
