/*
 * Checks CHitsEditor, a line editor placed in a grid cell that filters what is typed or pasted.
 * Each key press or paste is either taken into the accepted text and reported to the parent, or
 * refused with the old text left in place. Texts set by the program bypass the filter. Further
 * cases cover the byte limit of the stored encoding, the growth of the editor within its parent
 * and what remains when its window is gone. Most tests share a fixture that starts with "ab" and
 * the cursor behind it.
 */
#include "ControlsTestSupport.h"
#include "controls/HitsEditor.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {

// The editor's parent; counts the changes the editor reports.
class CellParent : public QWidget, public IMessageHandler {
  public:
    bool OnWindowMessage(uint32_t message, WPARAM, LPARAM, LRESULT& answer) override {
        // Messages other than a change are left unanswered and do not count.
        if (message != WM_DOC_MODIFIED) return false;
        ++modified;
        answer = 1;
        return true;
    }
    int modified = 0;
};

class HitsEditorTest : public ::testing::Test {
  protected:
    // Also called again inside the case loops to bring back the text "ab" and the cursor at 2. It
    // does not reset the parent's count, so the loop that checks the count clears it itself.
    void SetUp() override {
        parent.resize(150, 40);
        editor.identifier = 1;
        editor.SetTextLimit(31);
        editor.SetAcceptedText("ab");
        editor.CreateInCell(&parent, QRect(10, 5, 60, 20));
        editor.show();
        editor.setCursorPosition(2);
    }
    void Type(const QString& text) {
        for (QChar c : text) {
            // One event for each character, so the filter judges them one at a time. The key code
            // is unknown and the text alone carries the input.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&editor, &press);
        }
    }

    // Declared before the editor, so the editor is destroyed first and the parent never deletes a
    // member.
    CellParent parent;
    CHitsEditor editor;
};

TEST_F(HitsEditorTest, IdentifierFilterTurnsBlanksIntoUnderscoresAndRefusesTheRest) {
    // Each accepted character makes one report: "c1_" gives 3, "x." gives 1 for the x, and "-"
    // gives none.
    const struct {
        const char* typed;
        const char* shown;
        int reported;
    } cases[] = {
        {"c1_", "abc1_", 3}, {" ", "ab_", 1},       {"-", "ab", 0},
        {"x.", "abx", 1},    {"\xc3\xa9", "ab", 0},  // a letter outside ASCII
    };
    for (const auto& c : cases) {
        SetUp();
        parent.modified = 0;
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(editor.text(), c.shown) << c.typed;
        EXPECT_EQ(editor.AcceptedText(), c.shown) << c.typed;
        EXPECT_EQ(parent.modified, c.reported) << c.typed;
    }
}

TEST_F(HitsEditorTest, APasteWithAForbiddenCharacterIsRefusedWhole) {
    editor.setCursorPosition(1);
    QApplication::clipboard()->setText("xy-z");
    editor.paste();
    EXPECT_EQ(editor.text(), "ab");
    // The cursor must stay where it was, too, not just the text.
    EXPECT_EQ(editor.cursorPosition(), 1);
    EXPECT_EQ(parent.modified, 0);

    QApplication::clipboard()->setText("x y");
    editor.paste();
    // "x y" goes in between "a" and "b" with its blank changed. The whole paste makes one report,
    // not one for each character.
    EXPECT_EQ(editor.text(), "ax_yb");
    EXPECT_EQ(parent.modified, 1);
}

TEST_F(HitsEditorTest, WithoutTheIdentifierFlagEveryCharacterPasses) {
    editor.identifier = 0;
    Type("- .");
    EXPECT_EQ(editor.AcceptedText(), "ab- .");
}

TEST_F(HitsEditorTest, TextLimitAndProgramTextsAreNotFiltered) {
    Type(QString(40, 'x'));
    // The two characters already there leave room for 29 of the 40.
    EXPECT_EQ(editor.text().size(), 31);
    parent.modified = 0;
    editor.SetAcceptedText("not an identifier");
    EXPECT_EQ(editor.text(), "not an identifier");
    EXPECT_EQ(parent.modified, 0);
}

TEST_F(HitsEditorTest, TheLimitCountsTheBytesOfTheStoredEncoding) {
    const QString acutes =
        QString::fromUtf8("\xc3\xa9").repeated(14);  // 28 bytes in UTF-8, 14 in windows-1252
    const struct {
        TextEncoding encoding;
        const char* typed;
        int acceptedLetters;
    } cases[] = {
        {TextEncoding::Utf8, "xyzw", 3},  // 28 + 3 bytes fill the 31
        {TextEncoding::Windows1252, "xyzw", 4},
    };
    for (const auto& c : cases) {
        SetUp();
        editor.SetStoredEncoding(c.encoding);
        editor.SetAcceptedText(acutes);
        // The cursor counts characters, 14 here in both encodings, though the limit counts bytes.
        editor.setCursorPosition(int(acutes.size()));
        Type(c.typed);
        EXPECT_EQ(editor.AcceptedText(), acutes + QString(c.typed).left(c.acceptedLetters));
    }
    // A character the encoding cannot hold is refused with a message naming it.
    MessageBoxAnswers boxes;
    editor.identifier = 0;
    editor.SetStoredEncoding(TextEncoding::Windows1252);
    editor.SetAcceptedText("ab");
    editor.setCursorPosition(2);
    Type(QString::fromUtf8("\xe2\x98\x83"));  // a snowman has no windows-1252 byte
    EXPECT_EQ(editor.AcceptedText(), "ab");
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); })) << "told once the edit is over";
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(boxes.texts.front().contains(QString::fromUtf8("\xe2\x98\x83")));
}

TEST_F(HitsEditorTest, GrowsWithItsTextButNotPastTheParentsRightEdge) {
    Type("cdefghij");
    const int grown = editor.width();
    EXPECT_GT(grown, 60);
    // Together with the 10 characters already there this would be 32, one more than the limit of
    // 31, and wide enough to press the editor against the parent's edge.
    Type(QString(22, 'k'));
    // QRect::right is the last pixel inside, so a parent 150 wide gives 149.
    EXPECT_EQ(editor.geometry().right(), parent.width() - 1);
    editor.setText("a");
    editor.setCursorPosition(1);
    // A typed character makes the editor work out its size again, now for a text of two
    // characters.
    Type("b");
    EXPECT_EQ(editor.geometry().right(), parent.width() - 1);  // never shrinks
}

// The position is where the new text first departs from the accepted one: "abcd" adds its d at 3.
// A text that is merely a shorter beginning of the accepted one, such as "ab", gives -1.
TEST(HitsEditorDifference, FirstDifferingPosition) {
    const struct {
        const char* accepted;
        const char* text;
        int32_t position;
    } cases[] = {{"abc", "abX", 2}, {"abc", "abcd", 3}, {"abc", "ab", -1}, {"", "a", 0}, {"abc", "Xbc", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(CHitsEditor::FirstDifference(c.accepted, c.text), c.position) << c.accepted << c.text;
    }
}

TEST(HitsEditorWindow, TheAcceptedTextSurvivesTheWindow) {
    QWidget parent;
    CHitsEditor editor;
    editor.SetAcceptedText("kept");
    editor.CreateInCell(&parent, QRect(0, 0, 80, 20));
    EXPECT_TRUE(editor.IsCreated());
    // Opening in a cell selects the whole text.
    EXPECT_EQ(editor.selectedText(), "kept");
    editor.DestroyWindow();
    EXPECT_FALSE(editor.IsCreated());
    // Leaving the parent ends the window but not the editor object, which still holds its text.
    EXPECT_EQ(editor.parentWidget(), nullptr);
    EXPECT_EQ(editor.AcceptedText(), "kept");
}

}  // namespace

namespace {

TEST_F(HitsEditorTest, TheLeadingDigitFlagRefusesADigitFirstWithABeep) {
    editor.leadingDigit = 1;
    editor.SetAcceptedText("");
    int beeps = MessageBeepCount();
    Type("1");
    EXPECT_EQ(editor.text(), "");
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    // The digit passes here because a letter precedes it, and the identifier flag turns the blank
    // into an underscore.
    Type("a1 b");
    EXPECT_EQ(editor.text(), "a1_b");

    editor.identifier = 0;
    editor.leadingDigit = 0;
    // This flag alone changes blanks. With the identifier flag off and this one unset, a blank
    // stays a blank, as an earlier test shows.
    editor.space = 1;
    editor.SetAcceptedText("");
    beeps = MessageBeepCount();
    Type("x y-");
    EXPECT_EQ(editor.text(), "x_y-");  // only blanks change without the identifier flag
    EXPECT_EQ(MessageBeepCount(), beeps);
}

TEST_F(HitsEditorTest, TheTextItOpensWithIsTakenAsItIsAndCuttingItsEndPasses) {
    editor.SetAcceptedText("not-an id");
    editor.setCursorPosition(9);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // The rest, "not-an i", still holds a hyphen and a blank that typing could not have entered.
    // It is a beginning of the accepted text, for which FirstDifference gives -1.
    QApplication::sendEvent(&editor, &backspace);
    EXPECT_EQ(editor.text(), "not-an i");
    EXPECT_EQ(editor.AcceptedText(), "not-an i");
}

TEST(HitsEditorFocus, LosingTheFocusIsToldUpTheParents) {
    EditableParent parent;
    CHitsEditor editor;
    editor.CreateInCell(&parent, QRect(0, 0, 80, 20));
    // The event is sent by hand, so the test does not depend on the editor really having the
    // focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&editor, &out);
    EXPECT_EQ(parent.Count(WM_CELL_EDITOR_EVENT), 1);
    editor.DestroyWindow();
}

}  // namespace
