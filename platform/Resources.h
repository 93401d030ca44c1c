#pragma once

// One table of the program's resources: strings, menus, accelerators, toolbars, icons and dialog
// metadata, each under a numeric id. Every subsystem registers its own resources at start-up from plain
// tables (see platform/resources/ for the framework's). Registering an id twice with the same content is
// harmless; with different content it is recorded as a conflict that Problems() reports.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

using ResourceId = uint32_t;

struct StringResource {
    ResourceId id;
    const char* text;  // UTF-8
};

// One menu entry in a flat table: level 0 entries are the menu bar's popups, deeper levels their items.
// A separator has command 0 and no text; a submenu has command 0 and a text.
struct MenuEntry {
    int level;
    ResourceId command;
    const char* text;  // "&Open...\tCtrl+O": the part after the tab shows the shortcut
};

struct AcceleratorEntry {
    ResourceId command;
    const char* keys;  // portable key-sequence text, "Ctrl+N"
};

struct IconResource {
    ResourceId id;
    const char* themeName;  // freedesktop icon name, or a path of a Qt resource (":/...")
};

struct DialogResource {
    ResourceId id;
    const char* caption;
    int width;  // dialog units
    int height;
};

struct MenuItem {
    ResourceId command = 0;
    QString text;
    std::vector<MenuItem> children;
    bool IsSeparator() const { return command == 0 && text.isEmpty(); }
    bool IsPopup() const { return command == 0 && !text.isEmpty(); }
    bool operator==(const MenuItem&) const = default;
};

struct DialogInfo {
    QString caption;
    int width = 0;
    int height = 0;
    bool operator==(const DialogInfo&) const = default;
};

class Resources {
  public:
    static Resources& Instance();

    void AddStrings(std::span<const StringResource> strings);
    void AddMenu(ResourceId id, std::span<const MenuEntry> entries);
    void AddAccelerators(ResourceId id, std::span<const AcceleratorEntry> entries);
    void AddToolBar(ResourceId id, std::span<const ResourceId> buttons);  // 0 = separator
    void AddIcons(std::span<const IconResource> icons);
    void AddDialogs(std::span<const DialogResource> dialogs);

    // The text of a string id; false (and an empty text) when there is none.
    bool LoadString(ResourceId id, QString* text) const;
    QString String(ResourceId id) const;
    const std::vector<MenuItem>* Menu(ResourceId id) const;
    const std::vector<std::pair<ResourceId, QString>>* Accelerators(ResourceId id) const;
    const std::vector<ResourceId>* ToolBar(ResourceId id) const;
    // The same icon for every call with the id (a null icon for an id without one), made from the theme or
    // the resource when first drawn: an icon drawn ahead is drawn ahead for everything that shows it.
    QIcon Icon(ResourceId id) const;
    const DialogInfo* Dialog(ResourceId id) const;

    // A command's text for toolbars and menus: the text of a menu item that carries it, else the part of
    // its string after the line break (the tool tip). Empty when it has none.
    QString CommandText(ResourceId command) const;

    // Conflicting definitions and menu or toolbar commands without a text; empty when all is well.
    QStringList Problems() const;

  private:
    template <typename Value>
    bool Define(std::map<ResourceId, Value>& table, const char* kind, ResourceId id, Value value);
    void IndexCommandTexts(ResourceId menu, const std::vector<MenuItem>& items);

    std::map<ResourceId, QString> strings_;
    std::map<ResourceId, std::vector<MenuItem>> menus_;
    // Each command's text from the menu with the lowest id that carries it: command -> (menu, text).
    std::map<ResourceId, std::pair<ResourceId, QString>> commandTexts_;
    std::map<ResourceId, std::vector<std::pair<ResourceId, QString>>> accelerators_;
    std::map<ResourceId, std::vector<ResourceId>> toolBars_;
    std::map<ResourceId, QString> icons_;
    std::map<ResourceId, QIcon> madeIcons_;
    std::map<ResourceId, DialogInfo> dialogs_;
    QStringList conflicts_;
};

// Shorthands for the string table.
inline QString LoadResourceString(ResourceId id) {
    return Resources::Instance().String(id);
}
