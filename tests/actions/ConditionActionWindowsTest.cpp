/*
 * Drives the If/Else and While condition editors through their controls and checks what ends up in
 * the action's specification. A test writes condition rows and an expression text to a new action,
 * opens its editor, works on the grid, the text field and the view button, then saves and reads
 * the specification back. Rows and text are stored separately, and whether they agree decides if
 * the editor opens in the basic view, with the grid, or in the advanced view, with the free text.
 * The setup helpers clear the file's modified flag before the editor opens, so later checks of
 * that flag measure the editor alone.
 */
#include "EditorWindowTestSupport.h"

#include "actions/ActionTypes.h"
#include "actions/IfElseActionWindow.h"
#include "actions/WhileLoopActionWindow.h"
#include "controls/ExpressionGridListCtrl.h"
#include "model/ApplicationFileFormat.h"
#include "model/SearchEngine.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/LoopSpecifications.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/resources/AppIds.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// One condition row as literals, in the order of the grid's columns. The conjunction carries its
// trailing blank ("and "), and the code is the stored operator such as "iseq", not the "=" that
// the grid shows.
struct RowTexts {
    const char* conjunction;
    const char* left;
    const char* code;
    const char* right;
};

// The texts go through WriteTextField with the field size, because the record holds fixed
// character arrays rather than strings. An empty list gives an empty array, which stands for an
// action without conditions.
TExpressionInfoArray MakeRows(std::initializer_list<RowTexts> rows) {
    TExpressionInfoArray array;
    for (const RowTexts& row : rows) {
        ExpressionInfoRecord record;
        WriteTextField(record.conjunction, kConditionFieldSize, CText(row.conjunction));
        WriteTextField(record.left, kConditionFieldSize, CText(row.left));
        WriteTextField(record.operatorCode, kConditionFieldSize, CText(row.code));
        WriteTextField(record.right, kConditionFieldSize, CText(row.right));
        array.Add(record);
    }
    return array;
}

// Taking the array by reference keeps its size in the type, so passing a plain pointer or a field
// of another length does not compile.
QString Field(const char (&field)[kConditionFieldSize]) {
    CText text;
    ReadTextField(field, kConditionFieldSize, text);
    return TextToString(text);
}

bool Holds(const CText& text, const char* expected) {
    return text.EqualCase(CText(expected), true);
}

// The parts both condition editors share, reached by their control ids.
template <typename Window>
struct ConditionControls {
    // The constructor lets the window type be deduced, so tests write ConditionControls
    // controls(editor) for either editor. The pointer is only borrowed: after CloseFrame and
    // FlushDeletes the object must not be used again.
    explicit ConditionControls(Window* editor) : editor(editor) {}
    // The control is looked up again on each call. The dynamic cast gives null if the id names
    // another kind of control, while the static casts in Edit and Button rely on the id being
    // right.
    CExpressionGridListCtrl* Grid() const {
        return dynamic_cast<CExpressionGridListCtrl*>(FindControl(editor, Window::kGrid));
    }
    QPlainTextEdit* Edit() const {
        return static_cast<QPlainTextEdit*>(FindControl(editor, Window::kExpressionEdit));
    }
    QPushButton* Button() const {
        return static_cast<QPushButton*>(FindControl(editor, Window::kViewButton));
    }
    // Cells come back as displayed, so a stored row {"", "a", "iseq", "1"} reads as "", "a", "=",
    // "1".
    QStringList Row(int row) const {
        QStringList cells;
        for (int column = 0; column < 4; ++column) cells << Grid()->GetCellText(row, column);
        return cells;
    }
    Window* editor;
};

// The text that the rows {"", a, iseq, 1} and {"and ", b, isnt, 2} produce: operands in single
// quotes, iseq as =, isnt as !=, one pair of parentheses per row. Tests pair it with those rows to
// get the basic view, so it has to change together with them.
const char kTwoRowsText[] = "('a'='1') and ('b'!='2')";

// ---- If, Else If, Else ----

class IfElseActionWindowTest : public EditorWindowTest<CIfElseActionWindow> {
  protected:
    using Window = CIfElseActionWindow;
    IfElseActionWindowTest() : EditorWindowTest(AppIds::IDR_IF_ELSE_ACTION) {}

    // Null when the item's specification is of another type, so the tests dereference the result
    // only while the item is an If. Fetch it anew after a save that changes the type.
    static TIfSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TIfSpecification*>(item->GetSpecification());
    }
    // Rows and text are set independently, which lets a test store a pair that disagrees and so
    // force the advanced view. The flag is reset last, after all the setup, so that it reports
    // only what the editor does.
    CActionItem* AddIf(const QString& name, const TExpressionInfoArray& rows, const char* text) {
        CActionItem* item = Add(action_type::kIf, name);
        SpecOf(item)->SetConditionRows(&rows);
        SpecOf(item)->ConditionText() = text;
        owner_->SetModified(false);
        return item;
    }
    static QComboBox* Kind(Window* editor) {
        return static_cast<QComboBox*>(FindControl(editor, Window::kKindList));
    }
    static int Image(CActionItem* item) {
        return item->GetTreeNode()->data(0, CActionTreeCtrl::kImageRole).toInt();
    }
};

// The second case differs from the rows' text in letter case alone and still opens the basic view.
// The third has "or" where the rows say "and", so the text can't be shown as rows and the advanced
// view opens with the grid filled but disabled. The fourth has a text and no rows.
TEST_F(IfElseActionWindowTest, TheViewIsChosenAtLoadByComparingTheTextWithTheRows) {
    const struct {
        const char* text;
        bool rows;
        bool advanced;
    } cases[] = {
        {kTwoRowsText, true, false},
        {"('A'='1') AND ('b'!='2')", true, false},  // letter case is ignored
        {"('a'='1') or ('b'!='2')", true, true},
        {"<@VAR x> > 3", false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const TExpressionInfoArray rows = row.rows
                                              ? MakeRows({{"", "a", "iseq", "1"}, {"and ", "b", "isnt", "2"}})
                                              : TExpressionInfoArray();
        Window* editor = Open(AddIf("Check", rows, row.text));
        ASSERT_NE(editor, nullptr);
        ConditionControls controls(editor);
        EXPECT_EQ(editor->IsAdvancedView(), row.advanced);
        EXPECT_EQ(controls.Edit()->isVisible(), row.advanced);
        EXPECT_EQ(controls.Button()->text(), row.advanced ? "&Basic <<" : "&Advanced >>");
        EXPECT_EQ(controls.Grid()->isEnabled(), !row.advanced);
        // With a text but no rows the grid stays empty; the blank starting row is given only when
        // both are missing.
        EXPECT_EQ(controls.Grid()->RowCount(), row.rows ? 2 : 0);
        if (row.advanced) {
            EXPECT_EQ(controls.Edit()->toPlainText(), row.text);
        }
        // The advanced view needs 120 more pixels of minimum height, 340 against 220, at the same
        // width.
        const QSize minimum = row.advanced ? QSize(360, 340) : QSize(360, 220);
        EXPECT_EQ(editor->ParentFrame()->minimumSize(), minimum);
        EXPECT_FALSE(owner_->IsModified()) << "loading is not a change";
        // The window has to be gone before the next case opens its own; controls points into it
        // and ends with this pass.
        editor->CloseFrame();
        FlushDeletes();
    }
}

TEST_F(IfElseActionWindowTest, AnActionWithoutRowsAndTextOpensWithOneBlankRowAndSavesIt) {
    Window* editor = Open(AddIf("Check", {}, ""));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetDocument()->Title(), "shop.vaf : Check");
    EXPECT_EQ(editor->ParentFrame()->size(), QSize(470, 220));
    ConditionControls controls(editor);
    EXPECT_FALSE(editor->IsAdvancedView());
    ASSERT_EQ(controls.Grid()->RowCount(), 1);
    // The blank row already has an operator, and this default is what gets stored as "iseq" below.
    EXPECT_EQ(controls.Row(0), QStringList({"", "", "=", ""}));
    EXPECT_FALSE(owner_->IsModified());

    // The text goes in through the grid's cell editor and not through SetCellText, so that typing
    // itself is what marks the file as modified. It lands in the left operand, as the saved row
    // shows.
    controls.Grid()->TextEditor().insert("<@VAR n>");
    EXPECT_TRUE(owner_->IsModified()) << "typing in a cell is a change";
    // Checks go on with the returned item, since the file has been reopened and the earlier item
    // and editor no longer count.
    CActionItem* saved = SaveAndReopen(editor, "Check");
    ASSERT_NE(saved, nullptr);
    TExpressionInfoArray rows;
    SpecOf(saved)->GetConditionRows(rows);
    ASSERT_EQ(rows.GetCount(), 1u);
    EXPECT_EQ(Field(rows.ElementAt(0)->left), "<@VAR n>");
    EXPECT_EQ(Field(rows.ElementAt(0)->operatorCode), "iseq");
    // An operand left empty still gets its quotes in the generated text, hence the '' on the
    // right.
    EXPECT_TRUE(Holds(SpecOf(saved)->ConditionText(), "('<@VAR n>'='')"));
}

// The stored text doesn't match the rows, so the editor opens in the advanced view, and going back
// to basic would lose the expression. The test walks through the answers No and Yes, then through
// a switch that has nothing to lose.
TEST_F(IfElseActionWindowTest, BasicAsksBeforeDroppingTheExpressionAndAnEmptiedEditSavesTheRows) {
    CActionItem* item =
        AddIf("Check", MakeRows({{"", "a", "iseq", "1"}, {"and ", "b", "isnt", "2"}}), "<@VAR ready>");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    ConditionControls controls(editor);
    ASSERT_TRUE(editor->IsAdvancedView());
    const int advancedHeight = editor->ParentFrame()->height();

    // The answer has not been set yet and stands for No here, so one question is asked and the
    // view stays.
    controls.Button()->click();
    ASSERT_EQ(boxes_.texts.size(), 1);
    EXPECT_EQ(
        boxes_.texts[0],
        "The changes you made to the expression will be lost if you switch back to the Basic view. Are you "
        "sure you want to continue?");
    EXPECT_TRUE(editor->IsAdvancedView()) << "No keeps the advanced view";
    EXPECT_EQ(controls.Edit()->toPlainText(), "<@VAR ready>");

    controls.Edit()->clear();
    EXPECT_TRUE(owner_->IsModified());
    // Saving takes place in the advanced view with an empty edit. The rows behind it are still
    // there, and their text is stored instead of an empty condition.
    editor->SaveAction();
    EXPECT_TRUE(Holds(SpecOf(item)->ConditionText(), kTwoRowsText))
        << "an emptied edit stores the rows' text";

    boxes_.answer = IDYES;
    // The edit was emptied above; filling it with a text unlike the rows' makes the next click ask
    // again, this time answered with Yes.
    controls.Edit()->setPlainText("<@VAR ready>");
    controls.Button()->click();
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_FALSE(editor->IsAdvancedView());
    EXPECT_FALSE(controls.Edit()->isVisible());
    EXPECT_LT(editor->ParentFrame()->height(), advancedHeight);
    EXPECT_EQ(editor->ParentFrame()->minimumSize(), QSize(360, 220));

    // Going to advanced discards nothing, so the count of questions stays at 2. The edit is filled
    // from the rows, and the dropped "<@VAR ready>" does not return.
    controls.Button()->click();
    EXPECT_EQ(boxes_.texts.size(), 2) << "the basic view asks nothing";
    EXPECT_EQ(controls.Edit()->toPlainText(), kTwoRowsText) << "the advanced view starts from the rows";
    controls.Button()->click();
    EXPECT_EQ(boxes_.texts.size(), 2) << "an expression equal to the rows' text is not asked about";
}

// A first opening grows the frame from the basic 220 to 343, by 123 pixels. The second opening
// finds the remembered size; growing that again would give 466, so the growth must apply to a new
// frame only.
TEST_F(IfElseActionWindowTest, AnEditorPlacedWhereItWasKeepsItsSizeInTheAdvancedView) {
    CActionItem* item = AddIf("Check", {}, "<@VAR ready>");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    const QSize opened = editor->ParentFrame()->size();
    EXPECT_EQ(opened, QSize(470, 343)) << "a new frame grows for the advanced view";
    editor->CloseFrame();
    FlushDeletes();
    Window* reopened = Open(item);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ParentFrame()->size(), opened);
}

// An If owns two containers and an Else one, so a change of kind has to remove or add a container
// as well as swap the specification. Name, comment and results HTML belong to both kinds and must
// survive.
TEST_F(IfElseActionWindowTest, ChangingIfToElseAndBackKeepsTheCommonPartAndAdjustsTheContainers) {
    CActionItem* item = AddIf("Check", MakeRows({{"", "a", "iseq", "1"}}), "('a'='1')");
    SpecOf(item)->SetComment(CText("why"));
    SpecOf(item)->SetResultsHtml(CText("<p>yes</p>"));
    ASSERT_EQ(item->GetContainerCount(), 2);
    const int ifImage = Image(item);
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    ConditionControls controls(editor);

    Kind(editor)->setCurrentIndex(Window::kElseKind);
    EXPECT_TRUE(owner_->IsModified());
    EXPECT_EQ(controls.Grid()->RowCount(), 0);
    EXPECT_FALSE(controls.Grid()->isEnabled());
    EXPECT_FALSE(controls.Button()->isEnabled());
    editor->SaveAction();
    EXPECT_EQ(item->GetType(), action_type::kElse);
    // The specification is now an object of another class, so pointers taken from the item before
    // the save must not be used here.
    TQuerySpecification* elseSpec = item->GetSpecification();
    EXPECT_NE(dynamic_cast<TElseSpecification*>(elseSpec), nullptr);
    CText text;
    elseSpec->GetComment(text);
    EXPECT_TRUE(Holds(text, "why"));
    elseSpec->GetResultsHtml(text);
    EXPECT_TRUE(Holds(text, "<p>yes</p>"));
    EXPECT_EQ(TextToString(elseSpec->Name()), "Check");
    EXPECT_EQ(item->GetContainerCount(), 1);
    EXPECT_NE(Image(item), ifImage);
    EXPECT_EQ(Image(item), ActionTypeImage(action_type::kElse));

    Kind(editor)->setCurrentIndex(Window::kIfKind);
    // The editor itself kept the rows while Else was chosen, even across a save that turned the
    // action into an Else.
    EXPECT_EQ(controls.Row(0), QStringList({"", "a", "=", "1"})) << "the rows come back";
    // Read before the save, because the container added there takes the next number: a counter of
    // 7 gives ContainerSpecif__8.
    const int32_t counter = actions_->Tree().ContainerCounter();
    editor->SaveAction();
    ASSERT_EQ(item->GetContainerCount(), 2);
    EXPECT_EQ(TextToString(item->GetContainer(1)->Name()), QString("ContainerSpecif__%1").arg(counter + 1));
    EXPECT_EQ(Image(item), ifImage);
    EXPECT_TRUE(Holds(SpecOf(item)->ConditionText(), "('a'='1')"));
}

TEST_F(IfElseActionWindowTest, AnElseSavedStoresNoConditionAndOpensWithTheConditionDisabled) {
    CActionItem* item = AddIf("Check", MakeRows({{"", "a", "iseq", "1"}}), "('a'='1')");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    Kind(editor)->setCurrentIndex(Window::kElseKind);
    CActionItem* saved = SaveAndReopen(editor, "Check");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetType(), action_type::kElse);
    EXPECT_NE(dynamic_cast<TElseSpecification*>(saved->GetSpecification()), nullptr);
    // Saving and reopening the file yields only the item, so its editor has to be opened
    // separately to see how a stored Else loads.
    Window* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    ConditionControls controls(reopened);
    EXPECT_EQ(Kind(reopened)->currentIndex(), Window::kElseKind);
    EXPECT_EQ(controls.Grid()->RowCount(), 0);
    // The casts give the list a single element type; three different pointer types would not
    // deduce.
    for (QWidget* control : {static_cast<QWidget*>(controls.Grid()), static_cast<QWidget*>(controls.Edit()),
                             static_cast<QWidget*>(controls.Button())})
        EXPECT_FALSE(control->isEnabled());
    // The kind list stays usable, as it is the way back to an If.
    EXPECT_TRUE(Kind(reopened)->isEnabled());
}

// iemp and nemp test one operand, so the generated text has no right side. The rows start with
// leftovers there, and saving must clear them.
TEST_F(IfElseActionWindowTest, EmptinessTestsStoreNoRightOperandAndLongTextsAreCut) {
    const std::string longOperand(200, 'x');
    CActionItem* item =
        AddIf("Check", MakeRows({{"", "a", "iemp", "left over"}, {"or ", "b", "nemp", "too"}}),
              "(!LEN('a')) or (LEN('b'))");
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    ConditionControls controls(editor);
    // The basic view opens although the rows hold "left over" and "too", so the comparison with
    // the text disregards those operands.
    ASSERT_FALSE(editor->IsAdvancedView());
    controls.Grid()->SetCellText(1, CExpressionGridListCtrl::kLeftOperand,
                                 QString::fromStdString(longOperand));
    editor->SaveAction();
    TExpressionInfoArray rows;
    SpecOf(item)->GetConditionRows(rows);
    ASSERT_EQ(rows.GetCount(), 2u);
    EXPECT_EQ(Field(rows.ElementAt(0)->right), "");
    EXPECT_EQ(Field(rows.ElementAt(1)->right), "");
    EXPECT_EQ(Field(rows.ElementAt(1)->conjunction), "or ");
    // Of the 200 characters typed, the first 127 are kept; the rest is cut without failing the
    // save.
    EXPECT_EQ(Field(rows.ElementAt(1)->left), QString(127, 'x'));
}

// A find names a place by property id and row. The grid reports row numbers from 1, and the
// expression edit reports -1 as it has no rows.
TEST_F(IfElseActionWindowTest, FindAndReplaceReachTheCellsAndTheExpressionByPropertyId) {
    CActionItem* item =
        AddIf("Check", MakeRows({{"", "a", "iseq", "1"}, {"and ", "b", "isnt", "2"}}), kTwoRowsText);
    Window* editor = Open(item);
    ASSERT_NE(editor, nullptr);
    ConditionControls controls(editor);
    CActionMatch match;
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), 40);
    EXPECT_EQ(match.GetRow(), 1) << "without a selection the find starts at the first row";

    // Rows are numbered as the specification's find numbers them, from 1.
    CText stored;
    // Property 43 in row 2 is the right operand of the second condition, which is row 1 of the
    // grid.
    ASSERT_EQ(SpecOf(item)->GetProperty(stored, 43, 2), 0);
    EXPECT_TRUE(Holds(stored, "2"));
    match.SetProperty(43, 2);
    match.SetMatch(0, 1);
    editor->ShowFoundText(match);
    EXPECT_EQ(controls.Grid()->SelectedRows(), QList<int>{1});
    // Cleared so that the check after the replacement can't be met by an earlier change.
    owner_->SetModified(false);
    editor->ReplaceFoundText(match, "20", "20");
    EXPECT_EQ(controls.Row(1)[3], "20");
    EXPECT_TRUE(owner_->IsModified());
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetRow(), 2) << "the find goes on from the selected row";

    boxes_.answer = IDYES;
    controls.Button()->click();
    ASSERT_TRUE(editor->IsAdvancedView());
    controls.Edit()->setPlainText("<@VAR a> = <@VAR b>");
    // The find context is taken from the focused control, and a widget gets the application's
    // focus only in an active window. Activation arrives through events, hence the wait.
    frame_->activateWindow();
    controls.Edit()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == controls.Edit(); }));
    QTextCursor cursor = controls.Edit()->textCursor();
    cursor.setPosition(11);
    // textCursor returns a copy, so the moved cursor must be set back. Position 11 is the second
    // "<" in the text.
    controls.Edit()->setTextCursor(cursor);
    ASSERT_TRUE(editor->GetFindContext(match, false));
    EXPECT_EQ(match.GetPropertyId(), 45);
    EXPECT_EQ(match.GetRow(), -1);
    EXPECT_EQ(match.GetPosition(), 11);
    // Position 17, length 1 is the "b" of the second variable; replacing it gives "<@VAR c>" and
    // leaves the text around it alone.
    match.SetMatch(17, 1);
    editor->ShowFoundText(match);
    editor->ReplaceFoundText(match, QString(), "c");
    EXPECT_EQ(controls.Edit()->toPlainText(), "<@VAR a> = <@VAR c>");
    editor->SaveAction();
    EXPECT_TRUE(Holds(SpecOf(item)->ConditionText(), "<@VAR a> = <@VAR c>"));
}

TEST_F(IfElseActionWindowTest, AReadOnlyFileDisablesTheControls) {
    Window* editor = Open(AddIf("Check", MakeRows({{"", "a", "iseq", "1"}}), "('a'='1')"));
    ASSERT_NE(editor, nullptr);
    MakeFileReadOnly();
    // The editor is told to look at the file's state again after it became read-only; the labels
    // are expected to be disabled along with the fields.
    editor->RefreshEditable(false);
    for (int id : {Window::kActionLabel, Window::kKindList, Window::kConditionLabel, Window::kGrid,
                   Window::kViewButton, Window::kExpressionLabel, Window::kExpressionEdit})
        EXPECT_FALSE(FindControl(editor, id)->isEnabled()) << id;
}

// ---- While Loop ----

class WhileLoopActionWindowTest : public EditorWindowTest<CWhileLoopActionWindow> {
  protected:
    using Window = CWhileLoopActionWindow;
    WhileLoopActionWindowTest() : EditorWindowTest(AppIds::IDR_WHILE_LOOP_ACTION) {}

    static TWhileSpecification* SpecOf(CActionItem* item) {
        return dynamic_cast<TWhileSpecification*>(item->GetSpecification());
    }
    // The name is fixed to "Repeat", which is also the name that SaveAndReopen is given below. As
    // with the If setup, the flag is cleared after the rows and the text are written.
    CActionItem* AddWhile(const TExpressionInfoArray& rows, const char* text) {
        CActionItem* item = Add(action_type::kWhileLoop, "Repeat");
        SpecOf(item)->SetConditionRows(&rows);
        SpecOf(item)->ConditionText() = text;
        owner_->SetModified(false);
        return item;
    }
};

// In the third case the text covers the first row only, so it differs from the text of both rows
// and opens the advanced view with two rows in the grid. The last case has neither rows nor text
// and gets the blank row.
TEST_F(WhileLoopActionWindowTest, TheViewIsChosenAtLoadAndAnEmptyLoopGetsOneBlankRow) {
    const struct {
        const char* text;
        bool rows;
        bool advanced;
        int shownRows;
    } cases[] = {
        {kTwoRowsText, true, false, 2},
        {"('A'='1') AND ('B'!='2')", true, false, 2},
        {"('a'='1')", true, true, 2},
        {"", false, false, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const TExpressionInfoArray rows = row.rows
                                              ? MakeRows({{"", "a", "iseq", "1"}, {"and ", "b", "isnt", "2"}})
                                              : TExpressionInfoArray();
        Window* editor = Open(AddWhile(rows, row.text));
        ASSERT_NE(editor, nullptr);
        ConditionControls controls(editor);
        EXPECT_EQ(editor->IsAdvancedView(), row.advanced);
        EXPECT_EQ(controls.Grid()->RowCount(), row.shownRows);
        if (row.advanced) {
            EXPECT_EQ(controls.Edit()->toPlainText(), row.text);
        }
        EXPECT_EQ(editor->ParentFrame()->minimumSize(), row.advanced ? QSize(360, 306) : QSize(360, 190));
        EXPECT_FALSE(owner_->IsModified());
        editor->CloseFrame();
        FlushDeletes();
    }
}

// The two operand columns widen to fit their text, limited to three times their normal width. The
// left operand is moderately wide, and the 120 letters on the right are meant to reach the limit.
TEST_F(WhileLoopActionWindowTest, WideOperandsWidenTheValueColumnsUpToThreeTimes) {
    const std::string wide(60, 'W');
    const std::string huge(120, 'W');
    Window* editor = Open(AddWhile(MakeRows({{"", wide.c_str(), "iseq", huge.c_str()}}), ""));
    ASSERT_NE(editor, nullptr);
    CExpressionGridListCtrl* grid = ConditionControls(editor).Grid();
    const int wideWidth = grid->fontMetrics().horizontalAdvance(QString::fromStdString(wide)) + 8;
    // Guards the test itself: with a font so narrow that the text fits in 156 pixels, the column
    // would have no reason to widen and the next check would expect the wrong width.
    ASSERT_GT(wideWidth, 156);
    // Either limit may apply, depending on the font: a measured 400 stays 400, while 500 is held
    // at 468.
    EXPECT_EQ(grid->columnWidth(1), std::min(wideWidth, 3 * 156));
    EXPECT_EQ(grid->columnWidth(2), 60);
    const int narrowRight = editor->width() - 9 - 5 - 286;
    EXPECT_EQ(grid->columnWidth(3), 3 * narrowRight) << "widened to three times its width at most";
}

TEST_F(WhileLoopActionWindowTest, TheConditionIsSavedAndShownAgainAfterReopening) {
    Window* editor = Open(AddWhile(MakeRows({{"", "i", "lthn", "10"}}), "('i'<'10')"));
    ASSERT_NE(editor, nullptr);
    ConditionControls controls(editor);
    controls.Grid()->SetCellText(0, CExpressionGridListCtrl::kRightOperand, "<@VAR max>");
    // The cell changed above has not been saved, yet the expression shown is made from it: the
    // advanced view starts from the grid as it stands.
    controls.Button()->click();
    EXPECT_TRUE(owner_->IsModified());
    EXPECT_EQ(controls.Edit()->toPlainText(), "('i'<'<@VAR max>')");
    // The line break shows the conversion: the edit holds \n, the specification stores \r\n, and
    // reopening gives \n again.
    controls.Edit()->setPlainText("<@VAR i> < <@VAR max>\nand <@VAR go>");
    CActionItem* saved = SaveAndReopen(editor, "Repeat");
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(Holds(SpecOf(saved)->ConditionText(), "<@VAR i> < <@VAR max>\r\nand <@VAR go>"));
    Window* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->IsAdvancedView());
    EXPECT_EQ(ConditionControls(reopened).Edit()->toPlainText(), "<@VAR i> < <@VAR max>\nand <@VAR go>");
    // The rows are saved next to the expression even though the two disagree, so the basic view
    // can still offer them.
    EXPECT_EQ(ConditionControls(reopened).Row(0), QStringList({"", "i", "<", "<@VAR max>"}));
}

}  // namespace
