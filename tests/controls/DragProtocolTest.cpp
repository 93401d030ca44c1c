#include "controls/DragProtocol.h"

#include "ControlsTestSupport.h"
#include "OpenQuestion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace {

// What a drop carries in these tests; it counts its own end.
struct CountedPayload {
    explicit CountedPayload(int& freed) : freed(freed) {}
    ~CountedPayload() { ++freed; }
    int& freed;
    QString text = QStringLiteral("orders");
};

// A window whose drop handler may ask a question before it reads what was dropped, as the join prompt
// does; it records what it read after the answer.
class AskingDropTarget : public QWidget, public IMessageHandler {
  public:
    using QWidget::QWidget;

    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT&) override {
        if (message != WM_COLUMNS_DROP) return false;
        const auto* payload = reinterpret_cast<const CountedPayload*>(lParam);
        if (asks) AskFor(this, QStringLiteral("Define the join now?"), MB_YESNO | MB_ICONQUESTION);
        read << (payload != nullptr ? payload->text : QStringLiteral("(none)"));
        freedWhenRead << (payload != nullptr ? payload->freed : -1);
        return true;
    }

    bool asks = false;
    QStringList read;
    QList<int> freedWhenRead;
};

// Answers every question as a user does: after the event loop has run for a while.
class PatientAnswers {
  public:
    PatientAnswers()
        : previous_(SetMessageBoxResponder([this](const MessageBoxRequest&) {
              ++asked;
              RunEventsWhileAsking();
              return IDYES;
          })) {}
    ~PatientAnswers() { SetMessageBoxResponder(previous_); }
    int asked = 0;

  private:
    MessageBoxResponder previous_;
};

class DragProtocolTest : public ::testing::Test {
  protected:
    void SetUp() override { SetMainWindow(top); }
    void TearDown() override { SetMainWindow(nullptr); }

    void Drop(QWidget* target) { PostDrop(target, WM_COLUMNS_DROP, std::make_unique<CountedPayload>(freed)); }
    QList<AskingDropTarget*> Chain() const { return {leaf, middle, top}; }

    int freed = 0;
    AskingDropTarget outside;  // above the main window: no message reaches it
    AskingDropTarget* top = new AskingDropTarget(&outside);
    AskingDropTarget* middle = new AskingDropTarget(top);
    AskingDropTarget* leaf = new AskingDropTarget(middle);
};

TEST_F(DragProtocolTest, EveryWindowUpToTheMainWindowGetsTheDropOnceAfterTheCurrentEvent) {
    Drop(leaf);
    EXPECT_TRUE(leaf->read.isEmpty()) << "the drop waits for the current event to end";
    QCoreApplication::sendPostedEvents();
    for (const AskingDropTarget* window : Chain()) EXPECT_EQ(window->read, QStringList{"orders"});
    EXPECT_TRUE(outside.read.isEmpty());
    EXPECT_EQ(freed, 1);
}

TEST_F(DragProtocolTest, WhatWasDroppedLivesUntilTheLastHandlerReturnsWhateverTheyAsk) {
    PatientAnswers answers;
    for (AskingDropTarget* asking : {leaf, middle}) {
        SCOPED_TRACE(asking == leaf ? "the target asks" : "a parent asks");
        for (AskingDropTarget* window : Chain()) {
            window->asks = window == asking;
            window->read.clear();
            window->freedWhenRead.clear();
        }
        freed = 0;
        Drop(leaf);
        Drop(leaf);  // a second drop waiting behind the first while its question is open
        QCoreApplication::sendPostedEvents();
        for (const AskingDropTarget* window : Chain()) {
            EXPECT_EQ(window->read, (QStringList{"orders", "orders"}));
            EXPECT_EQ(window->freedWhenRead.value(0), 0) << "nothing freed while the first drop is handled";
        }
        EXPECT_EQ(freed, 2);
    }
    EXPECT_EQ(answers.asked, 4);
}

TEST_F(DragProtocolTest, AWindowClosedBeforeItsTurnIsSkippedAndNoTargetDropsNothing) {
    Drop(leaf);
    delete leaf;
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(middle->read, QStringList{"orders"});
    EXPECT_EQ(top->read, QStringList{"orders"});

    Drop(nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(top->read.size(), 1);
}

}  // namespace
