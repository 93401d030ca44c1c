/*
 * Checks how window messages climb from a window through its parents, either sent for an answer or
 * posted for the event loop, and that the private message numbers are distinct and fully listed.
 * Widgets that record what they receive and give a fixed answer form the parent chains, so a test
 * can tell who was asked and whose answer came back. The registered main window, where a walk
 * ends, is state shared by the whole program: Chain sets it and clears it again, and the tests
 * without a Chain count on it being unset.
 */
#include "platform/QtTestEnvironment.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <filesystem>
#include <map>
#include <vector>

namespace {

// A window that answers every message with a fixed answer and records what it received.
class AnsweringWidget : public QWidget, public IMessageHandler {
  public:
    AnsweringWidget(QWidget* parent, LRESULT answer) : QWidget(parent), answer(answer) {}
    // The answer travels in result; the returned true is the same for every message, also when the
    // answer is 0.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        received.push_back({message, wParam, lParam});
        result = answer;
        return true;
    }
    struct Received {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
    };
    LRESULT answer;
    std::vector<Received> received;
};

// top > main > middle > leaf; the main window is registered as the program's main window.
struct Chain {
    // The answers are given from the leaf upwards, against the order of the members, so that they
    // read in the order in which the windows are asked.
    explicit Chain(LRESULT leafAnswer, LRESULT middleAnswer, LRESULT mainAnswer, LRESULT topAnswer = 0)
        : top(nullptr, topAnswer),
          main(&top, mainAnswer),
          middle(&main, middleAnswer),
          leaf(&middle, leafAnswer) {
        SetMainWindow(&main);
    }
    // Runs before the members are destroyed, so the program's main window never points to a widget
    // that is gone.
    ~Chain() { SetMainWindow(nullptr); }
    // The order matters: each window takes the one before it as its parent. Destruction runs
    // backwards, so a child leaves its parent before the parent goes and no parent deletes a
    // member.
    AnsweringWidget top, main, middle, leaf;
};

TEST(SendToParents, StopsAtAnswerOneOrAtTheMainWindow) {
    struct Case {
        LRESULT leaf, middle, main;
        LRESULT expected;
        size_t askedLeaf, askedMiddle, askedMain;
    } cases[] = {
        {1, 0, 0, 1, 1, 0, 0},   // the first window answering 1 ends the walk, even below the main window
        {2, 1, 0, 1, 1, 1, 0},   // 2 is not 1: the walk goes on
        {-1, 0, 7, 7, 1, 1, 1},  // the main window's answer is returned whatever it is
        {0, 0, 0, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The top window answers 1, so a walk that went past the main window would return 1
        // instead of the 7 or 0 expected in the last two cases.
        Chain chain(c.leaf, c.middle, c.main, 1);
        EXPECT_EQ(SendToParents(&chain.leaf, WM_QUERY_EDITABLE, 3, 4), c.expected);
        EXPECT_EQ(chain.leaf.received.size(), c.askedLeaf);
        EXPECT_EQ(chain.middle.received.size(), c.askedMiddle);
        EXPECT_EQ(chain.main.received.size(), c.askedMain);
        EXPECT_TRUE(chain.top.received.empty()) << "nothing above the main window is asked";
    }
}

// With no main window registered, an answer other than 1 is not passed on even from the last
// window: leaf gives 2, top gives 5, and the result is 0. Starting from no window at all gives 0
// too.
TEST(SendToParents, WithoutMainWindowEndsAtTheTopWithZero) {
    AnsweringWidget top(nullptr, 5), leaf(&top, 2);
    EXPECT_EQ(SendToParents(&leaf, WM_DOC_MODIFIED, 0, 0), 0);
    EXPECT_EQ(top.received.size(), 1u);
    EXPECT_EQ(SendToParents(nullptr, WM_DOC_MODIFIED, 0, 0), 0);
}

TEST(SendToParents, WindowsWithoutHandlerAreAskedAndAnswerZero) {
    AnsweringWidget top(nullptr, 1);
    // A plain QWidget is no IMessageHandler. The walk has to pass through it as if it had answered
    // 0 and reach top, whose 1 is the result.
    QWidget plain(&top);
    AnsweringWidget leaf(&plain, 0);
    EXPECT_EQ(SendToParents(&leaf, WM_QUERY_EDITABLE, 0, 0), 1);
}

TEST(PostToParents, PostsToEveryWindowUpToTheMainWindowAfterTheCurrentEvent) {
    Chain chain(0, 0, 0);
    PostToParents(&chain.leaf, WM_COLUMNS_DROP, 0, 42);
    EXPECT_TRUE(chain.leaf.received.empty()) << "posting does not deliver at once";
    // Delivers what was posted; until then the windows have received nothing.
    QCoreApplication::processEvents();
    // Unlike a sent message, a posted one has no answer that could stop it: each window up to the
    // main one gets it exactly once, with its parameters unchanged.
    for (AnsweringWidget* window : {&chain.leaf, &chain.middle, &chain.main}) {
        ASSERT_EQ(window->received.size(), 1u);
        EXPECT_EQ(window->received[0].message, WM_COLUMNS_DROP);
        EXPECT_EQ(window->received[0].lParam, 42);
    }
    EXPECT_TRUE(chain.top.received.empty());
}

// Here the first window is also the last one, which must neither get the message twice nor let it
// go on to top.
TEST(PostToParents, StartedOnTheMainWindowPostsOnce) {
    Chain chain(0, 0, 0);
    PostToParents(&chain.main, WM_TREE_DROP, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(chain.main.received.size(), 1u);
    EXPECT_TRUE(chain.top.received.empty());
}

TEST(PostWindowMessage, DeletedReceiverDropsTheMessage) {
    // On the heap, so that it can be deleted while its message is still waiting.
    auto* window = new AnsweringWidget(nullptr, 0);
    // Gets its message after the deleted window's, so its arrival proves that the queue was worked
    // through and the first message did not block it.
    AnsweringWidget survivor(nullptr, 0);
    PostWindowMessage(window, WM_DOC_MODIFIED);
    PostWindowMessage(&survivor, WM_TREE_DROP);
    delete window;
    // Delivers the posted messages: the deleted window's must not be touched (the sanitizer stops on a
    // use after free), the live window's arrives.
    QCoreApplication::processEvents();
    ASSERT_EQ(survivor.received.size(), 1u);
    EXPECT_EQ(survivor.received[0].message, WM_TREE_DROP);
}

// Every private message, by name. A message defined in the header and missing here fails the test below.
#define MESSAGE(name) \
    { #name, name }
// The macro takes both the text and the number from one identifier, so they cannot disagree, and a
// name that the header does not define fails to compile.
const struct {
    const char* name;
    uint32_t id;
} kPrivateMessages[] = {
    MESSAGE(WM_APPLY_EDITABLE_STATE),
    MESSAGE(WM_TREE_ITEMS_DROP),
    MESSAGE(WM_COLUMNS_DROP),
    MESSAGE(WM_RESIZE_SEARCH_FRAME),
    MESSAGE(WM_DELETE_SELECTION),
    MESSAGE(WM_CELL_COMBO_APPLY),
    MESSAGE(WM_ACTION_TABLE_CHANGED),
    MESSAGE(WM_SHEET_RELAYOUT),
    MESSAGE(WM_DRAG_OVER_POINT),
    MESSAGE(WM_DRAG_LEAVE),
    MESSAGE(WM_RESULTS_PAGE_REFRESH),
    MESSAGE(WM_OPEN_SELECTED_ACTION),
    MESSAGE(WM_FIX_CONJUNCTIONS),
    MESSAGE(WM_CELL_EDITOR_EVENT),
    MESSAGE(WM_DOC_MODIFIED),
    MESSAGE(WM_BEGIN_RENAME),
    MESSAGE(WM_QUERY_EDITABLE),
    MESSAGE(WM_TREE_DRAG_ENTER),
    MESSAGE(WM_TREE_DRAG_LEAVE),
    MESSAGE(WM_DRAG_AUTOSCROLL),
    MESSAGE(WM_TREE_DRAG_SCROLL),
    MESSAGE(WM_REPOSITION_CELL_EDITOR),
    MESSAGE(WM_GREY_ITEM_REFUSED),
    MESSAGE(WM_COMBO_ITEM_CHOSEN),
    MESSAGE(WM_TREE_DROP),
    MESSAGE(WM_QUERY_OWN_PROPERTIES),
    MESSAGE(WM_ASSIGN_EDITOR_DONE),
    MESSAGE(WM_ASSIGN_ROWS_DROP),
    MESSAGE(WM_TAB_SWITCHED),
    MESSAGE(WM_CHECK_TOGGLED),
    MESSAGE(WM_NOTIFY),
};
#undef MESSAGE

TEST(WindowMessages, EveryMessageHasANumberOfItsOwn) {
    std::map<uint32_t, const char*> owners;
    for (const auto& message : kPrivateMessages) {
        // emplace leaves an existing entry alone and returns it, so on a duplicate number owner is
        // the message that had it first and the failure names both.
        const auto [owner, added] = owners.emplace(message.id, message.name);
        EXPECT_TRUE(added) << message.name << " has the number of " << owner->second;
    }
}

// Reads the header's text, because a constant missing from the table cannot be found by compiling.
// The path climbs two folders from the fixtures: root/tests/fixtures leads to
// root/platform/WindowMessages.h. canonical also removes a trailing slash, which would otherwise
// use up one of the two steps.
TEST(WindowMessages, TheTableNamesEveryMessageOfTheHeader) {
    // The header lies beside the tests' fixtures folder in the checkout.
    const std::filesystem::path header =
        std::filesystem::canonical(VESSA_FIXTURES_DIR).parent_path().parent_path() / "platform" /
        "WindowMessages.h";
    QFile file(QString::fromStdString(header.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << header;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList defined;
    // Finds only definitions spelled exactly this way, with single spaces. A listed message
    // defined in another form makes the test fail, but one that is also absent from the table goes
    // unnoticed, so new messages must keep the form.
    static const QRegularExpression definition(QStringLiteral("constexpr uint32_t (WM_\\w+) ="));
    for (const QRegularExpressionMatch& match : definition.globalMatch(text)) defined << match.captured(1);
    // Matches the pattern but is not in the table of private messages.
    defined.removeAll(QStringLiteral("WM_USER"));
    QStringList listed;
    for (const auto& message : kPrivateMessages) listed << QString::fromLatin1(message.name);
    // Sorting makes the order in header and table irrelevant. Duplicates stay, so a name listed
    // twice fails as well.
    defined.sort();
    listed.sort();
    EXPECT_EQ(defined.join(' ').toStdString(), listed.join(' ').toStdString());
}

}  // namespace
