/*
 * Drives the editor window of a For loop action: what a new loop shows and stores, how the
 * direction changes the step label, where a find starts, and what a read-only file disables. Most
 * tests open a fresh action named Count through OpenNewLoop, work on the Qt controls looked up by
 * id, and read the controls or the action's specification back. What was typed is checked in the
 * specification after SaveAction or SaveAndReopen has run.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/ForLoopActionWindow.h"
#include "model/SearchEngine.h"
#include "model/specs/LoopSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using Window = CForLoopActionWindow;

class ForLoopActionWindowTest : public EditorWindowTest<Window> {
  protected:
    ForLoopActionWindowTest() : EditorWindowTest(AppIds::IDR_FOR_LOOP_ACTION) {}

    // The cast gives null for an item whose specification is of another type, and callers use the
    // result unchecked, so pass only items added as kForLoop.
    static TForSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TForSpecification*>(item->GetSpecification());
    }
    // The cast is unchecked: the id has to belong to a line edit.
    static QLineEdit* Edit(Window* editor, int id) {
        return static_cast<QLineEdit*>(FindControl(editor, id));
    }
    static QComboBox* Direction(Window* editor) {
        return static_cast<QComboBox*>(FindControl(editor, Window::kDirectionList));
    }
    static QString StepLabel(Window* editor) {
        return static_cast<QLabel*>(FindControl(editor, Window::kStepLabel))->text();
    }
    // The modified flag is cleared after the action is added and before its editor opens, so a
    // later IsModified tells of the editor and not of the setup.
    Window* OpenNewLoop() {
        CActionItem* item = Add(action_type::kForLoop, "Count");
        owner_->SetModified(false);
        return Open(item);
    }
};

bool Holds(const CText& text, const char* expected) {
    return text.EqualCase(CText(expected), true);
}

TEST_F(ForLoopActionWindowTest, ANewLoopShowsAndStoresTheDefaults) {
    Window* editor = OpenNewLoop();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Count");
    // As low as the five rows allow, which is more than 200 in the tests' font.
    EXPECT_EQ(editor->ParentFrame()->size(), editor->ParentFrame()->minimumSize());
    EXPECT_EQ(editor->ParentFrame()->minimumWidth(), 360);
    EXPECT_GE(editor->ParentFrame()->minimumHeight(), 200);
    EXPECT_EQ(Edit(editor, Window::kCounterEdit)->text(), "");
    EXPECT_EQ(Edit(editor, Window::kStartEdit)->text(), "1");
    EXPECT_EQ(Direction(editor)->currentText(), "Up");
    // The ampersand is part of what text() returns, so the expected label has to carry it.
    EXPECT_EQ(StepLabel(editor), "Incre&ment By:");
    EXPECT_EQ(Edit(editor, Window::kEndEdit)->text(), "");
    EXPECT_EQ(Edit(editor, Window::kStepEdit)->text(), "1");
    EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
    ReloadInto(editor);
    EXPECT_FALSE(owner_->IsModified()) << "nor is loading again into the bound editor";

    editor->SaveAction();
    TForSpecification* loop = SpecOf(editor->GetActionItem());
    EXPECT_TRUE(Holds(loop->Start(), "1"));
    EXPECT_EQ(loop->GetSign(), 1);
    EXPECT_TRUE(Holds(loop->End(), ""));
    EXPECT_TRUE(Holds(loop->Increment(), "1"));
    EXPECT_TRUE(Holds(loop->LoopVariable(), ""));
}

TEST_F(ForLoopActionWindowTest, DownChangesTheStepLabelAtOnceAndIsSavedWithTheTypedTexts) {
    Window* editor = OpenNewLoop();
    ASSERT_NE(editor, nullptr);
    // Index 1 is the Down entry. The label and the modified flag are checked before any text is
    // typed, so both follow from the direction alone.
    Direction(editor)->setCurrentIndex(1);
    EXPECT_EQ(StepLabel(editor), "Decre&ment By:");
    EXPECT_TRUE(owner_->IsModified());
    Edit(editor, Window::kCounterEdit)->setText("i");
    Edit(editor, Window::kStartEdit)->setText("<@VAR n>");
    Edit(editor, Window::kEndEdit)->setText("0");
    Edit(editor, Window::kStepEdit)->setText("-2 ");

    CActionItem* saved = SaveAndReopen(editor, "Count");
    ASSERT_NE(saved, nullptr);
    TForSpecification* loop = SpecOf(saved);
    EXPECT_TRUE(Holds(loop->LoopVariable(), "i"));
    EXPECT_TRUE(Holds(loop->Start(), "<@VAR n>"));
    EXPECT_TRUE(Holds(loop->End(), "0"));
    EXPECT_TRUE(Holds(loop->Increment(), "-2 ")) << "stored as typed";
    EXPECT_EQ(loop->GetSign(), -1);

    Window* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Direction(reopened)->currentText(), "Down");
    EXPECT_EQ(StepLabel(reopened), "Decre&ment By:");
    EXPECT_EQ(Edit(reopened, Window::kCounterEdit)->text(), "i");
}

TEST_F(ForLoopActionWindowTest, AnyStoredDirectionButMinusOneLoadsAsUp) {
    // The rows 0, 2 and -2 show that the load compares with exactly -1: a test for a negative sign
    // would wrongly show -2 as Down.
    const struct {
        int32_t sign;
        const char* shown;
    } cases[] = {{1, "Up"}, {-1, "Down"}, {0, "Up"}, {2, "Up"}, {-2, "Up"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.sign);
        CActionItem* item = Add(action_type::kForLoop, "Count");
        SpecOf(item)->SetSign(row.sign);
        Window* editor = Open(item);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Direction(editor)->currentText(), row.shown);
        // Each round adds another action, so its window is closed and pending deletions are run
        // before the next one opens.
        editor->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(ForLoopActionWindowTest, FindStartsInTheFocusedEditOrTheCounterVariable) {
    Window* editor = OpenNewLoop();
    ASSERT_NE(editor, nullptr);
    frame_->activateWindow();
    Direction(editor)->setFocus();
    // Focus may arrive only after events are processed, so the test waits for it before asking for
    // a context that depends on it.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Direction(editor); }));
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindContext(match, false));
    // The direction list is no edit, so the context falls back to the counter variable, property
    // 160, with row -1 for a text without rows.
    EXPECT_EQ(match.GetPropertyId(), 160);
    EXPECT_EQ(match.GetRow(), -1);

    QLineEdit* end = Edit(editor, Window::kEndEdit);
    end->setText("count + 10");
    end->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == end; }));
    // In "count + 10" position 8 lies just before the "1". With false the context starts at that
    // cursor; with true it starts at 0.
    end->setCursorPosition(8);
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), 162);
    EXPECT_EQ(match.GetPosition(), 8);
    ASSERT_TRUE(editor->GetFindContext(match, true));
    EXPECT_EQ(match.GetPosition(), 0);

    // The match still carries property 162 from the context above. Characters 0 to 4 are "count",
    // so "total" takes their place and " + 10" stays, although the second argument is an empty
    // string.
    match.SetMatch(0, 5);
    editor->ShowFoundText(match);
    editor->ReplaceFoundText(match, QString(), "total");
    EXPECT_EQ(end->text(), "total + 10");
}

TEST_F(ForLoopActionWindowTest, AReadOnlyFileDisablesTheControls) {
    Window* editor = OpenNewLoop();
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    // The editor was opened while the file could still be written, so it is refreshed after the
    // file's state changes.
    editor->RefreshEditable(false);
    for (int id : {Window::kGroupBox, Window::kCounterLabel, Window::kCounterEdit, Window::kStartLabel,
                   Window::kStartEdit, Window::kDirectionLabel, Window::kDirectionList, Window::kEndLabel,
                   Window::kEndEdit, Window::kStepLabel, Window::kStepEdit})
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
}

}  // namespace
