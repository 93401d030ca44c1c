/*
 * Runs the menu-editing functions on small hand-built menu trees and compares a text summary of
 * the result with the expected one. The builders make the trees, Shape turns an edited tree back
 * into a string, and a single table-driven test passes the cases through them.
 */
#include "shell/MenuEditing.h"

#include <gtest/gtest.h>

namespace {

MenuItem Command(ResourceId id) {
    return {id, QStringLiteral("item %1").arg(id), {}};
}
MenuItem Separator() {
    // A separator is simply a default-constructed item: no command, no text, no children.
    return {};
}
MenuItem Popup(const char* text, std::vector<MenuItem> children) {
    return {0, QString::fromUtf8(text), std::move(children)};
}

// A summary of a menu: ids, "-" for separators, "[...]" for submenus.
std::string Shape(const std::vector<MenuItem>& menu) {
    std::string shape;
    for (const MenuItem& item : menu) {
        if (!shape.empty()) shape += ' ';
        if (item.IsSeparator())
            shape += '-';
        else if (item.IsPopup())
            shape += '[' + Shape(item.children) + ']';
        else
            shape += std::to_string(item.command);
    }
    return shape;
}

TEST(MenuEditing, ItemsAreRemovedByWhatTheyAreNotWhereTheyStand) {
    struct Case {
        const char* name;
        std::vector<MenuItem> menu;
        bool (*edit)(std::vector<MenuItem>&, ResourceId);
        ResourceId command;
        std::string expected;
        bool removed;
    };
    // In the first case 9 goes together with the separator directly before it, leaving "[1]". In
    // the second, 1 stands directly before 9, so both separators stay and the result is "[- 1 -]".
    const std::vector<Case> cases = {
        {"command with its separator",
         {Popup("View", {Command(1), Separator(), Command(9)})},
         RemoveCommandAndSeparatorBefore,
         9,
         "[1]",
         true},
        {"no separator before it: only the command",
         {Popup("View", {Separator(), Command(1), Command(9), Separator()})},
         RemoveCommandAndSeparatorBefore,
         9,
         "[- 1 -]",
         true},
        {"first item", {Command(9), Command(1)}, RemoveCommandAndSeparatorBefore, 9, "1", true},
        {"deep in a submenu",
         {Popup("A", {Popup("New", {Command(7), Command(8)})})},
         RemoveCommand,
         7,
         "[[8]]",
         true},
        {"absent", {Command(1), Separator(), Command(2)}, RemoveCommandAndSeparatorBefore, 9, "1 - 2", false},
        {"submenu with the separator after it",
         {Popup("Project",
                {Command(1), Separator(), Popup("SC", {Command(5), Command(6)}), Separator(), Command(2)})},
         RemoveSubmenuHolding,
         6,
         "[1 - 2]",
         true},
        {"submenu at the end",
         {Popup("P", {Command(1), Popup("SC", {Command(5)})})},
         RemoveSubmenuHolding,
         5,
         "[1]",
         true},
        {"command not in a submenu", {Command(5)}, RemoveSubmenuHolding, 5, "5", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The edit works in place and the cases are const, so it gets a copy.
        std::vector<MenuItem> menu = test.menu;
        EXPECT_EQ(test.edit(menu, test.command), test.removed);
        EXPECT_EQ(Shape(menu), test.expected);
        // Repeats the edit on the already edited menu. This holds because no case contains its
        // command twice.
        EXPECT_FALSE(test.edit(menu, test.command)) << "a second edit finds nothing";
    }
}

}  // namespace
