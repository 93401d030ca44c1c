#include "platform/QtTestEnvironment.h"
#include "platform/Resources.h"

namespace {

TEST(Resources, ConflictsAndCommandsWithoutTextAreReported) {
    Resources resources = Resources();  // a private table, not the program's
    static const StringResource first[] = {{10, "One"}, {11, "Prompt\nTip"}};
    static const StringResource same[] = {{10, "One"}};
    static const StringResource different[] = {{10, "Uno"}};
    resources.AddStrings(first);
    resources.AddStrings(same);
    EXPECT_TRUE(resources.Problems().isEmpty());
    resources.AddStrings(different);
    EXPECT_EQ(resources.String(10), "One") << "the first definition stays";

    static const MenuEntry menu[] = {{0, 0, "&File"}, {1, 20, "&Open"}, {1, 0, nullptr}, {1, 21, ""}};
    resources.AddMenu(1, menu);
    static const ResourceId bar[] = {20, 0, 11, 22};
    resources.AddToolBar(2, bar);

    QStringList problems = resources.Problems();
    ASSERT_EQ(problems.size(), 3) << problems.join("; ").toStdString();
    EXPECT_TRUE(problems[0].contains("string 10"));
    EXPECT_TRUE(problems[1].contains("command 21"));
    EXPECT_TRUE(problems[2].contains("command 22")) << "11 has a tool tip, 20 a menu text";
}

// Every call for an icon id gives the one icon of the id, so that an icon drawn ahead is drawn for
// everything that shows it; an id without an icon gives a null one.
TEST(Resources, AnIconIdGivesItsOneIconEveryTime) {
    Resources resources = Resources();
    static const IconResource icons[] = {{20, "document-new"}, {21, ":/missing.png"}};
    resources.AddIcons(icons);
    for (ResourceId id : {20u, 21u}) EXPECT_EQ(resources.Icon(id).cacheKey(), resources.Icon(id).cacheKey());
    EXPECT_NE(resources.Icon(20).cacheKey(), resources.Icon(21).cacheKey());
    EXPECT_EQ(resources.Icon(22).cacheKey(), 0u);
}

TEST(Resources, MenusNestByLevel) {
    Resources resources = Resources();
    static const MenuEntry menu[] = {
        {0, 0, "&View"}, {1, 0, "&Bars"}, {2, 30, "&Toolbar"}, {1, 31, "&Status"}, {0, 0, "&Help"}};
    resources.AddMenu(5, menu);
    const std::vector<MenuItem>& top = *resources.Menu(5);
    ASSERT_EQ(top.size(), 2u);
    ASSERT_EQ(top[0].children.size(), 2u);
    EXPECT_TRUE(top[0].children[0].IsPopup());
    EXPECT_EQ(top[0].children[0].children[0].command, 30u);
    EXPECT_EQ(top[0].children[1].command, 31u);
    EXPECT_EQ(resources.CommandText(30), "&Toolbar");
    EXPECT_EQ(resources.Menu(6), nullptr);
}

// A command in several menus takes its text from the menu with the lowest id, whatever the order the menus
// were registered in; a menu refused as a conflicting duplicate gives no text; without a menu text the
// string's tool-tip part is the text.
TEST(Resources, CommandTextComesFromTheLowestMenuThatCarriesIt) {
    Resources resources = Resources();
    static const MenuEntry later[] = {{0, 0, "&Edit"}, {1, 40, "&Later"}, {1, 41, "&Only here"}};
    static const MenuEntry lower[] = {{0, 0, "&Edit"}, {1, 0, "&More"}, {2, 40, "&Lower"}, {1, 42, ""}};
    static const MenuEntry conflicting[] = {{0, 0, "&Edit"}, {1, 40, "&Refused"}, {1, 43, "&Refused"}};
    static const StringResource prompts[] = {{42, "Prompt\nFrom the tip"}, {43, "No tip"}};
    resources.AddMenu(9, later);
    resources.AddMenu(3, lower);
    resources.AddMenu(3, conflicting);
    resources.AddStrings(prompts);
    const std::pair<ResourceId, const char*> cases[] = {
        {40, "&Lower"}, {41, "&Only here"}, {42, "From the tip"}, {43, ""}, {44, ""}};
    for (const auto& [command, text] : cases) EXPECT_EQ(resources.CommandText(command), text) << command;
}

}  // namespace
