/*
 * Runs the Script action's editor through its real controls and compares what they show with what
 * the action stores. A test starts at OpenScript, which adds an action, fills its specification
 * and opens the editor; SaveAction carries the controls back into the specification, and the tests
 * read it there through SpecOf. The editor shows line ends as newlines while the stored script may
 * use other characters, so the find and replace tests work with positions in both texts. The
 * remaining tests cover a read-only file and the layout on resizing.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/EditorTextFields.h"
#include "actions/ScriptActionWindow.h"
#include "model/SearchEngine.h"
#include "model/specs/ScriptSpecification.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

class ScriptActionWindowTest : public EditorWindowTest<CScriptActionWindow> {
  protected:
    ScriptActionWindowTest() : EditorWindowTest(AppIds::IDR_SCRIPT_ACTION) {}

    // The cast gives null for an action of another kind, and the callers use the result unchecked.
    // It suits the items made here because they are added as Script actions.
    static TScriptSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TScriptSpecification*>(item->GetSpecification());
    }
    // The static cast checks nothing: it holds as long as the control with this id is a plain text
    // edit, so a change of the control's class has to be followed here.
    static QPlainTextEdit* ScriptEdit(CScriptActionWindow* editor) {
        return static_cast<QPlainTextEdit*>(FindControl(editor, CScriptActionWindow::kScriptEdit));
    }
    static QComboBox* ScopeList(CScriptActionWindow* editor) {
        return static_cast<QComboBox*>(FindControl(editor, CScriptActionWindow::kScopeList));
    }
    // A Script action holding the texts, opened in its editor.
    CScriptActionWindow* OpenScript(const char* script, const char* scope) {
        CActionItem* item = Add(action_type::kScript, "Greet");
        const CText scriptText(script), scopeText(scope);
        SpecOf(item)->SetScriptText(&scriptText);
        SpecOf(item)->SetScope(&scopeText);
        // Adding the action and setting its texts come before this reset, so a later IsModified
        // tells what happened from the opening on.
        owner_->SetModified(false);
        return Open(item);
    }
};

TEST_F(ScriptActionWindowTest, ShowsTheScriptInLinesAndStoresItWithCarriageReturns) {
    CScriptActionWindow* editor = OpenScript("var a = 1;\rreturn a;", "immed");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Greet");
    EXPECT_EQ(editor->ParentFrame()->size(), QSize(360, 260));
    // As narrow as the scope's label and list allow, which is wider than 300 in the tests' font.
    EXPECT_GE(editor->ParentFrame()->minimumWidth(), 300);
    EXPECT_EQ(editor->ParentFrame()->minimumHeight(), 160);
    EXPECT_EQ(ScriptEdit(editor)->toPlainText(), "var a = 1;\nreturn a;");
    EXPECT_EQ(ScopeList(editor)->currentText(), "Immediate");
    EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
    ReloadInto(editor);
    EXPECT_FALSE(owner_->IsModified()) << "nor is loading again into the bound editor";

    // The append starts a new line, so the stored script gains a carriage return before the added
    // text as well as the text itself.
    ScriptEdit(editor)->appendPlainText("// done");
    EXPECT_TRUE(owner_->IsModified());
    // Entry 0 is Local and entry 1 is Immediate, so this changes the scope from the stored immed
    // to local.
    ScopeList(editor)->setCurrentIndex(0);

    // The checks go on with the item returned here, and a second editor is opened on it below; the
    // first editor is not used again.
    CActionItem* saved = SaveAndReopen(editor, "Greet");
    ASSERT_NE(saved, nullptr);
    CText script, scope;
    SpecOf(saved)->GetScriptText(script);
    SpecOf(saved)->GetScope(scope);
    EXPECT_TRUE(script.EqualCase(CText("var a = 1;\rreturn a;\r// done"), true));
    EXPECT_TRUE(scope.EqualCase(CText("local"), true));

    CScriptActionWindow* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ScriptEdit(reopened)->toPlainText(), "var a = 1;\nreturn a;\n// done");
    EXPECT_EQ(ScopeList(reopened)->currentText(), "Local");
}

// The stored scope stays as it stands (absent included) until the other scope is chosen.
TEST_F(ScriptActionWindowTest, OnlyTheExactImmediateScopeLoadsAsImmediate) {
    // The match is case-sensitive: IMMED shows as Local just as an absent scope does. A plain save
    // leaves such a value untouched, while choosing the other entry writes the exact lower-case
    // word, so IMMED becomes immed.
    const struct {
        const char* stored;
        const char* shown;
        const char* chosenBack;  // the scope stored once the other entry is chosen
    } cases[] = {{"immed", "Immediate", "local"},
                 {"IMMED", "Local", "immed"},
                 {"", "Local", "immed"},
                 {"Local", "Local", "immed"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        CScriptActionWindow* editor = OpenScript("", row.stored);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(ScopeList(editor)->currentText(), row.shown);
        editor->SaveAction();
        CText scope;
        SpecOf(editor->GetActionItem())->GetScope(scope);
        // An empty scope is compared as an empty string without asking the text for its
        // characters.
        EXPECT_EQ(QString::fromUtf8(scope.IsEmpty() ? "" : scope.GetText()), row.stored)
            << "unchosen, the stored scope stays";
        // The list has two entries, so one minus the index picks the other: 0 gives 1 and 1 gives
        // 0. The save before this line must come first, or the unchosen case would go untested.
        ScopeList(editor)->setCurrentIndex(1 - ScopeList(editor)->currentIndex());
        editor->SaveAction();
        SpecOf(editor->GetActionItem())->GetScope(scope);
        EXPECT_EQ(QString::fromUtf8(scope.GetText()), row.chosenBack);
        editor->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(ScriptActionWindowTest, FindAndReplaceWorkOnTheScriptText) {
    CScriptActionWindow* editor = OpenScript("alert(name);\rname = 1;", "local");
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* edit = ScriptEdit(editor);
    QTextCursor cursor = edit->textCursor();
    // Position 6 is just after the opening bracket, at the first name.
    cursor.setPosition(6);
    edit->setTextCursor(cursor);

    CActionMatch match;
    // With true the context starts at the beginning of the script, position 0; with false it
    // starts at the cursor, position 6. The row is -1 because the script is a single value and not
    // a list of rows.
    ASSERT_TRUE(editor->GetFindContext(match, true));
    EXPECT_EQ(match.GetPropertyId(), script_property::kScriptText);
    EXPECT_EQ(match.GetRow(), -1);
    EXPECT_EQ(match.GetPosition(), 0);
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPosition(), 6);

    match.SetMatch(13, 4);  // "name" on the second line, find counting the stored line end
    editor->ShowFoundText(match);
    EXPECT_EQ(edit->textCursor().selectedText(), "name");
    editor->ReplaceFoundText(match, QString(), "user");
    EXPECT_EQ(edit->toPlainText(), "alert(name);\nuser = 1;");
    EXPECT_TRUE(owner_->IsModified());
    edit->undo();
    EXPECT_EQ(edit->toPlainText(), "alert(name);\nname = 1;") << "a replacement is undoable";
}

// Find searches the saved script as it is stored, as the find dialog does; the match is selected and
// replaced at its place whatever line ends the script is stored with.
TEST_F(ScriptActionWindowTest, FindAndReplaceHitTheMatchAfterLineEndsOfEveryKind) {
    // In the editor a line end counts as one position, so the first match is at 9 in every row. In
    // the stored text it is at 9 with single line ends, at 12 with pairs and at 10 in the mixed
    // script. Using a stored position unconverted would select the wrong characters.
    const struct {
        const char* stored;
        const char* replaced;
    } cases[] = {
        {"a;\rb;\rc;\rname = 1;\rname", "a;\rb;\rc;\ruser = 1;\rname"},
        {"a;\nb;\nc;\nname = 1;\nname", "a;\nb;\nc;\nuser = 1;\nname"},
        {"a;\r\nb;\r\nc;\r\nname = 1;\r\nname", "a;\r\nb;\r\nc;\r\nuser = 1;\r\nname"},
        // An edited script keeps every line end its edit did not touch.
        {"a;\r\nb;\nc;\rname = 1;\r\nname", "a;\r\nb;\nc;\ruser = 1;\r\nname"},
    };
    CSearchEngine engine(CText("name"), false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CScriptActionWindow* editor = OpenScript(c.stored, "local");
        ASSERT_NE(editor, nullptr);
        QPlainTextEdit* edit = ScriptEdit(editor);
        TQuerySpecification* script = editor->GetActionItem()->GetSpecification();
        const auto findFromCursor = [&] {
            // The save comes first because the search reads the specification: it has to hold the
            // replacement made in the editor before the next search.
            editor->SaveAction();
            CActionMatch match;
            editor->GetFindContext(match, false);
            script->SetSearchEngine(&engine);
            // The script's row of -1 becomes 0 here, and a negative position is raised to 0. A
            // status of 0 means a match was found, and match then tells its place.
            const int16_t status = script->FindInProperties(match, match.GetPropertyId(), match.GetRow() + 1,
                                                            std::max(match.GetPosition(), 0));
            // The specification is given the address of a local engine, so it is taken away again
            // right after the search.
            script->ClearSearchEngine();
            if (status == 0) editor->ShowFoundText(match);
            return status == 0;
        };
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(6);  // the start of the third line
        edit->setTextCursor(cursor);

        ASSERT_TRUE(findFromCursor());
        EXPECT_EQ(edit->textCursor().selectionStart(), 9);
        EXPECT_EQ(edit->textCursor().selectedText(), "name");
        // The match passed is empty, so the place to replace has to come from what ShowFoundText
        // left in the editor.
        editor->ReplaceFoundText(CActionMatch(), QString(), "user");
        ASSERT_TRUE(findFromCursor()) << "the next find starts after the replacement";
        // The replacement is as long as the word it replaces, so the last match stays at 19: nine
        // characters of the fourth line after 9, then one line end.
        EXPECT_EQ(edit->textCursor().selectionStart(), 19);
        EXPECT_EQ(edit->textCursor().selectedText(), "name");

        editor->SaveAction();
        // The comparison is byte for byte, so a line end turned into another kind anywhere in the
        // script fails the row.
        EXPECT_EQ(QByteArray(StoredPropertyText(script, script_property::kScriptText).GetText()), c.replaced);
        editor->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(ScriptActionWindowTest, AReadOnlyFileDisablesTheControls) {
    CScriptActionWindow* editor = OpenScript("x", "local");
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    // The file turns read-only after the editor has opened, so the editor has to be told to bring
    // its controls in line.
    editor->RefreshEditable(false);
    for (int id : {CScriptActionWindow::kScopeLabel, CScriptActionWindow::kScopeList,
                   CScriptActionWindow::kScriptLabel, CScriptActionWindow::kScriptEdit})
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
}

TEST_F(ScriptActionWindowTest, TheLayoutFillsTheWindowAndStopsWhereItWouldVanish) {
    CScriptActionWindow* editor = OpenScript("x", "local");
    ASSERT_NE(editor, nullptr);
    editor->resize(400, 300);
    QWidget* list = FindControl(editor, CScriptActionWindow::kScopeList);
    QWidget* label = FindControl(editor, CScriptActionWindow::kScriptLabel);
    QWidget* edit = FindControl(editor, CScriptActionWindow::kScriptEdit);
    const int margin = IsLargeFontMode() ? 11 : 9;
    // QRect's right and bottom are the last pixel inside, so one is added to get the edge that the
    // margin is measured from.
    EXPECT_EQ(list->geometry().right() + 1, 400 - margin);
    EXPECT_EQ(edit->geometry().right() + 1, 400 - margin);
    EXPECT_EQ(edit->geometry().bottom() + 1, 300 - margin);
    EXPECT_GT(edit->y(), label->geometry().bottom());

    const QRect listBefore = list->geometry(), labelBefore = label->geometry(), editBefore = edit->geometry();
    // At this width the list would be left with a width of -1. The layout then moves none of the
    // three controls, rather than the list alone, so they keep the geometry they had at 400 by
    // 300.
    editor->resize(list->x() + margin - 1, 300);
    EXPECT_EQ(list->geometry(), listBefore);
    EXPECT_EQ(label->geometry(), labelBefore);
    EXPECT_EQ(edit->geometry(), editBefore);
}

}  // namespace
