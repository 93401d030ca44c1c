#include "platform/QtTestEnvironment.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QWidget>
#include <vector>

namespace {

// A window that answers every message with a fixed answer and records what it received.
class AnsweringWidget : public QWidget, public IMessageHandler {
  public:
    AnsweringWidget(QWidget* parent, LRESULT answer) : QWidget(parent), answer(answer) {}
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
    explicit Chain(LRESULT leafAnswer, LRESULT middleAnswer, LRESULT mainAnswer, LRESULT topAnswer = 0)
        : top(nullptr, topAnswer),
          main(&top, mainAnswer),
          middle(&main, middleAnswer),
          leaf(&middle, leafAnswer) {
        SetMainWindow(&main);
    }
    ~Chain() { SetMainWindow(nullptr); }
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
        Chain chain(c.leaf, c.middle, c.main, 1);
        EXPECT_EQ(SendToParents(&chain.leaf, WM_QUERY_EDITABLE, 3, 4), c.expected);
        EXPECT_EQ(chain.leaf.received.size(), c.askedLeaf);
        EXPECT_EQ(chain.middle.received.size(), c.askedMiddle);
        EXPECT_EQ(chain.main.received.size(), c.askedMain);
        EXPECT_TRUE(chain.top.received.empty()) << "nothing above the main window is asked";
    }
}

TEST(SendToParents, WithoutMainWindowEndsAtTheTopWithZero) {
    AnsweringWidget top(nullptr, 5), leaf(&top, 2);
    EXPECT_EQ(SendToParents(&leaf, WM_DOC_MODIFIED, 0, 0), 0);
    EXPECT_EQ(top.received.size(), 1u);
    EXPECT_EQ(SendToParents(nullptr, WM_DOC_MODIFIED, 0, 0), 0);
}

TEST(SendToParents, WindowsWithoutHandlerAreAskedAndAnswerZero) {
    AnsweringWidget top(nullptr, 1);
    QWidget plain(&top);
    AnsweringWidget leaf(&plain, 0);
    EXPECT_EQ(SendToParents(&leaf, WM_QUERY_EDITABLE, 0, 0), 1);
}

TEST(PostToParents, PostsToEveryWindowUpToTheMainWindowAfterTheCurrentEvent) {
    Chain chain(0, 0, 0);
    PostToParents(&chain.leaf, WM_COLUMNS_DROP, 0, 42);
    EXPECT_TRUE(chain.leaf.received.empty()) << "posting does not deliver at once";
    QCoreApplication::processEvents();
    for (AnsweringWidget* window : {&chain.leaf, &chain.middle, &chain.main}) {
        ASSERT_EQ(window->received.size(), 1u);
        EXPECT_EQ(window->received[0].message, WM_COLUMNS_DROP);
        EXPECT_EQ(window->received[0].lParam, 42);
    }
    EXPECT_TRUE(chain.top.received.empty());
}

TEST(PostToParents, StartedOnTheMainWindowPostsOnce) {
    Chain chain(0, 0, 0);
    PostToParents(&chain.main, WM_TREE_DROP, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(chain.main.received.size(), 1u);
    EXPECT_TRUE(chain.top.received.empty());
}

TEST(PostWindowMessage, DeletedReceiverDropsTheMessage) {
    auto* window = new AnsweringWidget(nullptr, 0);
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

}  // namespace
