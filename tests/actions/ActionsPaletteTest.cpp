/*
 * Drives the palette's mouse handling and records what the windows under the pointer receive. A
 * press on a type button captures the mouse, moves send enter, scroll and leave messages to the
 * window below, and a release over a window posts a drop with a list holding the new action.
 * Because the drop is posted, the tests process events before they look for it. The last fixture
 * drops on a real actions tree instead of a recording window.
 */
#include "ActionTestSupport.h"

#include "actions/ActionDragList.h"
#include "actions/ActionTypes.h"
#include "actions/ActionsPalette.h"
#include "platform/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

namespace {

// One message a window received, with the drop list's contents read while it was delivered.
struct Received {
    uint32_t message = 0;
    QPoint point;
    QStringList dropped;  // "type name" of each item
    // -1 means that no drop was read; a drop gives 0 or 1.
    int32_t openFlag = -1;
    QPoint dropPoint;
};

// A window that records the drag messages it is sent or posted.
class RecordingWindow : public QWidget, public IMessageHandler {
  public:
    std::vector<Received> received;

    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT&) override {
        Received entry;
        entry.message = message;
        if (message == WM_TREE_DROP) {
            // The list is read during delivery and its contents are copied as text, so the tests
            // do not depend on how long the list or its items live.
            const auto* list = reinterpret_cast<const CActionDragList*>(lParam);
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                const CActionItem* item = list->GetAt(i);
                entry.dropped << QStringLiteral("%1 %2").arg(item->GetType()).arg(item->GetName());
                // The dropped item carries a type and a name but no specification; the receiving
                // tree provides one.
                EXPECT_EQ(item->GetSpecification(), nullptr);
            }
            entry.openFlag = list->openFlag;
            entry.dropPoint = list->dropPoint;
        } else if (message != WM_TREE_DRAG_LEAVE) {
            // The point is packed as two 16-bit halves, x in the low one. The casts to int16_t
            // restore the sign: 0xFFFF becomes -1, not 65535, which matters on a screen left of or
            // above the main one. The leave message is skipped here and keeps the default point.
            entry.point = QPoint(int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF));
        }
        received.push_back(entry);
        return true;
    }

    std::vector<uint32_t> Messages() const {
        std::vector<uint32_t> messages;
        for (const Received& entry : received) messages.push_back(entry.message);
        return messages;
    }
};

// The command id of button 0. Button n has the id 32820 + n, so the type buttons start at 32821.
constexpr int32_t kSelectTool = 32820;
constexpr int kForLoop = 19;

class ActionsPaletteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        palette.setGeometry(0, 0, 40, 400);
        palette.show();
        // The targets stand apart from the palette and from each other: x starts at 100 beside a
        // palette 40 wide, and the second begins at y 250, below the first one's end at 200. A
        // point therefore lies over one window at most.
        targets[0].setGeometry(100, 0, 200, 200);
        targets[1].setGeometry(100, 250, 200, 100);
        for (RecordingWindow& target : targets) target.show();
        // Lets the windows really appear, since the palette has to find them by screen position.
        QApplication::processEvents();
    }

    // A palette point over a window.
    QPoint Over(const QWidget& window, const QPoint& inside) const {
        // The palette takes points in its own coordinates even when they lie outside it, as
        // captured mouse moves do. The detour through global coordinates makes any window
        // reachable.
        return palette.mapFromGlobal(window.mapToGlobal(inside));
    }

    void Drag(int button, const QPoint& to, Qt::KeyboardModifiers releaseKeys = Qt::NoModifier) {
        palette.OnLButtonDown(button, Qt::NoModifier);
        // A first move within the palette, so that the drag is under way before the pointer
        // reaches the target.
        palette.OnMouseMove(QPoint(10, 10));
        palette.OnMouseMove(to);
        palette.OnLButtonUp(to, releaseKeys);
    }

    CActionsPalette palette{QStringLiteral("Actions"), nullptr};
    RecordingWindow targets[2];
};

TEST_F(ActionsPaletteTest, PrototypesAreTheTypesNamedAfterThemWithoutSpecification) {
    EXPECT_EQ(palette.GetPrototype(kSelectTool), nullptr);
    // 32820 + 25 = 32845 is one past the last type, and the selection tool at 32820 has no
    // prototype either.
    EXPECT_EQ(palette.GetPrototype(kSelectTool + 25), nullptr);
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const CActionItem* prototype = palette.GetPrototype(kSelectTool + type);
        ASSERT_NE(prototype, nullptr) << type;
        EXPECT_EQ(prototype->GetType(), type);
        EXPECT_EQ(prototype->GetSpecification(), nullptr);
    }
    EXPECT_EQ(palette.GetPrototype(kSelectTool + 1)->GetName(), "Search");
    EXPECT_EQ(palette.GetPrototype(kSelectTool + kForLoop)->GetName(), "For Loop");
    EXPECT_EQ(palette.GetPrototype(kSelectTool + 24)->GetName(), "New_Record_Builder");
}

TEST_F(ActionsPaletteTest, OnlyATypeButtonPressedWithoutAltCanBeDragged) {
    const struct {
        int button;
        Qt::KeyboardModifiers keys;
        bool captured;
    } cases[] = {
        {0, Qt::NoModifier, false},  // the selection tool
        {1, Qt::AltModifier, false},
        {1, Qt::NoModifier, true},
        {24, Qt::ControlModifier, true},
    };
    for (const auto& c : cases) {
        palette.OnLButtonDown(c.button, c.keys);
        EXPECT_EQ(palette.PressedButton(), c.button);
        EXPECT_EQ(palette.IsCaptured(), c.captured) << c.button;
        palette.OnMouseMove(Over(targets[0], QPoint(5, 5)));
        EXPECT_EQ(palette.IsDragging(), c.captured) << c.button;
        // Ends the press on every row, including those without capture, so that no state is
        // carried into the next one.
        palette.OnLButtonUp(QPoint(10, 10), Qt::NoModifier);  // over the palette: nothing is dropped
    }
    // A drop would still be waiting in the queue. Without this call the check below would pass
    // even if one had been posted.
    QApplication::processEvents();
    for (const Received& entry : targets[0].received) EXPECT_NE(entry.message, WM_TREE_DROP);
}

TEST_F(ActionsPaletteTest, DraggingTellsTheWindowsUnderThePointerAndDropsOneNewAction) {
    const QPoint first = Over(targets[0], QPoint(20, 30));
    const QPoint second = Over(targets[0], QPoint(40, 50));
    const QPoint third = Over(targets[1], QPoint(10, 10));
    palette.OnLButtonDown(kForLoop, Qt::NoModifier);
    palette.OnMouseMove(first);   // the drag starts over the first window
    // A second point in the same window must arrive as a scroll, not as another enter.
    palette.OnMouseMove(second);  // within the same window
    palette.OnMouseMove(third);   // onto the second window
    EXPECT_TRUE(palette.OnLButtonUp(third, Qt::NoModifier));
    EXPECT_FALSE(palette.IsCaptured());
    EXPECT_FALSE(palette.IsDragging());

    EXPECT_EQ(targets[0].Messages(),
              (std::vector<uint32_t>{WM_TREE_DRAG_ENTER, WM_TREE_DRAG_SCROLL, WM_TREE_DRAG_LEAVE}));
    // Entry 1 is the scroll message; its point is in screen coordinates, not relative to the
    // window.
    EXPECT_EQ(targets[0].received[1].point, targets[0].mapToGlobal(QPoint(40, 50)));
    EXPECT_EQ(targets[1].Messages(), (std::vector<uint32_t>{WM_TREE_DRAG_ENTER, WM_TREE_DRAG_LEAVE}));
    QApplication::processEvents();  // the drop is posted
    // The leave at the release comes before the posted drop, which makes the drop the third and
    // last message.
    ASSERT_EQ(targets[1].received.size(), 3u);
    const Received& drop = targets[1].received.back();
    EXPECT_EQ(drop.message, WM_TREE_DROP);
    EXPECT_EQ(drop.dropped, QStringList{"19 For Loop"});
    EXPECT_EQ(drop.openFlag, 1);
    EXPECT_EQ(drop.dropPoint, targets[1].mapToGlobal(QPoint(10, 10)));
}

TEST_F(ActionsPaletteTest, CtrlAtTheDropKeepsTheEditorClosed) {
    // The key counts at the release: the press in Drag is made without modifiers. The flag is then
    // 0 instead of the usual 1.
    Drag(2, Over(targets[0], QPoint(20, 20)), Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_FALSE(targets[0].received.empty());
    EXPECT_EQ(targets[0].received.back().openFlag, 0);
}

TEST_F(ActionsPaletteTest, EachDropKeepsWhatItCarried) {
    // Two drops before either is delivered: the second does not change what the first hands over.
    Drag(1, Over(targets[0], QPoint(20, 20)));
    Drag(2, Over(targets[0], QPoint(20, 20)));
    QApplication::processEvents();
    QStringList dropped;
    for (const Received& entry : targets[0].received) {
        if (entry.message == WM_TREE_DROP) dropped << entry.dropped;
    }
    EXPECT_EQ(dropped, (QStringList{"1 Search", "2 Insert"}));
}

TEST_F(ActionsPaletteTest, AClickWithoutMovingDropsNothing) {
    palette.OnLButtonDown(3, Qt::NoModifier);
    // The release lies over a target, yet without a move no drag has begun, so it returns false
    // and sends nothing at all.
    EXPECT_FALSE(palette.OnLButtonUp(Over(targets[0], QPoint(20, 20)), Qt::NoModifier));
    QApplication::processEvents();
    EXPECT_TRUE(targets[0].received.empty());
}

void SendMouse(QWidget* button, QEvent::Type type, const QPoint& globalPoint) {
    const QPoint local = button->mapFromGlobal(globalPoint);
    // Qt reports the buttons still held after the event, so a release of the left button has none,
    // while a press or move has it down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(globalPoint), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(button, &event);
}

TEST_F(ActionsPaletteTest, ButtonIsClickedOnlyWhenNotDragged) {
    auto* search = new QAction(QStringLiteral("Search"), &palette);
    // The action's data carries the command id, from which the palette gets the button: 32821 -
    // 32820 = 1.
    search->setData(kSelectTool + 1);
    palette.addAction(search);
    int clicks = 0;
    QObject::connect(search, &QAction::triggered, [&clicks] { ++clicks; });
    QWidget* button = palette.widgetForAction(search);
    ASSERT_NE(button, nullptr);
    const QPoint onButton = button->mapToGlobal(button->rect().center());

    SendMouse(button, QEvent::MouseButtonPress, onButton);
    SendMouse(button, QEvent::MouseButtonRelease, onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(palette.PressedButton(), 1);

    const QPoint onTarget = targets[0].mapToGlobal(QPoint(20, 20));
    SendMouse(button, QEvent::MouseButtonPress, onButton);
    SendMouse(button, QEvent::MouseMove, onTarget);
    EXPECT_TRUE(palette.IsDragging());
    SendMouse(button, QEvent::MouseButtonRelease, onTarget);
    // The count is unchanged: after a drag the release counts as a drop and must not also trigger
    // the action.
    EXPECT_EQ(clicks, 1);
    QApplication::processEvents();
    ASSERT_FALSE(targets[0].received.empty());
    EXPECT_EQ(targets[0].received.back().dropped, QStringList{"1 Search"});

    // Dragged away and back: released over its own button, it neither drops nor clicks.
    SendMouse(button, QEvent::MouseButtonPress, onButton);
    SendMouse(button, QEvent::MouseMove, onTarget);
    SendMouse(button, QEvent::MouseMove, onButton);
    SendMouse(button, QEvent::MouseButtonRelease, onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(palette.IsCaptured());
}

class PaletteDropOnTreeTest : public ActionsWindowFixture {
  protected:
    void SetUp() override {
        // The base fixture comes first because the window it prepares is loaded and shown right
        // after.
        ActionsWindowFixture::SetUp();
        window.LoadTree("shop.vaf");
        window.setGeometry(100, 0, 400, 300);
        window.show();
        palette.setGeometry(0, 0, 40, 400);
        palette.show();
        QApplication::processEvents();
    }

    CActionsPalette palette{QStringLiteral("Actions"), nullptr};
};

TEST_F(PaletteDropOnTreeTest, ADroppedTypeBecomesANewActionOfTheTree) {
    CActionTreeCtrl& tree = window.Tree();
    const QRect rootRow = tree.visualItemRect(tree.RootNode());
    // 40 pixels right of and 20 below the root row's lower left corner. The tree has no other row
    // yet, so this is the empty area under the root.
    const QPoint below = tree.viewport()->mapToGlobal(rootRow.bottomLeft() + QPoint(40, 20));
    palette.OnLButtonDown(kForLoop, Qt::NoModifier);
    palette.OnMouseMove(palette.mapFromGlobal(below));
    // Ctrl keeps the editor closed, so the test needs no editor window for the new action.
    palette.OnLButtonUp(palette.mapFromGlobal(below), Qt::ControlModifier);
    QApplication::processEvents();

    // The prototype's name "For Loop" appears in the tree with an underscore, indented one level
    // as a child of the root.
    EXPECT_EQ(TreeOutline(), (QStringList{"shop.vaf", "  For_Loop"}));
    const CActionItem* added = CActionTreeCtrl::ItemOf(tree.RootNode()->child(0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetType(), kForLoop);
    EXPECT_NE(added->GetSpecification(), nullptr);
    // The palette's own prototype stays as it was.
    EXPECT_EQ(palette.GetPrototype(kSelectTool + kForLoop)->GetSpecification(), nullptr);
}

}  // namespace
